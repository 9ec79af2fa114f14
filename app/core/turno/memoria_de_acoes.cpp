/*
 * Writes the list of tools run during an answer as an internal-context block, and picks which
 * answers in a conversation carry one. Both functions favour the newest entries and work only on
 * their arguments.
 */
#include "core/turno/memoria_de_acoes.h"

#include "core/texto/contexto_interno.h"

using namespace Qt::StringLiterals;

namespace memoria_de_acoes {

namespace {

// "mcp__<server>__<tool>" names the server the tool came from.
QString servidorMcpDe(const QString& ferramenta) {
    // "mcp__fs__read" splits into mcp, fs and read, giving fs; "mcp__fs" has only two parts and
    // gives an empty name.
    if (!ferramenta.startsWith(u"mcp__")) return {};
    const QStringList partes = ferramenta.split(u"__"_s);
    return partes.size() >= 3 ? partes.at(1) : QString();
}

} // namespace

QString registroDeAcoes(const QList<AcaoDaIa>& acoes) {
    if (acoes.isEmpty()) return {};
    QStringList linhas{
        u"Registro do aplicativo com as ferramentas que você executou nesta resposta, na ordem. É o que de "
        u"fato aconteceu — vale mais que o texto da resposta, se os dois divergirem."_s};
    // The count left out is also the first index shown: 42 actions give 12 omitted and lines for
    // indexes 12 to 41.
    const qsizetype omitidas = std::max<qsizetype>(0, acoes.size() - kAcoesNoRegistro);
    if (omitidas > 0) linhas << u"- ("_s + QString::number(omitidas) + u" ações anteriores omitidas)"_s;
    for (qsizetype i = omitidas; i < acoes.size(); ++i) {
        const AcaoDaIa& a = acoes[i];
        QString linha = u"- "_s + (a.ok() ? u"SUCESSO"_s : u"FALHA"_s) + u" "_s + a.ferramenta();
        if (const QString servidor = servidorMcpDe(a.ferramenta()); !servidor.isEmpty())
            linha += u" (servidor MCP "_s + servidor + u")"_s;
        const QString rotulo = a.rotulo().trimmed();
        // An action with a blank label repeats the tool name, so the line has something after the
        // colon.
        linha += u": "_s + (rotulo.isEmpty() ? a.ferramenta() : rotulo);
        if (!a.detalhe().isEmpty()) linha += u" "_s + a.detalhe();
        const QString saida = contexto_interno::resumirSaidaInterna(a.saida(), kSaidaNoRegistro);
        if (!saida.isEmpty()) linha += u" → "_s + saida;
        linhas << linha;
    }
    return contexto_interno::blocoDeContextoInterno(linhas.join(u'\n'), u"acoes_do_turno"_s);
}

QSet<QString> respostasQueLevamRegistro(const QList<Message>& mensagens) {
    QSet<QString> ids;
    // Walks from the end of the list, so `mensagens` must run from oldest to newest. Answers
    // without actions use up none of the six places.
    for (auto it = mensagens.crbegin(); it != mensagens.crend() && ids.size() < kRespostasComRegistro; ++it)
        if (it->role == u"assistant" && !it->acoes.isEmpty()) ids.insert(it->id);
    return ids;
}

} // namespace memoria_de_acoes
