/*
 * Exercises the conversation on screen: opening, creating, moving and reloading it, and reaching
 * it through a link. Tests store conversations in the database, await one call and compare the
 * conversation held in memory with its stored row, the remembered active id and the open project,
 * which have to agree. Abertura also notes which conversation was open at each change
 * notification, so a test can tell a silent change from an announced one. AberturaComConta adds an
 * account server whose requests are counted, which shows when an answer came from local data
 * alone.
 */
#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/canal_executor/canal_do_executor.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/lista/lista_apoio.h"
#include "core/app_state/servicos.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"

#include "core/diagnostico/log_local.h"
#include "core/ferramentas/sugestoes_de_chat.h"

#include <QDir>
#include <QFile>

using namespace lista_teste;

namespace {

class Abertura : public ListaTeste {
public:
    void SetUp() override {
        ListaTeste::SetUp();
        estado().provedores().definirProvedores({perfil(u"p1"_qs)});
        // Every notification records what was open at that moment.
        QObject::connect(&estado(), &AppState::mudou, &contexto, [this] {
            // "-" records a notification sent with nothing open, which is different from no
            // notification at all.
            abertas << (estado().conversaAberta().atual() ? estado().conversaAberta().atual()->id : u"-"_qs);
        });
    }
    static std::optional<QString> ativa() { return servicos::store().activeConversationId(); }
    // Reads the stored row, not the conversation in memory, so a change that was shown but never
    // saved is caught.
    static std::optional<Conversation> lida(const QString& id) {
        return aguardar(servicos::db().getConversation(id));
    }
    static void registrarProjeto(const QString& nome, const QString& caminho) {
        Projeto p;
        p.nome = nome;
        p.caminho = caminho;
        servicos::projetos().registrar(p);
    }
    QStringList abertas;
    // Receiver of the connection made in SetUp. Members are destroyed in reverse order, so the
    // connection is cut before the list it writes to goes away, although the singleton that sends
    // the signal lives on.
    QObject contexto;
};

// Adds nothing of its own; it gives these tests a suite name apart from others built on the same
// base.
class AberturaComConta : public ListaComConta {};

} // namespace

TEST_F(Abertura, OfTwoOpeningsInQuickSuccessionOnlyTheSecondPublishes) {
    // The 200 messages make the first opening the heavier one, so it has more left to do when the
    // second begins.
    guardar(u"a"_qs, {.mensagens = 200});
    guardar(u"b"_qs);
    // Both openings are started before either is awaited. Awaiting the first at once would let it
    // finish and publish, and there would be no race to check.
    auto primeira = estado().conversaAberta().abrirConversa(u"a"_qs);
    auto segunda = estado().conversaAberta().abrirConversa(u"b"_qs);
    aguardar(std::move(primeira));
    aguardar(std::move(segunda));
    girar();
    EXPECT_EQ(estado().conversaAberta().atual()->id, u"b");
    // Saved without options, a conversation gets a single message; 200 here would mean that a's
    // messages had landed under b.
    EXPECT_EQ(estado().conversaAberta().mensagens().size(), 1);
    EXPECT_EQ(abertas, QStringList{u"b"_qs}) << "a was never shown";
    EXPECT_EQ(ativa(), std::optional(u"b"_qs));
}

TEST_F(Abertura, WorkerBackgroundAndOtherOwnersConversationsAreNotShown) {
    guardar(u"pai"_qs);
    Conversation filho = guardar(u"filho"_qs);
    filho.conversaPaiId = u"pai"_qs;
    filho.segundoPlano = true;
    // The parent and the background mark are set on the returned copy, so the row has to be
    // written a second time.
    aguardar(servicos::db().upsertConversation(filho));
    Conversation fundo = guardar(u"fundo"_qs);
    fundo.segundoPlano = true;
    aguardar(servicos::db().upsertConversation(fundo));
    guardar(u"alheia"_qs, {.conta = u"Outro "_qs});
    // The local owner is "eu"; " EU " is the same key after trimming and lower-casing.
    guardar(u"minha-maiuscula"_qs, {.conta = u" EU "_qs});
    const struct {
        const char* nome;
        QString id;
        std::optional<QString> aberta;
    } casos[] = {
        {"a worker opens its parent", u"filho"_qs, u"pai"_qs},
        {"a background conversation without parent opens nothing", u"fundo"_qs, std::nullopt},
        {"another owner's never opens", u"alheia"_qs, std::nullopt},
        {"the owner key is compared trimmed and lower-cased", u"minha-maiuscula"_qs, u"minha-maiuscula"_qs},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Closing first keeps the result of one case from passing for the result of the next,
        // above all where nothing should open.
        estado().conversaAberta().fechar();
        aguardar(estado().conversaAberta().abrirConversa(c.id));
        EXPECT_EQ(estado().conversaAberta().idAberto(), c.aberta);
    }
}

