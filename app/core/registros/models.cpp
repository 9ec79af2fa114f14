/*
 * Turns conversations, messages and memories into table rows and back, and answers questions about
 * a message from its list of parts. Reading goes through small helpers: a required text column
 * throws when absent, an optional one takes a default, and the JSON columns fall back to a plain
 * text part or an empty list. Writing joins the texts that parts and actions already cache, so
 * unchanged ones are not encoded again. The author, the context size and a rating travel inside
 * the parts under their own type, so they are stored with the content. A column written by toRow
 * has to be read under the same name by fromRow.
 */
#include "core/registros/models.h"

#include <array>

using namespace Qt::StringLiterals;

namespace {

// Throws instead of giving an empty text, so no record is built without its identity. A text that
// is present but empty passes.
QString exigirTexto(const Linha& l, QStringView coluna) {
    std::optional<QString> v = l.texto(coluna);
    if (!v) throw json::ErroDeFormato("coluna " + coluna.toString().toStdString() + " ausente");
    return *v;
}

// The default stands in only for a column without a value. A stored empty text stays empty: an
// empty status is not turned into "completed".
QString textoOu(const Linha& l, QStringView coluna, const QString& padrao = {}) {
    return l.texto(coluna).value_or(padrao);
}

// A column that holds one of a few known words gives that word's constant text: a long
// history's messages then keep no copy each of "assistant" or "completed".
template <size_t N> QString palavraConhecida(QString lida, const std::array<QString, N>& palavras) {
    // QString copies share their characters, so returning the array's own entry lets the text just
    // read be freed. The arrays passed in are static for that reason.
    for (const QString& p : palavras)
        if (p == lida) return p;
    // An unknown word is kept as read, so reading a row and writing it back does not lose it.
    return lida;
}

// An absent value becomes an invalid QVariant, which stands for NULL in the row; an empty text or
// a zero stays a real value.
QVariant opcional(const std::optional<QString>& v) {
    return v ? QVariant(*v) : QVariant();
}
QVariant opcional(const std::optional<qint64>& v) {
    return v ? QVariant(*v) : QVariant();
}
QVariant opcional(const std::optional<double>& v) {
    return v ? QVariant(*v) : QVariant();
}
// Flags go into the row as the integers 0 and 1, not as a boolean variant.
QVariant bit(bool v) {
    return QVariant(qint64(v ? 1 : 0));
}

// "[" + each cached text joined with "," + "]".
template <typename T> QString juntar(const QList<T>& itens) {
    // Two brackets plus one comma fewer than the items; the max keeps an empty list at 2 instead
    // of 1. Three items of 10, 20 and 30 characters give 2 + 2 + 60 = 64, so the text is reserved
    // once at its exact size.
    qsizetype total = 2 + std::max<qsizetype>(0, itens.size() - 1);
    for (const T& i : itens)
        total += i.jsonCodificado().size();
    QString r;
    r.reserve(total);
    r += u'[';
    for (qsizetype i = 0; i < itens.size(); ++i) {
        if (i) r += u',';
        r += itens[i].jsonCodificado();
    }
    r += u']';
    return r;
}

// The JSON columns are read from their text; a value of another type by its text form.
std::optional<QString> colunaJson(const Linha& l, QStringView coluna) {
    // NULL is told apart first, because each reader gives it its own meaning: no parts, no
    // sources, no actions or no execution record.
    if (l.nulo(coluna)) return std::nullopt;
    return l.formaDeTexto(coluna);
}

// NULL reads as "[]" and so gives no parts. The array is taken whole or not at all: in
// [{"type":"text","text":"oi"},3] the 3 is not an object, so the result is one text part holding
// that entire string and nothing of the stored content disappears.
QList<ContentPart> lerPartes(const std::optional<QString>& coluna) {
    const QString texto = coluna.value_or(u"[]"_s);
    try {
        std::optional<Json> j = json::tentarLer(texto);
        if (j && j->is_array()) {
            QList<ContentPart> partes;
            partes.reserve(qsizetype(j->size()));
            bool todas = true;
            for (const Json& o : *j) {
                if (!o.is_object()) {
                    todas = false;
                    break;
                }
                partes.append(ContentPart::fromJson(o));
            }
            if (todas) return partes;
        }
    } catch (const json::ErroDeFormato&) {
        // A part with a wrong field type: the content is kept as plain text below.
    }
    // Plain text, or anything this reader cannot take, stays readable as one text part.
    return {ContentPart::text(texto)};
}

// Sources are also taken whole or not at all, but have no text fallback: one element that is not
// an object empties the list.
QList<WebSource> lerFontes(const std::optional<QString>& coluna) {
    if (!coluna || coluna->isEmpty()) return {};
    std::optional<Json> j = json::tentarLer(*coluna);
    if (!j || !j->is_array()) return {};
    QList<WebSource> fontes;
    fontes.reserve(qsizetype(j->size()));
    for (const Json& o : *j) {
        if (!o.is_object()) return {};
        fontes.append(WebSource::fromJson(o));
    }
    return fontes;
}

// Works like lerFontes, and a field the action reader rejects also empties the list instead of
// failing the whole message.
QList<AcaoDaIa> lerAcoes(const std::optional<QString>& coluna) {
    if (!coluna || coluna->isEmpty()) return {};
    std::optional<Json> j = json::tentarLer(*coluna);
    if (!j || !j->is_array()) return {};
    QList<AcaoDaIa> acoes;
    acoes.reserve(qsizetype(j->size()));
    try {
        for (const Json& o : *j) {
            if (!o.is_object()) return {};
            acoes.append(AcaoDaIa::fromJson(o));
        }
    } catch (const json::ErroDeFormato&) {
        return {};
    }
    // Protection runs over the complete list, since a mark on a medium in one action can reach the
    // same medium in another.
    return models::protegerAcoesDaIa(acoes);
}

} // namespace

