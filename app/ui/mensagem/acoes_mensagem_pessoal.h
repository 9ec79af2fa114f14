#pragma once

// What a person does with one message outside the send road: its quote for the composer,
// the dialogs that edit it or turn it into a task, the message menu, and the revision
// counter that makes the pinned-message views reload. The page that shows the message
// decides what follows (see the chat page's message actions).

#include "core/registros/models.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPoint>
#include <QString>
#include <optional>

class QWidget;

namespace acoes_mensagem_pessoal {

// Each line of the message's public text prefixed with "> ", then a blank line.
QString citacaoDaMensagem(const Message& mensagem);
// The edit dialog, prefilled with the message's text; the edited text, or none.
QCoro::Task<std::optional<QString>> pedirEdicaoDaMensagem(QWidget* contexto, Message mensagem);
// The "Criar tarefa" dialog, prefilled with the message's public text; the confirmed
// text, or none.
QCoro::Task<std::optional<QString>> prepararTarefaDaMensagem(QWidget* contexto, Message mensagem);
// The message menu at `global`: the action code chosen (see message_view::acao*), or none.
QCoro::Task<std::optional<QString>> menuDaMensagem(QWidget* contexto, QPoint global, Message mensagem,
                                                   bool deUsuario);

} // namespace acoes_mensagem_pessoal

// The shared revision of the pinned messages: raising it makes their views reload.
class RevisaoDasMensagensFixadas : public QObject {
    Q_OBJECT
public:
    static RevisaoDasMensagensFixadas& instance();
    static void reiniciarParaTeste();

    int valor() const { return _valor; }
    void subir();

Q_SIGNALS:
    void mudou();

private:
    RevisaoDasMensagensFixadas() = default;
    int _valor = 0;
};
