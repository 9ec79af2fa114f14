#pragma once

// The common page body: centres its child and limits it to a maximum width.

#include <QWidget>

class Miolo : public QWidget {
    Q_OBJECT
public:
    Miolo(QWidget* filho, int larguraMaxima, QWidget* pai = nullptr);
    QWidget* filho() const { return _filho; }

private:
    QWidget* _filho;
};
