/*
 * Carries the inbox's requests to the account server and refuses work whose account context has
 * gone stale. A session pairs a captured account context with a generation number; requests and
 * downloads resolve their key from it and check it again after waiting. The generation, the cached
 * key, the shared HTTP client and the send queue are process-wide statics, reached through small
 * accessors. JSON requests leave in queue order, while downloads bypass the queue. Forgetting the
 * account advances the generation, which invalidates every session captured earlier.
 */
#include "mensagens/mensagens_api.h"

#include "mensagens/fila_de_saida.h"

#include "core/base/erros.h"
#include "core/base/json_fora.h"
#include "core/portas/conta_de_sync.h"
#include "core/rede/download_limitado.h"
#include "core/rede/transport_erro.h"
#include "core/rede/transport_http.h"
#include "core/texto/idioma.h"
#include "sync/zu_sync.h"

#include <QNetworkAccessManager>
#include <QUrl>
#include <QUrlQuery>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Stamped into each captured session and raised by `esquecer`. A session captured at 0 fails
// `atual` once this reads 1, even if the same account is still signed in.
qint64& geracao() {
    static qint64 g = 0;
    return g;
}

// Null before the first use and again after `esquecer`; `pedir` and `baixarMidia` create it on
// demand.
std::shared_ptr<QNetworkAccessManager>& clienteCompartilhado() {
    static std::shared_ptr<QNetworkAccessManager> c;
    return c;
}

// The key is stored with the whole session it was read for, so a lookup from another account or
// generation misses instead of getting the wrong key.
struct ChaveGuardada {
    SessaoDeMensagens sessao;
    QString chave;
};

// A single slot: storing the key of a new session replaces the previous one.
std::optional<ChaveGuardada>& chaveGuardada() {
    static std::optional<ChaveGuardada> c;
    return c;
}

int& leituras() {
    static int n = 0;
    return n;
}

// One queue for the whole process, so the sending order holds across conversations and accounts
// alike. `esquecer` leaves it in place.
FilaDeSaida& filaDeSaida() {
    static FilaDeSaida f;
    return f;
}

} // namespace

bool SessaoDeMensagens::atual() const {
    // The `::` is needed because the member `geracao` hides the function of the same name; without
    // it the member would be called as a function and not compile.
    return geracao == ::geracao() && ContextoDaContaApi().atual(captura);
}

void SessaoDeMensagens::conferir() const {
    if (!atual()) ContextoDaContaApi::falharContaMudou();
}

SessaoDeMensagens MensagensApi::capturarSessao() {
    return SessaoDeMensagens{ContextoDaContaApi().capturar(), geracao()};
}

QCoro::Task<std::optional<MensagensApi::Credencial>> MensagensApi::credencial(SessaoDeMensagens sessao) {
    if (sessao.captura.idDaConta.isEmpty() || sessao.captura.idDoProvedor.isEmpty()) co_return std::nullopt;
    if (const auto& g = chaveGuardada(); g && g->sessao == sessao)
        co_return Credencial{sessao.captura.baseUrl, g->chave};
    app_state::ContaDeSync* conta = app_state::contaDeSync();
    if (!conta) co_return std::nullopt;
    // Counted before the wait, so a read that fails or yields an empty key counts too, while a
    // cache hit does not. Requests that find the cache empty at the same time each read the key.
    ++leituras();
    const QString chave = co_await conta->chaveDoPerfil(sessao.captura.idDoProvedor);
    // An empty key is never kept: the next request reads again.
    if (chave.isEmpty() || !sessao.atual()) co_return std::nullopt;
    // Reached only while the session is still current: a slow read that ends after `esquecer`
    // can't put the old key back in the slot just cleared.
    chaveGuardada() = ChaveGuardada{sessao, chave};
    co_return Credencial{sessao.captura.baseUrl, chave};
}

