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

// The stopwatch in microseconds (null: none, every tag at zero).
using Cronometro = qint64 (*)();

// The tag of one run, with the previous one and the stopwatch its times are read from.
class Registro {
public:
    // Sets the current tag; the previous one is kept with how long it lasted.
    void marcar(const QString& etapa);
    const QString& etapa() const { return _etapa; }
    std::optional<qint64> etapaEmUs() const { return _etapaEmUs; }
    const std::optional<EtapaAnterior>& anterior() const { return _anterior; }
    void definirCronometro(Cronometro cronometro) { _cronometro = cronometro; }

private:
    Cronometro _cronometro = nullptr;
    QString _etapa;
    std::optional<qint64> _etapaEmUs;
    std::optional<EtapaAnterior> _anterior;
};

// Where the process keeps its tag: the root installs it once, at start-up, before any tag is
// set. With none installed a tag goes nowhere and reads as none.
using Fonte = Registro& (*)();
void instalar(Fonte fonte);

// The calls below reach the installed one as it is at the moment of the call.
void marcar(const QString& etapa);

const QString& etapa();
std::optional<qint64> etapaEmUs();
const std::optional<EtapaAnterior>& anterior();

void definirCronometro(Cronometro cronometro);

} // namespace atividade
