// A conversation's engine and chat modes: the house engine following code mode (alone
// and through a real turn), storing and mirroring a model change, ZU/code/plain chat,
// the empty screen's question and the engine notice.

#include "core/app_state/ajustes/ajustes_apoio.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/servicos.h"

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// Fixture for the engine tests. guardada puts a conversation in the database and modeloGuardado
// reads its model back, so a test can compare the stored row with the object it still holds.
class MotorDaConversa : public TurnoDoDono {
public:
    // Waits for the upsert, so the row exists before the test acts on it. The returned object is a
    // separate copy: changing it later does not touch the row until something stores it again.
    Conversation guardada(const QString& id, const QString& modelo, bool codigo) {
        Conversation c = nova(id);
        c.model = modelo;
        c.codigo = codigo;
        aguardar(servicos::db().upsertConversation(c));
        return c;
    }
    // The lookup result is dereferenced without a check, so the row must already exist; store it
    // with guardada under the same id first.
    static QString modeloGuardado(const QString& id) {
        return aguardar(servicos::db().getConversation(id))->model;
    }
};

// Each case stores a conversation, lets acertarMotorDe settle its engine, then checks the object
// and the row. The two house models swap with code mode: Lumora with codigo true becomes Tesku,
// and Tesku with codigo false becomes Lumora. A model outside that pair, such as gpt-x, stays even
// in code mode.
TEST_F(MotorDaConversa, TheHouseEngineFollowsCodeMode) {
    const struct {
        const char* modelo;
        bool codigo;
        // With nullopt the conversation's own codigo flag decides.
        std::optional<bool> dado;
        const char* depois;
    } casos[] = {
        {"Lumora", true, std::nullopt, "Tesku"},
        {"Tesku", false, std::nullopt, "Lumora"},
        {"Lumora", false, true, "Tesku"}, // the given code mode wins over the flag
        {"gpt-x", true, std::nullopt, "gpt-x"},
    };
    int n = 0;
    for (const auto& c : casos) {
        // The ids run c1, c2, c3, c4, so the row read back at the end of a case cannot be one that
        // an earlier case left behind.
        const QString id = u"c"_s + QString::number(++n);
        Conversation conversa = guardada(id, QString::fromLatin1(c.modelo), c.codigo);
        // conversa is changed in place by this call, which is why it is not const and why its
        // model is checked without loading it again.
        aguardar(estado().ajustes().acertarMotorDe(conversa, c.dado));
        EXPECT_EQ(conversa.model, QString::fromLatin1(c.depois)) << id.toStdString();
        EXPECT_EQ(modeloGuardado(id), QString::fromLatin1(c.depois)) << id.toStdString();
    }
}

// Follows the engine through real turns: the transport keeps the model of each request, so the
// last entry tells which engine the latest turn asked.
TEST_F(MotorDaConversa, AConversationEnteringCodeModeAsksTeskuAtItsNextTurn) {
    Conversation c = guardada(u"casa"_s, u"Lumora"_s, false);
    rodar(c, u"oi"_s);
    EXPECT_EQ(transporte->modelos.last(), u"Lumora"_s);
    // The flag is set only on the copy in hand, with no upsert here; the next rodar call is what
    // carries it into the turn.
    c.codigo = true;
    rodar(c, u"agora codifique"_s);
    EXPECT_EQ(transporte->modelos.last(), u"Tesku"_s);
    // The row is polled instead of read once, because the request can be seen on the transport
    // before the new model has been stored.
    ate([&] { return modeloGuardado(u"casa"_s) == u"Tesku"; });
}

