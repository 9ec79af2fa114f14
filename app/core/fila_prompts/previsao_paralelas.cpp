/*
 * Predicts a queued parallel task's wait by feeding finished durations to a fresh
 * `EstimadorDaFila`, then simulating the slots being taken in queue order.
 */
#include "core/fila_prompts/previsao_paralelas.h"

#include "core/fila_prompts/previsao_da_fila.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace previsao_paralelas {

std::optional<qint64> preverEsperaParalela(const QList<qint64>& finalizadas, const QList<qint64>& decorridos,
                                           int posicao, int vagas) {
    if (posicao < 0 || vagas <= 0) return std::nullopt;
    const QString modelo = u"worktree"_s;
    const QString modo = u"parallel"_s;
    EstimadorDaFila estimador;
    for (const qint64 duracao : finalizadas)
        estimador.registrar(AmostraDeDuracao{modelo, modo, 0, 1, duracao});
    const PrevisaoDaFila tipica = estimador.estimar(0, modelo, modo, 1, 0);
    if (tipica.amostras < 3) return std::nullopt;
    const qint64 d = tipica.restanteMs;

    // Each slot stands for the time until it frees.
    QList<qint64> livres;
    for (const qint64 decorrido : decorridos)
        livres << estimador.estimar(0, modelo, modo, 1, decorrido).restanteMs;
    while (livres.size() < vagas)
        livres << 0;
    std::sort(livres.begin(), livres.end());
    // With more running than slots, the earliest ends free nothing: remaining times 2, 5 and 9 on
    // two slots leave 5 and 9.
    if (livres.size() > vagas) livres = livres.mid(livres.size() - vagas);

    qint64 livre = 0;
    // Each turn takes the earliest slot and holds it for `d`. With `d` 10, slots at 0 and 4 and
    // place 2, the starts are 0, 4 and 10, so 10 is returned.
    for (int i = 0; i <= posicao; ++i) {
        std::sort(livres.begin(), livres.end());
        livre = livres.first();
        livres.first() = livre + d;
    }
    return livre;
}

} // namespace previsao_paralelas
