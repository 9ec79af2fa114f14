// The bounded download against a real loopback HTTP server: the body up to its limit
// (declared or streamed), the headers it sends, no redirect, the caller's checks on the way,
// one time limit for all of it, and none for every failure.

#include "core/rede/download_limitado.h"

#include "apoio/servidor_simulado.h"
#include "apoio/tarefa.h"
#include "core/base/relogio.h"

#include <QCoro/QCoroSignal>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;
using apoio::Pedaco;
using apoio::Roteiro;

namespace {

// A body of exactly this many bytes passes and one byte more gives none, whether or not its length
// was declared, so the cases below sit at 65,536 and 65,537 bytes.
constexpr qint64 kLimite = 64 * 1024;
constexpr qint64 kPrazoMs = 20'000;

Roteiro inteiro(const QByteArray& corpo) {
    Roteiro r;
    r.tipo = "application/octet-stream";
    r.corpo = corpo;
    return r;
}

// Two pieces, no declared length; the second waits at the gate when one is given.
Roteiro emPedacos(const QByteArray& corpo, std::shared_ptr<apoio::Comporta> comporta = {}) {
    Roteiro r;
    r.tipo = "application/octet-stream";
    // Integer division puts the odd byte in the second piece: 65,537 bytes split into 32,768 and
    // 32,769. The first piece alone is then within the limit, and the excess shows only once the
    // second is added to it.
    const qsizetype metade = corpo.size() / 2;
    r.pedacos = {Pedaco{0, corpo.left(metade), {}}, Pedaco{0, corpo.mid(metade), std::move(comporta)}};
    return r;
}

// GoogleTest builds a new fixture for each test, so scripts and recorded requests never cross from
// one test to another. Within a test the requests pile up, which is why some steps clear them
// before checking or waiting on the list.
class DownloadLimitado : public ::testing::Test {
protected:
    // A request that succeeds as it stands when the route answers with a body within the limit.
    // Tests change one field of the returned copy, so a refusal can be put down to that field.
    download_limitado::PedidoDeDownload pedido(const QString& caminho) const {
        download_limitado::PedidoDeDownload p;
        p.endereco = QUrl(servidor.url() + caminho);
        p.cabecalhos = {{"Authorization", "Bearer segredo"}, {"X-Extra", "sim"}};
        p.limite = kLimite;
        return p;
    }
    // A download whose preparation gives `p` (none refuses it).
    QCoro::Task<std::optional<QByteArray>> iniciar(std::optional<download_limitado::PedidoDeDownload> p,
                                                   download_limitado::Conferencias c = {},
                                                   QNetworkAccessManager* cliente = nullptr) {
        auto preparar = [this, p]() -> QCoro::Task<std::optional<download_limitado::PedidoDeDownload>> {
            ++preparos;
            co_return p;
        };
        // Nothing is awaited here: the caller gets the running task back and can open a gate, flip
        // a flag or move the clock before waiting for its result.
        return download_limitado::baixar(preparar, std::move(c), kPrazoMs, cliente);
    }
    // Blocks until the download ends, for cases where nothing has to happen midway.
    std::optional<QByteArray> baixar(const QString& caminho, download_limitado::Conferencias c = {}) {
        return aguardar(iniciar(pedido(caminho), std::move(c)));
    }

    apoio::ServidorSimulado servidor;
    int preparos = 0;
};

} // namespace

