/*
 * Talks to the attendance routes of one inbox for the session captured at construction, and keeps
 * the last snapshot loaded. Requests pass through one method that checks the client before sending
 * and again on the answer. A generation counter drops outdated loads, and a shared token tells a
 * resumed coroutine whether the object may still be touched.
 */
#include "mensagens/atendente/atendimento_cliente.h"

#include "core/base/assincrono.h"
#include "core/base/cifra.h"
#include "core/base/erros.h"
#include "core/portas/conta_de_sync.h"
#include "core/rede/transport_erro.h"
#include "core/texto/atendimento_textos.h"

#include <QPointer>

AtendimentoCliente::AtendimentoCliente(QString caixaId, QObject* pai)
    : QObject(pai), _caixaId(std::move(caixaId)), _sessao(MensagensApi::capturarSessao()) {
    _rota = u"/atendimento/conta/"_qs + MensagensApi::segmento(_caixaId);
    // Without a sync account there is no listener, and atual() relies on the captured session
    // alone.
    if (app_state::ContaDeSync* c = app_state::contaDeSync()) {
        std::weak_ptr<bool> vivo = _vivo;
        QPointer<AtendimentoCliente> eu(this);
        _ouvinte = c->aoMudarConta([vivo, eu] {
            if (vivo.expired() || !eu || eu->_descartado || eu->_contaMudou) return;
            if (eu->_sessao.atual()) return;
            // Non-current for good: the snapshot goes and every load on its way is dropped.
            eu->_contaMudou = true;
            eu->_retrato.reset();
            ++eu->_geracao;
            Q_EMIT eu->mudou();
        });
    }
}

AtendimentoCliente::~AtendimentoCliente() {
    dispose();
}

bool AtendimentoCliente::atual() const {
    return !_descartado && !_contaMudou && _sessao.atual();
}

std::optional<RetratoAtendimento> AtendimentoCliente::retrato() const {
    if (!atual()) return std::nullopt;
    return _retrato;
}

// Runs on both sides of the request, so an answer that arrives after dispose() is not handed to
// the caller.
void AtendimentoCliente::_conferir() const {
    if (_contaMudou) ContextoDaContaApi::falharContaMudou();
    _sessao.conferir();
    if (_descartado) throw ErroDeEstado(u"atendimento_descartado"_qs);
}

QCoro::Task<Json> AtendimentoCliente::pedir(QString metodo, QString caminho, std::optional<Json> corpo) {
    _conferir();
    std::weak_ptr<bool> vivo = _vivo;
    Json resposta =
        co_await MensagensApi::pedir(_sessao, std::move(metodo), _rota + caminho, std::move(corpo),
                                     std::nullopt, MensagensApi::kPrazoPadraoMs);
    // The token comes first because the object may have been destroyed during the wait; _conferir
    // reads members.
    if (vivo.expired()) throw ErroDeEstado(u"atendimento_descartado"_qs);
    _conferir();
    co_return resposta;
}

QCoro::Task<> AtendimentoCliente::carregar() {
    // If loads 1 and 2 overlap, the answer to 1 finds the counter at 2 and returns quietly.
    // dispose() and an account change raise it too.
    const qint64 geracao = ++_geracao;
    std::weak_ptr<bool> vivo = _vivo;
    Json resposta = co_await pedir(u"GET"_qs, QString());
    if (vivo.expired() || !atual() || geracao != _geracao) co_return;
    // A malformed snapshot fails the load and keeps the last one.
    RetratoAtendimento novo(resposta);
    _retrato = std::move(novo);
    Q_EMIT mudou();
}

// An exception may also come from the reload, after the server has already accepted the change.
QCoro::Task<> AtendimentoCliente::alterar(QString contato, Json mudancas) {
    co_await pedir(u"PATCH"_qs, u"/conversa/"_qs + MensagensApi::segmento(contato), std::move(mudancas));
    co_await carregar();
}

// Can be called repeatedly; the destructor calls it again. Releasing the token last makes waiting
// coroutines see it expired. No signal is emitted.
void AtendimentoCliente::dispose() {
    if (_descartado) return;
    _descartado = true;
    QObject::disconnect(_ouvinte);
    _retrato.reset();
    ++_geracao;
    _vivo.reset();
}

QString AtendimentoCliente::chave() {
    // Twelve random bytes give 24 hexadecimal characters.
    return QString::fromLatin1(cifra::aleatorios(12).toHex());
}

QString AtendimentoCliente::textoDoErro(std::exception_ptr erro, const QString& idioma) {
    // Rethrowing recovers the error's type. A null pointer or any other exception leaves no status
    // and an empty type, and the text is chosen from those.
    std::optional<int> status;
    QString tipo;
    try {
        if (erro) std::rethrow_exception(erro);
    } catch (const LlmException& e) {
        status = e.status;
        tipo = e.tipo.value_or(QString());
    } catch (...) {
    }
    return atendimento_textos::textoErroAtendimento(status, tipo, idioma);
}
