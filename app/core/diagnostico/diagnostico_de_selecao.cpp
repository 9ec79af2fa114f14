#include "core/diagnostico/diagnostico_de_selecao.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

constexpr int teto = 1'000'000;

struct Contadores {
    int delegadosAtivos = 0;
    int limpezasIniciadas = 0;
    int limpezasEmAndamento = 0;
    int limpezasConcluidas = 0;
    int limpezasComFalha = 0;
    int filhosUltimoInicio = 0;
    int filhosUltimoFim = 0;
};

Contadores& vivos() {
    static Contadores c;
    return c;
}

void guardar(int& campo, qint64 valor) {
    campo = int(std::clamp<qint64>(valor, 0, teto));
}

} // namespace

void DiagnosticoDeSelecao::abriuDelegado() {
    guardar(vivos().delegadosAtivos, qint64(vivos().delegadosAtivos) + 1);
}

void DiagnosticoDeSelecao::fechouDelegado() {
    guardar(vivos().delegadosAtivos, qint64(vivos().delegadosAtivos) - 1);
}

void DiagnosticoDeSelecao::iniciouLimpeza(int pecas) {
    Contadores& c = vivos();
    guardar(c.limpezasIniciadas, qint64(c.limpezasIniciadas) + 1);
    guardar(c.limpezasEmAndamento, qint64(c.limpezasEmAndamento) + 1);
    guardar(c.filhosUltimoInicio, pecas);
}

void DiagnosticoDeSelecao::terminouLimpeza(int pecas, bool concluida) {
    Contadores& c = vivos();
    guardar(c.limpezasEmAndamento, qint64(c.limpezasEmAndamento) - 1);
    if (concluida)
        guardar(c.limpezasConcluidas, qint64(c.limpezasConcluidas) + 1);
    else
        guardar(c.limpezasComFalha, qint64(c.limpezasComFalha) + 1);
    guardar(c.filhosUltimoFim, pecas);
}

DiagnosticoDeSelecao DiagnosticoDeSelecao::fotografar() {
    const Contadores& c = vivos();
    DiagnosticoDeSelecao d;
    d.contadores = {{QStringLiteral("delegados_ativos"), c.delegadosAtivos},
                    {QStringLiteral("limpezas_iniciadas"), c.limpezasIniciadas},
                    {QStringLiteral("limpezas_em_andamento"), c.limpezasEmAndamento},
                    {QStringLiteral("limpezas_concluidas"), c.limpezasConcluidas},
                    {QStringLiteral("limpezas_com_falha"), c.limpezasComFalha},
                    {QStringLiteral("filhos_ultimo_inicio"), c.filhosUltimoInicio},
                    {QStringLiteral("filhos_ultimo_fim"), c.filhosUltimoFim}};
    return d;
}

std::optional<DiagnosticoDeSelecao> DiagnosticoDeSelecao::paraFalha(const QString& erro,
                                                                    const std::optional<QString>& pilha) {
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

void DiagnosticoDeSelecao::reiniciarParaTeste() {
    vivos() = Contadores{};
}
