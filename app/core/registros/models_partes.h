#pragma once

// What a message carries inside it: content parts, the AI's tool actions and the
// web pages an answer cites, with their stored JSON forms.
//
// Parts and actions never change once made: code that needs another value builds a
// new one and puts it in the message's list in place of the old. Copies share one
// immutable object, whose compact JSON text is encoded once and kept with it, so the
// frequent saves of a streaming answer only encode what is new.

#include "core/base/json.h"
#include "core/registros/midias_ferramenta.h"

#include <QList>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>

namespace models {

// Appends `v` as the inside of a JSON string, escaped the way a part's compact JSON escapes a
// text without lone halves of a pair: the quotation mark, the backslash and control
// characters; \b \f \n \r \t short, the others as \u00xx. Each character is escaped on its
// own, so a text's form is the forms of its pieces one after another.
void escreverNoJson(QString& s, QStringView v);

// An action keeps and writes at most this many media.
inline constexpr qsizetype maximoDeMidiasPorAcao = 24;
// A tool's output kept in an action is cut to this many characters.
inline constexpr qsizetype limiteDaSaidaDaAcao = 2000;
inline constexpr auto marcaDeCorte = "\n[...]";

struct OpcoesDaImagem {
    std::optional<QString> cloudId;
    std::optional<QString> fonte;
    std::optional<QString> nome;
    std::optional<qint64> remoteIndex;
    bool sensitive = false;
    QString storage = QStringLiteral("local");
};

struct OpcoesDoVideo {
    std::optional<QString> path;
    bool sensitive = false;
};

// The fields of a part or an action, frozen, with their compact JSON text encoded
// on first use and kept for the object's life.
template <typename Campos> class Congelado {
public:
    explicit Congelado(Campos c) : campos(std::move(c)) {}
    const Campos campos;

    template <typename Codificar> const QString& texto(Codificar codificar) const {
        std::call_once(_feito, [&] { _texto = codificar(); });
        return _texto;
    }

    // A second text made from the fields once per object (a text part's text trimmed).
    template <typename Fazer> const QString& outroTexto(Fazer fazer) const {
        std::call_once(_outroFeito, [&] { _outro = fazer(); });
        return _outro;
    }

private:
    mutable std::once_flag _feito;
    mutable QString _texto;
    mutable std::once_flag _outroFeito;
    mutable QString _outro;
};

} // namespace models

// One part of a message's content. Kinds: "text", "image", "doc", "video_gerado",
// "media_deleted", "arquivo_remoto", "plano", "plano_aprovado", "plano_fila",
// "mencao", "uso_contexto", "response_feedback" and "autor".
class ContentPart {
public:
    struct Campos {
        QString type;
        std::optional<QString> text;
        // Local file of an image, a document or a generated video.
        std::optional<QString> path;
        std::optional<QString> mime;
        // Position of the medium among the message's media on the account server.
        std::optional<qint64> remoteIndex;
        std::optional<QString> cloudId;
        // "local", "cloud" (kept by the account server) or "remoto" (made on the server, never copied here).
        QString storage = QStringLiteral("local");
        bool sensitive = false;
        // For an image fetched from a link, that link.
        std::optional<QString> fonte;
        std::optional<QString> nome;
        // File size in bytes for a document, token count for "uso_contexto".
        std::optional<qint64> tamanho;
        // For a document, its text could be extracted; none when the part never said (a
        // document from another device may carry no flag).
        std::optional<bool> lido;
        // Why a document was not read, a generated video's information, a server file's description.
        std::optional<QString> motivo;
    };

    explicit ContentPart(Campos campos);

    const Campos& campos() const;
    const QString& type() const { return campos().type; }
    const std::optional<QString>& text() const { return campos().text; }
    const std::optional<QString>& path() const { return campos().path; }
    const std::optional<QString>& mime() const { return campos().mime; }
    const std::optional<qint64>& remoteIndex() const { return campos().remoteIndex; }
    const std::optional<QString>& cloudId() const { return campos().cloudId; }
    const QString& storage() const { return campos().storage; }
    bool sensitive() const { return campos().sensitive; }
    const std::optional<QString>& fonte() const { return campos().fonte; }
    const std::optional<QString>& nome() const { return campos().nome; }
    const std::optional<qint64>& tamanho() const { return campos().tamanho; }
    // True only when the flag is there and true.
    bool lido() const { return campos().lido.value_or(false); }
    // The part carries a read flag at all.
    bool lidoInformado() const { return campos().lido.has_value(); }
    const std::optional<QString>& motivo() const { return campos().motivo; }

    // Keys in this order, a key left out when its field has none: type, text, path,
    // mime, remote_index, cloud_id, sensitive (only when true), storage (always),
    // fonte, nome, tamanho, lido (only for "doc", when the part has the flag), motivo.
    Json toJson() const;
    // The compact text of toJson, encoded once per object.
    const QString& jsonCodificado() const;
    // Its text without the white space at both ends, trimmed once per object: a streamed
    // answer's text (a megabyte) is asked for many times between two deltas.
    const QString& textoAparado() const;
    // Reads a stored part; a kind it does not know becomes a "text" part. Throws
    // json::ErroDeFormato when a number field holds another type.
    static ContentPart fromJson(const Json& objeto);

