#include "core/base/depuracao.h"

#include <QtGlobal>
#include <cstdio>
#include <exception>
#include <stdexcept>

namespace depuracao {

namespace {
std::function<void(const QString&)>& destino() {
    static std::function<void(const QString&)> d;
    return d;
}
} // namespace

void escrever(const QString& linha) {
    if (auto& d = destino()) {
        d(linha);
        return;
    }
    const QByteArray b = linha.toUtf8();
    std::fprintf(stderr, "%s\n", b.constData());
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
