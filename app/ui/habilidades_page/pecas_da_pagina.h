#pragma once

// Pieces the skills page's own files share: a failure's message, the icon tile and a label
// of one line.

#include "ui/base/tema.h"

#include <QColor>
#include <QString>
#include <exception>

class QFrame;
class QLabel;

namespace habilidades_page::pecas {

QFrame* ladrilho(const QString& icone, const QColor& cor);
QLabel* rotuloDeUmaLinha(const QString& texto, tema::Papel papel, const QColor& cor, bool negrito = false);

} // namespace habilidades_page::pecas
