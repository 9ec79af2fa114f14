// Image generation through the OpenAI-compatible images endpoint.

#include "core/base/relogio.h"
#include "core/registros/status_de_geracao.h"
#include "llm/openai_compat.h"
#include "llm/transport_fluxo.h"

#include <QNetworkAccessManager>

namespace {

// The texts repeat limits set in openai_compat.h: 3 minutes is kLimiteDaGeracaoMs (180,000 ms) and
// 20 MB is kMaximoDaImagem (20 × 1024 × 1024 = 20,971,520 bytes). A change to either constant has
// to be carried over here by hand.
const char16_t kDemorou[] = u"A geração de imagem demorou mais de 3 minutos e foi interrompida.";
const char16_t kNaoBaixou[] = u"A imagem gerada não terminou de baixar.";
const char16_t kGrandeDemais[] = u"A imagem gerada ultrapassa 20 MB.";
const char16_t kResultadoGrande[] = u"O resultado da imagem ultrapassa o limite.";
const char16_t kEventoInvalido[] = u"Evento da imagem inválido.";

LlmException falha(const char16_t* texto) {
    return LlmException(QString::fromUtf16(texto));
}

// sendOrThrow's own head time-out, which each caller here words for itself.
bool ehLimiteDaCabeca(const LlmException& e) {
    // The match needs no status, no tipo and exactly that text, so an HTTP error from the provider
    // keeps its own message.
    return !e.status && !e.tipo && e.mensagem == QStringView(transport::kTextoDemorouDemais);
}

// True for the JSON literal true alone: a missing key, the number 1 or the string "true" all give
// false.
bool verdadeiro(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return v && v->is_boolean() && v->get<bool>();
}

// Aborts a response when its time is up; `esgotou` tells a time-out from other failures.
class Prazo {
public:
    // The handler keeps a reference to the response and to this object, so a Prazo must be
    // destroyed before the response it watches. The flag is set before the abort, so whoever
    // catches the failed read already sees esgotou() as true.
    Prazo(transport::RespostaHttp& resposta, qint64 ms) {
        QObject::connect(&_temporizador, &relogio::Temporizador::disparou, [this, &resposta] {
            _esgotou = true;
            resposta.abortar();
        });
        // A budget already spent comes in negative, e.g. 120,000 − 120,500 = −500, and is raised
        // to 0 so the timer is started with no wait.
        _temporizador.iniciar(std::max<qint64>(ms, 0));
    }
    bool esgotou() const { return _esgotou; }

private:
    relogio::Temporizador _temporizador;
    bool _esgotou = false;
};

// The house server's event stream: "generation" statuses, then one "result".
QCoro::Task<Json> resultadoDoFluxo(transport::RespostaHttp& resposta,
                                   const OpenAiCompat::AoProgressoDaImagem& aoProgresso, bool daCasa) {
    transport::DivisorDeLinhas divisor;
    qint64 bytes = 0;
    QString evento;
    QStringList dados;
    qint64 caracteres = 0;
    std::optional<Json> resultado;

    // One line; true once the result is in.
    auto linha = [&](const QString& l) -> bool {
        // The name is read before the size check because it picks the limit. "event: result"
        // becomes "result" and raises the allowance from 65,536 to 29,360,128 for the lines that
        // follow; data lines sent ahead of their "event:" line are held to the smaller one.
        if (l.startsWith(u"event:")) evento = l.mid(6).trimmed();
        if (!l.isEmpty()) {
            // Every non-empty line counts towards the event's size, comments and unknown fields
            // included, not just the data kept.
            caracteres += l.size();
            const qint64 maximo =
                evento == u"result" ? OpenAiCompat::kMaximoDoResultado : OpenAiCompat::kMaximoDeOutroEvento;
            if (caracteres > maximo) throw falha(kEventoInvalido);
            if (l.startsWith(u"data:")) {
                QString d = l.mid(5);
                qsizetype i = 0;
                while (i < d.size() && d.at(i).isSpace())
                    ++i;
                dados << d.mid(i);
            }
            return false;
        }
        // An empty line ends the event.
        if (!dados.isEmpty()) {
            const auto valor = json::tentarLer(dados.join(u'\n'));
            if (!valor) throw falha(kEventoInvalido);
            // A status that cannot be normalised, or that is not an image status from the house
            // GPUs, is skipped silently: progress is optional and must not fail the generation.
            if (evento == u"generation") {
                if (const Json* g = json::campo(*valor, "generation"))
                    if (auto status = geracao_midia::normalizarGeracaoMidia(*g))
                        if (json::qs((*status)["kind"]) == u"image" &&
                            json::qs((*status)["provenance"]) == u"house_gpu" && aoProgresso)
                            aoProgresso(*status);
            } else if (evento == u"result") {
                const Json* st = json::campo(*valor, "status");
                const Json* r = json::campo(*valor, "result");
                // The range is checked on the 64-bit value, before the narrowing to int below, so
                // a huge number cannot wrap round into a valid status.
                if (!st || !st->is_number_integer() || !r || !r->is_object() || st->get<qint64>() < 100 ||
                    st->get<qint64>() > 599)
                    throw LlmException(QStringLiteral("Resultado da imagem inválido."));
                const int status = int(st->get<qint64>());
                // The stream itself was answered with a status up to 399, so a generation that
                // fails later reports its error inside the event. It is thrown as if it were the
                // HTTP status of the reply.
                if (status > 399) throw LlmException::http(status, json::texto(*r), daCasa);
                resultado = *r;
            }
        }
        // Runs for unknown events too; otherwise their name, data and size would leak into the
        // next event.
        evento.clear();
        dados.clear();
        caracteres = 0;
        return resultado.has_value();
    };

    QCORO_FOREACH(const QByteArray& pedaco, resposta.pedacos()) {
        bytes += pedaco.size();
        // This cap is on the whole stream, progress included, while the one in the lambda is per
        // event. An image of 20,971,520 bytes takes 27,962,028 characters in Base64, which leaves
        // 1,398,100 bytes for everything else.
        if (bytes > OpenAiCompat::kMaximoDoResultado) throw falha(kResultadoGrande);
        // Returns at the blank line that closes the result, without waiting for the server to end
        // the stream.
        for (const QString& l : divisor.alimentar(pedaco))
            if (linha(l)) co_return *resultado;
    }
    // Lines still held by the splitter are read last. An event counts only once its blank line is
    // seen, so a result cut off before it ends in the exception below.
    for (const QString& l : divisor.terminar())
        if (linha(l)) co_return *resultado;
    throw LlmException(QStringLiteral("A geração terminou sem um resultado confirmado."));
}

// A plain reply, capped like the stream so a provider cannot exhaust memory.
QCoro::Task<Json> resultadoSimples(transport::RespostaHttp& resposta, bool daCasa) {
    QByteArray corpo;
    QCORO_FOREACH(const QByteArray& pedaco, resposta.pedacos()) {
        corpo += pedaco;
        if (corpo.size() > OpenAiCompat::kMaximoDoResultado) throw falha(kResultadoGrande);
    }
    // Decoded in one go after the last chunk, since a multi-byte character may be split between
    // two chunks.
    const QString texto = QString::fromUtf8(corpo);
    // Tested before the JSON is parsed, so that an error page that is not JSON still gives the
    // HTTP error.
    if (resposta.status() > 399) throw LlmException::http(resposta.status(), texto, daCasa);
    const auto lido = json::tentarLer(texto);
    if (!lido || !lido->is_object())
        throw LlmException(QStringLiteral("O provedor devolveu uma imagem em formato inválido."));
    co_return *lido;
}

// The image at an https address: at most 20 MB, within the download limit.
QCoro::Task<QByteArray> baixar(QUrl url, QByteArray versao, bool daCasa) {
    auto cliente = transport::newClient();
    // The address comes from the provider's answer and may belong to another host, so the request
    // gets just these two headers and not the API key.
    transport::PedidoHttp pedido(url);
    pedido.definirCabecalho("Accept", "image/*");
    pedido.definirCabecalho("User-Agent", "ChatLumoraIA/" + versao);
    pedido.limiteCabecalhoMs = OpenAiCompat::kLimiteDoDownloadMs;
    const qint64 inicio = relogio::agoraMs();
    std::unique_ptr<transport::RespostaHttp> resposta;
    try {
        resposta = co_await transport::sendOrThrow(*cliente, std::move(pedido));
    } catch (const LlmException& e) {
        if (ehLimiteDaCabeca(e)) throw falha(kNaoBaixou);
        throw;
    }
    // The rest of the same limit covers the body, so a stalled download ends too.
    Prazo prazo(*resposta, OpenAiCompat::kLimiteDoDownloadMs - (relogio::agoraMs() - inicio));
    try {
        if (resposta->status() > 399) {
            const QByteArray corpo = co_await resposta->corpo();
            throw LlmException(LlmTransport::humanError(resposta->status(), QString::fromUtf8(corpo), daCasa),
                               resposta->status());
        }
        // An announced size over the limit is refused before any of the body is read. With the
        // header missing or unreadable, ok is false and the count in the loop decides.
        bool ok = false;
        const qint64 anunciado = resposta->cabecalho("content-length").trimmed().toLongLong(&ok);
        if (ok && anunciado > OpenAiCompat::kMaximoDaImagem) throw falha(kGrandeDemais);
        QByteArray imagem;
        QCORO_FOREACH(const QByteArray& pedaco, resposta->pedacos()) {
            imagem += pedaco;
            if (imagem.size() > OpenAiCompat::kMaximoDaImagem) throw falha(kGrandeDemais);
        }
        if (imagem.isEmpty()) throw LlmException(QStringLiteral("A imagem gerada veio vazia."));
        co_return imagem;
    } catch (const LlmException&) {
        // A time-out shows up as a failed read, so the flag is asked first and its wording
        // replaces the read's own error.
        if (prazo.esgotou()) throw falha(kNaoBaixou);
        throw;
    }
}

} // namespace

