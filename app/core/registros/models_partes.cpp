/*
 * Builds, reads and encodes the pieces a message is made of: content parts, actions with their
 * media, and web sources. Parts and actions hold frozen fields behind a shared pointer, so copies
 * are cheap, their JSON text can be cached, and a change means building a new object. Readers
 * accept loose JSON and fill in defaults, and a part of unknown type becomes a text part. The last
 * section spreads the sensitive and ephemeral marks between media sharing a source or thumbnail,
 * and runs when actions are read.
 */
#include "core/registros/models_partes.h"

#include "core/texto/contexto_interno.h"

#include <QRegularExpression>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// The text form of a key's value, none when missing or null.
std::optional<QString> textoOuNada(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    if (!v) return std::nullopt;
    return json::formaDeTexto(*v);
}

QString textoOuVazio(const Json& o, const char* chave) {
    return textoOuNada(o, chave).value_or(QString());
}

// Only a real JSON true counts; the text "true" or the number 1 reads as false.
bool verdadeiro(const Json& o, const char* chave) {
    auto it = o.find(chave);
    return it != o.end() && it->is_boolean() && it->get<bool>();
}

// Skips only a missing value: an empty text is still written, whereas seNaoVazio leaves it out.
void porTexto(Json& o, const char* chave, const std::optional<QString>& v) {
    if (v) o[chave] = json::js(*v);
}

void seNaoVazio(Json& o, const char* chave, const QString& v) {
    if (!v.isEmpty()) o[chave] = json::js(v);
}

// Decodes a text that must hold a JSON object; none otherwise.
std::optional<Json> objetoDe(const QString& texto) {
    std::optional<Json> j = json::tentarLer(texto);
    if (!j || !j->is_object()) return std::nullopt;
    return j;
}

// Storage of an image or a document: as stored, else "cloud" when it has a cloud id.
QString armazenamentoLido(const Json& o) {
    // A stored value wins even when a cloud id is present; the id decides only when storage is
    // missing or null.
    if (auto s = textoOuNada(o, "storage")) return *s;
    return json::campo(o, "cloud_id") ? u"cloud"_s : u"local"_s;
}

} // namespace

// ---------------------------------------------------------------------------
// ContentPart

ContentPart::ContentPart(Campos campos)
    : _d(std::make_shared<const models::Congelado<Campos>>(std::move(campos))) {}

const ContentPart::Campos& ContentPart::campos() const {
    return _d->campos;
}

// Keys here must keep the same names, order and conditions as in jsonCodificado, which writes the
// same object by hand and falls back to this one for some texts.
Json ContentPart::toJson() const {
    const Campos& c = campos();
    Json o = Json::object();
    o["type"] = json::js(c.type);
    porTexto(o, "text", c.text);
    porTexto(o, "path", c.path);
    porTexto(o, "mime", c.mime);
    if (c.remoteIndex) o["remote_index"] = *c.remoteIndex;
    porTexto(o, "cloud_id", c.cloudId);
    // False is left out, and verdadeiro reads a missing key as false, so the flag survives the
    // round trip.
    if (c.sensitive) o["sensitive"] = true;
    o["storage"] = json::js(c.storage);
    porTexto(o, "fonte", c.fonte);
    porTexto(o, "nome", c.nome);
    if (c.tamanho) o["tamanho"] = *c.tamanho;
    // The flag is written for documents only, even if another kind of part carries it.
    if (c.type == "doc"_L1 && c.lido) o["lido"] = *c.lido;
    porTexto(o, "motivo", c.motivo);
    return o;
}

