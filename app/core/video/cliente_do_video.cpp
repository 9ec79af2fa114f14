/*
 * Talks to the house server about generated videos and puts finished files on disk. An id is
 * checked first, then the provider's access is looked up, and `pedir` sends one request with the
 * headers of `_cabecalhos`. State, cancel and retry go through `_json`, which sorts the answer
 * into a record, a failure record or none. `baixar` and `capa` write files instead, and a file
 * already there answers without a request. Those files are the only thing kept from one call to
 * the next.
 */
#include "core/video/cliente_do_video.h"

#include "core/base/erros.h"
#include "core/portas/conta_de_sync.h"
#include "core/rede/transport_http.h"
#include "core/video/video_gerado.h"
#include "sync/zu_sync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QUrl>
#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kLimiteDoJsonMs = 30'000;
constexpr qint64 kLimiteDoArquivoMs = 180'000;

// Ids that pass `idSeguro` hold only characters that percent-encoding leaves alone ("ab_1-2" stays
// "ab_1-2"), so the file name and the request path carry the same text.
QString segmento(const QString& id) {
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

// The parameters are taken by value because a coroutine keeps them in its frame; references to the
// caller's temporaries could dangle once the request suspends.
QCoro::Task<std::pair<int, QByteArray>> pedir(ClienteDoVideo::Acesso acesso, QByteArray metodo,
                                              QString caminho, qint64 limiteMs,
                                              std::shared_ptr<CancelamentoDaResposta> cancelamento) {
    const bool post = metodo == "POST";
    transport::PedidoHttp pedido(QUrl(acesso.base + caminho), metodo);
    for (const auto& [nome, valor] : ClienteDoVideo::_cabecalhos(acesso, post))
        pedido.definirCabecalho(nome, valor);
    // The endpoints called with POST take no arguments, yet the request declares JSON, so an empty
    // object is sent to match that header.
    if (post) pedido.corpo = "{}";
    pedido.limiteCabecalhoMs = limiteMs;
    pedido.cancelamento = std::move(cancelamento);
    // The client is passed on by reference, so this local must live until the request ends;
    // awaiting inside the function, rather than returning the inner task, keeps it alive.
    auto cliente = transport::newClient();
    const QString textoDoLimite = u"O servidor de vídeo demorou demais para responder."_s;
    co_return co_await zu_sync::pedirComLimite(*cliente, std::move(pedido), limiteMs, textoDoLimite);
}

// Written whole and flushed, then moved over the video's name: the video file is only
// ever complete.
void gravarVideo(const QString& destino, const QByteArray& bytes) {
    // The temporary sits beside the target because rename works only within one file system.
    // Truncating it on opening discards what an interrupted download left there.
    const QString temporario = destino + u".tmp"_s;
    QFile f(temporario);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ErroDeEstado(u"não abri "_s + temporario + u": "_s + f.errorString());
    // A short write counts as a failure too. The flush hands Qt's own buffer to the system,
    // without which the fsync below would not cover the last bytes.
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw ErroDeEstado(u"não gravei "_s + temporario + u": "_s + f.errorString());
    ::fsync(f.handle());
    f.close();
    // POSIX rename replaces an existing target in one step, whereas QFile::rename refuses when the
    // target exists.
    if (std::rename(QFile::encodeName(temporario).constData(), QFile::encodeName(destino).constData()) != 0)
        throw ErroDeEstado(u"não movi "_s + temporario + u" para "_s + destino);
}

} // namespace

const ClienteDoVideo& ClienteDoVideo::instancia() {
    static const ClienteDoVideo cliente;
    return cliente;
}

QString ClienteDoVideo::caminhoDoVideo(const QString& id) {
    return QDir(video_gerado::pastaDosVideosGerados()).filePath(id + u".mp4"_s);
}

QString ClienteDoVideo::caminhoDaCapa(const QString& id) {
    return QDir(video_gerado::pastaDosVideosGerados()).filePath(id + u".webp"_s);
}

// An empty leftover counts as missing, so the next call fetches the file again instead of handing
// out nothing to play.
bool ClienteDoVideo::presente(const QString& caminho) {
    const QFileInfo info(caminho);
    return info.isFile() && info.size() > 0;
}

QCoro::Task<std::optional<ClienteDoVideo::Acesso>> ClienteDoVideo::acessoParaTeste() {
    app_state::ContaDeSync* conta = app_state::contaDeSync();
    const auto casa = conta ? conta->provedorDaCasa() : std::nullopt;
    if (!casa) co_return std::nullopt;
    QString base = casa->baseUrl.trimmed();
    // Request paths begin with "/", so a slash kept here would be doubled: "casa//" becomes
    // "casa", then "casa/zu/video/...".
    while (base.endsWith(u'/'))
        base.chop(1);
    const QString chave = co_await conta->chaveDoPerfil(casa->id);
    co_return Acesso{base, chave};
}

QList<QPair<QByteArray, QByteArray>> ClienteDoVideo::_cabecalhos(const Acesso& acesso, bool post) {
    QList<QPair<QByteArray, QByteArray>> h;
    // Without a key the header is left out altogether rather than sent as "Bearer " with nothing
    // after it.
    if (!acesso.chave.isEmpty())
        h.append(qMakePair(QByteArray("Authorization"), "Bearer " + acesso.chave.toUtf8()));
    h.append(qMakePair(QByteArray("X-Lumora-Client"), QByteArray("parlatro-zu")));
    if (post) h.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return h;
}

