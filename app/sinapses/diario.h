#pragma once

// A companion's mission logbook on this computer: one JSON file per account and companion
// under "sinapses-diario" in Application Support, with the latest twelve rounds and a folded
// summary of the older ones. Appends run one after another through one chain for every
// logbook; a read waits for the appends asked for before it.

#include "core/base/fila_serial.h"
#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace diario {

inline constexpr int kEntradas = 12;
inline constexpr int kTextoDaEntrada = 600;
inline constexpr int kResumo = 2000;

// The text when it has at most `maximo` code points, else its first `maximo` code points.
QString apararDiario(const QString& texto, int maximo);

} // namespace diario

struct EntradaDoDiario {
    // The round's task; at most one entry per id.
    QString id;
    // Local date-time of the round's end, ISO-8601 with microseconds and no zone.
    QString quando;
    QString resumo;
    QString proximo;
    QString objetivo;
    bool concluida = false;

    Json toJson() const;
    static EntradaDoDiario deJson(const Json& objeto);
};

struct CadernoDaSinapse {
    QString resumo;
    QList<EntradaDoDiario> entradas;

    // The logbook as instruction text: the summary, then each round as
    // "<quando>: <resumo>\nPróximo passo: <proximo>", joined by blank lines.
    QString checkpoint() const;
};

class DiarioDeBordo {
public:
    DiarioDeBordo() = default;
    DiarioDeBordo(const DiarioDeBordo&) = delete;
    DiarioDeBordo& operator=(const DiarioDeBordo&) = delete;

    // Fails with "diary_account_required" for a blank account.
    static QString caminho(const QString& contaId, const QString& sinapseId);

    // Adds the round unless one with its id is there; the oldest rounds past twelve fold into
    // the summary. The caller gets its own append's failure; the chain goes on.
    QCoro::Task<> anexar(QString contaId, QString sinapseId, EntradaDoDiario entrada);
    // Waits for the appends already asked for, then reads; an absent file is an empty
    // logbook, one that is not JSON fails.
    QCoro::Task<CadernoDaSinapse> ler(QString contaId, QString sinapseId);

private:
    static CadernoDaSinapse _lerAgora(const QString& caminho);
    FilaSerial _gravacao;
};
