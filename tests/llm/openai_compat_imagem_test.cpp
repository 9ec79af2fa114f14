// Image generation against the loopback stand-in speaking "/images/generations", the
// house server's progress stream, and a download host reached through a client that
// sends its https requests to the stand-in.

#include "llm/openai_compat.h"

#include "apoio/impressao.h"
#include "apoio/servidor_simulado.h"
#include "apoio/tarefa.h"
#include "core/base/relogio.h"
#include "core/ferramentas/geracao_midia.h"
#include "core/registros/presets.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include <gtest/gtest.h>

using apoio::Pedaco;
using apoio::Roteiro;
using apoio::ServidorSimulado;

namespace {

// The profile's base address ends in "/v1/", so this path also checks that joining it with the
// endpoint leaves no double slash.
const QString kCaminho = QStringLiteral("/v1/images/generations");

// The download host "imagens.exemplo" over https, answered by the stand-in.
class ClienteDoDownload : public QNetworkAccessManager {
public:
    explicit ClienteDoDownload(quint16 porta) : _porta(porta) {}

protected:
    // Redirects by host, below the code being tested: that code sees and judges an https address,
    // while the connection goes to the local server in plain http. Requests to other hosts pass
    // through unchanged.
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& pedido, QIODevice* dados) override {
        // The incoming request is const, so the address is changed on a copy that keeps its
        // headers and attributes.
        QNetworkRequest r = pedido;
        QUrl u = r.url();
        if (u.host() == u"imagens.exemplo") {
            u.setScheme("http");
            u.setHost("127.0.0.1");
            u.setPort(_porta);
            r.setUrl(u);
        }
        return QNetworkAccessManager::createRequest(op, r, dados);
    }

private:
    quint16 _porta;
};

// The trailing blank line is what completes an event; cases about unfinished events write their
// bytes by hand instead.
QByteArray sse(const char* evento, const QByteArray& dados) {
    return QByteArray("event: ") + evento + "\ndata: " + dados + "\n\n";
}

Roteiro fluxo(const QList<Pedaco>& pedacos) {
    Roteiro r;
    r.tipo = "text/event-stream";
    r.pedacos = pedacos;
    return r;
}

class ImagemTest : public ::testing::Test {
protected:
    // Replaces the process-wide client factory, keeping the old one for TearDown. The port is
    // captured by value, so the factory holds no reference to the fixture.
    void SetUp() override {
        _fabricaOriginal = transport::clienteHttp();
        const quint16 porta = _srv.porta();
        transport::clienteHttp() = [porta] {
            auto c = std::make_unique<ClienteDoDownload>(porta);
            // Zero turns off Qt's own transfer timeout, leaving the time limits to the code under
            // test, which the manual clock can drive.
            c->setTransferTimeout(0);
            return std::unique_ptr<QNetworkAccessManager>(std::move(c));
        };
    }
    // Undoes process-wide state here rather than in the tests, because a failed ASSERT leaves a
    // test early. The clock is removed just when a test installed one.
    void TearDown() override {
        transport::clienteHttp() = _fabricaOriginal;
        presets::definirDominioDaCasaParaTeste({});
        if (relogio::RelogioManual::atual()) relogio::RelogioManual::desinstalar();
    }

    ProviderProfile perfil() const {
        ProviderProfile p;
        p.id = "o";
        p.baseUrl = _srv.url() + "/v1/";
        return p;
    }
    // The house is recognised by host, so the local server's address is declared to be its domain.
    // That stays in force until TearDown, also for profiles made later with perfil().
    ProviderProfile perfilDaCasa() {
        presets::definirDominioDaCasaParaTeste("127.0.0.1");
        ProviderProfile p = perfil();
        p.presetId = QStringLiteral("lumora");
        return p;
    }
    // The failure text of a generation, or the image's bytes as "ok:<bytes>".
    QString gerar(const ProviderProfile& p, const QString& descricao = "um gato",
                  OpenAiCompat::AoProgressoDaImagem aoProgresso = {}) {
        try {
            // The size is passed with blanks around it on purpose; the request body checked below
            // must carry it trimmed.
            const ImagemGerada i = apoio::aguardar(
                _t.gerarImagemComProgresso(aoProgresso, "k", "gpt-image-1", descricao, p, " 1024x1024 "));
            // Kept for checks on more than the bytes. It changes on success alone, so after a
            // failure it still holds the previous image.
            _ultima = i;
            return "ok:" + QString::fromUtf8(i.bytes);
        } catch (const LlmException& e) {
            // Written on failure alone; a success leaves the status of an earlier failure in
            // place.
            _ultimoStatus = e.status;
            return e.mensagem;
        }
    }
    static Roteiro resultado(const char* json) { return Roteiro::json(200, json); }