// atualizarModeloDaConversa must keep three things in step: the stored row, the copy held as the
// open conversation, and the listeners of mudou. An id with no row is ignored.
TEST_F(MotorDaConversa, UpdatingTheModelStoresItAndTheOpenCopy) {
    // Not stored: nothing happens.
    aguardar(estado().ajustes().atualizarModeloDaConversa(u"ausente"_s, u"m"_s, u"p1"_s));
    // The update must not create a row for an id it does not find.
    EXPECT_FALSE(aguardar(servicos::db().getConversation(u"ausente"_s)));

    Conversation c = guardada(u"aberta"_s, u"velho"_s, false);
    estado().conversaAberta().mudarAtual(c);
    // A spy counts only from its construction, so it has to be in place before the update.
    QSignalSpy avisos(&estado().ajustes(), &AjustesDaConversa::mudou);
    // The manual clock moves only when told to. After this step an updatedAt equal to nowMs() must
    // have been written by the update, and the exact comparison below cannot be upset by real time
    // passing.
    relogio::RelogioManual::atual()->avancar(1000);
    aguardar(estado().ajustes().atualizarModeloDaConversa(u"aberta"_s, u"novo"_s, u"p2"_s));
    const auto lida = aguardar(servicos::db().getConversation(u"aberta"_s));
    EXPECT_EQ(lida->model, u"novo"_s);
    EXPECT_EQ(lida->providerId, u"p2"_s);
    EXPECT_EQ(lida->updatedAt, app_state::nowMs());
    EXPECT_EQ(estado().conversaAberta().atual()->model, u"novo"_s);
    EXPECT_EQ(estado().conversaAberta().atual()->providerId, u"p2"_s);
    // A lower bound: the test asks that listeners hear of the change, not that they hear exactly
    // once.
    EXPECT_GE(avisos.size(), 1);
}

// Adds nothing to EstadoComConta; it only gives the mirroring test a suite name of its own.
class EspelhoDoModelo : public EstadoComConta {};

// Changing the model of a synced conversation sends a PATCH guarded by the revision known locally,
// and the revision in the reply is then stored. Here 7 goes out in If-Match and 8 comes back into
// the row.
TEST_F(EspelhoDoModelo, TheModelGoesToTheAccountServerWithItsRevision) {
    QList<apoio::PedidoGravado> patches;
    // The wildcard path records PATCH requests to other addresses too, so the size checks below
    // would also catch a stray one. The handler holds patches by reference, so the list must
    // outlive the requests.
    servidor.roteirizar("PATCH", u"/*"_s, [&](const apoio::PedidoGravado& p) {
        patches << p;
        return apoio::Roteiro::json(200, R"({"id":"s1","title":"t","model":"Tesku","revision":8})");
    });
    Conversation c = conversa(u"local"_s);
    c.remoteId = u"s1"_s;
    c.revision = 7;
    c.model = u"Lumora"_s;
    aguardar(servicos::db().upsertConversation(c));
    aguardar(estado().ajustes().atualizarModeloDaConversa(u"local"_s, u"Tesku"_s, u"p1"_s));
    // Revision 8 exists only in the scripted reply, so seeing it in the row proves that the
    // request was answered and its result stored. Checking patches before this point could run
    // ahead of the request.
    ate([&] { return aguardar(servicos::db().getConversation(u"local"_s))->revision == 8; });
    ASSERT_EQ(patches.size(), 1);
    EXPECT_TRUE(patches[0].caminho.endsWith(u"/conversations/s1")) << patches[0].caminho.toStdString();
    EXPECT_EQ(json::ler(patches[0].corpo)["model"], "Tesku");
    EXPECT_EQ(patches[0].cabecalho("If-Match"), "7");

    // A conversation that does not sync never reaches the server.
    Conversation fora = conversa(u"fora"_s);
    // The remote id is set on purpose: sincroniza alone must be what keeps this conversation away
    // from the server.
    fora.remoteId = u"s2"_s;
    fora.sincroniza = false;
    aguardar(servicos::db().upsertConversation(fora));
    aguardar(estado().ajustes().atualizarModeloDaConversa(u"fora"_s, u"Tesku"_s, u"p1"_s));
    // A request that must not happen gives nothing to wait for, so the event loop runs for a while
    // to let a wrong one show up before the count. The expected 1 is the PATCH from the first
    // half.
    girar(50);
    EXPECT_EQ(patches.size(), 1);
}

