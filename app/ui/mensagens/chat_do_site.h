#pragma once

// A website chat's personal notifications ("Minhas notificações"): each member who answers the
// chat chooses for themself when it notifies them (only when a person is needed, every
// message, never) and their quiet hours. The server keeps the choice per member and chat;
// the dialog loads it on every opening and saves it back with PATCH.

#include "mensagens/janela/janelas_mensagens.h"
#include "mensagens/mensagens_api.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace chat_do_site {

struct OpcoesDasNotificacoes {
    // Every request runs in this session: none goes out once another account signed in.
    std::optional<SessaoDeMensagens> sessao;
    // The dialog checks its validity on every change and closes itself once invalid.
    std::shared_ptr<janelas_mensagens::CustodiaDoPedido> custodia;
    // Whether the request that opened the dialog is still wanted.
    std::function<bool()> aindaValido;
    // Run once, right after the dialog is on screen, while it is still valid.
    std::function<void()> aoAbrir;
};

// Loads the chat's settings (GET "/site/<chatId>/notificacoes") and shows the dialog over the
// window of `contexto`; done when the dialog is gone. A failed load shows the messaging
// notice (while still valid) and opens nothing.
QCoro::Task<> abrirNotificacoesDoChatSite(QWidget* contexto, QString chatId, OpcoesDasNotificacoes opcoes);
inline QCoro::Task<> abrirNotificacoesDoChatSite(QWidget* contexto, QString chatId) {
    return abrirNotificacoesDoChatSite(contexto, std::move(chatId), OpcoesDasNotificacoes{});
}

// The same, on a messages window's request (the main window's opener of that request).
QCoro::Task<> abrirNotificacoesDoPedido(QWidget* contexto,
                                        janelas_mensagens::PedidoDeNotificacoesSite pedido);

// One button of a website-chat dialog: its text (already translated), what it answers, and
// whether it is the filled one.
struct BotaoDoDialogo {
    QString texto;
    QVariant valor;
    bool preenchido = false;
};

// A small dialog over the window of `contexto` (object name `nome`): the title, the text, an
// optional selectable plain text under it (`selecionavel`, e.g. a key shown once) and the
// buttons in order. Answers the pressed button's value, none when dismissed; only once the
// dialog is gone, so the caller may drop what it showed at once.
QCoro::Task<std::optional<QVariant>> _dialogoDoChatSite(QWidget* contexto, QString nome, QString titulo,
                                                        QString texto, QList<BotaoDoDialogo> botoes,
                                                        QString selecionavel = {});

} // namespace chat_do_site
