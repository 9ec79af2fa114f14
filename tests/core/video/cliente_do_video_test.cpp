// The generated-video client against the loopback stand-in of the house server: paths and
// headers, job and failure records, downloads with their fallback and the local files.

#include "core/video/cliente_do_video.h"

#include "apoio/fontes.h"
#include "core/app_state/estado_apoio.h"
#include "core/rede/transport_erro.h"
#include "core/video/video_gerado.h"

#include <QDir>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// EXPECT rather than ASSERT because the function returns a value, and a gtest ASSERT needs a void
// one. A fixture that cannot be opened is recorded as a failure, and the test goes on with empty
// bytes.
QByteArray lerFixture(const QString& nome) {
    QFile f(apoio::pastaDasFontes() + u"/../tests/dados/video/"_s + nome);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nome.toStdString();
    return f.readAll();
}

// A failed ASSERT leaves this helper but not the test that called it. QFile creates no folders, so
// the target's folder has to exist already. The bytes are flushed when `f` goes out of scope,
// which lets the caller read the file or its size right after the call.
void gravar(const QString& caminho, const QByteArray& bytes) {
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class ClienteVideo : public EstadoTeste {
protected:
    void SetUp() override {
        EstadoTeste::SetUp();
        abrirStore();
        // Files left by an earlier test would count as already downloaded, and `baixar` would then
        // answer without sending the requests the tests look for.
        QDir(video_gerado::pastaDosVideosGerados()).removeRecursively();
        ProviderProfile casa = perfil(u"casa"_s);
        // "outro" stands first in the list, so taking the first profile would not give this base
        // URL; the house provider has to be recognised by its preset.
        casa.presetId = u"lumora"_s;
        // The two slashes and the trailing spaces are deliberate: the tests expect plain paths
        // such as /zu/video/abc, so the client has to trim the base URL before joining.
        casa.baseUrl = servidor.url() + u"//  "_s;
        estado().provedores().definirProvedores({perfil(u"outro"_s), casa});
    }
    // The vault entry is named "apikey_" plus the profile's id, here "casa". Tests that don't call
    // this run without a key.
    void comChave() { cofre->itens.insert(u"apikey_casa"_s, u"chave-casa"_s); }
    static const ClienteDoVideo& cliente() { return ClienteDoVideo::instancia(); }
    apoio::ServidorSimulado servidor;
};

} // namespace

TEST_F(ClienteVideo, PathsAndHeadersFollowTheHouseProvider) {
    servidor.roteirizar("*", u"/zu/video/*"_s, apoio::Roteiro::json(200, R"({"id":"abc","estado":"fila"})"));

    // No key: no Authorization, but the client header always.
    const auto semChave = aguardar(cliente().estado(u"abc"_s));
    ASSERT_TRUE(semChave);
    EXPECT_EQ(json::qs((*semChave)["estado"]), u"fila"_s);
    // The key arrives between two requests of the same client, so the second can carry it only if
    // the key is looked up per request and not kept from the first.
    comChave();
    aguardar(cliente().cancelar(u"abc"_s));
    aguardar(cliente().repetir(u"abc"_s));

    const auto& pedidos = servidor.pedidos();
    // ASSERT, because the checks below index the list up to 2 and would read past its end if a
    // request were missing.
    ASSERT_EQ(pedidos.size(), 3);
    EXPECT_EQ(pedidos[0].metodo, "GET");
    EXPECT_EQ(pedidos[0].caminho, u"/zu/video/abc"_s);
    EXPECT_TRUE(pedidos[0].cabecalho("Authorization").isEmpty());
    EXPECT_EQ(pedidos[0].cabecalho("X-Lumora-Client"), "parlatro-zu");
    EXPECT_TRUE(pedidos[0].corpo.isEmpty());
    EXPECT_EQ(pedidos[1].metodo, "POST");
    EXPECT_EQ(pedidos[1].caminho, u"/zu/video/abc/cancelar"_s);
    EXPECT_EQ(pedidos[1].cabecalho("Authorization"), "Bearer chave-casa");
    EXPECT_EQ(pedidos[1].cabecalho("Content-Type"), "application/json");
    EXPECT_EQ(pedidos[1].corpo, "{}");
    EXPECT_EQ(pedidos[2].caminho, u"/zu/video/abc/repetir"_s);
    EXPECT_EQ(pedidos[2].cabecalho("X-Lumora-Client"), "parlatro-zu");
}