// The flag is dropped only when three things meet: the conversation has messages, belongs to no
// project and is not in ZU mode. Each of the last three rows breaks one of them and keeps the
// flag.
TEST_F(Abertura, AStartedConversationOutsideProjectsLosesItsCodeFlag) {
    const struct {
        const char* nome;
        QString projeto;
        bool zu;
        int mensagens;
        bool codigoDepois;
    } casos[] = {
        {"repaired", QString(), false, 1, false},
        {"still empty", QString(), false, 0, true},
        {"in a project", u"app"_qs, false, 1, true},
        {"in ZU mode", QString(), true, 1, true},
    };
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString id = u"c"_qs + QString::number(++n);
        Conversation conv = guardar(id, {.projeto = c.projeto, .mensagens = c.mensagens});
        conv.codigo = true;
        conv.zu = c.zu;
        aguardar(servicos::db().upsertConversation(conv));
        aguardar(estado().conversaAberta().abrirConversa(id));
        ASSERT_TRUE(estado().conversaAberta().atual());
        EXPECT_EQ(estado().conversaAberta().atual()->codigo, c.codigoDepois);
        // The repair is written back too, so it does not have to be made again at the next
        // opening.
        EXPECT_EQ(lida(id)->codigo, c.codigoDepois);
    }
}

TEST_F(Abertura, ASilentOpeningPublishesOnlyOverTheExpectedConversation) {
    guardar(u"a"_qs);
    guardar(u"b"_qs);
    // Nothing open, none expected: it opens without telling anyone.
    aguardar(estado().conversaAberta().abrirConversa(u"a"_qs, std::nullopt, false));
    EXPECT_EQ(estado().conversaAberta().atual()->id, u"a");
    EXPECT_TRUE(abertas.isEmpty());
    // Silent only means that no notification is sent; the id is still remembered as active.
    EXPECT_EQ(ativa(), std::optional(u"a"_qs));
    // Something else is open now.
    aguardar(estado().conversaAberta().abrirConversa(u"b"_qs, std::nullopt, false));
    // A silent opening may fill an empty screen or reload what is shown, but it may not replace
    // another conversation.
    EXPECT_EQ(estado().conversaAberta().atual()->id, u"a");
    // A silent reload of the open conversation, not remembered as active.
    aguardar(servicos::store().setActiveConversation(std::nullopt));
    // With false as the second argument the reload leaves the active id unwritten; with nullopt,
    // as in the first call, the id was stored. The value was cleared just before so that a write
    // would show.
    aguardar(estado().conversaAberta().abrirConversa(u"a"_qs, false, false));
    EXPECT_FALSE(ativa());
}

TEST_F(Abertura, AnUnknownIdClosesTheScreenWithoutRememberingIt) {
    // The project is registered so that opening "a" opens it as well, which gives the unknown id
    // something to close.
    registrarProjeto(u"app"_qs, pasta.path());
    guardar(u"a"_qs, {.projeto = u"app"_qs});
    aguardar(estado().conversaAberta().abrirConversa(u"a"_qs));
    EXPECT_EQ(servicos::projetos().atual()->nome, u"app");
    // Drops the notification of the first opening, so the list covers the failed one alone.
    abertas.clear();
    aguardar(estado().conversaAberta().abrirConversa(u"nao-existe"_qs));
    EXPECT_FALSE(estado().conversaAberta().atual());
    EXPECT_TRUE(estado().conversaAberta().mensagens().isEmpty());
    EXPECT_FALSE(servicos::projetos().atual());
    EXPECT_TRUE(abertas.isEmpty());
    // The last conversation that really opened remains the active one; an id that leads nowhere
    // must not take its place.
    EXPECT_EQ(ativa(), std::optional(u"a"_qs));
}