QCoro::Task<Json> MensagensApi::pedir(SessaoDeMensagens sessao, QString metodo, QString caminho,
                                      std::optional<Json> corpo, std::optional<Consulta> query,
                                      qint64 prazoMs, qint64 teto) {
    // A session already stale fails here, before it takes a place in the queue.
    sessao.conferir();
    // The place is taken when asked: a request asked later never leaves before this one, even
    // when this one's body takes longer to encode.
    FilaDeSaida::Vez vez = filaDeSaida().entrar();
    std::optional<QByteArray> bytes;
    if (corpo) {
        // A large body (an attachment's Base64, an agent's files) is encoded on a worker.
        Json valor = std::move(*corpo);
        // Moving the value out leaves the optional engaged with a moved-from Json, so it is
        // emptied explicitly.
        corpo.reset();
        bytes = co_await json_fora::jsonBytesFora(std::move(valor));
    }
    const auto cred = co_await credencial(sessao);
    co_await vez.aguardar();
    // Checked after the last wait: nothing leaves under an account that is no longer current.
    sessao.conferir();
    // Tested only after `conferir`, since `credencial` returns none both when signed out and when
    // the account changed; the order lets a changed account report its own error.
    if (!cred) throw ErroDeEstado(idioma::t(u"Entre na sua conta Lumora para usar Mensagens."_s));
    if (!clienteCompartilhado())
        clienteCompartilhado() = std::shared_ptr<QNetworkAccessManager>(transport::newClient());
    // The request keeps its own reference: `esquecer` may drop the shared one meanwhile.
    const std::shared_ptr<QNetworkAccessManager> cliente = clienteCompartilhado();
    // A limit of zero or less falls back to the default 25,000 ms. `zu` and `cliente` are locals
    // of this coroutine, so they outlive the wait for the answer below.
    const ZuSync zu(cred->baseUrl, cred->chave, prazoMs > 0 ? prazoMs : kPrazoPadraoMs, cliente.get(), teto);
    EnvioZu comCorpo;
    comCorpo.corpoEmBytes = std::move(bytes);
    const QUrl url =
        zu._url(u"/mensagens"_s + caminho, query ? std::optional<ConsultaZu>(*query) : std::nullopt);
    // A QCoro task starts when called, not when awaited, so `send` runs here up to its first
    // suspension. Awaiting it in this same statement would hold the queue for the whole round
    // trip.
    QCoro::Task<Json> envio = zu.send(metodo.toLatin1(), url, std::move(comCorpo));
    // Handed to the network by now: the next request may go.
    vez.passar();
    Json resposta = co_await std::move(envio);
    sessao.conferir();
    co_return resposta;
}

// Takes no place in the queue, so a long download doesn't hold back messages waiting to go.
QCoro::Task<QByteArray> MensagensApi::baixarMidia(SessaoDeMensagens sessao, QString contaId,
                                                  QString midiaId) {
    sessao.conferir();
    const auto cred = co_await credencial(sessao);
    sessao.conferir();
    if (!cred) throw ErroDeEstado(idioma::t(u"Entre na sua conta Lumora."_s));
    QString base = cred->baseUrl.trimmed();
    // Strips every trailing slash, so a base ending in "//" still joins "/zu" with exactly one.
    while (base.endsWith(u'/'))
        base.chop(1);
    QUrl url(base + u"/zu/mensagens/conta/"_s + segmento(contaId) + u"/midia"_s);
    // Every byte of the id beyond letters and digits is escaped: "&", "#" or "+" stay its own.
    url.setQuery(u"id="_s + QString::fromLatin1(QUrl::toPercentEncoding(midiaId)), QUrl::StrictMode);
    if (!clienteCompartilhado())
        clienteCompartilhado() = std::shared_ptr<QNetworkAccessManager>(transport::newClient());
    const std::shared_ptr<QNetworkAccessManager> cliente = clienteCompartilhado();
    const QByteArray autorizacao = "Bearer " + cred->chave.toUtf8();
    // Url and header are captured by value. A lambda coroutine keeps its captures in the closure,
    // not in its own frame, so the function object must stay alive while its task runs; it is
    // moved into the download for that.
    std::function<QCoro::Task<std::optional<download_limitado::PedidoDeDownload>>()> preparar =
        [url, autorizacao]() -> QCoro::Task<std::optional<download_limitado::PedidoDeDownload>> {
        download_limitado::PedidoDeDownload p;
        p.endereco = url;
        p.cabecalhos = {{"Authorization", autorizacao}};
        p.limite = kMaiorMidia;
        co_return p;
    };
    download_limitado::Conferencias conferencias;
    conferencias.aCadaPedaco = [sessao] { return sessao.atual(); };
    const std::optional<QByteArray> bytes = co_await download_limitado::baixar(
        std::move(preparar), std::move(conferencias), kPrazoDaMidiaMs, cliente.get());
    sessao.conferir();
    if (!bytes) throw ErroDeEstado(idioma::t(u"A plataforma não entregou este arquivo."_s));
    co_return *bytes;
}

