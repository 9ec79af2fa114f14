// What the tool executor's bodies reach of the rest of the program, answered with the
// process's own objects; the root's executor is made here, on first use.

#include "core/ferramentas/anfitriao_das_ferramentas.h"
#include "core/app_state/app_state.h"
#include "core/app_state/raiz/anfitrioes.h"
#include "core/documentos/servidor_previa.h"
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

namespace {

// Each answer asks the object's owner again, as the bodies did before they were handed
// this: an object a test replaces is the one the next call meets.
class AnfitriaoDasFerramentasDaRaiz final : public AnfitriaoDasFerramentas {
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

} // namespace

std::unique_ptr<AnfitriaoDasFerramentas> criarAnfitriaoDasFerramentas(AppState&) {
    return std::make_unique<AnfitriaoDasFerramentasDaRaiz>();
}

Ferramentas& AppState::ferramentas() {
    if (!_ferramentas) {
        _anfitriaoDasFerramentas = criarAnfitriaoDasFerramentas(*this).release();
        _ferramentas = new Ferramentas(*_anfitriaoDasFerramentas);
        _ferramentas->servirArquivosDasConversas();
    }
    return *_ferramentas;
}
