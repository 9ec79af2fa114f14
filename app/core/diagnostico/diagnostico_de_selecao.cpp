/*
 * Counts events of the selection containers and photographs the counts for a failure report. The
 * static calls of DiagnosticoDeSelecao only forward to the counters diagnosticos::atuais() gives
 * at that moment; ContadoresDaSelecao does the arithmetic, and guardar() is the one place that
 * writes a counter. paraFalha() decides by text alone whether a snapshot belongs with an error.
 */
#include "core/diagnostico/diagnostico_de_selecao.h"

#include "core/diagnostico/diagnosticos_do_processo.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

constexpr int teto = 1'000'000;

// The sum arrives as qint64 and is clamped before it narrows to int: closing with 0 open stores 0
// instead of -1, and one more at 1,000,000 stays at 1,000,000.
void guardar(int& campo, qint64 valor) {
    campo = int(std::clamp<qint64>(valor, 0, teto));
}

} // namespace

void ContadoresDaSelecao::abriuDelegado() {
    guardar(_delegadosAtivos, qint64(_delegadosAtivos) + 1);
}

void ContadoresDaSelecao::fechouDelegado() {
    guardar(_delegadosAtivos, qint64(_delegadosAtivos) - 1);
}

void ContadoresDaSelecao::iniciouLimpeza(int pecas) {
    guardar(_limpezasIniciadas, qint64(_limpezasIniciadas) + 1);
    guardar(_limpezasEmAndamento, qint64(_limpezasEmAndamento) + 1);
    guardar(_filhosUltimoInicio, pecas);
}

// An end with no matching start leaves the in-progress count at 0 but still counts as concluded or
// failed, so the two outcomes can add up to more than the starts.
void ContadoresDaSelecao::terminouLimpeza(int pecas, bool concluida) {
    guardar(_limpezasEmAndamento, qint64(_limpezasEmAndamento) - 1);
    if (concluida)
        guardar(_limpezasConcluidas, qint64(_limpezasConcluidas) + 1);
    else
        guardar(_limpezasComFalha, qint64(_limpezasComFalha) + 1);
    guardar(_filhosUltimoFim, pecas);
}

DiagnosticoDeSelecao ContadoresDaSelecao::fotografar() const {
    DiagnosticoDeSelecao d;
    d.contadores = {{QStringLiteral("delegados_ativos"), _delegadosAtivos},
                    {QStringLiteral("limpezas_iniciadas"), _limpezasIniciadas},
                    {QStringLiteral("limpezas_em_andamento"), _limpezasEmAndamento},
                    {QStringLiteral("limpezas_concluidas"), _limpezasConcluidas},
                    {QStringLiteral("limpezas_com_falha"), _limpezasComFalha},
                    {QStringLiteral("filhos_ultimo_inicio"), _filhosUltimoInicio},
                    {QStringLiteral("filhos_ultimo_fim"), _filhosUltimoFim}};
    return d;
}

void DiagnosticoDeSelecao::abriuDelegado() {
    if (auto* d = diagnosticos::atuais()) d->selecao.abriuDelegado();
}

void DiagnosticoDeSelecao::fechouDelegado() {
    if (auto* d = diagnosticos::atuais()) d->selecao.fechouDelegado();
}

void DiagnosticoDeSelecao::iniciouLimpeza(int pecas) {
    if (auto* d = diagnosticos::atuais()) d->selecao.iniciouLimpeza(pecas);
}

void DiagnosticoDeSelecao::terminouLimpeza(int pecas, bool concluida) {
    if (auto* d = diagnosticos::atuais()) d->selecao.terminouLimpeza(pecas, concluida);
}

DiagnosticoDeSelecao DiagnosticoDeSelecao::fotografar() {
    if (const auto* d = diagnosticos::atuais()) return d->selecao.fotografar();
    // A fresh object gives all seven keys with 0, so readers find the same map shape before
    // installation.
    return ContadoresDaSelecao().fotografar();
}

std::optional<DiagnosticoDeSelecao> DiagnosticoDeSelecao::paraFalha(const QString& erro,
                                                                    const std::optional<QString>& pilha) {
    // Both tests must pass: the stack has to name the selection machinery and the message has to
    // be of a known kind. "index out of range" with a stack through texto_rico gives a snapshot;
    // the same message with no stack gives none.
    if (!pilha) return std::nullopt;
    // The selectable region of answers and the selectable text it drives.
    static const QRegularExpression maquinaria(u"selecao_segura|texto_rico|SelecaoSegura|TextoRico"_qs);
    if (!maquinaria.match(*pilha).hasMatch()) return std::nullopt;
    // What a walk over pieces that change under it raises: a list changed while being
    // walked, a piece without geometry, a null piece, an index out of range.
    static const QRegularExpression tipos(
        u"concurrent modification|modifica[cç][aã]o concorrente|not laid out|no constraints|sem medida|"
        "null check|null value|nulo|out of range|fora do intervalo"_qs,
        QRegularExpression::CaseInsensitiveOption);
    if (!tipos.match(erro).hasMatch()) return std::nullopt;
    return fotografar();
}