// Copies whole runs of ordinary characters and stops only at those needing an escape. For a"b it
// appends a, then the escaped quotation mark, then b. It adds to the end of s and writes no
// surrounding quotation marks; the caller does that.
void models::escreverNoJson(QString& s, QStringView v) {
    const char16_t* p = v.utf16();
    const qsizetype n = v.size();
    qsizetype copiado = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c >= 0x20 && c != u'"' && c != u'\\') continue;
        s.append(reinterpret_cast<const QChar*>(p + copiado), i - copiado);
        // The next run starts after the escaped character, which the switch writes in its own
        // form.
        copiado = i + 1;
        switch (c) {
        case u'"':
            s += u"\\\""_s;
            break;
        case u'\\':
            s += u"\\\\"_s;
            break;
        case u'\b':
            s += u"\\b"_s;
            break;
        case u'\f':
            s += u"\\f"_s;
            break;
        case u'\n':
            s += u"\\n"_s;
            break;
        case u'\r':
            s += u"\\r"_s;
            break;
        case u'\t':
            s += u"\\t"_s;
            break;
        default: {
            static constexpr char16_t hex[] = u"0123456789abcdef";
            const char16_t e[] = {u'\\', u'u', u'0', u'0', hex[c >> 4], hex[c & 0xf]};
            s.append(reinterpret_cast<const QChar*>(e), 6);
        }
        }
    }
    // The rest after the last escape. A text without any is copied here in a single append.
    s.append(reinterpret_cast<const QChar*>(p + copiado), n - copiado);
}

namespace {

// The compact JSON of a part written straight from its UTF-16 fields, the way json::texto
// writes toJson(): the same keys in the same order, strings escaped as it escapes them (the
// quotation mark, the backslash and control characters; \b \f \n \r \t short, the others as
// \u00xx). A streamed answer's part is encoded at every partial save: this is one pass over
// its text instead of a conversion to UTF-8, an escaping pass and a conversion back.
class EscritorDeParte {
public:
    explicit EscritorDeParte(qsizetype tamanho) {
        // Room for the fields and a few escapes; more grows the text as needed.
        _s.reserve(tamanho + tamanho / 32 + 64);
        // The brace is written at once, and chave relies on it: a length of 1 means that no field
        // has been written yet.
        _s += u'{';
    }
    void texto(const char16_t* chave, QStringView v) {
        // The parameter hides the method of the same name, so the call needs this.
        this->chave(chave);
        _s += u'"';
        models::escreverNoJson(_s, v);
        _s += u'"';
    }
    // A missing value writes neither key nor comma, the same rule as porTexto.
    void texto(const char16_t* chave, const std::optional<QString>& v) {
        if (v) texto(chave, QStringView(*v));
    }
    void inteiro(const char16_t* chave, qint64 v) {
        this->chave(chave);
        _s += QString::number(v);
    }
    void verdade(const char16_t* chave, bool v) {
        this->chave(chave);
        _s += v ? u"true"_s : u"false"_s;
    }
    // Moves the text out, so the writer must not be used after this call.
    QString fim() {
        _s += u'}';
        return std::move(_s);
    }

private:
    void chave(const char16_t* nome) {
        // More than the opening brace means a field came before, so a comma is due. This keeps
        // optional fields from leaving a stray comma.
        if (_s.size() > 1) _s += u',';
        _s += u'"';
        // Key names are written without escaping, so they must not contain quotation marks,
        // backslashes or control characters.
        _s += QStringView(nome);
        _s += u"\":"_s;
    }
    QString _s;
};

// A missing field counts as valid, since nothing will be written for it.
bool valido(const std::optional<QString>& v) {
    return !v || v->isValidUtf16();
}

} // namespace

