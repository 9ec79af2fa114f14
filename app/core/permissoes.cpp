#include "core/permissoes.h"

namespace Permissoes {

namespace {
Autorizador& autorizadorAtual() {
    static Autorizador a;
    return a;
}
} // namespace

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
