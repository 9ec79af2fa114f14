// The records of the account server's answers and the reading rules they share.

#include "sync/zu_sync.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

[[noreturn]] void erroDeTipo(const char* chave, const char* esperado, const Json& valor) {
    throw Json::type_error::create(
        302, std::string("\"") + chave + "\" must be " + esperado + ", but is " + valor.type_name(), nullptr);
}

const Json* presente(const Json& o, const char* chave) {
    return json::campo(o, chave);
}

// Text rule: the value's text form; absent or null gives the default.
QString textoDe(const Json& o, const char* chave, const QString& padrao = {}) {
    const Json* v = presente(o, chave);
    return v ? json::formaDeTexto(*v) : padrao;
}

// A number truncated toward zero to a signed 64-bit integer, held at its ends.
qint64 truncar(const Json& v) {
    if (v.is_number_integer()) return v.get<qint64>();
    if (v.is_number_unsigned()) {
        const auto u = v.get<quint64>();
        return u > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                               : qint64(u);
    }
    const double d = std::trunc(v.get<double>());
    if (std::isnan(d)) return 0;
    if (d >= 9.2233720368547758e18) return std::numeric_limits<qint64>::max();
    if (d <= -9.2233720368547758e18) return std::numeric_limits<qint64>::min();
    return qint64(d);
}

// Integer rule: a number or null; absent or null gives 0; any other type fails the read.
qint64 inteiro(const Json& o, const char* chave) {
    const Json* v = presente(o, chave);
    if (!v) return 0;
    if (!v->is_number()) erroDeTipo(chave, "a number", *v);
    return truncar(*v);
}

// Flag rule: a boolean or null.
bool flag(const Json& o, const char* chave, bool padrao) {
    const Json* v = presente(o, chave);
    if (!v) return padrao;
    if (!v->is_boolean()) erroDeTipo(chave, "a boolean", *v);
    return v->get<bool>();
}

// Equality rule: true only when the value equals the given one.
bool igual(const Json& o, const char* chave, const Json& esperado) {
    const Json* v = presente(o, chave);
    return v && *v == esperado;
}

// List rule: an array or null; absent or null gives an empty list.
const Json& lista(const Json& o, const char* chave) {
    static const Json vazia = Json::array();
    const Json* v = presente(o, chave);
    if (!v) return vazia;
    if (!v->is_array()) erroDeTipo(chave, "a list", *v);
    return *v;
}

void exigirObjeto(const Json& v, const char* chave) {
    if (!v.is_object()) erroDeTipo(chave, "a list of objects", v);
}

// Metadata parts a server message may carry, with their size limits.
std::optional<ContentPart> parteDeMetadado(const Json& e) {
    if (!e.is_object()) return std::nullopt;
    const Json* tipo = presente(e, "type");
    const Json* t = presente(e, "text");
    if (!tipo || !tipo->is_string() || !t || !t->is_string()) return std::nullopt;
    const QString nome = json::qs(*tipo);
    qsizetype limite = 0;
    if (nome == u"plano")
        limite = 200'000;
    else if (nome == u"mencao" || nome == u"plano_aprovado")
        limite = 40'000;
    else
        return std::nullopt;
    const QString conteudo = json::qs(*t);
    if (conteudo.size() > limite) return std::nullopt;
    return ContentPart::metadado(conteudo, nome);
}

} // namespace

ZuCloudFile ZuCloudFile::fromJson(const Json& o) {
    static const QRegularExpression idDeVideo(QStringLiteral("^[0-9a-f]{32}$"));
    ZuCloudFile f;
    f.id = textoDe(o, "id");
    f.name = textoDe(o, "name", QStringLiteral("arquivo"));
    f.mime = textoDe(o, "mime", QStringLiteral("application/octet-stream"));
    f.size = inteiro(o, "size");
    f.index = inteiro(o, "index");
    f.isImage = igual(o, "type", "image");
    f.sensitive = igual(o, "sensitive", true);
    if (const Json* v = presente(o, "video");
        v && v->is_object() && idDeVideo.match(textoDe(*v, "id")).hasMatch())
        f.video = *v;
    return f;
}

ZuMessage ZuMessage::fromJson(const Json& o) {
    ZuMessage m;
    for (const Json& e : lista(o, "metadata_parts")) {
        if (m.metadataParts.size() == 10) break;
        if (auto parte = parteDeMetadado(e)) m.metadataParts.append(*parte);
    }
    if (const Json* p = presente(o, "parent_id"); p && p->is_string() && json::qs(*p).size() <= 180)
        m.parentId = json::qs(*p);
    m.id = textoDe(o, "id");
    m.role = textoDe(o, "role", QStringLiteral("user"));
    m.content = textoDe(o, "content");
    m.model = textoDe(o, "model");
    m.createdAt = inteiro(o, "created_at");
    for (const Json& e : lista(o, "images")) {
        if (!e.is_object()) continue;
        const QString url = textoDe(e, "url");
        if (!url.startsWith(u"data:image/")) continue;
        m.images.append(url);
        m.imageIndexes.append(inteiro(e, "index"));
        m.imageSensitive.append(igual(e, "sensitive", true));
    }
    for (const Json& e : lista(o, "deleted_media")) {
        if (!e.is_null() && !e.is_number()) erroDeTipo("deleted_media", "a list of numbers", e);
        m.deletedMedia.append(e.is_null() ? 0 : truncar(e));
    }
    for (const Json& e : lista(o, "files")) {
        if (!e.is_object()) continue;
        ZuCloudFile f = ZuCloudFile::fromJson(e);
        if (!f.id.isEmpty()) m.files.append(std::move(f));
    }
    for (const Json& e : lista(o, "sources")) {
        if (!e.is_object()) continue;
        WebSource s = WebSource::fromJson(e);
        if (!s.link.isEmpty()) m.sources.append(std::move(s));
    }
    return m;
}

