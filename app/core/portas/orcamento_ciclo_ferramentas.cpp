/*
 * Computes how long a tool cycle and its next round may run, words the reason for stopping, and
 * cuts a request's event stream at a deadline. The budget methods keep no clock: the caller passes
 * the elapsed time, and the limits follow from the two values fixed at construction.
 * comLimiteAbsoluto shares one Estado between its timer, its loop and its cleanup, so that the
 * interruption runs once whichever comes first.
 */
#include "core/portas/orcamento_ciclo_ferramentas.h"

#include "core/base/relogio.h"

#include <stdexcept>

OrcamentoCicloFerramentas::OrcamentoCicloFerramentas(qint64 ciclo, std::optional<qint64> missao)
    : _ciclo(ciclo), _missao(missao) {
    if (ciclo <= 0)
        throw std::invalid_argument("O ciclo e o piso por rodada precisam ser finitos e positivos.");
}

qint64 OrcamentoCicloFerramentas::duracaoAbsolutaMs() const {
    // A mission of 90000 ms shortens a 600000 ms cycle to 90000; one already overdrawn, say -5,
    // gives 0.
    if (_missao && *_missao <= _ciclo) return std::max<qint64>(0, *_missao);
    return _ciclo;
}

qint64 OrcamentoCicloFerramentas::restanteMs(qint64 decorrido) const {
    return std::max<qint64>(0, duracaoAbsolutaMs() - decorrido);
}

std::optional<qint64> OrcamentoCicloFerramentas::limiteDaVoltaMs(qint64 decorrido, bool primeiraVolta) const {
    const qint64 r = restanteMs(decorrido);
    if (r == 0) return std::nullopt;
    // A cycle no longer than the floor could otherwise lose its first round to a few milliseconds
    // of preparation: with a 60000 ms cycle and 5000 elapsed, 55000 is granted. A mission that
    // shortens the cycle turns this exception off.
    if (primeiraVolta && _ciclo <= kPisoPorVoltaMs && _ciclo == duracaoAbsolutaMs()) return r;
    // For a 600000 ms cycle, 480000 elapsed leaves exactly 120000 and a round may start; at 480001
    // it may not. A shorter cycle is its own floor, so a later round needs the whole cycle still
    // left.
    const qint64 piso = _ciclo <= kPisoPorVoltaMs ? _ciclo : kPisoPorVoltaMs;
    if (r >= piso) return r;
    return std::nullopt;
}

QString OrcamentoCicloFerramentas::mensagem(bool antesDaVolta) const {
    const bool pendente = antesDaVolta && _missao.has_value();
    QString t =
        pendente ? QStringLiteral("verificacao_pendente") : QStringLiteral("fallback_ferramentas_esgotadas");
    t += u": o ciclo de ferramentas ";
    t += antesDaVolta
             ? QStringLiteral("não iniciou outra rodada porque o tempo restante não comporta o piso de 120 "
                              "segundo(s)")
             : QStringLiteral("atingiu o limite seguro de tempo");
    t += u"; Teto configurado: " + QString::number(_ciclo / 1000) + u" segundo(s) por ciclo";
    if (_missao)
        t += u"; orçamento restante da missão no início do ciclo: " + QString::number(*_missao / 1000) +
             u" segundo(s)";
    t += u". ";
    if (pendente)
        t += u"A tarefa longa pode continuar automaticamente se houver progresso confirmado e a continuação "
             u"automática estiver ativa. ";
    t += u"Retome do último ponto seguro confirmado ou divida a tarefa em partes menores; confira ações sem "
         u"resultado confirmado antes de repeti-las.";
    return t;
}

namespace orcamento_ciclo_ferramentas {

// Matches the openings that mensagem writes, so the wording must change in both places together.
// The floor's number is left out of the comparison.
bool ehLimiteDeTempoDoCiclo(const QString& texto) {
    for (const char16_t* prefixo : {u"fallback_ferramentas_esgotadas", u"verificacao_pendente"}) {
        const QString inicio = QString::fromUtf16(prefixo) + u": o ciclo de ferramentas ";
        if (texto.startsWith(inicio + u"atingiu o limite seguro de tempo;") ||
            texto.startsWith(inicio +
                             u"não iniciou outra rodada porque o tempo restante não comporta o piso de "))
            return true;
    }
    return false;
}

namespace {

struct Estado {
    std::function<void()> interromper;
    bool encerrado = false;
    bool interrompido = false;
    bool esgotou = false;

    void interromperUmaVez() {
        if (interrompido) return;
        // Set before the call, so that a callback which leads back here does not run again.
        interrompido = true;
        if (!interromper) return;
        try {
            interromper();
        } catch (...) {
        }
    }
};

// Ends the stream however the generator goes away: done, failed, or dropped.
struct Fim {
    Estado* e;
    ~Fim() {
        e->encerrado = true;
        e->interromperUmaVez();
    }
};

} // namespace

QCoro::AsyncGenerator<LlmEvent> comLimiteAbsoluto(QCoro::AsyncGenerator<LlmEvent> fonte, qint64 limiteMs,
                                                  std::function<void()> interromper,
                                                  std::function<std::exception_ptr()> fabricaDeErro) {
    Estado estado{std::move(interromper)};
    // Locals are destroyed in reverse order: the timer goes first, then fim, while the estado both
    // refer to is still alive.
    Fim fim{&estado};
    relogio::Temporizador temporizador;
    QObject::connect(&temporizador, &relogio::Temporizador::disparou, [&estado] {
        if (estado.encerrado) return;
        estado.esgotou = true;
        estado.interromperUmaVez();
    });
    temporizador.iniciar(limiteMs);
    try {
        auto it = co_await fonte.begin();
        while (it != fonte.end() && !estado.esgotou) {
            co_yield std::move(*it);
            // The limit may pass while the consumer holds the event just yielded; without this
            // check the source would be pulled once more.
            if (estado.esgotou) break;
            co_await ++it;
        }
    } catch (...) {
        // After the limit, a failure of the source is taken as the effect of the interruption and
        // gives way to the error thrown below.
        if (!estado.esgotou) throw;
    }
    if (estado.esgotou) std::rethrow_exception(fabricaDeErro());
}

} // namespace orcamento_ciclo_ferramentas
