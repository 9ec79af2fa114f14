#include "core/base/depuracao.h"

#include <QtGlobal>
#include <atomic>
#include <cstdio>
#include <exception>
#include <stdexcept>

namespace depuracao {

namespace {
std::function<void(const QString&)>& destino() {
    static std::function<void(const QString&)> d;
    return d;
}

// Constant-initialised: set while the library loads, read from any thread.
std::atomic<QString (*)(const QString&)> redatorAtual{nullptr};
QtMessageHandler handlerAnterior = nullptr;

QString redigido(const QString& texto) {
    const auto r = redatorAtual.load(std::memory_order_acquire);
    return r ? r(texto) : texto;
}

// Qt's own warnings name addresses and replies (a URL with its token among them).
void mensagemDoQt(QtMsgType tipo, const QMessageLogContext& contexto, const QString& texto) {
    const QString limpo = redigido(texto);
    if (handlerAnterior) {
        handlerAnterior(tipo, contexto, limpo);
        return;
    }
    // Qt ends the process itself after a fatal message.
    const QByteArray b = qFormatLogMessage(tipo, contexto, limpo).toUtf8();
    std::fprintf(stderr, "%s\n", b.constData());
}
} // namespace

void escrever(const QString& linha) {
    const QString limpa = redigido(linha);
    if (auto& d = destino()) {
        d(limpa);
        return;
    }
    const QByteArray b = limpa.toUtf8();
    std::fprintf(stderr, "%s\n", b.constData());
}

void definirRedator(QString (*redator)(const QString&)) {
    if (redatorAtual.exchange(redator, std::memory_order_acq_rel) == nullptr)
        handlerAnterior = qInstallMessageHandler(&mensagemDoQt);
}

void desviarParaTeste(std::function<void(const QString&)> d) {
    destino() = std::move(d);
}

QString textoDoErro(std::exception_ptr erro) {
    try {
        if (erro) std::rethrow_exception(erro);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("erro desconhecido");
    }
    return {};
}

} // namespace depuracao
