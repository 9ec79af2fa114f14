#pragma once

// The local inference engine's state as a person sees it: the switch on with the engine not
// up yet already reads as loading. Every screen that shows the engine state derives it here
// and takes its label, colour, speed text and one-line hint from the same rules.

#include "ia_local/motor_local.h"
#include "ui/base/tema.h"

#include <QColor>
#include <QString>

class IaLocal;

enum class EstadoVisivel { desligado, carregando, ligado, erro };

namespace estado_visivel {

inline constexpr QRgb kAmbar = 0xFFD97706;
inline constexpr QRgb kVerde = 0xFF16A34A;

EstadoVisivel estadoVisivelDe(EstadoDoMotor motor, bool ativo);
EstadoVisivel estadoVisivelDe(const IaLocal& ia);
// "desligado", "carregando", "ligado" or "erro": the value's name, used in element keys.
QString nomeDoEstado(EstadoVisivel estado);
QString rotuloDoEstado(EstadoVisivel estado);
QColor corDoEstado(EstadoVisivel estado, const tema::Cores& cores);
// "{n} tokens/s": one decimal below 10, none from 10 up, decided on the rounded figure (9.96
// reads "10"); the decimal point is always ".".
QString velocidadeLegivel(double tokensPorSegundo);
// "IA local · <state>" with the engine's model, its speed or its error where they apply.
QString dicaDoEstado(const IaLocal& ia);

} // namespace estado_visivel
