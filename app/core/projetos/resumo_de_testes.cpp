/*
 * Turns raw test output into one text that opens with counts and failing tests. The public
 * function tries the recognisers on a block until one accepts it; each returns a filled Resumo, or
 * nothing when its runner's total line is absent. Recognisers read the whole block, while the body
 * of the result carries the cut form. Nothing is kept between calls except the static compiled
 * patterns.
 */
#include "core/projetos/resumo_de_testes.h"

#include "core/terminal/terminal_entrega.h"

#include <QRegularExpression>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// An empty count means the total line did not mention it, which differs from a reported 0: the
// final text leaves out the first and prints the second.
struct Resumo {
    QString runner;
    std::optional<int> passaram, falharam, pulados;
    QStringList falhas;
};

int numero(const QRegularExpressionMatch& m, const QString& nome) {
    return m.captured(nome).isEmpty() ? 0 : m.captured(nome).toInt();
}

// cargo: "test result: FAILED. 3 passed; 1 failed; 2 ignored"; failures "test nome ... FAILED".
std::optional<Resumo> cargo(const QString& saida) {
    static const QRegularExpression total(
        u"test result: \\w+\\. (?<p>\\d+) passed; (?<f>\\d+) failed; (?<i>\\d+) ignored"_s);
    auto it = total.globalMatch(saida);
    if (!it.hasNext()) return std::nullopt;
    // Cargo can print several totals in one output, so they are added up: "3 passed; 1 failed"
    // followed by "5 passed; 0 failed" gives 8 and 1. The counts start at 0 because the loop adds
    // through the optionals, which must hold a value.
    Resumo r{.runner = u"cargo"_s, .passaram = 0, .falharam = 0, .pulados = 0};
    while (it.hasNext()) {
        const auto m = it.next();
        *r.passaram += numero(m, u"p"_s);
        *r.falharam += numero(m, u"f"_s);
        *r.pulados += numero(m, u"i"_s);
    }
    static const QRegularExpression falha(u"^test (\\S+) \\.\\.\\. FAILED$"_s,
                                          QRegularExpression::MultilineOption);
    for (auto f = falha.globalMatch(saida); f.hasNext();)
        r.falhas << f.next().captured(1);
    return r;
}

// pytest: "=== 1 failed, 3 passed, 1 skipped in 0.1s ==="; failures "FAILED path::test".
std::optional<Resumo> pytest(const QString& saida) {
    static const QRegularExpression fim(u"^=+ (.*\\d+ (passed|failed|error|skipped).*) in [\\d.]+s.*=+$"_s,
                                        QRegularExpression::MultilineOption);
    // The last total line wins instead of a sum, so two pytest runs in one block report the
    // second.
    QRegularExpressionMatch ultimo;
    for (auto it = fim.globalMatch(saida); it.hasNext();)
        ultimo = it.next();
    if (!ultimo.hasMatch()) return std::nullopt;
    Resumo r{.runner = u"pytest"_s};
    static const QRegularExpression contagem(u"(\\d+) (passed|failed|skipped)"_s);
    // Only the captured part of the total line is scanned. "=== 1 error in 0.2s ===" is recognised
    // as a run but fills no count, and ends as "totais não informados".
    for (auto it = contagem.globalMatch(ultimo.captured(1)); it.hasNext();) {
        const auto m = it.next();
        const int n = m.captured(1).toInt();
        if (m.captured(2) == u"passed") r.passaram = n;
        if (m.captured(2) == u"failed") r.falharam = n;
        if (m.captured(2) == u"skipped") r.pulados = n;
    }
    // The name stops at the first space, which drops a reason printed after the test id.
    static const QRegularExpression falha(u"^FAILED (\\S+)"_s, QRegularExpression::MultilineOption);
    for (auto f = falha.globalMatch(saida); f.hasNext();)
        r.falhas << f.next().captured(1);
    return r;
}

