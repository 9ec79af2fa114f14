#pragma once

// The time texts of people conversations: a message's short time and a person's last seen.

#include "core/conversas/conversa_entre_pessoas.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <QWidget>
#include <QtGlobal>
#include <functional>

namespace tiques {

// The local "HH:mm" (24-hour) of a moment in whole seconds since the epoch; "" below 1.
QString horaCurta(qint64 segundos);
// "visto por último hoje às 09:05", "… ontem às …", or "… em 02/03 às 18:40" (never the
// year); a moment after today counts as today. Days are counted on the calendar, so a day
// that lost an hour to daylight saving still counts as one.
QString textoDoVistoPorUltimo(qint64 segundos);

} // namespace tiques

namespace tiques {
// The name of a state in identities ("tique-lida").
QString nomeDoTique(EstadoDoTique estado);
inline constexpr QRgb kCorDaLida = 0xFF34B7F1;
// The six quick reactions, in the bar's order.
QStringList reacoesRapidas();
} // namespace tiques

// The tick of one of this person's messages: clock, error, one or two checks; the read one in
// light blue. With a tap callback (a failed send) it is a button.
class Tique : public QToolButton {
    Q_OBJECT
public:
    explicit Tique(EstadoDoTique estado, std::function<void()> aoTocar = {}, QWidget* pai = nullptr);
    EstadoDoTique estado() const { return _estado; }
    QColor cor() const { return _cor; }

private:
    EstadoDoTique _estado;
    QColor _cor;
};

// The quick reactions over a message: six emoji, "Reagir" for the full choice, then the
// caller's extra button.
class BarraReacoesMensagens : public QWidget {
    Q_OBJECT
public:
    BarraReacoesMensagens(std::function<void(QString)> aoEscolher, std::function<void()> aoAbrirPainel,
                          QWidget* extra = nullptr, QWidget* pai = nullptr);
};
