#pragma once

// The freeze watch's activity tag: parts all over the system name the work the
// interface thread is about to do, so a freeze report can say where it was. Setting
// a tag is on hot paths: it stores a few values and never touches a file or a lock.
// Interface thread only.

#include <QString>
#include <optional>

struct EtapaAnterior {
    QString etapa;
    qint64 duracaoMs = 0;
};

class VigiaDeTravamento {
public:
    // Sets the current activity tag; the previous one is kept with how long it lasted.
    static void marcar(const QString& etapa) { _marcar(etapa); }

    // The watch stopwatch in microseconds; zero until the watch starts it.
    static qint64 cronometroUs();
    // Starts (or restarts) the stopwatch from zero.
    static void iniciarCronometro();

    // The tag state as the late tick reads it.
    static const QString& etapa();
    static std::optional<qint64> etapaEmUs();
    static const std::optional<EtapaAnterior>& anterior();

    // Test-only: back to the state of a fresh process.
    static void reiniciarParaTeste();

private:
    static void _marcar(const QString& etapa);
};