// The text is built inside the cache kept with the frozen fields, so copies of the part share it.
// The fields cannot change afterwards, which is why it never has to be discarded.
const QString& ContentPart::jsonCodificado() const {
    return _d->texto([this] {
        const Campos& c = campos();
        // A text with a lone half of a surrogate pair goes through UTF-8 as toJson's strings
        // do, which replaces it: the stored text stays what it always was.
        if (!c.type.isValidUtf16() || !valido(c.text) || !valido(c.path) || !valido(c.mime) ||
            !valido(c.cloudId) || !c.storage.isValidUtf16() || !valido(c.fonte) || !valido(c.nome) ||
            !valido(c.motivo))
            return json::texto(toJson());
        // Counts only the optional texts; the writer's extra room takes in the keys, the type and
        // the storage.
        qsizetype tamanho = 0;
        for (const std::optional<QString>* v : {&c.text, &c.path, &c.mime, &c.cloudId, &c.fonte, &c.nome, &c.motivo})
            tamanho += *v ? (*v)->size() : 0;
        EscritorDeParte e(tamanho);
        e.texto(u"type", QStringView(c.type));
        e.texto(u"text", c.text);
        e.texto(u"path", c.path);
        e.texto(u"mime", c.mime);
        if (c.remoteIndex) e.inteiro(u"remote_index", *c.remoteIndex);
        e.texto(u"cloud_id", c.cloudId);
        if (c.sensitive) e.verdade(u"sensitive", true);
        e.texto(u"storage", QStringView(c.storage));
        e.texto(u"fonte", c.fonte);
        e.texto(u"nome", c.nome);
        if (c.tamanho) e.inteiro(u"tamanho", *c.tamanho);
        if (c.type == "doc"_L1 && c.lido) e.verdade(u"lido", *c.lido);
        e.texto(u"motivo", c.motivo);
        return e.fim();
    });
}

// Uses a second cache, separate from the JSON text. Message::text returns it for a message with a
// single text part.
const QString& ContentPart::textoAparado() const {
    return _d->outroTexto([this] { return campos().text.value_or(QString()).trimmed(); });
}

ContentPart ContentPart::text(const QString& texto) {
    Campos c;
    c.type = u"text"_s;
    c.text = texto;
    return ContentPart(std::move(c));
}

// The options are taken by value and their texts moved into the new part, so the caller's own copy
// is not touched.
ContentPart ContentPart::image(const QString& mime, const QString& path, models::OpcoesDaImagem op) {
    Campos c;
    c.type = u"image"_s;
    c.path = path;
    c.mime = mime;
    c.remoteIndex = op.remoteIndex;
    c.cloudId = std::move(op.cloudId);
    c.storage = std::move(op.storage);
    c.sensitive = op.sensitive;
    c.fonte = std::move(op.fonte);
    c.nome = std::move(op.nome);
    return ContentPart(std::move(c));
}

// Makes a part that carries data rather than visible content; Message uses it for the author and
// the context size, and Message::text skips it as long as its type is not "text".
ContentPart ContentPart::metadado(const QString& texto, const QString& tipo, std::optional<qint64> tamanho) {
    Campos c;
    c.type = tipo;
    c.text = texto;
    c.tamanho = tamanho;
    return ContentPart(std::move(c));
}

// The id goes into text for quick access, while the full description is kept as JSON in motivo,
// from where infoDoVideo decodes it.
ContentPart ContentPart::videoGerado(const Json& informacao, models::OpcoesDoVideo op) {
    Campos c;
    c.type = u"video_gerado"_s;
    c.text = textoOuVazio(informacao, "id");
    c.path = std::move(op.path);
    c.mime = u"video/mp4"_s;
    c.sensitive = op.sensitive;
    c.motivo = json::texto(informacao);
    return ContentPart(std::move(c));
}

ContentPart ContentPart::responseFeedback(const QString& rating, const QString& reason) {
    Json o = Json::object();
    // Any rating except exactly "down" is written as "up", so a part built here always holds one
    // of the two words.
    o["rating"] = rating == "down"_L1 ? "down" : "up";
    const QString motivo = reason.trimmed();
    // A blank reason leaves the key out: "down" with " lento " gives
    // {"rating":"down","reason":"lento"}, while "down" with spaces alone gives {"rating":"down"}.
    if (!motivo.isEmpty()) o["reason"] = json::js(motivo);
    return metadado(json::texto(o), u"response_feedback"_s);
}

// The storage word is not enough: without a cloud id there is nothing to fetch by.
bool ContentPart::naNuvem() const {
    return storage() == "cloud"_L1 && cloudId() && !cloudId()->isEmpty();
}

