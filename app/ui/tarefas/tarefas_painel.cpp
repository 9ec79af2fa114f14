#include "ui/tarefas/tarefas_painel.h"

#include "core/registros/leitura_da_execucao.h"
#include "ui/chat/contexto_conversa.h"

namespace tarefas_painel {

bool execucaoEstaViva(const Message& mensagem) {
    if (!mensagem.execucao || mensagem.status != QLatin1StringView(models::statusStreaming)) return false;
    return contexto_conversa::etapaEmCurso(leitura_da_execucao::etapaEfetiva(*mensagem.execucao));
}

} // namespace tarefas_painel
