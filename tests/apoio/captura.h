#pragma once

// Screens are looked at: a test saves what a widget draws as a PNG under the test
// program's folder ("capturas/<nome>.png") and answers its path.

#include <QString>

class QImage;
class QWidget;

namespace apoio {

QString salvarCaptura(QWidget* widget, const QString& nome);
QString salvarCaptura(const QImage& imagem, const QString& nome);

} // namespace apoio
