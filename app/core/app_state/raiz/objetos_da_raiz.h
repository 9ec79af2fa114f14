#pragma once

// One host for every wing the root makes on the process objects it works with: the task and
// terminal registries, the automatic connections, the project registry, the account memory
// service, the agent profiles, the commands' checkpoints, the project memory, the permissions,
// the notices and push, and the project mentions. Each answer is the object of this moment,
// so a test that replaces the store, the database or the permissions is seen by the next call.

#include "core/avisos/anfitriao_dos_avisos.h"
#include "core/checkpoints/checkpoints_comandos.h"
#include "core/indice/anfitriao_das_mencoes.h"
#include "core/memoria_projeto/sessao_memoria_projeto.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/projeto.h"
#include "core/tarefas/tarefas.h"
#include "core/terminal/terminal.h"
#include "llm/cerebro.h"
#include "llm/perfis_agente.h"

class PushLumora;

class ObjetosDaRaiz final : public AnfitriaoDasTarefas,
                            public AnfitriaoDosTerminais,
                            public AnfitriaoDosProjetos,
                            public AnfitriaoDoCerebro,
                            public AnfitriaoDosPerfis,
                            public AnfitriaoDosCheckpoints,
                            public AnfitriaoDaMemoriaDosProjetos,
                            public AnfitriaoDasPermissoes,
                            public AnfitriaoDoPush,
                            public AnfitriaoDasMencoes {
public:
    Store& store() override;
    Db& db() override;
    Permissoes& permissoes() override;
    CheckpointsComandos& checkpoints() override;
    LogLocal& log() override;
    PerfisAgente& perfis() override;
    Terminais& terminais() override;
    DiarioDeConexoes& diario() override;
    ChavesConhecidas& chavesConhecidas() override;
    Notificacoes& notificacoes() override;
    Projetos& projetos() override;
    InteligenciaProjeto& inteligenciaProjeto() override;
    PastasEmRede& pastasEmRede() override;
};

// The root's one, kept for the whole process.
ObjetosDaRaiz& objetosDaRaiz();

// The root's push session, made on first use on the root's host and kept for the whole
// process; the account session and the window's start wire it (raiz/objetos_dos_avisos.cpp).
PushLumora& pushDaRaiz();
