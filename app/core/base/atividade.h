#pragma once

// The activity tag of the interface thread: parts all over the system name the work the
// interface thread is about to do, so a freeze report can say where it was. Setting a
// tag is on hot paths: it stores a few values and never touches a file or a lock.
// The freeze watch gives the stopwatch the tag's times are read from (until it does,
// every tag has time zero). Interface thread only.

#include <QString>
#include <optional>

struct EtapaAnterior {
    QString etapa;
    qint64 duracaoMs = 0;
};

namespace atividade {

// Sets the current tag; the previous one is kept with how long it lasted.
void marcar(const QString& etapa);

const QString& etapa();
std::optional<qint64> etapaEmUs();
const std::optional<EtapaAnterior>& anterior();

// The stopwatch in microseconds (null: none, every tag at zero).
using Cronometro = qint64 (*)();
void definirCronometro(Cronometro cronometro);

// Test-only: no tag, no previous tag (the stopwatch stays).
void reiniciarParaTeste();

} // namespace atividade
