// What the tool executor's bodies reach of the rest of the program, answered with the
// process's own objects; the root's executor and search servers are made here, on first use.

#include "core/app_state/raiz/anfitriao_das_ferramentas.h"

#include "core/app_state/app_state.h"
#include "core/app_state/raiz/anfitrioes.h"
#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/documentos/servidor_previa.h"
#include "core/ferramentas/ditado.h"
#include "core/ferramentas/ferramentas.h"
#include "core/ferramentas/pesquisa_web.h"
#include "core/ferramentas/sugestoes_de_chat.h"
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

Projetos& AnfitriaoDasFerramentasDoProcesso::projetos() {
    return servicos::projetos();
}
Permissoes& AnfitriaoDasFerramentasDoProcesso::permissoes() {
    return servicos::permissoes();
}
Tarefas& AnfitriaoDasFerramentasDoProcesso::tarefas() {
    return servicos::tarefas();
}
Terminais& AnfitriaoDasFerramentasDoProcesso::terminais() {
    return servicos::terminais();
}
MissoesLongas& AnfitriaoDasFerramentasDoProcesso::missoesLongas() {
    return servicos::missoesLongas();
}
Lsp& AnfitriaoDasFerramentasDoProcesso::lsp() {
    return servicos::lsp();
}
InteligenciaProjeto& AnfitriaoDasFerramentasDoProcesso::inteligenciaProjeto() {
    return servicos::inteligenciaProjeto();
}
CoordenadorEquipes& AnfitriaoDasFerramentasDoProcesso::equipes() {
    return servicos::coordenadorEquipes();
}
Store& AnfitriaoDasFerramentasDoProcesso::store() {
    return servicos::store();
}
ServidorPrevia& AnfitriaoDasFerramentasDoProcesso::servidorPrevia() {
    return servicos::servidorPrevia();
}
CofreObsidian& AnfitriaoDasFerramentasDoProcesso::cofreObsidian() {
    return servicos::cofreObsidian();
}
Mcp& AnfitriaoDasFerramentasDoProcesso::mcp() {
    return servicos::mcp();
}
PastasEmRede& AnfitriaoDasFerramentasDoProcesso::pastasEmRede() {
    return servicos::pastasEmRede();
}
SugestoesDeChat& AnfitriaoDasFerramentasDoProcesso::sugestoesDeChat() {
    return servicos::sugestoesDeChat();
}

// The root's new-chat suggestions: made on first use and kept to static destruction, as
// before; the tool bodies add to them and the chat screens show and dismiss them.
SugestoesDeChat& servicos::sugestoesDeChat() {
    static ParteFeitaNoUso<SugestoesDeChat> sugestoes([] { return std::make_unique<SugestoesDeChat>(); });
    return *sugestoes;
}

// The root's dictation, made on first use and kept to static destruction, as before.
Ditado& servicos::ditado() {
    static ParteFeitaNoUso<Ditado> ditado([] { return std::make_unique<Ditado>(); });
    return *ditado;
}

namespace {

// The root's: its own search servers.
class AnfitriaoDasFerramentasDaRaiz final : public AnfitriaoDasFerramentasDoProcesso {
public:
    explicit AnfitriaoDasFerramentasDaRaiz(AppState& raiz) : _raiz(raiz) {}
    PesquisaWeb& pesquisaWeb() override { return _raiz.pesquisaWeb(); }

private:
    AppState& _raiz;
};

} // namespace

std::unique_ptr<AnfitriaoDasFerramentas> criarAnfitriaoDasFerramentas(AppState& raiz) {
    return std::make_unique<AnfitriaoDasFerramentasDaRaiz>(raiz);
}

Ferramentas& AppState::ferramentas() {
    if (!_ferramentas) {
        _anfitriaoDasFerramentas = criarAnfitriaoDasFerramentas(*this).release();
        _ferramentas = new Ferramentas(*_anfitriaoDasFerramentas);
        _ferramentas->servirArquivosDasConversas();
    }
    return *_ferramentas;
}

PesquisaWeb& AppState::pesquisaWeb() {
    if (!_pesquisaWeb) _pesquisaWeb = new PesquisaWeb(servicos::lojaDoProcesso());
    return *_pesquisaWeb;
}