TEST_F(Abertura, StoredQueuedPromptsComeBackPaused) {
    guardar(u"a"_qs);
    // A prompt that was waiting in the queue is stored as a message with its own status, which is
    // how it survives until the conversation is opened again.
    aguardar(servicos::db().upsertMessage(usuario(u"a"_qs, u"depois"_qs, 50, models::statusNaFila)));
    aguardar(estado().conversaAberta().abrirConversa(u"a"_qs));
    ASSERT_EQ(estado().envio().filaDe(u"a"_qs).size(), 1);
    // The queue comes back stopped with "reopened" as its reason, so an old prompt is not sent
    // merely because someone looked at the conversation.
    EXPECT_EQ(estado().envio().estado().paradas.value(u"a"_qs).motivo, MotivoDaParada::reaberta);
}

TEST_F(Abertura, ANewChatReusesTheEmptyOneAndTakesTheDefaults) {
    // Set before the chat is created, since the defaults are copied into the conversation at that
    // moment.
    ASSERT_TRUE(aguardar(servicos::store().setDefaultThinking(u"high"_qs)));
    const Conversation primeira = aguardar(estado().conversaAberta().novaConversa());
    EXPECT_EQ(primeira.title, u"Nova conversa");
    EXPECT_EQ(primeira.providerId, u"p1");
    EXPECT_EQ(primeira.thinking, u"high");
    EXPECT_EQ(primeira.conta, u"eu");
    EXPECT_TRUE(primeira.sincroniza);
    EXPECT_EQ(primeira.syncState, u"local");
    EXPECT_TRUE(lida(primeira.id));
    EXPECT_EQ(ativa(), std::optional(primeira.id));
    // The first chat has no messages yet, so asking again returns it instead of piling up empty
    // rows.
    const Conversation segunda = aguardar(estado().conversaAberta().novaConversa());
    EXPECT_EQ(segunda.id, primeira.id);
    // False as the third argument turns reuse off and forces a new row even though an empty chat
    // is open.
    const Conversation terceira =
        aguardar(estado().conversaAberta().novaConversa(std::nullopt, std::nullopt, false));
    EXPECT_NE(terceira.id, primeira.id);
    EXPECT_EQ(estado().conversaAberta().atual()->id, terceira.id);
}

TEST_F(Abertura, AnotherOwnersEmptyChatIsNotReused) {
    Conversation alheia = conversa(u"alheia"_qs);
    alheia.conta = u"outro"_qs;
    // One second ahead of the clock makes this the most recent empty chat, so a search that forgot
    // to compare owners would pick it.
    alheia.updatedAt = relogio::agoraMs() + 1000;
    aguardar(servicos::db().upsertConversation(alheia));
    const Conversation nova = aguardar(estado().conversaAberta().novaConversa());
    EXPECT_NE(nova.id, u"alheia");
    EXPECT_EQ(nova.conta, u"eu");
}

TEST_F(Abertura, ANewChatInZuModeResetsTheDefault) {
    // The ZU default is good for one chat: creating it takes the value and switches the default
    // off again.
    ASSERT_TRUE(aguardar(servicos::store().setDefaultZu(true)));
    const Conversation c = aguardar(estado().conversaAberta().novaConversa());
    EXPECT_TRUE(c.zu);
    // ZU mode and code mode exclude each other in a new chat.
    EXPECT_FALSE(c.codigo);
    EXPECT_FALSE(servicos::store().defaultZu());
    EXPECT_TRUE(lida(c.id)->zu);
}

