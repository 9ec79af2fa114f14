#pragma once

// The diagnosis of one freeze of the interface thread, built once at the late tick and
// read to decide whether to report it, where it happened and how to summarise it.

#include "core/base/json.h"
#include "core/diagnostico/pulso_isolado.h"
#include "core/diagnostico/vigia_de_travamento.h"

#include <QString>
#include <optional>

struct Travamento {
    qint64 paradaUs = 0;
    qint64 terminais = 0;
    qint64 rolagemMax = 0;
    qint64 esperandoTela = 0;
    qint64 omitidosTela = 0;
    QString comando;
    qint64 memoriaMb = 0;
    QString etapa;
    qint64 montagemMs = 0;
    qint64 desenhoMs = 0;
    bool acessibilidade = false;
    Json carga = Json::object();
    std::optional<qint64> etapaAposMs;
    std::optional<EtapaAnterior> anterior;
    std::optional<qint64> duracaoEtapaMs;
    qint64 quadros = 0;
    QString vida;
    std::optional<AmostraDoPulsoIsolado> pulso;

    // "quadro" when the worst frame build explains at least half the stall.
    QString onde() const;
    // One line: "tela parada <ms> ms · onde=…" and the readings.
    QString resumo() const;
    // False only for an inactive window that kept drawing normal frames (throttled).
    bool indicaTravamento() const;
};

namespace diagnostico_de_travamento {

// The program name of a terminal's command line, among the known ones, else "outro";
// empty for an empty command.
QString nomeDoPrograma(const QString& linhaDeComando);

// The process's resident memory in whole MiB; 0 when it cannot be read.
qint64 memoriaResidenteMb();

} // namespace diagnostico_de_travamento