QCoro::Task<Json> OpenAiCompat::_resultadoDaImagem(transport::RespostaHttp& resposta,
                                                   AoProgressoDaImagem aoProgresso, qint64 limiteMs,
                                                   bool daCasa) {
    Prazo prazo(resposta, limiteMs);
    try {
        // All three must hold: a server that was asked for progress may still answer with plain
        // JSON or an error body, and both go to resultadoSimples. "contains" also accepts a type
        // followed by parameters, such as "; charset=utf-8".
        const bool fluxo =
            aoProgresso && resposta.status() <= 399 &&
            QString::fromUtf8(resposta.cabecalho("content-type")).toLower().contains(u"text/event-stream");
        Json resultado;
        if (fluxo)
            resultado = co_await resultadoDoFluxo(resposta, aoProgresso, daCasa);
        else
            resultado = co_await resultadoSimples(resposta, daCasa);
        co_return resultado;
    } catch (const LlmException&) {
        if (prazo.esgotou()) throw falha(kDemorou);
        throw;
    }
}

QCoro::Task<ImagemGerada> OpenAiCompat::gerarImagem(QString apiKey, QString modelo, QString descricao,
                                                    ProviderProfile perfil, QString tamanho,
                                                    AoProgressoDaImagem aoProgresso) {
    descricao = descricao.trimmed();
    if (descricao.isEmpty()) throw LlmException(QStringLiteral("A descrição da imagem veio vazia."));
    const bool casa = ehServidorDaCasa(perfil);
    // The progress stream is the house server's own; nobody else is asked for it.
    if (!casa) aoProgresso = nullptr;
    // All of this object that is needed is taken before the first wait.
    const Cabecalhos cabecalhos = headersParaTeste(apiKey, perfil, bool(aoProgresso));
    const QByteArray versao = _versao.toUtf8();

    Json corpo = Json::object();
    corpo["model"] = json::utf8(modelo);
    corpo["prompt"] = json::utf8(descricao);
    // A blank size is left out of the body rather than sent as an empty string.
    if (const QString t = tamanho.trimmed(); !t.isEmpty()) corpo["size"] = json::utf8(t);

    auto cliente = transport::newClient();
    transport::PedidoHttp pedido(QUrl(transport::baseSemBarra(perfil.baseUrl) + u"/images/generations"),
                                 "POST");
    for (const auto& [nome, valor] : cabecalhos)
        pedido.definirCabecalho(nome, valor);
    pedido.corpo = json::bytes(corpo);
    pedido.limiteCabecalhoMs = kLimiteDaGeracaoMs;
    const qint64 inicio = relogio::agoraMs();
    std::unique_ptr<transport::RespostaHttp> resposta;
    try {
        resposta = co_await transport::sendOrThrow(*cliente, std::move(pedido));
    } catch (const LlmException& e) {
        if (ehLimiteDaCabeca(e)) throw falha(kDemorou);
        throw;
    }
    // Head and body share one limit: if the head took 170,000 ms, the body has 10,000 ms left.
    const qint64 restante = kLimiteDaGeracaoMs - (relogio::agoraMs() - inicio);
    if (restante <= 0) throw falha(kDemorou);
    const Json resultado = co_await _resultadoDaImagem(*resposta, aoProgresso, restante, casa);
    // The result is a value of its own, so the reply can be released before a download begins.
    resposta.reset();

    // Just the first entry of "data" is used. The pointers taken from here on point into
    // resultado, which must stay unchanged until they are no longer needed.
    const Json* dados = json::campo(resultado, "data");
    if (!dados || !dados->is_array() || dados->empty() || !dados->at(0).is_object())
        throw LlmException(QStringLiteral("O provedor não devolveu nenhuma imagem."));
    const Json& item = dados->at(0);
    ImagemGerada imagem;
    if (const Json* r = json::campo(item, "revised_prompt"))
        imagem.promptRevisado = json::formaDeTexto(*r).trimmed();
    // One flag set to true is enough, on the image or on the whole reply.
    imagem.sensivel = verdadeiro(item, "sensitive") || verdadeiro(item, "nsfw") ||
                      verdadeiro(item, "explicit") || verdadeiro(resultado, "sensitive");

    // Embedded Base64 wins over a URL. "base64" is looked up only when "b64_json" is not found; if
    // the text chosen is blank, the URL below is tried.
    const Json* b64 = json::campo(item, "b64_json");
    if (!b64) b64 = json::campo(item, "base64");
    if (const QString texto = b64 ? json::formaDeTexto(*b64).trimmed() : QString(); !texto.isEmpty()) {
        // Strict decoding: one character outside the alphabet, such as the colon of a "data:"
        // prefix, raises the error instead of yielding damaged bytes.
        auto decodificado =
            QByteArray::fromBase64Encoding(texto.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decodificado)
            throw LlmException(QStringLiteral("A imagem em Base64 devolvida pelo provedor está inválida."));
        imagem.bytes = std::move(*decodificado);
        co_return imagem;
    }

    const Json* urlJ = json::campo(item, "url");
    const QString endereco = urlJ ? json::formaDeTexto(*urlJ).trimmed() : QString();
    if (endereco.isEmpty())
        throw LlmException(QStringLiteral("O provedor não devolveu Base64 nem URL da imagem."));
    const QUrl url(endereco, QUrl::StrictMode);
    // Plain http, other schemes and addresses without a host are refused before any request is
    // made.
    if (!url.isValid() || url.scheme().toLower() != u"https" || url.host().isEmpty())
        throw LlmException(QStringLiteral("O provedor devolveu uma URL de imagem insegura."));
    // The download has a limit of its own, so the two phases together may take up to 180 + 120 =
    // 300 seconds.
    imagem.bytes = co_await baixar(url, versao, casa);
    co_return imagem;
}

QCoro::Task<ImagemGerada> OpenAiCompat::gerarImagemComProgresso(AoProgressoDaImagem aoProgresso,
                                                                QString apiKey, QString modelo,
                                                                QString descricao, ProviderProfile perfil,
                                                                QString tamanho) {
    if (!ehServidorDaCasa(perfil)) aoProgresso = nullptr;
    // Just a different argument order, with the callback first; failures from gerarImagem pass
    // through unchanged.
    ImagemGerada imagem = co_await gerarImagem(std::move(apiKey), std::move(modelo), std::move(descricao),
                                               std::move(perfil), std::move(tamanho), std::move(aoProgresso));
    co_return imagem;
}