TEST_F(Abertura, ANewChatInAProjectIsInCodeMode) {
    registrarProjeto(u"app"_qs, pasta.path());
    const Conversation c = aguardar(estado().conversaAberta().novaConversa(u"app"_qs));
    EXPECT_EQ(c.projeto, u"app");
    EXPECT_TRUE(c.codigo);
    EXPECT_TRUE(lida(c.id)->codigo);
    EXPECT_EQ(servicos::projetos().atual()->nome, u"app");
    // Reused in another place: the empty chat follows the new place.
    servicos::projetos().fechar();
    // The same empty row is used again, but project and code flag are rewritten for the new place.
    // Keeping the old values would leave a loose chat in code mode.
    const Conversation solta = aguardar(estado().conversaAberta().novaConversa());
    EXPECT_EQ(solta.id, c.id);
    EXPECT_EQ(solta.projeto, u"");
    EXPECT_FALSE(lida(c.id)->codigo);
}

TEST_F(Abertura, TheEmptyScreenForgetsTheOpenConversation) {
    registrarProjeto(u"app"_qs, pasta.path());
    guardar(u"a"_qs, {.projeto = u"app"_qs});
    aguardar(estado().conversaAberta().abrirConversa(u"a"_qs));
    // The entry with the empty key holds choices made on the empty screen, before a conversation
    // exists; the other belongs to "a". Only the first may be forgotten.
    MapaDeListas escolhas{{QString(), {u"mcp-x"_qs}}, {u"a"_qs, {u"mcp-y"_qs}}};
    ASSERT_TRUE(aguardar(servicos::store().setMcpsPorConversa(escolhas)));
    ASSERT_TRUE(aguardar(servicos::store().setDefaultZu(true)));
    // The mode picked on the empty screen is filed under the same empty key and must go with it.
    estado().ajustes().marcarModoEscolhido(QString());
    const qint64 geracao = estado().conversaAberta().geracaoDaAbertura();
    estado().conversaAberta().novoChat();
    girar();
    EXPECT_FALSE(estado().conversaAberta().atual());
    // The generation has to grow even though nothing is opened, so that leaving the conversation
    // counts as a new step and an opening begun earlier can be recognised as outdated.
    EXPECT_GT(estado().conversaAberta().geracaoDaAbertura(), geracao);
    EXPECT_FALSE(estado().ajustes().modoEscolhido().contains(QString()));
    EXPECT_EQ(servicos::store().mcpsPorConversa(), (MapaDeListas{{u"a"_qs, {u"mcp-y"_qs}}}));
    EXPECT_FALSE(servicos::store().defaultZu());
    EXPECT_FALSE(servicos::projetos().atual());
    EXPECT_FALSE(ativa());
}

TEST_F(Abertura, ASuggestionOpensATitledChatAndIsDismissed) {
    // The second value is the origin under which the suggestion is filed, the third the title that
    // the chat takes over.
    SugestaoDeChat s{u"s1"_qs, u"origem"_qs, u"Plano de estudos"_qs, u"Monte um plano"_qs, u""_qs, QString()};
    servicos::sugestoesDeChat().registrar(s);
    const Conversation c = aguardar(estado().conversaAberta().abrirSugestaoDeChat(s));
    EXPECT_EQ(lida(c.id)->title, u"Plano de estudos");
    // The title counts as already given by the AI, although the conversation has no messages yet.
    EXPECT_TRUE(lida(c.id)->tituladaPorIa);
    EXPECT_EQ(estado().conversaAberta().atual()->title, u"Plano de estudos");
    // Opening a suggestion uses it up: its origin no longer offers it.
    EXPECT_TRUE(servicos::sugestoesDeChat().de(u"origem"_qs).isEmpty());
}

TEST_F(Abertura, AProjectOpenedGoesToTheEmptyOpenConversation) {
    const Conversation c = aguardar(estado().conversaAberta().novaConversa());
    registrarProjeto(u"app"_qs, pasta.path());
    // The open chat is empty, so it takes the project and turns to code mode, in memory and in its
    // row.
    aguardar(estado().conversaAberta().adotarProjetoAberto(u"app"_qs));
    EXPECT_EQ(estado().conversaAberta().atual()->projeto, u"app");
    EXPECT_TRUE(lida(c.id)->codigo);
    // A started one keeps its place.
    guardar(u"iniciada"_qs);
    aguardar(estado().conversaAberta().abrirConversa(u"iniciada"_qs));
    // This conversation already has a message, so the project opened later leaves it where it is.
    aguardar(estado().conversaAberta().adotarProjetoAberto(u"outro"_qs));
    EXPECT_EQ(lida(u"iniciada"_qs)->projeto, u"");
}