// The suffix is added after the existing extension: "a.pdf" gives "a.pdf.txt".
QString ContentPart::caminhoDoTexto() const {
    return path().value_or(QString()) + ".txt"_L1;
}

// Always returns an object: an empty one for other kinds of part, the decoded description for a
// video, or one with just the id when the description is not an object.
Json ContentPart::infoDoVideo() const {
    if (type() != "video_gerado"_L1) return Json::object();
    if (auto o = objetoDe(motivo().value_or(u"{}"_s))) return *o;
    return Json::object({{"id", json::utf8(text().value_or(QString()))}});
}

namespace {

// Images and documents share most fields; the flag selects the type, the default mime and which of
// the remaining fields are read. Fields of the other kind are ignored.
ContentPart lerImagemOuDocumento(const Json& o, bool documento) {
    ContentPart::Campos c;
    c.type = documento ? u"doc"_s : u"image"_s;
    c.path = textoOuVazio(o, "path");
    c.mime = textoOuNada(o, "mime").value_or(documento ? u"application/octet-stream"_s : u"image/jpeg"_s);
    c.remoteIndex = json::inteiroTruncado(o, "remote_index");
    c.cloudId = textoOuNada(o, "cloud_id");
    c.sensitive = verdadeiro(o, "sensitive");
    c.storage = armazenamentoLido(o);
    if (documento) {
        c.nome = textoOuNada(o, "nome").value_or(u"documento"_s);
        // A document always has a size, 0 when none is given.
        c.tamanho = json::inteiroTruncado(o, "tamanho").value_or(0);
        // Left unset unless a real boolean is stored, so "not known" stays distinct from false and
        // toJson leaves the key out.
        if (auto it = o.find("lido"); it != o.end() && it->is_boolean()) c.lido = it->get<bool>();
        c.motivo = textoOuNada(o, "motivo");
    } else {
        c.fonte = textoOuNada(o, "fonte");
        c.nome = textoOuNada(o, "nome");
    }
    return ContentPart(std::move(c));
}

ContentPart lerVideo(const Json& o) {
    const std::optional<QString> texto = textoOuNada(o, "text");
    Json info;
    // A missing motivo reads as "{}" and takes this branch, ending with a description that holds
    // only the id.
    if (auto decodificado = objetoDe(textoOuNada(o, "motivo").value_or(u"{}"_s))) {
        info = std::move(*decodificado);
        // The part's own text wins over the id in the description: text "v1" with motivo
        // {"id":"v0"} gives "v1". Writing it back keeps the two equal in the new part.
        const QString id = texto ? *texto : textoOuVazio(info, "id");
        info["id"] = json::js(id);
    } else {
        info = Json::object({{"id", json::utf8(texto.value_or(QString()))}});
    }
    return ContentPart::videoGerado(
        info, {.path = textoOuNada(o, "path"), .sensitive = verdadeiro(o, "sensitive")});
}

// Brings the accepted forms to the one responseFeedback writes: a text of "down" becomes
// {"rating":"down"}, and an object keeps only its rating and reason. A missing rating counts as
// "up".
ContentPart lerAvaliacao(const Json& o) {
    const Json* v = json::campo(o, "text");
    std::optional<Json> objeto;
    if (v && v->is_string() && json::qs(*v).trimmed().startsWith(u'{'))
        objeto = objetoDe(json::qs(*v));
    else
        objeto = Json::object({{"rating", json::utf8(v ? json::formaDeTexto(*v) : QString())}});
    if (!objeto) return ContentPart::responseFeedback(u"up"_s);
    return ContentPart::responseFeedback(textoOuNada(*objeto, "rating").value_or(u"up"_s),
                                         textoOuVazio(*objeto, "reason"));
}

} // namespace

