// The root's permissions, made here on the root's host (objetos_da_raiz.h), so the
// permissions' wing does not reach into another wing for the store they are kept in or for the
// prompts that ask the person.

#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/permissoes/permissoes.h"

#include <memory>

namespace {
std::unique_ptr<Permissoes>& permissoesAtuais() {
    static std::unique_ptr<Permissoes> p;
    return p;
}
} // namespace

// Made on first use and kept until a test's reset makes new ones; the wings reach them through
// their hosts, the screens through servicos.h.
Permissoes& ObjetosDaRaiz::permissoes() {
    auto& p = permissoesAtuais();
    if (!p) p = std::make_unique<Permissoes>(*this);
    return *p;
}

// Kept by whoever names them, alive while they are named.
PedidosDasPermissoes* ObjetosDaRaiz::pedidosDasPermissoes() {
    return _pedidosDasPermissoes;
}

void ObjetosDaRaiz::definirPedidosDasPermissoes(PedidosDasPermissoes* pedidos) {
    _pedidosDasPermissoes = pedidos;
}

void ObjetosDaRaiz::refazerPermissoes() {
    permissoesAtuais() = std::make_unique<Permissoes>(*this);
    definirPedidosDasPermissoes(nullptr);
}
