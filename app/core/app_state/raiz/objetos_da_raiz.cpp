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
#include "data/eventos_do_banco.h"

namespace {

// The process's diagnostic log: made on first use and kept for the whole process, its worker
// stopped at the process's end.
LogLocal& logDoProcesso() {
    static LogLocal log;
    return log;
}

// The database sits in a layer under the log and cannot include it: its events reach the log
// through the writer handed in when the library loads, before any database is opened.
void registrarEventoDoBanco(const QString& evento, const QString& nivel, const Json& dados) {
    logDoProcesso().registrar(evento, nivel, dados);
}
[[maybe_unused]] const bool eventosDoBancoLigados =
    (eventos_do_banco::definirEscritor(&registrarEventoDoBanco), true);

} // namespace

LogLocal& ObjetosDaRaiz::log() { return logDoProcesso(); }
PerfisAgente& ObjetosDaRaiz::perfis() { return servicos::perfisAgente(); }

ObjetosDaRaiz& objetosDaRaiz() {
    static ObjetosDaRaiz objetos;
    return objetos;
}