// Fixture for the mode tests: an open store, one provider, and one registered MCP server that a
// conversation can switch on. The account does not allow ZU until a test calls comZu.
class ModosDaConversa : public EstadoTeste {
public:
    void SetUp() override {
        EstadoTeste::SetUp();
        abrirStore();
        estado().provedores().definirProvedores({perfil(u"p1"_s)});
        ServidorMcp s;
        s.nome = u"jira"_s;
        servicos::mcp().registrar(s);
    }
    void TearDown() override { EstadoTeste::TearDown(); }
    // Replaces the account with one whose features include zu_mode. Tests that need the refusal
    // must run that part before calling this.
    static void comZu() {
        estado().sessaoDaConta().definirContaParaTeste(
            ZuAccount::fromJson(lj(R"({"id":"u1","email":"a@b.c","features":{"zu_mode":true}})")));
    }
};

// The question appears only for an empty conversation that nothing has yet given a mode. The first
// part works with no conversation opened by the test, the table with one open.
TEST_F(ModosDaConversa, TheEmptyScreenAsksUntilAModeIsChosen) {
    EXPECT_TRUE(estado().ajustes().precisaEscolherModo());
    aguardar(estado().ajustes().escolherSoConversar());
    EXPECT_FALSE(estado().ajustes().precisaEscolherModo());
    estado().conversaAberta().novoChat();
    EXPECT_TRUE(estado().ajustes().precisaEscolherModo()) << "a new chat asks again";

    const struct {
        const char* nome;
        // Each case starts from the same plain conversation and changes one thing, so a failure
        // points at the single property named in nome.
        std::function<void(Conversation&)> mudar;
        bool comMensagens;
        bool pergunta;
    } casos[] = {
        {"plain empty conversation", [](Conversation&) {}, false, true},
        {"with messages", [](Conversation&) {}, true, false},
        {"code flag", [](Conversation& c) { c.codigo = true; }, false, false},
        {"ZU", [](Conversation& c) { c.zu = true; }, false, false},
        {"project", [](Conversation& c) { c.projeto = u"app"_s; }, false, false},
        {"companion", [](Conversation& c) { c.origem = u"sinapse"_s; }, false, false},
    };
    for (const auto& caso : casos) {
        Conversation c = conversa(u"x"_s);
        caso.mudar(c);
        estado().conversaAberta().mudarAtual(c);
        // The cases share the id x, so the list is emptied each time. Otherwise the message from
        // the second case could be what silences the question in the flag cases after it.
        estado().conversaAberta().mudarMensagens(QList<Message>{});
        if (caso.comMensagens)
            estado().conversaAberta().mudarMensagens(
                [&](QList<Message>& l) { l << usuario(c.id, u"oi"_s, 1); });
        EXPECT_EQ(estado().ajustes().precisaEscolherModo(), caso.pergunta) << caso.nome;
    }
    estado().conversaAberta().mudarMensagens(QList<Message>{});
    aguardar(estado().ajustes().escolherSoConversar());
    EXPECT_FALSE(estado().ajustes().precisaEscolherModo()) << "chosen for this conversation";
}