    ServidorSimulado _srv;
    OpenAiCompat _t{"9.9.9"};
    transport::FabricaDeClientes _fabricaOriginal;
    ImagemGerada _ultima;
    std::optional<int> _ultimoStatus;
};

TEST_F(ImagemTest, Base64ResultWithRevisedPromptAndRequest) {
    _srv.roteirizar(
        "POST", kCaminho,
        resultado(R"({"data":[{"b64_json":" aW1hZ2Vt ","revised_prompt":"  um gato laranja "}]})"));
    EXPECT_EQ(gerar(perfil(), "  um gato  "), "ok:imagem");
    EXPECT_EQ(_ultima.promptRevisado, "um gato laranja");
    EXPECT_FALSE(_ultima.sensivel);
    const apoio::PedidoGravado p = _srv.pedidos().last();
    // Compared as raw text, so the order of the keys is fixed too, and both the description and
    // the size must arrive without their outer blanks.
    EXPECT_EQ(p.corpo, R"({"model":"gpt-image-1","prompt":"um gato","size":"1024x1024"})");
    EXPECT_EQ(p.cabecalho("authorization"), "Bearer k");
    EXPECT_EQ(p.cabecalho("content-type"), "application/json");
    // No progress callback was given, so the request must not ask for an event stream.
    EXPECT_TRUE(p.cabecalho("accept").isEmpty());

    // No size: no "size" key.
    _srv.limparPedidos();
    ASSERT_NO_THROW(apoio::aguardar(_t.gerarImagem("k", "m", "x", perfil(), "  ")));
    EXPECT_EQ(_srv.pedidos().last().corpo, R"({"model":"m","prompt":"x"})");
}

TEST_F(ImagemTest, ResultShapesAndTheirFailures) {
    // Each row is one reply and its outcome. The sensitive mark may sit on the item or at the top
    // level, where true wins over the item's false, but the string "true" does not count. The flag
    // is compared just for rows that succeed.
    struct Caso {
        const char* corpo;
        int status;
        const char* esperado;
        bool sensivel;
    } casos[] = {
        {R"({"data":[{"base64":"YQ==","nsfw":true}]})", 200, "ok:a", true},
        {R"({"data":[{"b64_json":"YQ==","explicit":false}],"sensitive":true})", 200, "ok:a", true},
        {R"({"data":[{"b64_json":"YQ==","sensitive":"true"}]})", 200, "ok:a", false},
        {R"({"data":[{"b64_json":"não é base64!"}]})", 200,
         "A imagem em Base64 devolvida pelo provedor está inválida.", false},
        {R"({"data":[]})", 200, "O provedor não devolveu nenhuma imagem.", false},
        {R"({"data":["x"]})", 200, "O provedor não devolveu nenhuma imagem.", false},
        {R"({"data":[{"b64_json":"  "}]})", 200, "O provedor não devolveu Base64 nem URL da imagem.", false},
        {R"({"data":[{"url":"http://imagens.exemplo/a.png"}]})", 200,
         "O provedor devolveu uma URL de imagem insegura.", false},
        {R"({"data":[{"url":"https:///a.png"}]})", 200, "O provedor devolveu uma URL de imagem insegura.",
         false},
        {R"([1])", 200, "O provedor devolveu uma imagem em formato inválido.", false},
        {R"({"error":{"message":"Your request was rejected by the safety system."}})", 400,
         "Your request was rejected by the safety system.", false},
    };
    for (const Caso& c : casos) {
        // Scripting the same path again replaces the earlier reply, so the rows do not mix.
        _srv.roteirizar("POST", kCaminho, Roteiro::json(c.status, c.corpo));
        EXPECT_EQ(gerar(perfil()), QString::fromUtf8(c.esperado)) << c.corpo;
        if (QString::fromUtf8(c.esperado).startsWith(u"ok:"))
            EXPECT_EQ(_ultima.sensivel, c.sensivel) << c.corpo;
    }
    // Each failure overwrites this status, so the check relies on the HTTP 400 row being the last
    // one.
    EXPECT_EQ(_ultimoStatus, 400);
    // Only the generation requests: an unsafe address is never fetched.
    for (const auto& p : _srv.pedidos())
        EXPECT_EQ(p.caminho, kCaminho);

    // A blank description fails before anything is sent.
    _srv.limparPedidos();
    EXPECT_EQ(gerar(perfil(), "   "), "A descrição da imagem veio vazia.");
    EXPECT_TRUE(_srv.pedidos().isEmpty());
}