// ---------------------------------------------------------------------------
// Conversation

Conversation::Conversation(QString id, QString title, QString providerId, QString model, qint64 createdAt,
                           qint64 updatedAt, QString conta)
    : id(std::move(id)), title(std::move(title)), providerId(std::move(providerId)), model(std::move(model)),
      conta(std::move(conta)), createdAt(createdAt), updatedAt(updatedAt) {}

void Conversation::herdarAjustes(const Conversation& outra) {
    systemPrompt = outra.systemPrompt;
    temperature = outra.temperature;
    thinking = outra.thinking;
    // The two web fields are copied together; copying one alone would break the rule that web is
    // true exactly when webMode is "on".
    web = outra.web;
    webMode = outra.webMode;
    vision = outra.vision;
    sincroniza = outra.sincroniza;
}

// The entries stand in table order, so a new column goes at its place in the table. It also needs
// its line in fromRow, or it would come back as the default after the next read.
Linha Conversation::toRow() const {
    return Linha{
        {u"id"_s, id},
        {u"remote_id"_s, opcional(remoteId)},
        {u"title"_s, title},
        {u"provider_id"_s, providerId},
        {u"model"_s, model},
        {u"system_prompt"_s, systemPrompt},
        {u"temperature"_s, opcional(temperature)},
        {u"revision"_s, revision},
        {u"pinned"_s, bit(pinned)},
        {u"sync_state"_s, syncState},
        {u"titulada_ia"_s, bit(tituladaPorIa)},
        {u"thinking"_s, thinking},
        {u"web"_s, bit(web)},
        {u"web_mode"_s, webMode},
        {u"vision"_s, bit(vision)},
        {u"zu"_s, bit(zu)},
        {u"codigo"_s, bit(codigo)},
        {u"projeto"_s, projeto},
        {u"conta"_s, conta},
        {u"sincroniza"_s, bit(sincroniza)},
        {u"segundo_plano"_s, bit(segundoPlano)},
        {u"origem"_s, origem},
        {u"origem_remota"_s, origemRemota},
        {u"conversa_pai_id"_s, conversaPaiId},
        {u"estado_segundo_plano"_s, estadoSegundoPlano},
        {u"created_at"_s, createdAt},
        {u"updated_at"_s, updatedAt},
    };
}

