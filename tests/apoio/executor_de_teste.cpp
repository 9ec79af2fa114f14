#include "apoio/executor_de_teste.h"

#include "apoio/mcp_de_teste.h"
#include "core/app_state/raiz/anfitriao_das_ferramentas.h"
#include "core/app_state/servicos.h"
#include "core/ferramentas/ferramentas.h"
#include "core/ferramentas/pesquisa_web.h"
#include "data/store.h"

#include <memory>

namespace apoio {

namespace {

// The process's objects, this file's search servers and the tests' MCP registry.
class AnfitriaoDeTeste final : public AnfitriaoDasFerramentasDoProcesso {
public:
    PesquisaWeb& pesquisaWeb() override { return pesquisaWebDeTeste(); }
    Mcp& mcp() override { return mcpDeTeste().mcp; }
};

std::unique_ptr<Ferramentas>& atual() {
    static std::unique_ptr<Ferramentas> f;
    return f;
}

std::unique_ptr<PesquisaWeb>& pesquisaAtual() {
    static std::unique_ptr<PesquisaWeb> p;
    return p;
}

} // namespace

AnfitriaoDasFerramentas& anfitriaoDasFerramentas() {
    static AnfitriaoDeTeste anfitriao;
    return anfitriao;
}

Ferramentas& executorDeTeste() {
    if (!atual()) reiniciarExecutorDeTeste();
    return *atual();
}

void reiniciarExecutorDeTeste() {
    auto novo = std::make_unique<Ferramentas>(anfitriaoDasFerramentas());
    novo->servirArquivosDasConversas();
    atual() = std::move(novo);
}

PesquisaWeb& pesquisaWebDeTeste() {
    if (!pesquisaAtual()) reiniciarPesquisaWebDeTeste();
    return *pesquisaAtual();
}

void reiniciarPesquisaWebDeTeste() {
    pesquisaAtual() = std::make_unique<PesquisaWeb>(servicos::lojaDoProcesso());
}

} // namespace apoio
