#pragma once

// The conversation thread of a messaging conversation, home of the messages window.

#include <QWidget>

class ControleConversaRemoto;

class ConversaMensagensView : public QWidget {
    Q_OBJECT
public:
    ConversaMensagensView(const QString& conta, const QString& conversa, ControleConversaRemoto* controle,
                          QWidget* pai = nullptr);
};