TEST_F(Abertura, ChoosingAProjectForAStartedChatOpensANewOne) {
    registrarProjeto(u"app"_qs, pasta.path());
    guardar(u"iniciada"_qs);
    aguardar(estado().conversaAberta().abrirConversa(u"iniciada"_qs));
    aguardar(estado().conversaAberta().definirProjetoDaConversa(u"app"_qs));
    // A started chat is not moved into a project; a new conversation is opened there, and the old
    // row keeps its empty project.
    EXPECT_NE(estado().conversaAberta().atual()->id, u"iniciada");
    EXPECT_EQ(estado().conversaAberta().atual()->projeto, u"app");
    EXPECT_EQ(lida(u"iniciada"_qs)->projeto, u"");
    // An empty one takes it itself.
    const Conversation vazia =
        aguardar(estado().conversaAberta().novaConversa(std::nullopt, std::nullopt, false));
    // Reuse was turned off just above to get a fresh empty chat. Having no messages, it takes the
    // project itself and keeps its id.
    aguardar(estado().conversaAberta().definirProjetoDaConversa(u"app"_qs));
    EXPECT_EQ(estado().conversaAberta().atual()->id, vazia.id);
    EXPECT_EQ(lida(vazia.id)->projeto, u"app");
}

TEST_F(Abertura, APlaceIsLockedOnceAConversationStarted) {
    // These conversations are never stored. The question is answered from the value passed in and,
    // for the open conversation, from the messages in memory.
    Conversation solta = conversa(u"solta"_qs);
    Conversation comProjeto = conversa(u"com-projeto"_qs);
    comProjeto.projeto = u"app"_qs;
    Conversation zu = conversa(u"zu"_qs);
    zu.zu = true;
    EXPECT_FALSE(estado().conversaAberta().lugarTravado(std::nullopt));
    EXPECT_FALSE(estado().conversaAberta().lugarTravado(solta));
    // For a conversation that is not open, a project or ZU mode is taken as the sign that it has
    // started; a loose one can still be given a place.
    EXPECT_TRUE(estado().conversaAberta().lugarTravado(comProjeto));
    EXPECT_TRUE(estado().conversaAberta().lugarTravado(zu));
    // The open one only once it has messages.
    estado().conversaAberta().mudarAtual(comProjeto);
    // Now that it is open its messages are known, and with none loaded the project alone no longer
    // locks it.
    EXPECT_FALSE(estado().conversaAberta().lugarTravado(comProjeto));
    estado().conversaAberta().mudarMensagens(QList<Message>{usuario(comProjeto.id, u"oi"_qs, 1)});
    EXPECT_TRUE(estado().conversaAberta().lugarTravado(comProjeto));
}