// The defaults given here repeat the field initializers of the class, so a row lacking a column
// reads like a newly built conversation. Change one together with the other.
Conversation Conversation::fromRow(const Linha& l) {
    Conversation c(exigirTexto(l, u"id"), textoOu(l, u"title"), textoOu(l, u"provider_id"),
                   textoOu(l, u"model"), l.inteiro(u"created_at").value_or(0),
                   l.inteiro(u"updated_at").value_or(0), textoOu(l, u"conta"));
    c.remoteId = l.texto(u"remote_id");
    c.systemPrompt = textoOu(l, u"system_prompt");
    c.temperature = l.real(u"temperature");
    c.revision = l.inteiro(u"revision").value_or(0);
    c.pinned = l.booleano(u"pinned", false);
    c.syncState = textoOu(l, u"sync_state", u"local"_s);
    c.tituladaPorIa = l.booleano(u"titulada_ia", false);
    c.thinking = textoOu(l, u"thinking", u"auto"_s);
    c.web = l.booleano(u"web", false);
    // Taken by its text form, so a value of another type does not throw here as it would through
    // textoOu. Only NULL or a missing column becomes "auto".
    c.webMode = l.nulo(u"web_mode") ? u"auto"_s : l.formaDeTexto(u"web_mode");
    // Vision and, below, sincroniza default to true; the other flags default to false.
    c.vision = l.booleano(u"vision", true);
    c.zu = l.booleano(u"zu", false);
    c.codigo = l.booleano(u"codigo", false);
    c.projeto = textoOu(l, u"projeto");
    c.sincroniza = l.booleano(u"sincroniza", true);
    c.segundoPlano = l.booleano(u"segundo_plano", false);
    c.origem = textoOu(l, u"origem");
    c.origemRemota = textoOu(l, u"origem_remota");
    c.conversaPaiId = textoOu(l, u"conversa_pai_id");
    c.estadoSegundoPlano = textoOu(l, u"estado_segundo_plano");
    return c;
}

// ---------------------------------------------------------------------------
// Message

Message::Message(QString id, QString conversationId, QString role, QList<ContentPart> parts, qint64 createdAt,
                 qint64 updatedAt)
    : id(std::move(id)), conversationId(std::move(conversationId)), role(std::move(role)),
      parts(std::move(parts)), createdAt(createdAt), updatedAt(updatedAt) {}

// The three overloads form a chain: this one supplies the content, the next the execution record,
// and the last builds the row. A column added in the last is therefore present whichever one is
// called.
Linha Message::toRow() const {
    return toRow(conteudoJson(parts));
}

QString Message::conteudoJson(const QList<ContentPart>& partes) {
    return juntar(partes);
}

// The execution record gives its stored text as UTF-8 bytes, decoded here for the row; a message
// without a record gets NULL.
Linha Message::toRow(QString conteudo) const {
    return toRow(std::move(conteudo),
                 execucao ? QVariant(QString::fromUtf8(execucao->textoGuardado())) : QVariant());
}

Linha Message::toRow(QString conteudo, QVariant execucaoJson) const {
    QVariant fontes;
    // The variant stays invalid without sources, which gives NULL; lerFontes reads that back as
    // the same empty list. Sources are encoded on each call, unlike parts and actions, whose texts
    // are cached.
    if (!sources.isEmpty()) {
        Json lista = Json::array();
        for (const WebSource& s : sources)
            lista.push_back(s.toJson());
        fontes = json::texto(lista);
    }
    return Linha{
        {u"id"_s, id},
        {u"conversation_id"_s, conversationId},
        {u"parent_id"_s, opcional(parentId)},
        {u"role"_s, role},
        {u"content_json"_s, std::move(conteudo)},
        {u"reasoning"_s, reasoning},
        {u"status"_s, status},
        {u"model"_s, model},
        {u"error"_s, opcional(error)},
        {u"tokens_in"_s, opcional(tokensIn)},
        {u"tokens_out"_s, opcional(tokensOut)},
        {u"sources_json"_s, fontes},
        {u"acoes_json"_s, acoes.isEmpty() ? QVariant() : QVariant(juntar(acoes))},
        {u"execucao_json"_s, std::move(execucaoJson)},
        {u"compacted"_s, bit(compacted)},
        {u"duracao_ms"_s, opcional(duracaoMs)},
        {u"created_at"_s, createdAt},
        {u"updated_at"_s, updatedAt},
        {u"sync_state"_s, syncState},
    };
}