// Removes the obstacles to ZU one at a time: first the account refuses, then existing messages do,
// and only then does definirZu take effect on both the open copy and the row.
TEST_F(ModosDaConversa, ZuModeOnlyForAnAllowedEmptyPlainChat) {
    Conversation c = conversa(u"z"_s);
    aguardar(servicos::db().upsertConversation(c));
    estado().conversaAberta().mudarAtual(c);
    // nullopt means the switch met no error. The conversation needs an MCP entry now, or the later
    // check that entering ZU clears it would prove nothing.
    ASSERT_EQ(aguardar(estado().ajustes().alternarMcpNaConversa(servicos::mcp().servidores().first(), true)),
              std::nullopt);

    aguardar(estado().ajustes().definirZu());
    EXPECT_FALSE(estado().conversaAberta().atual()->zu) << "the account does not allow ZU";

    comZu();
    estado().conversaAberta().mudarMensagens([&](QList<Message>& l) { l << usuario(c.id, u"oi"_s, 1); });
    aguardar(estado().ajustes().definirZu());
    EXPECT_FALSE(estado().conversaAberta().atual()->zu) << "a conversation with messages stays as it is";

    estado().conversaAberta().mudarMensagens(QList<Message>{});
    aguardar(estado().ajustes().definirZu());
    EXPECT_TRUE(estado().conversaAberta().atual()->zu);
    EXPECT_TRUE(aguardar(servicos::db().getConversation(u"z"_s))->zu);
    EXPECT_FALSE(servicos::store().mcpsPorConversa().contains(u"z"_s)) << "its MCP servers were cleared";
    EXPECT_FALSE(estado().ajustes().modoCodigo());

    Conversation projeto = conversa(u"p"_s);
    projeto.projeto = u"app"_s;
    // The account still allows ZU and the message list is still empty, so the project is the only
    // thing left that can refuse.
    estado().conversaAberta().mudarAtual(projeto);
    aguardar(estado().ajustes().definirZu());
    EXPECT_FALSE(estado().conversaAberta().atual()->zu) << "a project never enters ZU here";
    EXPECT_TRUE(estado().ajustes().modoCodigo()) << "a project is always code mode";

    estado().conversaAberta().fechar();
    aguardar(estado().ajustes().definirZu());
    EXPECT_TRUE(servicos::store().defaultZu()) << "without a conversation, the default for new ones";
}

