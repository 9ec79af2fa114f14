#pragma once

// The inbox's channels on the connections tab: the LINE and Telegram bots, connecting Facebook
// and Instagram pages, and each WhatsApp account's message templates. Shown only while the
// start installed the inbox's services and the signed-in account has the inbox.

#include "mensagens/conta_mensageiro.h"

#include <QCoro/QCoroTask>

class QWidget;

namespace canais_mensagens {

// A new card, or none when there is nothing to show; it follows the inbox's changes.
QWidget* cartaoDosCanais();
// The templates page of a WhatsApp account in a panel over `contexto`'s window.
QCoro::Task<> abrirModelos(QWidget* contexto, ContaMensageiro conta);
// The AI attendant's page in a panel over `contexto`'s window.
QCoro::Task<> abrirPaginaDoAtendente(QWidget* contexto);

} // namespace canais_mensagens
