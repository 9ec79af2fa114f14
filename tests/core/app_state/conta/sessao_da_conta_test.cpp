// The account session against the loopback account server: signing in, the guest
// session, signing out, the check after a refused chat, the "no contact" mark.

#include "core/app_state/estado_apoio.h"

#include "core/app_state/conta/privacidade.h"
#include "core/app_state/conta/sessao_apoio.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/rede/transport_erro.h"
#include "core/registros/presets.h"
#include "sync/zu_sync.h"

using namespace estado_teste;
using namespace Qt::StringLiterals;
using apoio::Roteiro;

namespace {

// Fetches the service from the application singleton at each call, so what a test does through it
// also shows in estado() and in servicos.
SessaoDaConta& sessao() {
    return AppState::instance().sessaoDaConta();
}

// No provider yet; the house preset points at the loopback account server.
class Sessao : public EstadoComConta {
protected:
    void SetUp() override {
        EstadoComConta::SetUp();
        estado().provedores().definirProvedores({});
        cofre->itens.clear();
        presets::definirBaseUrlDaCasaParaTeste(servidor.url());
        // The model list is not what these tests look at.
        transporte->falharModelos = true;
        servidor.roteirizar("GET", u"/zu/me"_s, Roteiro::json(200, me("u1", "eu@x.com")));
    }
    // The house address is set through a free function and not a fixture member, so it would
    // outlive the fixture if this did not set it again.
    void TearDown() override {
        presets::definirBaseUrlDaCasaParaTeste(QString());
        EstadoComConta::TearDown();
    }
    static std::optional<ProviderProfile> casa() { return estado().provedores().provedorDaCasa(); }
    static QString dono() { return servicos::store().contaLocal(); }
    // The vault files a profile's key under "apikey_" plus the profile id. A missing entry reads
    // as an empty string, so a key that was not saved fails the comparison.
    QString chaveDe(const QString& id) const { return cofre->itens.value(u"apikey_"_s + id); }
    // Only a signed-in profile carries zuSync here; the guest's house profile has it off. True
    // therefore means that an account profile is still in the list.
    static bool algumComSync() {
        for (const ProviderProfile& p : estado().provedores().provedores())
            if (p.zuSync) return true;
        return false;
    }
};

TEST_F(Sessao, SignInPostsTheTrimmedFieldsAndEntersTheAccount) {
    // The account work that follows a sign-in would open the events stream whenever its sync ends
    // first; this test reads only the sign-in, so no stream is left open at its end.
    ASSERT_TRUE(aguardar(servicos::store().setTempoReal(false)));
    servidor.roteirizar("POST", u"/zu/auth/signin"_s,
                        Roteiro::json(200, R"({"api_key":"k-nova","user":{"email":"Eu@X.com"}})"));
    // The arguments are e-mail, referral, name, mode and password, each text padded with blanks
    // except the mode. The expected body shows that all are trimmed but the password, whose blanks
    // may be part of it.
    aguardar(sessao().entrarNaConta(u"  Eu@X.com "_s, u" AMIGO1 "_s, u"  Ana "_s, u"signin"_s, u" s3nha "_s));

    const auto pedidos = servidor.pedidosEm(u"/zu/auth/signin"_s);
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos[0].metodo, "POST");
    EXPECT_EQ(json::ler(pedidos[0].corpo),
              lj(R"({"email":"Eu@X.com","password":" s3nha ","name":"Ana","indicacao":"AMIGO1"})"));

    const auto p = casa();
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->zuSync);
    EXPECT_FALSE(p->guestAccess);
    EXPECT_TRUE(p->builtin && p->supportsWeb && p->supportsImageGeneration);
    EXPECT_EQ(p->baseUrl, servidor.url());
    EXPECT_EQ(chaveDe(p->id), u"k-nova"_s);
    EXPECT_EQ(servicos::store().activeProviderId(), p->id);
    EXPECT_EQ(dono(), u"eu@x.com"_s);
    ASSERT_TRUE(sessao().conta());
    EXPECT_EQ(sessao().conta()->email, u"eu@x.com"_s);
    // The very first account load already bears the new key, so the key has to be in place before
    // the load starts.
    EXPECT_EQ(servidor.pedidosEm(u"/zu/me"_s).first().cabecalho("Authorization"), "Bearer k-nova");
}

