// The generated-video card against the loopback stand-in of the house server: its views,
// texts, poll, download, stored part and actions; the player on the real Qt Multimedia
// backend; grabs of the card, light and dark.

#include "core/app_state/servicos.h"
#include "ui/mensagem/cartao_do_video.h"

#include "apoio/abridor_de_teste.h"
#include "apoio/captura.h"
#include "apoio/fontes.h"
#include "apoio/traducao.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/videos_gerados.h"
#include "core/video/cliente_do_video.h"
#include "core/video/video_gerado.h"
#include "ui/base/reprodutor_do_video.h"
#include "ui/base/tema.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// What a card learns is stored through the test root's services, as the chat page does.
CartaoDoVideo::Gravar gravarNoEstado() {
    // The app state is looked up when the callback runs, not when it is made, so a card writes to
    // whichever state is current at that time.
    return [](Message m, ContentPart p, std::optional<QString> capa, std::optional<ContentPart> copia) {
        return app_state::atualizarVideoGerado(AppState::instance().provedores(),
                                               AppState::instance().conversaAberta(), std::move(m),
                                               std::move(p), std::move(capa), std::move(copia));
    };
}

// A missing file marks the test as failed but does not stop it: the caller goes on with empty
// bytes.
QByteArray lerFixture(const QString& nome) {
    QFile f(apoio::pastaDasFontes() + u"/../tests/dados/video/"_s + nome);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nome.toStdString();
    return f.readAll();
}

// Scripts a raw file body with its media type, where Roteiro::json serves the text answers.
apoio::Roteiro bytes(const QByteArray& corpo, const QByteArray& tipo) {
    apoio::Roteiro r;
    r.tipo = tipo;
    r.corpo = corpo;
    return r;
}

class CartaoVideo : public EstadoTeste {
protected:
    void SetUp() override {
        EstadoTeste::SetUp();
        abrirStore();
        tema::aplicar(tema::Modo::claro, 1.0);
        // The folder is on disk and outlasts a test. A video left there could be taken for the
        // file of a card that is meant to download it.
        QDir(video_gerado::pastaDosVideosGerados()).removeRecursively();
        ProviderProfile casa = perfil(u"casa"_s);
        casa.presetId = u"lumora"_s;
        casa.baseUrl = servidor.url();
        estado().provedores().definirProvedores({casa});
        // The key is stored under a name that ends in the profile's id, so the two must change
        // together.
        cofre->itens.insert(u"apikey_casa"_s, u"k"_s);
    }
    void TearDown() override {
        // The card goes first, while the services it polls and stores through still exist. The
        // base class takes those down at the end.
        janela.reset();
        // A test may have installed an opener that captures its own local variables. It has to be
        // taken out before anything can call it again.
        apoio::abrirPeloDesktop();
        tema::aplicar(tema::Modo::claro, 1.0);
        EstadoTeste::TearDown();
    }

