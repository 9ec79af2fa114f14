#pragma once

// The one way a screen tells the person something short: a banner at the top of the
// window that holds the screen, in the theme's error colour when asked, gone after a few
// seconds or when the next notice replaces it.

#include <QColor>
#include <QString>
#include <optional>

class QWidget;

namespace AvisoNoTopo {

struct Aviso {
    QString texto;
    // The background; none for the default.
    std::optional<QColor> fundo;
    bool persistente = false;
};

// Shown at the top of the window that holds `contexto`.
void avisarNoTopo(QWidget* contexto, const Aviso& aviso);
// Removes every notice shown.
void esconderAvisos();

// How long a notice that is not persistent stays.
inline constexpr qint64 kDuracaoMs = 4'000;

} // namespace AvisoNoTopo
