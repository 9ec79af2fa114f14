#pragma once

// What the native host decides before the library's windows exist: the three launch
// switches it reads (mascot mode, messages-window mode, start hidden), which of its
// method channels it serves in that process, and the full-screen probe served on
// "lumora/recursos".

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct BandeirasDoHost {
    // An argument begins with "--lumora-mascote=" (letter case counts).
    bool mascote = false;
    // An argument, lower-cased, contains "--lumora-mensagens".
    bool mensagens = false;
    // An argument is exactly "--segundo-plano".
    bool iniciarOculta = false;

    // From every process argument as the system gives them (the program's path too).
    static BandeirasDoHost de(const QStringList& argumentos);
    // Photo notices are offered outside the mascot and messages windows.
    bool avisosComFoto() const { return !mascote && !mensagens; }
};

namespace janela_principal {

// One window of the screen as the probe reads it, front to back.
struct JanelaNaTela {
    qint64 pid = 0;
    // 0 for an ordinary application window; docks, panels and desktop have others.
    int camada = 0;
    std::optional<QRectF> retangulo;
};

struct RetratoDaTela {
    std::optional<qint64> pidDaFrente;
    QList<JanelaNaTela> janelas;
    QList<QSizeF> telas;
};

// True at the first window of the frontmost application, at layer 0, whose width and
// height are each within 1 of some screen's (its position is not compared).
bool telaCheia(const RetratoDaTela& retrato);

// The X11 picture of the display (`display` or $DISPLAY): the active window's process,
// the managed windows front to back and the root's size; none without a display.
std::optional<RetratoDaTela> lerX11(const QString& display = {});

// Where the probe reads the screen; tests put a picture of their own.
std::function<std::optional<RetratoDaTela>()>& fonteDoRetrato();

// "telaCheia": the probe, false on any failure. Any other method: not implemented.
QCoro::Task<Json> atenderRecursos(QString metodo, Json argumentos);

// Serves the host's channels for these switches: "lumora/recursos" always, the photo
// notices outside the mascot and messages windows.
void registrarCanais(const BandeirasDoHost& bandeiras);

} // namespace janela_principal
