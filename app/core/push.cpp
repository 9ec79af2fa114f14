#include "core/push.h"

#include "core/notificacoes.h"

#include <QCryptographicHash>

#include <cstdlib>

PushLumora& PushLumora::instance() {
    static PushLumora p;
    return p;
}

void PushLumora::abrirSessao() {
    const QString conta = _conta();
    if (conta.isEmpty()) return;
    if (!_fechada && _contaDaSessao == conta) return;
    _fechada = false;
    _encerradaAqui = false;
    _contaDaSessao = conta;
    ++_geracao;
    [[maybe_unused]] auto registro = registrar(true); // never fails
}

void PushLumora::encerrarSessaoLocal() {
    if (_fechada && _encerradaAqui) return;
    _fechada = true;
    _contaDaSessao.clear();
    ++_geracao;
    _encerradaAqui = true;
}

QCoro::Task<> PushLumora::registrar(bool forcar) {
    Q_UNUSED(forcar);
    try {
        // No device push token exists on this desktop: nothing to register. Named first:
        // GCC 12 destroys a lambda temporary inside co_await twice.
        std::function<QCoro::Task<>()> passo = []() -> QCoro::Task<> { co_return; };
        co_await _registros.executar<void>(std::move(passo));
    } catch (...) {
    }
}

std::optional<QString> PushLumora::contaConfirmadaDosAvisos() const {
    const QString conta = _conta();
    if (_fechada || conta.isEmpty() || conta != _contaDaSessao) return std::nullopt;
    return QString::fromLatin1(
        QCryptographicHash::hash(conta.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

QCoro::Task<> PushLumora::avisarDoAparelho(QString chave, QString link, QString texto, QString titulo) {
    const QString conta = _conta();
    const qint64 geracao = _geracao;
    const bool fechada = _fechada;
    auto atual = [&] {
        return _geracao == geracao && _fechada == fechada && _conta() == conta &&
               (conta.isEmpty() || (!_fechada && _contaDaSessao == conta));
    };
    if (!atual()) co_return;
    if (emPrimeiroPlano && emPrimeiroPlano()) co_return;
    const int id = 4400 + int(std::abs(qint64(qHash(chave))) % 500);
    co_await Notificacoes::instance().avisar(texto, titulo, id);
    if (!atual() || conta.isEmpty() || !requisitar) co_return;
    try {
        QString aparelho;
        if (idDoAparelho) aparelho = co_await idDoAparelho();
        if (!atual()) co_return;
        Json evento = Json::object();
        evento["tipo"] = "tarefa";
        evento["titulo"] = json::js(titulo);
        evento["texto"] = json::js(texto);
        evento["link"] = json::js(link);
        evento["chave"] = json::js(chave);
        evento["aparelho_id"] = json::js(aparelho);
        co_await requisitar(QStringLiteral("POST"), QStringLiteral("evento"), std::move(evento));
    } catch (...) {
        // The other devices miss this one; the notice here stays.
    }
}

void PushLumora::_reiniciarParaTeste() {
    requisitar = nullptr;
    contaAtual = nullptr;
    idDoAparelho = nullptr;
    emPrimeiroPlano = nullptr;
    _fechada = true;
    _encerradaAqui = false;
    _contaDaSessao.clear();
    _geracao = 0;
}