ContentPart ContentPart::fromJson(const Json& o) {
    const Json* tipo = json::campo(o, "type");
    // A type that is missing or not a text gives an empty kind, which ends in the text branch
    // below.
    const QString kind = tipo && tipo->is_string() ? json::qs(*tipo) : QString();

    if (kind == "image"_L1) return lerImagemOuDocumento(o, false);
    if (kind == "doc"_L1) return lerImagemOuDocumento(o, true);
    if (kind == "video_gerado"_L1) return lerVideo(o);
    if (kind == "response_feedback"_L1) return lerAvaliacao(o);

    // Each branch copies only the fields its kind uses; other keys in the input are dropped and
    // will not be written again.
    Campos c;
    if (kind == "media_deleted"_L1) {
        c.type = kind;
        c.remoteIndex = json::inteiroTruncado(o, "remote_index");
    } else if (kind == "arquivo_remoto"_L1) {
        c.type = kind;
        c.text = textoOuVazio(o, "text");
        c.nome = textoOuNada(o, "nome").value_or(u"arquivo"_s);
        c.motivo = textoOuVazio(o, "motivo");
        c.storage = u"remoto"_s;
    } else if (kind == "plano"_L1 || kind == "plano_aprovado"_L1 || kind == "plano_fila"_L1 ||
               kind == "mencao"_L1) {
        c.type = kind;
        c.text = textoOuVazio(o, "text");
    } else if (kind == "uso_contexto"_L1) {
        c.type = kind;
        c.text = QString(u""_s);
        // Stays unset when absent rather than becoming 0, because tokensContexto would accept 0 as
        // a real count.
        c.tamanho = json::inteiroTruncado(o, "tamanho");
    } else if (kind == "autor"_L1) {
        c.type = kind;
        // The author is decoded and encoded again, so the part holds compact JSON; anything that
        // is not an object becomes "{}".
        c.text = json::texto(objetoDe(textoOuVazio(o, "text")).value_or(Json::object()));
    } else {
        // An unknown kind is turned into text, so its text stays visible, but its original type is
        // lost on the next write.
        c.type = u"text"_s;
        c.text = textoOuVazio(o, "text");
    }
    return ContentPart(std::move(c));
}

// ---------------------------------------------------------------------------
// AcaoDaIa

AcaoDaIa::AcaoDaIa(Campos campos)
    : _d(std::make_shared<const models::Congelado<Campos>>(std::move(campos))) {}

const AcaoDaIa::Campos& AcaoDaIa::campos() const {
    return _d->campos;
}

// The fields are frozen, so a copy is changed and wrapped as a new action, which has its own
// cache; the old action and its cached JSON stay valid.
AcaoDaIa AcaoDaIa::comMidias(QList<MidiaDaAcao> midias) const {
    Campos c = campos();
    c.midias = std::move(midias);
    return AcaoDaIa(std::move(c));
}

Json AcaoDaIa::toJson() const {
    const Campos& c = campos();
    Json o = Json::object();
    seNaoVazio(o, "id", c.id);
    o["ferramenta"] = json::js(c.ferramenta);
    o["rotulo"] = json::js(c.rotulo);
    seNaoVazio(o, "detalhe", c.detalhe);
    o["ok"] = c.ok;
    seNaoVazio(o, "diferenca", c.diferenca);
    seNaoVazio(o, "diff", c.diff);
    seNaoVazio(o, "saida", c.saida);
    if (c.aposTexto) o["apos_texto"] = *c.aposTexto;
    Json midias = Json::array();
    for (const MidiaDaAcao& m : c.midias) {
        // The limit counts media actually written: those skipped as not persistable use up no
        // place.
        if (qsizetype(midias.size()) >= models::maximoDeMidiasPorAcao) break;
        if (m.persistivel()) midias.push_back(m.toJson());
    }
    // No key is written for an empty list; fromJson then leaves the media empty, which is the same
    // state.
    if (!midias.empty()) o["midias"] = std::move(midias);
    return o;
}

const QString& AcaoDaIa::jsonCodificado() const {
    return _d->texto([this] { return json::texto(toJson()); });
}

