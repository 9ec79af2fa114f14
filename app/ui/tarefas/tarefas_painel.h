#pragma once

// What the tasks side panel reads of the messages it follows.

#include "core/registros/models.h"

namespace tarefas_painel {

// The message is still streaming and its task run is at a working stage ("analisando",
// "planejando", "executando", "verificando", "revisando", "recuperando").
bool execucaoEstaViva(const Message& mensagem);

} // namespace tarefas_painel
