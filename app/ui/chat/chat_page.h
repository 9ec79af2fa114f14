#pragma once

// The chat page, home of the main and floating windows: the conversation list beside
// the conversation. Its floating form has no list.

#include <QWidget>

class ChatPage : public QWidget {
    Q_OBJECT
public:
    explicit ChatPage(bool flutuante = false, QWidget* pai = nullptr);
    bool flutuante() const { return _flutuante; }
    QWidget* lateral() const { return _lateral; }

private:
    bool _flutuante;
    QWidget* _lateral = nullptr;
};