AcaoDaIa AcaoDaIa::fromJson(const Json& o) {
    Campos c;
    c.id = textoOuVazio(o, "id");
    c.ferramenta = textoOuVazio(o, "ferramenta");
    c.rotulo = textoOuVazio(o, "rotulo");
    c.detalhe = textoOuVazio(o, "detalhe");
    c.diferenca = textoOuVazio(o, "diferenca");
    c.diff = textoOuVazio(o, "diff");
    c.saida = textoOuVazio(o, "saida");
    auto ok = o.find("ok");
    // An action counts as successful unless ok is exactly the boolean false; a missing key or
    // another type gives true.
    c.ok = !(ok != o.end() && ok->is_boolean() && !ok->get<bool>());
    c.aposTexto = json::inteiroTruncado(o, "apos_texto");
    auto midias = o.find("midias");
    if (midias != o.end() && midias->is_array()) {
        QList<MidiaDaAcao> lidas;
        qsizetype vistas = 0;
        for (const Json& m : *midias) {
            // Counts entries looked at, including unreadable ones, so the work stays bounded
            // however long the input array is.
            if (vistas++ >= models::maximoDeMidiasPorAcao) break;
            if (auto midia = MidiaDaAcao::fromJson(m)) lidas.append(std::move(*midia));
        }
        // Media of one action are matched with each other here; lerAcoes later repeats this across
        // all actions of the message.
        c.midias = models::protegerMidiasDaAcao(lidas);
    }
    return AcaoDaIa(std::move(c));
}

// Control sequences are removed before measuring, so they do not use up the limit. The cut mark is
// added on top, so a shortened result can be longer than the limit by the mark's length.
QString AcaoDaIa::cortar(const QString& saida) {
    QString limpa = contexto_interno::limparControlesDeTerminal(saida);
    if (limpa.size() <= models::limiteDaSaidaDaAcao) return limpa;
    qsizetype corte = models::limiteDaSaidaDaAcao;
    // Never leave half of a surrogate pair behind: it would be written as U+FFFD.
    if (limpa[corte - 1].isHighSurrogate()) --corte;
    limpa.truncate(corte);
    return limpa + QLatin1String(models::marcaDeCorte);
}

// ---------------------------------------------------------------------------
// WebSource

Json WebSource::toJson() const {
    // Title, link and snippet are written even when empty; the other three only when they hold
    // something.
    Json o = Json::object();
    o["title"] = json::js(title);
    o["link"] = json::js(link);
    o["snippet"] = json::js(snippet);
    seNaoVazio(o, "site_name", siteName);
    seNaoVazio(o, "image_url", imageUrl);
    seNaoVazio(o, "published_at", publishedAt);
    return o;
}

WebSource WebSource::fromJson(const Json& o) {
    // Returns the first key that has a value, so the order of each list is its priority.
    // {"url":"u"} gives "u" as link and, lacking a title, as title too. A present but empty text
    // also ends the search.
    auto primeiro = [&o](std::initializer_list<const char*> chaves) {
        for (const char* chave : chaves)
            if (auto v = textoOuNada(o, chave)) return *v;
        return QString();
    };
    WebSource s;
    s.title = primeiro({"title", "link", "url"});
    s.link = primeiro({"link", "url"});
    s.snippet = primeiro({"snippet"});
    s.siteName = primeiro({"site_name", "publisher"});
    s.imageUrl = primeiro({"image_url", "image"});
    s.publishedAt = primeiro({"published_at", "published_date"});
    return s;
}

// ---------------------------------------------------------------------------
// Media protection

