#pragma once

// What a person does with one message outside the send road: its quote for the composer,
// the dialogs that edit it or turn it into a task, its web links, the message menu with
// copying and its notice, the rating with its reason dialog, and pinned messages (the
// per-account, per-conversation set, the chip under a pinned message, the dialog that
// lists them and the revision counter that makes their views reload). The page that
// shows the message decides what follows the other choices (see the chat page's message
// actions).

#include "core/registros/models.h"
#include "ui/mensagem/servicos_da_mensagem.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <functional>
#include <optional>

class QWidget;

namespace acoes_mensagem_pessoal {

// Each line of the message's public text prefixed with "> ", then a blank line.
QString citacaoDaMensagem(const Message& mensagem);
// The distinct web addresses of the public text, in order (lower-case scheme only, without
// trailing ".,;!?:", with a non-empty host).
QStringList linksDaMensagemPessoal(const Message& mensagem);
// The composer's task prompt from the dialog's field; none while it is blank.
std::optional<QString> promptDaTarefa(const QString& campo);
// "Editar e reenviar", prefilled with the message's text: the text, or none.
QCoro::Task<std::optional<QString>> pedirEdicaoDaMensagem(QWidget* contexto, Message mensagem);
// "Criar tarefa", prefilled with the message's public text: the task prompt, or none.
QCoro::Task<std::optional<QString>> prepararTarefaDaMensagem(QWidget* contexto, Message mensagem);

// What "Copiar" copies of an answer: the whole visible answer (or the message's text)
// without a repeated bibliography, made public.
QString textoParaCopiar(const Message& mensagem, const std::optional<QString>& textoDaResposta);
// Puts the text on the clipboard and shows the copied notice.
void copiarComAviso(QWidget* contexto, const QString& texto);

struct EntradasDoMenu {
    Message mensagem;
    bool deUsuario = false;
    std::optional<QString> textoDaResposta;
    // The conversation has a shared room: the personal menu never opens there.
    bool salaCompartilhada = false;
    // Whose pins the menu's "Fixar" changes.
    ServicosDaMensagem servicos;
};
// The message menu at `global`. Copying, copying a link, pinning and the delete
// confirmation are done here; the code of any other choice ("citar", "criar_tarefa",
// "edit", "regenerate", "delete" once confirmed) is answered for the page, or none.
QCoro::Task<std::optional<QString>> menuDaMensagem(QWidget* contexto, QPoint global, EntradasDoMenu entradas);

// Before regenerating `resposta`: true at once when nothing but answers continuing it
// follows it in `mensagens`; otherwise asks whether the messages after it may go (they
// are deleted with it).
QCoro::Task<bool> confirmarRegenerar(QWidget* contexto, Message resposta, QList<Message> mensagens);

// The selection menu of an answer: "Copiar" (the selection), "Citar", "Criar tarefa" and
// pinning. Copying is done here and pinning by `alternarFixada`; "citar" or "criar_tarefa" is
// answered.
// `loja` tells whether the message is pinned and which account the menu opened for (none:
// shown as not pinned, and the choice is never dropped for a switch).
QCoro::Task<std::optional<QString>> menuDaSelecao(QWidget* contexto, QPoint global, Message mensagem,
                                                  QString selecionado,
                                                  std::function<QCoro::Task<>(Message)> alternarFixada,
                                                  const Store* loja);

// The reason codes of a negative rating, in the order shown, with their labels.
struct MotivoDaAvaliacao {
    const char* codigo;
    const char* rotulo;
};
const QList<MotivoDaAvaliacao>& motivosDaAvaliacao();
// "Por que esta resposta não ajudou?": the chosen code ("" for no reason), or none.
QCoro::Task<std::optional<QString>> pedirMotivo(QWidget* contexto);
// The rating flow of an answer: nothing when it already carries that rating; a reason
// for "down"; then the record and, when recorded, the saved notice. True when recorded.
// Nothing is recorded when the local account changed while the reason was asked.
QCoro::Task<bool> avaliarMensagem(QWidget* contexto, Message mensagem, QString avaliacao,
                                  ConversaAberta& aberta, const Store& loja);

// The message is in its conversation's pinned set (of the current owner).
bool estaFixada(const Message& mensagem, const Store& loja);
// Pins or unpins a stored prompt or answer of the current account's conversation, then
// raises the pins' revision.
QCoro::Task<> alternarMensagemFixada(Message mensagem, ServicosDaMensagem servicos);
// The "Mensagens fixadas" dialog of a conversation; completes when it closes or when it
// is not shown.
QCoro::Task<> abrirMensagensFixadas(QWidget* contexto, QString conversaId, ServicosDaMensagem servicos);

} // namespace acoes_mensagem_pessoal

// "Mensagem fixada" under a pinned message, opening the pinned-messages dialog; nothing
// (and no space) when the message is not pinned.
class IndicadorMensagemFixada : public QToolButton {
    Q_OBJECT
public:
    // A click runs `abrir` (the page's opening of the dialog). Whether the message is pinned
    // is read from `loja` again at each raise of `revisao` (no store: never shown).
    IndicadorMensagemFixada(Message mensagem, std::function<QCoro::Task<>(QWidget*, QString)> abrir,
                            const Store* loja, RevisaoDasMensagensFixadas* revisao, QWidget* pai = nullptr);

private:
    void _atualizar();
    Message _mensagem;
    std::function<QCoro::Task<>(QWidget*, QString)> _abrir;
    const Store* _loja;
};
