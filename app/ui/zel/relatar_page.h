#pragma once

// The problem report page.

#include <QWidget>

class Navegador;

class RelatarPage : public QWidget {
    Q_OBJECT
public:
    explicit RelatarPage(QWidget* pai = nullptr);
    // Opens it on the navigator.
    static void abrir(Navegador* navegador);
};
