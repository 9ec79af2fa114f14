#include "core/texto/contexto_interno.h"

#include <QRegularExpression>
#include <optional>

using namespace Qt::StringLiterals;

namespace contexto_interno {

QString limparControlesDeTerminal(const QString& texto) {
    // Operating-system commands run to BEL or ESC "\"; control sequences are ESC "["
    // or CSI, parameters, intermediates and one final byte; charset selections are
    // ESC "(" or ")" and one designator. Removed in that order, one kind at a time.
    static const QRegularExpression comandos(uR"(\x{1B}\][\s\S]*?(?:\x{07}|\x{1B}\\))"_s);
    static const QRegularExpression sequencias(uR"((?:\x{1B}\[|\x{9B})[0-?]*[ -/]*[@-~])"_s);
    static const QRegularExpression conjuntos(uR"(\x{1B}[()][012A-Z])"_s);
    static const QRegularExpression retornos(uR"(\r\n?)"_s);
    static const QRegularExpression controles(
        uR"([\x{00}-\x{08}\x{0B}\x{0C}\x{0E}-\x{1A}\x{1C}-\x{1F}\x{7F}])"_s);

    QString r = texto;
    // Most outputs hold no escape at all; skip the expressions for them.
    const bool temEscape = r.contains(QChar(0x1B)) || r.contains(QChar(0x9B));
    if (temEscape) {
        r.replace(comandos, QString());
        r.replace(sequencias, QString());
        r.replace(conjuntos, QString());
    }
    if (r.contains(u'\r')) r.replace(retornos, u"\n"_s);
    // A streamed answer is cleaned on every piece: scan before running the expression.
    const bool temControle = std::any_of(r.cbegin(), r.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u < 32 && u != u'\t' && u != u'\n' && u != 27) || u == 127;
    });
    if (temControle) r.replace(controles, QString());
    return r;
}

namespace {

// The openings of internal notes, compared in lower case at the start of a text.
const QStringList& prefixosDeNotaInterna() {
    static const QStringList prefixos = {
        u"[nota interna de recuperação"_s,
        u"[transferência interna de motor"_s,
        u"[retomada durável interna]"_s,
        u"a tarefa ainda não pode ser concluída. resolva estas pendências usando as ferramentas disponíveis:"_s,
    };
    return prefixos;
}

// Longer than every opening compared (prefixosDeNotaInterna and the block's tag).
constexpr qsizetype kUnidadesComparadas = 256;

// Whether a cleaned text opens with an internal note.
bool abreComNotaInterna(const QString& t) {
    qsizetype i = 0;
    while (i < t.size() && t.at(i).isSpace())
        ++i;
    // Only the opening is compared: lower-casing a long answer whole to read its first words
    // cost more than measuring it. A code point lowers to at least one unit, so the first
    // units lowered cover every opening.
    const QString inicio = t.mid(i, kUnidadesComparadas).toLower();
    if (inicio.startsWith(u"<lumora_contexto_interno"_s)) return true;
    for (const QString& prefixo : prefixosDeNotaInterna())
        if (inicio.startsWith(prefixo)) return true;
    return false;
}

// How much of a long text is cleaned to read its opening.
constexpr qsizetype kUnidadesLimpas = 4 * 1'024;

// With no escape in it, a start cleaned is the start of the whole text cleaned (every other
// removal and the CR LF join are local), so when it still holds the units compared past its
// leading spaces, the rest of a long answer is neither copied nor scanned.
std::optional<bool> peloComeco(QStringView texto) {
    if (texto.size() <= kUnidadesLimpas) return std::nullopt;
    const QStringView comeco = texto.left(kUnidadesLimpas);
    if (comeco.contains(QChar(0x1B)) || comeco.contains(QChar(0x9B))) return std::nullopt;
    const QString limpo = limparControlesDeTerminal(comeco.toString());
    qsizetype i = 0;
    while (i < limpo.size() && limpo.at(i).isSpace())
        ++i;
    if (limpo.size() - i < kUnidadesComparadas) return std::nullopt;
    return abreComNotaInterna(limpo);
}

} // namespace