ZuConversation ZuConversation::fromJson(const Json& o) {
    ZuConversation c;
    c.id = textoDe(o, "id");
    c.title = textoDe(o, "title", QStringLiteral("Sem título"));
    c.model = textoDe(o, "model");
    c.createdAt = inteiro(o, "created_at");
    c.updatedAt = inteiro(o, "updated_at");
    c.revision = inteiro(o, "revision");
    c.messageCount = inteiro(o, "message_count");
    c.pinned = flag(o, "pinned", false);
    c.origem = textoDe(o, "origem");
    c.clientId = textoDe(o, "client_id");
    if (const Json* a = presente(o, "aviso_mcp")) c.avisoMcp = AvisoMcp::fromJson(*a);
    for (const Json& e : lista(o, "messages")) {
        exigirObjeto(e, "messages");
        c.messages.append(ZuMessage::fromJson(e));
    }
    return c;
}

ZuDeletedConversation ZuDeletedConversation::fromJson(const Json& o) {
    return {textoDe(o, "id"), textoDe(o, "client_id"), inteiro(o, "deleted_at")};
}

ZuPage ZuPage::fromJson(const Json& o) {
    ZuPage p;
    for (const Json& e : lista(o, "data")) {
        exigirObjeto(e, "data");
        p.data.append(ZuConversation::fromJson(e));
    }
    if (const Json* c = presente(o, "next_cursor")) {
        if (!c->is_string()) erroDeTipo("next_cursor", "a text", *c);
        p.nextCursor = json::qs(*c);
    }
    p.hasMore = flag(o, "has_more", false);
    for (const Json& e : lista(o, "deleted")) {
        if (!e.is_object()) continue;
        ZuDeletedConversation d = ZuDeletedConversation::fromJson(e);
        if (!d.id.isEmpty()) p.deleted.append(std::move(d));
    }
    return p;
}

qint64 ZuMemory::msParaTeste(const Json& valor) {
    if (valor.is_null()) return 0;
    if (!valor.is_number()) erroDeTipo("created_at", "a number", valor);
    const qint64 v = truncar(valor);
    return (v >= 1 && v < 100'000'000'000) ? v * 1000 : v;
}

ZuMemory ZuMemory::fromJson(const Json& o) {
    ZuMemory m;
    m.id = textoDe(o, "id");
    m.texto = textoDe(o, "texto");
    m.ativa = flag(o, "ativa", true);
    m.automatica = flag(o, "automatica", false);
    m.origem = textoDe(o, "origem", QStringLiteral("da sua conta"));
    m.revisao = inteiro(o, "revisao");
    if (const Json* v = presente(o, "created_at")) m.createdAt = msParaTeste(*v);
    if (const Json* v = presente(o, "updated_at")) m.updatedAt = msParaTeste(*v);
    return m;
}

QString ZuEvent::id() const {
    return textoDe(data, "id");
}
qint64 ZuEvent::revision() const {
    return inteiro(data, "revision");
}

ZuSessao ZuSessao::fromJson(const Json& o) {
    for (const char* chave : {"user", "plan"})
        if (const Json* v = presente(o, chave); v && !v->is_object()) erroDeTipo(chave, "an object", *v);
    ZuSessao s;
    s.apiKey = textoDe(o, "api_key");
    if (const Json* u = presente(o, "user")) s.email = textoDe(*u, "email");
    return s;
}

namespace zu_sync {

Json infoDoVideoSincronizado(const Json& video, const ZuCloudFile& arquivo) {
    Json r = Json::object();
    const Json* id = video.is_object() ? json::campo(video, "id") : nullptr;
    r["id"] = json::utf8(id ? json::formaDeTexto(*id) : QString());
    r["estado"] = "pronto";
    r["fase"] = "pronto";
    r["progresso"] = 100;
    const Json* duracao = video.is_object() ? json::campo(video, "duracao") : nullptr;
    r["duracao"] = duracao && duracao->is_number() ? duracao->get<double>() : 0.0;
    for (const char* chave : {"resolucao", "formato", "tipo"}) {
        const Json* v = video.is_object() ? json::campo(video, chave) : nullptr;
        if (!v) continue;
        r[chave] = v->is_string() ? *v : Json(json::utf8(json::formaDeTexto(*v)));
    }
    r["sensivel"] = arquivo.sensitive;
    r["cloud_id"] = json::utf8(arquivo.id);
    r["bytes"] = arquivo.size;
    return r;
}

} // namespace zu_sync
