#pragma once

// What the tool executor and its bodies reach of the other parts of the program: the
// projects, the permissions, the tasks and terminals, the language servers, the project
// index, the teams, the store, the preview server, the note vault, the MCP servers, the
// network folders and the web search servers. The root answers it with the process's own
// objects; each call asks again, so an object the root replaces (a test's fresh one) is the
// one a body meets.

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
class Tarefas;
class Terminais;

class AnfitriaoDasFerramentas {
public:
    virtual ~AnfitriaoDasFerramentas() = default;

    virtual Projetos& projetos() = 0;
    virtual Permissoes& permissoes() = 0;
    virtual Tarefas& tarefas() = 0;
    virtual Terminais& terminais() = 0;
    virtual MissoesLongas& missoesLongas() = 0;
    virtual Lsp& lsp() = 0;
    virtual InteligenciaProjeto& inteligenciaProjeto() = 0;
    virtual CoordenadorEquipes& equipes() = 0;
    virtual Store& store() = 0;
    virtual ServidorPrevia& servidorPrevia() = 0;
    virtual CofreObsidian& cofreObsidian() = 0;
    virtual Mcp& mcp() = 0;
    virtual PastasEmRede& pastasEmRede() = 0;
    virtual PesquisaWeb& pesquisaWeb() = 0;
};