Message Message::fromRow(const Linha& l) {
    // Identity first: a row without it is rejected before anything else is read.
    QString id = exigirTexto(l, u"id");
    // Both ids are read in statements of their own because C++ fixes no order for evaluating
    // constructor arguments. Inside the call below, the parts could be parsed before a missing id
    // was noticed.
    QString conversa = exigirTexto(l, u"conversation_id");
    // Built once, on the first call, and shared by the messages read afterwards through
    // palavraConhecida.
    static const std::array<QString, 4> papeis = {u"user"_s, u"assistant"_s, u"system"_s, u"summary"_s};
    // The first entry doubles as the default for a row without a status, so "completed" has to
    // stay in front.
    static const std::array<QString, 6> estados = {
        QString::fromLatin1(models::statusConcluida), QString::fromLatin1(models::statusStreaming),
        QString::fromLatin1(models::statusNaFila),    QString::fromLatin1(models::statusFalhou),
        QString::fromLatin1(models::statusBloqueada), QString::fromLatin1(models::statusCancelada)};
    // Here too the first entry is the default: a row without sync_state counts as "local".
    static const std::array<QString, 2> sincronias = {u"local"_s, u"synced"_s};
    Message m(std::move(id), std::move(conversa), palavraConhecida(textoOu(l, u"role", u"user"_s), papeis),
              lerPartes(colunaJson(l, u"content_json")), l.inteiro(u"created_at").value_or(0),
              l.inteiro(u"updated_at").value_or(0));
    m.parentId = l.texto(u"parent_id");
    m.reasoning = textoOu(l, u"reasoning");
    m.status = palavraConhecida(textoOu(l, u"status", estados.front()), estados);
    m.model = textoOu(l, u"model");
    m.error = l.texto(u"error");
    m.tokensIn = l.inteiro(u"tokens_in");
    m.tokensOut = l.inteiro(u"tokens_out");
    m.duracaoMs = l.inteiroTruncado(u"duracao_ms");
    // These readers turn unreadable text into an empty list, so a damaged sources or actions
    // column still leaves the message usable.
    m.sources = lerFontes(colunaJson(l, u"sources_json"));
    m.acoes = lerAcoes(colunaJson(l, u"acoes_json"));
    m.execucao = ExecucaoDaTarefa::fromJson(colunaJson(l, u"execucao_json"));
    m.compacted = l.booleano(u"compacted", false);
    m.syncState = palavraConhecida(textoOu(l, u"sync_state", sincronias.front()), sincronias);
    return m;
}

// Keeps the order of the parts. The copies are cheap, as a part only holds a shared pointer to its
// frozen fields.
QList<ContentPart> Message::daEspecie(QLatin1String tipo) const {
    QList<ContentPart> r;
    for (const ContentPart& p : parts)
        if (p.type() == tipo) r.append(p);
    return r;
}

// Gives the same result by two routes: a single text part answers from its cache, while several
// are joined anew on each call.
QString Message::text() const {
    // One text part (the common case): its string trimmed once per part, shared after.
    const ContentPart* unica = nullptr;
    int quantas = 0;
    // The counter rises only for text parts, because && stops before it for others, and the
    // pointer stays on the first one.
    for (const ContentPart& p : parts)
        if (p.type() == "text"_L1 && ++quantas == 1) unica = &p;
    if (quantas == 1) return unica->textoAparado();
    QStringList textos;
    for (const ContentPart& p : parts)
        if (p.type() == "text"_L1) textos << p.text().value_or(QString());
    // Only the ends of the joined text are trimmed: parts "a " and " b" give "a ", a line break
    // and " b". Without text parts the result is empty.
    return textos.join(u'\n').trimmed();
}

QList<ContentPart> Message::images() const {
    return daEspecie("image"_L1);
}

QList<ContentPart> Message::docs() const {
    return daEspecie("doc"_L1);
}

bool Message::naFila() const {
    return status == QLatin1String(models::statusNaFila);
}

// A part with a missing or negative size is passed over and the search goes on; a size of 0 is a
// valid answer.
std::optional<qint64> Message::tokensContexto() const {
    for (const ContentPart& p : parts)
        if (p.type() == "uso_contexto"_L1 && p.tamanho() && *p.tamanho() >= 0) return p.tamanho();
    // The fallback applies only to answers without actions. With actions and no usable part the
    // count is unknown, so none is returned.
    if (acoes.isEmpty()) return tokensIn;
    return std::nullopt;
}

// The old parts go first, so there is at most one afterwards and a missing count simply clears it.
// Recording 900 and then 1200 leaves one part with 1200, which tokensContexto returns.
void Message::registrarTokensContexto(std::optional<qint64> tokens) {
    parts.removeIf([](const ContentPart& p) { return p.type() == "uso_contexto"_L1; });
    if (tokens && *tokens >= 0) parts.append(ContentPart::metadado(QString(), u"uso_contexto"_s, tokens));
}

