#pragma once

// Widgets that paint themselves with the colours and fonts they are given, and ask the style
// for nothing, stay out of the application's style sheet: their event() answers the polish
// event with `foraDaFolha` instead of passing it on. Polished under the sheet, Qt would match
// every rule of the sheet against each of them and keep, per widget, the rules it matched,
// the drawing rules of three states and a palette and a font of its own, none of which such a
// widget draws with (about 30 KB a widget, and a good part of the time a new one costs).
// Such a widget keeps the application's palette and font; its children are polished as usual.

#include <QEvent>

namespace tema {

inline bool foraDaFolha(const QEvent* evento) {
    return evento->type() == QEvent::Polish;
}

} // namespace tema