TEST_F(Sessao, BlankNameAndReferralStayOutAndARefusalChangesNothing) {
    servidor.roteirizar("POST", u"/zu/auth/signup"_s, Roteiro::json(401, R"({"error":"senha"})"));
    // An owner is planted beforehand, because only a value that was there can show that a refused
    // sign-up leaves it alone.
    ASSERT_TRUE(aguardar(servicos::store().setContaLocal(u"anterior@x.com"_s)));
    try {
        // A referral of blanks and a null name both drop out of the body instead of being sent as
        // empty fields. The mode "signup" is also what picks the path /zu/auth/signup.
        aguardar(sessao().entrarNaConta(u"a@b.com"_s, u"  "_s, QString(), u"signup"_s, u"x"_s));
        // Without this line a sign-up that wrongly succeeded would skip the catch block and go
        // unnoticed.
        FAIL() << "a refused sign-up must throw";
    } catch (const LlmException& e) {
        EXPECT_EQ(e.status, 401);
    }
    EXPECT_EQ(json::ler(servidor.pedidosEm(u"/zu/auth/signup"_s).first().corpo),
              lj(R"({"email":"a@b.com","password":"x"})"));
    EXPECT_TRUE(estado().provedores().provedores().isEmpty());
    EXPECT_EQ(dono(), u"anterior@x.com"_s);
}

TEST_F(Sessao, AnAnswerWithoutEmailTakesTheOwnerFromTheAccountLoad) {
    // The owner being left is a guest. That matters: a guest's conversations move to the account
    // that follows, while those of a signed-in account stay with their owner.
    ASSERT_TRUE(aguardar(servicos::store().setContaLocal(u"xyz@aparelho.local"_s)));
    Conversation doConvidado = conversa(u"g1"_s);
    doConvidado.conta = u"xyz@aparelho.local"_s;
    aguardar(servicos::db().upsertConversation(doConvidado));
    ZuSessao s;
    s.apiKey = u"k2"_s;
    aguardar(sessao().entrarComSessao(s));
    EXPECT_EQ(dono(), u"eu@x.com"_s);
    // The guest's conversation went with the guest into the account.
    const auto g = aguardar(servicos::db().getConversation(u"g1"_s));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->conta, u"eu@x.com"_s);
}

TEST_F(Sessao, GuestStartAsksForADeviceSessionUnderTheDevicesOwnKey) {
    servidor.roteirizar("POST", u"/zu/auth/dispositivo"_s, Roteiro::json(200, R"({"api_key":"k-conv"})"));
    aguardar(sessao().comecarComoConvidado());
    const QString id = servicos::store().idAparelho();
    // An empty id would make the body comparison below pass with nothing on both sides.
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(json::ler(servidor.pedidosEm(u"/zu/auth/dispositivo"_s).first().corpo),
              Json({{"device_id", json::js(id)}}));
    // The guest owner is the device id in lower case plus the guest suffix, the form in which
    // owner keys are compared.
    EXPECT_EQ(dono(), id.toLower() + Store::sufixoDeConvidado());
    const auto p = casa();
    ASSERT_TRUE(p);
    // The guest also gets a house profile, but with guestAccess on and zuSync off, so it can chat
    // without being taken for an account to synchronise.
    EXPECT_FALSE(p->zuSync);
    EXPECT_TRUE(p->guestAccess);
    EXPECT_EQ(chaveDe(p->id), u"k-conv"_s);
    EXPECT_FALSE(sessao().conta());
    EXPECT_FALSE(sessao().carregandoConta());
}