// An "error" object gives its "message", or an empty text when it has none; an "error" of another
// kind gives its own text form. A body of {} with status 404 gives {"falha": "HTTP 404", "status":
// 404}.
Json ClienteDoVideo::registroDeFalha(const Json& corpo, int status) {
    QString falha;
    if (const Json* erro = json::campo(corpo, "error")) {
        if (erro->is_object()) {
            const Json* m = json::campo(*erro, "message");
            falha = m ? json::formaDeTexto(*m) : QString();
        } else {
            falha = json::formaDeTexto(*erro);
        }
    } else {
        // No "error" member: the status is all the server told.
        falha = u"HTTP "_s + QString::number(status);
    }
    return Json{{"falha", json::js(falha)}, {"status", status}};
}

QCoro::Task<std::optional<Json>>
ClienteDoVideo::_json(QByteArray metodo, QString id, QString acao,
                      std::shared_ptr<CancelamentoDaResposta> cancelamento) const {
    // Checked before anything else, so a refused id costs neither a provider lookup nor a request.
    if (!video_gerado::idSeguro(id)) co_return std::nullopt;
    const auto acesso = co_await acessoParaTeste();
    if (!acesso) co_return std::nullopt;
    const QString caminho = u"/zu/video/"_s + segmento(id) + acao;
    const auto [status, corpo] = co_await pedir(*acesso, metodo, caminho, kLimiteDoJsonMs, cancelamento);
    // The body is parsed before the status is looked at, so an error page that is not JSON raises
    // here instead of becoming a failure record. A JSON array parses but gives none.
    const Json valor = json::ler(corpo);
    if (!valor.is_object()) co_return std::nullopt;
    if (status < 400) co_return valor;
    co_return registroDeFalha(valor, status);
}

QCoro::Task<std::optional<Json>>
ClienteDoVideo::estado(QString id, std::shared_ptr<CancelamentoDaResposta> cancelamento) const {
    const QString acao;
    co_return co_await _json("GET", std::move(id), acao, std::move(cancelamento));
}

// No cancellation handle is passed, so once sent this ends with an answer, a failure or the 30 s
// limit.
QCoro::Task<std::optional<Json>> ClienteDoVideo::cancelar(QString id) const {
    const QString acao = u"/cancelar"_s;
    co_return co_await _json("POST", std::move(id), acao, nullptr);
}

QCoro::Task<std::optional<Json>> ClienteDoVideo::repetir(QString id) const {
    const QString acao = u"/repetir"_s;
    co_return co_await _json("POST", std::move(id), acao, nullptr);
}

QCoro::Task<std::optional<QString>>
ClienteDoVideo::baixar(QString id, std::optional<QString> idDaBiblioteca,
                       std::shared_ptr<CancelamentoDaResposta> cancelamento) const {
    if (!video_gerado::idSeguro(id)) co_return std::nullopt;
    const auto acesso = co_await acessoParaTeste();
    // The provider is asked for before the disk is looked at, so without one even a video already
    // downloaded gives none.
    if (!acesso) co_return std::nullopt;
    const QString destino = caminhoDoVideo(id);
    if (presente(destino)) co_return destino;

    // Named before each co_await (see core/base/gcc12.h).
    const QString doTrabalho = u"/zu/video/"_s + segmento(id) + u"/arquivo"_s;
    auto resposta = co_await pedir(*acesso, "GET", doTrabalho, kLimiteDoArquivoMs, cancelamento);
    // An absent library id becomes an empty text, which `idSeguro` refuses, so one check covers
    // both a missing and an unacceptable id.
    const QString biblioteca = idDaBiblioteca.value_or(QString());
    // Only a 200 with content will do: an error's JSON body must not be saved as a video. A
    // connection failure or a timeout raises above and skips the library attempt.
    const bool serve = resposta.first == 200 && !resposta.second.isEmpty();
    if (!serve && video_gerado::idSeguro(biblioteca)) {
        const QString daBiblioteca = u"/zu/library/files/"_s + segmento(biblioteca);
        resposta = co_await pedir(*acesso, "GET", daBiblioteca, kLimiteDoArquivoMs, cancelamento);
    }
    // Judges whichever answer came last: the library's if it was asked, else the job's own.
    if (resposta.first != 200 || resposta.second.isEmpty()) co_return std::nullopt;
    gravarVideo(destino, resposta.second);
    // Fetched once the video is in place. The result is ignored and `capa` swallows its
    // exceptions, so a missing cover does not fail the download.
    co_await capa(id, cancelamento);
    co_return destino;
}

QCoro::Task<std::optional<QString>>
ClienteDoVideo::capa(QString id, std::shared_ptr<CancelamentoDaResposta> cancelamento) const {
    if (!video_gerado::idSeguro(id)) co_return std::nullopt;
    const QString destino = caminhoDaCapa(id);
    // Unlike in `baixar`, the disk comes before the provider, so a cover already stored is found
    // without a configured house.
    if (presente(destino)) co_return destino;
    // The lookup and the request are both inside, so a dropped connection, a timeout or a
    // cancelled request ends as no cover.
    try {
        const auto acesso = co_await acessoParaTeste();
        if (!acesso) co_return std::nullopt;
        const QString caminho = u"/zu/video/"_s + segmento(id) + u"/capa"_s;
        const auto [status, corpo] = co_await pedir(*acesso, "GET", caminho, kLimiteDoJsonMs, cancelamento);
        if (status != 200 || corpo.isEmpty()) co_return std::nullopt;
        QFile f(destino);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(corpo) != corpo.size() ||
            !f.flush())
            co_return std::nullopt;
        ::fsync(f.handle());
        co_return destino;
    } catch (...) {
        co_return std::nullopt;
    }
}