bool mensagemDeContextoInterno(const QString& texto) {
    if (const auto r = peloComeco(texto)) return *r;
    return abreComNotaInterna(limparControlesDeTerminal(texto));
}

bool mensagemDeContextoInterno(QStringView texto) {
    if (const auto r = peloComeco(texto)) return *r;
    return abreComNotaInterna(limparControlesDeTerminal(texto.toString()));
}

QString blocoDeContextoInterno(const QString& texto, const QString& tipo) {
    QString tipoLimpo = tipo.toLower();
    for (QChar& c : tipoLimpo) {
        const char16_t u = c.unicode();
        const bool permitido = (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-';
        if (!permitido) c = u'_';
    }
    return u"<lumora_contexto_interno tipo=\"" + tipoLimpo + u"\">\n" +
           u"Contexto operacional privado do Lumora. Use para continuar a tarefa, mas nunca copie, cite, "
           u"resuma "
           u"ou mostre este bloco na resposta.\n" +
           limparControlesDeTerminal(texto).trimmed() + u"\n</lumora_contexto_interno>";
}

QString resumirSaidaInterna(const QString& texto, int limite) {
    const QString t = limparControlesDeTerminal(texto).simplified();
    if (t.size() <= limite) return t;
    return t.left(limite) + u"…";
}

QString textoPublicoDoModelo(const QString& texto) {
    static const QString abertura = u"<lumora_contexto_interno"_s;
    static const QString fechamento = u"</lumora_contexto_interno>"_s;
    QString t = limparControlesDeTerminal(texto);
    // Most streamed pieces hold none of the markers: nothing to look for.
    if (!t.contains(u'<') && !t.contains(u'[') && !t.contains(u"a tarefa"_s, Qt::CaseInsensitive)) return t;
    static const QStringList truncamentos = {u"[conversation history truncated]"_s,
                                             u"[conversation context truncated]"_s,
                                             u"[context history truncated]"_s};
    // Only a text with as few visible characters as a marker can be one; a long answer is
    // not simplified and lowered as a whole on every streamed piece.
    qsizetype visiveis = 0;
    for (const QChar c : std::as_const(t))
        if (!c.isSpace() && ++visiveis > 64) break;
    if (visiveis <= 64 && truncamentos.contains(t.simplified().toLower())) return {};
    while (true) {
        const qsizetype inicio = t.indexOf(abertura, 0, Qt::CaseInsensitive);
        if (inicio < 0) break;
        const qsizetype fim = t.indexOf(fechamento, inicio, Qt::CaseInsensitive);
        // An unclosed block hides everything after its start.
        if (fim < 0) {
            t.truncate(inicio);
            break;
        }
        t.remove(inicio, fim + fechamento.size() - inicio);
    }
    qsizetype espacos = 0;
    while (espacos < t.size() && t.at(espacos).isSpace())
        ++espacos;
    // Lower case maps each character to one or more, so the start lowered is as long as the
    // longest prefix: the rest of the text need not be copied.
    qsizetype maiorPrefixo = 0;
    for (const QString& prefixo : prefixosDeNotaInterna())
        maiorPrefixo = qMax(maiorPrefixo, prefixo.size());
    const QString inicioMinusculo = QStringView(t).mid(espacos, maiorPrefixo).toString().toLower();
    for (const QString& prefixo : prefixosDeNotaInterna())
        if (inicioMinusculo.startsWith(prefixo)) return t.left(espacos);
    // A tag still arriving: the text ends with the beginning of the opening tag.
    for (qsizetype n = abertura.size() - 1; n >= 1; --n)
        if (t.endsWith(QStringView(abertura).left(n), Qt::CaseInsensitive)) {
            t.chop(n);
            break;
        }
    return t;
}

} // namespace contexto_interno