TEST_F(Abertura, MovingAConversationBetweenPlaces) {
    registrarProjeto(u"app"_qs, pasta.path());
    // This list is what tells a chat folder from a project: "ideias" and "trabalho" are folders,
    // "app" is not in it.
    ASSERT_TRUE(aguardar(servicos::store().setPastas({u"ideias"_qs, u"trabalho"_qs})));
    Conversation noApp = guardar(u"no-app"_qs, {.projeto = u"app"_qs});
    noApp.codigo = true;
    aguardar(servicos::db().upsertConversation(noApp));
    guardar(u"solta"_qs);
    guardar(u"na-pasta"_qs, {.projeto = u"ideias"_qs});
    const struct {
        const char* nome;
        QString id;
        QString para;
        QString depois;
        bool codigo;
    } casos[] = {
        {"a project keeps a started conversation", u"no-app"_qs, u"ideias"_qs, u"app"_qs, true},
        {"a loose chat is filed and stays a chat", u"solta"_qs, u"trabalho"_qs, u"trabalho"_qs, false},
        {"between chat folders it may move, still a chat", u"na-pasta"_qs, u"trabalho"_qs, u"trabalho"_qs,
         false},
        {"and out of a folder", u"na-pasta"_qs, QString(), QString(), false},
        {"but not into a project", u"solta"_qs, u"app"_qs, u"trabalho"_qs, false},
    };
    // The cases share rows and build on each other. "solta" is filed under "trabalho" by the
    // second, which is why the last, refused, still expects it there; their order matters.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        aguardar(estado().conversaAberta().moverParaProjeto(c.id, c.para));
        const std::optional<Conversation> depois = lida(c.id);
        ASSERT_TRUE(depois);
        EXPECT_EQ(depois->projeto, c.depois);
        EXPECT_EQ(depois->codigo, c.codigo);
        // The turn and the screens ask the same question and get the same answer.
        EXPECT_EQ(estado().ajustes().modoCodigoDe(depois), c.codigo);
    }
    // The open conversation before its first message moves anywhere; only a project makes
    // it a coding chat, and leaving the project makes it a chat again.
    const Conversation vazia =
        aguardar(estado().conversaAberta().novaConversa(std::nullopt, std::nullopt, false));
    const struct {
        const char* nome;
        QString para;
        bool codigo;
    } passos[] = {
        {"into the project", u"app"_qs, true},
        {"from the project to a chat folder", u"ideias"_qs, false},
        {"back into the project", u"app"_qs, true},
        {"out of every folder", QString(), false},
    };
    for (const auto& p : passos) {
        SCOPED_TRACE(p.nome);
        // One empty chat goes through the four places in turn, each step starting where the last
        // one ended. The code flag follows the destination: on in "app", off in "ideias", on
        // again, and off outside every folder.
        aguardar(estado().conversaAberta().moverParaProjeto(vazia.id, p.para));
        ASSERT_TRUE(estado().conversaAberta().atual());
        EXPECT_EQ(estado().conversaAberta().atual()->projeto, p.para);
        EXPECT_EQ(estado().conversaAberta().atual()->codigo, p.codigo);
        EXPECT_EQ(lida(vazia.id)->codigo, p.codigo);
        EXPECT_EQ(estado().ajustes().modoCodigoDe(estado().conversaAberta().atual()), p.codigo);
    }
}

