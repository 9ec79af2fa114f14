#pragma once

// Where a preview file is tried out: its loopback address on the preview server, opened in
// the default destination (a chosen browser, falling back to the default one).

#include <QString>

class QWidget;

namespace previa_page {

// Opens `arquivo` for testing; a notice at the top tells the person when nothing opened it.
void testarNoDestinoPadrao(QWidget* contexto, const QString& arquivo);

} // namespace previa_page
