#pragma once

// Short notices as a banner at the top of the window, over the page. Each notice goes
// away by itself after a while, or when every notice is dismissed.

#include <QString>

class QWidget;

class AvisoNoTopo {
public:
    static constexpr qint64 kDuracaoMs = 6'000;

    // Shows `texto` at the top of the window that holds `contexto`; with `erro`, on the
    // theme's error colour.
    static void avisarNoTopo(QWidget* contexto, const QString& texto, bool erro = false);
    // Dismisses every notice shown.
    static void esconderAvisos();
    // The texts of the notices shown now, oldest first.
    static QStringList avisosVisiveis();
    // Whether the newest notice shown takes the error colour.
    static bool ultimoEhErro();
};
