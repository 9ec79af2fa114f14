#pragma once

// What the diagnostics of one run keep: the activity tag, the freeze watch, the automatic
// reports' signatures and count, and the selection containers' counters. The root owns one,
// made on first use, and installs where it is at start-up (here and in core/base/atividade.h);
// the static calls of VigiaDeTravamento, RelatoAutomatico, DiagnosticoDeSelecao and atividade
// reach the one it has at the moment of the call. Interface thread only.

#include "core/base/atividade.h"
#include "core/base/json.h"
#include "core/base/relogio.h"
#include "core/diagnostico/diagnostico_de_selecao.h"
#include "core/diagnostico/diagnostico_de_travamento.h"
#include "core/diagnostico/relato_automatico.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

class PulsoIsolado;

// The freeze watch of one run (core/diagnostico/vigia_de_travamento.h).
struct EstadoDaVigia {
    // Origin of the stopwatch on the monotonic source; none until the watch starts.
    std::optional<qint64> origemUs;

    std::unique_ptr<relogio::Temporizador> tick;
    bool ativo = false;
    qint64 ultimoUs = 0;
    std::optional<qint64> mudancaDeVidaUs;
    std::unique_ptr<relogio::Temporizador> relatoPendente;
    int relatos = 0;
    std::function<Json()> fonteDeCarga;
    std::function<QCoro::Task<>()> protecao;
    // Captured at the late tick; `captura` numbers them, so a late heartbeat sample
    // only lands on its own freeze.
    Travamento capturado;
    quint64 captura = 0;
    // The heartbeat worker and the shared clock at the last tick.
    std::shared_ptr<PulsoIsolado> pulso;
    qint64 compartilhadoUs = 0;
    quint64 geracaoDoTick = 0;
};

class DiagnosticosDoProcesso {
public:
    DiagnosticosDoProcesso() = default;
    DiagnosticosDoProcesso(const DiagnosticosDoProcesso&) = delete;
    DiagnosticosDoProcesso& operator=(const DiagnosticosDoProcesso&) = delete;

    atividade::Registro atividade;
    EstadoDaVigia vigia;
    RelatosDoProcesso relatos;
    ContadoresDaSelecao selecao;

    // The watch stops as at the end of the process: no tick, no pending report, the heartbeat
    // worker's thread ended. A heartbeat worker still starting stops when it is ready.
    void parar();
};

namespace diagnosticos {

// Where the process keeps its diagnostics; the root installs it once, at start-up.
using Fonte = DiagnosticosDoProcesso& (*)();
void instalar(Fonte fonte);
// The installed one as it is now; none before the root installed where it is.
DiagnosticosDoProcesso* atuais();

} // namespace diagnosticos
