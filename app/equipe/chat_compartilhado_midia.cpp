// The attachments of room messages, downloaded into "equipe-anexos" of Application Support, and
// the media of an answer written here for its room.

#include "equipe/chat_compartilhado_midia.h"

#include "core/base/assincrono.h"
#include "core/base/cifra.h"
#include "core/base/espera_com_prazo.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/trabalho.h"
#include "core/rede/download_limitado.h"
#include "core/texto/redator.h"
#include "equipe/chat_compartilhado.h"
#include "equipe/chat_compartilhado_apoio.h"
#include "equipe/equipe_estado.h"
#include "equipe/miniaturas_compartilhadas.h"
#include "plataforma/pastas.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>

using namespace Qt::StringLiterals;
using namespace chat_compartilhado_apoio;

namespace {

constexpr qint64 kPrazoDoAnexoMs = 30'000;
const QString kPastaDosAnexos = u"equipe-anexos"_s;

// An attachment's id is the SHA-256 of its bytes: only that form can be checked, and it is the
// file's name.
bool idDeAnexo(const QString& id) {
    static const QRegularExpression r(QRegularExpression::anchoredPattern(u"[0-9a-f]{64}"_s));
    return r.match(id).hasMatch();
}

// The file name comes from another person: its extension is kept only when it is a plain one
// of the kinds people exchange (a ".desktop" file or a script opened by the system's handler
// would run), else the extension of its type, else none.
QString extensaoDoAnexo(const QString& nome, const QString& mime) {
    // Lower case without the dot, as the lookup below expects. Whatever is not listed falls
    // through to the declared type.
    static const QSet<QString> aceitas = {
        u"png"_s,  u"jpg"_s, u"jpeg"_s, u"gif"_s, u"webp"_s, u"bmp"_s, u"heic"_s, u"pdf"_s,
        u"txt"_s,  u"md"_s,  u"csv"_s,  u"tsv"_s, u"json"_s, u"doc"_s, u"docx"_s, u"xls"_s,
        u"xlsx"_s, u"ppt"_s, u"pptx"_s, u"odt"_s, u"ods"_s,  u"odp"_s, u"rtf"_s,  u"zip"_s,
        u"mp3"_s,  u"mp4"_s, u"m4a"_s,  u"wav"_s, u"ogg"_s,  u"mov"_s, u"webm"_s,
    };
    static const QHash<QString, QString> doTipo = {
        {u"image/png"_s, u"png"_s},
        {u"image/jpeg"_s, u"jpg"_s},
        {u"image/gif"_s, u"gif"_s},
        {u"image/webp"_s, u"webp"_s},
        {u"application/pdf"_s, u"pdf"_s},
        {u"text/plain"_s, u"txt"_s},
        {u"text/markdown"_s, u"md"_s},
        {u"text/csv"_s, u"csv"_s},
        {u"application/json"_s, u"json"_s},
        {u"application/zip"_s, u"zip"_s},
        {u"application/vnd.openxmlformats-officedocument.wordprocessingml.document"_s, u"docx"_s},
        {u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"_s, u"xlsx"_s},
        {u"application/vnd.openxmlformats-officedocument.presentationml.presentation"_s, u"pptx"_s},
    };
    static const QRegularExpression simples(QRegularExpression::anchoredPattern(u"[a-z0-9]{1,8}"_s));
    const QString base = miniaturas_compartilhadas::_nomeSeguro(nome);
    const qsizetype ponto = base.lastIndexOf(u'.');
    // A dot in first place starts a hidden name, not an extension, so ".png" gives none.
    // "Foto.JPG" gives "jpg".
    const QString daqui = ponto > 0 ? base.mid(ponto + 1).toLower() : QString();
    if (simples.match(daqui).hasMatch() && aceitas.contains(daqui)) return u"."_s + daqui;
    // "nota.desktop" declared as application/pdf becomes ".pdf". The type must match whole, so
    // "text/plain; charset=utf-8" finds nothing and the file gets no extension.
    const QString doMime = doTipo.value(mime.trimmed().toLower());
    return doMime.isEmpty() ? QString() : u"."_s + doMime;
}

// Nome and mime are what the sender declared and serve for display and for choosing the extension.
// The file on disk is named by arquivo alone.
struct Anexo {
    QString id;
    QString nome;
    QString mime;
    QString arquivo; // the id and its extension
};

// Keeps the order of the message and skips items that are not objects or whose id is not 64
// lower-case hexadecimal digits. A missing or malformed list gives an empty result.
QList<Anexo> anexosDe(const Json& rm) {
    QList<Anexo> anexos;
    const Json* lista = json::campo(rm, "anexos");
    if (!lista || !lista->is_array()) return anexos;
    for (const Json& item : *lista) {
        if (!item.is_object()) continue;
        Anexo a;
        a.id = textoDe(item, "id");
        if (!idDeAnexo(a.id)) continue;
        // The defaults stand in only for a missing field. With both missing the file gets no
        // extension, since neither "arquivo" nor the generic type leads to one.
        a.nome = json::campo(item, "nome") ? textoDe(item, "nome") : u"arquivo"_s;
        a.mime = json::campo(item, "tipo") ? textoDe(item, "tipo") : u"application/octet-stream"_s;
        a.arquivo = a.id + extensaoDoAnexo(a.nome, a.mime);
        anexos << a;
    }
    return anexos;
}

QString pastaDosAnexos() {
    return QDir(pastas::suporteDoApp()).filePath(kPastaDosAnexos);
}

// On a worker: the size of the file already there when its bytes are the attachment's (a file
// cut short or changed is downloaded again), else none.
std::optional<qint64> tamanhoGuardado(const QString& arquivo, const QString& id) {
    try {
        // The folder is created from its parent first, because the next object is rooted inside
        // it.
        nucleo::Cerca(pastas::suporteDoApp()).criarPastas(kPastaDosAnexos);
        const nucleo::Cerca cerca(pastaDosAnexos());
        if (!cerca.existe(arquivo)) return std::nullopt;
        const QByteArray bytes = cerca.ler(arquivo, miniaturas_compartilhadas::kMaiorAnexo);
        if (cifra::sha256Hex(bytes) != id) return std::nullopt;
        return bytes.size();
    } catch (const std::exception&) {
        // A read error is treated like an absent file: the caller downloads the attachment again.
        return std::nullopt;
    }
}

// Coroutines of their own, not lambdas (core/base/gcc12.h).
QCoro::Task<std::optional<download_limitado::PedidoDeDownload>>
pedidoPronto(download_limitado::PedidoDeDownload p) {
    co_return p;
}

QCoro::Task<bool> osBytesDoId(std::function<bool()> aindaValido, QString id, QByteArray bytes) {
    // Validity comes first, so a download no longer wanted is refused without hashing its bytes.
    co_return aindaValido() && cifra::sha256Hex(bytes) == id;
}

// Images become image parts. Anything else becomes a document marked as not read, with the reason
// beside it, and carries the size that an image part does not take.
ContentPart parteDoAnexo(const Anexo& a, const QString& caminho, qint64 tamanho) {
    if (a.mime.startsWith(u"image/"_s)) {
        models::OpcoesDaImagem opcoes;
        opcoes.nome = a.nome;
        return ContentPart::image(a.mime, caminho, opcoes);
    }
    ContentPart::Campos c;
    c.type = u"doc"_s;
    c.path = caminho;
    c.mime = a.mime;
    c.nome = a.nome;
    c.tamanho = tamanho;
    c.lido = false;
    c.motivo = u"arquivo de outra pessoa da conversa"_s;
    return ContentPart(c);
}

} // namespace

// Non-objects are dropped, the rest is cleaned together for this room, and each result is parsed
// by itself, so one that fails to parse does not take the others with it.
QList<AcaoDaIa> ChatCompartilhado::_acoesDe(const Json& extra, const QString& sala) {
    QList<AcaoDaIa> acoes;
    const Json* lista = json::campo(extra, "acoes");
    if (!lista || !lista->is_array()) return acoes;
    QList<Json> mapas;
    for (const Json& a : *lista)
        if (a.is_object()) mapas << a;
    for (const Json& limpa : miniaturas_compartilhadas::limparAcoesCompartilhadas(mapas, sala)) {
        try {
            acoes << AcaoDaIa::fromJson(limpa);
        } catch (const std::exception&) {
            // An unreadable action is left out.
        }
    }
    return acoes;
}

// Compares paths only and does not look at the disk. An attachment that an earlier download left
// out has no part in the local message, so it is reported here again.
bool ChatCompartilhado::_faltamAnexos(const Message& local, const Json& rm) {
    QSet<QString> presentes;
    for (const ContentPart& p : local.parts)
        if (p.path()) presentes.insert(QDir::cleanPath(*p.path()));
    // Both sides pass through cleanPath, so a different spelling of the same path does not count
    // as missing.
    const QDir pasta(pastaDosAnexos());
    for (const Anexo& a : anexosDe(rm))
        if (!presentes.contains(QDir::cleanPath(pasta.filePath(a.arquivo)))) return true;
    return false;
}

// Two kinds of incomplete result differ here. Once aindaValido turns false the whole list is
// discarded, while an attachment that fails by itself is skipped and the others are returned.
QCoro::Task<QList<ContentPart>> ChatCompartilhado::_anexosRecebidos(QString sala, Json rm,
                                                                    std::function<bool()> aindaValido) {
    QList<ContentPart> partes;
    const QList<Anexo> anexos = anexosDe(rm);
    // A message without attachments ends here, before the credential is read.
    if (!aindaValido() || anexos.isEmpty()) co_return partes;
    auto lendo = EquipeApi::credencial();
    const std::optional<EquipeApi::Credencial> credencial = co_await std::move(lendo);
    if (!credencial || !aindaValido()) co_return partes;
    const QDir pasta(pastaDosAnexos());
    for (const Anexo& a : anexos) {
        if (!aindaValido()) co_return {};
        const QString caminho = pasta.filePath(a.arquivo);
        // Reading and hashing the stored file can be slow, so it runs on a worker. A match avoids
        // the download altogether.
        auto conferindo = nucleo::executar(
            [arquivo = a.arquivo, id = a.id](nucleo::Andamento&) { return tamanhoGuardado(arquivo, id); });
        std::optional<qint64> tamanho = co_await std::move(conferindo);
        if (!aindaValido()) co_return {};
        if (!tamanho) {
            // https only (clear http to this machine alone), at most 4 MiB through the bounded
            // reader, and only the bytes the id names.
            const QString referencia = u"/zu/equipe/sala/"_s + sala + u"/anexo?id="_s + a.id;
            const std::optional<QUrl> endereco =
                miniaturas_compartilhadas::enderecoDaMidiaCompartilhada(referencia, credencial->baseUrl);
            // No address came out of the reference and the base URL, so no request is made and the
            // key is not sent.
            if (!endereco) continue;
            download_limitado::PedidoDeDownload pedido;
            pedido.endereco = *endereco;
            pedido.cabecalhos = {{"Authorization", "Bearer " + credencial->chave.toUtf8()}};
            pedido.limite = miniaturas_compartilhadas::kMaiorAnexo;
            download_limitado::Conferencias conferencias;
            // The same condition is tested as the data arrives and again with the complete bytes,
            // where the hash must also equal the id.
            conferencias.aCadaPedaco = aindaValido;
            conferencias.noFim = [aindaValido, id = a.id](QByteArray bytes) {
                return osBytesDoId(aindaValido, id, std::move(bytes));
            };
            // The request is copied into the closure, and pedidoPronto takes its own copy, so
            // neither depends on variables of this loop.
            std::function<QCoro::Task<std::optional<download_limitado::PedidoDeDownload>>()> preparar =
                [pedido] { return pedidoPronto(pedido); };
            auto baixando = download_limitado::baixar(std::move(preparar), std::move(conferencias),
                                                      kPrazoDoAnexoMs, nullptr);
            const std::optional<QByteArray> bytes = co_await std::move(baixando);
            if (!aindaValido()) co_return {};
            if (!bytes) continue; // left out now, tried again by a later update
            try {
                // Whole or not at all: a temporary renamed over the name, so a failure midway
                // never leaves a cut file that would be taken for the attachment.
                auto gravando = nucleo::executar([arquivo = a.arquivo, b = *bytes](nucleo::Andamento&) {
                    nucleo::OpcoesDeGravacao opcoes;
                    // Octal mode: read and write for the file's owner, nothing for group or
                    // others.
                    opcoes.modo = 0600;
                    nucleo::Cerca(pastaDosAnexos()).gravar(arquivo, b, opcoes);
                    return b.size();
                });
                // From here the size is known whether the file was found or just written, and the
                // part below relies on that.
                tamanho = co_await std::move(gravando);
            } catch (const std::exception& e) {
                qDebug().noquote() << u"[equipe] anexo não guardado: "_s + QString::fromUtf8(e.what());
                // The bytes were good but could not be stored. Without a file the part would point
                // nowhere, so the attachment is left out.
                continue;
            }
            if (!aindaValido()) co_return {};
        }
        partes << parteDoAnexo(a, caminho, *tamanho);
    }
    co_return partes;
}

// ---- the media of an answer written here

struct MidiasDaResposta::Estado {
    // The state is held by shared_ptr, so a publication still running keeps it alive after its
    // MidiasDaResposta is gone.
    std::unique_ptr<MiniaturasCompartilhadas> publicador;
    // The last set published with success. It stays empty until the first one and is not cleared
    // by a later failure.
    std::optional<Json> acoes;
    // Allows one publication at a time; preparar gives up when it is set, while finais waits.
    bool publicando = false;
    espera_com_prazo::Gatilho terminou;
};

namespace {

QCoro::Task<bool> sessaoDe(std::function<bool()> atual) {
    co_return atual();
}

Json publicas(const QList<Json>& mapas) {
    Json acoes = Json::array();
    // Tool outputs, diffs and details reach every participant: never a secret.
    for (const Json& m : mapas)
        acoes.push_back(RedatorDeSegredos::jsonRedigido(m));
    return acoes;
}

// The caller sets publicando before starting this. It is cleared here after success and failure
// alike, since a flag left set would block preparar and keep finais waiting.
QCoro::Task<> publicar(std::shared_ptr<MidiasDaResposta::Estado> e, QList<AcaoDaIa> acoes) {
    try {
        auto publicando = e->publicador->acoes(std::move(acoes));
        const QList<Json> mapas = co_await std::move(publicando);
        // Assigned only after the whole list was published and redacted, so readers see either the
        // previous set or the complete new one.
        e->acoes = publicas(mapas);
    } catch (const std::exception& erro) {
        // The pulse sends the previous actions; the next tick tries again.
        qDebug().noquote() << u"[equipe] mídias da resposta: "_s + QString::fromUtf8(erro.what());
    }
    // Cleared before the signal, so that a waiter in finais finds the turn free when it tests
    // again.
    e->publicando = false;
    Q_EMIT e->terminou.disparou();
}

} // namespace

// Gives a null pointer when there is no credential or the answer stopped being current while it
// was read, so callers must test the result.
QCoro::Task<std::unique_ptr<MidiasDaResposta>>
MidiasDaResposta::abrir(QString sala, QString fid, std::function<bool()> atual,
                        MiniaturasCompartilhadas::Opcoes::BaixarCapa baixarCapa) {
    auto lendo = EquipeApi::credencial();
    const std::optional<EquipeApi::Credencial> credencial = co_await std::move(lendo);
    if (!credencial || !atual()) co_return std::unique_ptr<MidiasDaResposta>();
    MiniaturasCompartilhadas::Opcoes opcoes;
    opcoes.baixarCapa = std::move(baixarCapa);
    // The publisher receives `atual` wrapped as a coroutine and can ask again later whether the
    // session still holds.
    auto publicador = std::make_unique<MiniaturasCompartilhadas>(
        credencial->baseUrl, credencial->chave, [atual] { return sessaoDe(atual); }, fid, sala,
        std::move(opcoes));
    co_return std::make_unique<MidiasDaResposta>(std::move(publicador));
}

MidiasDaResposta::MidiasDaResposta(std::unique_ptr<MiniaturasCompartilhadas> publicador)
    : _e(std::make_shared<Estado>()) {
    _e->publicador = std::move(publicador);
}

// Closes the publisher without waiting for a running publication, which ends by itself on its own
// hold of the state.
MidiasDaResposta::~MidiasDaResposta() {
    fechar();
}

// Called repeatedly while the answer is being written. If a publication is running, this call's
// actions are not stored; a later call brings the newer list.
void MidiasDaResposta::preparar(const Message& viva) {
    if (_e->publicando || viva.acoes.isEmpty()) return;
    _e->publicando = true;
    assincrono::soltar(publicar(_e, viva.acoes), u"[equipe] mídias: "_s);
}

// Does not wait for a running publication. The reference points into the shared state and its
// content changes when the next publication succeeds, so copy it to keep it.
const std::optional<Json>& MidiasDaResposta::acoes() const {
    return _e->acoes;
}

// Publishes the final actions after any running publication has ended, so an older list cannot
// overwrite them.
QCoro::Task<Json> MidiasDaResposta::finais(QList<AcaoDaIa> acoes) {
    // A local hold on the state, because this object may be destroyed during the waits below.
    const std::shared_ptr<Estado> e = _e;
    // Tested again after each wake, since another waiter may have taken the turn first.
    while (e->publicando)
        co_await espera_com_prazo::proximo(e->terminou);
    // An answer that ends without actions gives an empty array, even if preparar had published
    // some along the way.
    if (acoes.isEmpty()) co_return Json::array();
    e->publicando = true;
    auto publicando = publicar(e, std::move(acoes));
    co_await std::move(publicando);
    // If this publication failed, the last set from preparar is returned; if there was none, an
    // empty array.
    co_return e->acoes.value_or(Json::array());
}

// The destructor calls this too, so the publisher can be closed twice.
void MidiasDaResposta::fechar() {
    _e->publicador->fechar();
}