TEST_F(Sessao, ARefusedDeviceSessionKeepsTheOwnerSwitchAndAddsNoProfile) {
    servidor.roteirizar("POST", u"/zu/auth/dispositivo"_s, Roteiro::json(503, "{}"));
    EXPECT_THROW(aguardar(sessao().comecarComoConvidado()), LlmException);
    // The switch to the guest owner comes before the server's answer and is not undone by the 503;
    // only the profile depends on that answer.
    EXPECT_TRUE(dono().endsWith(Store::sufixoDeConvidado()));
    EXPECT_FALSE(casa());
}

TEST_F(Sessao, SignOutWhoseGuestStartFailsLeavesNoAccountProfile) {
    servidor.roteirizar("POST", u"/zu/auth/signin"_s,
                        Roteiro::json(200, R"({"api_key":"k-nova","user":{"email":"eu@x.com"}})"));
    aguardar(sessao().entrarNaConta(u"eu@x.com"_s, {}, {}, u"signin"_s, u"x"_s));
    ASSERT_TRUE(algumComSync());
    // Planted so that the 0 read after signing out proves a reset and not a value that was never
    // set.
    ASSERT_TRUE(aguardar(servicos::store().setLastSync(123)));
    servidor.roteirizar("POST", u"/zu/auth/dispositivo"_s, Roteiro::json(500, "{}"));

    // The guest start inside the sign-out gets the 500, yet nothing is thrown here, unlike a
    // direct call of comecarComoConvidado. Leaving the account has to finish even when no guest
    // session can be had.
    aguardar(sessao().sairDaConta());
    EXPECT_FALSE(algumComSync());
    EXPECT_FALSE(sessao().saindoDaConta());
    EXPECT_FALSE(sessao().conta());
    EXPECT_FALSE(servicos::store().retratoConta());
    EXPECT_EQ(servicos::store().lastSync(), 0);
    EXPECT_TRUE(dono().endsWith(Store::sufixoDeConvidado()));
}

TEST_F(Sessao, SignOutFallsBackToTheGuest) {
    servidor.roteirizar("POST", u"/zu/auth/signin"_s,
                        Roteiro::json(200, R"({"api_key":"k-nova","user":{"email":"eu@x.com"}})"));
    aguardar(sessao().entrarNaConta(u"eu@x.com"_s, {}, {}, u"signin"_s, u"x"_s));
    servidor.roteirizar("POST", u"/zu/auth/dispositivo"_s, Roteiro::json(200, R"({"api_key":"k-conv"})"));
    aguardar(sessao().sairDaConta());
    const auto p = casa();
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->guestAccess);
    EXPECT_FALSE(algumComSync());
    // The vault now answers with the guest's key for the house profile, so the account's key
    // "k-nova" is no longer used by it.
    EXPECT_EQ(chaveDe(p->id), u"k-conv"_s);
    EXPECT_EQ(estado().provedores().provedores().size(), 1) << "the house profile is rewritten, not copied";
}

