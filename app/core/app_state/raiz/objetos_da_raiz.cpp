#include "core/app_state/raiz/objetos_da_raiz.h"

#include "core/avisos/notificacoes.h"
#include "core/diagnostico/log_local.h"
#include "core/indice/inteligencia_projeto.h"
#include "core/pasta_rede/cliente_de_pasta.h"
#include "core/permissoes/permissoes.h"
#include "core/ssh/chaves_conhecidas.h"
#include "core/ssh/diario_conexoes.h"
#include "core/tarefas/missao_longa.h"
#include "core/tarefas/recursos_tarefa.h"
#include "data/db.h"
#include "data/store.h"

Store& ObjetosDaRaiz::store() { return Store::instance(); }
Db& ObjetosDaRaiz::db() { return Db::instance(); }
Permissoes& ObjetosDaRaiz::permissoes() { return Permissoes::instance(); }
CheckpointsComandos& ObjetosDaRaiz::checkpoints() { return CheckpointsComandos::instance(); }
LogLocal& ObjetosDaRaiz::log() { return LogLocal::instance(); }
PerfisAgente& ObjetosDaRaiz::perfis() { return PerfisAgente::instance(); }
Terminais& ObjetosDaRaiz::terminais() { return Terminais::instance(); }
Projetos& ObjetosDaRaiz::projetos() { return Projetos::instance(); }
InteligenciaProjeto& ObjetosDaRaiz::inteligenciaProjeto() { return InteligenciaProjeto::instance(); }
PastasEmRede& ObjetosDaRaiz::pastasEmRede() { return PastasEmRede::instance(); }
Tarefas& ObjetosDaRaiz::tarefas() { return Tarefas::instance(); }
RecursosTarefaLonga& ObjetosDaRaiz::recursosDasTarefas() { return RecursosTarefaLonga::instance(); }
MissoesLongas& ObjetosDaRaiz::missoesLongas() { return MissoesLongas::instance(); }

ObjetosDaRaiz& objetosDaRaiz() {
    static ObjetosDaRaiz objetos;
    return objetos;
}
