/*
 * Decides from a failed shell command's output whether a program is missing and what it is called,
 * and picks the hint for installing a program. The output alone settles whether anything is
 * missing; the name comes from a quoted word in it or, failing that, from the command line.
 */
#include "core/ambiente.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

QString FerramentaDoSistema::comoInstalar() const {
    if (!comandoBrew.isEmpty()) return comandoBrew;
    if (!comandoApt.isEmpty()) return comandoApt;
    return pagina;
}

namespace ambiente {

std::optional<QString> ferramentaAusenteEm(const QString& comando, const QString& saida) {
    static const QStringList frases = {
        QStringLiteral("command not found"),          QStringLiteral("não é reconhecido"),
        QStringLiteral("nao e reconhecido"),          QStringLiteral("is not recognized"),
        QStringLiteral("não foi encontrado o termo"),
    };
    // The output is lowered before the search, so a phrase added to the list must be in lower case
    // to match.
    const QString baixa = saida.toLower();
    const bool falta =
        std::any_of(frases.begin(), frases.end(), [&](const QString& f) { return baixa.contains(f); });
    if (!falta) return std::nullopt;

    // The shell usually quotes the name it could not run.
    static const QRegularExpression citado(QStringLiteral("[`'\\x{201C}]([A-Za-z0-9_.+\\-]+)['`\\x{201D}]"));
    const QString linha = comando.trimmed();
    const auto achado = citado.match(saida);
    if (achado.hasMatch() && achado.captured(1) != linha) return achado.captured(1);

    static const QRegularExpression brancos(QStringLiteral("\\s+"));
    for (const QString& palavra : linha.split(brancos, Qt::SkipEmptyParts)) {
        if (palavra.contains(QLatin1Char('=')) || palavra == u"sudo" || palavra == u"env" ||
            palavra == u"time")
            continue;
        const qsizetype barra =
            std::max(palavra.lastIndexOf(QLatin1Char('/')), palavra.lastIndexOf(QLatin1Char('\\')));
        // Without a slash the index is -1 and the whole word is kept; "sudo A=1 /usr/bin/git
        // status" skips two words and gives "git".
        const QString nome = palavra.mid(barra + 1);
        if (nome.isEmpty()) return std::nullopt;
        return nome;
    }
    return std::nullopt;
}

} // namespace ambiente
