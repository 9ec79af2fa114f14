/*
 * Follows an account from the server's answer to everything that depends on it: the record and its
 * local snapshot, the loading rules of carregarConta, and the change of the local owner. A load
 * asks GET /zu/me and ends in one of three ways: adoption of the account, removal after a refusal,
 * or no change after a passing failure. Adoption passes through the owner switch, which hands over
 * a guest's data or puts aside the previous account's. Time is driven by a manual clock, so tests
 * wait until a request has reached the server before moving it.
 */
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "apoio/idioma_de_teste.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/religador/religador.h"
#include "core/app_state/servicos.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"

#include "core/app_state/conta/sessao_apoio.h"

#include "core/base/erros.h"
#include "core/portas/contexto_da_conta_api.h"
#include "core/rede/transport_erro.h"
#include "core/tarefas/tarefas.h"
#include "core/terminal/terminal.h"
#include "core/texto/idioma.h"

#include "sync/zu_sync.h"
#include "core/app_state/servicos.h"
#include <QBuffer>
#include <QImage>

using namespace estado_teste;

namespace {

SessaoDaConta& sessao() {
    return AppState::instance().sessaoDaConta();
}

// ---- Records

TEST(RetratoDaConta, LeituraDoMeComPadroes) {
    // The id arrives as a number and is kept as text, and a missing label takes the value of the
    // plan. With neither present the label stays empty, as the last check of this group shows.
    const ZuAccount semRotulo = ZuAccount::fromJson(lj(R"({"id":5,"plan":"pro"})"));
    EXPECT_EQ(semRotulo.id, QStringLiteral("5"));
    EXPECT_EQ(semRotulo.plan_label, QStringLiteral("pro"));
    EXPECT_EQ(semRotulo.role, QStringLiteral("user"));
    EXPECT_TRUE(semRotulo.ilimitado) << "usage absent reads as unlimited";
    EXPECT_EQ(ZuAccount::fromJson(lj(R"({})")).plan_label, QString());

    const ZuAccount c = ZuAccount::fromJson(lj(R"({
        "plan":"pro","plan_label":"Pro","conversations":12.9,"features":{"zu_mode":true},
        "usage":{"mensagens":3,"limite_mensagens":10},"usage_external":{"chamadas":2,"limite":9},
        "rotulos":[{"id":"r1","nome":"Beta"},{"id":"r2"},7,{"id":"r3","nome":{"pt":"Um","en":"One"},"cor":"#fff"}],
        "shortcuts":[{"id":"a","titulo":"T","url":"https://x"}]})"));
    EXPECT_EQ(c.plan_label, QStringLiteral("Pro"));
    // A fraction is cut off and not rounded: 12.9 conversations read as 12.
    EXPECT_EQ(c.conversations, 12);
    EXPECT_TRUE(c.zu_mode);
    EXPECT_TRUE(c.ilimitado) << "usage without \"ilimitado\" reads as unlimited";
    EXPECT_EQ(c.limite_mensagens, 10);
    EXPECT_EQ(c.chamadas, 2);
    // The input has four entries and the bare 7 is dropped, which leaves three. A label's name may
    // be plain text, may be absent, in which case the id "r2" stands in, or may be an object with
    // one text per language.
    ASSERT_EQ(c.rotulos.size(), 3) << "non-object labels are skipped";
    EXPECT_EQ(c.rotulos[0].nome(QStringLiteral("pt")), QStringLiteral("Beta"));
    EXPECT_EQ(c.rotulos[1].nome(QStringLiteral("pt")), QStringLiteral("r2"));
    EXPECT_EQ(c.rotulos[2].nome(QStringLiteral("en")), QStringLiteral("One"));
    ASSERT_EQ(c.shortcuts.size(), 1);
    EXPECT_EQ(c.shortcuts[0].url, QStringLiteral("https://x"));

    // The snapshot reads back unchanged.
    const Json retrato = c.toLocalSnapshot();
    EXPECT_EQ(ZuAccount::fromJson(retrato).toLocalSnapshot(), retrato);
    EXPECT_FALSE(retrato.contains("avatar_url"));
    // Key order is checked as well: "id" comes first here, but "avatar_url" leads when a picture
    // is kept, as the next test shows.
    EXPECT_EQ(retrato.begin().key(), "id");
}

TEST(RetratoDaConta, AvatarEmbutidoSoAteOLimite) {
    const QString prefixo = QStringLiteral("data:image/png;base64,");
    // The limit of 98,304 characters (96 × 1,024) covers the whole text and not just the picture
    // data. The prefix takes 22, so 98,282 letters still fit and one more leaves the picture out
    // of the snapshot.
    for (const auto& [tamanho, fica] : {std::pair{98'304, true}, std::pair{98'305, false}}) {
        ZuAccount c;
        c.avatar_url = prefixo + QString(tamanho - prefixo.size(), u'A');
        const Json r = c.toLocalSnapshot();
        EXPECT_EQ(r.contains("avatar_url"), fica) << tamanho;
        if (fica) EXPECT_EQ(r.begin().key(), "avatar_url");
    }
    ZuAccount remoto;
    // A remote address is left out of the snapshot whatever its length; only a picture embedded in
    // the text can be stored with it.
    remoto.avatar_url = QStringLiteral("https://x/a.png");
    EXPECT_FALSE(remoto.toLocalSnapshot().contains("avatar_url"));
}

TEST(RetratoDaConta, AvatarSoDeImagemEmbutida) {
    EXPECT_EQ(SessaoDaConta::lerAvatar(QStringLiteral("data:image/png;base64,aGk=")), QByteArray("hi"));
    // The decoding is strict: "$" is not a base64 character, so the result is empty instead of
    // whatever the remaining characters would give.
    EXPECT_FALSE(SessaoDaConta::lerAvatar(QStringLiteral("data:image/png;base64,a$$=")));
    EXPECT_FALSE(SessaoDaConta::lerAvatar(QStringLiteral("https://x/a.png")));
    EXPECT_FALSE(SessaoDaConta::lerAvatar(QString()));
}

TEST(RetratoDaConta, RetratoConfiavelNoInicio) {
    const Json retrato = lj(R"({"id":"u1","email":"Ana@X.com"})");
    const QString convidado = QStringLiteral("abc") + Store::sufixoDeConvidado();
    struct Caso {
        QString dono;
        std::optional<Json> retrato;
        bool temSync;
        bool aceito;
    } casos[] = {
        {QString(), retrato, true, true},
        {QStringLiteral("  ANA@x.com "), retrato, true, true},
        {QStringLiteral("bia@x.com"), retrato, true, false},
        {convidado, retrato, true, false},
        {QString(), retrato, false, false},
        {QString(), std::nullopt, true, false},
        {QString(), lj(R"({"id":" ","email":"a@x"})"), true, false},
        {QString(), lj(R"({"id":"u1"})"), true, false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(app_state::contaDoRetratoLocal(c.dono, c.retrato, c.temSync).has_value(), c.aceito)
            << c.dono.toStdString();
}

TEST(SessaoIsolada, SouAdminPorPapelOuPlano) {
    // The role is compared without regard to case but the plan is not: "Admin" as a role is
    // enough, while as a plan only "admin" counts.
    struct Caso {
        const char* role;
        const char* plan;
        bool admin;
    } casos[] = {
        {"Admin", "", true}, {"user", "admin", true}, {"user", "Admin", false}, {"user", "pro", false}};
    // Declared before the session that is built on it, so it is destroyed after it. The session
    // runs here without the application's state.
    AnfitriaoDaSessaoDeTeste anfitriao;
    SessaoDaConta isolada(anfitriao);
    // With no account loaded the answer is false, so callers need not check for an account first.
    EXPECT_FALSE(isolada.souAdmin());
    for (const Caso& c : casos) {
        ZuAccount a;
        a.role = QString::fromLatin1(c.role);
        a.plan = QString::fromLatin1(c.plan);
        isolada.definirContaParaTeste(a);
        EXPECT_EQ(isolada.souAdmin(), c.admin) << c.role << "/" << c.plan;
    }
}

class Conta : public EstadoComConta {};

TEST_F(Conta, RecusaDaSessaoLimpaContaERetrato) {
    for (int status : {401, 403, 404}) {
        // Set again in every round because the refusal being tested removes both the account and
        // its snapshot; otherwise the second status would start with nothing to clear.
        sessao().definirContaParaTeste(contaDe("u1", "ana@x.com"));
        aguardar(servicos::store().setRetratoConta(sessao().conta()->toLocalSnapshot()));
        servidor.roteirizar("GET", QStringLiteral("/zu/me"), apoio::Roteiro::json(status, "{}"));
        int recusas = 0;
        // The first argument forces a request although an account is already loaded. The callback
        // reports the refusal and must run exactly once per load.
        const auto c = aguardar(sessao().carregarConta(true, std::nullopt, std::nullopt, [&] { ++recusas; }));
        EXPECT_FALSE(c) << status;
        EXPECT_FALSE(sessao().conta()) << status;
        EXPECT_FALSE(servicos::store().retratoConta()) << status;
        EXPECT_EQ(recusas, 1) << status;
        EXPECT_FALSE(sessao().carregandoConta());
    }
}

TEST_F(Conta, ChaveEsperadaDiferenteNaoPerguntaAoServidor) {
    sessao().definirContaParaTeste(contaDe("u1", "ana@x.com"));
    // The key the caller expects no longer matches the one in force, so the load is out of date
    // before it starts. It returns the current account, sends nothing and leaves the loading flag
    // down.
    const auto c = aguardar(sessao().carregarConta(true, QStringLiteral("chave-antiga"), servidor.url()));
    EXPECT_EQ(c->id, QStringLiteral("u1"));
    EXPECT_TRUE(servidor.pedidos().isEmpty());
    EXPECT_FALSE(sessao().carregandoConta());
}

TEST_F(Conta, CargaAdotaAConta) {
    servidor.roteirizar("GET", QStringLiteral("/zu/me"), apoio::Roteiro::json(200, R"({
        "id":"u1","email":"Ana@X.com","name":"Ana","plan":"pro",
        "avatar_url":"data:image/png;base64,aGk="})"));
    const auto recusa = std::make_exception_ptr(LlmException(QStringLiteral("recusada"), 401));
    // Gives the brakes on events and usage a 401 on record, so the zeros checked further down show
    // that a successful load clears them and are not just their starting values.
    sessao().registrarNosFreiosParaTeste(QStringLiteral("i"), relogio::agoraMs(), recusa);
    int avisos = 0;
    // Tied to a local object, so the connection ends with the test.
    QObject ouvinte;
    QObject::connect(&estado(), &AppState::mudou, &ouvinte, [&] { ++avisos; });

    const auto c = aguardar(sessao().carregarConta(true));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->id, QStringLiteral("u1"));
    ASSERT_TRUE(sessao().conta());
    EXPECT_EQ(sessao().conta()->name, QStringLiteral("Ana"));
    EXPECT_EQ(sessao().avatarDaConta(), QByteArray("hi"));
    EXPECT_EQ(servicos::store().contaLocal(), QStringLiteral("ana@x.com")) << "the owner follows the account";
    EXPECT_EQ(servicos::store().retratoConta(), c->toLocalSnapshot());
    EXPECT_EQ(sessao().freioDosEventos().recusas, 0);
    EXPECT_EQ(sessao().freioDoUso().recusas, 0);
    EXPECT_FALSE(sessao().carregandoConta());
    EXPECT_GT(avisos, 0);
    const auto pedidos = servidor.pedidosEm(QStringLiteral("/zu/me"));
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos.first().cabecalho("authorization"), QByteArray("Bearer chave-1"));

    // Loaded already: without forcar the account comes back without a request.
    EXPECT_EQ(aguardar(sessao().carregarConta())->id, QStringLiteral("u1"));
    EXPECT_EQ(servidor.pedidosEm(QStringLiteral("/zu/me")).size(), 1);
}

TEST_F(Conta, TheAccountPictureIsDecodedOncePerPicture) {
    // Encodes a real picture in memory, so decoding is truly exercised. The side length later
    // tells which picture came back.
    auto png = [](int lado, QRgb cor) {
        QImage imagem(lado, lado, QImage::Format_ARGB32);
        imagem.fill(cor);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        imagem.save(&buffer, "PNG");
        return QString::fromLatin1("data:image/png;base64," + bytes.toBase64());
    };
    auto carregarCom = [&](const QString& avatar) {
        servidor.roteirizar("GET", QStringLiteral("/zu/me"),
                            apoio::Roteiro::json(200, QStringLiteral(R"({"id":"u1","email":"ana@x.com",)"
                                                                     R"("name":"Ana","avatar_url":"%1"})")
                                                          .arg(avatar)
                                                          .toUtf8()));
        // The assertion returns from the lambda alone, which is why the lambda returns nothing. If
        // the load fails, the test is marked as failed but goes on after the call.
        ASSERT_TRUE(aguardar(sessao().carregarConta(true)));
    };
    EXPECT_TRUE(sessao().fotoDaConta().isNull()) << "no account, no picture";

    carregarCom(png(3, qRgb(200, 0, 0)));
    // Kept as a copy. Copies of a QImage share their cache key until one is changed, so an equal
    // key later means the same decoded picture and not merely an equal one.
    const QImage primeira = sessao().fotoDaConta();
    ASSERT_FALSE(primeira.isNull());
    EXPECT_EQ(primeira.size(), QSize(3, 3));
    // Every row that draws it gets the same decoded picture.
    EXPECT_EQ(sessao().fotoDaConta().cacheKey(), primeira.cacheKey());

    // A new picture is decoded anew.
    carregarCom(png(5, qRgb(0, 0, 200)));
    EXPECT_EQ(sessao().fotoDaConta().size(), QSize(5, 5));
    EXPECT_NE(sessao().fotoDaConta().cacheKey(), primeira.cacheKey());
}

TEST_F(Conta, FalhaPassageiraMantemAConta) {
    sessao().definirContaParaTeste(contaDe("u1", "ana@x.com"));
    // Owner and snapshot are put in place as a finished load would leave them, so the test can
    // show that a passing failure removes neither.
    aguardar(servicos::store().setContaLocal(QStringLiteral("ana@x.com")));
    aguardar(servicos::store().setRetratoConta(sessao().conta()->toLocalSnapshot()));
    int recusas = 0;
    const auto aoRecusar = [&] { ++recusas; };

    // A server failure, then an answer that never comes within the 20 s limit.
    servidor.roteirizar("GET", QStringLiteral("/zu/me"), apoio::Roteiro::json(500, "{}"));
    auto c = aguardar(sessao().carregarConta(true, std::nullopt, std::nullopt, aoRecusar));
    // A 500 says nothing about the account's validity, so the load returns the one already held
    // and the refusal callback stays silent.
    EXPECT_EQ(c->id, QStringLiteral("u1"));

    // The answer carries another id, u9, and is held for 60 s. Should it be adopted in spite of
    // the limit, the id would give it away.
    apoio::Roteiro mudo = apoio::Roteiro::json(200, me("u9", "ana@x.com"));
    mudo.segurarCabecaMs = 60'000;
    servidor.roteirizar("GET", QStringLiteral("/zu/me"), mudo);
    auto t = sessao().carregarConta(true, std::nullopt, std::nullopt, aoRecusar);
    // The count includes the earlier request that got the 500. The clock may move only once this
    // second request is out, or the time would pass before the wait had begun.
    ate([&] { return servidor.pedidosEm(QStringLiteral("/zu/me")).size() == 2; });
    EXPECT_TRUE(sessao().carregandoConta());
    avancar(20'000);
    ate([&] { return t.isReady(); });
    c = aguardar(std::move(t));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->id, QStringLiteral("u1"));
    EXPECT_EQ(sessao().conta()->id, QStringLiteral("u1"));
    EXPECT_TRUE(servicos::store().retratoConta());
    EXPECT_EQ(recusas, 0);
    EXPECT_FALSE(sessao().carregandoConta());
}

TEST_F(Conta, CargaMaisNovaVence) {
    apoio::Roteiro lenta = apoio::Roteiro::json(200, me("velha", "ana@x.com"));
    lenta.segurarCabecaMs = 1'000;
    // The first request gets the slow answer and the second the quick one, so the order in which
    // the two requests arrive is part of the setup.
    servidor.roteirizarEmSequencia("GET", QStringLiteral("/zu/me"),
                                   {lenta, apoio::Roteiro::json(200, me("nova", "ana@x.com"))});
    auto primeira = sessao().carregarConta(true);
    // Makes sure the first load has taken the slow answer before the second starts; otherwise the
    // two could swap.
    ate([&] { return servidor.pedidosEm(QStringLiteral("/zu/me")).size() == 1; });
    auto segunda = sessao().carregarConta(true);
    ate([&] { return segunda.isReady(); });
    EXPECT_EQ(aguardar(std::move(segunda))->id, QStringLiteral("nova"));
    EXPECT_FALSE(sessao().carregandoConta()) << "the newest load clears the flag";

    // A third load starts; the first answer arriving now must neither adopt its account
    // nor clear the flag the third one set.
    apoio::Roteiro pendente = apoio::Roteiro::json(200, me("terceira", "ana@x.com"));
    // Held for 10 s in all: the first 1 s below releases the oldest load, and the remaining 9 s
    // release this one.
    pendente.segurarCabecaMs = 10'000;
    servidor.roteirizar("GET", QStringLiteral("/zu/me"), pendente);
    auto terceira = sessao().carregarConta(true);
    ate([&] { return servidor.pedidosEm(QStringLiteral("/zu/me")).size() == 3; });
    avancar(1'000);
    ate([&] { return primeira.isReady(); });
    // The overtaken load returns the account now in force, "nova", and not the "velha" its own
    // answer carried, so its caller never sees an outdated account.
    EXPECT_EQ(aguardar(std::move(primeira))->id, QStringLiteral("nova"));
    EXPECT_EQ(sessao().conta()->id, QStringLiteral("nova"));
    // The flag belongs to the newest load. If the overtaken one cleared it, the third would be
    // running while the state said that nothing was loading.
    EXPECT_TRUE(sessao().carregandoConta());
    avancar(9'000);
    ate([&] { return terceira.isReady(); });
    EXPECT_EQ(sessao().conta()->id, QStringLiteral("terceira"));
    EXPECT_FALSE(sessao().carregandoConta());
}

TEST_F(Conta, ConvidadoQueEntraLevaSeusDados) {
    const QString convidado = QStringLiteral("abc") + Store::sufixoDeConvidado();
    // The guest has to be the owner before the load, since the handover depends on who owned the
    // data when the account was adopted.
    aguardar(servicos::store().setContaLocal(convidado));
    Conversation c = conversa(QStringLiteral("c1"));
    c.conta = convidado;
    // A remote id and the state "synced" would make the conversation look uploaded already. The
    // handover has to undo both so that the new account receives it.
    c.remoteId = QStringLiteral("r1");
    c.syncState = QStringLiteral("synced");
    aguardar(servicos::db().upsertConversation(c));
    // The list shows only conversations with a message.
    aguardar(servicos::db().upsertMessage(usuario(c.id, QStringLiteral("oi"), 1)));
    Conversation outra = conversa(QStringLiteral("c2"));
    // Belongs to another account and so marks the border of the handover: only c1 may appear in
    // the list afterwards.
    outra.conta = QStringLiteral("bia@x.com");
    aguardar(servicos::db().upsertConversation(outra));
    Memoria m(app_state::newId());
    m.texto = QStringLiteral("gosta de chá");
    m.conta = convidado;
    aguardar(servicos::db().upsertMemoria(m));
    Tarefa t;
    t.id = QStringLiteral("t1");
    // Tasks are not tied to the account's name directly but to a key derived from it, so the
    // handover has to work out the new owner's key as well.
    t.donoLocal = Store::chaveDasTarefasDaConta(convidado);
    servicos::tarefas().definirParaTeste({t});
    servidor.roteirizar("GET", QStringLiteral("/zu/me"), apoio::Roteiro::json(200, me("u1", "Ana@x.com")));

    ASSERT_TRUE(aguardar(sessao().carregarConta(true)));
    const auto lida = aguardar(servicos::db().getConversation(QStringLiteral("c1")));
    ASSERT_TRUE(lida);
    EXPECT_EQ(lida->conta, QStringLiteral("ana@x.com"));
    EXPECT_FALSE(lida->remoteId) << "the next sync uploads it as new";
    EXPECT_EQ(lida->syncState, QStringLiteral("local"));
    ASSERT_EQ(estado().lista().conversas().size(), 1);
    EXPECT_EQ(estado().lista().conversas().first().id, QStringLiteral("c1"));
    // The count rises only if the memory was rewritten under the new owner and then read again;
    // changing the database alone would not show here.
    EXPECT_EQ(estado().sincronia().quantidadeDeMemorias(), 1);
    EXPECT_EQ(servicos::tarefas().porId(QStringLiteral("t1"))->donoLocal,
              Store::chaveDasTarefasDaConta(QStringLiteral("ana@x.com")));
}

TEST_F(Conta, SemProvedorDeSyncInvalidaCargasPendentes) {
    // Without a provider there is nowhere to ask, yet the call still has work to do. The flag set
    // by hand plays the part of a load that was already under way.
    estado().provedores().definirProvedores({});
    sessao().definirCarregandoContaParaTeste(true);
    const qint64 antes = sessao().geracaoDaConta();
    EXPECT_FALSE(aguardar(sessao().carregarConta(true)));
    // Raising the generation by one makes any load begun earlier out of date, so a late answer
    // cannot bring back an account after the provider is gone.
    EXPECT_EQ(sessao().geracaoDaConta(), antes + 1);
    EXPECT_FALSE(sessao().carregandoConta());
}

// ---- Owner switch

TEST_F(Conta, MesmoDonoComOutraCaixaNaoMudaNada) {
    // The active conversation and the search text are what a real owner change would clear, so
    // both are filled before the same owner is given in another spelling.
    aguardar(servicos::store().setContaLocal(QStringLiteral("ana@x.com")));
    aguardar(servicos::store().setActiveConversation(QStringLiteral("c1")));
    aguardar(estado().lista().buscar(QStringLiteral("x")));
    QSignalSpy donoMudou(&sessao(), &SessaoDaConta::donoMudou);
    aguardar(sessao().trocarDonoLocal(QStringLiteral("  ANA@x.com ")));
    EXPECT_EQ(servicos::store().activeConversationId(), QStringLiteral("c1"));
    EXPECT_EQ(estado().lista().busca(), QStringLiteral("x"));
    EXPECT_EQ(donoMudou.count(), 0);
}

// Leaves a trace of the first account in many parts of the state, then switches once and checks
// that each trace is gone. A new part that remembers things per account needs a trace and a check
// here too.
TEST_F(Conta, OutraContaApagaOsDadosDaAnterior) {
    aguardar(servicos::store().setContaLocal(QStringLiteral("ana@x.com")));
    aguardar(servicos::store().setRetratoConta(lj(R"({"id":"x"})")));
    Conversation c = conversa(QStringLiteral("c1"));
    c.conta = QStringLiteral("ana@x.com");
    aguardar(servicos::db().upsertConversation(c));
    estado().conversaAberta().mudarAtual(c);
    estado().religador().marcarFalhaDeSshParaTeste(QStringLiteral("proj"));
    // Indexing alone is enough: it inserts an empty entry for c1, which the last check then
    // expects to be missing.
    estado().envio().mudarEstadoParaTeste([](EstadoFilasPrompts& f) { f.locais[QStringLiteral("c1")]; });
    Projeto p;
    p.nome = QStringLiteral("proj");
    servicos::projetos().registrar(p);
    // Asking for the conversation's terminal creates it, so the null expected after the switch
    // means that it was closed and dropped.
    servicos::terminais().de(QStringLiteral("c1"));
    estado().religador().definirReligacaoParaTeste(QStringLiteral("c1"), 3);
    // A failed pass of the first account left its notice and an armed retry.
    estado().sincronia().mostrarErroDeSincronia(
        QStringLiteral("Algumas conversas não responderam e serão tentadas de novo."));
    estado().sincronia().espelho().agendarNovaSyncParaTeste();
    // Confirms that the retry is really armed; without this the check after the switch would pass
    // even if nothing had been scheduled.
    ASSERT_TRUE(estado().sincronia().espelho().novaSyncArmadaParaTeste());

    // Attached after the setup, so the single signal counted comes from the switch and not from
    // the first setContaLocal.
    QSignalSpy donoMudou(&sessao(), &SessaoDaConta::donoMudou);
    aguardar(sessao().trocarDonoLocal(QStringLiteral("bia@x.com")));
    ASSERT_EQ(donoMudou.count(), 1);
    EXPECT_EQ(donoMudou.first().first().toString(), QStringLiteral("bia@x.com"));
    EXPECT_TRUE(servicos::projetos().todos().isEmpty());
    EXPECT_FALSE(servicos::terminais().porId(QStringLiteral("c1")));
    EXPECT_TRUE(estado().religador().conversaDoReligador().isEmpty());
    EXPECT_EQ(estado().religador().tentativasDoReligador(), 0);
    EXPECT_FALSE(estado().sincronia().espelho().novaSyncArmadaParaTeste());
    EXPECT_EQ(estado().sincronia().espelho().passoNovaSyncParaTeste(), 0);
    EXPECT_FALSE(estado().sincronia().erroDeSincronia());
    // Moves the manual clock by 10 s and lets the event loop run, so a retry falling due in that
    // time would reach the server and show up in its list of requests.
    relogio::RelogioManual::atual()->avancar(10'000);
    girar();
    EXPECT_TRUE(servidor.pedidos().isEmpty()) << "the forgotten retry starts no pass";
    EXPECT_FALSE(servicos::store().retratoConta());
    EXPECT_FALSE(estado().conversaAberta().atual());
    EXPECT_TRUE(estado().lista().conversas().isEmpty()) << "the first account's conversations leave the list";
    EXPECT_TRUE(aguardar(servicos::db().getConversation(QStringLiteral("c1")))) << "but stay stored";
    EXPECT_TRUE(estado().religador().falhasDeSsh().isEmpty());
    EXPECT_FALSE(estado().envio().estado().locais.contains(QStringLiteral("c1")));
}

TEST_F(Conta, ContextoDaContaRecusaResultadoDeOutraConta) {
    const ContextoDaContaApi guarda;
    sessao().definirContaParaTeste(contaDe("u1", "ana@x.com"));
    // The capture records which account was in force. It is taken before slow work and checked
    // afterwards, so a result that belongs to an earlier account can be turned away.
    const auto captura = guarda.capturar();
    // Passes without an exception while the account is the same. atual answers the same question
    // with a bool, and conferir throws ErroDeEstado once the account has changed.
    guarda.conferir(captura);
    EXPECT_TRUE(guarda.atual(captura));
    sessao().definirContaParaTeste(std::nullopt);
    EXPECT_FALSE(guarda.atual(captura));
    const std::pair<const char*, QString> casos[] = {
        {"pt", QStringLiteral("A conta mudou. Abra a conversa novamente.")},
        {"ja", QStringLiteral("アカウントが変わりました。会話を開き直してください。")},
        {"es", QStringLiteral("La cuenta cambió. Abre la conversación de nuevo.")},
        {"en", QStringLiteral("The account changed. Open the conversation again.")},
    };
    for (const auto& [codigo, texto] : casos) {
        // The message follows the language in force when conferir throws, not the one at the time
        // of the capture, so a single outdated capture serves all four rounds.
        Idioma::aplicar(QString::fromLatin1(codigo));
        try {
            guarda.conferir(captura);
            // Reached only if conferir did not throw. An exception of another type is not caught
            // here and would end the test.
            ADD_FAILURE() << codigo;
        } catch (const ErroDeEstado& e) {
            EXPECT_NE(QString::fromUtf8(e.what()).indexOf(texto), -1) << codigo << " " << e.what();
        }
    }
    // The last round leaves English applied, so the language is set up again before later tests
    // compare texts.
    apoio::refazerIdioma();
}

} // namespace
