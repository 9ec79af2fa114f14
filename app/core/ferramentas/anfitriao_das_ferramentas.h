#pragma once

// What the tool executor and its bodies reach of the other parts of the program: the
// projects, the permissions, the tasks and terminals, the language servers, the project
// index, the teams, the store, the preview server, the note vault, the MCP servers, the
// network folders, the web search servers and the new-chat suggestions. The root answers it
// with the process's own objects; each call asks again, so an object the root replaces (a
// test's fresh one) is the one a body meets. The permissions, the terminals, the project index
// and the network folders are the mentions' own host's, which the bodies hand to the mention
// reads; the permissions and the store are also what the checkpoints' files are reached through.

#include "core/checkpoints/anfitriao_do_acesso.h"
#include "core/indice/anfitriao_das_mencoes.h"

class CofreObsidian;
class CoordenadorEquipes;
class InteligenciaProjeto;
class Lsp;
class Mcp;
class MissoesLongas;
class PastasEmRede;
class PesquisaWeb;
class Permissoes;
class Projetos;
class ServidorPrevia;
class Store;
class SugestoesDeChat;
class Tarefas;
class Terminais;

class AnfitriaoDasFerramentas : public AnfitriaoDasMencoes,
                                public virtual AnfitriaoDoAcessoAosArquivos,
                                public virtual ProjetosDoProcesso {
public:
    virtual ~AnfitriaoDasFerramentas() = default;

    virtual Tarefas& tarefas() = 0;
    virtual MissoesLongas& missoesLongas() = 0;
    virtual Lsp& lsp() = 0;
    virtual CoordenadorEquipes& equipes() = 0;
    virtual ServidorPrevia& servidorPrevia() = 0;
    virtual CofreObsidian& cofreObsidian() = 0;
    virtual Mcp& mcp() = 0;
    virtual PesquisaWeb& pesquisaWeb() = 0;
    virtual SugestoesDeChat& sugestoesDeChat() = 0;
};
