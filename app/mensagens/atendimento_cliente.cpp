/*
 * Sends every request of one account under its route and keeps the last loaded answer as the
 * snapshot. alterar and carregar both go through pedir, which checks the session and disposal
 * before sending and again after the answer. A change of account only raises mudou; readers then
 * learn from atual that the snapshot is no longer served.
 */
#include "mensagens/atendimento_cliente.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/portas/conta_de_sync.h"

#include <QPointer>

AtendimentoCliente::AtendimentoCliente(QString caixaId, QObject* pai)
    : QObject(pai), _caixaId(std::move(caixaId)), _sessao(MensagensApi::capturarSessao()) {
    _rota = u"/atendimento/conta/"_qs + MensagensApi::segmento(_caixaId);
    // Without an account source there is no listener, and a change is noticed only when the
    // session is next checked.
    if (app_state::ContaDeSync* c = app_state::contaDeSync()) {
        std::weak_ptr<bool> vivo = _vivo;
        QPointer<AtendimentoCliente> eu(this);
        _ouvinte = c->aoMudarConta([vivo, eu] {
            if (!vivo.expired() && eu && !eu->_descartado) Q_EMIT eu->mudou();
        });
    }
}

AtendimentoCliente::~AtendimentoCliente() {
    dispose();
}

bool AtendimentoCliente::atual() const {
    return !_descartado && _sessao.atual();
}

std::optional<Json> AtendimentoCliente::retrato() const {
    if (!atual()) return std::nullopt;
    return _retrato;
}

void AtendimentoCliente::_conferir() const {
    _sessao.conferir();
    if (_descartado) throw ErroDeEstado(u"atendimento_descartado"_qs);
}

QCoro::Task<Json> AtendimentoCliente::pedir(QString metodo, QString caminho, std::optional<Json> corpo) {
    _conferir();
    std::weak_ptr<bool> vivo = _vivo;
    Json resposta =
        co_await MensagensApi::pedir(_sessao, std::move(metodo), _rota + caminho, std::move(corpo),
                                     std::nullopt, MensagensApi::kPrazoPadraoMs);
    // Tested before _conferir, which reads members of an object that may be gone.
    if (vivo.expired()) throw ErroDeEstado(u"atendimento_descartado"_qs);
    _conferir();
    co_return resposta;
}

QCoro::Task<> AtendimentoCliente::carregar() {
    // With two loads running, the first holds 1 and the second raises the counter to 2, so the
    // first answer is dropped without an error or a signal.
    const qint64 geracao = ++_geracao;
    std::weak_ptr<bool> vivo = _vivo;
    Json resposta = co_await pedir(u"GET"_qs, QString());
    if (vivo.expired() || !atual() || geracao != _geracao) co_return;
    _retrato = std::move(resposta);
    Q_EMIT mudou();
}

QCoro::Task<> AtendimentoCliente::alterar(QString contato, Json mudancas) {
    co_await pedir(u"PATCH"_qs, u"/conversa/"_qs + MensagensApi::segmento(contato), std::move(mudancas));
    co_await carregar();
}

void AtendimentoCliente::dispose() {
    if (_descartado) return;
    _descartado = true;
    QObject::disconnect(_ouvinte);
    _retrato.reset();
    _vivo.reset();
}
