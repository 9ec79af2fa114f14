/*
 * Filters the key events of the widget it is attached to, and is also that widget's child, so both
 * end together.
 */
#include "ui/base/enter_envia.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>
#include <utility>

EnterEnvia::EnterEnvia(QWidget* filho, std::function<void()> acao) : QObject(filho), _acao(std::move(acao)) {
    filho->installEventFilter(this);
}

bool EnterEnvia::eventFilter(QObject* alvo, QEvent* evento) {
    if (evento->type() == QEvent::KeyPress) {
        const auto* tecla = static_cast<QKeyEvent*>(evento);
        // The keypad's Enter carries KeypadModifier, so that bit is dropped first; Shift+Enter
        // still has Shift left and goes on to the field.
        const Qt::KeyboardModifiers outros = tecla->modifiers() & ~Qt::KeypadModifier;
        if ((tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) && outros == Qt::NoModifier) {
            // The key is consumed even when the action is empty.
            if (_acao) _acao();
            return true;
        }
    }
    return QObject::eventFilter(alvo, evento);
}
