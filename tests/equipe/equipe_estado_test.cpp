// The team server's door and the team access state, against the one account-server stand-in:
// the exact requests (over HTTPS too), the errors callers act on, the account guard, the kept
// credential and shared client, and the state that follows the account.

#include "equipe/equipe_estado.h"

#include "apoio/cliente_tls_de_teste.h"
#include "apoio/retransmissor_tls.h"
#include "core/app_state/servicos.h"
#include "core/base/erros.h"
#include "core/rede/transport_erro.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "equipe/equipe_apoio.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace estado_teste;
using namespace equipe_teste;
using namespace Qt::StringLiterals;

namespace {

// ---- Records

TEST(ResumoDaEquipe, EachFieldTakesItsKeyOrItsDefault) {
    // An empty object is valid: the defaults give the least powerful role and a team that counts
    // as active.
    const ResumoEquipe vazio = ResumoEquipe::deJson(Json::object());
    EXPECT_EQ(vazio.papel, u"membro"_s);
    EXPECT_FALSE(vazio.souAdmin());
    EXPECT_TRUE(vazio.ativa);
    EXPECT_EQ(vazio.membros, 0);
    EXPECT_TRUE(vazio.permissoes.isEmpty());

    // The fields differ in tolerance: text fields convert, so 7 becomes "7", and counts drop the
    // fraction, so 3.9 becomes 3 and -2.5 becomes -2, not -3.
    const ResumoEquipe cheio =
        ResumoEquipe::deJson(lj(R"({"id":7,"nome":"Suporte","papel":"admin","membros":3.9,
        "ativa":false,"nao_lidas":-2.5,"foto":"/zu/equipe/foto/t.png","cor":"#2563EB","descricao":"N1",
        "online":2,"permissoes":{"cria_canal":"todos","cria_grupo":1}})"));
    EXPECT_EQ(cheio.id, u"7"_s) << "a text field takes the text form of any value";
    EXPECT_EQ(cheio.nome, u"Suporte"_s);
    EXPECT_TRUE(cheio.souAdmin());
    EXPECT_EQ(cheio.membros, 3) << "numbers truncate toward zero";
    EXPECT_EQ(cheio.naoLidas, -2);
    EXPECT_FALSE(cheio.ativa);
    EXPECT_EQ(cheio.foto, u"/zu/equipe/foto/t.png"_s);
    EXPECT_EQ(cheio.cor, u"#2563EB"_s);
    EXPECT_EQ(cheio.descricao, u"N1"_s);
    EXPECT_EQ(cheio.online, 2);
    EXPECT_EQ(cheio.permissoes.value(u"cria_canal"_s), u"todos"_s);
    // Permission values go through the same conversion to text: the number 1 is kept as "1".
    EXPECT_EQ(cheio.permissoes.value(u"cria_grupo"_s), u"1"_s);

    // Only a literal false switches a team off. Null and even a text leave it active, so an odd
    // value doesn't hide a team.
    const struct {
        const char* json;
        bool ativa;
    } ativas[] = {{R"({"ativa":null})", true},
                  {R"({"ativa":true})", true},
                  {R"({"ativa":"x"})", true},
                  {R"({"ativa":false})", false}};
    for (const auto& c : ativas)
        EXPECT_EQ(ResumoEquipe::deJson(lj(c.json)).ativa, c.ativa) << c.json;

    // Counts take numbers only, not even a boolean, and the permissions must be an object. The
    // exception matters to the state's load, which gives up the whole answer because of it.
    for (const char* malformado :
         {R"({"membros":"x"})", R"({"nao_lidas":[1]})", R"({"online":true})", R"({"permissoes":["todos"]})"})
        EXPECT_THROW(ResumoEquipe::deJson(lj(malformado)), json::ErroDeFormato) << malformado;
}

TEST(ResumoDaEquipe, OwnersAndAdminsMayAllAndMembersWhatTheSettingsSay) {
    const struct {
        const char* papel;
        const char* permissoes;
        const char* acao;
        bool pode;
    } casos[] = {
        {"membro", "{}", "cria_canal", false},
        {"membro", "{}", "cria_grupo", true},
        {"membro", "{}", "compartilha", true},
        {"membro", R"({"cria_canal":"todos"})", "cria_canal", true},
        {"membro", R"({"cria_grupo":"admins"})", "cria_grupo", false},
        {"membro", R"({"compartilha":"Todos"})", "compartilha", false},
        {"membro", R"({"compartilha":""})", "compartilha", false},
        {"dono", R"({"cria_canal":"admins"})", "cria_canal", true},
        {"admin", R"({"compartilha":"ninguem"})", "compartilha", true},
    };
    for (const auto& c : casos) {
        Json j = lj(R"({"id":"t1"})");
        j["papel"] = c.papel;
        j["permissoes"] = lj(c.permissoes);
        EXPECT_EQ(ResumoEquipe::deJson(j).pode(QString::fromUtf8(c.acao)), c.pode)
            << c.papel << " " << c.permissoes << " " << c.acao;
    }
}

TEST(ConviteDaEquipe, FromItsKeysWithEmptyDefaults) {
    EXPECT_EQ(
        ConviteEquipe::deJson(lj(R"({"id":"c1","equipe_nome":"Aurora","convidado_por":"Ana","token":"tk"})")),
        (ConviteEquipe{u"c1"_s, u"Aurora"_s, u"Ana"_s, u"tk"_s}));
    // The missing keys give empty texts, and the numeric token becomes "5".
    EXPECT_EQ(ConviteEquipe::deJson(lj(R"({"token":5})")), (ConviteEquipe{{}, {}, {}, u"5"_s}));
}

// ---- The door

class PortaDaEquipe : public NaContaDaEquipe {
protected:
    // Nobody is signed in here: the cases choose the account themselves, and some need none.
    void SetUp() override {
        NaContaDaEquipe::SetUp();
        equipeDaAnaEDoBruno(u"Aurora"_s);
    }
    // Gives the message of whichever error kind is thrown, or a marker on success. The clauses are
    // tried in order, so the general std::exception has to stay last.
    static QString erroDe(QCoro::Task<Json>&& t) {
        try {
            aguardar(std::move(t));
        } catch (const ErroDeEstado& e) {
            return e.mensagem();
        } catch (const LlmException& e) {
            return e.mensagem;
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return u"(sem erro)"_s;
    }
};

TEST_F(PortaDaEquipe, ARequestOverHttpsGoesToTheTeamPathWithTheClientsHeaders) {
    // Receives the client's TLS connection and passes it on to the simulated server's port, where
    // the requests are recorded as usual.
    apoio::RetransmissorTls tls(conta.servidor.porta());
    // The factory is global, so the earlier one is kept to be put back at the end.
    const transport::FabricaDeClientes anterior = apoio::ClienteTlsDeTeste::instalar(tls.porta());
    // A client kept from before would go on being used. Forgetting it makes the next request build
    // one from the test factory.
    EquipeApi::esquecer();
    mudarPerfil(0, [](ProviderProfile& p) { p.baseUrl = apoio::ClienteTlsDeTeste::endereco(u"/v1///"_s); });
    entrar(kAna);

    const Json acesso = aguardar(EquipeApi::pedir("GET", u"/acesso"_s));
    EXPECT_EQ(acesso.value("visivel", Json()), true);
    ASSERT_EQ(pedidosEm(u"/acesso"_s).size(), 1) << "one \"/\" between the base and \"zu\"";
    const apoio::PedidoGravado p = pedidosEm(u"/acesso"_s).first();
    EXPECT_EQ(p.metodo, "GET");
    EXPECT_EQ(p.cabecalho("authorization"), "Bearer chave-ana");
    EXPECT_EQ(p.cabecalho("user-agent"), "ChatLumoraIA/1.1.0");
    EXPECT_EQ(p.cabecalho("x-lumora-client"), "parlatro-zu");
    EXPECT_EQ(p.cabecalho("content-type"), "application/json");
    EXPECT_EQ(p.cabecalho("accept"), "application/json");

    // A body goes as JSON; a given query replaces the one written in the path.
    const Json corpo = Json{{"nome", "Nova equipe"}};
    // The "x=1" in the path is dropped for the given query, whose parts are percent-encoded: "a b"
    // becomes "a%20b" and "1&2" becomes "1%262". A bare "&" would begin another parameter.
    const Json criada = aguardar(EquipeApi::pedir("POST", u"/?x=1"_s, corpo, EquipeApi::kPrazoPadraoMs,
                                                  ConsultaDaEquipe{{u"a b"_s, u"1&2"_s}}));
    EXPECT_EQ(criada.value("id", Json("")).get<std::string>().size(), 32u);
    const apoio::PedidoGravado post = conta.servidor.pedidos().last();
    EXPECT_EQ(post.metodo, "POST");
    EXPECT_EQ(post.caminho, u"/v1/zu/equipe/"_s);
    EXPECT_EQ(post.consulta, u"a%20b=1%262"_s);
    EXPECT_EQ(json::ler(post.corpo), corpo);
    // Both steps are needed: the factory serves new clients, but the kept client would still point
    // at the relay, which ends with this case.
    transport::clienteHttp() = anterior;
    EquipeApi::esquecer();
}

TEST_F(PortaDaEquipe, AnAnswerThatIsNoObjectIsWrappedAndAnEmptyOneIsAnEmptyMap) {
    entrar(kAna);
    // Known people come as a list; a scripted empty body stands for an answer without one.
    const Json conhecidos = aguardar(EquipeApi::pedir("GET", u"/conhecidos"_s));
    ASSERT_TRUE(conhecidos.contains("data"));
    EXPECT_TRUE(conhecidos["data"].is_array());
    // A scripted answer with status 200 is no failure to the client; it only replaces the body,
    // here with a list.
    conta.falharAssim("GET", u"/v1/zu/equipe/conhecidos"_s, apoio::Falha{200, "[1,2]"});
    EXPECT_EQ(aguardar(EquipeApi::pedir("GET", u"/conhecidos"_s)), lj(R"({"data":[1,2]})"));
    conta.falharAssim("GET", u"/v1/zu/equipe/conhecidos"_s, apoio::Falha{200, ""});
    EXPECT_EQ(aguardar(EquipeApi::pedir("GET", u"/conhecidos"_s)), Json::object());
}

TEST_F(PortaDaEquipe, ErrorsCarryTheStatusTheServersSentenceAndTheFixedTexts) {
    entrar(kAna);
    // 409: the fixed sentence, translated, with the server's own object kept as details.
    conta.falharAssim(
        "GET", u"/v1/zu/equipe/acesso"_s,
        apoio::Falha{409, R"({"error":{"type":"mudou","message":"Outra pessoa mudou isso."}})"});
    try {
        aguardar(EquipeApi::pedir("GET", u"/acesso"_s));
        ADD_FAILURE() << "409 must fail";
    } catch (const LlmException& e) {
        EXPECT_EQ(e.status, 409);
        // The user sees the fixed sentence, not the server's "Outra pessoa mudou isso.", which
        // remains available in the details.
        EXPECT_EQ(e.mensagem, u"Isso mudou em outro aparelho agora há pouco. Tente de novo."_s);
        EXPECT_EQ(e.tipo, u"mudou"_s);
        ASSERT_TRUE(e.detalhes);
        EXPECT_EQ((*e.detalhes)["message"], "Outra pessoa mudou isso.");
    }
    // Another room of no access: the status the callers act on, and the details.
    try {
        // Nothing is scripted here: the simulated server itself has no room with this id and
        // answers 404.
        aguardar(EquipeApi::pedir("GET", u"/sala/5a1a0000000000000000000000000009"_s));
        ADD_FAILURE() << "an unknown room must fail";
    } catch (const LlmException& e) {
        EXPECT_EQ(e.status, 404);
        EXPECT_EQ(e.tipo, u"sala_nao_encontrada"_s);
    }
    // A server that holds its answer past 20 s: the client's own time-out, without a status.
    conta.falharAssim("GET", u"/v1/zu/equipe/acesso"_s, apoio::Falha{0, {}, 30'000});
    auto lento = EquipeApi::pedir("GET", u"/acesso"_s);
    // The count is 2 because the 409 request came first. The clock may move only once the slow
    // request has arrived, so that the time limit is what ends a request already under way.
    ate([&] { return pedidosEm(u"/acesso"_s).size() == 2; });
    // The client's 20,000 ms run out before the 30,000 ms for which the server holds its answer.
    avancar(20'000);
    try {
        aguardar(std::move(lento));
        ADD_FAILURE() << "the time limit must fail the request";
    } catch (const LlmException& e) {
        // The missing status is how callers tell that no answer came, as opposed to an error from
        // the server.
        EXPECT_FALSE(e.status.has_value());
        EXPECT_EQ(e.mensagem, u"O servidor demorou demais para responder. Tente sincronizar novamente."_s);
    }
}

TEST_F(PortaDaEquipe, SignedOutNothingIsSentAndTheSentenceIsNotTranslated) {
    // In English a translated message would differ from the Portuguese one expected. The language
    // is global, so it is set back right after the check.
    Idioma::aplicar(u"en"_s);
    EXPECT_EQ(erroDe(EquipeApi::pedir("GET", u"/acesso"_s)),
              u"Entre na sua conta Lumora para usar a Equipe."_s);
    Idioma::aplicar(u"pt"_s);
    // Signed in, but the provider has no key.
    estado().sessaoDaConta().definirContaParaTeste(ZuAccount::fromJson(lj(R"({"id":"x","email":"x@y"})")));
    // The account was set without entrar, so no key reached the vault. A missing key is treated as
    // being signed out, with the same sentence.
    EXPECT_EQ(erroDe(EquipeApi::pedir("GET", u"/acesso"_s)),
              u"Entre na sua conta Lumora para usar a Equipe."_s);
    EXPECT_TRUE(conta.servidor.pedidos().isEmpty());
}

TEST_F(PortaDaEquipe, AnAnswerForTheAccountThatLeftNeverReachesTheOneThatCame) {
    entrar(kAna);
    conta.falharAssim("GET", u"/v1/zu/equipe/acesso"_s, apoio::Falha{0, {}, 5'000});
    auto daAna = EquipeApi::pedir("GET", u"/acesso"_s);
    // The switch must happen while Ana's request is under way; before that, it could simply go out
    // for Bruno.
    ate([&] { return pedidosEm(u"/acesso"_s).size() == 1; });
    entrar(kBruno);
    // Only now does the held answer arrive. It belongs to Ana while Bruno is signed in, so the
    // caller gets an error in place of her data.
    avancar(5'000);
    EXPECT_EQ(erroDe(std::move(daAna)), u"A conta mudou. Abra a conversa novamente."_s);

    // Forgetting the team client cuts a request in flight at once, with the same error.
    conta.falharAssim("GET", u"/v1/zu/equipe/acesso"_s, apoio::Falha{0, {}, 60'000});
    auto doBruno = EquipeApi::pedir("GET", u"/acesso"_s);
    ate([&] { return pedidosEm(u"/acesso"_s).size() == 2; });
    // The clock is not moved, so neither the 60 s hold nor a time limit can end this request: the
    // error can come only from forgetting the client.
    EquipeApi::esquecer();
    EXPECT_EQ(erroDe(std::move(doBruno)), u"A conta mudou. Abra a conversa novamente."_s);
}

TEST_F(PortaDaEquipe, TheKeyIsReadOncePerAccountAndOneClientCarriesEveryRequest) {
    EXPECT_FALSE(EquipeApi::credencialEmCache());
    entrar(kAna);
    // The counter runs across cases, so only the difference from here has a meaning: one new
    // client for the two requests below.
    const int clientes = EquipeApi::clientesCriadosParaTeste();
    aguardar(EquipeApi::pedir("GET", u"/acesso"_s));
    aguardar(EquipeApi::pedir("GET", u"/conhecidos"_s));
    // The second request uses the kept key: the vault is asked once for both.
    EXPECT_EQ(cofre->operacoes.count(u"ler apikey_p1"_s), 1);
    EXPECT_EQ(EquipeApi::clientesCriadosParaTeste(), clientes + 1);
    ASSERT_TRUE(EquipeApi::credencialEmCache());
    EXPECT_EQ(*EquipeApi::credencialEmCache(), (EquipeApi::Credencial{conta.base(), u"chave-ana"_s}));

    // Another account: the kept key is stale at once and the new account's key is read.
    entrar(kBruno);
    // Asking for the kept credential compares it with the present account and reads nothing, so it
    // is already empty before Bruno's first request.
    EXPECT_FALSE(EquipeApi::credencialEmCache());
    aguardar(EquipeApi::pedir("GET", u"/acesso"_s));
    EXPECT_EQ(pedidosEm(u"/acesso"_s).last().cabecalho("authorization"), "Bearer chave-bruno");
    // One read for Ana and one for Bruno: a change of account costs exactly one more.
    EXPECT_EQ(cofre->operacoes.count(u"ler apikey_p1"_s), 2);

    // A key read while the account switched is not kept for the new one.
    cofre->durante = [this](const QString&, const QString&) {
        cofre->durante = nullptr;
        entrar(kCarla);
    };
    // Bruno's key is still kept, so it must be forgotten first or the vault would not be read and
    // the hook would not run. Carla then signs in during the read, and the result is neither
    // returned nor kept.
    EquipeApi::esquecer();
    EXPECT_FALSE(aguardar(EquipeApi::credencial()));
    EXPECT_FALSE(EquipeApi::credencialEmCache());
}

TEST_F(PortaDaEquipe, AKeyNeverGoesOverPlainHttpToAnotherComputer) {
    // Changed before signing in, so that the credential is read with this address. The host is
    // another machine and the scheme is unencrypted, which together cause the refusal.
    mudarPerfil(0, [](ProviderProfile& p) { p.baseUrl = u"http://equipe.lumora.teste/v1"_s; });
    entrar(kAna);
    EXPECT_TRUE(erroDe(EquipeApi::pedir("GET", u"/acesso"_s)).startsWith(u"Conexão recusada"_s));
    EXPECT_TRUE(conta.servidor.pedidos().isEmpty());
}

TEST_F(PortaDaEquipe, APathThatWouldLeaveTheTeamFamilyIsRefusedBeforeAnythingGoes) {
    entrar(kAna);
    // A path must start with "/" and stay under the team's prefix. Resolving
    // "/zu/equipe/sala/../../conversations" would give "/zu/conversations", outside it, and
    // "%2E%2e" is the same ".." in encoded form. A "#" would cut the path short, and a backslash
    // or a line break may be read differently further on, so these are refused as well.
    for (const QString& caminho : {u"acesso"_s, u"/sala/../../conversations"_s, u"/sala/%2E%2e/x"_s,
                                   u"/sala/./x"_s, u"/a#b"_s, u"/a\\b"_s, u"/sala/x\ny"_s})
        EXPECT_THROW(aguardar(EquipeApi::pedir("GET", caminho)), std::invalid_argument)
            << caminho.toStdString();
    EXPECT_TRUE(conta.servidor.pedidos().isEmpty());
    // The attachment address follows the same rules for blanks and final slashes, with the
    // attachment's id going in the query.
    EXPECT_EQ(EquipeApi::enderecoDoAnexo(u" https://zu.exemplo/api// "_s, u"r1"_s, u"ab"_s),
              u"https://zu.exemplo/api/zu/equipe/sala/r1/anexo?id=ab"_s);
}

// ---- The state

class EstadoDaEquipe : public NaContaDaEquipe {
protected:
    void SetUp() override {
        NaContaDaEquipe::SetUp();
        // Created first, so it comes first in the server's list, and several cases rely on that
        // order. Ana owns this one and is only an admin in Boreal.
        aurora = equipeDaAnaEDoBruno(u"Aurora"_s);
        boreal = conta.equipes.criar(Json{{"nome", "Boreal"}, {"permissoes", {{"cria_canal", "todos"}}}},
                                     {{kBruno, u"dono"_s}, {kAna, u"admin"_s}});
    }
    // `n` messages of Bruno in a new channel of the team.
    void mensagensDoBruno(const QString& equipe, int n) {
        // A new channel per call, written by Bruno, so the n messages are all unread for Ana and
        // none for their author.
        const QString sala =
            conta.equipes.criarSala(equipe, Json{{"tipo", "canal"}, {"nome", "geral"}}, kBruno);
        for (int i = 0; i < n; ++i)
            conta.equipes.mensagemNaSala(sala, kBruno, u"Oi "_s + QString::number(i));
    }
    // Reads the shared state in its own order, so comparing the result checks the order of the
    // teams too.
    static QStringList ids() {
        QStringList r;
        for (const ResumoEquipe& e : servicos::equipeEstado().equipes())
            r << e.id;
        return r;
    }
    QString aurora, boreal;
};

TEST_F(EstadoDaEquipe, StartedTwiceItKeepsOneTimerAndOneListenerAndFollowsTheAccount) {
    EquipeEstado& e = servicos::equipeEstado();
    QSignalSpy mudou(&e, &EquipeEstado::mudou);
    // Starting must be repeatable: a second timer or listener would show up below as doubled
    // requests.
    e.ligar();
    e.ligar();
    EXPECT_TRUE(e.recargaAtivaParaTeste());
    girar();
    EXPECT_TRUE(pedidosEm(u"/acesso"_s).isEmpty()) << "nobody is signed in";
    entrar(kAna);
    ate([&] { return ids() == QStringList{aurora, boreal}; });
    // entrar both sets the account and emits the signal, yet one load results.
    EXPECT_EQ(pedidosEm(u"/acesso"_s).size(), 1) << "one listener: one load per account change";
    EXPECT_TRUE(e.visivel());
    EXPECT_TRUE(e.podeCriar());
    EXPECT_EQ(e.equipes()[0].papel, u"dono"_s);
    EXPECT_EQ(e.equipes()[1].papel, u"admin"_s);
    EXPECT_EQ(e.equipes()[1].membros, 2);
    EXPECT_TRUE(e.equipes()[1].pode(u"cria_canal"_s));
    // One signal for the whole load, not one for each team or field, so listeners redraw once.
    EXPECT_EQ(mudou.count(), 1);

    // The same account again asks nothing more; the 180 s reload asks once, with one timer.
    estado().sessaoDaConta().definirContaParaTeste(estado().sessaoDaConta().conta());
    girar();
    EXPECT_EQ(pedidosEm(u"/acesso"_s).size(), 1);
    // One millisecond short of the interval nothing is asked; the step after it reaches the limit
    // exactly.
    avancar(EquipeEstado::kRecargaMs - 1);
    girar();
    EXPECT_EQ(pedidosEm(u"/acesso"_s).size(), 1);
    avancar(1);
    ate([&] { return pedidosEm(u"/acesso"_s).size() == 2; });
    // The wait above stops at the second request, so the loop is turned again to let a request
    // from a second timer show itself.
    girar();
    EXPECT_EQ(pedidosEm(u"/acesso"_s).size(), 2);

    // Signed out: emptied, the team client forgotten, nothing asked at the next reload.
    sair();
    // Checked without turning the event loop: the teams have to be gone by the time sair returns,
    // so that nobody sees them under another account.
    EXPECT_TRUE(e.equipes().isEmpty());
    EXPECT_FALSE(e.visivel());
    EXPECT_FALSE(EquipeApi::credencialEmCache());
    // The interval passes again, but with nobody signed in no request is sent.
    avancar(EquipeEstado::kRecargaMs);
    girar();
    EXPECT_EQ(pedidosEm(u"/acesso"_s).size(), 2);

    // Another account: its own teams, by its own key.
    entrar(kCarla);
    ate([&] { return pedidosEm(u"/acesso"_s).size() == 3; });
    EXPECT_EQ(pedidosEm(u"/acesso"_s).last().cabecalho("authorization"), "Bearer chave-carla");
    // The third request has been recorded, but its answer may still be on the way. Carla belongs
    // to no team, so the list must remain empty after it.
    girar();
    EXPECT_TRUE(ids().isEmpty());
    e.dispose();
    EXPECT_FALSE(e.recargaAtivaParaTeste());
}

TEST_F(EstadoDaEquipe, UnreadCountsOfEveryTeamPlusInvitations) {
    mensagensDoBruno(aurora, 3);
    mensagensDoBruno(boreal, 4);
    // Carla invites Ana to a third team.
    const QString terceira = conta.equipes.criar(Json{{"nome", "Cometa"}}, {{kCarla, u"dono"_s}});
    (*conta.equipes.equipe(terceira))["convites"].push_back(Json{{"id", "cv1"},
                                                                 {"tipo", "email"},
                                                                 {"email", "ana@lumora.local"},
                                                                 {"papel", "membro"},
                                                                 {"convidado_por", "Carla"},
                                                                 {"token", "tk-1"},
                                                                 {"expira_em", 4'000'000'000LL}});
    entrar(kAna);
    // The state isn't started in this case, so signing in loads nothing by itself and the load is
    // called directly.
    aguardar(servicos::equipeEstado().carregar());
    const EquipeEstado& e = servicos::equipeEstado();
    ASSERT_EQ(e.convites().size(), 1);
    // The invitation was written for Ana's e-mail address, which is how the server matches it with
    // the signed-in account.
    EXPECT_EQ(e.convites()[0], (ConviteEquipe{u"cv1"_s, u"Cometa"_s, u"Carla"_s, u"tk-1"_s}));
    EXPECT_EQ(e.equipes()[0].naoLidas, 3);
    EXPECT_EQ(e.equipes()[1].naoLidas, 4);
    // 3 + 4 unread messages and 1 invitation make 8.
    EXPECT_EQ(e.naoLidas(), 8);
}

TEST_F(EstadoDaEquipe, ThePickedTeamFallsBackToTheFirstAndSurvivesSigningOut) {
    EquipeEstado& e = servicos::equipeEstado();
    EXPECT_FALSE(e.ativa()) << "no teams: none";
    entrar(kAna);
    aguardar(e.carregar());
    ASSERT_TRUE(e.ativa());
    EXPECT_EQ(e.ativa()->id, aurora) << "nothing picked: the first team";
    QSignalSpy mudou(&e, &EquipeEstado::mudou);
    // Picking a team signals once and also stores the id as a preference, which is what makes the
    // pick last.
    aguardar(e.escolher(boreal));
    EXPECT_EQ(mudou.count(), 1);
    EXPECT_EQ(e.ativa()->id, boreal);
    EXPECT_EQ(servicos::store().equipeAtiva(), boreal);
    // An unknown id is accepted as the pick and not refused. The fallback is worked out when the
    // active team is asked for, so the pick could take effect if that team appeared.
    aguardar(e.escolher(u"sumiu"_s));
    EXPECT_EQ(e.ativa()->id, aurora) << "a picked team that is gone: the first";
    aguardar(e.escolher(boreal));

    e.limpar();
    // ativaId is the stored pick, while ativa needs a loaded team to match, so after emptying the
    // first has a value and the second has none.
    EXPECT_EQ(e.ativaId(), boreal) << "emptying keeps the pick";
    EXPECT_FALSE(e.ativa());
    // A fresh start reads the pick from the preference once the teams arrive.
    EquipeEstado nova([]() -> Store& { return servicos::store(); });
    // Building the state reads no preference yet; the pick comes in with the first load.
    EXPECT_FALSE(nova.ativaId());
    aguardar(nova.carregar());
    EXPECT_EQ(nova.ativa()->id, boreal);
}

TEST_F(EstadoDaEquipe, AMalformedTeamOrAFailureAbandonsTheLoadWithoutTellingAnyone) {
    EquipeEstado& e = servicos::equipeEstado();
    entrar(kAna);
    aguardar(e.carregar());
    // The known starting point: each failure below is compared with these two teams.
    ASSERT_EQ(ids(), (QStringList{aurora, boreal}));
    QSignalSpy mudou(&e, &EquipeEstado::mudou);
    // The second answer lacks "visivel", so an update applied field by field would turn visibility
    // off before failing on the team. Checking visivel() as well as the ids shows that the answer
    // is taken whole or not at all.
    const struct {
        const char* nome;
        apoio::Falha falha;
    } casos[] = {
        {"a text in membros", apoio::Falha{200, R"({"visivel":true,"equipes":[{"id":"t9","membros":"x"}]})"}},
        {"permissoes not an object", apoio::Falha{200, R"({"equipes":[{"id":"t9","permissoes":"todos"}]})"}},
        {"a server error", apoio::Falha{500}},
        {"a body that is no JSON",
         [] {
             apoio::Falha f;
             f.malformado = true;
             return f;
         }()},
        {"a cut connection",
         [] {
             apoio::Falha f;
             f.cortar = true;
             return f;
         }()},
    };
    for (const auto& c : casos) {
        conta.falharAssim("GET", u"/v1/zu/equipe/acesso"_s, c.falha);
        // carregar handles its own failures, because the reload timer has no caller to catch them;
        // the previous teams stay in place.
        EXPECT_NO_THROW(aguardar(e.carregar())) << c.nome;
        EXPECT_EQ(ids(), (QStringList{aurora, boreal})) << c.nome;
        EXPECT_TRUE(e.visivel()) << c.nome;
    }
    // Five failed loads changed nothing, so listeners were not told.
    EXPECT_EQ(mudou.count(), 0);
    // Elements that are not objects are skipped; an answer without lists empties them.
    conta.falharAssim("GET", u"/v1/zu/equipe/acesso"_s,
                      apoio::Falha{200, R"({"visivel":true,"equipes":[7,{"id":"t9"}],"convites":["x"]})"});
    aguardar(e.carregar());
    // The 7 is skipped and t9 is kept: an element of the wrong type costs only itself, while a
    // team object with a malformed field costs the whole load.
    EXPECT_EQ(ids(), QStringList{u"t9"_s});
    EXPECT_TRUE(e.convites().isEmpty());
    // The answer says nothing about creating teams, and a missing permission counts as no.
    EXPECT_FALSE(e.podeCriar());
    EXPECT_EQ(mudou.count(), 1);
}

} // namespace
