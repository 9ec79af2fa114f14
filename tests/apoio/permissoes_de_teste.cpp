#include "apoio/permissoes_de_teste.h"

#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "data/store.h"

#include <memory>
#include <vector>

namespace apoio {

QCoro::Task<bool> PedidosDeTeste::pedirAutorizacao(Zona zona, Capacidade capacidade, PedidoDeAutorizacao pedido) {
    // A copy: a case may put another answer while this one waits.
    const auto resposta = autorizacao;
    if (!resposta) co_return false;
    co_return co_await resposta(std::move(zona), capacidade, std::move(pedido));
}

QCoro::Task<bool> PedidosDeTeste::aprovarEdicao(Zona zona, QString caminho, QString previa) {
    const auto resposta = edicao;
    if (!resposta) co_return false;
    co_return co_await resposta(std::move(zona), std::move(caminho), std::move(previa));
}

Store& AnfitriaoDasPermissoesDeTeste::store() {
    return servicos::store();
}

PedidosDeTeste& pedidosDeTeste() {
    static std::vector<std::unique_ptr<PedidosDeTeste>> feitos;
    ObjetosDaRaiz& raiz = objetosDaRaiz();
    if (feitos.empty() || raiz.pedidosDasPermissoes() != feitos.back().get()) {
        feitos.push_back(std::make_unique<PedidosDeTeste>());
        raiz.definirPedidosDasPermissoes(feitos.back().get());
    }
    return *feitos.back();
}

void reiniciarPermissoes() {
    objetosDaRaiz().refazerPermissoes();
}

} // namespace apoio