// Requests still waiting for their turn keep their places, then fail at the session check before
// anything is sent.
void MensagensApi::esquecer() {
    ++geracao();
    chaveGuardada().reset();
    clienteCompartilhado().reset();
}

QString MensagensApi::segmento(const QString& id) {
    return ZuSync::segmento(id);
}

// The header repeats the ceiling as a literal; the build stops if the two values ever drift apart.
static_assert(MensagensApi::kTetoPadrao == ZuSync::tetoPadrao);

int MensagensApi::_leiturasDaChave() {
    return leituras();
}

// Rethrows the stored exception to sort it by type. A null pointer, an unknown type or an argument
// error with another code falls through to the general sentence at the end.
QString mensagens_api::textoDoErroDeMensagens(std::exception_ptr erro) {
    try {
        if (erro) std::rethrow_exception(erro);
    } catch (const LlmException& e) {
        if (e.detalhes && e.detalhes->is_object()) {
            const auto it = e.detalhes->find("message");
            if (it != e.detalhes->end() && it->is_string()) {
                const QString m = json::qs(*it);
                // A message of only spaces, such as "  ", counts as missing, and the error's own
                // text is used instead.
                if (!m.trimmed().isEmpty()) return m;
            }
        }
        return e.mensagem;
    } catch (const ErroDeEstado& e) {
        return e.mensagem();
    } catch (const ErroDeArgumento& e) {
        // A choice from a list offered earlier (a transfer target, a person, a template, a
        // destination) that expired or was taken: nothing reached the server, and trying again
        // fails the same way until the list is opened again.
        if (e.mensagem() == u"opcao_expirada" || e.mensagem() == u"opcao_nao_oferecida")
            return idioma::t(
                u"Esta opção expirou ou já foi usada. Abra a lista de novo e escolha outra vez."_s);
    } catch (...) {
    }
    return idioma::t(u"Não consegui falar com o servidor. Tente de novo."_s);
}

// Captures its own session at the call, so a switch of account during the download makes it fail.
// `caminho` is appended as it stands: ids in it must already be encoded by the caller.
QCoro::Task<QByteArray> mensagens_api::baixarDeMensagens(QString caminho, MensagensApi::Consulta query) {
    const SessaoDeMensagens sessao = MensagensApi::capturarSessao();
    const auto cred = co_await MensagensApi::credencial(sessao);
    sessao.conferir();
    if (!cred) throw ErroDeEstado(idioma::t(u"Entre na sua conta Lumora."_s));
    QString base = cred->baseUrl.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    QUrl url(base + u"/zu/mensagens"_s + caminho);
    QUrlQuery q;
    for (const auto& [chave, valor] : query)
        q.addQueryItem(chave, valor);
    url.setQuery(q);
    const QByteArray autorizacao = "Bearer " + cred->chave.toUtf8();
    std::function<QCoro::Task<std::optional<download_limitado::PedidoDeDownload>>()> preparar =
        [url, autorizacao]() -> QCoro::Task<std::optional<download_limitado::PedidoDeDownload>> {
        download_limitado::PedidoDeDownload p;
        p.endereco = url;
        p.cabecalhos = {{"Authorization", autorizacao}};
        p.limite = kMaiorArquivo;
        co_return p;
    };
    download_limitado::Conferencias conferencias;
    conferencias.aCadaPedaco = [sessao] { return sessao.atual(); };
    // Passes no client, so this download doesn't run on the shared one that `esquecer` drops; the
    // session check is what ties it to the account.
    const std::optional<QByteArray> bytes = co_await download_limitado::baixar(
        std::move(preparar), std::move(conferencias), kPrazoDoArquivoMs, nullptr);
    sessao.conferir();
    if (!bytes) throw ErroDeEstado(idioma::t(u"Não consegui gerar o arquivo agora."_s));
    co_return *bytes;
}
