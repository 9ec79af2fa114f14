#pragma once

// The operations of one conversation from the inbox's row menu, without opening it: assign,
// transfer, labels, conclude or reopen, and block a visitor as spam. A website chat of the
// manageable kind gets every website operation; a conversation of another channel gets
// assignment and labels; other website chats (those served through the helpdesk bridge)
// get neither. Every operation runs for the account that was signed in when the menu opened,
// and only for a role that may answer on the inbox.

#include "mensagens/conta_mensageiro.h"
#include "mensagens/registros_mensagens.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <utility>

class AtendenteEstado;
class MensagensEstado;
class QWidget;

namespace menu_conversa_cliente {

// The account id of a manageable website chat: "site:w" and 16 lower-case hex digits.
bool siteGerenciavel(const QString& contaId);

// The operation entries (value, Portuguese label, dangerous) the conversation offers for its
// account, in menu order: "atribuir", "transferir", "etiquetas", "reabrir" or "concluir",
// "spam".
struct Entrada {
    QString valor;
    QString rotulo;
    bool perigo = false;
};
QList<Entrada> operacoesDaConversa(const ConversaMsg& conversa, const std::optional<ContaMensageiro>& conta);

// What an operation asks the person: "destino" and "motivo" choose one of `opcoes` (label,
// value), "etiquetas" edits the text `inicial`, "spam" confirms (any value). None: dismissed.
using Perguntar = std::function<QCoro::Task<std::optional<QVariant>>(
    QWidget* tela, QString tipo, QList<std::pair<QString, QVariant>> opcoes, QString inicial)>;
// The real questions: a menu at the pointer, the labels dialog, the confirmation.
Perguntar perguntasDaTela();

struct Servicos {
    MensagensEstado* estado = nullptr;
    AtendenteEstado* atendente = nullptr;
};

// Runs one operation value. Failures, while the screen is there and the account current, are
// told as the messaging error text.
QCoro::Task<> executar(QWidget* tela, Servicos servicos, ConversaMsg conversa, QString valor,
                       Perguntar perguntar);

} // namespace menu_conversa_cliente