namespace {

// Marks a medium's keys (source, thumbnail) into a set; true when one was new.
bool marcar(QSet<QString>& conjunto, const MidiaDaAcao& m) {
    bool mudou = false;
    for (const QString* chave : {&m.fonte, &m.miniatura}) {
        // Empty keys are never inserted; otherwise a single marked medium without a thumbnail
        // would match all the others without one.
        if (chave->isEmpty() || conjunto.contains(*chave)) continue;
        conjunto.insert(*chave);
        mudou = true;
    }
    return mudou;
}

// The source needs no test for emptiness because marcar never puts an empty key in the set.
bool encontra(const QSet<QString>& conjunto, const MidiaDaAcao& m) {
    return conjunto.contains(m.fonte) || (!m.miniatura.isEmpty() && conjunto.contains(m.miniatura));
}

// The protected list, and which media had to be replaced.
QList<MidiaDaAcao> proteger(const QList<MidiaDaAcao>& midias, QList<bool>& trocadas) {
    QSet<QString> sensiveis;
    QSet<QString> efemeras;
    // Repeats until a pass adds no key, because marks travel along chains. With C (source f2), B
    // (f2, thumbnail t1) and a sensitive A (f1, t1) in that order, the first pass marks f1 and t1,
    // the second reaches B and adds f2, and the third finds C and adds nothing. The sets only grow
    // and the keys are finite, so it ends.
    for (bool mudou = true; mudou;) {
        mudou = false;
        for (const MidiaDaAcao& m : midias) {
            // An ephemeral medium enters this set too, so it always comes out sensitive as well;
            // the reverse does not hold.
            if (m.sensivel || m.efemera || encontra(sensiveis, m)) mudou |= marcar(sensiveis, m);
            if (m.efemera || encontra(efemeras, m)) mudou |= marcar(efemeras, m);
        }
    }
    QList<MidiaDaAcao> r;
    r.reserve(midias.size());
    trocadas.fill(false, midias.size());
    for (qsizetype i = 0; i < midias.size(); ++i) {
        const MidiaDaAcao& m = midias[i];
        const bool sensivel = encontra(sensiveis, m);
        const bool efemera = encontra(efemeras, m);
        // Flags are only ever raised. A medium that already has the marks it needs is kept as it
        // is and not reported as replaced.
        if ((sensivel && !m.sensivel) || (efemera && !m.efemera)) {
            MidiaDaAcao copia = m;
            copia.sensivel = m.sensivel || sensivel;
            copia.efemera = m.efemera || efemera;
            r.append(std::move(copia));
            trocadas[i] = true;
        } else {
            r.append(m);
        }
    }
    return r;
}

} // namespace

namespace models {

QList<MidiaDaAcao> protegerMidiasDaAcao(const QList<MidiaDaAcao>& midias) {
    QList<bool> trocadas;
    return proteger(midias, trocadas);
}

QList<AcaoDaIa> protegerAcoesDaIa(const QList<AcaoDaIa>& acoes) {
    // Media of all actions go into one list, so a mark set in one action also reaches a medium
    // with the same key in another.
    QList<MidiaDaAcao> todas;
    for (const AcaoDaIa& a : acoes)
        todas += a.midias();
    QList<bool> trocadas;
    const QList<MidiaDaAcao> protegidas = proteger(todas, trocadas);

    QList<AcaoDaIa> r;
    r.reserve(acoes.size());
    // Start of the current action's media in the joined list: actions with 2, 0 and 3 media take
    // positions 0 to 1, none, and 2 to 4. It works because proteger keeps the order and the count.
    qsizetype inicio = 0;
    for (const AcaoDaIa& a : acoes) {
        const qsizetype n = a.midias().size();
        const bool mudou =
            std::any_of(trocadas.cbegin() + inicio, trocadas.cbegin() + inicio + n, [](bool t) { return t; });
        // An action without replaced media is returned as it was and keeps its cached JSON; only
        // changed ones are rebuilt.
        r.append(mudou ? a.comMidias(protegidas.mid(inicio, n)) : a);
        inicio += n;
    }
    return r;
}

// The whole text has to match: a host in front, a query behind or capital hexadecimal digits make
// it false. The expression is static, so it is built only once.
bool ehFontePrivadaDeMidia(const QString& caminho) {
    static const QRegularExpression privada(QRegularExpression::anchoredPattern(
        uR"(/v1/zu/(?:video/[0-9a-f]{32}/(?:arquivo|capa)|library/files/[0-9a-f]{32}))"_s));
    return privada.match(caminho).hasMatch();
}

} // namespace models
