/*
 * Reduces the text to plain lower-case letters, digits and single spaces, then searches it for a
 * fixed list of phrases, so the patterns need only one spelling each. "SEU L1X0!!" becomes "seu
 * lixo" and matches.
 */
#include "mensagens/site/moderacao_previa.h"

#include <QRegularExpression>

namespace moderacao_previa {

bool previaImpropriaDoVisitante(const QString& texto) {
    // Paired by position with the string below: the letter at index i here becomes the one at
    // index i there, so both must keep the same length and order.
    static const QString acentuadas = QStringLiteral("áàâãäéèêëíìîïóòôõöúùûüçñ");
    static const QString simples = QStringLiteral("aaaaaeeeeiiiiooooouuuucn");
    static const QRegularExpression separadores(QStringLiteral("[^a-z0-9]+"));
    static const QRegularExpression frases(QStringLiteral(
        "\\b(?:vai tomar no cu|dar o cu|comer (?:seu|teu) cu|filh[oa] d[ae] puta|seu (?:merda|lixo|idiota)|"
        "fuck you|suck my dick|puta madre|sexo explicito)\\b"));
    QString t = texto.toLower();
    for (QChar& c : t) {
        const qsizetype i = acentuadas.indexOf(c);
        if (i >= 0) {
            c = simples.at(i);
            continue;
        }
        switch (c.unicode()) {
        case u'0':
            c = u'o';
            break;
        case u'1':
            c = u'i';
            break;
        case u'3':
            c = u'e';
            break;
        case u'4':
        case u'@':
            c = u'a';
            break;
        case u'5':
        case u'$':
            c = u's';
            break;
        case u'7':
            c = u't';
            break;
        default:
            break;
        }
    }
    // Must follow the letter mapping, or "@" and "$" would already have been turned into spaces.
    t.replace(separadores, QStringLiteral(" "));
    return frases.match(t.trimmed()).hasMatch();
}

} // namespace moderacao_previa