// jest and vitest: "Tests:  1 failed, 2 skipped, 5 passed, 8 total" / "Tests  1 failed | 5 passed (6)".
std::optional<Resumo> jest(const QString& saida) {
    static const QRegularExpression linha(u"^\\s*Tests:?\\s+(.*(passed|failed).*)$"_s,
                                          QRegularExpression::MultilineOption);
    const auto m = linha.match(saida);
    if (!m.hasMatch()) return std::nullopt;
    const bool vitest = !m.captured(0).contains(u"Tests:"_s);
    Resumo r{.runner = vitest ? u"vitest"_s : u"jest"_s};
    static const QRegularExpression contagem(u"(\\d+) (passed|failed|skipped)"_s);
    // "8 total" and "(6)" fit none of the three words, so they are passed over.
    for (auto it = contagem.globalMatch(m.captured(1)); it.hasNext();) {
        const auto c = it.next();
        const int n = c.captured(1).toInt();
        if (c.captured(2) == u"passed") r.passaram = n;
        if (c.captured(2) == u"failed") r.falharam = n;
        if (c.captured(2) == u"skipped") r.pulados = n;
    }
    static const QRegularExpression falha(u"^\\s*(?:✕|×|FAIL)\\s+(.+)$"_s,
                                          QRegularExpression::MultilineOption);
    for (auto f = falha.globalMatch(saida); f.hasNext();)
        r.falhas << f.next().captured(1).trimmed();
    return r;
}

QString semPasta(QString texto, const QString& pasta) {
    if (pasta.isEmpty()) return texto;
    // The form with the slash must go first: with "/p/app", "/p/app/t/a.py" becomes "t/a.py",
    // whereas removing the bare folder first would leave "/t/a.py".
    texto.replace(pasta + u'/', QString());
    texto.replace(pasta, QString());
    return texto;
}

} // namespace

namespace resumo_de_testes {

QString saidaComResumoDeTestes(const QStringList& blocos, const QString& pastaDoProjeto) {
    QStringList cortados, resumos;
    for (const QString& bloco : blocos) {
        cortados << terminal_entrega::recorteParaOModelo(bloco);
        // Takes the first line and drops its leading "$ "; the command is shown only when there
        // are two or more blocks to tell apart.
        const QString comando = bloco.section(u'\n', 0, 0).mid(2);
        // The first recogniser that accepts the block wins, so a block gets at most one summary.
        std::optional<Resumo> r = cargo(bloco);
        if (!r) r = pytest(bloco);
        if (!r) r = jest(bloco);
        if (!r) continue;
        QStringList contagens;
        if (r->passaram) contagens << QString::number(*r->passaram) + u" passaram"_s;
        if (r->falharam) contagens << QString::number(*r->falharam) + u" falharam"_s;
        if (r->pulados) contagens << QString::number(*r->pulados) + u" pulados"_s;
        QString texto = u"[Resumo dos testes — "_s + r->runner +
                        (blocos.size() >= 2 ? u": "_s + comando : QString()) + u"] "_s +
                        (contagens.isEmpty() ? u"totais não informados"_s : contagens.join(u", "_s));
        // Names are listed only if the runner also counted failures. With 34 names, 30 are shown
        // and the last line says "… mais 4".
        if (r->falharam.value_or(0) > 0 && !r->falhas.isEmpty()) {
            texto += u"\nFalhas:"_s;
            for (const QString& f : r->falhas.mid(0, 30))
                texto += u"\n- "_s + f;
            if (r->falhas.size() > 30) texto += u"\n- … mais "_s + QString::number(r->falhas.size() - 30);
        }
        resumos << semPasta(texto, pastaDoProjeto);
    }
    const QString saida = cortados.join(u"\n\n"_s);
    if (resumos.isEmpty()) return saida;
    return resumos.join(u"\n\n"_s) + u"\n\n--- Saída completa ---\n"_s + saida;
}

} // namespace resumo_de_testes