    static ContentPart text(const QString& texto);
    static ContentPart image(const QString& mime, const QString& path, models::OpcoesDaImagem opcoes = {});
    // A part of any kind with that text (and size); plans are made this way.
    static ContentPart metadado(const QString& texto, const QString& tipo,
                                std::optional<qint64> tamanho = std::nullopt);
    // The information map's "id" becomes the text and the whole map the `motivo`.
    static ContentPart videoGerado(const Json& informacao, models::OpcoesDoVideo opcoes = {});
    // Rating "down" when given "down", "up" for anything else; the trimmed reason
    // only when it is not blank.
    static ContentPart responseFeedback(const QString& rating, const QString& reason = {});

    // Kept by the account server under a known id.
    bool naNuvem() const;
    // The file beside a document that holds its extracted text.
    QString caminhoDoTexto() const;
    // A generated video's information; an empty object for other kinds.
    Json infoDoVideo() const;

    // Parts have no equality of their own: two are the same only as the same object.
    bool mesmoObjeto(const ContentPart& outra) const { return _d == outra._d; }

    // Which object a part is, without keeping it alive: what remembers parts to see later
    // whether a message still holds the same ones need not hold the texts in memory. It is
    // never taken for an object made after its own was freed, even at the same address.
    class Identidade {
    public:
        Identidade() = default;
        bool de(const ContentPart& parte) const {
            return !_d.owner_before(parte._d) && !parte._d.owner_before(_d) && !_d.expired();
        }
        // Whether the part still exists somewhere.
        bool viva() const { return !_d.expired(); }

    private:
        friend class ContentPart;
        std::weak_ptr<const models::Congelado<Campos>> _d;
    };
    Identidade identidade() const {
        Identidade i;
        i._d = _d;
        return i;
    }

private:
    std::shared_ptr<const models::Congelado<Campos>> _d;
};

// One tool action shown under an answer.
class AcaoDaIa {
public:
    struct Campos {
        // Tool call id; empty when there is none.
        QString id;
        QList<MidiaDaAcao> midias;
        QString ferramenta;
        QString rotulo;
        QString detalhe;
        bool ok = true;
        // Line counts of a change, as "+3 -1".
        QString diferenca;
        QString diff;
        // Already cut by AcaoDaIa::cortar.
        QString saida;
        // Characters of the answer's trimmed text written when the action happened.
        std::optional<qint64> aposTexto;
    };

    explicit AcaoDaIa(Campos campos);

    const Campos& campos() const;
    const QString& id() const { return campos().id; }
    const QList<MidiaDaAcao>& midias() const { return campos().midias; }
    const QString& ferramenta() const { return campos().ferramenta; }
    const QString& rotulo() const { return campos().rotulo; }
    const QString& detalhe() const { return campos().detalhe; }
    bool ok() const { return campos().ok; }
    const QString& diferenca() const { return campos().diferenca; }
    const QString& diff() const { return campos().diff; }
    const QString& saida() const { return campos().saida; }
    const std::optional<qint64>& aposTexto() const { return campos().aposTexto; }

    // A new action with the same fields and these media.
    AcaoDaIa comMidias(QList<MidiaDaAcao> midias) const;

    // Keys in this order: id (when not empty), ferramenta, rotulo, detalhe (when not
    // empty), ok, diferenca, diff, saida (each when not empty), apos_texto (when
    // present), midias (the first 24 persistable media, only when there is one).
    Json toJson() const;
    const QString& jsonCodificado() const;
    // Reads a stored action; only the JSON false makes it failed. Throws
    // json::ErroDeFormato when apos_texto holds something other than a number.
    static AcaoDaIa fromJson(const Json& objeto);

    // A tool's output as an action keeps it: terminal controls removed, then cut to
    // 2000 characters followed by "\n[...]".
    static QString cortar(const QString& saida);

    bool mesmoObjeto(const AcaoDaIa& outra) const { return _d == outra._d; }

private:
    std::shared_ptr<const models::Congelado<Campos>> _d;
};

// One web page an answer cites.
struct WebSource {
    QString title;
    QString link;
    QString snippet;
    QString siteName;
    QString imageUrl;
    QString publishedAt;

    // title, link and snippet always, then site_name, image_url and published_at when not empty.
    Json toJson() const;
    // Each field takes the first of its keys that is present (title: title, link,
    // url; link: link, url; site_name or publisher; image_url or image;
    // published_at or published_date).
    static WebSource fromJson(const Json& objeto);

    bool operator==(const WebSource&) const = default;
};

namespace models {

// Spreads sensitivity and ephemerality to every copy of the same file (same source
// or thumbnail) in the list; media that need no change come back unchanged.
QList<MidiaDaAcao> protegerMidiasDaAcao(const QList<MidiaDaAcao>& midias);
// The same across all the actions of one message; actions whose media did not
// change stay the same objects.
QList<AcaoDaIa> protegerAcoesDaIa(const QList<AcaoDaIa>& acoes);
// The account server's private media paths (a generated video's file or cover, a
// media-library file): fetched with the account's credentials, never handed out.
bool ehFontePrivadaDeMidia(const QString& caminho);

// Lists of parts or actions (which have no equality of their own): the same items, object
// for object.
template <typename X> bool mesmosObjetos(const QList<X>& a, const QList<X>& b) {
    if (a.size() != b.size()) return false;
    if (a.isSharedWith(b)) return true;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!a.at(i).mesmoObjeto(b.at(i))) return false;
    return true;
}

} // namespace models
