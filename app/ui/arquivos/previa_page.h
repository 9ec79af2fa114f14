#pragma once

// Where a preview file is tried out. Partial: the file goes to the desktop's default
// application for it; no choice of browser or in-app preview yet.

#include <QString>

class QWidget;

namespace previa_page {

// Opens `arquivo` for testing. Throws std::runtime_error when nothing could open it.
void testarNoDestinoPadrao(QWidget* contexto, const QString& arquivo);

} // namespace previa_page
