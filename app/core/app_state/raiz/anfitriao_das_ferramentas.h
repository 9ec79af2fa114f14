#pragma once

// What the tool executor's bodies reach, answered with the process's own objects. Each answer
// asks the object's owner again, as the bodies did before they were handed this: an object a
// test replaces is the one the next call meets. The search servers are whoever makes the
// executor's to give (the root's own, or a test's).

#include "core/ferramentas/anfitriao_das_ferramentas.h"

class AnfitriaoDasFerramentasDoProcesso : public AnfitriaoDasFerramentas {
public:
    Projetos& projetos() override;
    Permissoes& permissoes() override;
    Tarefas& tarefas() override;
    Terminais& terminais() override;
    MissoesLongas& missoesLongas() override;
    Lsp& lsp() override;
    InteligenciaProjeto& inteligenciaProjeto() override;
    CoordenadorEquipes& equipes() override;
    Store& store() override;
    ServidorPrevia& servidorPrevia() override;
    CofreObsidian& cofreObsidian() override;
    Mcp& mcp() override;
    PastasEmRede& pastasEmRede() override;
    SugestoesDeChat& sugestoesDeChat() override;
};