TEST_F(DownloadLimitado, TheBodyUpToItsLimitDeclaredOrStreamedWithTheCallersHeaders) {
    const QByteArray cheio(kLimite, 'c');
    const struct {
        const char* nome;
        Roteiro roteiro;
        std::optional<QByteArray> esperado;
    } casos[] = {
        {"declared, at the limit", inteiro(cheio), cheio},
        {"declared, one byte more", inteiro(cheio + 'x'), std::nullopt},
        {"streamed, at the limit", emPedacos(cheio), cheio},
        {"streamed, one byte more", emPedacos(cheio + 'x'), std::nullopt},
        {"one byte", inteiro("b"), QByteArray("b")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        servidor.roteirizar("GET", u"/m"_s, c.roteiro);
        EXPECT_EQ(baixar(u"/m"_s), c.esperado);
    }
    // An assertion that stops the test, because first() on an empty list is not allowed. The list
    // holds the requests of all the cases, so first() is the one from the first case.
    ASSERT_FALSE(servidor.pedidosEm(u"/m"_s).isEmpty());
    const apoio::PedidoGravado& primeiro = servidor.pedidosEm(u"/m"_s).first();
    EXPECT_EQ(primeiro.metodo, "GET");
    EXPECT_EQ(primeiro.cabecalho("authorization"), "Bearer segredo");
    EXPECT_EQ(primeiro.cabecalho("x-extra"), "sim");

    // A client of the caller's is used and left open.
    auto cliente = std::make_unique<QNetworkAccessManager>();
    QPointer<QNetworkAccessManager> vivo = cliente.get();
    servidor.roteirizar("GET", u"/m"_s, inteiro("abc"));
    EXPECT_EQ(aguardar(iniciar(pedido(u"/m"_s), {}, cliente.get())), QByteArray("abc"));
    // The condition never holds, so this turns the event loop for the whole 50 ms. A deferred
    // deletion of the client would run in that time and clear the QPointer.
    apoio::girarAte([] { return false; }, 50);
    EXPECT_TRUE(vivo);
}

TEST_F(DownloadLimitado, FailuresGiveNothing) {
    // A redirect is not followed, even to a route that answers.
    Roteiro desvio = inteiro({});
    desvio.status = 302;
    // The target is a working route, so following the redirect would show twice: as the body
    // "alvo" and as a request recorded on that path.
    desvio.cabecalhos.append({"Location", (servidor.url() + u"/alvo"_s).toUtf8()});
    servidor.roteirizar("GET", u"/desvio"_s, desvio);
    servidor.roteirizar("GET", u"/alvo"_s, inteiro("alvo"));
    EXPECT_FALSE(baixar(u"/desvio"_s));
    EXPECT_TRUE(servidor.pedidosEm(u"/alvo"_s).isEmpty());

    // The error answer has a body well within the limit, so it is the status that makes the result
    // none.
    servidor.roteirizar("GET", u"/nao"_s, Roteiro::json(404, "{\"erro\":1}"));
    EXPECT_FALSE(baixar(u"/nao"_s));
    servidor.roteirizar("GET", u"/vazio"_s, inteiro({}));
    EXPECT_FALSE(baixar(u"/vazio"_s)) << "an empty body";
    // Half of the declared body, then the connection drops.
    Roteiro caiu = inteiro(QByteArray(4096, 'q'));
    caiu.derrubarNoMeio = true;
    servidor.roteirizar("GET", u"/caiu"_s, caiu);
    EXPECT_FALSE(baixar(u"/caiu"_s)) << "the connection dropped midway";

    // Nobody listens on the port: a network failure is none too.
    QTcpServer livre;
    ASSERT_TRUE(livre.listen(QHostAddress::LocalHost));
    // The port is read before close(), since a closed server reports port 0.
    const quint16 porta = livre.serverPort();
    livre.close();
    download_limitado::PedidoDeDownload fechado = pedido(u"/m"_s);
    fechado.endereco = QUrl(u"http://127.0.0.1:%1/m"_s.arg(porta));
    EXPECT_FALSE(aguardar(iniciar(fechado)));

    // A preparation that refuses, or a request with no room for a byte, asks nothing.
    servidor.limparPedidos();
    // The list was just cleared, so one check at the end covers both refusals.
    EXPECT_FALSE(aguardar(iniciar(std::nullopt)));
    download_limitado::PedidoDeDownload semLimite = pedido(u"/alvo"_s);
    semLimite.limite = 0;
    EXPECT_FALSE(aguardar(iniciar(semLimite)));
    EXPECT_TRUE(servidor.pedidos().isEmpty());
}

TEST_F(DownloadLimitado, TheCallersChecksRefuseAfterTheHeadWhileItStreamsAndAtTheEnd) {
    const QByteArray corpo(8 * 1024, 'm');
    // The checks hold these by reference, so a flag changed while a download is running takes
    // effect at the next check. They must outlive every download started here.
    bool cabecaOk = true, pedacoOk = true, fimOk = true;
    QByteArray vistoNoFim;
    const auto conferencias = [&] {
        download_limitado::Conferencias c;
        c.aposCabecalho = [&]() -> QCoro::Task<bool> { co_return cabecaOk; };
        c.aCadaPedaco = [&] { return pedacoOk; };
        c.noFim = [&](QByteArray b) -> QCoro::Task<bool> {
            vistoNoFim = b;
            co_return fimOk;
        };
        return c;
    };
    servidor.roteirizar("GET", u"/m"_s, emPedacos(corpo));
    EXPECT_EQ(baixar(u"/m"_s, conferencias()), corpo);
    EXPECT_EQ(vistoNoFim, corpo) << "the end check sees the whole body";

    cabecaOk = false;
    // The successful run above left the whole body here; without the clear, the emptiness check
    // would fail even though the end check never ran.
    vistoNoFim.clear();
    EXPECT_FALSE(baixar(u"/m"_s, conferencias()));
    EXPECT_TRUE(vistoNoFim.isEmpty()) << "refused at the head, no body was taken";
    cabecaOk = true;

    fimOk = false;
    EXPECT_FALSE(baixar(u"/m"_s, conferencias()));
    fimOk = true;

    // A change between the pieces refuses the rest.
    auto comporta = std::make_shared<apoio::Comporta>();
    servidor.roteirizar("GET", u"/m"_s, emPedacos(corpo, comporta));
    // The wait below looks for a request on this path. Those of the earlier downloads would
    // satisfy it at once, before the new one had reached the server.
    servidor.limparPedidos();
    vistoNoFim.clear();
    QCoro::Task<std::optional<QByteArray>> download = iniciar(pedido(u"/m"_s), conferencias());
    ASSERT_TRUE(apoio::girarAte([&] { return !servidor.pedidosEm(u"/m"_s).isEmpty(); }));
    // The request has arrived but the second 4,096 bytes are still behind the gate. Whether or not
    // the first half was already checked, at least one piece meets the changed flag.
    pedacoOk = false;
    comporta->abrir();
    EXPECT_FALSE(aguardar(std::move(download)));
    EXPECT_TRUE(vistoNoFim.isEmpty());
}

TEST_F(DownloadLimitado, OneTimeLimitForThePreparationAndTheBodyAndNoCheckAfterIt) {
    // The manual clock goes in before the download starts, so that its limit is counted on this
    // clock and 20 seconds pass without waiting.
    relogio::RelogioManual& relogio = relogio::RelogioManual::instalar();
    auto comporta = std::make_shared<apoio::Comporta>();
    servidor.roteirizar("GET", u"/m"_s, emPedacos(QByteArray(1024, 'x'), comporta));
    int conferidos = 0;
    download_limitado::Conferencias c;
    c.aCadaPedaco = [&conferidos] {
        ++conferidos;
        return true;
    };
    QCoro::Task<std::optional<QByteArray>> download = iniciar(pedido(u"/m"_s), std::move(c));
    ASSERT_TRUE(apoio::girarAte([&] { return !servidor.pedidosEm(u"/m"_s).isEmpty(); }));
    // At 19,999 ms the download must still be pending; the one millisecond that follows reaches
    // 20,000 and ends it.
    relogio.avancar(kPrazoMs - 1);
    EXPECT_FALSE(download.isReady());
    relogio.avancar(1);
    EXPECT_FALSE(aguardar(std::move(download)));
    // The first half may or may not have been read by now, so the count is compared with itself
    // later and not with a fixed number.
    const int antes = conferidos;
    // The rest arriving later reaches no check and no caller.
    comporta->abrir();
    apoio::girarAte([] { return false; }, 100);
    EXPECT_EQ(conferidos, antes);
    relogio::RelogioManual::desinstalar();

    // A preparation that never ends is cut by the same limit, and nothing is asked.
    relogio::RelogioManual& outro = relogio::RelogioManual::instalar();
    servidor.limparPedidos();
    auto nunca = std::make_shared<apoio::Comporta>();
    auto preparar = [nunca, this]() -> QCoro::Task<std::optional<download_limitado::PedidoDeDownload>> {
        co_await qCoro(nunca.get(), &apoio::Comporta::abriu);
        co_return pedido(u"/m"_s);
    };
    // Called directly because the preparation made by iniciar finishes at once, while this one has
    // to stay suspended at its gate.
    QCoro::Task<std::optional<QByteArray>> preso = download_limitado::baixar(preparar, {}, kPrazoMs, nullptr);
    apoio::girarAte([] { return false; }, 50);
    outro.avancar(kPrazoMs);
    EXPECT_FALSE(aguardar(std::move(preso)));
    // Opening the gate after the limit gives the preparation its chance to finish and hand over a
    // valid request; the 100 ms that follow would let it reach the server.
    nunca->abrir();
    apoio::girarAte([] { return false; }, 100);
    EXPECT_TRUE(servidor.pedidos().isEmpty()) << "the request prepared after the limit is never sent";
    relogio::RelogioManual::desinstalar();
}
