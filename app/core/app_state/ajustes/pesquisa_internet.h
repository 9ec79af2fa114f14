#pragma once

// Whether a prompt explicitly asks for internet research or for reading a link.

#include <QString>

namespace app_state {

// A research mode as stored: "auto", "on" or "off"; anything else reads "auto".
QString modoWebNormalizado(const QString& modo);

// The patterns keep browser regular-expression semantics: \b and \w see only ASCII
// letters, digits and underscore, so "você " does not end a word while "voce " does.
bool pedidoPedePesquisaInternet(const QString& texto);

} // namespace app_state
