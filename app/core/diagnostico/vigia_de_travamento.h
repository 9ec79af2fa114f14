#pragma once

// The freeze watch: a late tick of the interface thread is diagnosed with the activity
// tag (core/base/atividade) it found, and may be reported. Its state is the watch of the
// process's diagnostics (core/diagnostico/diagnosticos_do_processo.h), reached at each call.
// Interface thread only.

#include "core/base/atividade.h"
#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

struct Travamento;
class PulsoIsolado;

class VigiaDeTravamento {
public:
    // The activity tag (core/base/atividade), reached here too.
    static void marcar(const QString& etapa) { atividade::marcar(etapa); }

    // The watch stopwatch in microseconds; zero until the watch starts it.
    static qint64 cronometroUs();
    // Starts (or restarts) the stopwatch from zero.
    static void iniciarCronometro();

    // The tag state as the late tick reads it.
    static const QString& etapa() { return atividade::etapa(); }
    static std::optional<qint64> etapaEmUs() { return atividade::etapaEmUs(); }
    static const std::optional<EtapaAnterior>& anterior() { return atividade::anterior(); }

    // The freeze watch: a 250 ms tick on the interface thread whose lateness measures a
    // freeze. Started once, in the main window's process; a second call does nothing.
    static void iniciar();
    // The central state's load snapshot, read when a freeze is diagnosed.
    static void definirFonteDeCarga(std::function<Json()> fonte);
    // What a freeze longer than 2 s sets going to keep the computer responsive (the tasks'
    // protection, installed by protecao_no_travamento::ligar); nothing while unset.
    static void definirProtecao(std::function<QCoro::Task<>()> proteger);

    // The tick: a tick 2 s or more late (gaps over 60 s are sleeps of the computer) is
    // diagnosed 1.3 s later, so a later freeze replaces a pending one.
    static void baterParaTeste();
    // Builds the diagnosis from the values captured at the late tick.
    static Travamento diagnostico();
    static QString nomeDoPrograma(const QString& linhaDeComando);
    // Automatic reports attempted in this process (at most 2).
    static int relatosTentados();

    // Test-only: the watch state without its periodic tick, so a test makes ticks late by
    // calling baterParaTeste itself. A fresh process's watch is the root's remake of the
    // diagnostics (core/diagnostico/diagnosticos_do_processo.h).
    static void iniciarSemTickParaTeste();
    static void usarPulsoParaTeste(std::shared_ptr<PulsoIsolado> pulso);
};