TEST_F(ImagemTest, AnHttpsAddressIsDownloadedWithinTheLimits) {
    // The address has to be https to pass the check on the provider's reply; the fixture's client
    // then leads it to the local server.
    _srv.roteirizar("POST", kCaminho, resultado(R"({"data":[{"url":"https://imagens.exemplo/g/1.png"}]})"));
    Roteiro png = Roteiro::json(200, "PNGDATA");
    png.tipo = "image/png";
    _srv.roteirizar("GET", "/g/1.png", png);
    EXPECT_EQ(gerar(perfil()), "ok:PNGDATA");
    const apoio::PedidoGravado baixado = _srv.pedidosEm("/g/1.png").last();
    EXPECT_EQ(baixado.cabecalho("accept"), "image/*");
    EXPECT_EQ(baixado.cabecalho("user-agent"), "ChatLumoraIA/9.9.9");
    EXPECT_TRUE(baixado.cabecalho("authorization").isEmpty()); // the key stays with the provider

    // Both Base64 and an address: the Base64 image, nothing downloaded.
    _srv.limparPedidos();
    _srv.roteirizar("POST", kCaminho,
                    resultado(R"({"data":[{"b64_json":"YQ==","url":"https://imagens.exemplo/g/1.png"}]})"));
    EXPECT_EQ(gerar(perfil()), "ok:a");
    EXPECT_TRUE(_srv.pedidosEm("/g/1.png").isEmpty());

    struct Caso {
        const char* nome;
        Roteiro resposta;
        QString esperado;
    };
    // The limit is 20 × 1,024 × 1,024 = 20,971,520 bytes, and this body is one byte over it.
    const QByteArray grande(20'971'521, 'x');
    Roteiro inteiro = Roteiro::json(200, grande); // announced by its content-length
    Roteiro aosPedacos;                           // counted as it arrives
    aosPedacos.tipo = "image/png";
    // The pieces hold 10,000,000 and 10,971,521 bytes. Neither breaks the limit alone, so the
    // refusal has to come from the running total.
    aosPedacos.pedacos = {Pedaco{0, grande.left(10'000'000)}, Pedaco{0, grande.mid(10'000'000)}};
    // Exactly at the limit, which must still be accepted.
    Roteiro exato = Roteiro::json(200, QByteArray(20'971'520, 'y'));
    const Caso casos[] = {
        {"content-length above 20 MB", inteiro, "A imagem gerada ultrapassa 20 MB."},
        {"chunks above 20 MB", aosPedacos, "A imagem gerada ultrapassa 20 MB."},
        {"empty body", Roteiro::json(200, ""), "A imagem gerada veio vazia."},
        {"missing", Roteiro::json(404, R"({"error":{"message":"Not Found"}})"),
         "Endpoint ou modelo não encontrado (HTTP 404): Not Found"},
    };
    // This reply serves the whole loop and the exact-size check after it; just the download's
    // script changes.
    _srv.roteirizar("POST", kCaminho, resultado(R"({"data":[{"url":"https://imagens.exemplo/g/2.png"}]})"));
    for (const Caso& c : casos) {
        _srv.roteirizar("GET", "/g/2.png", c.resposta);
        EXPECT_EQ(gerar(perfil()), c.esperado) << c.nome;
    }
    // Comes from the "missing" row, which must stay last in the table.
    EXPECT_EQ(_ultimoStatus, 404);
    _srv.roteirizar("GET", "/g/2.png", exato);
    // The 3 is the length of the "ok:" prefix that gerar() adds.
    EXPECT_EQ(gerar(perfil()).size(), 3 + 20'971'520);
}

TEST_F(ImagemTest, TheHouseStreamsProgressThenTheResult) {
    const ProviderProfile casa = perfilDaCasa();
    // One of these progress events may reach the callback: the queued one. The video, the external
    // provenance, the unknown event and the comment are skipped. The result is split over two data
    // lines in separate pieces and ends at its blank line, so the last "running" state comes too
    // late to be reported.
    _srv.roteirizar(
        "POST", kCaminho,
        fluxo(
            {Pedaco{
                 0,
                 sse("generation",
                     R"({"generation":{"kind":"image","provenance":"house_gpu","state":"queued","queuePosition":2}})")},
             Pedaco{0, sse("generation",
                           R"({"generation":{"kind":"video","provenance":"house_gpu","state":"running"}})")},
             Pedaco{0, sse("generation",
                           R"({"generation":{"kind":"image","provenance":"external","state":"running"}})")},
             Pedaco{0, sse("outro", R"({"x":1})") + ": comentario\n\n"},
             Pedaco{0, "event: result\ndata: {\"status\":200,\n"},
             Pedaco{0, "data: \"result\":{\"data\":[{\"b64_json\":\"YQ==\"}]}}\n\n"},
             Pedaco{0,
                    sse("generation",
                        R"({"generation":{"kind":"image","provenance":"house_gpu","state":"running"}})")}}));
    QList<Json> estados;
    EXPECT_EQ(gerar(casa, "um gato", [&](const Json& s) { estados << s; }), "ok:a");
    ASSERT_EQ(estados.size(), 1);
    // The callback gets the inner "generation" object, without its wrapper.
    EXPECT_EQ(json::texto(estados[0]),
              R"({"kind":"image","provenance":"house_gpu","state":"queued","queuePosition":2})");
    EXPECT_EQ(_srv.pedidos().last().cabecalho("accept"), "text/event-stream");

    // Streams that must fail. The row without a final blank line shows that this reader does not
    // accept an unfinished event as a result, whereas the chat reader does take its last event
    // that way. The status inside a result event is treated like an HTTP status, so 429 gives the
    // usual limit message.
    struct Caso {
        const char* nome;
        QList<Pedaco> pedacos;
        QString esperado;
        std::optional<int> status = std::nullopt;
    } casos[] = {
        {"ends without result",
         {Pedaco{0, sse("generation",
                        R"({"generation":{"kind":"image","provenance":"house_gpu","state":"running"}})")}},
         "A geração terminou sem um resultado confirmado."},
        {"a result without its blank line is not confirmed",
         {Pedaco{0, "event: result\ndata: {\"status\":200,\"result\":{\"data\":[{\"b64_json\":\"YQ==\"}]}}"}},
         "A geração terminou sem um resultado confirmado."},
        {"result status 429",
         {Pedaco{0, sse("result", R"({"status":429,"result":{"error":{"message":"fila"}}})")}},
         "Limite de uso atingido (HTTP 429): fila",
         429},
        {"result status out of range",
         {Pedaco{0, sse("result", R"({"status":99,"result":{}})")}},
         "Resultado da imagem inválido."},
        {"result that is not an object",
         {Pedaco{0, sse("result", R"({"status":200,"result":[1]})")}},
         "Resultado da imagem inválido."},
        {"undecodable data", {Pedaco{0, sse("generation", "{quebrado")}}, "Evento da imagem inválido."},
        {"an oversized progress event",
         {Pedaco{0, sse("generation", "\"" + QByteArray(65'540, 'g') + "\"")}},
         "Evento da imagem inválido."},
    };
    for (const Caso& c : casos) {
        _srv.roteirizar("POST", kCaminho, fluxo(c.pedacos));
        // Cleared so that a row which unexpectedly succeeds cannot show the status of the row
        // before it.
        _ultimoStatus.reset();
        // The callback does nothing, but it has to be there: without one the stream would not be
        // asked for.
        EXPECT_EQ(gerar(casa, "um gato", [](const Json&) {}), c.esperado) << c.nome;
        EXPECT_EQ(_ultimoStatus, c.status) << c.nome;
    }
}

TEST_F(ImagemTest, OnlyTheHouseIsAskedForProgress) {
    // Another provider, even with a callback: a plain request and a plain reply.
    _srv.roteirizar("POST", kCaminho, resultado(R"({"data":[{"b64_json":"YQ=="}]})"));
    // Counts calls over both halves of the test; the single check at the end covers them together.
    int chamadas = 0;
    EXPECT_EQ(gerar(perfil(), "um gato", [&](const Json&) { ++chamadas; }), "ok:a");
    EXPECT_TRUE(_srv.pedidos().last().cabecalho("accept").isEmpty());
    // Its device and platform headers stay with the house.
    EXPECT_TRUE(_srv.pedidos().last().cabecalho("x-lumora-plataforma").isEmpty());

    // The house without progress wanted: no stream asked for either.
    const ProviderProfile casa = perfilDaCasa();
    // Goes through the layer above with the progress flag false. The callback is still handed
    // over, and must neither be called nor cause a stream to be requested.
    const ImagemGerada i = apoio::aguardar(geracao_midia::gerarImagemObservavel(
        [&](const Json&) { ++chamadas; }, "k", false, "m", "um gato", casa, "auto", _t));
    EXPECT_EQ(i.bytes, "a");
    EXPECT_TRUE(_srv.pedidos().last().cabecalho("accept").isEmpty());
    EXPECT_EQ(chamadas, 0);
}

TEST_F(ImagemTest, TheResultHasWhatIsLeftOfThreeMinutes) {
    // Time now moves only through avancar(), so minutes of waiting take no real time.
    auto& relogio = relogio::RelogioManual::instalar();
    const ProviderProfile casa = perfilDaCasa();
    // The head takes 170 s of the 180 s allowed. A result 9 s later arrives at 179 s and counts;
    // one 11 s later would arrive at 181 s and is cut off.
    for (const qint64 atraso : {9'000, 11'000}) {
        Roteiro r = fluxo(
            {Pedaco{0, sse("generation",
                           R"({"generation":{"kind":"image","provenance":"house_gpu","state":"running"}})")},
             Pedaco{atraso, sse("result", R"({"status":200,"result":{"data":[{"b64_json":"YQ=="}]}})")}});
        r.segurarCabecaMs = 170'000;
        _srv.roteirizar("POST", kCaminho, r);
        // Cleared so that waiting for one request means this round's request, not the previous
        // one's.
        _srv.limparPedidos();
        int estados = 0;
        auto tarefa =
            _t.gerarImagemComProgresso([&](const Json&) { ++estados; }, "k", "m", "um gato", casa, "auto");
        // The clock may move only after the request has reached the server; advancing earlier
        // would spend the time before the held reply is waiting on it.
        ASSERT_TRUE(apoio::girarAte([&] { return _srv.pedidos().size() == 1; }));
        relogio.avancar(170'000);
        // Seeing the progress event between the two advances proves that the stream was alive, and
        // so that its activity does not restart the three minutes.
        ASSERT_TRUE(apoio::girarAte([&] { return estados == 1; }));
        relogio.avancar(atraso);
        QString saida;
        try {
            saida = "ok:" + QString::fromUtf8(apoio::aguardar(std::move(tarefa)).bytes);
        } catch (const LlmException& e) {
            saida = e.mensagem;
        }
        EXPECT_EQ(saida,
                  atraso < 10'000
                      ? QStringLiteral("ok:a")
                      : QStringLiteral("A geração de imagem demorou mais de 3 minutos e foi interrompida."))
            << atraso;
    }

    // No head within the three minutes.
    Roteiro parado = Roteiro::json(200, "{}");
    // Held far beyond the limit, so the deadline is what ends the wait. This call has no callback,
    // showing that the limit does not depend on progress.
    parado.segurarCabecaMs = 600'000;
    _srv.roteirizar("POST", kCaminho, parado);
    _srv.limparPedidos();
    auto tarefa = _t.gerarImagem("k", "m", "um gato", perfil(), "auto");
    ASSERT_TRUE(apoio::girarAte([&] { return _srv.pedidos().size() == 1; }));
    relogio.avancar(180'000);
    // The inner handler checks the message and throws again, so EXPECT_THROW can still check the
    // type; if nothing is thrown, the outer macro fails.
    EXPECT_THROW(
        {
            try {
                apoio::aguardar(std::move(tarefa));
            } catch (const LlmException& e) {
                EXPECT_EQ(e.mensagem, "A geração de imagem demorou mais de 3 minutos e foi interrompida.");
                throw;
            }
        },
        LlmException);
}

TEST_F(ImagemTest, AStalledDownloadEndsWithinItsLimit) {
    auto& relogio = relogio::RelogioManual::instalar();
    _srv.roteirizar("POST", kCaminho, resultado(R"({"data":[{"url":"https://imagens.exemplo/g/3.png"}]})"));
    Roteiro lento;
    lento.tipo = "image/png";
    // The first piece comes at once and the rest after 200 s, so the download has started and then
    // stands still.
    lento.pedacos = {Pedaco{0, "PNG"}, Pedaco{200'000, "resto"}};
    _srv.roteirizar("GET", "/g/3.png", lento);
    auto tarefa = _t.gerarImagem("k", "m", "um gato", perfil(), "auto");
    // Waits for the second request, the download itself, so that the clock is not moved during the
    // generation request.
    ASSERT_TRUE(apoio::girarAte([&] { return _srv.pedidosEm("/g/3.png").size() == 1; }));
    QCoreApplication::processEvents();
    // Two minutes end the download, sooner than the three of the generation and with a message of
    // its own.
    relogio.avancar(120'000);
    try {
        apoio::aguardar(std::move(tarefa));
        ADD_FAILURE();
    } catch (const LlmException& e) {
        EXPECT_EQ(e.mensagem, "A imagem gerada não terminou de baixar.");
    }
}

} // namespace
