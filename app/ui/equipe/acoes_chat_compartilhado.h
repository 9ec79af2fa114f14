#pragma once

// The menu of one message of a shared AI chat and what its entries do: reply, copy, edit and
// resend, regenerate, pin, forward to another room, the six reactions, report, block the
// author and delete for everybody. The entries follow the message (in the room yet, one's own,
// an answer) and what the room allows; every step after a wait runs only while the screen is
// shown and the same account is signed in, and a failure is one notice.

#include "core/base/json.h"
#include "core/registros/models.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class ChatCompartilhado;
class QWidget;
struct SecaoDoMenu;

namespace acoes_chat_compartilhado {

// This module's own few texts in the current language (a text it does not hold goes through
// the general translation).
QString textoAcaoCompartilhada(const QString& portugues);

// The six reactions, in the menu's order.
const QStringList& reacoes();

// What decides the entries of a message's menu.
struct CondicoesDaMensagem {
    Message mensagem;
    QString eu;           // the signed-in account's id
    QStringList recursos; // the room's allowed message actions
    bool podeApagar = false;
};
QList<SecaoDoMenu> secoesDaMensagem(const CondicoesDaMensagem& c);

// The first message whose author part's "sid" is `sid`; none for an empty id.
std::optional<Message> mensagemCitadaDoCompartilhado(const QString& sid, const QList<Message>& mensagens);

// Runs `acao`; any failure becomes the one notice "Não foi possível concluir esta ação. Tente
// de novo." over `contexto` while it is shown.
QCoro::Task<> executarAcaoCompartilhada(QWidget* contexto, std::function<QCoro::Task<>()> acao);

// Shows the message's menu at `global` and runs the chosen entry. "edit", "regenerate" and
// "responder_compartilhado" (after the reply target was set) go to `aoAgir`. Nothing while
// nobody is signed in.
QCoro::Task<> abrirAcoesDoCompartilhado(QWidget* contexto, Message mensagem,
                                        std::function<void(QString)> aoAgir, QPoint global,
                                        ChatCompartilhado& compartilhado);
// Runs one chosen value (the menu's, or a test's).
QCoro::Task<> agirNaMensagem(QWidget* contexto, Message mensagem, QString valor,
                             std::function<void(QString)> aoAgir, ChatCompartilhado& compartilhado);

// The forward panel: the person's other rooms (not AI rooms, not archived, not this one);
// the chosen one receives a copy.
QCoro::Task<> _encaminhar(QWidget* contexto, Message mensagem, ChatCompartilhado& compartilhado);

} // namespace acoes_chat_compartilhado