TEST_F(ClienteVideo, AnswersBecomeJobRecordsFailureRecordsOrNone) {
    // The expected failure text follows the shape of `error`: its `message` when it is an object,
    // the value itself when it is text, an empty string when the object has no message, and "HTTP
    // 503" when there is no `error` at all. An answer that is a list gives no record, whatever the
    // status.
    struct Caso {
        const char* nome;
        int status;
        QByteArray corpo;
        std::optional<Json> esperado;
    } casos[] = {
        {"a job", 200, R"({"id":"j","estado":"gerando","progresso":40})",
         Json{{"id", "j"}, {"estado", "gerando"}, {"progresso", 40}}},
        {"error object with message", 404, R"({"error":{"message":"m"}})",
         Json{{"falha", "m"}, {"status", 404}}},
        {"error text", 500, R"({"error":"t"})", Json{{"falha", "t"}, {"status", 500}}},
        {"error object without message", 404, R"({"error":{"code":7}})",
         Json{{"falha", ""}, {"status", 404}}},
        {"no error member", 503, R"({"x":1})", Json{{"falha", "HTTP 503"}, {"status", 503}}},
        {"a list on 200", 200, R"([{"id":"j"}])", std::nullopt},
        {"a list on 500", 500, R"(["x"])", std::nullopt},
    };
    for (const Caso& c : casos) {
        // Each round scripts the same path again, so the newest script has to replace the one
        // before it.
        servidor.roteirizar("GET", u"/zu/video/j"_s, apoio::Roteiro::json(c.status, c.corpo));
        EXPECT_EQ(aguardar(cliente().estado(u"j"_s)), c.esperado) << c.nome;
    }
    // A body that is not JSON is raised to the caller.
    servidor.roteirizar("GET", u"/zu/video/j"_s, apoio::Roteiro::json(502, "<html>bad gateway</html>"));
    EXPECT_ANY_THROW(aguardar(cliente().estado(u"j"_s)));
}

TEST_F(ClienteVideo, ServerIdsThatCouldLeaveTheFolderAreRefused) {
    // The catch-all answers 200 with a valid job, so an id that slipped through would yield a
    // value and a recorded request instead of passing unnoticed.
    servidor.roteirizar("*", u"*"_s, apoio::Roteiro::json(200, R"({"id":"x"})"));
    // One id for each reason to refuse: climbing out of the folder, empty, a slash, a space, and
    // 129 characters of an otherwise valid letter. The id ok_1-A further down shows that letters,
    // digits, underscore and hyphen pass.
    for (const QString& id : {u"../../x"_s, u""_s, u"a/b"_s, u"a b"_s, QString(129, u'a')}) {
        EXPECT_FALSE(aguardar(cliente().estado(id))) << id.toStdString();
        EXPECT_FALSE(aguardar(cliente().baixar(id, std::nullopt))) << id.toStdString();
        EXPECT_FALSE(aguardar(cliente().capa(id))) << id.toStdString();
    }
    EXPECT_TRUE(servidor.pedidos().isEmpty());

    // A library id that is not safe is never put into a path: no second request.
    servidor.roteirizar("GET", u"/zu/video/ok_1-A/arquivo"_s, apoio::Roteiro::json(404, "{}"));
    EXPECT_FALSE(aguardar(cliente().baixar(u"ok_1-A"_s, u"../files/other"_s)));
    ASSERT_EQ(servidor.pedidos().size(), 1);
    EXPECT_EQ(servidor.pedidos()[0].caminho, u"/zu/video/ok_1-A/arquivo"_s);
}

