#include "ui/mensagem/links_da_conversa.h"

#include <QRegularExpression>
#include <QSet>

namespace links_da_conversa {

namespace {
const QSet<QString>& extensoesDeBanco() {
    static const QSet<QString> s{u"db"_qs, u"sqlite"_qs, u"sqlite3"_qs, u"sql"_qs};
    return s;
}
const QSet<QString>& extensoesDeArquivo() {
    static const QSet<QString> s{
        u"c"_qs,   u"cc"_qs,   u"cpp"_qs, u"cxx"_qs,  u"h"_qs,     u"hh"_qs,     u"hpp"_qs,   u"m"_qs,
        u"mm"_qs,  u"rs"_qs,   u"go"_qs,  u"py"_qs,   u"rb"_qs,    u"js"_qs,     u"jsx"_qs,   u"ts"_qs,
        u"tsx"_qs, u"mjs"_qs,  u"cjs"_qs, u"java"_qs, u"kt"_qs,    u"kts"_qs,    u"swift"_qs, u"dart"_qs,
        u"cs"_qs,  u"php"_qs,  u"lua"_qs, u"sh"_qs,   u"bash"_qs,  u"zsh"_qs,    u"json"_qs,  u"yaml"_qs,
        u"yml"_qs, u"toml"_qs, u"ini"_qs, u"xml"_qs,  u"html"_qs,  u"htm"_qs,    u"css"_qs,   u"scss"_qs,
        u"md"_qs,  u"txt"_qs,  u"csv"_qs, u"tsv"_qs,  u"cmake"_qs, u"gradle"_qs, u"vue"_qs,   u"svelte"_qs,
        u"pdf"_qs, u"png"_qs,  u"jpg"_qs, u"jpeg"_qs, u"gif"_qs,   u"svg"_qs,    u"log"_qs,   u"lock"_qs};
    return s;
}
const QSet<QString>& nomesDeBanco() {
    static const QSet<QString> s{u"sqlite"_qs, u"postgres"_qs, u"postgresql"_qs, u"mysql"_qs, u"mariadb"_qs};
    return s;
}
// The extension of the last path segment, without a line suffix.
QString extensao(const QString& texto) {
    QString t = texto.trimmed();
    t.remove(QRegularExpression(u":\\d+(?::\\d+)?$"_qs));
    const QString nome = t.section(u'/', -1).section(u'\\', -1);
    const qsizetype ponto = nome.lastIndexOf(u'.');
    if (ponto <= 0 || ponto == nome.size() - 1) return {};
    return nome.mid(ponto + 1).toLower();
}
} // namespace

std::optional<QUrl> uriWebSeguraDaConversa(const QString& texto) {
    const QUrl url(texto.trimmed(), QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    const QString esquema = url.scheme().toLower();
    if ((esquema != u"http" && esquema != u"https") || url.host().isEmpty()) return std::nullopt;
    return url;
}

std::optional<int> linhaDaReferenciaDaConversa(const QString& destino, const QString& visivel) {
    static const QRegularExpression padroes[] = {
        QRegularExpression(u"\\((?:line|linha)\\s+(\\d+)\\)"_qs, QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(u"#L(\\d+)"_qs, QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(u"\\.(?:[a-z0-9]{1,10}):(\\d+)(?::\\d+)?(?:\\D|$)"_qs,
                           QRegularExpression::CaseInsensitiveOption)};
    for (const QString& texto : {visivel, destino}) {
        for (const auto& p : padroes) {
            const auto m = p.match(texto);
            if (!m.hasMatch()) continue;
            const int n = m.captured(1).toInt();
            if (n > 0) return n;
            break;
        }
    }
    return std::nullopt;
}

TipoReferenciaDaConversa tipoReferenciaDaConversa(const QString& texto) {
    const QString t = texto.trimmed();
    const QString ext = extensao(t);
    if (extensoesDeBanco().contains(ext)) return TipoReferenciaDaConversa::banco;
    if (extensoesDeArquivo().contains(ext)) return TipoReferenciaDaConversa::arquivo;
    static const QRegularExpression prefixoDeBanco(u"^(?:db|database|banco|tabela|table|schema):"_qs,
                                                   QRegularExpression::CaseInsensitiveOption);
    if (prefixoDeBanco.match(t).hasMatch() || nomesDeBanco().contains(t.toLower()))
        return TipoReferenciaDaConversa::banco;
    if (t.startsWith(u'/') && !t.contains(u'\\')) return TipoReferenciaDaConversa::codigo;
    if (!t.contains(u'/') && !t.contains(u'\\')) return TipoReferenciaDaConversa::codigo;
    if (t.contains(u"://"_qs)) return TipoReferenciaDaConversa::codigo;
    return TipoReferenciaDaConversa::pasta;
}

} // namespace links_da_conversa
