#include "core/texto/contexto_interno.h"

#include <QRegularExpression>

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

bool mensagemDeContextoInterno(const QString& texto) {
    const QString t = limparControlesDeTerminal(texto);
    qsizetype i = 0;
    while (i < t.size() && t.at(i).isSpace())
        ++i;
    const QString inicio = t.mid(i).toLower();
    static const char16_t* const aberturas[] = {
        u"<lumora_contexto_interno",
        u"[nota interna de recuperação",
        u"[transferência interna de motor",
        u"[retomada durável interna]",
        u"a tarefa ainda não pode ser concluída. resolva estas pendências usando as ferramentas "
        u"disponíveis:",
    };
    for (const char16_t* a : aberturas)
        if (inicio.startsWith(QStringView(a))) return true;
    return false;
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
    const QString aparado = t.trimmed();
    if (aparado == u"[conversation history truncated]" || aparado == u"[conversation context truncated]" ||
        aparado == u"[context history truncated]")
        return {};
    if (!t.contains(QLatin1Char('<')) && !t.contains(QLatin1Char('['), Qt::CaseSensitive) &&
        !t.contains(u"a tarefa"_s, Qt::CaseInsensitive))
        return t;
    if (mensagemDeContextoInterno(t) && !aparado.startsWith(u'<')) return {};
    QString publico;
    qsizetype de = 0;
    while (true) {
        const qsizetype inicio = t.indexOf(abertura, de, Qt::CaseInsensitive);
        if (inicio < 0) {
            publico += QStringView(t).mid(de);
            break;
        }
        publico += QStringView(t).mid(de, inicio - de);
        const qsizetype fim = t.indexOf(fechamento, inicio, Qt::CaseInsensitive);
        // An unclosed block hides everything after its start.
        if (fim < 0) return publico;
        de = fim + fechamento.size();
    }
    // A tag still arriving: the end of the text is the beginning of the opening tag.
    const qsizetype lt = publico.lastIndexOf(QLatin1Char('<'));
    if (lt >= 0 && abertura.startsWith(QStringView(publico).mid(lt), Qt::CaseInsensitive))
        publico.truncate(lt);
    return publico;
}

} // namespace contexto_interno
