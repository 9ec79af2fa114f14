#pragma once

// Local reliability figures of coding turns: one event per finished turn, the newest
// 400 kept in the settings store, their summary, the export and clearing; and the result
// records of the coding self-evaluations. Only counts, a day and a status are kept.

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>

struct EventoMetricaCoding {
    QString dia;
    QString status;
    qint64 ferramentas = 0;
    qint64 testes = 0;
    qint64 falhas = 0;
    qint64 fallbacks = 0;
    qint64 duracaoMs = 0;
    qint64 rodadas = 0;
    qint64 tokens = 0;
    std::optional<qint64> custoCentavos;

    Json toJson() const;
    // None for a value that is not an object or has an unknown status; throws
    // json::ErroDeFormato when a count is present but not a number.
    static std::optional<EventoMetricaCoding> fromJson(const Json& valor);
};

// The summary over the stored events.
struct ResumoMetricasCoding {
    qint64 tarefas = 0, concluidas = 0, bloqueadas = 0, falhas = 0, testes = 0, fallbacks = 0;
    qint64 duracaoMediaMs = 0;
    double rodadasMedias = 0;
    qint64 tokens = 0;
    std::optional<qint64> custoCentavos; // only when some event carries a cost

    Json toJson() const;
};

// One self-evaluation case and one run of them.
struct CasoAvaliacaoCoding {
    QString nome;
    bool passou = false;
    QString detalhe;
    Json toJson() const;
};
struct ResultadoAvaliacoesCoding {
    QList<CasoAvaliacaoCoding> casos;
    int aprovados() const;
    bool passou() const { return aprovados() == casos.size(); }
    Json toJson() const;
};

class Store;

// Reads and writes the events in the settings store it is given; it holds nothing else.
class MetricasCoding {
public:
    explicit MetricasCoding(Store& loja) : _loja(loja) {}

    static constexpr int maisEventos = 400;

    struct Registro {
        std::optional<qint64> custoCentavos;
        qint64 duracaoMs = 0;
        qint64 falhas = 0;
        qint64 fallbacks = 0;
        qint64 ferramentas = 0;
        qint64 rodadas = 0;
        QString status;
        qint64 testes = 0;
        qint64 tokens = 0;
    };
    // Nothing while "metricas_coding" is off. A failing write is passed on.
    QCoro::Task<> registrar(Registro r);
    // Oldest first; empty when nothing or something unreadable is stored.
    QList<EventoMetricaCoding> eventos() const;
    ResumoMetricasCoding resumo() const;
    // The newest 100 events, newest first.
    QList<Json> replaySanitizado() const;
    QCoro::Task<> limpar();

private:
    Store& _loja;
};
