// The redaction of found agents' rules (see redator.h): its own steps and marks, in a fixed
// order, so a stored profile's text never depends on the general rules' later changes.

#include "core/texto/redator.h"

#include <QRegularExpression>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

const QString kOculto = u"[SEGREDO OCULTADO]"_s;

// Each match of `padrao` replaced by what `troca` makes of it.
QString trocar(const QString& texto, const QRegularExpression& padrao,
               const std::function<QString(const QRegularExpressionMatch&)>& troca) {
    QString saida;
    qsizetype desde = 0;
    for (auto it = padrao.globalMatch(texto); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        saida += QStringView(texto).mid(desde, m.capturedStart() - desde);
        saida += troca(m);
        desde = m.capturedEnd();
    }
    if (desde == 0) return texto;
    saida += QStringView(texto).mid(desde);
    return saida;
}

// Assignments: each run of word characters that holds a secret's name, followed by quotes,
// spaces (line breaks too) and ":" or "=", keeps itself and the separator; the rest of the
// line (or of the next line holding a character) goes. Runs are taken whole, so a long word
// costs one scan instead of a regex's retries at each of its letters.
QString redigirAtribuicoes(const QString& texto) {
    static const QRegularExpression palavra(uR"(\w++)"_s);
    static const QRegularExpression nome(
        uR"((?:api|access|private)[_-]?key|token|password|passwd|senha|secret|authorization)"_s,
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression depois(uR"(\G\s*+["'`]*+\s*+[:=]\s*+([^\r\n]++))"_s);
    QString saida;
    qsizetype desde = 0;
    qsizetype de = 0;
    while (de < texto.size()) {
        const QRegularExpressionMatch w = palavra.match(texto, de);
        if (!w.hasMatch()) break;
        de = w.capturedEnd();
        if (!nome.match(w.capturedView()).hasMatch()) continue;
        const QRegularExpressionMatch a = depois.match(texto, w.capturedEnd());
        if (!a.hasMatch()) continue;
        saida += QStringView(texto).mid(desde, a.capturedStart(1) - desde);
        saida += kOculto;
        desde = a.capturedEnd(1);
        de = desde;
    }
    if (desde == 0) return texto;
    saida += QStringView(texto).mid(desde);
    return saida;
}

// A lower-case http(s) address without its user, query and fragment; "[URL OCULTADA]" when it
// does not parse.
QString enderecoLimpo(const QString& endereco) {
    const QUrl url(endereco, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return u"[URL OCULTADA]"_s;
    QString host = url.host(QUrl::FullyEncoded);
    if (host.contains(u':')) host = u'[' + host + u']';
    QString saida = url.scheme() + u"://"_s + host;
    if (url.port() >= 0) saida += u':' + QString::number(url.port());
    saida += url.path(QUrl::FullyEncoded);
    return saida + u"?#"_s;
}

} // namespace

QString RedatorDeSegredos::redigirRegras(const QString& entrada) {
    QString texto = entrada;
    static const QRegularExpression pem(
        uR"(-----BEGIN[A-Z0-9 ]*PRIVATE KEY-----[\s\S]*?-----END[A-Z0-9 ]*PRIVATE KEY-----)"_s);
    texto.replace(pem, kOculto);
    texto = redigirAtribuicoes(texto);
    static const QRegularExpression senhaEmUrl(uR"(\b([a-z][a-z0-9+.-]*+://)[^\s/@:]++:[^\s/@]++@)"_s,
                                               QRegularExpression::CaseInsensitiveOption);
    texto = trocar(texto, senhaEmUrl, [](const QRegularExpressionMatch& m) -> QString {
        return m.captured(1) + kOculto + u'@';
    });
    static const QRegularExpression portador(uR"(Bearer\s++[A-Za-z0-9._~+/-]++=*+)"_s,
                                             QRegularExpression::CaseInsensitiveOption);
    texto.replace(portador, u"Bearer "_s + kOculto);
    static const QRegularExpression formas(
        uR"((?<![A-Za-z0-9_-])(?:sk-[A-Za-z0-9_-]{16,}+|gh[pousr]_[A-Za-z0-9_]{16,}+|AKIA[A-Z0-9]{16}(?![A-Za-z0-9_])|AIza[A-Za-z0-9_-]{30,}+|xox[abprs]-[A-Za-z0-9-]{10,}+|glpat-[A-Za-z0-9_-]{16,}+|eyJ[A-Za-z0-9_-]{8,}+\.eyJ[A-Za-z0-9_-]{8,}+\.[A-Za-z0-9_-]{8,}+))"_s);
    texto.replace(formas, kOculto);
    static const QRegularExpression endereco(uR"(https?://[^\s<>]*+)"_s);
    texto = trocar(texto, endereco,
                   [](const QRegularExpressionMatch& m) -> QString { return enderecoLimpo(m.captured(0)); });
    return texto;
}
