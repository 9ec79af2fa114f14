/*
 * Lists the declarations of a source file by matching regular expressions line by line, without
 * parsing the language. The file extension selects a rule set, ler turns matches into texts such
 * as "class Foo · linha 12", and nomeDe takes the name back out of such a text. The format written
 * by ler and the marker sought by nomeDe must therefore change together.
 */
#include "core/projetos/simbolos_do_arquivo.h"

#include <QFileInfo>
#include <QList>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace simbolos_do_arquivo {

namespace {

struct Regra {
    QRegularExpression padrao; // group 1: the kind, group 2: the name
};

// Expects the extension in lower case without its dot. The lists are static, so the patterns are
// built once and the returned reference stays valid.
const QList<Regra>& regrasDe(const QString& extensao) {
    static const QList<Regra> nenhuma;
    // The first rule passes over forward declarations such as "class Foo;". The second captures an
    // empty kind, and rejects a line with a semicolon after the opening parenthesis, as prototypes
    // have.
    static const QList<Regra> c = {
        {QRegularExpression(u"^\\s*(class|struct|enum|union|namespace)\\s+([A-Za-z_]\\w*)\\b(?!\\s*;)"_s)},
        {QRegularExpression(u"^(?:[A-Za-z_][\\w:<>,*&\\s]*\\s+[*&]*)(?:())?([A-Za-z_]\\w*)\\s*\\([^;]*$"_s)},
    };
    static const QList<Regra> python = {
        {QRegularExpression(u"^\\s*(class|def|async def)\\s+([A-Za-z_]\\w*)"_s)}};
    // Modifiers stay outside the groups: "export default async function load" gives "function" and
    // "load".
    static const QList<Regra> js = {
        {QRegularExpression(u"^\\s*(?:export\\s+)?(?:default\\s+)?(?:async\\s+)?(class|function|interface|type|enum)\\s+([A-Za-z_$][\\w$]*)"_s)}};
    static const QList<Regra> rust = {
        {QRegularExpression(u"^\\s*(?:pub(?:\\([^)]*\\))?\\s+)?(?:async\\s+)?(fn|struct|enum|trait|mod|type)\\s+([A-Za-z_]\\w*)"_s)}};
    // The optional parentheses skip a method's receiver, so "func (s *T) Run()" gives "Run".
    static const QList<Regra> go = {
        {QRegularExpression(u"^(func|type)\\s+(?:\\([^)]*\\)\\s*)?([A-Za-z_]\\w*)"_s)}};
    static const QList<Regra> dart = {
        {QRegularExpression(u"^\\s*(?:abstract\\s+)?(class|mixin|enum|extension)\\s+([A-Za-z_]\\w*)"_s)}};
    static const QList<Regra> java = {
        {QRegularExpression(u"^\\s*(?:(?:public|private|protected|static|final|abstract|data|sealed|open)\\s+)*(class|interface|enum|object|record|fun)\\s+([A-Za-z_]\\w*)"_s)}};
    if (extensao == u"c"_s || extensao == u"h"_s || extensao == u"cc"_s || extensao == u"cpp"_s ||
        extensao == u"hpp"_s || extensao == u"cxx"_s)
        return c;
    if (extensao == u"py"_s) return python;
    if (extensao == u"js"_s || extensao == u"jsx"_s || extensao == u"ts"_s || extensao == u"tsx"_s ||
        extensao == u"mjs"_s)
        return js;
    if (extensao == u"rs"_s) return rust;
    if (extensao == u"go"_s) return go;
    if (extensao == u"dart"_s) return dart;
    if (extensao == u"java"_s || extensao == u"kt"_s || extensao == u"swift"_s) return java;
    return nenhuma;
}

} // namespace

QStringList ler(const QString& nomeDoArquivo, const QString& texto) {
    const QList<Regra>& regras = regrasDe(QFileInfo(nomeDoArquivo).suffix().toLower());
    QStringList simbolos;
    if (regras.isEmpty()) return simbolos;
    const QStringList linhas = texto.split(u'\n');
    // Stops at the limit, so the symbols nearest the top are the ones kept.
    for (qsizetype i = 0; i < linhas.size() && simbolos.size() < kMaximoDeSimbolos; ++i) {
        for (const Regra& r : regras) {
            const QRegularExpressionMatch m = r.padrao.match(linhas[i]);
            if (!m.hasMatch()) continue;
            const QString tipo = m.captured(1).isEmpty() ? u"function"_s : m.captured(1).simplified();
            static const QStringList palavrasChave = {u"if"_s, u"for"_s, u"while"_s, u"switch"_s, u"return"_s};
            // "else if (x) {" looks like a function called "if" to the second C rule; the break
            // drops the whole line.
            if (palavrasChave.contains(m.captured(2))) break;
            simbolos << tipo + u' ' + m.captured(2) + u" · linha "_s + QString::number(i + 1);
            break;
        }
    }
    return simbolos;
}

bool conhece(const QString& nomeDoArquivo) {
    // Separates an extension without rules from a file in which ler found nothing, since ler
    // returns an empty list for both.
    return !regrasDe(QFileInfo(nomeDoArquivo).suffix().toLower()).isEmpty();
}

QString nomeDe(const QString& linha) {
    static const QString marca = u" · linha "_s;
    const qsizetype m = linha.indexOf(marca);
    // Without the marker the whole text is used, and the last word is the name; an empty text
    // gives an empty name.
    const QStringList palavras = (m >= 0 ? linha.left(m) : linha).split(u' ', Qt::SkipEmptyParts);
    return palavras.isEmpty() ? QString() : palavras.last();
}

} // namespace simbolos_do_arquivo
