#include "core/app_state/raiz/objetos_da_raiz.h"

#include "core/app_state/servicos.h"
#include "core/avisos/notificacoes.h"
#include "core/diagnostico/log_local.h"
#include "core/pasta_rede/cliente_de_pasta.h"
#include "core/permissoes/permissoes.h"
#include "core/ssh/chaves_conhecidas.h"
#include "core/ssh/diario_conexoes.h"
#include "core/tarefas/missao_longa.h"
#include "core/tarefas/recursos_tarefa.h"
#include "data/db.h"
#include "data/store.h"

Store& ObjetosDaRaiz::store() { return Store::instance(); }
LogLocal& ObjetosDaRaiz::log() { return LogLocal::instance(); }
PerfisAgente& ObjetosDaRaiz::perfis() { return servicos::perfisAgente(); }
Terminais& ObjetosDaRaiz::terminais() { return Terminais::instance(); }
Projetos& ObjetosDaRaiz::projetos() { return Projetos::instance(); }
Tarefas& ObjetosDaRaiz::tarefas() { return Tarefas::instance(); }

ObjetosDaRaiz& objetosDaRaiz() {
    static ObjetosDaRaiz objetos;
    return objetos;
}
