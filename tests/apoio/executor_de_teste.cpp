#include "apoio/executor_de_teste.h"

#include "core/documentos/servidor_previa.h"
#include "core/ferramentas/anfitriao_das_ferramentas.h"
#include "core/ferramentas/ferramentas.h"
#include "core/indice/inteligencia_projeto.h"
#include "core/lsp/lsp.h"
#include "core/mcp/mcp.h"
#include "core/obsidian/cofre_obsidian.h"
#include "core/pasta_rede/cliente_de_pasta.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/projeto.h"
#include "core/tarefas/missao_longa.h"
#include "core/tarefas/tarefas.h"
#include "core/terminal/terminal.h"
#include "data/store.h"
#include "equipe/coordenador_equipes.h"

#include <memory>

namespace apoio {

namespace {

class AnfitriaoDoProcesso final : public AnfitriaoDasFerramentas {
public:
    Projetos& projetos() override { return Projetos::instance(); }
    Permissoes& permissoes() override { return Permissoes::instance(); }
    Tarefas& tarefas() override { return Tarefas::instance(); }
    Terminais& terminais() override { return Terminais::instance(); }
    MissoesLongas& missoesLongas() override { return MissoesLongas::instance(); }
    Lsp& lsp() override { return Lsp::instance(); }
    InteligenciaProjeto& inteligenciaProjeto() override { return InteligenciaProjeto::instance(); }
    CoordenadorEquipes& equipes() override { return CoordenadorEquipes::instance(); }
    Store& store() override { return Store::instance(); }
    ServidorPrevia& servidorPrevia() override { return ServidorPrevia::instance(); }
    CofreObsidian& cofreObsidian() override { return CofreObsidian::instance(); }
    Mcp& mcp() override { return Mcp::instance(); }
    PastasEmRede& pastasEmRede() override { return PastasEmRede::instance(); }
};

std::unique_ptr<Ferramentas>& atual() {
    static std::unique_ptr<Ferramentas> f;
    return f;
}

} // namespace

AnfitriaoDasFerramentas& anfitriaoDasFerramentas() {
    static AnfitriaoDoProcesso anfitriao;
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

} // namespace apoio
