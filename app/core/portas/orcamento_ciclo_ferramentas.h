#pragma once

// The time budget of one tool cycle: its own ceiling, shortened by what remains of a
// long mission's budget, with a 120-second floor a new round must still fit in; the
// texts that explain why a cycle stopped; and the time-limited stream that wraps
// every request of the cycle.

#include "core/portas/transport_tipos.h"

#include <QCoro/QCoroAsyncGenerator>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

class OrcamentoCicloFerramentas {
public:
    static constexpr qint64 kPisoPorVoltaMs = 120'000;

    // Throws std::invalid_argument when the cycle ceiling is not above zero.
    OrcamentoCicloFerramentas(qint64 duracaoDoCicloMs,
                              std::optional<qint64> orcamentoDaMissaoMs = std::nullopt);

    qint64 duracaoDoCicloMs() const { return _ciclo; }
    const std::optional<qint64>& orcamentoDaMissaoMs() const { return _missao; }
    qint64 pisoPorVoltaMs() const { return kPisoPorVoltaMs; }

    qint64 duracaoAbsolutaMs() const;
    qint64 restanteMs(qint64 decorridoMs) const;
    // The time a new round may take, or none when it must not start.
    std::optional<qint64> limiteDaVoltaMs(qint64 decorridoMs, bool primeiraVolta) const;
    QString mensagem(bool antesDaVolta = false) const;

private:
    qint64 _ciclo;
    std::optional<qint64> _missao;
};

namespace orcamento_ciclo_ferramentas {

// Whether a failure text is one of the cycle's time-limit texts.
bool ehLimiteDeTempoDoCiclo(const QString& texto);

// Passes the source's events on until the source ends or `limiteMs` passes; then the
// error from `fabricaDeErro` ends it. `interromper` runs exactly once whenever the
// stream ends (normally, by the limit, by an error or when the consumer drops it);
// what it throws is swallowed. The source is pulled, never dropped mid-wait: on the
// limit the interruption (the request's cancellation) makes it return, and whatever
// it brings after that is dropped.
QCoro::AsyncGenerator<LlmEvent> comLimiteAbsoluto(QCoro::AsyncGenerator<LlmEvent> fonte, qint64 limiteMs,
                                                  std::function<void()> interromper,
                                                  std::function<std::exception_ptr()> fabricaDeErro);

} // namespace orcamento_ciclo_ferramentas