TEST_F(ClienteVideo, DownloadFallsBackToTheLibraryAndKeepsVideoAndCover) {
    const QByteArray mp4 = lerFixture(u"amostra.mp4"_s);
    const QByteArray webp = lerFixture(u"amostra.webp"_s);
    // The 404 on the job's own file is what sends the client on to the library path with the
    // second id.
    servidor.roteirizar("GET", u"/zu/video/job1/arquivo"_s, apoio::Roteiro::json(404, R"({"error":"gone"})"));
    apoio::Roteiro arquivo;
    arquivo.tipo = "video/mp4";
    arquivo.corpo = mp4;
    servidor.roteirizar("GET", u"/zu/library/files/nuvem9"_s, arquivo);
    apoio::Roteiro capa;
    capa.tipo = "image/webp";
    capa.corpo = webp;
    servidor.roteirizar("GET", u"/zu/video/job1/capa"_s, capa);

    const auto caminho = aguardar(cliente().baixar(u"job1"_s, u"nuvem9"_s));
    ASSERT_TRUE(caminho);
    // The local name comes from the job id even though the bytes came from the library, so later
    // calls for job1 find the file whichever source served it.
    EXPECT_EQ(*caminho, ClienteDoVideo::caminhoDoVideo(u"job1"_s));
    EXPECT_TRUE(caminho->startsWith(video_gerado::pastaDosVideosGerados()));
    QFile video(*caminho);
    ASSERT_TRUE(video.open(QIODevice::ReadOnly));
    EXPECT_EQ(video.readAll(), mp4);
    // No temporary file may remain beside the video once its path has been handed out.
    EXPECT_FALSE(QFile::exists(*caminho + u".tmp"_s));
    QFile foto(ClienteDoVideo::caminhoDaCapa(u"job1"_s));
    ASSERT_TRUE(foto.open(QIODevice::ReadOnly));
    EXPECT_EQ(foto.readAll(), webp);
    QStringList caminhos;
    for (const auto& p : servidor.pedidos())
        caminhos << p.caminho;
    // The order matters as well as the set: the job's file, then the library, and the cover after
    // the video has been obtained.
    EXPECT_EQ(caminhos, (QStringList{u"/zu/video/job1/arquivo"_s, u"/zu/library/files/nuvem9"_s,
                                     u"/zu/video/job1/capa"_s}));

    // Already on disk: no request at all.
    servidor.limparPedidos();
    // The scripts are still in place, so the empty request list shows that the local file alone
    // decided the answer; not even the cover is asked for again.
    EXPECT_EQ(aguardar(cliente().baixar(u"job1"_s, u"nuvem9"_s)), caminho);
    EXPECT_TRUE(servidor.pedidos().isEmpty());
}

TEST_F(ClienteVideo, DownloadWithoutLibraryIdAsksOnceAndEmptyFilesDoNotCount) {
    servidor.roteirizar("GET", u"/zu/video/job2/arquivo"_s, apoio::Roteiro::json(404, "{}"));
    EXPECT_FALSE(aguardar(cliente().baixar(u"job2"_s, std::nullopt)));
    EXPECT_EQ(servidor.pedidos().size(), 1);
    // An empty library id counts as none too.
    EXPECT_FALSE(aguardar(cliente().baixar(u"job2"_s, u""_s)));
    // The count runs on from the first call: one request each makes 2. A library attempt with the
    // empty id would have made it 3.
    EXPECT_EQ(servidor.pedidos().size(), 2);

    // A 200 with an empty body is no video either.
    servidor.roteirizar("GET", u"/zu/video/job2/arquivo"_s, apoio::Roteiro::json(200, ""));
    EXPECT_FALSE(aguardar(cliente().baixar(u"job2"_s, std::nullopt)));

    // A cached file of 0 bytes is fetched again.
    gravar(ClienteDoVideo::caminhoDoVideo(u"job2"_s), QByteArray());
    apoio::Roteiro arquivo;
    arquivo.tipo = "video/mp4";
    // These 11 bytes are the size checked below; the content need not be a real video for the
    // download to be kept.
    arquivo.corpo = "video-bytes";
    servidor.roteirizar("GET", u"/zu/video/job2/arquivo"_s, arquivo);
    servidor.roteirizar("GET", u"/zu/video/job2/capa"_s, apoio::Roteiro::json(404, "{}"));
    // Drops the three requests made so far, so that the count below covers just the new fetch.
    servidor.limparPedidos();
    const auto caminho = aguardar(cliente().baixar(u"job2"_s, std::nullopt));
    ASSERT_TRUE(caminho);
    EXPECT_EQ(QFileInfo(*caminho).size(), 11);
    EXPECT_EQ(servidor.pedidosEm(u"/zu/video/job2/arquivo"_s).size(), 1);
    // The cover failed: the video is still there, and no cover file was written.
    EXPECT_FALSE(QFile::exists(ClienteDoVideo::caminhoDaCapa(u"job2"_s)));
}

