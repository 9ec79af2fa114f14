// The team room page's state against the one account-server stand-in: the first read and the
// held polls, the merge of answers by id, the unread marker, typing flags, the seen report,
// the data-panel request, the placeholders of this desktop's sends, the AI-room hand-over,
// failures and the rooms a person lost access to; and the media grouping of a conversation.

#include "equipe/sala_page.h"

#include "apoio/portas_do_processo.h"
#include "core/app_state/servicos.h"
#include "equipe/equipe_apoio.h"

#include "core/base/erros.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace estado_teste;
using namespace equipe_teste;
using namespace Qt::StringLiterals;

namespace {

// ---- Media of a conversation

TEST(MidiasDaConversa, ImagesFilesAndLinksNewestFirstWithoutTrailingPunctuation) {
    const Json png{{"tipo", "image/png"}, {"nome", "a.png"}};
    const Json pdf{{"tipo", "application/pdf"}, {"nome", "b.pdf"}};
    const Json semTipo{{"nome", "c"}};
    // The messages go in oldest first, so the last one is the newest. An attachment without a
    // "tipo" is grouped with the files, not the images.
    const MidiasDaConversa m = MidiasDaConversa::de({
        {{png}, u"veja (https://a.example/x)."_s},
        {{pdf, semTipo}, u"e https://b.example/y!? também"_s},
        {{}, u"de novo https://a.example/x, e <https://c.example/z> \"https://d.example/q\""_s},
    });
    EXPECT_EQ(m.imagens, QList<Json>{png});
    EXPECT_EQ(m.arquivos, (QList<Json>{pdf, semTipo}));
    // Messages are walked from newest to oldest, but links inside one message keep their order in
    // the text: a, c and d from the last message, then b from the middle one. The first message
    // adds nothing, since its link is already listed.
    EXPECT_EQ(m.links, (QStringList{u"https://a.example/x"_s, u"https://c.example/z"_s,
                                    u"https://d.example/q"_s, u"https://b.example/y"_s}))
        << "a link seen twice is listed once, at its newest place";
    // One image, two files and four distinct links: 1 + 2 + 4 = 7. The repeated link is not
    // counted again.
    EXPECT_EQ(m.total(), 7);

    const struct {
        const char* texto;
        QStringList links;
    } casos[] = {
        {"fim https://x.example/a.", {u"https://x.example/a"_s}},
        {"fim https://x.example/a;:,", {u"https://x.example/a"_s}},
        {"http://x.example/p?q=1&r=2 ok", {u"http://x.example/p?q=1&r=2"_s}},
        {"ftp://x.example/a e javascript:alert(1)", {}},
        {"[https://x.example/a]", {u"https://x.example/a"_s}},
        {"https://", {}},
    };
    // Each text goes in as the only message, without attachments, so an expected empty list really
    // means that nothing in the text was taken for a link.
    for (const auto& c : casos)
        EXPECT_EQ(MidiasDaConversa::de({{{}, QString::fromUtf8(c.texto)}}).links, c.links) << c.texto;
}

// ---- The page against the stand-in

class PaginaDaSala : public NaContaDaEquipe {
public:
    void SetUp() override {
        NaContaDaEquipe::SetUp();
        aurora = equipeDaAnaEDoBruno(u"Aurora"_s);
        geral = conta.equipes.criarSala(aurora, Json{{"tipo", "canal"}, {"nome", "geral"}}, kAna);
        // This message exists before any page opens, so the first read always has something to
        // bring and the seen report something to report. The attachment tests also need it, since
        // they hang their file on the room's last message.
        conta.equipes.mensagemNaSala(geral, kBruno, u"Bom dia"_s);
        // The pending data-panel request is static and outlives a page, so one left by an earlier
        // test would open the panel here.
        SalaPage::pedidoDeDados().reset();
    }
    void TearDown() override {
        // The page was built on the shared inbox, so it has to go before the base fixture takes
        // its surroundings down.
        pagina.reset();
        SalaPage::pedidoDeDados().reset();
        NaContaDaEquipe::TearDown();
    }
    static CaixaDaEquipe& caixa() { return servicos::caixaDaEquipe(); }
    QList<apoio::PedidoGravado> leituras(const QString& sala) const { return pedidosEm(u"/sala/"_s + sala); }
    SalaPage& abrir(const QString& sala) {
        // The new page is built before the assignment destroys the old one, so two pages would
        // exist for a moment. Tests that open several in a loop therefore reset the pointer at the
        // end of each round.
        pagina = std::make_unique<SalaPage>(sala, aurora, caixa());
        pagina->abrir();
        return *pagina;
    }
    static QString consulta(const apoio::PedidoGravado& p, const QString& chave) {
        // A key that is not in the query gives an empty string, which toLongLong() turns into 0.
        return QUrlQuery(p.consulta).queryItemValue(chave);
    }
    static QStringList textos(const SalaPage& p) {
        QStringList r;
        for (const MensagemDaSala& m : p.mensagensNaTela())
            r << m.texto();
        return r;
    }
    // A wait of `ms` after a failure: nothing 1 ms before its end, the `n`th read at it.
    void esperaDe(qint64 ms, qsizetype n) {
        // The clock may only move once the page has begun to wait. Advancing earlier would use up
        // time before the wait started, and the boundary check below would be off.
        ate([&] { return pagina->esperandoParaTeste(); });
        avancar(ms - 1);
        girar();
        // `n` counts the read that ends the wait, so until then there are n - 1. With
        // esperaDe(2'000, 2) there is still one read at 1999 ms and the second comes at 2000 ms.
        EXPECT_EQ(leituras(geral).size(), n - 1) << "1 ms before the end of a wait of " << ms << " ms";
        avancar(1);
        ate([&] { return leituras(geral).size() >= n; });
    }

