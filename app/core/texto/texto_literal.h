#pragma once

// Outside text (titles, names, errors, model output, file names) shown by Qt's text
// widgets exactly as written. Qt reads a tooltip that looks like HTML as rich text (and
// loads the files its <img> names), and takes an '&' in a button, menu or action text as
// the mark of a shortcut key. Labels are made plain where they are built
// (`componentes::rotuloDeTexto`).

#include <QString>

namespace texto_literal {

// A tooltip that shows `texto` as written: escaped when Qt would read it as markup.
QString dicaLiteral(const QString& texto);
// A button, tab, menu or action text that shows `texto` as written: its '&' marks no
// shortcut key.
QString textoDeBotao(const QString& texto);

} // namespace texto_literal
