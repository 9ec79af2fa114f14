#pragma once

// The account's website chats: one card each with its embed code, the starting point for
// creating and editing a chat, its personal notifications and its preview, and for connecting
// the other messaging channels. Opened from the channels card of the connections tab (its
// "Chat do site" row) and, for the inbox, through abrirChatsDoSite.

#include "core/base/json.h"
#include "mensagens/mensagens_api.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;
class QLabel;
struct ServicosDoEditorDoChat;

class ChatsDoSitePage : public QWidget {
    Q_OBJECT
public:
    explicit ChatsDoSitePage(QWidget* pai = nullptr);
    QSize sizeHint() const override { return {900, 1000}; }

    QCoro::Task<> carregar();
    bool carregando() const { return _carregando; }
    const QString& erro() const { return _erro; }
    const QList<Json>& chats() const { return _chats; }

    // Opens the editor over the page (a new chat when none); a result reloads the list and
    // then the inbox's channel accounts.
    QCoro::Task<> _editar(std::optional<Json> chat);
    // "meta": the Meta pages connection; anything else: the connections tab.
    QCoro::Task<> _conectarCanal(QString tipo);

    // Replaces what the editor is given (tests give their own logo picker).
    std::function<void(ServicosDoEditorDoChat&)> ajustarEditor;
    // Shows the connections tab; by default the page closes, since it was opened over it.
    std::function<void()> abrirConexoes;

Q_SIGNALS:
    void fechar();

private:
    void _redesenhar();

    bool _carregando = true;
    QString _erro;
    QList<Json> _chats;
    quint64 _geracao = 0;
    QWidget* _girador = nullptr;
    QWidget* _rolagem = nullptr;
    QVBoxLayout* _lista = nullptr;
};

namespace chat_do_site {

// The person's role on the chat's inbox ("site:<id>"), "dono" when the inbox is not listed.
QString papelNoChat(const QString& chatId);

// The state chip's label of a chat.
QString rotuloDoEstadoDoChat(const Json& chat);

// Opens the chats page over the window of `contexto`; done when it closes.
QCoro::Task<> abrirChatsDoSite(QWidget* contexto);

// The entry row of the connections tab ("conexao-chat-do-site"): opens the chats page.
QWidget* chatDoSiteCartao();

} // namespace chat_do_site
