#pragma once

// The start of a messages-window process.

#include "mensagens/janela/janela_mensagens_protocolo.h"

#include <QCoro/QCoroTask>
#include <functional>

class QWidget;

namespace janela_mensagens {

// Connects to the main process, then shows the window with the conversation view. On
// failure writes "Não foi possível abrir a janela de Mensagens." to the standard error
// stream and calls `sair` with 70. Answers the window (none after a failure).
QCoro::Task<QWidget*> iniciarJanelaMensagens(ConfiguracaoJanelaMensagens configuracao,
                                             std::function<void(int)> sair);

} // namespace janela_mensagens