    QString aurora, geral;
    std::unique_ptr<SalaPage> pagina;
};

TEST_F(PaginaDaSala, AnImmediateFirstReadThenHeldPollsThatBringEachMessage) {
    entrar(kAna);
    SalaPage& p = abrir(geral);
    EXPECT_EQ(caixa().salaAberta, geral) << "the inbox raises nothing for the open room";
    // The seen report changes the room too, so a held poll may answer once more at once.
    ate([&] { return p.carregada() && leituras(geral).size() >= 2; });
    const apoio::PedidoGravado primeira = leituras(geral)[0];
    EXPECT_EQ(primeira.metodo, "GET");
    // The first read asks for everything from 0 and does not let the server hold it, so the page
    // fills at once even when nothing new is happening.
    EXPECT_EQ(primeira.consulta, u"desde=0&espera=0"_s);
    EXPECT_EQ(primeira.cabecalho("authorization"), "Bearer chave-ana");
    // The second read starts from the sequence number the first answer gave. A 0 here would mean
    // the page fetches the whole history on each poll.
    EXPECT_GT(consulta(leituras(geral)[1], u"desde"_s).toLongLong(), 0);
    EXPECT_EQ(consulta(leituras(geral)[1], u"espera"_s), u"20"_s);
    EXPECT_EQ(textos(p), QStringList{u"Bom dia"_s});
    EXPECT_EQ(p.sala().value("nome", ""), "geral");
    EXPECT_FALSE(p.recursos().isEmpty());

    // Bruno writes: the held poll answers with it, and the next one is held again from there.
    // Not a count of reads: the seen report of the new message may wake that next poll, and
    // the one after it may have arrived already when this looks.
    conta.equipes.mensagemNaSala(geral, kBruno, u"Reunião às 10h"_s);
    ate([&] { return textos(p).size() == 2; });
    EXPECT_EQ(textos(p), (QStringList{u"Bom dia"_s, u"Reunião às 10h"_s}));
    // The sequence number is taken after the message is on screen, so a poll whose "desde" is at
    // least this value was sent by a page that already had the message.
    const qint64 comAMensagem = p.seq();
    // Any of the recorded reads may match, since the one wanted need not be the last. It must both
    // start at or after the message and ask to be held for 20 seconds.
    ate([&] {
        for (const apoio::PedidoGravado& r : leituras(geral))
            if (consulta(r, u"desde"_s).toLongLong() >= comAMensagem && consulta(r, u"espera"_s) == u"20"_s)
                return true;
        return false;
    });

    // Closing frees the open room, restarts the inbox and drops what the held poll brings.
    const int geracao = caixa().geracaoParaTeste();
    p.fechar();
    EXPECT_FALSE(caixa().salaAberta);
    // The generation is compared with the value from just before fechar(), so only the closing can
    // account for the rise.
    EXPECT_GT(caixa().geracaoParaTeste(), geracao);
    conta.equipes.mensagemNaSala(geral, kBruno, u"depois de fechar"_s);
    girar();
    // The message sent after closing is on the server, but the page still shows just the two it
    // had.
    EXPECT_EQ(textos(p).size(), 2);
}

TEST_F(PaginaDaSala, APollPastItsFortySecondDeadlineIsAFailure) {
    entrar(kAna);
    SalaPage& p = abrir(geral);
    // Loaded and seen: what the seen report changed has come back too.
    ate([&] { return p.carregada() && pedidosEm(u"/sala/"_s + geral + u"/vista"_s).size() == 1; });
    // One more turn of the event loop lets the poll that follows the seen report go out, so that
    // `n` below already includes the poll now being held.
    girar();
    const qsizetype n = leituras(geral).size();
    // The delay of 120 seconds is far longer than kPrazoMs, so the page's own deadline ends the
    // request and not an answer. It applies to the next read, as the poll already held was
    // received before.
    conta.falharAssim("GET", u"/v1/zu/equipe/sala/"_s + geral, apoio::Falha{0, {}, 120'000});
    // The new message releases the poll that is being held. The page then sends read n + 1, and
    // that is the one that runs into the delay.
    conta.equipes.mensagemNaSala(geral, kBruno, u"x"_s);
    ate([&] { return leituras(geral).size() == n + 1; });
    // The deadline is tested on both sides: 1 ms before it the page must still be waiting for the
    // answer, and at it the failure must show.
    avancar(SalaPage::kPrazoMs - 1);
    girar();
    EXPECT_FALSE(p.esperandoParaTeste()) << "still within the deadline";
    avancar(1);
    ate([&] { return p.esperandoParaTeste(); });
    EXPECT_TRUE(p.erro()) << "the time-out is shown";
    // A time-out is treated like any other failure: the page waits two seconds and then sends read
    // n + 2.
    esperaDe(2'000, n + 2);
}

TEST_F(PaginaDaSala, FailuresWaitTwoSecondsThenTenAfterMoreThanFive) {
    // Seven failures are queued before the page opens, so reads 1 to 7 fail and read 8 is the
    // first to succeed.
    conta.falhar("GET", u"/v1/zu/equipe/sala/"_s + geral, QList<int>(7, 500),
                 R"({"error":{"type":"x","message":"Servidor ocupado."}})");
    entrar(kAna);
    SalaPage& p = abrir(geral);
    ate([&] { return leituras(geral).size() == 1 && p.erro(); });
    EXPECT_EQ(*p.erro(), u"Servidor ocupado."_s) << "the server's sentence";
    qsizetype n = 1;
    // Failures 1 to 5 are each followed by 2 seconds, failures 6 and 7 by 10 seconds. `n` goes up
    // before each call, so the waits end with reads 2 to 8.
    for (const qint64 espera : {2'000, 2'000, 2'000, 2'000, 2'000, 10'000, 10'000})
        esperaDe(espera, ++n);
    ate([&] { return p.carregada(); });
    EXPECT_FALSE(p.erro()) << "a success clears the error";
    // The count of failures goes back to zero on success, so a later failure starts again with the
    // short wait.
    EXPECT_EQ(p.falhasParaTeste(), 0);
}

TEST_F(PaginaDaSala, ARoomGoneOrNoLongerOpenToThePersonCutsThePageOff) {
    // 404: the room was deleted; 403: the person was taken out of it.
    for (const int status : {404, 403}) {
        SCOPED_TRACE(status);
        // Both rounds use the same room and the same server, so the requests of the 404 round must
        // go before the 403 round can count its single read.
        conta.servidor.limparPedidos();
        conta.falhar("GET", u"/v1/zu/equipe/sala/"_s + geral, {status});
        entrar(kAna);
        SalaPage& p = abrir(geral);
        // Taken once the page is open and before its answer is handled, so the rise checked below
        // comes from losing the room.
        const int geracao = caixa().geracaoParaTeste();
        ate([&] { return p.semAcesso(); });
        EXPECT_GT(caixa().geracaoParaTeste(), geracao) << "the inbox restarts";
        EXPECT_FALSE(p._vistaAtual());
        // A minute is longer than the 10-second wait after repeated failures and the 20 seconds of
        // a held poll, so any read still planned would have gone out by then.
        avancar(60'000);
        girar();
        EXPECT_EQ(leituras(geral).size(), 1) << "no more reads";
        pagina.reset();
    }
}

TEST_F(PaginaDaSala, AMemberTakenOutOfTheTeamLosesTheRoomThroughTheHeldPoll) {
    entrar(kBruno);
    SalaPage& p = abrir(geral);
    ate([&] { return p.carregada() && leituras(geral).size() >= 2; });
    // Ana takes Bruno out while his poll is held.
    Json* e = conta.equipes.equipe(aurora);
    Json resto = Json::array();
    // The remaining members are collected in a separate array, because the loop is still reading
    // the team's own list. That list is replaced only after the loop.
    for (const Json& m : (*e)["membros"])
        if (m.value("user_id", "") != kBruno.toStdString()) resto.push_back(m);
    (*e)["membros"] = resto;
    conta.equipes.mudou();
    ate([&] { return p.semAcesso(); });
    EXPECT_TRUE(p.erro());
}

TEST_F(PaginaDaSala, UnreadMarkerOnTheFirstAnswerOnly) {
    entrar(kAna);
    const struct {
        // The marker goes on the message that has `naoLidas` qualifying ones from itself to the
        // end: 3 of 10 gives 10 - 3 = 7. More unread than messages (12 of 10) falls back to the
        // first one, and none unread or no qualifying message gives no marker.
        qint64 naoLidas;
        int qualificadas;
        int indice; // -1: no marker
    } casos[] = {{3, 10, 7}, {12, 10, 0}, {1, 10, 9}, {0, 10, -1}, {2, 0, -1}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.naoLidas);
        pagina = std::make_unique<SalaPage>(geral, aurora, caixa());
        pagina->abrir();
        Json mensagens = Json::array();
        // Ana's own, a room notice and a queued prompt never count.
        mensagens.push_back(Json{{"id", "minha"}, {"ordem", 1}, {"autor_id", json::js(kAna)}});
        // These entries would show if they were counted. With 12 unread and 13 messages in all,
        // the marker would land on "aviso" instead of "m0", and the case with no qualifying
        // message would get a marker at all.
        mensagens.push_back(
            Json{{"id", "aviso"}, {"ordem", 2}, {"autor_id", json::js(kBruno)}, {"tipo", "sistema"}});
        mensagens.push_back(
            Json{{"id", "fila"}, {"ordem", 3}, {"autor_id", json::js(kBruno)}, {"estado", "na_fila"}});
        for (int i = 0; i < c.qualificadas; ++i)
            mensagens.push_back(
                Json{{"id", json::js(u"m%1"_s.arg(i))}, {"ordem", 10 + i}, {"autor_id", json::js(kBruno)}});
        // The answer is applied by hand right after abrir(), with no turn of the event loop
        // between, so it is the first answer this page gets and the one that sets the marker.
        pagina->_aplicar(
            Json{{"sala", {{"tipo", "canal"}, {"nao_lidas", c.naoLidas}}}, {"mensagens", mensagens}});
        if (c.indice < 0)
            EXPECT_FALSE(pagina->primeiraNaoLida());
        else
            EXPECT_EQ(pagina->primeiraNaoLida(), u"m%1"_s.arg(c.indice));
        // A later answer never moves it.
        pagina->_aplicar(Json{{"sala", {{"tipo", "canal"}, {"nao_lidas", 1}}}, {"mensagens", Json::array()}});
        // The later answer claims a single unread message. Had the marker been worked out again,
        // the first case would have moved from m7 to m9.
        if (c.indice >= 0) EXPECT_EQ(pagina->primeiraNaoLida(), u"m%1"_s.arg(c.indice));
        pagina.reset();
    }
}

TEST_F(PaginaDaSala, AnswersMergeByIdAndAWholeHistoryReplacesTheRoom) {
    entrar(kAna);
    SalaPage p(geral, aurora, caixa());
    p.abrir();
    const Json sala{{"tipo", "canal"}};
    // The ids arrive here as numbers and later as the string "2". Both must give the same key, or
    // the deletion below would add a third message instead of replacing the second.
    p._aplicar(
        Json{{"sala", sala},
             {"seq", 5},
             {"mensagens", Json::array({Json{{"id", 1}, {"ordem", 1}, {"texto", "um"}},
                                        Json{{"id", 2}, {"ordem", 2}, {"texto", "dois https://x.example/d"}},
                                        "não é mapa", Json{{"ordem", 9}}})}});
    EXPECT_EQ(textos(p), (QStringList{u"um"_s, u"dois https://x.example/d"_s})) << "no id, no map: skipped";
    EXPECT_EQ(p.seq(), 5);
    EXPECT_EQ(p.midias().links, QStringList{u"https://x.example/d"_s});
    // A deletion arrives as a new version of the same message and drops out of the media.
    p._aplicar(Json{
        {"sala", sala},
        {"mensagens",
         Json::array(
             {Json{{"id", "2"}, {"ordem", 2}, {"texto", "dois https://x.example/d"}, {"apagada", true}}})}});
    // A deleted message keeps its place on screen, so the count stays at two. Only its links and
    // attachments leave the media.
    EXPECT_EQ(p.mensagensNaTela().size(), 2);
    EXPECT_TRUE(p.mensagens().value(u"2"_s).apagada());
    EXPECT_TRUE(p.midias().links.isEmpty());
    EXPECT_EQ(p.seq(), 5) << "unchanged without \"seq\"";
    // "completo" with an empty list empties the page.
    p._aplicar(Json{{"sala", sala}, {"completo", true}, {"mensagens", Json::array()}});
    EXPECT_TRUE(p.mensagensNaTela().isEmpty());
    // Malformed parts fall back to empty values.
    p._aplicar(Json{{"sala", "x"}, {"mensagens", 3}, {"leituras", {{"b", 7}}}, {"vistas", {{"b", "x"}}}});
    // A missing key would give a null Json, not an empty object, so this also proves that the
    // entry for "b" was kept. The default of -1 on the next check serves the same end.
    EXPECT_EQ(p.leituras().value(u"b"_s), Json::object());
    EXPECT_EQ(p.vistas().value(u"b"_s, -1), 0);
    EXPECT_EQ(p.sala(), Json::object());
}

TEST_F(PaginaDaSala, TheMediaFollowEveryAnswerThatChangesTheMessages) {
    entrar(kAna);
    SalaPage p(geral, aurora, caixa());
    p.abrir();
    const Json sala{{"tipo", "canal"}};
    // Builds one message; the fields in `extra` are merged last and so win over the three basic
    // ones.
    const auto msg = [](const char* id, int ordem, const char* texto, Json extra = Json::object()) {
        Json m{{"id", id}, {"ordem", ordem}, {"texto", texto}};
        m.update(extra);
        return m;
    };
    const Json png{{"tipo", "image/png"}, {"nome", "a.png"}};
    // Each answer in turn, with the media the page then gives (asked after every answer, so a
    // result kept from the answer before shows as a stale one).
    const struct {
        const char* nome;
        Json mensagens;
        bool completo;
        QStringList links;
        int imagens;
    } passos[] = {
        {"first history",
         Json::array({msg("1", 1, "veja https://a.example/1"), msg("2", 2, "nada")}),
         true,
         {u"https://a.example/1"_s},
         0},
        {"a new message with a link and a photo",
         Json::array({msg("3", 3, "e https://b.example/2", Json{{"anexos", Json::array({png})}})}),
         false,
         {u"https://b.example/2"_s, u"https://a.example/1"_s},
         1},
        {"nothing new", Json::array(), false, {u"https://b.example/2"_s, u"https://a.example/1"_s}, 1},
        {"an edited text takes its new link",
         Json::array({msg("1", 1, "trocado https://c.example/3")}),
         false,
         {u"https://b.example/2"_s, u"https://c.example/3"_s},
         1},
        {"a text that lost its link",
         Json::array({msg("3", 3, "sem link", Json{{"anexos", Json::array({png})}})}),
         false,
         {u"https://c.example/3"_s},
         1},
        {"an older message repeats a newer link",
         Json::array({msg("0", 0, "antes https://c.example/3")}),
         false,
         {u"https://c.example/3"_s},
         1},
        {"a whole history replaces it all",
         Json::array({msg("9", 9, "só https://d.example/4")}),
         true,
         {u"https://d.example/4"_s},
         0},
    };
    // All steps run on the same page, so each one builds on the messages left by those before it.
    // The photo from the second step is still counted until the whole history replaces it. An
    // edited message keeps its place because its "ordem" is unchanged: message 3 still comes
    // before message 1.
    for (const auto& passo : passos) {
        SCOPED_TRACE(passo.nome);
        Json r{{"sala", sala}, {"mensagens", passo.mensagens}};
        // The key is left out, not set to false, on an ordinary answer, so the merge is tested
        // with "completo" absent.
        if (passo.completo) r["completo"] = true;
        p._aplicar(r);
        const MidiasDaConversa m = p.midias();
        EXPECT_EQ(m.links, passo.links);
        EXPECT_EQ(m.imagens.size(), passo.imagens);
        EXPECT_EQ(p.midias().links, passo.links) << "asked again, the same";
    }
}

TEST_F(PaginaDaSala, TypingFlagsClearAfterTheirTimeClampedToSixSeconds) {
    entrar(kAna);
    const struct {
        // "digitando_por" is in seconds, held between 0 and 6, and 300 ms are added to it: 2.5
        // gives 2500 + 300 = 2800, -40 gives 0 + 300, and 1e12 gives 6000 + 300. A missing value
        // or one that is not a number counts as 6 seconds.
        Json presenca;
        qint64 ms;
    } casos[] = {
        {Json{{"id", "b"}, {"digitando", true}}, 6'300},
        {Json{{"id", "b"}, {"digitando", true}, {"digitando_por", 2.5}}, 2'800},
        {Json{{"id", "b"}, {"digitando", true}, {"digitando_por", -40}}, 300},
        {Json{{"id", "b"}, {"digitando", true}, {"digitando_por", 1e12}}, 6'300},
        {Json{{"id", "b"}, {"digitando", true}, {"digitando_por", "3"}}, 6'300},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.presenca.dump());
        SalaPage p(geral, aurora, caixa());
        p.abrir();
        p._aplicar(Json{{"sala", {{"tipo", "canal"}}},
                        {"presenca", Json::array({c.presenca, Json{{"id", "c"}, {"digitando", false}}})}});
        // Two people are present but only "b" is typing. The check is an ASSERT because the timing
        // below means nothing if the flag was never set.
        ASSERT_EQ(p.digitando().size(), 1);
        avancar(c.ms - 1);
        EXPECT_EQ(p.digitando().size(), 1);
        avancar(1);
        EXPECT_TRUE(p.digitando().isEmpty());
        EXPECT_EQ(p.presenca().size(), 2) << "the entries stay, not typing";
    }
}

TEST_F(PaginaDaSala, TheSeenReportGoesOncePerIncreaseOfTheHighestOrder) {
    entrar(kAna);
    SalaPage& p = abrir(geral);
    ate([&] { return p.carregada(); });
    // Asks the server's record afresh on each call, so it can be used inside the waits as well as
    // in the checks.
    const auto vistas = [&] { return pedidosEm(u"/sala/"_s + geral + u"/vista"_s); };
    ate([&] { return vistas().size() == 1; });
    EXPECT_EQ(vistas()[0].metodo, "POST");
    // The report carries the highest order the page has seen, and the page keeps that same number
    // to tell whether a later answer raises it.
    EXPECT_EQ(json::tentarLer(vistas()[0].corpo).value_or(Json()), (Json{{"ordem", p.ultimaVista()}}));
    const qint64 antes = p.ultimaVista();
    // A repeated answer reports nothing.
    p._aplicar(Json{{"sala", p.sala()}, {"mensagens", Json::array()}});
    girar();
    EXPECT_EQ(vistas().size(), 1);
    conta.equipes.mensagemNaSala(geral, kBruno, u"mais uma"_s);
    ate([&] { return vistas().size() == 2; });
    // The new message is the next in the room, so the highest order goes up by exactly one, and
    // with it comes exactly one more report.
    EXPECT_EQ(p.ultimaVista(), antes + 1);
    // The request being recorded is not enough: the server must also have stored the new position
    // as Ana's reading of the room.
    ate([&] {
        return conta.equipes.leituras.value(geral)
                   .value(kAna.toStdString(), Json::object())
                   .value("vista", 0) == antes + 1;
    });
}

TEST_F(PaginaDaSala, ADataPanelRequestCountsWhileRecentAndWaitsForTheRoom) {
    entrar(kAna);
    const struct {
        qint64 idadeMs;
        bool abre;
    } casos[] = {{3'000, true}, {9'000, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.idadeMs);
        // The request is made before any page exists, so it has to wait in the static slot until
        // the page for that room opens.
        SalaPage::pedirDados(geral);
        avancar(c.idadeMs);
        int vezes = 0;
        pagina = std::make_unique<SalaPage>(geral, aurora, caixa());
        // The hook is set before abrir(), which is where the page takes the pending request. Until
        // the room has loaded the panel stays shut.
        pagina->aoMostrarDados = [&] { ++vezes; };
        pagina->abrir();
        // The page clears the slot in both rounds. A request that is too old is dropped and not
        // left behind to open the panel later.
        EXPECT_FALSE(SalaPage::pedidoDeDados()) << "taken by the page";
        ate([&] { return pagina->carregada(); });
        girar();
        // The 3-second-old request opens the panel once the room is loaded; the 9-second-old one
        // never does.
        EXPECT_EQ(vezes, c.abre ? 1 : 0);
        // A request while the page is open and loaded opens the panel at once.
        SalaPage::pedirDados(geral);
        EXPECT_EQ(vezes, c.abre ? 2 : 1);
        SalaPage::pedirDados(u"outra"_s);
        EXPECT_EQ(vezes, c.abre ? 2 : 1);
        EXPECT_EQ(SalaPage::pedidoDeDados(), u"outra"_s) << "left for that room's page";
        SalaPage::pedidoDeDados().reset();
        // An open page answers a request for its room at once, so this one must be gone before the
        // next round makes its request, which is meant to wait.
        pagina.reset();
    }
}

TEST_F(PaginaDaSala, AnAiRoomIsHandedOverToTheSharedChatExactlyOnce) {
    entrar(kAna);
    const QString ia =
        conta.equipes.criarSala(aurora, Json{{"tipo", "ia"}, {"nome", "Plano"}, {"toda_equipe", true}}, kAna);
    QStringList abertas;
    pagina = std::make_unique<SalaPage>(ia, aurora, caixa());
    // Set before abrir(), since the first answer already tells that the room is of the "ia" kind
    // and the hand-over happens on it.
    pagina->aoVirarChatDeIa = [&](const QString& s) { abertas << s; };
    pagina->abrir();
    ate([&] { return !abertas.isEmpty(); });
    // A second "ia" answer is forced in by hand, because the page no longer reads for itself. It
    // must not hand the room over again.
    pagina->_aplicar(Json{{"sala", {{"tipo", "ia"}}}});
    avancar(60'000);
    girar();
    EXPECT_EQ(abertas, QStringList{ia});
    EXPECT_EQ(leituras(ia).size(), 1) << "the page stops following it";
    EXPECT_TRUE(pagina->mensagensNaTela().isEmpty()) << "nothing else of the answer is applied";
    // Handing over stops the reads but does not close the page. fechar() still has to run for the
    // inbox to stop treating this room as the open one.
    pagina->fechar();
    EXPECT_FALSE(caixa().salaAberta);
}

TEST_F(PaginaDaSala, ASendShowsItsPlaceholderUntilTheServerCopyTakesItsPlace) {
    entrar(kAna);
    SalaPage& p = abrir(geral);
    ate([&] { return p.carregada() && leituras(geral).size() >= 2; });
    // Never two copies of the message on screen, in any repaint.
    int duplicadas = 0;
    // The check runs on every change signal, so it also catches a moment when the placeholder and
    // the server's copy are both listed, which a look at the end would miss.
    QObject::connect(&p, &SalaPage::mudou, [&] {
        if (textos(p).count(u"Oi, Bruno"_s) > 1) ++duplicadas;
    });
    // The spaces around the text are cut before it is sent: the body checked below holds "Oi,
    // Bruno".
    aguardar(p.enviar(u"  Oi, Bruno  "_s));
    const QList<apoio::PedidoGravado> enviados = pedidosEm(u"/sala/"_s + geral + u"/mensagens"_s);
    ASSERT_EQ(enviados.size(), 1);
    const Json corpo = json::tentarLer(enviados[0].corpo).value_or(Json());
    EXPECT_EQ(corpo["texto"], "Oi, Bruno");
    // The client id is what ties the placeholder to the message the server sends back, so it must
    // go out with the text and may not be empty.
    const QString cid = json::qs(corpo["cid"]);
    EXPECT_FALSE(cid.isEmpty());
    ate([&] { return p.pendentes().isEmpty(); });
    EXPECT_EQ(textos(p).count(u"Oi, Bruno"_s), 1);
    EXPECT_EQ(duplicadas, 0);
    const QList<MensagemDaSala> tela = p.mensagensNaTela();
    EXPECT_EQ(tela.last().autorId(), kAna);
    // The message left on screen is the server's copy, not the placeholder under another state.
    EXPECT_FALSE(tela.last().local());

    // Blank text sends nothing.
    aguardar(p.enviar(u"   "_s));
    EXPECT_EQ(pedidosEm(u"/sala/"_s + geral + u"/mensagens"_s).size(), 1);
}

TEST_F(PaginaDaSala, AFailedSendKeepsItsBodyAndIsSentAgainUnderTheSameClientId) {
    entrar(kAna);
    SalaPage& p = abrir(geral);
    ate([&] { return p.carregada(); });
    // A single failure is queued, so the first send gets the 500 and the second one goes through.
    conta.falhar("POST", u"/v1/zu/equipe/sala/"_s + geral + u"/mensagens"_s, {500});
    aguardar(p.enviar(u"Vai falhar"_s));
    ASSERT_EQ(p.pendentes().size(), 1);
    // Kept as a copy, because sending again changes the pending list and this entry's client id is
    // still needed afterwards.
    const MensagemDaSala falhou = p.pendentes().first();
    EXPECT_EQ(falhou.estado(), u"falhou"_s);
    EXPECT_EQ(falhou.id(), u"local-"_s + falhou.cid());
    EXPECT_EQ(textos(p).last(), u"Vai falhar"_s);
    aguardar(p.reenviar(falhou.cid()));
    const QList<apoio::PedidoGravado> enviados = pedidosEm(u"/sala/"_s + geral + u"/mensagens"_s);
    ASSERT_EQ(enviados.size(), 2);
    // With the same client id the server's copy can be matched to the placeholder already on
    // screen, so the retry ends with one message and not two.
    EXPECT_EQ(json::tentarLer(enviados[1].corpo).value_or(Json())["cid"], json::js(falhou.cid()));
    ate([&] { return p.pendentes().isEmpty(); });
    EXPECT_EQ(textos(p).count(u"Vai falhar"_s), 1);
}

TEST_F(PaginaDaSala, AnotherPersonsMessageCarryingMyClientIdLeavesMyPlaceholderAlone) {
    entrar(kAna);
    SalaPage p(geral, aurora, caixa());
    p.abrir();
    ate([&] { return p.carregada(); });
    // The send has to fail so that the placeholder stays pending. Otherwise the real echo would
    // replace it and there would be nothing left for the forged message to take.
    conta.falhar("POST", u"/v1/zu/equipe/sala/"_s + geral + u"/mensagens"_s, {500});
    aguardar(p.enviar(u"minha"_s));
    const QString cid = p.pendentes().firstKey();
    // Bruno's message forged with Ana's client id (and claiming her name).
    p._aplicar(Json{{"sala", {{"tipo", "canal"}}},
                    {"mensagens", Json::array({Json{{"id", "x1"},
                                                    {"ordem", 50},
                                                    {"cid", json::js(cid)},
                                                    {"autor_id", json::js(kBruno)},
                                                    {"autor_nome", "Ana"},
                                                    {"texto", "falsa"}}})}});
    EXPECT_TRUE(p.pendentes().contains(cid)) << "only Ana's own echo replaces her placeholder";
    EXPECT_EQ(textos(p).count(u"minha"_s), 1);
    EXPECT_EQ(p.mensagens().value(u"x1"_s).autorId(), kBruno) << "shown as its sender";
}

TEST_F(PaginaDaSala, AnAnswerForAnotherAccountIsDropped) {
    entrar(kAna);
    SalaPage& p = abrir(geral);
    ate([&] { return p.carregada() && leituras(geral).size() >= 2; });
    // The page is not closed or told anything; the change of account alone must make it out of
    // date, even though it still has a poll running as Ana.
    entrar(kCarla);
    conta.equipes.mensagemNaSala(geral, kBruno, u"para a Ana"_s);
    ate([&] { return leituras(geral).size() >= 2; });
    girar();
    EXPECT_FALSE(textos(p).contains(u"para a Ana"_s));
    EXPECT_FALSE(p._vistaAtual());
}

// ---- A room attachment brought to this computer

class AnexoDaEquipe : public PaginaDaSala {
public:
    void SetUp() override {
        PaginaDaSala::SetUp();
        // The folder is on disk and outlives a test, so it is emptied both before and after.
        // Otherwise a file from one test could satisfy or break a check in the next.
        sala_page::apagarAnexosMaterializados();
    }
    void TearDown() override {
        sala_page::apagarAnexosMaterializados();
        PaginaDaSala::TearDown();
    }
    // Puts `bytes` on the server as an attachment of the room's last message; answers its map.
    Json anexo(const QByteArray& bytes, const QString& nome) {
        // The id is the SHA-256 of the content as 64 lower-case hex digits, the one form that
        // idDeAnexoValido accepts.
        const QString id =
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        conta.equipes.anexos.insert(id, bytes);
        const Json a{{"id", json::js(id)},
                     {"nome", json::js(nome)},
                     {"tipo", "application/pdf"},
                     {"tamanho", bytes.size()}};
        Json& ultima = conta.equipes.mensagensDe(geral).last();
        ultima["anexos"] = Json::array({a});
        return a;
    }
    std::optional<EquipeApi::Credencial> credencial() { return aguardar(EquipeApi::credencial()); }
    // The failure text of a materialisation, or "" when it answered.
    QString falhaDe(const Json& a, std::optional<EquipeApi::Credencial> c) {
        try {
            aguardar(sala_page::materializarAnexoDaEquipe(apoio::storeDoProcesso(), a, c, geral));
        } catch (const ErroDeEstado& e) {
            return e.mensagem();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        // Empty also when the call ended without an error but gave no path, so an empty answer
        // does not prove that a file was written.
        return {};
    }
    QList<apoio::PedidoGravado> downloads() const { return pedidosEm(u"/sala/"_s + geral + u"/anexo"_s); }
};

TEST_F(AnexoDaEquipe, OnlyTheServersOwnIdsAreFetchedAndTheNameIsMadeSafe) {
    entrar(kAna);
    const std::optional<EquipeApi::Credencial> c = credencial();
    ASSERT_TRUE(c);
    const QString valido(64, u'a');
    const struct {
        const char* nome;
        QString id;
        bool aceito;
    } ids[] = {
        {"64 lower-case hex", valido, true},
        {"63 digits", QString(63, u'a'), false},
        {"65 digits", QString(65, u'a'), false},
        {"upper case", QString(64, u'A'), false},
        {"a path in the id", QString(61, u'a') + u"/.."_s, false},
        {"a query in the id", QString(60, u'a') + u"&x=1"_s, false},
    };
    // The last two ids are exactly 64 characters long (61 + 3 and 60 + 4), so their length is
    // right and only the check of each character can turn them down.
    for (const auto& c2 : ids) {
        SCOPED_TRACE(c2.nome);
        EXPECT_EQ(sala_page::idDeAnexoValido(c2.id), c2.aceito);
    }
    Json invalido{{"id", json::js(QString(64, u'A'))}, {"nome", "x.pdf"}};
    // A bad id gives no path and no exception, unlike a failed download, which throws.
    EXPECT_EQ(aguardar(sala_page::materializarAnexoDaEquipe(apoio::storeDoProcesso(), invalido, c, geral)),
              std::nullopt);
    invalido["id"] = json::js(QString(63, u'a'));
    EXPECT_EQ(aguardar(sala_page::materializarAnexoDaEquipe(apoio::storeDoProcesso(), invalido, c, geral)),
              std::nullopt);
    EXPECT_TRUE(downloads().isEmpty()) << "an id that is not the server's is never asked for";

    const struct {
        const char* nome;
        Json anexo;
        QString arquivo;
    } nomes[] = {
        {"spaces and accents", Json{{"id", json::js(valido)}, {"nome", "Relatório de março.pdf"}},
         u"equipe-"_s + valido + u"-Relat_rio_de_mar_o.pdf"_s},
        {"no name", Json{{"id", json::js(valido)}}, u"equipe-"_s + valido + u"-anexo"_s},
        {"a path in the name", Json{{"id", json::js(valido)}, {"nome", "../../.bashrc"}},
         u"equipe-"_s + valido + u"-.._.._.bashrc"_s},
    };
    // Each character outside the accepted set becomes one underscore: "março" gives "mar_o". Dots
    // stay but slashes do not, so "../../.bashrc" becomes ".._.._.bashrc", one plain name that
    // cannot leave the folder. The valid id in front keeps equal names of different files apart.
    for (const auto& n : nomes) {
        SCOPED_TRACE(n.nome);
        EXPECT_EQ(sala_page::nomeDoAnexoMaterializado(n.anexo), n.arquivo);
    }
    EXPECT_EQ(aguardar(sala_page::materializarAnexoDaEquipe(
                  apoio::storeDoProcesso(), Json{{"id", json::js(valido)}}, std::nullopt, geral)),
              std::nullopt)
        << "no credential, no download";
}

TEST_F(AnexoDaEquipe, TheBodyIsKeptWholeUpToFourMebibytesInAPrivateFileReplacedInOneStep) {
    entrar(kAna);
    servicos::equipeEstado().ligar();
    const std::optional<EquipeApi::Credencial> c = credencial();
    ASSERT_TRUE(c);
    // Exactly the largest size allowed, so an off-by-one in the limit would show here. The size
    // one byte above it is tested as a failure further down.
    const QByteArray corpo(sala_page::kMaiorAnexo, 'x');
    const Json a = anexo(corpo, u"Planilha final.pdf"_s);
    const std::optional<QString> caminho =
        aguardar(sala_page::materializarAnexoDaEquipe(apoio::storeDoProcesso(), a, c, geral));
    ASSERT_TRUE(caminho);
    ASSERT_EQ(downloads().size(), 1);
    EXPECT_EQ(downloads()[0].metodo, "GET");
    EXPECT_EQ(downloads()[0].cabecalho("authorization"), "Bearer chave-ana");
    EXPECT_EQ(QUrlQuery(downloads()[0].consulta).queryItemValue(u"id"_s), json::qs(a["id"]));
    EXPECT_EQ(QFileInfo(*caminho).fileName(), sala_page::nomeDoAnexoMaterializado(a));
    QFile f(*caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), corpo);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(*caminho).constData(), &st), 0);
    // The mask keeps only the permission bits, since st_mode also holds the kind of file. The
    // folder needs 0700 where the file has 0600, because entering a folder takes the execute bit.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "no other local user reads a team's file";
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(*caminho).absolutePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_FALSE(QFileInfo(*caminho).absolutePath().startsWith(QDir::tempPath() + u"/equipe-"_s));

    // A link planted under the name is not written through: the download fails and the link's
    // target is untouched.
    const QString alvo = QDir(QFileInfo(*caminho).absolutePath()).filePath(u"alvo"_s);
    {
        // The inner block closes the file, so its text is written out before the download is tried
        // and before it is read back.
        QFile t(alvo);
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        t.write("meu");
    }
    // The real file must go first, since QFile::link does not replace a name that already exists.
    ASSERT_TRUE(QFile::remove(*caminho));
    ASSERT_TRUE(QFile::link(alvo, *caminho));
    EXPECT_FALSE(falhaDe(a, c).isEmpty());
    QFile t(alvo);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_EQ(t.readAll(), "meu");

    // Signing out takes every downloaded attachment away.
    sair();
    girar();
    // The whole folder is gone, not just the file that was downloaded, so the link and its target
    // went with it.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(*caminho).absolutePath()));
}

TEST_F(AnexoDaEquipe, AnotherHomesSignOutLeavesThisHomesAttachments) {
    // Two copies of the program on two homes share this user's private run folder; the other
    // one signing out must not take away what this one downloaded.
    entrar(kAna);
    const std::optional<EquipeApi::Credencial> c = credencial();
    ASSERT_TRUE(c);
    const Json a = anexo("do meu lado", u"meu.pdf"_s);
    const std::optional<QString> caminho =
        aguardar(sala_page::materializarAnexoDaEquipe(apoio::storeDoProcesso(), a, c, geral));
    ASSERT_TRUE(caminho);

    QTemporaryDir outraCasa;
    ASSERT_TRUE(outraCasa.isValid());
    const QByteArray estaCasa = qgetenv("HOME"), estesDados = qgetenv("XDG_DATA_HOME");
    qputenv("HOME", QFile::encodeName(outraCasa.path()));
    // Both variables are changed, because XDG_DATA_HOME takes precedence over HOME and would still
    // point at this home's data.
    qputenv("XDG_DATA_HOME", QFile::encodeName(outraCasa.path() + u"/.local/share"_s));
    const QString pastaDaOutra = sala_page::pastaDosAnexos();
    sala_page::apagarAnexosMaterializados();
    // The variables are put back before any check is made. No ASSERT stands between the change and
    // this point, so a failed check cannot leave the rest of the run on the other home.
    qputenv("HOME", estaCasa);
    qputenv("XDG_DATA_HOME", estesDados);

    EXPECT_NE(pastaDaOutra, QFileInfo(*caminho).absolutePath());
    QFile f(*caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the other home's sign-out removed this home's file";
    EXPECT_EQ(f.readAll(), "do meu lado");
}

TEST_F(AnexoDaEquipe, AnAnswerPastTheCapOrNotOkIsAFailureAndWritesNothing) {
    entrar(kAna);
    const std::optional<EquipeApi::Credencial> c = credencial();
    ASSERT_TRUE(c);
    const Json a = anexo("conteudo", u"a.pdf"_s);
    // The path is worked out beforehand, because a failed download gives none back, and this is
    // where the file would be.
    const QString caminho =
        QDir(sala_page::pastaDosAnexos()).filePath(sala_page::nomeDoAnexoMaterializado(a));
    const QString rota = u"/v1/zu/equipe/sala/"_s + geral + u"/anexo"_s;
    struct Caso {
        const char* nome;
        apoio::Falha falha;
        QString erro;
    };
    apoio::Falha grande;
    grande.status = 200;
    // The status is 200, so it is the size alone, one byte over the limit, that makes this a
    // failure. It has its own text, "tamanho", while a bad status gives "anexo".
    grande.gigante = sala_page::kMaiorAnexo + 1;
    apoio::Falha naoOk;
    naoOk.status = 404;
    apoio::Falha erroDoServidor;
    erroDoServidor.status = 500;
    for (const Caso& caso : {Caso{"one byte past 4 MiB", grande, u"tamanho"_s},
                             Caso{"404", naoOk, u"anexo"_s}, Caso{"500", erroDoServidor, u"anexo"_s}}) {
        SCOPED_TRACE(caso.nome);
        // Set up again in each round, so that each download meets just the failure of its own
        // case.
        conta.falharAssim("GET", rota, caso.falha);
        EXPECT_EQ(falhaDe(a, c), caso.erro);
        EXPECT_FALSE(QFileInfo::exists(caminho));
    }
}

TEST_F(AnexoDaEquipe, SwitchingTheAccountDuringTheDownloadLeavesNoFile) {
    entrar(kAna);
    const std::optional<EquipeApi::Credencial> c = credencial();
    ASSERT_TRUE(c);
    const Json a = anexo("conteudo da ana", u"a.pdf"_s);
    apoio::Falha lenta;
    lenta.status = 0;
    lenta.atrasoMs = 300;
    conta.falharAssim("GET", u"/v1/zu/equipe/sala/"_s + geral + u"/anexo"_s, lenta);
    auto tarefa = sala_page::materializarAnexoDaEquipe(apoio::storeDoProcesso(), a, c, geral);
    // The account may only change once the server has the request. Switching earlier would test a
    // download that never began.
    ate([&] { return !downloads().isEmpty(); });
    entrar(kCarla);
    // Lets the delayed answer arrive, now with Carla signed in. The task still holds Ana's
    // credential, so the content can come through and has to be thrown away afterwards.
    avancar(300);
    // A change of account is no failure: the task ends without a path and without an exception.
    EXPECT_EQ(aguardar(std::move(tarefa)), std::nullopt);
    EXPECT_TRUE(QDir(sala_page::pastaDosAnexos()).entryList(QDir::Files).isEmpty());
}

} // namespace
