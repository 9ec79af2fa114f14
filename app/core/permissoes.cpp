#include "core/permissoes.h"

#include <QDir>
#include <QFileInfo>

namespace Permissoes {

namespace {
Autorizador& autorizadorAtual() {
    static Autorizador a;
    return a;
}
Consulta& consultaAtual() {
    static Consulta c;
    return c;
}
// The path with its symbolic links resolved; a path that does not exist is only cleaned.
QString canonico(const QString& caminho) {
    const QString real = QFileInfo(caminho).canonicalFilePath();
    return real.isEmpty() ? QDir::cleanPath(QDir(caminho).absolutePath()) : real;
}
} // namespace

void definirConsulta(Consulta consulta) {
    consultaAtual() = std::move(consulta);
}

Permissao de(Capacidade capacidade, const Zona& zona) {
    const Consulta& consulta = consultaAtual();
    return consulta ? consulta(capacidade, zona) : Permissao::perguntar;
}

bool dentroDaCerca(const Zona& zona, const QString& caminho) {
    if (!zona.cercaDaSinapse) return true;
    if (caminho.trimmed().isEmpty()) return false;
    const QString alvo = canonico(caminho);
    for (const QString& pasta : *zona.cercaDaSinapse) {
        if (pasta.trimmed().isEmpty()) continue;
        const QString raiz = canonico(pasta);
        if (alvo == raiz || alvo.startsWith(raiz.endsWith(u'/') ? raiz : raiz + u'/')) return true;
    }
    return false;
}

void definirAutorizador(Autorizador autorizador) {
    autorizadorAtual() = std::move(autorizador);
}

QCoro::Task<> exigir(Capacidade capacidade, QString detalhe) {
    // Refused until a policy answers: nothing governed runs unasked.
    const Autorizador autorizador = autorizadorAtual();
    bool permitido = false;
    if (autorizador) permitido = co_await autorizador(capacidade, detalhe);
    if (!permitido) throw SemPermissao(capacidade, detalhe);
}

} // namespace Permissoes
