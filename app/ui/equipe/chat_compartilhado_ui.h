#pragma once

// The entry into a team room's shared AI chat: its local mirror conversation opened in the
// ordinary chat screen, back on the first screen.
//
// The chat screen shows the room's status bar above its composer and a message menu of the
// room's actions. Not yet: a shared chat has no data panel or avatar stack in its header.

#include "core/app_state/servicos.h"

#include <QCoro/QCoroTask>
#include <QString>

class ConversaAberta;
class ListaDeConversas;
class QWidget;
class SessaoDaConta;

namespace chat_compartilhado_ui {

struct ServicosDoChatCompartilhado {
    SessaoDaConta& sessao = servicos::sessaoDaConta();
    ConversaAberta& conversaAberta = servicos::conversaAberta();
    ListaDeConversas& lista = servicos::lista();
    static ServicosDoChatCompartilhado doSistema();
};

// Opens the shared AI chat of room `sala` from the screen `contexto`: the room's mirror
// conversation (owned by the local owner of conversations), filled from the team server and
// listed among the conversations, with any in-layout screen closed and the navigator back on
// its first route. On failure (nobody signed in, the room did not answer,
// the account changed meanwhile) a top notice "Não foi possível abrir a conversa
// compartilhada." and the navigation left as it was. The notice's window and the navigator
// are taken before the wait, so the failure is still told after `contexto` went away.
QCoro::Task<>
abrirChatCompartilhado(QWidget* contexto, QString sala,
                       ServicosDoChatCompartilhado servicos = ServicosDoChatCompartilhado::doSistema());

} // namespace chat_compartilhado_ui
