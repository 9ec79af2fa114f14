#pragma once

// Checks that a screen shows no Portuguese to a person who chose another language: the
// screen is built once in Portuguese and once in the other language, and every text that
// reads the same in both is reported, unless it is a name that stays as it is.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

namespace apoio {

// The texts a person sees on `w`, in the order the widgets are found: labels, buttons,
// check boxes, field placeholders and tool tips of visible widgets.
QStringList textosVisiveis(const QWidget* w);

// The texts that `construir` shows unchanged in `codigo` ("en", "es", "ja"), except those
// in `nomes` and those without letters. Portuguese is restored at the end.
QStringList naoTraduzidos(const std::function<std::unique_ptr<QWidget>()>& construir, const QString& codigo,
                          const QStringList& nomes);

} // namespace apoio
