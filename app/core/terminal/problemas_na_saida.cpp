#include "core/terminal/problemas_na_saida.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace ProblemMatcherLumora {

namespace {

const QRegularExpression& controles() {
    static const QRegularExpression r(u"\\x1B\\[[0-?]*[ -/]*[@-~]"_s);
    return r;
}

const QRegularExpression& quebras() {
    static const QRegularExpression r(u"[\\r\\n]+"_s);
    return r;
}

// path:line:column, a separator ("-", ":" or "•"), an optional severity word, the message and
// an optional trailing rule code after "•" or inside "[...]". The path is the shortest text
// before a colon followed by the line, so a drive letter's colon stays in it.
const QRegularExpression& linhaDeProblema() {
    static const QRegularExpression r(
        u"^(.+?):(\\d+):(\\d+)(?:\\s*[-:\u2022]\\s*)(error|warning|info|erro|aviso)?\\s*:?[ ]*(.+?)"
        u"(?:\\s+[\u2022\\[]\\s*([\\w.-]+)\\]?)?$"_s,
        QRegularExpression::CaseInsensitiveOption);
    return r;
}

int numero(const QString& texto) {
    bool ok = false;
    const int n = texto.toInt(&ok);
    return ok ? n : 1;
}

} // namespace

QList<ProblemaCodigo> analisar(const QString& texto) {
    QList<ProblemaCodigo> problemas;
    QString limpo = texto;
    limpo.remove(controles());
    const QStringList linhas = limpo.split(quebras(), Qt::SkipEmptyParts);
    for (const QString& bruta : linhas) {
        const QString linha = bruta.trimmed();
        if (linha.isEmpty()) continue;
        const QRegularExpressionMatch m = linhaDeProblema().match(linha);
        if (!m.hasMatch()) continue;
        const QString mensagem = m.captured(5).trimmed();
        if (mensagem.isEmpty()) continue;
        ProblemaCodigo p;
        p.caminho = m.captured(1).trimmed();
        p.linha = numero(m.captured(2));
        p.coluna = numero(m.captured(3));
        p.mensagem = mensagem;
        const QString severidade = m.captured(4).toLower();
        p.severidade = severidade == u"warning" || severidade == u"aviso" ? ProblemaCodigo::Severidade::aviso
                       : severidade == u"info"                           ? ProblemaCodigo::Severidade::informacao
                                                                         : ProblemaCodigo::Severidade::erro;
        p.codigo = m.captured(6).trimmed();
        problemas << p;
    }
    return problemas;
}

} // namespace ProblemMatcherLumora