TEST_F(Abertura, ANewChatInAChatFolderIsAChatAndOneInAProjectWorksInCode) {
    registrarProjeto(u"app"_qs, pasta.path());
    ASSERT_TRUE(aguardar(servicos::store().setPastas({u"ideias"_qs})));
    const struct {
        const char* nome;
        QString lugar;
        bool codigo;
    } casos[] = {
        {"a chat folder", u"ideias"_qs, false},
        {"a project", u"app"_qs, true},
        // A name the folder list does not hold is a project this computer has not opened yet.
        {"a project not registered here", u"de-outro-aparelho"_qs, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Without turning reuse off, the empty chat of the previous case would come back and the
        // cases would no longer be independent.
        const Conversation nova =
            aguardar(estado().conversaAberta().novaConversa(c.lugar, std::nullopt, false));
        EXPECT_EQ(nova.projeto, c.lugar);
        EXPECT_EQ(lida(nova.id)->codigo, c.codigo);
        EXPECT_EQ(estado().conversaAberta().atual()->codigo, c.codigo);
        EXPECT_EQ(estado().ajustes().modoCodigoDe(estado().conversaAberta().atual()), c.codigo);
    }
}

TEST_F(AberturaComConta, ALinkToAConversationDeletedHereAsksNothing) {
    // Records a deletion made on this device, with the local and the server id. The link carries
    // the server id and must be answered from this record, without a request.
    aguardar(estado().sincronia().espelho().guardarLapidesParaTeste(u"local-x"_qs, u"srv-apagada"_qs));
    EXPECT_FALSE(aguardar(estado().conversaAberta().abrirConversaPorLink(u"srv-apagada"_qs)));
    EXPECT_EQ(pedidosAoServidor(), 0);
}

TEST_F(AberturaComConta, ALinkOpensALocalConversationByEitherId) {
    Conversation c = guardar(u"local-1"_qs);
    // The server id is added to the stored row so that the link can be resolved here.
    c.remoteId = u"srv-1"_qs;
    aguardar(servicos::db().upsertConversation(c));
    EXPECT_TRUE(aguardar(estado().conversaAberta().abrirConversaPorLink(u"srv-1"_qs)));
    EXPECT_EQ(estado().conversaAberta().atual()->id, u"local-1");
    // Closed in between, so that the second opening has to find the conversation itself and not
    // just leave it on screen.
    estado().conversaAberta().fechar();
    EXPECT_TRUE(aguardar(estado().conversaAberta().abrirConversaPorLink(u"local-1"_qs)));
    // Neither id costs a request, since a conversation that is already stored is opened from the
    // database.
    EXPECT_EQ(pedidosAoServidor(), 0);
}

TEST_F(AberturaComConta, ALinkToAnUnknownServerConversationFetchesAndOpensIt) {
    // Exists only on the account server, so the link cannot be answered from the database.
    conta.por(Json{
        {"id", "srv-9"},
        {"title", "Do celular"},
        {"model", "zu"},
        {"created_at", 1'699'999'000},
        {"updated_at", 1'699'999'100},
        {"revision", 4},
        {"client_id", ""},
        {"messages",
         Json::array(
             {{{"id", "u1"}, {"role", "user"}, {"content", "Oi"}, {"created_at", 1'699'999'010}},
              {{"id", "a1"}, {"role", "assistant"}, {"content", "Olá!"}, {"created_at", 1'699'999'020}}})}});
    EXPECT_TRUE(aguardar(estado().conversaAberta().abrirConversaPorLink(u"srv-9"_qs)));
    // One request brings both the conversation and its messages; opening it must not ask again.
    EXPECT_EQ(pedidos("GET", u"/conversations/srv-9"_qs), 1);
    ASSERT_TRUE(estado().conversaAberta().atual());
    // The fetched conversation keeps the server's id as its remote id, by which the next link can
    // find it locally.
    EXPECT_EQ(estado().conversaAberta().atual()->remoteId, std::optional(u"srv-9"_qs));
    EXPECT_EQ(estado().conversaAberta().atual()->title, u"Do celular");
    EXPECT_EQ(estado().conversaAberta().mensagens().size(), 2);
}

TEST_F(AberturaComConta, AFailedFetchIsLoggedAndAnswersFalse) {
    conta.falhar("GET", u"/v1/zu/conversations/srv-x"_qs, {500});
    EXPECT_FALSE(aguardar(estado().conversaAberta().abrirConversaPorLink(u"srv-x"_qs)));
    // Log entries may still be waiting to be written; reading the file before they are would miss
    // the one looked for.
    servicos::log().esperarTudoParaTeste();
    QFile arquivo(QDir(LogLocal::_pasta()).filePath(u"lumora.jsonl"_qs));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    bool achou = false;
    // The log holds one JSON object per line. What does not parse, such as the empty piece after
    // the last line break, is passed over along with other events.
    for (const QByteArray& linha : arquivo.readAll().split('\n')) {
        const auto j = json::tentarLer(linha);
        if (!j || j->value("evento", "") != "deep_link_conversa_falhou") continue;
        achou = true;
        EXPECT_EQ(j->value("nivel", ""), "aviso");
        EXPECT_EQ((*j)["dados"]["conversa"], "srv-x");
        // Only the presence of an error text is required, so its wording can change freely.
        EXPECT_FALSE((*j)["dados"]["erro"].get<std::string>().empty());
    }
    EXPECT_TRUE(achou);
    // Signed out: no request at all.
    estado().provedores().definirProvedores({perfil(u"p1"_qs)});
    // Forgets the failed fetch above, which would otherwise be counted against the signed-out
    // link.
    conta.servidor.limparPedidos();
    EXPECT_FALSE(aguardar(estado().conversaAberta().abrirConversaPorLink(u"srv-y"_qs)));
    EXPECT_EQ(pedidosAoServidor(), 0);
}

TEST_F(AberturaComConta, AServerUpdateOfTheOpenConversationReloadsItsMessages) {
    Conversation c = guardar(u"local-1"_qs);
    c.remoteId = u"srv-1"_qs;
    // The local copy is at revision 1 and the server will offer 2, so there is something newer to
    // take.
    c.revision = 1;
    aguardar(servicos::db().upsertConversation(c));
    aguardar(estado().conversaAberta().abrirConversa(u"local-1"_qs));
    // The starting point of one message; without it the two found at the end would prove no
    // reload.
    ASSERT_EQ(estado().conversaAberta().mensagens().size(), 1);
    conta.por(Json{
        {"id", "srv-1"},
        {"title", "local-1"},
        {"created_at", 1'699'999'000},
        {"updated_at", 1'700'000'100},
        {"revision", 2},
        {"client_id", "local-1"},
        {"messages",
         Json::array(
             {{{"id", "u1"}, {"role", "user"}, {"content", "Oi"}, {"created_at", 1'699'999'010}},
              {{"id", "a1"}, {"role", "assistant"}, {"content", "Olá"}, {"created_at", 1'699'999'020}}})}});
    const ProviderProfile perfil = *estado().provedores().provedorDaSincronia();
    const ZuSync cliente(perfil.baseUrl, u"chave-1"_qs);
    // Pulls this one conversation the way a sync pass would, naming the revision to expect. The
    // open conversation has to notice by itself, as the test never opens it again.
    aguardar(estado().sincronia().puxarUma(perfil, cliente, u"srv-1"_qs, 2));
    EXPECT_EQ(estado().conversaAberta().atual()->id, u"local-1");
    EXPECT_EQ(estado().conversaAberta().mensagens().size(), 2);
}

// An executor pairing link is accepted on the account server for this device; only the
// server's "accepted" counts, and a refusal or a failure answers false.
TEST_F(AberturaComConta, APairingLinkIsAcceptedOnlyWhenTheServerSaysSo) {
    // The pairing id is part of the path, while the secret travels in the body only.
    const QString caminho = u"/v1/zu/executor-pairings/pair-0123456789abcdef0123456789abcdef/accept"_qs;
    const QString segredo(40, u's');
    // A pairing needs a signed-in account; an accepted one opens the link's conversation.
    guardar(u"3f2a9c1e-8b7d-4e6f-9a1b-2c3d4e5f6a7b"_qs);
    // Puts an account in memory without a sign-in, so the only requests counted are those of the
    // pairing.
    estado().sessaoDaConta().definirContaParaTeste(
        ZuAccount::fromJson(json::ler(std::string_view(R"({"id":"u1","email":"eu@x.com"})"))));
    const struct {
        const char* nome;
        apoio::Roteiro resposta;
        bool aceito;
    } casos[] = {
        {"accepted", apoio::Roteiro::json(200, R"({"state":"accepted","expires_at":1700009999})"), true},
        {"another state", apoio::Roteiro::json(200, R"({"state":"expired"})"), false},
        {"refused", apoio::Roteiro::json(403, R"({"error":{"message":"recusado"}})"), false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The answer is scripted anew for each case on the same path, and the earlier requests are
        // dropped so that the first one found belongs to this case.
        conta.servidor.roteirizar("POST", caminho, c.resposta);
        conta.servidor.limparPedidos();
        // A 200 is not enough: the second case succeeds as a request but says "expired" and must
        // answer false. The 403 also ends as false and not as an exception.
        EXPECT_EQ(aguardar(estado().canalExecutor().aceitarPareamentoExecutor(
                      u"3f2a9c1e-8b7d-4e6f-9a1b-2c3d4e5f6a7b"_qs, u"pair-0123456789abcdef0123456789abcdef"_qs,
                      segredo)),
                  c.aceito);
        const auto pedidos = conta.servidor.pedidosEm(caminho);
        // A request is required even where false is expected, so the refusal is known to come from
        // the server's answer and not from an early return.
        ASSERT_FALSE(pedidos.isEmpty());
        const Json corpo = json::ler(pedidos[0].corpo);
        EXPECT_EQ(corpo["secret"], json::js(segredo));
        // The server must learn which device accepts; the id differs between runs, so only its
        // presence is checked.
        EXPECT_FALSE(json::qs(corpo["device_id"]).isEmpty());
    }
}
