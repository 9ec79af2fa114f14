/*
 * Locates the text an edit wants to replace and then builds the edited text.
 * localizarTrechoDeEdicao returns positions and a ready replacement, or a hint when nothing
 * matches; aplicar uses those positions, so it must get the very text that was searched.
 */
#include "core/projetos/trecho_de_edicao.h"

#include "core/base/json.h"
#include "core/projetos/numero_de_linha.h"
#include "core/projetos/formato_texto.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace trecho_de_edicao {

namespace {

const QChar kBom(0xFEFF);

// The snippet as an expression whose line breaks match any single line break of the text.
QRegularExpression expressaoDe(const QString& trecho) {
    // Each line is escaped and matches literally. The lookarounds keep "\r\n" whole: without them
    // the snippet "a\n\nb" would match "a\r\nb" by taking its one break as two.
    QStringList partes;
    for (const QString& linha : formato_texto::normalizarQuebras(trecho).split(u'\n'))
        partes << QRegularExpression::escape(linha);
    return QRegularExpression(partes.join(uR"((?:\r\n|\r(?!\n)|(?<!\r)\n))"_s));
}

QList<std::pair<qsizetype, qsizetype>> ocorrenciasDe(const QString& texto, const QString& trecho) {
    QList<std::pair<qsizetype, qsizetype>> lista;
    auto it = expressaoDe(trecho).globalMatch(texto);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.capturedLength() == 0) break;
        lista.append({m.capturedStart(), m.capturedEnd()});
    }
    return lista;
}

// Blanks and tabs go, line breaks stay; only the hint uses this form, never the replacement.
QString semEspacos(const QString& texto) {
    static const QRegularExpression espacos(u"[ \t]+"_s);
    return formato_texto::normalizarQuebras(texto).remove(espacos);
}

} // namespace

TrechoLocalizado localizarTrechoDeEdicao(const QString& texto, const QString& antigoBruto,
                                         const QString& novoBruto) {
    QString antigo = antigoBruto.startsWith(kBom) ? antigoBruto.mid(1) : antigoBruto;
    QString novo = novoBruto;
    if (antigo.isEmpty()) throw json::ErroDeFormato("O trecho a trocar não pode ser vazio.");
    TrechoLocalizado r;
    r.ocorrencias = ocorrenciasDe(texto, antigo);
    if (r.ocorrencias.isEmpty()) {
        // Tried only after the snippet as given found nothing, so text that really holds such
        // numbers wins.
        const auto semNumero = numero_de_linha::semNumeroDeLinha(formato_texto::normalizarQuebras(antigo));
        if (semNumero && !semNumero->isEmpty()) {
            auto achadas = ocorrenciasDe(texto, *semNumero);
            if (!achadas.isEmpty()) {
                r.ocorrencias = std::move(achadas);
                r.tirouNumeracao = true;
                antigo = *semNumero;
                // A new snippet without numbers is kept as it came.
                novo =
                    numero_de_linha::semNumeroDeLinha(formato_texto::normalizarQuebras(novo)).value_or(novo);
            }
        }
    }
    if (r.ocorrencias.isEmpty()) {
        // "if (x)" against "if(x)" matches in this form, so the hint can blame the spacing.
        const QString compacto = semEspacos(antigo);
        r.dica =
            !compacto.isEmpty() && semEspacos(texto).contains(compacto)
                ? u"O trecho difere em espaços ou indentação. As quebras de linha já foram comparadas como "
                  u"equivalentes."_s
                : u"As quebras de linha já foram comparadas como equivalentes. Confira o conteúdo, os "
                  u"espaços e a indentação, sem o número de linha."_s;
        return r;
    }
    r.substituto = formato_texto::formatarTexto(novo, texto);
    // A mark left here would land in the middle of the file.
    if (r.substituto.startsWith(kBom)) r.substituto.remove(0, 1);
    return r;
}

// Copies the gaps between matches: in "abab" with matches 0-1 and 2-3 and "X" as replacement, all
// gives "XbXb" and the first only "Xbab". Without matches the text comes back unchanged.
QString aplicar(const QString& texto, const TrechoLocalizado& trecho, bool todas) {
    QString saida;
    qsizetype desde = 0;
    for (const auto& [inicio, fim] : trecho.ocorrencias) {
        saida += QStringView(texto).mid(desde, inicio - desde);
        saida += trecho.substituto;
        desde = fim;
        if (!todas) break;
    }
    saida += QStringView(texto).mid(desde);
    return saida;
}

} // namespace trecho_de_edicao