// definirZu stores through updateCurrent also when the open copy is already in ZU mode: a row
// that missed the flag gets it, with code mode off and a fresh update time.
TEST_F(ModosDaConversa, ZuModeIsStoredThroughTheOpenConversationsWriter) {
    comZu();
    Conversation guardada = conversa(u"z"_s);
    guardada.codigo = true;
    aguardar(servicos::db().upsertConversation(guardada));
    // The open copy differs from the row only in zu. Both still have codigo true, so the call has
    // to turn code mode off as well as bring the missing flag to the row.
    Conversation aberta = guardada;
    aberta.zu = true;
    estado().conversaAberta().mudarAtual(aberta);
    relogio::RelogioManual::atual()->avancar(5'000);
    aguardar(estado().ajustes().definirZu());
    const auto lida = aguardar(servicos::db().getConversation(u"z"_s));
    ASSERT_TRUE(lida);
    EXPECT_TRUE(lida->zu);
    EXPECT_FALSE(lida->codigo);
    EXPECT_EQ(lida->updatedAt, app_state::nowMs());
    EXPECT_EQ(estado().conversaAberta().atual()->updatedAt, app_state::nowMs());
}

// Starts with no conversation, so escolherCodar has to create one, store it, and make it the
// active one.
TEST_F(ModosDaConversa, ChoosingCodeOpensAConversationInCodeMode) {
    aguardar(estado().ajustes().escolherCodar());
    ASSERT_TRUE(estado().conversaAberta().atual());
    const QString id = estado().conversaAberta().atual()->id;
    EXPECT_TRUE(estado().conversaAberta().atual()->codigo);
    EXPECT_TRUE(aguardar(servicos::db().getConversation(id))->codigo);
    EXPECT_EQ(servicos::store().activeConversationId(), id);
    EXPECT_TRUE(estado().ajustes().modoCodigo());
    EXPECT_FALSE(estado().ajustes().precisaEscolherModo());
    // Still empty: choosing again reuses it.
    aguardar(estado().ajustes().escolherZu());
    EXPECT_EQ(estado().conversaAberta().atual()->id, id);
}

// Uses a bare AjustesDaConversa on a test host, so the only signals counted are those caused by
// the calls below. Notices are kept per conversation id.
TEST(AvisoDoMotor, ShowingAndDismissingNotifyOnlyOnAChange) {
    AnfitriaoDosAjustesDeTeste anfitriao;
    AjustesDaConversa ajustes(anfitriao);
    QSignalSpy avisos(&ajustes, &AjustesDaConversa::mudou);
    const QString texto = u"IA local desligada — continuando no Lumora."_s;
    ajustes.mostrarAvisoDoMotor(u"c"_s, texto);
    EXPECT_EQ(avisos.size(), 1);
    EXPECT_EQ(ajustes.avisoDoMotor(u"c"_s), texto);
    EXPECT_EQ(ajustes.avisoDoMotor(std::nullopt), std::nullopt);
    ajustes.mostrarAvisoDoMotor(u"c"_s, texto);
    EXPECT_EQ(avisos.size(), 1) << "the same notice again changes nothing";
    // Dismissing under another id must neither remove the notice of c nor signal.
    ajustes.dispensarAvisoDoMotor(u"outra"_s);
    EXPECT_EQ(avisos.size(), 1);
    ajustes.dispensarAvisoDoMotor(u"c"_s);
    EXPECT_EQ(avisos.size(), 2);
    EXPECT_EQ(ajustes.avisoDoMotor(u"c"_s), std::nullopt);
}

// Marking and forgetting signal only when the set of chosen ids really changes, so listeners are
// not woken for nothing. QString() is the id that the question looks up here, where no
// conversation is open.
TEST(ModoEscolhido, MarkingAndForgettingNotifyOnlyOnAChange) {
    AnfitriaoDosAjustesDeTeste anfitriao;
    AjustesDaConversa ajustes(anfitriao);
    QSignalSpy avisos(&ajustes, &AjustesDaConversa::mudou);
    EXPECT_TRUE(ajustes.precisaEscolherModo());
    ajustes.marcarModoEscolhido(QString());
    EXPECT_EQ(avisos.size(), 1);
    EXPECT_FALSE(ajustes.precisaEscolherModo());
    ajustes.marcarModoEscolhido(QString());
    // Neither the repeated mark nor forgetting an id that was never marked changes anything, so
    // the count stays at 1.
    ajustes.esquecerModoEscolhido(u"outra"_s);
    EXPECT_EQ(avisos.size(), 1);
    ajustes.esquecerModoEscolhido(QString());
    EXPECT_EQ(avisos.size(), 2);
    EXPECT_TRUE(ajustes.precisaEscolherModo());
}

// The pair holds the detail first and the status second. The detail is status_hint (a), or
// routes_to when there is no hint (b), or empty when there is neither (e). An empty status (c), an
// entry that is not an object (d) and an unknown model (z) give no result at all.
TEST(StatusDoModelo, HintOrRouteNextToTheStatus) {
    ProviderProfile p;
    p.modelInfo =
        lj(R"({"a":{"status":"beta","status_hint":"em teste"},"b":{"status":"legado","routes_to":"c"},
                         "c":{"status":""},"d":"texto","e":{"status":"novo"}})");
    using Par = std::pair<QString, QString>;
    EXPECT_EQ(Provedores::statusDoModelo(p, u"a"_s), (Par{u"em teste"_s, u"beta"_s}));
    EXPECT_EQ(Provedores::statusDoModelo(p, u"b"_s), (Par{u"c"_s, u"legado"_s}));
    EXPECT_EQ(Provedores::statusDoModelo(p, u"c"_s), std::nullopt);
    EXPECT_EQ(Provedores::statusDoModelo(p, u"d"_s), std::nullopt);
    EXPECT_EQ(Provedores::statusDoModelo(p, u"e"_s), (Par{QString(), u"novo"_s}));
    EXPECT_EQ(Provedores::statusDoModelo(p, u"z"_s), std::nullopt);
}

} // namespace