    // A stored answer holding the job's part, and its card in a window.
    CartaoDoVideo* cartao(const Json& registro, int largura = 420) {
        // The ids are the same on each call, so a later card in one test replaces the stored
        // message of the earlier one.
        const Conversation c = conversa(u"c-video"_s, u"casa"_s);
        aguardar(servicos::db().upsertConversation(c));
        Message m(u"m-video"_s, c.id, u"assistant"_s,
                  {ContentPart::text(u"Aqui está."_s), ContentPart::videoGerado(registro)},
                  app_state::nowMs(), app_state::nowMs());
        // The message itself is finished even while its video is still being made. The state of
        // the job lives in the part's record.
        m.status = QString::fromLatin1(models::statusConcluida);
        aguardar(servicos::db().upsertMessage(m));
        // Assigning a new window destroys the previous one together with its card, so a pointer
        // from an earlier call must not be used after this.
        janela = std::make_unique<QWidget>();
        janela->resize(largura, 10);
        auto* col = new QVBoxLayout(janela.get());
        // The video is part 1, after the text at 0, and the checks on the stored message count on
        // that order.
        auto* card = new CartaoDoVideo(m, m.parts[1], gravarNoEstado(), janela.get());
        // The alignment lets the card keep its own size. Without it the layout would stretch the
        // card over the cell.
        col->addWidget(card, 0, Qt::AlignLeft | Qt::AlignTop);
        col->addStretch();
        janela->show();
        return card;
    }
    // The first poll, run at once by the card, has ended.
    void primeiraConsulta(CartaoDoVideo* c) {
        // Being idle is not enough, because a card that has not started yet is idle too. The wait
        // therefore also asks for a request at the server. A card that never polls would keep this
        // waiting, so the tests of final jobs do not call it.
        ate([&] { return !servidor.pedidos().isEmpty() && !c->consultando() && !c->baixando(); });
        girar();
    }
    // Gives null when the window has no such widget, so the same call serves to check that a piece
    // is absent.
    template <typename W> W* peca(const QString& nome) { return janela->findChild<W*>(nome); }
    // A missing label reads as an empty text, which makes the comparison fail with a message
    // instead of crashing.
    QString texto(const QString& nome) {
        auto* l = peca<QLabel>(nome);
        return l ? l->text() : QString();
    }
    void capturar(const QString& nome) {
        // The window starts only 10 pixels high, so it is fitted to its content before the grab.
        janela->adjustSize();
        girar();
        apoio::salvarCaptura(janela.get(), nome);
    }
    std::optional<Message> guardadaDoVideo() { return guardada(u"c-video"_s, u"m-video"_s); }

    apoio::ServidorSimulado servidor;
    std::unique_ptr<QWidget> janela;
};

} // namespace

TEST_F(CartaoVideo, CardWidthFollowsTheFormat) {
    // The poll fails with a 500, so the card learns nothing and its width can come only from the
    // record it was given.
    servidor.roteirizar("GET", u"/zu/video/*"_s, apoio::Roteiro::json(500, R"({"error":"x"})"));
    for (const auto& [formato, largura] :
         {std::pair{"9:16", 230}, std::pair{"1:1", 300}, std::pair{"16:9", 380}, std::pair{"", 380}}) {
        Json r{{"id", "w1"}};
        // The empty entry leaves the key out altogether. It covers a job with no format, which
        // gets the same 380 as 16:9.
        if (*formato) r["formato"] = formato;
        CartaoDoVideo* c = cartao(r);
        EXPECT_EQ(c->maximumWidth(), largura) << formato;
        EXPECT_EQ(c->objectName(), u"cartao-video-w1"_s);
        primeiraConsulta(c);
    }
}

TEST_F(CartaoVideo, QueuedJobShowsPlaceHintAndDefaults) {
    servidor.roteirizar(
        "GET", u"/zu/video/q1"_s,
        apoio::Roteiro::json(200, R"({"id":"q1","fase":"fila","posicao":3,"estimativa_s":40})"));
    // The record holds just the id, so the place, the phase and the estimate on screen must come
    // from the poll.
    CartaoDoVideo* c = cartao(Json{{"id", "q1"}});
    primeiraConsulta(c);

    EXPECT_TRUE(peca<QWidget>(u"video-sendo-criado"_s));
    EXPECT_EQ(texto(u"video-titulo-da-fase"_s), u"3º na fila"_s);
    EXPECT_EQ(texto(u"video-dica"_s), u"A placa faz um vídeo por vez."_s);
    EXPECT_FALSE(peca<QLabel>(u"video-progresso"_s));
    // Neither the record nor the answer gives a length or a resolution, so the defaults appear.
    // The last digit of the clock is left out of the comparison.
    EXPECT_TRUE(texto(u"video-detalhes"_s).startsWith(u"5 s · 480p · 0:0"_s))
        << texto(u"video-detalhes"_s).toStdString();
    // A queued job has no progress to show, so the bar runs without a target and the percentage
    // label is absent.
    EXPECT_FALSE(peca<BarraDoVideo>(u"video-barra"_s)->ehDeterminada());
    // The transparency card, active, with the place and the estimate.
    EXPECT_EQ(texto(u"transparencia-fila"_s), u"3º na fila · cerca de 40 s"_s);
    // Still polling: the next tick asks again.
    EXPECT_TRUE(c->consultaAtiva());
    relogio::RelogioManual::atual()->avancar(3000);
    // The manual clock has moved three seconds, which is what makes the poll timer fire. The test
    // then waits for a second request to arrive and finish.
    ate([&] { return servidor.pedidos().size() >= 2 && !c->consultando(); });
    capturar(u"video_fila_claro"_s);
}