TEST_F(ClienteVideo, CancellingTheHandleAbandonsTheRequestInFlight) {
    // Answers that would come only after a minute of the test's clock: never, here.
    apoio::Roteiro preso = apoio::Roteiro::json(200, R"({"id":"h1","estado":"fila"})");
    // The response head is held back for 60,000 ms, which keeps the request open until the test
    // cancels it.
    preso.segurarCabecaMs = 60'000;
    servidor.roteirizar("GET", u"/zu/video/h1"_s, preso);
    servidor.roteirizar("GET", u"/zu/video/h1/arquivo"_s, preso);

    auto consulta = CancelamentoDaResposta::criar();
    auto pedido = cliente().estado(u"h1"_s, consulta);
    // Cancelling waits until the server has seen the request; otherwise the test would cover a
    // handle cancelled before sending, which is the separate case at the end.
    ate([&] { return servidor.pedidosEm(u"/zu/video/h1"_s).size() == 1; });
    consulta->cancelar();
    // Cancellation reaches the caller as an exception, unlike a refused id or a failed download,
    // which give an empty result.
    EXPECT_THROW(aguardar(std::move(pedido)), LlmException);

    auto download = CancelamentoDaResposta::criar();
    auto baixar = cliente().baixar(u"h1"_s, std::nullopt, download);
    ate([&] { return servidor.pedidosEm(u"/zu/video/h1/arquivo"_s).size() == 1; });
    download->cancelar();
    EXPECT_THROW(aguardar(std::move(baixar)), LlmException);
    // An abandoned download must leave no file under the final name, or the next call would take
    // it for a finished video.
    EXPECT_FALSE(QFile::exists(ClienteDoVideo::caminhoDoVideo(u"h1"_s)));
    // Both connections were dropped by the client, not left waiting for the answer.
    ate([&] { return servidor.servidor().conexoesAbertas() == 0; });

    // A handle cancelled before the call: the request goes nowhere.
    servidor.limparPedidos();
    auto cancelado = CancelamentoDaResposta::criar();
    cancelado->cancelar();
    EXPECT_THROW(aguardar(cliente().estado(u"h1"_s, cancelado)), LlmException);
    ate([&] { return servidor.servidor().conexoesAbertas() == 0; });
}

TEST_F(ClienteVideo, WithoutHouseProviderOnlyCachedCoversAreGiven) {
    gravar(ClienteDoVideo::caminhoDoVideo(u"job3"_s), "video");
    gravar(ClienteDoVideo::caminhoDaCapa(u"job3"_s), "capa");
    estado().provedores().definirProvedores({perfil(u"outro"_s)});
    // The video is on disk, yet none is given: for `baixar` the missing house provider outweighs
    // the local file, while `capa` below still hands out its cached cover.
    EXPECT_FALSE(aguardar(cliente().baixar(u"job3"_s, std::nullopt)));
    EXPECT_EQ(aguardar(cliente().capa(u"job3"_s)), ClienteDoVideo::caminhoDaCapa(u"job3"_s));
    EXPECT_FALSE(aguardar(cliente().capa(u"job4"_s)));
    EXPECT_FALSE(aguardar(cliente().estado(u"job3"_s)));
    EXPECT_TRUE(servidor.pedidos().isEmpty());
}
