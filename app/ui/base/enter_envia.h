#pragma once

// `EnterEnvia`: plain Enter in a text field runs an action (the composer's send, a reply
// field's send) instead of breaking the line.

#include <QObject>
#include <functional>

class QEvent;
class QWidget;

// Runs an action on plain Enter and on the keypad's Enter (key repeats included); every
// other key reaches the field.
class EnterEnvia : public QObject {
public:
    EnterEnvia(QWidget* filho, std::function<void()> acao);

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override;

private:
    std::function<void()> _acao;
};
