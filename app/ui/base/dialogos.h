#pragma once

// Where dialogs open: over the middle of the window they belong to. Qt leaves a dialog's place
// to the window manager on X11, and a plain window manager opens it at the top-left corner of
// the screen, partly over the window's edge; the one application-wide filter installed here
// places every dialog itself the first time it shows, unless its own code placed it.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace dialogos {

// Installs the filter on the application (once; later calls do nothing).
void centrarSobreAJanela();
// The top-left corner that puts a dialog of `tamanho` (its frame) over the middle of `janela`
// (the window's frame), kept inside `tela` (the screen's available area) when it fits there.
QPoint posicaoCentrada(const QRect& janela, const QSize& tamanho, const QRect& tela);

} // namespace dialogos