// Only the first author part decides: if its text is not a JSON object the result is none, even
// when another follows. A part without text is read as "{}", giving an author built from an empty
// object.
std::optional<AutorDaMensagem> Message::autor() const {
    for (const ContentPart& p : parts) {
        if (p.type() != "autor"_L1) continue;
        std::optional<Json> o = json::tentarLer(p.text().value_or(u"{}"_s));
        if (!o || !o->is_object()) return std::nullopt;
        return AutorDaMensagem(std::move(*o));
    }
    return std::nullopt;
}

// The map is kept as JSON text inside an ordinary part, so it is stored with the content column
// and autor can decode it again.
void Message::definirAutor(const Json& mapa) {
    parts.removeIf([](const ContentPart& p) { return p.type() == "autor"_L1; });
    parts.append(ContentPart::metadado(json::texto(mapa), u"autor"_s));
}

// Accepts a rating written as a bare word or as an object: "up" and {"rating":"up"} both give
// "up". The comparison is exact, and a part giving anything else is skipped in favour of the next.
QString Message::avaliacaoResposta() const {
    for (const ContentPart& p : parts) {
        if (p.type() != "response_feedback"_L1) continue;
        const QString texto = p.text().value_or(QString());
        Json objeto;
        // The leading brace decides which form it is, so a bare word is never handed to the JSON
        // parser.
        if (texto.trimmed().startsWith(u'{')) {
            std::optional<Json> o = json::tentarLer(texto);
            if (!o || !o->is_object()) continue;
            objeto = std::move(*o);
        } else {
            // Wrapping the bare word in an object lets both forms share the lookup below.
            objeto = Json::object({{"rating", json::utf8(texto)}});
        }
        const Json* rating = json::campo(objeto, "rating");
        const QString r = rating ? json::formaDeTexto(*rating) : QString();
        if (r == "up"_L1 || r == "down"_L1) return r;
    }
    return {};
}

// Stops at the first rating part, unlike avaliacaoResposta, which goes on to later ones. A bare
// word carries no reason and gives an empty text.
QString Message::motivoAvaliacaoResposta() const {
    for (const ContentPart& p : parts) {
        if (p.type() != "response_feedback"_L1) continue;
        std::optional<Json> o = json::tentarLer(p.text().value_or(u"{}"_s));
        if (!o || !o->is_object()) return {};
        const Json* motivo = json::campo(*o, "reason");
        return motivo ? json::formaDeTexto(*motivo) : QString();
    }
    return {};
}

// ---------------------------------------------------------------------------
// Memoria

Linha Memoria::toRow() const {
    // Follows the same rules as the other records: table order, flags as 0 or 1, and NULL for a
    // memory without a remote id.
    return Linha{
        {u"id"_s, id},
        {u"texto"_s, texto},
        {u"remote_id"_s, opcional(remoteId)},
        {u"origem"_s, origem},
        {u"ativa"_s, bit(ativa)},
        {u"automatica"_s, bit(automatica)},
        {u"remote_revision"_s, remoteRevision},
        {u"sync_state"_s, syncState},
        {u"conta"_s, conta},
        {u"created_at"_s, createdAt},
        {u"updated_at"_s, updatedAt},
    };
}

// Only the id is required. A row lacking ativa or automatica reads as true for both, matching the
// field initializers.
Memoria Memoria::fromRow(const Linha& l) {
    Memoria m(exigirTexto(l, u"id"));
    m.texto = textoOu(l, u"texto");
    m.remoteId = l.texto(u"remote_id");
    m.origem = textoOu(l, u"origem");
    m.ativa = l.booleano(u"ativa", true);
    m.automatica = l.booleano(u"automatica", true);
    m.remoteRevision = l.inteiroTruncado(u"remote_revision").value_or(0);
    m.syncState = textoOu(l, u"sync_state", u"local"_s);
    m.conta = textoOu(l, u"conta");
    m.createdAt = l.inteiro(u"created_at").value_or(0);
    m.updatedAt = l.inteiro(u"updated_at").value_or(0);
    return m;
}

// "Café, às 10h!" becomes "café às 10h". Accents are kept, so "avô" and "avó" remain different
// facts.
QString Memoria::chave() const {
    static const QString acentos = u"áàâãéêíóôõúç"_s;
    const QString minusculo = texto.toLower();
    QString r;
    r.reserve(minusculo.size());
    // Characters outside the set are dropped, not replaced by a space, so "e-mail" gives "email".
    // Lowering the case first is what lets the test list only small letters.
    for (QChar c : minusculo) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u' ' || acentos.contains(c)) r += c;
    }
    // Only plain spaces are left: collapse their runs and trim.
    return r.simplified();
}
