/*
 * Writes line numbers in front of text lines and takes them off again. Removal is all or nothing:
 * semNumeroDeLinha gives none at the first line that breaks the pattern, and
 * pareceNumeracaoDeLeitura uses that result as its verdict.
 */
#include "core/projetos/numero_de_linha.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace numero_de_linha {

QString numerarLinhas(const QStringList& linhas, qint64 primeira) {
    const qint64 ultima = primeira + linhas.size() - 1;
    // An empty list makes ultima one less than primeira, hence the inner max. A last number of
    // 1000000 widens the field to 7.
    const int largura = std::max<int>(6, int(QString::number(std::max<qint64>(ultima, primeira)).size()));
    QStringList numeradas;
    numeradas.reserve(linhas.size());
    for (qsizetype i = 0; i < linhas.size(); ++i)
        numeradas << QString::number(primeira + i).rightJustified(largura, u' ') + u'\t' + linhas[i];
    return numeradas.join(u'\n');
}

std::optional<QString> semNumeroDeLinha(const QString& texto) {
    static const QRegularExpression prefixo(u"^( *)(\\d+)\\t"_s);
    const QStringList linhas = texto.split(u'\n');
    QStringList limpas;
    limpas.reserve(linhas.size());
    std::optional<qint64> anterior;
    bool algumEspaco = false;
    for (const QString& linha : linhas) {
        const auto m = prefixo.match(linha);
        if (!m.hasMatch()) return std::nullopt;
        bool ok = false;
        const qint64 n = m.captured(2).toLongLong(&ok);
        // A number too large for qint64 fails the conversion and rejects the text, as does a gap
        // such as 4 then 6.
        if (!ok || (anterior && n != *anterior + 1)) return std::nullopt;
        anterior = n;
        algumEspaco = algumEspaco || !m.captured(1).isEmpty();
        limpas << linha.mid(m.capturedLength());
    }
    // Without padding, "1<TAB>a" may be plain tabbed data, so it is left alone.
    if (!algumEspaco) return std::nullopt;
    return limpas.join(u'\n');
}

bool pareceNumeracaoDeLeitura(const QString& texto) {
    QStringList linhas = texto.split(u'\n');
    // A blank last line has no number and would fail the strict parse.
    while (!linhas.isEmpty() && linhas.last().trimmed().isEmpty())
        linhas.removeLast();
    return linhas.size() >= 3 && semNumeroDeLinha(linhas.join(u'\n')).has_value();
}

} // namespace numero_de_linha