TEST_F(Sessao, NoContactByEventsAndByTheFailureWindow) {
    AnfitriaoDaSessaoDeTeste anfitriao;
    // This session sees only the profiles of its own host, but it still reads the real-time
    // setting from the store of the process.
    SessaoDaConta isolada(anfitriao);
    // With real-time events off, the stream's state does not count and only the failure window is
    // measured.
    ASSERT_TRUE(aguardar(servicos::store().setTempoReal(false)));
    EXPECT_FALSE(isolada.semContato());
    // The failure is stamped on the test clock. At 119 s the mark still holds; one more second
    // makes 120 s, where it has ended, so the limit itself is outside the window.
    isolada.marcarFalhaDeRede();
    avancar(119'000);
    EXPECT_TRUE(isolada.semContato());
    avancar(1'000);
    EXPECT_FALSE(isolada.semContato()) << "exactly 120 s is over";

    // Real-time events wanted, an account profile, the stream down: no contact.
    ASSERT_TRUE(aguardar(servicos::store().setTempoReal(true)));
    ProviderProfile p = perfil(u"p1"_s);
    p.zuSync = true;
    // The host answers its first profile with zuSync as the sync provider, so from here on the
    // session has an account. The failure window is already over and cannot be the cause of the
    // mark.
    anfitriao.perfis = {p};
    EXPECT_TRUE(isolada.semContato());
    isolada.definirEventosAoVivoParaTeste(true);
    EXPECT_FALSE(isolada.semContato());
}

TEST_F(Sessao, ThemeIsStored) {
    aguardar(estado().definirTema(u"dark"_s));
    EXPECT_EQ(estado().modoDoTema(), u"dark"_s);
    EXPECT_EQ(servicos::store().modoDoTema(), u"dark"_s);
}

// The house profile "p1" carries the account; a chat request was refused.
class Revalidacao : public EstadoComConta {
protected:
    void SetUp() override {
        EstadoComConta::SetUp();
        // The base fixture's profile gets the house preset here; the profile "p2" used below as a
        // stranger does not.
        mudarPerfil(0, [&](ProviderProfile& alvo) { alvo.presetId = u"lumora"_s; });
    }
    // Plays the refusal of a chat sent with the given key and profile. True means that the server
    // refused the session as well; false covers both a session that holds and a refusal that gives
    // no reason to ask.
    bool revalidar(int status, const QString& chave, std::optional<ProviderProfile> outro = std::nullopt) {
        const ProviderProfile p = outro.value_or(estado().provedores().provedores()[0]);
        return aguardar(estado().motor().revalidarSessaoAposRecusaDoChat(LlmException(u"recusa"_s, status),
                                                                         p.baseUrl, chave, p));
    }
};

TEST_F(Revalidacao, OnlyAnAuthRefusalOfTheSameSessionAsksTheServer) {
    // The server would refuse the session, so a case that wrongly asked would show up twice: as
    // true and as a recorded request.
    servidor.roteirizar("GET", u"/zu/me"_s, Roteiro::json(401, "{}"));
    ProviderProfile alheio = perfil(u"p2"_s);
    ProviderProfile convidado = estado().provedores().provedores()[0];
    convidado.guestAccess = true;
    struct Caso {
        const char* nome;
        int status;
        QString chave;
        std::optional<ProviderProfile> perfil;
    };
    // Every row departs from the accepted call further down in its status, profile or key. The
    // last one sends "chave-velha" while the vault holds "chave-1": a refusal of an old key says
    // nothing about the current session.
    const QList<Caso> casos = {
        {"402", 402, u"chave-1"_s, std::nullopt},
        {"429", 429, u"chave-1"_s, std::nullopt},
        {"500", 500, u"chave-1"_s, std::nullopt},
        {"not the house", 401, u"chave-1"_s, alheio},
        {"guest profile", 401, u"chave-1"_s, convidado},
        {"key changed since", 403, u"chave-velha"_s, std::nullopt},
    };
    for (const Caso& c : casos) {
        EXPECT_FALSE(revalidar(c.status, c.chave, c.perfil)) << c.nome;
        EXPECT_TRUE(servidor.pedidosEm(u"/zu/me"_s).isEmpty()) << c.nome;
    }
    // The real refusal comes last, since the rows above require that no request has been recorded
    // yet.
    EXPECT_TRUE(revalidar(401, u"chave-1"_s));
    EXPECT_EQ(servidor.pedidosEm(u"/zu/me"_s).size(), 1);
}

TEST_F(Revalidacao, AValidSessionAndASignOutInProgressAnswerFalse) {
    servidor.roteirizar("GET", u"/zu/me"_s, Roteiro::json(200, me("u1", "eu@x.com")));
    // The owner matches the e-mail of the answer, so this load confirms the session without
    // switching owners.
    ASSERT_TRUE(aguardar(servicos::store().setContaLocal(u"eu@x.com"_s)));
    EXPECT_FALSE(revalidar(401, u"chave-1"_s));
    servidor.roteirizar("GET", u"/zu/me"_s, Roteiro::json(401, "{}"));
    // The same 401 that counts as a lost session in the test above answers false while a sign-out
    // is running, which is already ending that session.
    sessao().definirSaindoDaContaParaTeste(true);
    EXPECT_FALSE(revalidar(401, u"chave-1"_s));
    sessao().definirSaindoDaContaParaTeste(false);
}

// The session check of a refused turn loads an account that answers another e-mail: the
// owner switch ends every live session, yet the turn's stored answer reaches a final state.
TEST_F(Revalidacao, AnOwnerSwitchDuringTheTurnLeavesNoStreamingAnswer) {
    ASSERT_TRUE(aguardar(servicos::store().setContaLocal(u"eu@x.com"_s)));
    servidor.roteirizar("GET", u"/zu/me"_s, Roteiro::json(200, me("u2", "outro@x.com")));
    // The only scripted step refuses the chat with 401, and that refusal starts the session check
    // in the middle of the turn.
    transporte->passos = {falha(LlmException(u"Não autorizado"_s, 401))};
    Conversation c = conversa(u"c"_s);
    c.conta = u"eu@x.com"_s;
    aguardar(servicos::db().upsertConversation(c));
    Message m = usuario(c.id, u"oi"_s, app_state::nowMs());
    aguardar(servicos::db().upsertMessage(m));
    aguardar(estado().motor().gerar(c, m));
    // The switch ends the session while the turn is still closing, so the test waits for the
    // conversation to be free and then runs what is left in the event loop before it reads the
    // stored answer.
    ate([&] { return !estado().sessoesDoTurno().conversaOcupada(c.id); });
    girar();

    EXPECT_EQ(servicos::store().contaLocal(), u"outro@x.com"_s);
    const auto resposta = assistente(c.id);
    ASSERT_TRUE(resposta);
    EXPECT_NE(resposta->status, QString::fromLatin1(models::statusStreaming));
    EXPECT_EQ(resposta->status, u"failed"_s);
    // The stored error is the chat's own refusal, not something about the change of account.
    EXPECT_TRUE(resposta->error.value_or(QString()).contains(u"Não autorizado"_s));
    EXPECT_TRUE(aguardar(servicos::db().listMessagesEmAndamento()).isEmpty());
}

TEST(RotuloDaConta, NameByLanguageThenPortugueseThenFirstThenId) {
    const auto rotulo = [](const char* texto) { return ZuRotuloConta::fromJson(lj(texto)); };
    struct Caso {
        const char* json;
        const char* idioma;
        const char* esperado;
    };
    // Asked for "es", the second row has no such name and falls to "pt"; the third lacks both and
    // takes its first entry, "One"; the fourth has no names and shows its id. A plain string
    // serves whatever language is asked.
    const QList<Caso> casos = {
        {R"({"id":"r","nome":{"en":"One","pt":"Um"}})", "en", "One"},
        {R"({"id":"r","nome":{"en":"One","pt":"Um"}})", "es", "Um"},
        {R"({"id":"r","nome":{"en":"One","fr":"Un"}})", "es", "One"},
        {R"({"id":"r","nome":{}})", "es", "r"},
        {R"({"id":"r","nome":"Beta"})", "en", "Beta"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(rotulo(c.json).nome(QString::fromLatin1(c.idioma)), QString::fromUtf8(c.esperado))
            << c.json;
}

TEST(PrivacidadeTextos, TheShortLineFollowsTheSession) {
    EXPECT_EQ(Privacidade::curta(true), Privacidade::comConta());
    EXPECT_EQ(Privacidade::curta(false), Privacidade::semConta());
    // This check and the next pin exact Portuguese wording, so rewording those texts means
    // changing the test too.
    EXPECT_TRUE(Privacidade::semConta().startsWith(u"Sem conta, as conversas ficam só neste aparelho."_s));
    EXPECT_TRUE(Privacidade::completa().contains(u"\"Chave SSH vai para a nuvem sozinha\""_s));
}

} // namespace
