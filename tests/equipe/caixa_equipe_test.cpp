// The team inbox: the room view, the plain text of a message, the arrivals an answer raises,
// and the long poll against the one account-server stand-in (its queries, deadline, back-off,
// stops, restarts and account changes).

#include "equipe/caixa_equipe.h"

#include "apoio/caixa_de_teste.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/rede/transport_erro.h"
#include "equipe/equipe_apoio.h"

#include <QSignalSpy>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <memory>

using namespace estado_teste;
using namespace equipe_teste;
using namespace Qt::StringLiterals;

namespace {

// ---- The room view and the plain text

TEST(SalaDaCaixa, GettersReadTheObjectAndFallBackToTheirDefaults) {
    const ConversaDaCaixa vazia{Json{{"id", "s1"}}};
    EXPECT_EQ(vazia.nome(), QString());
    EXPECT_EQ(vazia.naoLidas(), 0);
    EXPECT_FALSE(vazia.ultima());
    EXPECT_TRUE(vazia.pessoas().isEmpty());
    EXPECT_EQ(vazia.quando(), 0);
    EXPECT_EQ(vazia.atividade(), 0) << "no \"atividade\", \"ultima\" or \"criada_em\"";
    EXPECT_FALSE(vazia.arquivada());
    EXPECT_FALSE(vazia.pessoal());
    EXPECT_TRUE(vazia.compartilhamentoAtivo()) << "absent counts as active";

    const struct {
        const char* json;
        qint64 quando, atividade;
    } tempos[] = {
        {R"({"criada_em":10})", 10, 10},
        {R"({"criada_em":10,"ultima":{"quando":20}})", 20, 20},
        {R"({"criada_em":10,"ultima":{"quando":20},"atividade":30})", 20, 30},
        {R"({"criada_em":10,"ultima":{"texto":"sem hora"}})", 10, 10},
        {R"({"criada_em":"x","atividade":"y"})", 0, 0},
    };
    for (const auto& t : tempos) {
        const ConversaDaCaixa s{lj(t.json)};
        EXPECT_EQ(s.quando(), t.quando) << t.json;
        EXPECT_EQ(s.atividade(), t.atividade) << t.json;
    }

    const ConversaDaCaixa cheia{lj(R"({"id":42,"nome":"Plano","foto":"/zu/equipe/foto/s.png","descricao":"d",
        "origem":"c1","nao_lidas":2.7,"pessoas":[{"id":"p1"},"x",{"id":"p2"}],"equipe_id":"e1",
        "equipe_nome":"Aurora","pessoal":true,"fixada":true,"arquivada_sala":true,"contato":{"id":"p2"},
        "modo":"chat","tipo":"ia","silenciada":true,"compartilhamento_ativo":false})")};
    EXPECT_EQ(cheia.id(), u"42"_s);
    EXPECT_EQ(cheia.foto(), u"/zu/equipe/foto/s.png"_s);
    EXPECT_EQ(cheia.origem(), u"c1"_s);
    EXPECT_EQ(cheia.naoLidas(), 2);
    EXPECT_EQ(cheia.pessoas().size(), 2) << "elements that are not objects are left out";
    EXPECT_EQ(cheia.equipeNome(), u"Aurora"_s);
    EXPECT_TRUE(cheia.pessoal());
    EXPECT_TRUE(cheia.fixada());
    EXPECT_TRUE(cheia.arquivada());
    EXPECT_TRUE(cheia.contato());
    EXPECT_EQ(cheia.modo(), u"chat"_s);
    EXPECT_TRUE(cheia.silenciada());
    EXPECT_FALSE(cheia.compartilhamentoAtivo());
}

TEST(TextoSemMarcacao, OneLineWithoutTheMarkdownMarks) {
    const struct {
        const char* entrada;
        const char* saida;
    } casos[] = {
        {"veja [o plano](https://x.y/p?a=1) hoje", "veja o plano hoje"},
        {"**negrito** _itálico_ ~~riscado~~ `código`", "negrito itálico riscado código"},
        {"nome_com_sublinhado", "nomecomsublinhado"},
        {"## Título\ntexto", "Título texto"},
        {"# a\n#b\n  ## c", "a b ## c"},
        {"  várias\n\n linhas\t e  brancos  ", "várias linhas e brancos"},
        {"", ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(caixa_equipe::textoSemMarcacao(QString::fromUtf8(c.entrada)), QString::fromUtf8(c.saida))
            << c.entrada;
}

// ---- Applying answers

Json sala(const char* id, const char* ultimaId, qint64 naoLidas = 1, Json extra = Json::object()) {
    Json s{{"id", id},          {"tipo", "canal"},
           {"nome", "geral"},   {"nao_lidas", naoLidas},
           {"equipe_id", "e1"}, {"pessoas", Json::array({{{"id", "b"}, {"foto", "/f/b"}}})}};
    if (ultimaId)
        s["ultima"] = Json{
            {"id", ultimaId}, {"autor", "Bruno"}, {"autor_id", "b"}, {"texto", "**Oi**"}, {"quando", 77}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        s[it.key()] = it.value();
    return s;
}

Json resposta(QList<Json> salas, std::optional<qint64> seq = std::nullopt, Json convites = Json::array()) {
    Json lista = Json::array();
    for (Json& s : salas)
        lista.push_back(std::move(s));
    Json r{{"conversas", lista}, {"convites", convites}, {"nao_lidas", 3}};
    if (seq) r["seq"] = *seq;
    return r;
}

// An inbox of the case's own, never started, made afresh by each SetUp: the answers are applied
// by hand. An arrival in the background asks its host for the photo on its notification (a
// signed-out inbox shows none afterwards).
class AplicarNaCaixa : public ::testing::Test {
protected:
    void SetUp() override {
        _caixa = std::make_unique<CaixaDaEquipe>(anfitriao);
        QObject::connect(_caixa.get(), &CaixaDaEquipe::chegouEmFrente, _caixa.get(),
                         [this](const ChegadaNaCaixa& c) { chegadas << c; });
    }
    CaixaDaEquipe& caixa() { return *_caixa; }
    // The photos asked for arrivals that went to the desktop.
    const QStringList& noDesktop() const { return anfitriao.fotosPedidas; }
    QList<ChegadaNaCaixa> chegadas;
    apoio::AnfitriaoDaCaixaDeTeste anfitriao;
    std::unique_ptr<CaixaDaEquipe> _caixa;
};

TEST_F(AplicarNaCaixa, TheFirstAnswerRaisesNothingAndThenEachNewLastMessageOnce) {
    QSignalSpy mudou(&caixa(), &CaixaDaEquipe::mudou);
    caixa().aplicar(resposta({sala("s1", "m1", 5)}, 10));
    EXPECT_TRUE(chegadas.isEmpty()) << "the first answer after an account change raises nothing";
    EXPECT_TRUE(caixa().carregada());
    EXPECT_EQ(caixa().seq(), 10);
    EXPECT_EQ(caixa().naoLidas(), 3);
    EXPECT_EQ(mudou.count(), 1);

    caixa().aplicar(resposta({sala("s1", "m2")}));
    ASSERT_EQ(chegadas.size(), 1);
    const ChegadaNaCaixa& c = chegadas[0];
    EXPECT_EQ(c.sala.id(), u"s1"_s);
    EXPECT_EQ(c.autor, u"Bruno"_s);
    EXPECT_EQ(c.autorId, u"b"_s);
    EXPECT_EQ(c.foto, u"/f/b"_s) << "the author's photo among the room's people";
    EXPECT_EQ(c.texto, u"Oi"_s);
    EXPECT_EQ(c.quando, 77);
    EXPECT_EQ(caixa().seq(), 10) << "an answer without \"seq\" keeps the old one";

    caixa().aplicar(resposta({sala("s1", "m2")}));
    EXPECT_EQ(chegadas.size(), 1) << "the same last message again raises nothing";
    // A room that is new in a later answer has no previous last message: it raises one.
    caixa().aplicar(resposta({sala("s1", "m2"), sala("s2", "n1")}));
    ASSERT_EQ(chegadas.size(), 2);
    EXPECT_EQ(chegadas[1].sala.id(), u"s2"_s);
    EXPECT_TRUE(noDesktop().isEmpty());
    // Rooms absent from an answer disappear.
    caixa().aplicar(resposta({sala("s2", "n1")}));
    EXPECT_FALSE(caixa().porId(u"s1"_s));
    EXPECT_TRUE(caixa().porId(u"s2"_s));
}

TEST_F(AplicarNaCaixa, NoNoticeForOwnMutedOpenReadOrEmptyRooms) {
    const struct {
        const char* nome;
        Json sala;
        const char* aberta;
        int chegadas;
    } casos[] = {
        {"another's message", sala("s1", "m2"), nullptr, 1},
        {"own message",
         [] {
             Json s = sala("s1", "m2");
             s["ultima"]["minha"] = true;
             return s;
         }(),
         nullptr, 0},
        {"muted room", sala("s1", "m2", 1, {{"silenciada", true}}), nullptr, 0},
        {"open room", sala("s1", "m2"), "s1", 0},
        {"another room open", sala("s1", "m2"), "s9", 1},
        {"nothing unread", sala("s1", "m2", 0), nullptr, 0},
        {"unread absent",
         [] {
             Json s = sala("s1", "m2");
             s.erase("nao_lidas");
             return s;
         }(),
         nullptr, 0},
        {"no last message", sala("s1", nullptr), nullptr, 0},
        {"a last message without id",
         [] {
             Json s = sala("s1", "m2");
             s["ultima"].erase("id");
             return s;
         }(),
         nullptr, 0},
    };
    for (const auto& c : casos) {
        SetUp();
        caixa().salaAberta = c.aberta ? std::optional<QString>(QString::fromUtf8(c.aberta)) : std::nullopt;
        caixa().aplicar(resposta({sala("s1", "m1")}));
        caixa().aplicar(resposta({c.sala}));
        EXPECT_EQ(chegadas.size(), c.chegadas) << c.nome;
        chegadas.clear();
    }
}

TEST_F(AplicarNaCaixa, ADirectRoomShowsItsOwnPhotoAndTheBackgroundGoesToTheDesktop) {
    caixa().aplicar(resposta({sala("d1", "m1", 1, {{"tipo", "direta"}, {"foto", "/f/sala"}})}));
    caixa()._aoMudarEstadoDoApp(Qt::ApplicationInactive);
    EXPECT_FALSE(caixa().emPrimeiroPlano());
    caixa().aplicar(resposta({sala("d1", "m2", 1, {{"tipo", "direta"}, {"foto", "/f/sala"}})}));
    EXPECT_TRUE(chegadas.isEmpty());
    EXPECT_EQ(noDesktop(), QStringList{u"/f/sala"_s});
    caixa()._aoMudarEstadoDoApp(Qt::ApplicationActive);
    caixa().aplicar(resposta({sala("d1", "m3", 1, {{"tipo", "direta"}, {"foto", "/f/sala"}})}));
    EXPECT_EQ(chegadas.size(), 1);
    // An author who is not among the room's people has no photo.
    Json outro = sala("g1", "m1");
    outro["ultima"]["autor_id"] = "ninguem";
    caixa().aplicar(resposta({outro}));
    ASSERT_EQ(chegadas.size(), 2) << "a room new in a later answer";
    EXPECT_EQ(chegadas[1].foto, QString());
}

TEST_F(AplicarNaCaixa, AMalformedAnswerChangesNothingAndRaisesNothing) {
    caixa().aplicar(resposta({sala("s1", "m1"), sala("s2", "n1")}, 5));
    QSignalSpy mudou(&caixa(), &CaixaDaEquipe::mudou);
    // s1's new message comes first; the room after it is malformed.
    const struct {
        const char* nome;
        Json ruim;
    } casos[] = {
        {"a text in nao_lidas", sala("s2", "n2", 1, {{"nao_lidas", "x"}})},
        {"a last message that is no object", sala("s2", "n2", 1, {{"ultima", "n2"}})},
        {"people that are no list", sala("s2", "n2", 1, {{"pessoas", "todos"}})},
        {"a room without id",
         [] {
             Json s = sala("s2", "n2");
             s.erase("id");
             return s;
         }()},
    };
    for (const auto& c : casos) {
        EXPECT_THROW(caixa().aplicar(resposta({sala("s1", "m2"), c.ruim}, 9)), json::ErroDeFormato) << c.nome;
        EXPECT_TRUE(chegadas.isEmpty()) << c.nome;
        EXPECT_EQ(caixa().seq(), 5) << c.nome;
    }
    EXPECT_THROW(caixa().aplicar(Json{{"conversas", "x"}}), json::ErroDeFormato);
    EXPECT_THROW(caixa().aplicar(Json{{"conversas", Json::array()}, {"seq", "9"}}), json::ErroDeFormato);
    EXPECT_EQ(mudou.count(), 0);
    // s1's message was not marked seen: the next good answer still tells of it, once.
    caixa().aplicar(resposta({sala("s1", "m2"), sala("s2", "n1")}, 9));
    ASSERT_EQ(chegadas.size(), 1);
    EXPECT_EQ(chegadas[0].sala.id(), u"s1"_s);
}

TEST_F(AplicarNaCaixa, SharedRoomsBehindLocalChatsAndForTheChatList) {
    caixa().aplicar(resposta({
        sala("r1", nullptr, 0, {{"tipo", "ia"}, {"origem", "c1"}}),
        sala("r2", nullptr, 0, {{"tipo", "ia"}, {"origem", "c2"}, {"compartilhamento_ativo", false}}),
        sala("r3", nullptr, 0, {{"tipo", "ia"}}),
        sala("r4", nullptr, 0, {{"tipo", "ia"}, {"arquivada", true}}),
        sala("r5", nullptr, 0, {{"tipo", "ia"}, {"arquivada_sala", true}}),
        sala("g1", nullptr, 0, {{"tipo", "grupo"}, {"origem", "c3"}}),
    }));
    const struct {
        const char* conversa;
        const char* sala;
    } behind[] = {
        {"sala_r3", "r3"}, {"sala_r1", "r1"}, {"sala_r2", nullptr}, {"sala_zz", nullptr},
        {"c1", "r1"},      {"c2", nullptr},   {"c3", nullptr},      {"", nullptr},
    };
    for (const auto& b : behind) {
        const std::optional<ConversaDaCaixa> s = caixa().compartilhadaDe(QString::fromUtf8(b.conversa));
        EXPECT_EQ(s ? s->id() : QString(), QString::fromUtf8(b.sala ? b.sala : "")) << b.conversa;
    }
    const auto ids = [](const QList<ConversaDaCaixa>& salas) {
        QStringList r;
        for (const ConversaDaCaixa& s : salas)
            r << s.id();
        return r;
    };
    EXPECT_EQ(ids(caixa().compartilhadasParaChats({})), (QStringList{u"r1"_s, u"r2"_s, u"r3"_s}));
    EXPECT_EQ(ids(caixa().compartilhadasParaChats({u"c1"_s, u"sala_r3"_s})), QStringList{u"r2"_s});
    EXPECT_TRUE(caixa().temAlgo());
}

// ---- The long poll against the stand-in

class LacoDaCaixa : public NaContaDaEquipe {
protected:
    void SetUp() override {
        NaContaDaEquipe::SetUp();
        aurora = equipeDaAnaEDoBruno(u"Aurora"_s);
        geral = conta.equipes.criarSala(aurora, Json{{"tipo", "canal"}, {"nome", "geral"}}, kAna);
        conta.equipes.mensagemNaSala(geral, kBruno, u"Bom dia"_s);
        QObject::connect(&caixa(), &CaixaDaEquipe::chegouEmFrente, &escuta,
                         [this](const ChegadaNaCaixa& c) { chegadas << c; });
    }
    static CaixaDaEquipe& caixa() { return servicos::caixaDaEquipe(); }
    // Hears the root's inbox for the case.
    QObject escuta;
    QList<apoio::PedidoGravado> polls() const { return pedidosEm(u"/caixa"_s); }
    static QString consulta(const apoio::PedidoGravado& p, const QString& chave) {
        return QUrlQuery(p.consulta).queryItemValue(chave);
    }
    // Once the client took the failure of the last poll in and waits to try again.
    void esperaComecou() {
        ate([] { return servicos::caixaDaEquipe().esperandoParaTeste(); });
    }
    // A wait of `ms` after a failure: still waiting 1 ms before its end, and the next poll
    // (the `n`th) right at it.
    void esperaDe(qint64 ms, qsizetype n) {
        esperaComecou();
        avancar(ms - 1);
        girar();
        EXPECT_TRUE(caixa().esperandoParaTeste()) << "1 ms before the end of a wait of " << ms << " ms";
        EXPECT_EQ(polls().size(), n - 1);
        avancar(1);
        // A poll that succeeds is followed at once by the next (held) one.
        ate([&] { return polls().size() >= n; });
    }
    QString aurora, geral;
    QList<ChegadaNaCaixa> chegadas;
};

TEST_F(LacoDaCaixa, AnImmediateFirstPollThenHeldPollsThatBringEachArrivalOnce) {
    entrar(kAna);
    caixa().ligar();
    caixa().ligar();
    ate([&] { return caixa().carregada() && polls().size() == 2; });
    EXPECT_TRUE(chegadas.isEmpty()) << "Bruno's message was there before: no notice";
    const apoio::PedidoGravado primeiro = polls()[0];
    EXPECT_EQ(primeiro.metodo, "GET");
    EXPECT_EQ(primeiro.consulta, u"desde=0&espera=0"_s);
    EXPECT_EQ(primeiro.cabecalho("authorization"), "Bearer chave-ana");
    EXPECT_EQ(caixa().salas().size(), 1);
    EXPECT_EQ(caixa().naoLidas(), 1);
    const apoio::PedidoGravado segundo = polls()[1];
    EXPECT_EQ(consulta(segundo, u"desde"_s), QString::number(caixa().seq()));
    EXPECT_EQ(consulta(segundo, u"espera"_s), u"25"_s);

    // Bruno writes: the held poll answers and one arrival comes.
    conta.equipes.mensagemNaSala(geral, kBruno, u"Reunião às **10h**"_s);
    ate([&] { return chegadas.size() == 1; });
    EXPECT_EQ(chegadas[0].autor, u"Bruno"_s);
    EXPECT_EQ(chegadas[0].autorId, kBruno);
    EXPECT_EQ(chegadas[0].texto, u"Reunião às 10h"_s);
    EXPECT_EQ(chegadas[0].sala.equipeNome(), u"Aurora"_s);
    // Ana's own message and a change without a new last message raise nothing more.
    conta.equipes.mensagemNaSala(geral, kAna, u"Combinado"_s);
    conta.equipes.criarSala(aurora, Json{{"tipo", "canal"}, {"nome", "vazio"}}, kAna);
    ate([&] { return caixa().salas().size() == 2; });
    girar();
    EXPECT_EQ(chegadas.size(), 1);
    for (const apoio::PedidoGravado& p : polls())
        EXPECT_EQ(p.caminho, u"/v1/zu/equipe/caixa"_s);
}

TEST_F(LacoDaCaixa, FailuresBackOffTwoToTenSecondsThenTwentyUntilASuccess) {
    conta.falhar("GET", u"/v1/zu/equipe/caixa"_s, QList<int>(7, 500));
    entrar(kAna);
    caixa().ligar();
    ate([&] { return polls().size() == 1; });
    qsizetype n = 1;
    for (const qint64 espera : {2'000, 4'000, 6'000, 8'000, 10'000, 20'000, 20'000})
        esperaDe(espera, ++n);
    ate([&] { return caixa().carregada(); });
    EXPECT_FALSE(caixa().salas().isEmpty()) << "the eighth poll succeeded";
    ate([&] { return polls().size() == n + 1; });
    // A failure after a success waits 2 s again.
    conta.falhar("GET", u"/v1/zu/equipe/caixa"_s, {503});
    conta.equipes.mensagemNaSala(geral, kBruno, u"de novo"_s);
    ate([&] { return polls().size() == n + 2; });
    esperaDe(2'000, n + 3);
}

TEST_F(LacoDaCaixa, APollThatHangsIsDroppedAfterItsDeadline) {
    entrar(kAna);
    caixa().ligar();
    ate([&] { return polls().size() == 2; });
    // The stand-in holds the third poll well past the client's limit.
    conta.falharAssim("GET", u"/v1/zu/equipe/caixa"_s, apoio::Falha{0, {}, 120'000});
    conta.equipes.mensagemNaSala(geral, kBruno, u"x"_s);
    ate([&] { return polls().size() == 3; });
    avancar(CaixaDaEquipe::kPrazoMs - 1);
    girar();
    EXPECT_FALSE(caixa().esperandoParaTeste()) << "still within the deadline";
    avancar(1);
    // The time-out is a failure: 2 s, then the next poll.
    esperaDe(2'000, 4);
}

TEST_F(LacoDaCaixa, UnauthorisedOrMissingStopsThePollUntilARestart) {
    for (const int status : {401, 404}) {
        SCOPED_TRACE(status);
        partes_da_raiz::refazerCaixaDaEquipe();
        conta.servidor.limparPedidos();
        conta.falhar("GET", u"/v1/zu/equipe/caixa"_s, {status});
        entrar(kAna);
        caixa().ligar();
        ate([&] { return polls().size() == 1 && !caixa().lacoAtivoParaTeste(); });
        avancar(120'000);
        girar();
        EXPECT_FALSE(caixa().esperandoParaTeste());
        EXPECT_EQ(polls().size(), 1) << "stopped";
        caixa()._reiniciar();
        // The restarted loop polls again: at once (nothing loaded yet), then held.
        ate([&] { return caixa().carregada() && polls().size() == 3; });
        EXPECT_EQ(consulta(polls()[1], u"espera"_s), u"0"_s);
        EXPECT_EQ(consulta(polls()[2], u"espera"_s), u"25"_s);
        // The held poll of the loop left behind ends at its deadline.
        sair();
        avancar(CaixaDaEquipe::kPrazoMs);
        ate([] { return !servicos::caixaDaEquipe().lacoAtivoParaTeste(); });
    }
}

TEST_F(LacoDaCaixa, AnotherAccountStartsOverAndTheOldAnswerIsDropped) {
    entrar(kAna);
    caixa().ligar();
    ate([&] { return polls().size() == 2; });
    ASSERT_EQ(caixa().salas().size(), 1);
    QSignalSpy mudou(&caixa(), &CaixaDaEquipe::mudou);
    // Carla sees no room of Aurora: her inbox starts empty and nothing of Ana's reaches it,
    // not even the answer to Ana's poll that Bruno's message releases after the switch.
    const qsizetype antes = polls().size();
    entrar(kCarla);
    EXPECT_GE(mudou.count(), 1);
    EXPECT_TRUE(caixa().salas().isEmpty());
    EXPECT_FALSE(caixa().carregada());
    conta.equipes.mensagemNaSala(geral, kBruno, u"só para a equipe"_s);
    ate([&] { return caixa().carregada() && polls().size() == antes + 2; });
    girar();
    EXPECT_TRUE(caixa().salas().isEmpty());
    EXPECT_TRUE(chegadas.isEmpty());
    for (const qsizetype i : {antes, antes + 1}) {
        EXPECT_EQ(polls()[i].cabecalho("authorization"), "Bearer chave-carla");
        EXPECT_EQ(consulta(polls()[i], u"desde"_s), i == antes ? u"0"_s : QString::number(caixa().seq()));
        EXPECT_EQ(consulta(polls()[i], u"espera"_s), i == antes ? u"0"_s : u"25"_s);
    }
    // Signed out: emptied and no further polls.
    sair();
    EXPECT_TRUE(caixa().salas().isEmpty());
    const qsizetype n = polls().size();
    avancar(60'000);
    girar();
    EXPECT_EQ(polls().size(), n);
}

// ---- What the teams add to the badge

TEST_F(LacoDaCaixa, TheBadgeCountsTheTeamStateUntilTheInboxHasLoaded) {
    const QString boreal = conta.equipes.criar(Json{{"nome", "Boreal"}}, {{kCarla, u"dono"_s}});
    (*conta.equipes.equipe(boreal))["convites"].push_back(Json{{"id", "cv1"},
                                                               {"tipo", "email"},
                                                               {"email", "ana@lumora.local"},
                                                               {"token", "tk"},
                                                               {"expira_em", 4'000'000'000LL}});
    entrar(kAna);
    EquipeEstado& estado = servicos::equipeEstado();
    aguardar(estado.carregar());
    ASSERT_EQ(estado.naoLidas(), 2) << "one unread message and one invitation";
    EXPECT_EQ(caixa_equipe::naoLidasDaEquipe(caixa(), estado), 2);
    // The inbox counts only rooms; the invitations come from the team state.
    caixa().aplicar(Json{{"conversas", Json::array()}, {"nao_lidas", 5}});
    EXPECT_EQ(caixa_equipe::naoLidasDaEquipe(caixa(), estado), 6);

    int avisos = 0;
    const contador_nao_lidas::FonteDoContador fonte = caixa_equipe::fonteDoContador(caixa(), estado);
    const QList<QMetaObject::Connection> ligacoes = fonte.aoMudar([&avisos] { ++avisos; });
    EXPECT_EQ(fonte.contagem(), 6);
    Q_EMIT caixa().mudou();
    Q_EMIT estado.mudou();
    EXPECT_EQ(avisos, 2) << "heard on both";
    for (const QMetaObject::Connection& c : ligacoes)
        QObject::disconnect(c);
}

} // namespace