TEST_F(CartaoVideo, GeneratingShowsRoundedProgressAndTheClock) {
    // The creation time is in seconds while the clock is in milliseconds. 125 seconds ago should
    // read 2:05.
    const qint64 criado = relogio::agoraMs() / 1000 - 125;
    servidor.roteirizar(
        "GET", u"/zu/video/g1"_s,
        apoio::Roteiro::json(200, QByteArray(R"({"id":"g1","fase":"gerando","progresso":37.6,)") +
                                      R"("duracao":8.4,"resolucao":"720p","formato":"9:16","criado":)" +
                                      QByteArray::number(criado) + "}"));
    CartaoDoVideo* c = cartao(Json{{"id", "g1"}, {"formato", "9:16"}});
    primeiraConsulta(c);

    EXPECT_EQ(texto(u"video-titulo-da-fase"_s), u"Gerando o vídeo"_s);
    // The label rounds 37.6 to 38%, while the bar below keeps the exact fraction 0.376.
    EXPECT_EQ(texto(u"video-progresso"_s), u"38%"_s);
    auto* barra = peca<BarraDoVideo>(u"video-barra"_s);
    ASSERT_TRUE(barra);
    EXPECT_TRUE(barra->ehDeterminada());
    EXPECT_DOUBLE_EQ(barra->alvo(), 0.376);
    EXPECT_FALSE(peca<QLabel>(u"video-dica"_s));
    // The length is shown in whole seconds, so 8.4 becomes 8.
    EXPECT_EQ(texto(u"video-detalhes"_s), u"8 s · 720p · 2:05"_s);
    // The clock moves with the system clock.
    relogio::RelogioManual::atual()->avancar(1000);
    // Moving the clock only makes the timer due. The label changes once events run, from 125 to
    // 126 seconds.
    girar();
    EXPECT_EQ(texto(u"video-detalhes"_s), u"8 s · 720p · 2:06"_s);
    capturar(u"video_gerando_9x16_claro"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    // A new card is built after the theme changes. The light one is destroyed in the process, so c
    // is not used from here on.
    CartaoDoVideo* escuro = cartao(Json{{"id", "g1"}, {"formato", "9:16"}});
    primeiraConsulta(escuro);
    capturar(u"video_gerando_9x16_escuro"_s);
}

TEST_F(CartaoVideo, ClockText) {
    // A fixed moment makes the results independent of any clock. The function gets the present
    // time as an argument.
    const qint64 agora = 1'700'000'000'000;
    // A creation time in the future gives 0:00, not a negative time. When it is missing or is not
    // a number, the time the card was opened counts instead: 7,500 ms is cut to 0:07 and 754
    // seconds gives 12:34. A creation time of 0 would give millions of minutes and stops at
    // 5999:59.
    struct Caso {
        Json info;
        qint64 abertoEm;
        QString texto;
    } casos[] = {
        {Json{{"criado", agora / 1000 - 125}}, agora, u"2:05"_s},
        {Json{{"criado", agora / 1000 + 50}}, agora, u"0:00"_s},
        {Json::object(), agora - 7'500, u"0:07"_s},
        {Json{{"criado", "ontem"}}, agora - 754'000, u"12:34"_s},
        {Json{{"criado", 0}}, agora, u"5999:59"_s},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(CartaoDoVideo::textoDoRelogio(c.info, c.abertoEm, agora), c.texto) << c.info.dump();
    EXPECT_EQ(CartaoDoVideo::textoDosDetalhes(Json::object(), u"0:01"_s), u"5 s · 480p · 0:01"_s);
}

TEST_F(CartaoVideo, A404ExpiresTheJobWithoutRetryAndStopsPolling) {
    servidor.roteirizar("GET", u"/zu/video/e1"_s,
                        apoio::Roteiro::json(404, R"({"error":{"message":"sumiu"}})"));
    // The record says the job is still running, so the card does poll. The expiry can come only
    // from the 404.
    CartaoDoVideo* c = cartao(Json{{"id", "e1"}, {"fase", "gerando"}, {"progresso", 10}});
    primeiraConsulta(c);

    EXPECT_TRUE(peca<QWidget>(u"video-parado"_s));
    EXPECT_EQ(texto(u"video-titulo-da-fase"_s), u"Vídeo expirado"_s);
    EXPECT_FALSE(peca<QToolButton>(u"video-tentar-de-novo"_s));
    EXPECT_FALSE(c->consultaAtiva());
    const int pedidos = servidor.pedidos().size();
    // Nine seconds would be enough for three more polls at the pace the queue test uses, so an
    // unchanged count shows that the timer has stopped.
    relogio::RelogioManual::atual()->avancar(9000);
    girar();
    EXPECT_EQ(servidor.pedidos().size(), pedidos);
    // Expiry is the card's own view: the stored message keeps its record.
    EXPECT_EQ(json::qs(guardadaDoVideo()->parts[1].infoDoVideo()["fase"]), u"gerando"_s);
}

TEST_F(CartaoVideo, StoppedFramesOfferRetryOnlyWhenAllowed) {
    // An error offers a retry only when the record allows it, a cancelled job offers it without
    // any flag, and an expired one does not offer it.
    struct Caso {
        const char* registro;
        bool retry;
        const char* titulo;
    } casos[] = {
        {R"({"id":"s1","estado":"erro","erro":"GPU caiu"})", false, "O vídeo não saiu"},
        {R"({"id":"s1","estado":"erro","tentar_de_novo":true})", true, "O vídeo não saiu"},
        {R"({"id":"s1","estado":"cancelado"})", true, "Vídeo cancelado"},
        {R"({"id":"s1","estado":"expirado"})", false, "Vídeo expirado"},
    };
    for (const Caso& k : casos) {
        CartaoDoVideo* c = cartao(lj(k.registro));
        // A final job sends no request, so waiting for a first poll here would not end. Running
        // the events is enough for the card to be built.
        girar();
        EXPECT_TRUE(peca<QWidget>(u"video-parado"_s)) << k.registro;
        EXPECT_EQ(bool(peca<QToolButton>(u"video-tentar-de-novo"_s)), k.retry) << k.registro;
        EXPECT_EQ(texto(u"video-titulo-da-fase"_s), QString::fromUtf8(k.titulo)) << k.registro;
        EXPECT_FALSE(c->consultaAtiva()) << k.registro;
    }
    // A final job never asks the server.
    EXPECT_TRUE(servidor.pedidos().isEmpty());
    CartaoDoVideo* erro = cartao(
        lj(R"({"id":"s1","estado":"erro","erro":"A placa reiniciou no meio.","tentar_de_novo":true})"));
    (void)erro;
    // The reason given in the record appears below the fixed title, not in place of it.
    EXPECT_EQ(texto(u"video-detalhe-do-erro"_s), u"A placa reiniciou no meio."_s);
    capturar(u"video_erro_claro"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    // The theme is applied first and the card is made again, so the second grab shows a card built
    // wholly in the dark theme.
    cartao(lj(R"({"id":"s1","estado":"erro","erro":"A placa reiniciou no meio.","tentar_de_novo":true})"));
    capturar(u"video_erro_escuro"_s);
}

TEST_F(CartaoVideo, RetryRestartsPollingAndStoresTheAnswer) {
    servidor.roteirizar(
        "POST", u"/zu/video/r1/repetir"_s,
        apoio::Roteiro::json(200, R"({"id":"r1","estado":"fila","fase":"fila","posicao":2})"));
    // The poll's answer carries no place in the queue. The "2º na fila" checked below must
    // therefore come from the answer to the retry itself.
    servidor.roteirizar("GET", u"/zu/video/r1"_s,
                        apoio::Roteiro::json(200, R"({"id":"r1","estado":"fila"})"));
    CartaoDoVideo* c = cartao(lj(R"({"id":"r1","estado":"cancelado"})"));
    girar();
    QTest::mouseClick(peca<QToolButton>(u"video-tentar-de-novo"_s), Qt::LeftButton);
    // The click only starts the request, so the test waits for the frame to change when the answer
    // arrives.
    ate([&] { return peca<QWidget>(u"video-sendo-criado"_s) != nullptr; });
    EXPECT_EQ(texto(u"video-titulo-da-fase"_s), u"2º na fila"_s);
    EXPECT_TRUE(c->consultaAtiva());
    // The card changes on screen before the write to the database is known to be over, so the
    // stored state is waited for instead of read once.
    ate([&] {
        const auto m = guardadaDoVideo();
        return m && json::qs(m->parts[1].infoDoVideo()["estado"]) == u"fila";
    });
    // The retry restarts the timer. The clock has to move before the status is asked for again.
    relogio::RelogioManual::atual()->avancar(3000);
    ate([&] { return !servidor.pedidosEm(u"/zu/video/r1"_s).isEmpty(); });
}

TEST_F(CartaoVideo, ACardThatGoesAbandonsItsPoll) {
    // The poll's answer would come only after a minute of the test's clock: never, here.
    apoio::Roteiro preso = apoio::Roteiro::json(200, R"({"id":"f1","fase":"gerando"})");
    preso.segurarCabecaMs = 60'000;
    servidor.roteirizar("GET", u"/zu/video/f1"_s, preso);
    CartaoDoVideo* c = cartao(Json{{"id", "f1"}, {"fase", "gerando"}});
    // The request must have reached the server before the card goes, or there would be no open
    // connection to see dropped.
    ate([&] { return !servidor.pedidosEm(u"/zu/video/f1"_s).isEmpty(); });
    EXPECT_TRUE(c->consultando());
    EXPECT_EQ(servidor.servidor().conexoesAbertas(), 1);
    // Destroys the card along with its window while its request is still waiting, so c is a dead
    // pointer from here.
    janela.reset();
    // The request ends with the card: its connection is dropped, nothing is left in flight.
    ate([&] { return servidor.servidor().conexoesAbertas() == 0; });
}

TEST_F(CartaoVideo, ActionFailuresShowTheServerTextOrTheConnectionText) {
    servidor.roteirizar("GET", u"/zu/video/a1"_s,
                        apoio::Roteiro::json(200, R"({"id":"a1","fase":"gerando"})"));
    servidor.roteirizar("POST", u"/zu/video/a1/cancelar"_s,
                        apoio::Roteiro::json(409, R"({"error":{"message":"Já está finalizando."}})"));
    CartaoDoVideo* c = cartao(Json{{"id", "a1"}});
    primeiraConsulta(c);
    // Kept to show that a refused cancel leaves the job's record untouched and changes only the
    // error text.
    const Json antes = c->info();
    aguardar(c->cancelar());
    // The text comes from error.message in the 409 body, shown as the server wrote it.
    EXPECT_EQ(c->mensagemDeErro(), u"Já está finalizando."_s);
    EXPECT_EQ(texto(u"video-erro"_s), u"Já está finalizando."_s);
    EXPECT_EQ(c->info(), antes);

    // The server gone: the connection text.
    servidor.roteirizar("POST", u"/zu/video/a1/cancelar"_s, apoio::Roteiro::json(200, "não é json"));
    // The new script takes the place of the 409 for the same path. Its status is 200 but the body
    // is not JSON, so the card has no usable answer and falls back to the connection text.
    aguardar(c->cancelar());
    EXPECT_EQ(c->mensagemDeErro(), u"Sem conexão com o servidor. Tente de novo."_s);
    capturar(u"video_falha_da_acao_claro"_s);
}

TEST_F(CartaoVideo, ReadyJobWhoseDownloadFailsKeepsTheBeingCreatedFrame) {
    servidor.roteirizar("GET", u"/zu/video/p1"_s,
                        apoio::Roteiro::json(200, R"({"id":"p1","estado":"pronto","fase":"pronto"})"));
    servidor.roteirizar("GET", u"/zu/video/p1/arquivo"_s, apoio::Roteiro::json(404, "{}"));
    // The record is still running, so it is the poll that finds the job ready, and that in turn
    // starts the download.
    CartaoDoVideo* c = cartao(Json{{"id", "p1"}, {"fase", "gerando"}});
    // Waiting for the file request first avoids stopping in the moment between the end of the poll
    // and the start of the download.
    ate([&] { return !servidor.pedidosEm(u"/zu/video/p1/arquivo"_s).isEmpty() && !c->baixando(); });
    girar();
    EXPECT_EQ(c->mensagemDeErro(), u"Não consegui baixar o vídeo agora."_s);
    EXPECT_TRUE(peca<QWidget>(u"video-sendo-criado"_s));
    EXPECT_EQ(texto(u"video-titulo-da-fase"_s), u"Vídeo pronto"_s);
    // The player needs a file on disk. Without one the card stays in the earlier frame, under the
    // title of a finished video.
    EXPECT_FALSE(peca<ReprodutorDoVideo>(u"video-reprodutor"_s));
    // The state change was stored even though the file is missing.
    ate([&] { return json::qs(guardadaDoVideo()->parts[1].infoDoVideo()["estado"]) == u"pronto"; });
}

TEST_F(CartaoVideo, ReadyJobDownloadsPlaysAndIsStoredWithItsCopy) {
    // The job's own file address answers 404 while the one built from cloud_id delivers the video,
    // so a finished download shows that the library copy was used.
    servidor.roteirizar("GET", u"/zu/video/v1/arquivo"_s, apoio::Roteiro::json(404, "{}"));
    servidor.roteirizar("GET", u"/zu/library/files/nuvem1"_s,
                        bytes(lerFixture(u"amostra.mp4"_s), "video/mp4"));
    servidor.roteirizar("GET", u"/zu/video/v1/capa"_s, bytes(lerFixture(u"amostra.webp"_s), "image/webp"));
    CartaoDoVideo* c = cartao(lj(R"({"id":"v1","estado":"pronto","cloud_id":"nuvem1","tool_call_id":"t1"})"));
    // Both conditions are needed: the path may be known before the card has ended its work on the
    // download.
    ate([&] { return c->arquivo().has_value() && !c->baixando(); });

    // Straight to the download: no status request.
    EXPECT_TRUE(servidor.pedidosEm(u"/zu/video/v1"_s).isEmpty());
    EXPECT_FALSE(c->consultaAtiva());
    auto* reprodutor = peca<ReprodutorDoVideo>(u"video-reprodutor"_s);
    ASSERT_TRUE(reprodutor);
    EXPECT_TRUE(peca<QToolButton>(u"video-baixar"_s));
    EXPECT_TRUE(peca<QToolButton>(u"video-compartilhar"_s));
    EXPECT_FALSE(peca<QWidget>(u"transparencia-da-midia"_s));

    // The stored message: the part with its file, and the copy as a document.
    ate([&] {
        // The message starts with two parts, the text and the video. The third is the copy added
        // as a document, so the count tells when the storing is done.
        const auto m = guardadaDoVideo();
        return m && m->parts.size() == 3;
    });
    const Message m = *guardadaDoVideo();
    // The stored part must name the very file the card is showing, since a later card relies on it
    // to avoid a new download.
    EXPECT_EQ(m.parts[1].path(), c->arquivo());
    EXPECT_EQ(m.parts[2].type(), u"doc"_s);
    EXPECT_EQ(m.parts[2].nome(), u"video-gerado-v1.mp4"_s);
    EXPECT_EQ(m.parts[2].mime(), u"video/mp4"_s);
    EXPECT_EQ(m.parts[2].tamanho(), QFileInfo(*c->arquivo()).size());

    // The real backend prepares the file.
    ate([&] { return reprodutor->pronto() || reprodutor->falhou(); });
    // The wait above ends on failure as well, so a backend that cannot open the file is reported
    // here and not as a wait that ran out.
    EXPECT_TRUE(reprodutor->pronto());
    // The real shape is compared with a tolerance of 0.01 around 1.778, because the pixel sizes of
    // a video need not give the exact ratio.
    ate([&] { return std::abs(reprodutor->proporcao() - 16.0 / 9.0) < 0.01; });
    capturar(u"video_pronto_claro"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    // A card made anew finds the stored file and does not ask again.
    servidor.limparPedidos();
    // Read back from the database, so the new card knows about the file only through what the
    // first one stored.
    Message deNovo = *guardadaDoVideo();
    auto* outra = new CartaoDoVideo(deNovo, deNovo.parts[1], gravarNoEstado(), janela.get());
    janela->layout()->addWidget(outra);
    girar();
    EXPECT_TRUE(servidor.pedidos().isEmpty());
    EXPECT_FALSE(outra->consultaAtiva());
    // The first card is removed by hand so that the dark grab holds just the new one. Its player
    // goes with it, so reprodutor is dead too.
    delete c;
    auto* r2 = outra->findChild<ReprodutorDoVideo*>(u"video-reprodutor"_s);
    ASSERT_TRUE(r2);
    ate([&] { return r2->pronto() || r2->falhou(); });
    capturar(u"video_pronto_escuro"_s);
}

TEST_F(CartaoVideo, SensitiveVideoStartsHiddenAndABrokenFileOpensOutside) {
    // The name ends in .mp4 but the content is plain text, which makes the backend fail on it. The
    // inner block closes the file, so its bytes are on disk before the player opens it.
    const QString caminho = QDir(video_gerado::pastaDosVideosGerados()).filePath(u"quebrado.mp4"_s);
    {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("isto não é um vídeo");
    }
    QList<QUrl> abertos;
    // Takes the place of the desktop's opener and records the addresses. It holds abertos by
    // reference, and TearDown puts the usual opener back.
    apoio::abrirCom([&](const QUrl& url) {
        abertos << url;
        return true;
    });
    janela = std::make_unique<QWidget>();
    janela->resize(400, 240);
    auto* r = new ReprodutorDoVideo(caminho, 16.0 / 9.0, true, janela.get());
    r->resize(380, 214);
    janela->show();
    auto* revelar = janela->findChild<QPushButton*>(u"video-revelar"_s);
    ASSERT_TRUE(revelar);
    EXPECT_EQ(revelar->text(), u"Toque para ver"_s);
    // The file is loaded, and fails, while the video is still hidden. The first tap below thus
    // meets a broken file and still must open nothing.
    ate([&] { return r->falhou(); });
    EXPECT_FALSE(r->pronto());
    // Hidden: a tap does nothing.
    QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(abertos.isEmpty());
    QTest::mouseClick(revelar, Qt::LeftButton);
    EXPECT_TRUE(r->revelado());
    EXPECT_FALSE(revelar->isVisible());
    // The same tap as before now hands the file to the system, since the video is revealed and
    // cannot be played here.
    QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(abertos, QList<QUrl>{QUrl::fromLocalFile(caminho)});
    // The cover sits beside the video under the same base name, with only the ending changed.
    EXPECT_EQ(ReprodutorDoVideo::caminhoDaCapa(u"/a/b.mp4"_s), u"/a/b.webp"_s);
}

TEST_F(CartaoVideo, SensitiveReadyVideoGrab) {
    const QString pasta = video_gerado::pastaDosVideosGerados();
    const QString caminho = QDir(pasta).filePath(u"sens1.mp4"_s);
    QFile v(caminho);
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
    v.write(lerFixture(u"amostra.mp4"_s));
    // Closed here because the object lives until the end of the test. Bytes left in its buffer
    // would give the player a short file.
    v.close();
    // The base name matches the video's, which is how the player finds the cover.
    QFile capa(QDir(pasta).filePath(u"sens1.webp"_s));
    ASSERT_TRUE(capa.open(QIODevice::WriteOnly));
    capa.write(lerFixture(u"amostra.webp"_s));
    capa.close();
    const Conversation c = conversa(u"c-video"_s, u"casa"_s);
    aguardar(servicos::db().upsertConversation(c));
    // The part already carries its path, so the card can show the player at once without a
    // download.
    ContentPart parte =
        ContentPart::videoGerado(lj(R"({"id":"sens1","estado":"pronto","sensivel":true})"), {caminho, true});
    // Only the conversation is stored. The card is built from this message in memory.
    Message m(u"m-s"_s, c.id, u"assistant"_s, {parte}, app_state::nowMs(), app_state::nowMs());
    janela = std::make_unique<QWidget>();
    janela->resize(420, 10);
    auto* col = new QVBoxLayout(janela.get());
    auto* card = new CartaoDoVideo(m, parte, gravarNoEstado(), janela.get());
    col->addWidget(card, 0, Qt::AlignLeft | Qt::AlignTop);
    janela->show();
    auto* r = card->findChild<ReprodutorDoVideo*>(u"video-reprodutor"_s);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->revelado());
    // Hidden: a tap neither plays nor opens anything.
    ate([&] { return r->pronto() || r->falhou(); });
    // The wait before this call matters: a player that is still loading would not be playing
    // either, and the check would prove nothing about hiding.
    r->tocar();
    EXPECT_FALSE(r->tocando());
    capturar(u"video_sensivel_claro"_s);
}

TEST_F(CartaoVideo, NoPortugueseInOtherLanguages) {
    // With no provider set the cards have no server to ask, so they keep showing the texts of the
    // records below.
    estado().provedores().definirProvedores({});
    // One record for each kind of text a card can show without a file: queued, waiting,
    // generating, cancelled and failed with a retry.
    const QList<Json> registros{
        lj(R"({"id":"t1","fase":"fila","posicao":3,"estimativa_s":20})"),
        lj(R"({"id":"t2","fase":"esperando_placa","info":"ocupada"})"),
        lj(R"({"id":"t3","fase":"gerando","progresso":50})"),
        lj(R"({"id":"t4","estado":"cancelado"})"),
        lj(R"({"id":"t5","estado":"erro","tentar_de_novo":true})"),
    };
    for (const char* codigo : {"en", "es", "ja"}) {
        SCOPED_TRACE(codigo);
        // The cards are built inside a function so that they can be made under the language being
        // tested, which their texts depend on.
        const auto sobras = apoio::naoTraduzidos(
            [&]() -> std::unique_ptr<QWidget> {
                auto w = std::make_unique<QWidget>();
                auto* col = new QVBoxLayout(w.get());
                for (const Json& r : registros) {
                    Message m(u"m"_s, u"c"_s, u"assistant"_s, {ContentPart::videoGerado(r)}, 0, 0);
                    col->addWidget(new CartaoDoVideo(m, m.parts[0], gravarNoEstado(), w.get()));
                }
                // Tall enough to hold the five cards one below the other.
                w->resize(420, 1400);
                return w;
            },
            QString::fromUtf8(codigo),
            // Spanish writes "Cancelar" as Portuguese does.
            {u"5 s · 480p · 0:00"_s, u"Cancelar"_s});
        // The texts passed as exceptions read the same in both languages. Anything else left over
        // is listed in the failure message.
        EXPECT_TRUE(sobras.isEmpty()) << sobras.join(u" | "_s).toStdString();
    }
}
