// The main process's conversation controller: its guards before and after each server call,
// the website chat's own actions, the people offered as one-time capabilities and the AI mode,
// against the account server's messaging stand-in with a real store and session.

#include "mensagens/conversa/controle_conversa_local.h"

#include "mensagens/atendente/atendente_estado.h"
#include "mensagens/atendente/atendimento_conversa_local.h"
#include "mensagens_apoio.h"

#include "core/base/erros.h"
#include "core/rede/transport_erro.h"
#include "mensagens/banco/banco_mensagens.h"
#include "mensagens/conversa/emojis_mensagens.h"
#include "mensagens/site/envio_chatwoot.h"
#include "mensagens/mensageiros.h"
#include "mensagens/banco/midia_mensagens.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>

using namespace Qt::StringLiterals;
using namespace mensagens_teste;

namespace {

template <class T> QString falhaDoControle(QCoro::Task<T>&& t) {
    try {
        aguardar(std::move(t));
    } catch (const ErroDeEstado& e) {
        return e.mensagem();
    } catch (const ErroDeArgumento& e) {
        return e.mensagem();
    } catch (const LlmException& e) {
        return u"http "_s + QString::number(e.status.value_or(0));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return u"(sem falha)"_s;
}

const QString siteProprio = u"site:w0123456789abcdef"_s;
// The messaging session's own refusal once another account is signed in.
const QString contaMudou = u"A conta mudou. Abra a conversa novamente."_s;

Json contaSite(const QString& id, const QString& papel = u"dono"_s) {
    return Json{{"id", json::js(id)}, {"canal", "site"}, {"papel", json::js(papel)}};
}

class ControleLocal : public MensagensBase {
protected:
    void TearDown() override {
        controles.clear();
        MensagensBase::TearDown();
    }
    ControleConversaLocal& controle(const QString& caixa, const QString& conversa = u"c 1/2"_s) {
        controles.push_back(std::make_unique<ControleConversaLocal>(
            estado(),
            [this]() -> QCoro::Task<> {
                ++notificacoesAbertas;
                co_return;
            },
            caixa, conversa));
        return *controles.back();
    }
    // The website chat's action route answers with this conversation state.
    void responderSite(const QString& caixaSemPrefixo, const QString& conversa, Json estado) {
        servidor.servidor.roteirizar(
            "POST",
            apoio::MensagensDaConta::prefixo() + u"/site/"_s + caixaSemPrefixo + u"/conversa/"_s + conversa,
            apoio::Roteiro::json(200, json::bytes(Json{{"ok", true}, {"conversa", std::move(estado)}})));
    }
    void responderPessoas(Json pessoas) {
        servidor.servidor.roteirizar(
            "GET", apoio::MensagensDaConta::prefixo() + u"/conta/whatsapp:1/pessoas"_s,
            apoio::Roteiro::json(200, json::bytes(Json{{"pessoas", std::move(pessoas)}})));
    }
    std::vector<std::unique_ptr<ControleConversaLocal>> controles;
    int notificacoesAbertas = 0;
};

} // namespace

TEST_F(ControleLocal, OnlyTheSystemsOwnWebsiteChatTakesTheSiteActions) {
    carregarCom(Json::array(
        {contaSite(siteProprio), contaSite(u"site:w0123456789ABCDEF"_s),
         Json{{"id", "site:cw.2.3"}, {"canal", "site"}, {"bridge_chatwoot", true}, {"papel", "dono"}},
         contaWhats()}));
    ControleConversaLocal& proprio = controle(siteProprio);
    EXPECT_TRUE(proprio.legacySiteParaTeste());
    EXPECT_EQ(proprio.rotaSiteParaTeste(), u"/site/w0123456789abcdef/conversa/c%201%2F2"_s);
    responderSite(u"w0123456789abcdef"_s, u"c 1/2"_s,
                  Json{{"conta", json::js(siteProprio)}, {"conversa", "c 1/2"}, {"t", "site_estado"}});
    aguardar(proprio.assumir());
    const auto pedidos = servidor.mensagens.pedidos("POST", u"/site/w0123456789abcdef/conversa/c 1/2"_s);
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(pedidos[0].alvo, "/v1/zu/mensagens/site/w0123456789abcdef/conversa/c%201%2F2");
    EXPECT_EQ(json::ler(pedidos[0].corpo), (Json{{"acao", "assumir"}}));
    aguardar(proprio.spamSite());
    EXPECT_EQ(
        json::ler(
            servidor.mensagens.pedidos("POST", u"/site/w0123456789abcdef/conversa/c 1/2"_s).last().corpo),
        (Json{{"acao", "spam"}, {"motivo", "spam"}}));
    const std::pair<MotivoConclusaoConversa, const char*> motivos[] = {
        {MotivoConclusaoConversa::semResposta, "sem_resposta"},
        {MotivoConclusaoConversa::resolvida, "resolvida"},
        {MotivoConclusaoConversa::outro, "outro"}};
    for (const auto& [motivo, nome] : motivos) {
        aguardar(proprio.concluirSite(motivo));
        EXPECT_EQ(
            json::ler(
                servidor.mensagens.pedidos("POST", u"/site/w0123456789abcdef/conversa/c 1/2"_s).last().corpo),
            (Json{{"acao", "concluir"}, {"motivo", nome}}));
    }
    aguardar(proprio.configurarNotificacoesSite());
    EXPECT_EQ(notificacoesAbertas, 1);

    // Capital hex digits or a bridged website chat: not the site service's own chats.
    const auto antes = servidor.servidor.pedidos().size();
    for (const QString& caixa : {u"site:w0123456789ABCDEF"_s, u"site:cw.2.3"_s, u"whatsapp:1"_s}) {
        ControleConversaLocal& outro = controle(caixa);
        EXPECT_FALSE(outro.legacySiteParaTeste());
        EXPECT_EQ(falhaDoControle(outro.reabrirSite()), u"Não foi possível salvar") << caixa.toStdString();
        EXPECT_EQ(falhaDoControle(outro.configurarNotificacoesSite()), u"Não foi possível salvar");
        EXPECT_EQ(falhaDoControle(outro.concluirSite(MotivoConclusaoConversa::resolvida)),
                  u"Não foi possível salvar");
    }
    EXPECT_EQ(servidor.servidor.pedidos().size(), antes);
    EXPECT_EQ(notificacoesAbertas, 1);
    // The bridged chat refuses the attendant's actions too, before any request.
    EXPECT_EQ(falhaDoControle(controle(u"site:cw.2.3"_s).assumir()), u"Não foi possível salvar");
    EXPECT_EQ(servidor.servidor.pedidos().size(), antes);
}

TEST_F(ControleLocal, ASiteAnswerAboutAnotherConversationFailsTheAction) {
    carregarCom(Json::array({contaSite(siteProprio)}));
    ControleConversaLocal& c = controle(siteProprio);
    responderSite(u"w0123456789abcdef"_s, u"c 1/2"_s,
                  Json{{"conta", json::js(siteProprio)}, {"conversa", "outra"}});
    EXPECT_EQ(falhaDoControle(c.reabrirSite()), u"Não foi possível salvar");
    // The server did take it: the refusal is about what came back.
    EXPECT_EQ(servidor.mensagens.pedidos("POST", u"/site/w0123456789abcdef/conversa/c 1/2"_s).size(), 1);
    responderSite(u"w0123456789abcdef"_s, u"c 1/2"_s,
                  Json{{"conta", "site:w0000000000000000"}, {"conversa", "c 1/2"}});
    EXPECT_EQ(falhaDoControle(c.reabrirSite()), u"Não foi possível salvar");
}

TEST_F(ControleLocal, PeopleAreOfferedAsOneTimeCapabilities) {
    carregarCom(Json::array({contaWhats()}));
    Json pessoas = Json::array({Json{{"user_id", "ana"}, {"nome", "Ana"}, {"papel", "dono"}},
                                Json{{"id", 7}, {"name", "Sete"}, {"papel", "responder"}},
                                Json{{"user_id", "olho"}, {"nome", "Só vê"}, {"papel", "ver"}},
                                Json{{"user_id", "semnome"}, {"papel", "administrar"}}, Json("não é objeto"),
                                Json{{"nome", "Sem id"}, {"papel", "dono"}}});
    for (int i = 0; i < 200; ++i)
        pessoas.push_back(Json{{"user_id", "p" + std::to_string(i)}, {"papel", "responder"}});
    responderPessoas(pessoas);
    ControleConversaLocal& c = controle(u"whatsapp:1"_s, u"5511"_s);
    const QList<PessoaDaConversa> lista = aguardar(c.pessoasAtribuicao());
    ASSERT_EQ(lista.size(), 127);
    EXPECT_EQ(lista[0].nome, u"Ana");
    EXPECT_TRUE(lista[0].souEu);
    EXPECT_EQ(lista[1].nome, u"Sete");
    EXPECT_FALSE(lista[1].souEu);
    EXPECT_EQ(lista[2].nome, u"semnome");
    static const QRegularExpression uuid(
        u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_s);
    for (const PessoaDaConversa& p : lista) {
        EXPECT_TRUE(uuid.match(p.capacidade).hasMatch()) << p.capacidade.toStdString();
        EXPECT_NE(p.nome, u"Só vê");
    }
    EXPECT_EQ(servidor.mensagens.pedidos("GET", u"/conta/whatsapp:1/pessoas"_s)[0].alvo,
              "/v1/zu/mensagens/conta/whatsapp%3A1/pessoas");

    servidor.servidor.roteirizar(
        "POST", apoio::MensagensDaConta::prefixo() + u"/conta/whatsapp:1/conversa/5511/atribuir"_s,
        apoio::Roteiro::json(200, "{\"ok\":true}"));
    aguardar(c.atribuir(lista[1].capacidade));
    const auto atribuicoes =
        servidor.mensagens.pedidos("POST", u"/conta/whatsapp:1/conversa/5511/atribuir"_s);
    ASSERT_EQ(atribuicoes.size(), 1);
    EXPECT_EQ(json::ler(atribuicoes[0].corpo), (Json{{"user_id", "7"}}));
    // Spent once; a made-up one never was offered; the empty one stands for nobody.
    EXPECT_EQ(falhaDoControle(c.atribuir(lista[1].capacidade)), u"opcao_nao_oferecida");
    EXPECT_EQ(falhaDoControle(c.atribuir(u"inventada"_s)), u"opcao_nao_oferecida");
    aguardar(c.atribuir(QString()));
    EXPECT_EQ(
        json::ler(
            servidor.mensagens.pedidos("POST", u"/conta/whatsapp:1/conversa/5511/atribuir"_s).last().corpo),
        (Json{{"user_id", ""}}));
    // 121 s after the list, every capability is gone.
    relogio::RelogioManual::atual()->avancar(121'000);
    EXPECT_EQ(falhaDoControle(c.atribuir(lista[2].capacidade)), u"opcao_expirada");
    EXPECT_EQ(falhaDoControle(c.atribuir(lista[3].capacidade)), u"opcao_expirada");
    EXPECT_EQ(servidor.mensagens.pedidos("POST", u"/conta/whatsapp:1/conversa/5511/atribuir"_s).size(), 2);
    // "No one" names nobody, so it needs no live offer: chosen after the list expired, it still
    // removes the assignment.
    aguardar(c.atribuir(QString()));
    const auto depois = servidor.mensagens.pedidos("POST", u"/conta/whatsapp:1/conversa/5511/atribuir"_s);
    ASSERT_EQ(depois.size(), 3);
    EXPECT_EQ(json::ler(depois.last().corpo), (Json{{"user_id", ""}}));
}

TEST_F(ControleLocal, AnAssignmentShowsAtOnceAndNoOneClearsIt) {
    carregarCom(Json::array({contaWhats()}));
    servidor.mensagens.pessoas.insert(
        u"whatsapp:1"_s,
        Json{{"pessoas", Json::array({Json{{"user_id", "bia"}, {"nome", "Bia"}, {"papel", "responder"}},
                                      Json{{"user_id", "olho"}, {"papel", "ver"}}})}});
    ControleConversaLocal& c = controle(u"whatsapp:1"_s, u"5511"_s);
    const QList<PessoaDaConversa> lista = aguardar(c.pessoasAtribuicao());
    ASSERT_EQ(lista.size(), 1);
    EXPECT_FALSE(estado().atribuidaA(u"whatsapp:1"_s, u"5511"_s));
    aguardar(c.atribuir(lista[0].capacidade));
    // The server's answer is applied to the inbox at once, not at the next event delivery.
    const auto atribuida = estado().atribuidaA(u"whatsapp:1"_s, u"5511"_s);
    ASSERT_TRUE(atribuida);
    EXPECT_EQ(atribuida->value("id", ""), "bia");
    EXPECT_EQ(servidor.mensagens.atribuicoes.value(u"whatsapp:1"_s)["atribuicoes"]["5511"].value("id", ""),
              "bia");
    aguardar(c.atribuir(QString()));
    EXPECT_FALSE(estado().atribuidaA(u"whatsapp:1"_s, u"5511"_s));
    EXPECT_FALSE(servidor.mensagens.atribuicoes.value(u"whatsapp:1"_s)["atribuicoes"].contains("5511"));
    // An answer about no one in particular (no "para") changes nothing shown.
    aguardar(c.atribuir(aguardar(c.pessoasAtribuicao())[0].capacidade));
    servidor.servidor.roteirizar(
        "POST", apoio::MensagensDaConta::prefixo() + u"/conta/whatsapp:1/conversa/5511/atribuir"_s,
        apoio::Roteiro::json(200, R"({"ok":true,"para":"bia"})"));
    aguardar(c.atribuir(QString()));
    ASSERT_TRUE(estado().atribuidaA(u"whatsapp:1"_s, u"5511"_s));
    EXPECT_EQ(estado().atribuidaA(u"whatsapp:1"_s, u"5511"_s)->value("id", ""), "bia");
}

TEST_F(ControleLocal, TheRoleDecidesWhoWritesAndWhoHandsAllToTheAi) {
    carregarCom(
        Json::array({contaWhats(u"whatsapp:1"_s, u"responder"_s), contaWhats(u"whatsapp:2"_s, u"ver"_s)}));
    ControleConversaLocal& responde = controle(u"whatsapp:1"_s, u"5511"_s);
    EXPECT_EQ(falhaDoControle(responde.definirModo(ModoIaConversa::automatico)), u"Não foi possível salvar");
    EXPECT_TRUE(
        servidor.mensagens.pedidos("PUT", u"/atendente/conta/whatsapp:1/conversa/5511/modo"_s).isEmpty());
    servidor.mensagens.avisoDoModo = u"Sugerir"_s;
    EXPECT_EQ(aguardar(responde.definirModo(ModoIaConversa::sugerir)), std::optional<QString>(u"Sugerir"_s));
    EXPECT_EQ(
        json::ler(
            servidor.mensagens.pedidos("PUT", u"/atendente/conta/whatsapp:1/conversa/5511/modo"_s)[0].corpo),
        (Json{{"modo", "sugerir"}}));

    ControleConversaLocal& ve = controle(u"whatsapp:2"_s, u"5511"_s);
    EXPECT_TRUE(ve.atual());
    const auto antes = servidor.servidor.pedidos().size();
    EXPECT_EQ(falhaDoControle(ve.assumir()), u"Não foi possível salvar");
    EXPECT_EQ(falhaDoControle(ve.pessoasAtribuicao()), u"Não foi possível salvar");
    EXPECT_EQ(falhaDoControle(ve.definirModo(ModoIaConversa::sugerir)), u"Não foi possível salvar");
    EXPECT_EQ(servidor.servidor.pedidos().size(), antes);

    // A channel account the state does not hold, or one of another channel, is never current.
    EXPECT_FALSE(controle(u"whatsapp:9"_s).atual());
    EXPECT_FALSE(controle(u"line:1"_s).atual());
    EXPECT_EQ(falhaDoControle(controle(u"whatsapp:9"_s).assumir()), u"Não foi possível salvar");
}

TEST_F(ControleLocal, SigningAnotherAccountInIsHeardOnceAndStopsEveryOperation) {
    carregarCom(Json::array({contaWhats()}));
    ControleConversaLocal& c = controle(u"whatsapp:1"_s, u"5511"_s);
    ASSERT_TRUE(c.atual());
    EXPECT_EQ(c.alvo(), (AlvoConversaMensagens{u"ana"_s, u"whatsapp:1"_s, u"5511"_s}));
    // What listeners see at each change: the validity falls once and stays down (the messaging
    // state's own clearing may notify as well).
    QList<bool> vistos;
    QObject::connect(&c, &ControleConversaMensagens::mudou, [&] { vistos << c.atual(); });
    conta.trocar(u"bia"_s);
    girar(50);
    ASSERT_FALSE(vistos.isEmpty());
    EXPECT_FALSE(vistos.contains(true));
    // The account service saying the same again changes nothing the controller shows.
    const auto ouvidos = vistos.size();
    conta.trocar(u"bia"_s);
    EXPECT_EQ(vistos.size(), ouvidos);
    EXPECT_FALSE(c.atual());
    EXPECT_FALSE(c.conta());
    EXPECT_FALSE(c.operacional().atribuida || c.operacional().quemResponde);
    const auto antes = servidor.servidor.pedidos().size();
    EXPECT_NE(falhaDoControle(c.assumir()), u"(sem falha)");
    EXPECT_NE(falhaDoControle(c.pessoasAtribuicao()), u"(sem falha)");
    EXPECT_EQ(servidor.servidor.pedidos().size(), antes);
}

TEST_F(ControleLocal, AnAnswerThatArrivesAfterTheAccountChangedIsDropped) {
    carregarCom(Json::array({contaWhats()}));
    ControleConversaLocal& c = controle(u"whatsapp:1"_s, u"5511"_s);
    // The people list comes back only after the person signed another account in.
    servidor.servidor.roteirizar("GET", apoio::MensagensDaConta::prefixo() + u"/conta/whatsapp:1/pessoas"_s,
                                 [this](const apoio::PedidoGravado&) {
                                     conta.trocar(u"bia"_s);
                                     return apoio::Roteiro::json(
                                         200, R"({"pessoas":[{"user_id":"ana","papel":"dono"}]})");
                                 });
    EXPECT_NE(falhaDoControle(c.pessoasAtribuicao()), u"(sem falha)");
    EXPECT_EQ(servidor.mensagens.pedidos("GET", u"/conta/whatsapp:1/pessoas"_s).size(), 1);
}

TEST_F(ControleLocal, ADisposedControllerIsNeverCurrentAgain) {
    carregarCom(Json::array({contaWhats()}));
    ControleConversaLocal& c = controle(u"whatsapp:1"_s, u"5511"_s);
    aguardar(c.abrir());
    QSignalSpy mudancas(&c, &ControleConversaMensagens::mudou);
    c.dispose();
    EXPECT_FALSE(c.atual());
    estado().avisarMudanca();
    conta.trocar(u"ana"_s);
    EXPECT_TRUE(mudancas.isEmpty());
    EXPECT_EQ(falhaDoControle(c.assumir()), u"Não foi possível salvar");
    // What it does not do yet says so instead of passing for done.
    EXPECT_EQ(falhaDoControle(c.destinosEncaminhamento(u"w1"_s)), u"Não foi possível salvar");
}

namespace {

// A controller over conversations the store already holds: the customer's messages arrive as
// the event delivery stores them.
class ControleComConversa : public ControleLocal {
protected:
    void guardarDoCliente(const QString& conversa, const QString& id, qint64 ts) {
        aguardar(banco()->gravarMensagem(MensagemMsg::deEvento(doCliente(conversa, id, ts)), u"ana"_s));
    }
    std::optional<ConversaMsg> guardada(const QString& conversa = u"5511"_s) {
        return aguardar(banco()->conversa(u"whatsapp:1"_s, conversa));
    }
    QString rotaDaConversa(const QString& resto, const QString& conversa = u"5511"_s) const {
        return apoio::MensagensDaConta::prefixo() + u"/conta/whatsapp:1/conversa/"_s + conversa + resto;
    }
};

} // namespace

TEST_F(ControleComConversa, OlderPagesGoOnFromTheOldestMessageHeldEvenInsideOneSecond) {
    carregarCom(Json::array({contaWhats()}));
    // Imported history: nine messages, the last eight in one second, stored in their order.
    const qint64 segundo = agoraS() - 50;
    QStringList todas;
    for (int i = 1; i <= 9; ++i) {
        todas << u"w"_s + QString::number(i);
        guardarDoCliente(u"5511"_s, todas.last(), i == 1 ? segundo - 1 : segundo);
    }
    ControleConversaLocal& c = controle(u"whatsapp:1"_s, u"5511"_s);
    // Whatever the page size, walking back from the newest page meets every message once, in order.
    for (const int tamanho : {1, 2, 3, 5, 8, 9}) {
        SCOPED_TRACE(tamanho);
        auto pagina = aguardar(c.ler(tamanho));
        ASSERT_TRUE(pagina);
        QStringList lidas;
        for (int voltas = 0; pagina && !pagina->mensagens.isEmpty() && voltas < 20; ++voltas) {
            QStringList desta;
            for (const MensagemMsg& m : pagina->mensagens)
                desta << m.id;
            lidas = desta + lidas;
            const MensagemMsg& maisAntiga = pagina->mensagens.first();
            pagina = aguardar(c.ler(tamanho, maisAntiga.ts, maisAntiga.id));
        }
        EXPECT_EQ(lidas, todas);
    }
    // Without the id the cursor is the whole second, as before.
    const auto doSegundo = aguardar(c.ler(10, segundo));
    ASSERT_TRUE(doSegundo);
    ASSERT_EQ(doSegundo->mensagens.size(), 1);
    EXPECT_EQ(doSegundo->mensagens[0].id, u"w1");
    // An id no longer stored in that second falls back to the whole second too.
    const auto perdido = aguardar(c.ler(10, segundo, u"sumiu"_s));
    ASSERT_TRUE(perdido);
    ASSERT_EQ(perdido->mensagens.size(), 1);
    EXPECT_EQ(perdido->mensagens[0].id, u"w1");
}

TEST_F(ControleComConversa, ReadingGivesTheNewestPageInOrderAndOnlyThisConversationsPin) {
    carregarCom(Json::array({contaWhats()}));
    for (int i = 1; i <= 5; ++i)
        guardarDoCliente(u"5511"_s, u"w"_s + QString::number(i), agoraS() - 100 + i);
    guardarDoCliente(u"outra"_s, u"x1"_s, agoraS());
    ControleConversaLocal& c = controle(u"whatsapp:1"_s, u"5511"_s);

    const auto pagina = aguardar(c.ler(2));
    ASSERT_TRUE(pagina);
    ASSERT_TRUE(pagina->conversa);
    EXPECT_EQ(pagina->conversa->conversa_id, u"5511");
    EXPECT_EQ(pagina->revisao, estado().mudancas());
    ASSERT_EQ(pagina->mensagens.size(), 2);
    EXPECT_EQ(pagina->mensagens[0].id, u"w4");
    EXPECT_EQ(pagina->mensagens[1].id, u"w5");
    EXPECT_FALSE(pagina->fixada);
    // An older page: what was sent before the oldest message held.
    const auto anterior = aguardar(c.ler(10, pagina->mensagens[0].ts));
    ASSERT_TRUE(anterior);
    QStringList ids;
    for (const MensagemMsg& m : anterior->mensagens)
        ids << m.id;
    EXPECT_EQ(ids, (QStringList{u"w1"_s, u"w2"_s, u"w3"_s}));
    EXPECT_EQ(falhaDoControle(c.ler(0)), u"pagina_invalida");
    EXPECT_EQ(falhaDoControle(c.ler(10, -1)), u"pagina_invalida");

    // A conversation not stored yet reads as no record and no messages.
    const auto vazia = aguardar(controle(u"whatsapp:1"_s, u"nova"_s).ler(10));
    ASSERT_TRUE(vazia);
    EXPECT_FALSE(vazia->conversa);
    EXPECT_TRUE(vazia->mensagens.isEmpty());

    // A pin naming a message of this conversation comes along; one of another conversation
    // (a store that was tampered with) is refused rather than shown here.
    ConversaMsg registro = *guardada();
    registro.fixada_local = u"w2"_s;
    aguardar(banco()->gravarConversaParaTeste(registro));
    const auto comPin = aguardar(c.ler(2));
    ASSERT_TRUE(comPin && comPin->fixada);
    EXPECT_EQ(comPin->fixada->id, u"w2");
    registro.fixada_local = u"x1"_s;
    aguardar(banco()->gravarConversaParaTeste(registro));
    EXPECT_EQ(falhaDoControle(c.ler(2)), u"Não foi possível salvar");
    registro.fixada_local = u"sumiu"_s;
    aguardar(banco()->gravarConversaParaTeste(registro));
    EXPECT_FALSE(aguardar(c.ler(2))->fixada);

    // Another account signed in: nothing of this conversation is read any more.
    conta.trocar(u"bia"_s);
    EXPECT_EQ(falhaDoControle(c.ler(2)), contaMudou);
}

TEST_F(ControleComConversa, OpeningFollowsTheConversationAndReadsItOnTheServer) {
    Json caixa = contaWhats();
    caixa["caixa_humana_v1"] = true;
    carregarCom(Json::array({caixa}));
    guardarDoCliente(u"5511"_s, u"w1"_s, agoraS() - 10);
    guardarDoCliente(u"5511"_s, u"w2"_s, agoraS());
    ASSERT_EQ(guardada()->nao_lidas, 2);
    ASSERT_FALSE(guardada()->acompanhada);
    ControleConversaLocal& c = controle(u"whatsapp:1"_s, u"5511"_s);
    const qint64 antes = estado().mudancas();
    aguardar(c.abrir());
    girar(50);
    EXPECT_TRUE(guardada()->acompanhada);
    EXPECT_EQ(guardada()->nao_lidas, 0);
    EXPECT_GT(estado().mudancas(), antes);
    EXPECT_TRUE(estado().acompanhadas().contains(u"whatsapp:1|5511"_s));
    EXPECT_EQ(servidor.mensagens.pedidos("POST", u"/conta/whatsapp:1/conversa/5511/acompanhar"_s).size(), 1);
    const auto lidas = servidor.mensagens.pedidos("POST", u"/conta/whatsapp:1/conversa/5511/lida"_s);
    ASSERT_EQ(lidas.size(), 1);
    EXPECT_EQ(json::ler(lidas[0].corpo).value("ultima", ""), "w2");

    // Opened again: already followed and read, so only the server's follow report repeats.
    aguardar(c.abrir());
    girar(50);
    EXPECT_EQ(servidor.mensagens.pedidos("POST", u"/conta/whatsapp:1/conversa/5511/acompanhar"_s).size(), 2);
    EXPECT_EQ(servidor.mensagens.pedidos("POST", u"/conta/whatsapp:1/conversa/5511/lida"_s).size(), 1);

    // A conversation the store does not hold is only recorded as open.
    aguardar(controle(u"whatsapp:1"_s, u"nova"_s).abrir());
    girar(30);
    EXPECT_TRUE(
        servidor.mensagens.pedidos("POST", u"/conta/whatsapp:1/conversa/nova/acompanhar"_s).isEmpty());
    EXPECT_FALSE(guardada(u"nova"_s));
}

TEST_F(ControleComConversa, AnOpenOverTakenByAnAccountSwitchTouchesNothingMore) {
    Json caixa = contaWhats();
    caixa["caixa_humana_v1"] = true;
    carregarCom(Json::array({caixa}));
    guardarDoCliente(u"5511"_s, u"w1"_s, agoraS());
    ControleConversaLocal& c = controle(u"whatsapp:1"_s, u"5511"_s);
    // The server's follow report comes back only after the person signed another account in.
    servidor.servidor.roteirizar("POST", rotaDaConversa(u"/acompanhar"_s),
                                 [this](const apoio::PedidoGravado&) {
                                     conta.trocar(u"bia"_s);
                                     return apoio::Roteiro::json(200, "{}");
                                 });
    EXPECT_EQ(falhaDoControle(c.abrir()), contaMudou);
    girar(50);
    // The unread count stays for the account it belongs to (read back once it is signed in
    // again), and the server was not told of a reading.
    conta.trocar(u"ana"_s);
    EXPECT_EQ(guardada()->nao_lidas, 1);
    EXPECT_TRUE(servidor.mensagens.pedidos("POST", u"/conta/whatsapp:1/conversa/5511/lida"_s).isEmpty());
    EXPECT_FALSE(estado().acompanhadas().contains(u"whatsapp:1|5511"_s));
}

TEST_F(ControleComConversa, ClosingAMainViewItsAccountLeftKeepsWhatTheMainWindowOpenedSince) {
    carregarCom(Json::array({contaWhats()}));
    ControleConversaLocal& antiga = controle(u"whatsapp:1"_s, u"5511"_s);
    aguardar(antiga.abrir());
    const std::pair<QString, QString> aberta{u"whatsapp:1"_s, u"5511"_s};
    EXPECT_EQ(estado().abertaNaPrincipalParaTeste(), aberta);
    // Another account, with the same channel account, opens the same conversation in the main
    // window; the old view's late close must not undo that.
    conta.trocar(u"bia"_s);
    carregarCom(Json::array({contaWhats()}));
    ControleConversaLocal& nova = controle(u"whatsapp:1"_s, u"5511"_s);
    aguardar(nova.abrir());
    ASSERT_FALSE(antiga.atual());
    ASSERT_EQ(estado().abertaNaPrincipalParaTeste(), aberta);
    antiga.fechar();
    EXPECT_EQ(estado().abertaNaPrincipalParaTeste(), aberta);
    antiga.dispose();
    EXPECT_EQ(estado().abertaNaPrincipalParaTeste(), aberta);
    nova.fechar();
    EXPECT_EQ(estado().abertaNaPrincipalParaTeste(), (std::pair<QString, QString>{}));
}

TEST_F(ControleComConversa, ADraftIsKeptOnlyOverTheTextTheScreenSaw) {
    carregarCom(Json::array({contaWhats()}));
    guardarDoCliente(u"5511"_s, u"w1"_s, agoraS());
    ControleConversaLocal& c = controle(u"whatsapp:1"_s, u"5511"_s);
    EXPECT_TRUE(aguardar(c.guardarRascunho(u"primeiro"_s, QString())));
    EXPECT_EQ(guardada()->rascunho, u"primeiro");
    // Someone else (the assistant, another window) changed it meanwhile: nothing is replaced.
    EXPECT_THROW(aguardar(c.guardarRascunho(u"segundo"_s, u"outra coisa"_s)), ConflitoRascunhoConversa);
    EXPECT_EQ(guardada()->rascunho, u"primeiro");
    EXPECT_TRUE(aguardar(c.guardarRascunho(u"segundo"_s, u"primeiro"_s)));
    EXPECT_EQ(guardada()->rascunho, u"segundo");

    aguardar(banco()->guardarSugestaoIa(u"whatsapp:1"_s, u"5511"_s, Json{{"texto", "Posso ajudar?"}}));
    ASSERT_TRUE(guardada()->sugestao_ia);
    const qint64 antes = estado().mudancas();
    aguardar(c.descartarSugestao());
    EXPECT_FALSE(guardada()->sugestao_ia);
    EXPECT_GT(estado().mudancas(), antes);

    conta.trocar(u"bia"_s);
    EXPECT_EQ(falhaDoControle(c.guardarRascunho(u"terceiro"_s, u"segundo"_s)), contaMudou);
    conta.trocar(u"ana"_s);
    EXPECT_EQ(guardada()->rascunho, u"segundo");
}

TEST_F(ControleComConversa, ATextGoesOutAsTypedAndIsStoredOnce) {
    carregarCom(Json::array({contaWhats(), contaWhats(u"whatsapp:2"_s, u"ver"_s)}));
    guardarDoCliente(u"5511"_s, u"w1"_s, agoraS());
    guardarDoCliente(u"outra"_s, u"x1"_s, agoraS());
    ControleConversaLocal& c = controle(u"whatsapp:1"_s, u"5511"_s);
    const EnvioDaConversa envio = aguardar(c.enviarTexto(u" olá\n"_s, u"w1"_s, u"sug-1"_s));
    ASSERT_TRUE(envio.mensagem);
    EXPECT_EQ(envio.mensagem->id, u"wamid.enviada1");
    EXPECT_FALSE(envio.intencaoJaGuardada);
    EXPECT_FALSE(envio.falhaPersistenciaLocal);
    const auto enviados = servidor.mensagens.pedidos("POST", u"/conta/whatsapp:1/conversa/5511/texto"_s);
    ASSERT_EQ(enviados.size(), 1);
    const Json corpo = json::ler(enviados[0].corpo);
    EXPECT_EQ(corpo.value("texto", ""), " olá\n");
    EXPECT_EQ(corpo.value("responde_a", ""), "w1");
    EXPECT_EQ(corpo.value("sugestao", ""), "sug-1");
    EXPECT_EQ(corpo.value("aparelho", ""), "aparelho-1");
    EXPECT_FALSE(corpo.contains("tag"));
    const auto stored = aguardar(banco()->mensagem(u"whatsapp:1"_s, u"wamid.enviada1"_s));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->conversa_id, u"5511");

    // Refused before anything goes out: a blank text, an answer to another conversation's
    // message, a role that only sees, a conversation the store does not hold.
    EXPECT_EQ(falhaDoControle(c.enviarTexto(u" \n\t"_s, {}, {})), u"texto_vazio");
    EXPECT_EQ(falhaDoControle(c.enviarTexto(u"oi"_s, u"x1"_s, {})), u"Não foi possível salvar");
    EXPECT_EQ(falhaDoControle(controle(u"whatsapp:2"_s, u"5511"_s).enviarTexto(u"oi"_s, {}, {})),
              u"Não foi possível salvar");
    EXPECT_EQ(falhaDoControle(controle(u"whatsapp:1"_s, u"nova"_s).enviarTexto(u"oi"_s, {}, {})),
              u"Não foi possível salvar");
    EXPECT_EQ(servidor.mensagens.pedidos("POST", u"/conta/whatsapp:1/conversa/5511/texto"_s).size(), 1);

    // Only the helpdesk bridge's sends can be checked, and asking about another message asks
    // nobody; another conversation's message is not this controller's to check.
    const auto antes = servidor.servidor.pedidos().size();
    EXPECT_EQ(falhaDoControle(c.verificarEnvio(u"wamid.enviada1"_s)), u"A mensagem não foi enviada.");
    EXPECT_EQ(falhaDoControle(c.verificarEnvio(u"x1"_s)), u"Não foi possível salvar");
    EXPECT_EQ(servidor.servidor.pedidos().size(), antes);
}

TEST_F(ControleComConversa, ABridgedWebsiteChatsSendIsStoredByTheBridgeAndCheckedThere) {
    carregarCom(Json::array(
        {Json{{"id", "site:cw.2.3"}, {"canal", "site"}, {"bridge_chatwoot", true}, {"papel", "responder"}}}));
    aguardar(banco()->gravarMensagem(
        MensagemMsg::deEvento(evento(
            u"msg"_s, u"42"_s, Json{{"id", "v1"}, {"ts", agoraS()}, {"origem", "webhook"}, {"texto", "oi"}},
            u"site:cw.2.3"_s)),
        u"ana"_s));
    ControleConversaLocal& c = controle(u"site:cw.2.3"_s, u"42"_s);
    const EnvioDaConversa envio = aguardar(c.enviarTexto(u"Olá!"_s, {}, {}));
    ASSERT_TRUE(envio.mensagem);
    EXPECT_TRUE(envio.intencaoJaGuardada);
    EXPECT_EQ(envio.mensagem->status, u"sent");
    EXPECT_TRUE(aguardar(banco()->mensagem(u"site:cw.2.3"_s, envio.mensagem->id)));
    // A confirmed send has nothing left to ask.
    const auto antes = servidor.servidor.pedidos().size();
    aguardar(c.verificarEnvio(envio.mensagem->id));
    EXPECT_EQ(servidor.servidor.pedidos().size(), antes);

    // One still on its way is asked about, and learns it was confirmed.
    servidor.mensagens.estadoDaOperacao = u"em_envio"_s;
    const EnvioDaConversa emCurso = aguardar(c.enviarTexto(u"Mais uma"_s, {}, {}));
    ASSERT_TRUE(emCurso.mensagem);
    const QString op = EnvioSiteChatwoot::operacaoParaTeste(emCurso.mensagem->id);
    ASSERT_FALSE(op.isEmpty());
    servidor.mensagens.operacoes.insert(
        op, servidor.mensagens.relatorio(u"confirmada"_s, op, u"site:cw.2.3"_s, u"42"_s));
    aguardar(c.verificarEnvio(emCurso.mensagem->id));
    EXPECT_EQ(servidor.mensagens.pedidos("GET", u"/conta/site:cw.2.3/conversa/42/operacao/"_s + op).size(),
              1);
    EXPECT_EQ(aguardar(banco()->mensagem(u"site:cw.2.3"_s, emCurso.mensagem->id))->status, u"sent");
}

TEST_F(ControleComConversa, PastTheReplyWindowOnlyAHumanAgentsReplyGoesOut) {
    carregarCom(
        Json::array({contaWhats(), Json{{"id", "messenger:1"}, {"canal", "messenger"}, {"papel", "dono"}}}));
    // Two days since the customer wrote: the 24-hour window is closed.
    guardarDoCliente(u"5511"_s, u"w1"_s, agoraS() - 2 * 86'400);
    ControleConversaLocal& c = controle(u"whatsapp:1"_s, u"5511"_s);
    EXPECT_EQ(falhaDoControle(c.enviarTexto(u"oi"_s, {}, {})),
              u"A janela de resposta deste contato está fechada.");
    EXPECT_TRUE(servidor.mensagens.pedidos("POST", u"/conta/whatsapp:1/conversa/5511/texto"_s).isEmpty());

    // Messenger lets a person answer as a human agent for 7 days.
    ASSERT_TRUE(Mensageiros::de(u"messenger"_s)->respostaHumanaEm7Dias());
    aguardar(banco()->gravarMensagem(
        MensagemMsg::deEvento(
            evento(u"msg"_s, u"p1"_s,
                   Json{{"id", "m1"}, {"ts", agoraS() - 2 * 86'400}, {"origem", "webhook"}, {"texto", "oi"}},
                   u"messenger:1"_s)),
        u"ana"_s));
    aguardar(controle(u"messenger:1"_s, u"p1"_s).enviarTexto(u"oi"_s, {}, {}));
    const auto enviados = servidor.mensagens.pedidos("POST", u"/conta/messenger:1/conversa/p1/texto"_s);
    ASSERT_EQ(enviados.size(), 1);
    EXPECT_EQ(json::ler(enviados[0].corpo).value("tag", ""), "HUMAN_AGENT");
}

TEST_F(ControleComConversa, AnAcceptedSendIsNeverReportedAsOneToRepeat) {
    carregarCom(Json::array({contaWhats()}));
    guardarDoCliente(u"5511"_s, u"w1"_s, agoraS());
    ControleConversaLocal& c = controle(u"whatsapp:1"_s, u"5511"_s);
    const auto b = banco();
    const QString rota = rotaDaConversa(u"/texto"_s);
    // The server answers with a message of another conversation: nothing of it is stored.
    servidor.servidor.roteirizar(
        "POST", rota,
        apoio::Roteiro::json(200,
                             R"({"mensagem":{"id":"wamid.forjada","conta":"whatsapp:1","conversa":"outra",)"
                             R"("ts":1700000000,"minha":true,"origem":"app","texto":"oi"}})"));
    EXPECT_EQ(falhaDoControle(c.enviarTexto(u"oi"_s, {}, {})), u"Não foi possível salvar");
    EXPECT_FALSE(aguardar(b->mensagem(u"whatsapp:1"_s, u"wamid.forjada"_s)));
    // An answer with no message at all is no accepted send either.
    servidor.servidor.roteirizar("POST", rota, apoio::Roteiro::json(200, R"({"ok":true})"));
    EXPECT_EQ(falhaDoControle(c.enviarTexto(u"oi"_s, {}, {})),
              u"FormatException: a resposta do envio não traz a mensagem");

    const auto aceita = [](const char* id) {
        return apoio::Roteiro::json(200, QByteArray(R"({"mensagem":{"id":")") + id +
                                             R"(","conta":"whatsapp:1","conversa":"5511","ts":1700000000,)"
                                             R"("minha":true,"origem":"app","texto":"oi"}})");
    };
    // The screen leaves the conversation while the server takes the send: the answer is not
    // stored here, and the screen is told it went out, so the person does not send it again.
    servidor.servidor.roteirizar("POST", rota, [&](const apoio::PedidoGravado&) {
        c.dispose();
        return aceita("wamid.fechada");
    });
    EXPECT_EQ(falhaDoControle(c.enviarTexto(u"oi"_s, {}, {})),
              u"O envio foi aceito. Confira o histórico antes de enviar novamente.");
    EXPECT_FALSE(aguardar(b->mensagem(u"whatsapp:1"_s, u"wamid.fechada"_s)));

    // The answer comes back after the person signed another account in: no account's store
    // gets it.
    ControleConversaLocal& outro = controle(u"whatsapp:1"_s, u"5511"_s);
    servidor.servidor.roteirizar("POST", rota, [&](const apoio::PedidoGravado&) {
        conta.trocar(u"bia"_s);
        return aceita("wamid.tarde");
    });
    EXPECT_EQ(falhaDoControle(outro.enviarTexto(u"oi"_s, {}, {})), contaMudou);
    conta.trocar(u"ana"_s);
    EXPECT_FALSE(aguardar(banco()->mensagem(u"whatsapp:1"_s, u"wamid.tarde"_s)));
}

TEST_F(ControleComConversa, APinStaysOnThisDeviceAndOnlyForAVisibleMessageOfTheConversation) {
    carregarCom(Json::array({contaWhats(u"whatsapp:1"_s, u"ver"_s)}));
    guardarDoCliente(u"5511"_s, u"w1"_s, agoraS());
    guardarDoCliente(u"outra"_s, u"x1"_s, agoraS());
    MensagemMsg nota = MensagemMsg::deEvento(doCliente(u"5511"_s, u"n1"_s, agoraS()));
    nota.interna = true;
    aguardar(banco()->gravarMensagem(nota, u"ana"_s));
    // Seeing is enough to pin: it changes nothing anyone else sees.
    ControleConversaLocal& c = controle(u"whatsapp:1"_s, u"5511"_s);
    const auto antes = servidor.servidor.pedidos().size();
    aguardar(c.fixar(u"w1"_s));
    EXPECT_EQ(guardada()->fixada_local, u"w1");
    EXPECT_EQ(aguardar(c.ler(5))->fixada->id, u"w1");
    for (const QString& id : {u"x1"_s, u"n1"_s, u"nenhuma"_s})
        EXPECT_EQ(falhaDoControle(c.fixar(id)), u"Mensagem indisponível para fixar.") << id.toStdString();
    EXPECT_EQ(guardada()->fixada_local, u"w1");
    aguardar(c.fixar(QString()));
    EXPECT_TRUE(guardada()->fixada_local.isEmpty());
    EXPECT_EQ(servidor.servidor.pedidos().size(), antes);

    conta.trocar(u"bia"_s);
    EXPECT_EQ(falhaDoControle(c.fixar(u"w1"_s)), contaMudou);
    conta.trocar(u"ana"_s);
    EXPECT_TRUE(guardada()->fixada_local.isEmpty());
}

TEST_F(ControleComConversa, AReactionComesFromThePanelAndLandsOnTheStoredMessage) {
    Json caixa = contaWhats();
    caixa["recursos_mensagens"] = Json::array({"reagir"});
    carregarCom(Json::array({caixa}));
    guardarDoCliente(u"5511"_s, u"wamid.c1"_s, agoraS());
    guardarDoCliente(u"outra"_s, u"wamid.x1"_s, agoraS());
    ControleConversaLocal& c = controle(u"whatsapp:1"_s, u"5511"_s);
    const QString emoji = emojis_mensagens::secoes().first().second.first().emoji;
    aguardar(c.reagir(u"wamid.c1"_s, emoji));
    const auto reacoes = servidor.mensagens.pedidos("POST", u"/conta/whatsapp:1/conversa/5511/reacao"_s);
    ASSERT_EQ(reacoes.size(), 1);
    EXPECT_EQ(json::ler(reacoes[0].corpo).value("alvo", ""), "wamid.c1");
    EXPECT_EQ(aguardar(banco()->mensagem(u"whatsapp:1"_s, u"wamid.c1"_s))->minha_reacao, emoji);

    EXPECT_EQ(falhaDoControle(c.reagir(u"wamid.c1"_s, u"x"_s)), u"reacao_invalida");
    EXPECT_EQ(falhaDoControle(c.reagir(u"wamid.c1"_s, emoji + emoji)), u"reacao_invalida");
    EXPECT_EQ(falhaDoControle(c.reagir(u"wamid.x1"_s, emoji)), u"Não foi possível salvar");
    EXPECT_EQ(servidor.mensagens.pedidos("POST", u"/conta/whatsapp:1/conversa/5511/reacao"_s).size(), 1);
    // The server refuses it: the stored message keeps its reaction.
    servidor.mensagens.reacaoOk = false;
    EXPECT_NE(falhaDoControle(c.reagir(u"wamid.c1"_s, QString())), u"(sem falha)");
    EXPECT_EQ(aguardar(banco()->mensagem(u"whatsapp:1"_s, u"wamid.c1"_s))->minha_reacao, emoji);

    // The answer comes back after another account signed in: nothing is recorded.
    servidor.mensagens.reacaoOk = true;
    servidor.servidor.roteirizar("POST", rotaDaConversa(u"/reacao"_s), [this](const apoio::PedidoGravado&) {
        conta.trocar(u"bia"_s);
        return apoio::Roteiro::json(200, R"({"ok":true})");
    });
    EXPECT_EQ(falhaDoControle(c.reagir(u"wamid.c1"_s, QString())), contaMudou);
    conta.trocar(u"ana"_s);
    EXPECT_EQ(aguardar(banco()->mensagem(u"whatsapp:1"_s, u"wamid.c1"_s))->minha_reacao, emoji);
}

TEST_F(ControleComConversa, TheAiReadsTheNewestMessagesToSuggestAndSummarise) {
    carregarCom(Json::array(
        {contaWhats(),
         Json{{"id", "site:cw.2.3"}, {"canal", "site"}, {"bridge_chatwoot", true}, {"papel", "dono"}},
         contaWhats(u"whatsapp:2"_s, u"ver"_s)}));
    for (int i = 1; i <= 45; ++i)
        guardarDoCliente(u"5511"_s, u"w"_s + QString::number(i), agoraS() - 100 + i);
    MensagemMsg nota = MensagemMsg::deEvento(doCliente(u"5511"_s, u"nota"_s, agoraS()));
    nota.interna = true;
    nota.texto = u"só para a equipe"_s;
    aguardar(banco()->gravarMensagem(nota, u"ana"_s));
    servidor.servidor.roteirizar(
        "POST", apoio::MensagensDaConta::prefixo() + u"/ia/sugerir"_s,
        apoio::Roteiro::json(200, R"({"sugestoes":["  Posso ajudar? ","",null,"   ",7,"Claro!"]})"));
    servidor.servidor.roteirizar("POST", apoio::MensagensDaConta::prefixo() + u"/ia/resumir"_s,
                                 apoio::Roteiro::json(200, R"({"resumo":"Pediu o horário."})"));
    ControleConversaLocal& c = controle(u"whatsapp:1"_s, u"5511"_s);
    EXPECT_EQ(aguardar(c.sugerir()), (QStringList{u"Posso ajudar?"_s, u"7"_s, u"Claro!"_s}));
    const auto pedidos = servidor.mensagens.pedidos("POST", u"/ia/sugerir"_s);
    ASSERT_EQ(pedidos.size(), 1);
    const Json corpo = json::ler(pedidos[0].corpo);
    EXPECT_EQ(corpo.value("conta", ""), "whatsapp:1");
    ASSERT_TRUE(corpo["trecho"].is_array());
    // The newest 40, the team's note left out, oldest first.
    ASSERT_EQ(corpo["trecho"].size(), 39u);
    EXPECT_EQ(corpo["trecho"].back(), (Json{{"minha", false}, {"autor", "visitante"}, {"texto", "oi"}}));
    EXPECT_EQ(aguardar(c.resumir()), u"Pediu o horário.");
    EXPECT_EQ(json::ler(servidor.mensagens.pedidos("POST", u"/ia/resumir"_s)[0].corpo)["trecho"].size(), 45u);

    // Not for a bridged website chat, nor for who only sees, nor without the conversation.
    const auto antes = servidor.servidor.pedidos().size();
    EXPECT_EQ(falhaDoControle(controle(u"site:cw.2.3"_s).sugerir()), u"Não foi possível salvar");
    EXPECT_EQ(falhaDoControle(controle(u"whatsapp:2"_s, u"5511"_s).resumir()), u"Não foi possível salvar");
    EXPECT_EQ(falhaDoControle(controle(u"whatsapp:1"_s, u"nova"_s).sugerir()), u"Não foi possível salvar");
    EXPECT_EQ(servidor.servidor.pedidos().size(), antes);

    // Suggestions that arrive after another account signed in are dropped.
    servidor.servidor.roteirizar("POST", apoio::MensagensDaConta::prefixo() + u"/ia/sugerir"_s,
                                 [this](const apoio::PedidoGravado&) {
                                     conta.trocar(u"bia"_s);
                                     return apoio::Roteiro::json(200, R"({"sugestoes":["tarde"]})");
                                 });
    EXPECT_EQ(falhaDoControle(c.sugerir()), contaMudou);
}

TEST_F(ControleComConversa, ANoteMentionsOnlyPeopleTheServerOffers) {
    carregarCom(Json::array({contaWhats()}));
    // Two days since the customer wrote: a note needs no open window.
    guardarDoCliente(u"5511"_s, u"w1"_s, agoraS() - 2 * 86'400);
    ControleConversaLocal& c = controle(u"whatsapp:1"_s, u"5511"_s);
    const QString simples = rotaDaConversa(u"/nota"_s);
    const QString comMencoes =
        apoio::MensagensDaConta::prefixo() + u"/atendimento/conta/whatsapp:1/conversa/5511/nota"_s;
    const QByteArray nota =
        R"({"nota":{"id":"nota-1","conta":"whatsapp:1","conversa":"5511","ts":1700000000,)"
        R"("origem":"app","texto":"ver amanhã"}})";
    servidor.servidor.roteirizar("POST", simples, apoio::Roteiro::json(200, nota));
    servidor.servidor.roteirizar("POST", comMencoes, apoio::Roteiro::json(200, R"({"ok":true})"));
    responderPessoas(Json::array({Json{{"id", "bia"}}, Json{{"id", 7}}, Json{{"nome", "sem id"}}}));

    const EnvioDaConversa envio = aguardar(c.enviarNota(u"ver amanhã"_s, {}));
    ASSERT_TRUE(envio.mensagem);
    EXPECT_TRUE(envio.mensagem->minha);
    const auto guardadaNota = aguardar(banco()->mensagem(u"whatsapp:1"_s, u"nota-1"_s));
    ASSERT_TRUE(guardadaNota);
    const auto simplesFeitos = servidor.mensagens.pedidos("POST", u"/conta/whatsapp:1/conversa/5511/nota"_s);
    ASSERT_EQ(simplesFeitos.size(), 1);
    EXPECT_EQ(simplesFeitos[0].alvo, "/v1/zu/mensagens/conta/whatsapp%3A1/conversa/5511/nota");
    EXPECT_EQ(json::ler(simplesFeitos[0].corpo), (Json{{"texto", "ver amanhã"}, {"aparelho", "aparelho-1"}}));

    const EnvioDaConversa semMensagem = aguardar(c.enviarNota(u"olhem isto"_s, {u"bia"_s, u"7"_s}));
    EXPECT_FALSE(semMensagem.mensagem);
    const auto comFeitos =
        servidor.mensagens.pedidos("POST", u"/atendimento/conta/whatsapp:1/conversa/5511/nota"_s);
    ASSERT_EQ(comFeitos.size(), 1);
    EXPECT_EQ(json::ler(comFeitos[0].corpo)["mencoes"], Json::array({"bia", "7"}));

    const auto antes = servidor.servidor.pedidos().size();
    EXPECT_EQ(falhaDoControle(c.enviarNota(u"  "_s, {})), u"texto_vazio");
    EXPECT_EQ(falhaDoControle(c.enviarNota(u"oi"_s, {u"bia"_s, u"bia"_s})), u"mencoes_invalidas");
    QStringList muitas;
    for (int i = 0; i < 129; ++i)
        muitas << u"p"_s + QString::number(i);
    EXPECT_EQ(falhaDoControle(c.enviarNota(u"oi"_s, muitas)), u"mencoes_invalidas");
    EXPECT_EQ(servidor.servidor.pedidos().size(), antes);
    EXPECT_EQ(falhaDoControle(c.enviarNota(u"oi"_s, {u"estranho"_s})), u"pessoa_nao_oferecida");
    EXPECT_EQ(
        servidor.mensagens.pedidos("POST", u"/atendimento/conta/whatsapp:1/conversa/5511/nota"_s).size(), 1);

    // A note the server says belongs to another conversation is not stored here; an answer
    // that is neither a note nor "ok" is no success.
    servidor.servidor.roteirizar(
        "POST", simples,
        apoio::Roteiro::json(
            200, R"({"nota":{"id":"nota-2","conta":"whatsapp:1","conversa":"outra","ts":1,"texto":"x"}})"));
    EXPECT_EQ(falhaDoControle(c.enviarNota(u"x"_s, {})), u"Não foi possível salvar");
    EXPECT_FALSE(aguardar(banco()->mensagem(u"whatsapp:1"_s, u"nota-2"_s)));
    servidor.servidor.roteirizar("POST", simples, apoio::Roteiro::json(200, R"({"ok":false})"));
    EXPECT_EQ(falhaDoControle(c.enviarNota(u"x"_s, {})), u"Não foi possível salvar");

    // Taken by the server after another account signed in: not stored anywhere.
    servidor.servidor.roteirizar("POST", simples, [&](const apoio::PedidoGravado&) {
        conta.trocar(u"bia"_s);
        return apoio::Roteiro::json(200, QByteArray(nota).replace("nota-1", "nota-3"));
    });
    EXPECT_EQ(falhaDoControle(c.enviarNota(u"ver amanhã"_s, {})), contaMudou);
    conta.trocar(u"ana"_s);
    EXPECT_FALSE(aguardar(banco()->mensagem(u"whatsapp:1"_s, u"nota-3"_s)));
}

TEST_F(ControleComConversa, AnAttachmentGoesOutWithinTheChannelsRulesAndIsKeptOnTheDevice) {
    carregarCom(Json::array({contaWhats(), Json{{"id", "line:1"}, {"canal", "line"}, {"papel", "dono"}}}));
    guardarDoCliente(u"5511"_s, u"w1"_s, agoraS());
    aguardar(banco()->gravarMensagem(
        MensagemMsg::deEvento(evento(
            u"msg"_s, u"l1"_s, Json{{"id", "m1"}, {"ts", agoraS()}, {"origem", "webhook"}, {"texto", "oi"}},
            u"line:1"_s)),
        u"ana"_s));
    ControleConversaLocal& c = controle(u"whatsapp:1"_s, u"5511"_s);
    const QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    const EnvioDaConversa envio =
        aguardar(c.enviarAnexo(bytes, u"a foto"_s, u"image/png"_s, u"foto.png"_s, false));
    ASSERT_TRUE(envio.mensagem);
    ASSERT_FALSE(envio.mensagem->midia_id.isEmpty());
    ASSERT_EQ(servidor.mensagens.anexosRecebidos.size(), 1);
    EXPECT_EQ(servidor.mensagens.anexosRecebidos[0], bytes);
    EXPECT_EQ(aguardar(midia_mensagens::lerMidiaDoAparelho(banco()->chaveDaMidia(), u"whatsapp:1"_s,
                                                           envio.mensagem->midia_id)),
              std::optional<QByteArray>(bytes));
    EXPECT_TRUE(aguardar(banco()->mensagem(u"whatsapp:1"_s, envio.mensagem->id)));

    // Empty, one byte over 16 MiB, or a channel that takes no attachments: refused before any
    // byte leaves.
    const QString recusa = u"Este canal não permite anexos."_s;
    EXPECT_EQ(falhaDoControle(c.enviarAnexo({}, {}, u"image/png"_s, u"a.png"_s, false)), recusa);
    EXPECT_EQ(falhaDoControle(c.enviarAnexo(QByteArray(Mensageiro::kMaiorAnexo + 1, 'x'), {}, u"image/png"_s,
                                            u"a.png"_s, false)),
              recusa);
    EXPECT_EQ(falhaDoControle(
                  controle(u"line:1"_s, u"l1"_s).enviarAnexo(bytes, {}, u"image/png"_s, u"a.png"_s, false)),
              recusa);
    EXPECT_EQ(servidor.mensagens.anexosRecebidos.size(), 1);

    // An answer naming another conversation is not kept, neither as a message nor as a medium.
    servidor.servidor.roteirizar(
        "POST", rotaDaConversa(u"/anexo"_s),
        apoio::Roteiro::json(200,
                             R"({"mensagem":{"id":"wamid.f","conta":"whatsapp:1","conversa":"outra","ts":1,)"
                             R"("tipo":"image","midia":{"id":"midia-forjada","mime":"image/png"}}})"));
    EXPECT_EQ(falhaDoControle(c.enviarAnexo(bytes, {}, u"image/png"_s, u"a.png"_s, false)),
              u"Não foi possível salvar");
    EXPECT_FALSE(aguardar(
        midia_mensagens::lerMidiaDoAparelho(banco()->chaveDaMidia(), u"whatsapp:1"_s, u"midia-forjada"_s)));
    EXPECT_FALSE(aguardar(banco()->mensagem(u"whatsapp:1"_s, u"wamid.f"_s)));
}

TEST_F(ControleComConversa, TemplatesAreOfferedOnceAndFilledWithTheValuesAsWritten) {
    carregarCom(Json::array({contaWhats(), contaWhats(u"whatsapp:2"_s, u"ver"_s)}));
    // The 24-hour window closed long ago: a template still goes out.
    guardarDoCliente(u"5511"_s, u"w1"_s, agoraS() - 30 * 86'400);
    Json modelos = Json::array({Json{{"nome", "boas_vindas"},
                                     {"idioma", "pt_BR"},
                                     {"texto", "Olá {{1}}, pedido {{ 2 }} e {{1}}."},
                                     {"variaveis", 2},
                                     {"suportado", true}},
                                Json{{"nome", "antigo"}, {"texto", "x"}, {"variaveis", 0}}});
    for (int i = 0; i < 200; ++i)
        modelos.push_back(Json{{"nome", "m" + std::to_string(i)}, {"suportado", true}});
    servidor.mensagens.modelos.insert(u"whatsapp:1"_s,
                                      Json{{"aviso", "Só modelos aprovados."}, {"modelos", modelos}});
    ControleConversaLocal& c = controle(u"whatsapp:1"_s, u"5511"_s);
    const CatalogoModelosDaConversa catalogo = aguardar(c.carregarModelos());
    EXPECT_EQ(catalogo.aviso, u"Só modelos aprovados.");
    ASSERT_EQ(catalogo.modelos.size(), 128);
    const ModeloDaConversa& boas = catalogo.modelos[0];
    EXPECT_EQ(boas.nome, u"boas_vindas");
    EXPECT_EQ(boas.variaveis, 2);
    EXPECT_TRUE(boas.suportado);
    EXPECT_FALSE(catalogo.modelos[1].suportado);

    EXPECT_EQ(falhaDoControle(c.enviarModelo(boas.capacidade, {u"Ana"_s})), u"Não foi possível salvar");
    EXPECT_EQ(falhaDoControle(c.enviarModelo(boas.capacidade, {u"Ana"_s, u"  "_s})),
              u"Não foi possível salvar");
    EXPECT_EQ(falhaDoControle(c.enviarModelo(catalogo.modelos[1].capacidade, {})),
              u"Não foi possível salvar");
    EXPECT_EQ(falhaDoControle(c.enviarModelo(u"inventada"_s, {})), u"opcao_nao_oferecida");
    EXPECT_TRUE(servidor.mensagens.pedidos("POST", u"/conta/whatsapp:1/conversa/5511/modelo"_s).isEmpty());

    // "$1" and "\\1" in a value are text, not a replacement pattern.
    const EnvioDaConversa envio = aguardar(c.enviarModelo(boas.capacidade, {u" Ana $1 "_s, u"\\1"_s}));
    ASSERT_TRUE(envio.mensagem);
    const auto enviados = servidor.mensagens.pedidos("POST", u"/conta/whatsapp:1/conversa/5511/modelo"_s);
    ASSERT_EQ(enviados.size(), 1);
    const Json corpo = json::ler(enviados[0].corpo);
    EXPECT_EQ(corpo.value("previa", ""), "Olá Ana $1, pedido \\1 e Ana $1.");
    EXPECT_EQ(corpo.value("nome", ""), "boas_vindas");
    EXPECT_EQ(corpo["variaveis"], Json::array({"Ana $1", "\\1"}));
    // An offer serves one send; after 120 s none is left.
    EXPECT_EQ(falhaDoControle(c.enviarModelo(boas.capacidade, {u"Ana"_s, u"1"_s})), u"opcao_nao_oferecida");
    // The template is filled in one pass: a value holding a later placeholder stays as typed.
    const QString outra = aguardar(c.carregarModelos()).modelos[0].capacidade;
    aguardar(c.enviarModelo(outra, {u"{{2}}"_s, u"{{ 1 }}"_s}));
    const auto segunda = servidor.mensagens.pedidos("POST", u"/conta/whatsapp:1/conversa/5511/modelo"_s);
    ASSERT_EQ(segunda.size(), 2);
    EXPECT_EQ(json::ler(segunda[1].corpo).value("previa", ""), "Olá {{2}}, pedido {{ 1 }} e {{2}}.");
    relogio::RelogioManual::atual()->avancar(121'000);
    EXPECT_EQ(falhaDoControle(c.enviarModelo(catalogo.modelos[2].capacidade, {})), u"opcao_expirada");
    EXPECT_EQ(falhaDoControle(c.enviarModelo(catalogo.modelos[3].capacidade, {})), u"opcao_expirada");

    // Who only sees gets no templates.
    EXPECT_EQ(falhaDoControle(controle(u"whatsapp:2"_s, u"5511"_s).carregarModelos()),
              u"Não foi possível salvar");
    conta.trocar(u"bia"_s);
    EXPECT_EQ(falhaDoControle(c.carregarModelos()), contaMudou);
}

TEST_F(ControleComConversa, AMediumIsFetchedOnceAndSavedUnderASafeNameInsideTheMessagingFolder) {
    carregarCom(Json::array({contaWhats()}));
    const auto comMidia = [&](const QString& id, const QString& midia, bool interna) {
        MensagemMsg m = MensagemMsg::deEvento(evento(
            u"msg"_s, u"5511"_s,
            Json{{"id", json::js(id)},
                 {"ts", agoraS()},
                 {"origem", "webhook"},
                 {"tipo", "image"},
                 {"midia",
                  Json{{"id", json::js(midia)}, {"mime", "image/png"}, {"nome", "../../.ssh/id_rsa"}}}}));
        m.interna = interna;
        aguardar(banco()->gravarMensagem(m, u"ana"_s));
    };
    comMidia(u"f1"_s, u"midia-a"_s, false);
    comMidia(u"f2"_s, u"midia-b"_s, true);
    guardarDoCliente(u"5511"_s, u"w1"_s, agoraS());
    const QByteArray bytes("imagem", 6);
    servidor.mensagens.midias.insert(u"midia-a"_s, bytes);
    ControleConversaLocal& c = controle(u"whatsapp:1"_s, u"5511"_s);
    EXPECT_EQ(aguardar(c.obterMidia(u"f1"_s)), bytes);
    EXPECT_EQ(aguardar(c.obterMidia(u"f1"_s)), bytes);
    EXPECT_EQ(servidor.mensagens.pedidos("GET", u"/conta/whatsapp:1/midia"_s).size(), 1);

    const QString caminho = aguardar(c.arquivoParaSistema(u"f1"_s));
    EXPECT_TRUE(caminho.startsWith(QDir(BancoMensagens::pasta()).absolutePath() + u"/"_s))
        << caminho.toStdString();
    EXPECT_TRUE(caminho.endsWith(u"--id_rsa"_s)) << caminho.toStdString();
    QFile arquivo(caminho);
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    EXPECT_EQ(arquivo.readAll(), bytes);
    EXPECT_EQ(aguardar(c.arquivoParaSistema(u"f1"_s)), caminho);

    // No medium, a team note, another conversation's message: nothing to hand out.
    for (const QString& id : {u"w1"_s, u"f2"_s, u"nenhuma"_s})
        EXPECT_EQ(falhaDoControle(c.obterMidia(id)), u"Não foi possível salvar") << id.toStdString();

    // A download that ends after another account signed in is neither handed out nor cached.
    comMidia(u"f3"_s, u"midia-c"_s, false);
    servidor.servidor.roteirizar("GET", apoio::MensagensDaConta::prefixo() + u"/conta/whatsapp:1/midia"_s,
                                 [this](const apoio::PedidoGravado&) {
                                     conta.trocar(u"bia"_s);
                                     apoio::Roteiro r;
                                     r.tipo = "application/octet-stream";
                                     r.corpo = "tarde";
                                     return r;
                                 });
    EXPECT_EQ(falhaDoControle(c.obterMidia(u"f3"_s)), contaMudou);
    EXPECT_FALSE(aguardar(
        midia_mensagens::lerMidiaDoAparelho(banco()->chaveDaMidia(), u"whatsapp:1"_s, u"midia-c"_s)));
}

TEST_F(ControleComConversa, TypingTakesOnlyItsTwoStatesFromWhoMayReply) {
    carregarCom(Json::array({contaWhats(), contaWhats(u"whatsapp:2"_s, u"ver"_s)}));
    ControleConversaLocal& c = controle(u"whatsapp:1"_s, u"5511"_s);
    EXPECT_THROW(c.digitando(true, u"pensando"_s), ErroDeArgumento);
    c.digitando(true, u"gravando"_s);
    c.digitando(false);
    // Who only sees publishes nothing, whatever it says.
    EXPECT_NO_THROW(controle(u"whatsapp:2"_s, u"5511"_s).digitando(true, u"pensando"_s));
}

TEST_F(ControleComConversa, AMessageIsForwardedOnlyToAConversationOfferedForIt) {
    const auto messenger = [](const char* id, const char* papel) {
        return Json{{"id", id}, {"canal", "messenger"}, {"apelido", id}, {"papel", papel}};
    };
    carregarCom(Json::array({messenger("messenger:1", "dono"), messenger("messenger:2", "responder"),
                             messenger("messenger:3", "ver")}));
    const auto guardar = [&](const char* conta, const char* conversa, const char* id, qint64 ts) {
        aguardar(banco()->gravarMensagem(
            MensagemMsg::deEvento(
                evento(u"msg"_s, QString::fromUtf8(conversa),
                       Json{{"id", id}, {"ts", ts}, {"origem", "webhook"}, {"texto", "oi"}, {"nome", id}},
                       QString::fromUtf8(conta))),
            u"ana"_s));
    };
    guardar("messenger:1", "p1", "m1", agoraS() - 50);
    guardar("messenger:1", "p1", "m2", agoraS() - 40);
    guardar("messenger:1", "p1b", "m3", agoraS() - 30);
    guardar("messenger:2", "p2", "m4", agoraS() - 20);
    guardar("messenger:2", "velha", "m5", agoraS() - 3 * 86'400);
    guardar("messenger:3", "p3", "m6", agoraS() - 10);
    ControleConversaLocal& c = controle(u"messenger:1"_s, u"p1"_s);

    const QList<DestinoDaConversa> destinos = aguardar(c.destinosEncaminhamento(u"m1"_s));
    // Newest first; not the conversation itself, not one whose window closed, not one of an
    // account the person only sees.
    ASSERT_EQ(destinos.size(), 2);
    EXPECT_EQ(destinos[0].origem, u"messenger:2");
    EXPECT_EQ(destinos[1].origem, u"messenger:1");

    const EnvioDaConversa envio = aguardar(c.encaminhar(u"m1"_s, destinos[0].capacidade));
    ASSERT_TRUE(envio.mensagem);
    EXPECT_EQ(envio.mensagem->conta_id, u"messenger:2");
    EXPECT_EQ(envio.mensagem->conversa_id, u"p2");
    EXPECT_TRUE(aguardar(banco()->mensagem(u"messenger:2"_s, envio.mensagem->id)));
    const auto enviados = servidor.mensagens.pedidos("POST", u"/conta/messenger:2/conversa/p2/texto"_s);
    ASSERT_EQ(enviados.size(), 1);
    EXPECT_EQ(json::ler(enviados[0].corpo).value("texto", ""), "oi");

    // Spent once; offered for another message; made up.
    EXPECT_EQ(falhaDoControle(c.encaminhar(u"m1"_s, destinos[0].capacidade)), u"opcao_nao_oferecida");
    EXPECT_EQ(falhaDoControle(c.encaminhar(u"m2"_s, destinos[1].capacidade)), u"destino_nao_oferecido");
    EXPECT_EQ(falhaDoControle(c.encaminhar(u"m1"_s, u"inventada"_s)), u"opcao_nao_oferecida");

    // The server answers with a message of another conversation: nothing is stored.
    servidor.servidor.roteirizar(
        "POST", apoio::MensagensDaConta::prefixo() + u"/conta/messenger:1/conversa/p1b/texto"_s,
        apoio::Roteiro::json(200,
                             R"({"mensagem":{"id":"forjada","conta":"messenger:1","conversa":"p1","ts":1,)"
                             R"("minha":true,"origem":"app","texto":"oi"}})"));
    EXPECT_EQ(falhaDoControle(c.encaminhar(u"m1"_s, destinos[1].capacidade)), u"Não foi possível salvar");
    EXPECT_FALSE(aguardar(banco()->mensagem(u"messenger:1"_s, u"forjada"_s)));

    // After 120 s every offer is gone.
    const QList<DestinoDaConversa> outra = aguardar(c.destinosEncaminhamento(u"m2"_s));
    ASSERT_FALSE(outra.isEmpty());
    relogio::RelogioManual::atual()->avancar(121'000);
    EXPECT_EQ(falhaDoControle(c.encaminhar(u"m2"_s, outra[0].capacidade)), u"opcao_expirada");
    EXPECT_EQ(servidor.mensagens.pedidos("POST", u"/conta/messenger:2/conversa/p2/texto"_s).size(), 1);
}

TEST_F(ControleComConversa, RefreshingTheInboxDropsAControllerWhoseAccountIsGone) {
    carregarCom(Json::array({contaWhats(), contaSite(siteProprio)}));
    ControleConversaLocal& c = controle(u"whatsapp:1"_s, u"5511"_s);
    aguardar(c.atualizarCaixa());
    EXPECT_TRUE(c.atual());
    servidor.mensagens.contas = Json::array({contaSite(siteProprio)});
    EXPECT_EQ(falhaDoControle(c.atualizarCaixa()), u"Não foi possível salvar");
    EXPECT_FALSE(c.atual());

    // The website chat's own state is read only for the site service's chats.
    const auto antes = servidor.servidor.pedidos().size();
    aguardar(controle(u"whatsapp:1"_s).lerEstadoSite());
    EXPECT_EQ(servidor.servidor.pedidos().size(), antes);
    servidor.servidor.roteirizar(
        "GET", apoio::MensagensDaConta::prefixo() + u"/site/w0123456789abcdef/conversa/c 1/2"_s,
        apoio::Roteiro::json(200, json::bytes(Json{{"conversa", Json{{"conta", json::js(siteProprio)},
                                                                     {"conversa", "outra"}}}})));
    EXPECT_EQ(falhaDoControle(controle(siteProprio).lerEstadoSite()), u"Não foi possível salvar");
}

TEST_F(ControleLocal, LabelsAreTrimmedAndGoWhereTheChatKeepsThem) {
    carregarCom(Json::array({contaSite(siteProprio), contaWhats()}));
    responderSite(u"w0123456789abcdef"_s, u"c 1/2"_s,
                  Json{{"conta", json::js(siteProprio)}, {"conversa", "c 1/2"}});
    aguardar(controle(siteProprio).etiquetar({u" vip "_s, u"  "_s, u"novo"_s}));
    const auto site = servidor.mensagens.pedidos("POST", u"/site/w0123456789abcdef/conversa/c 1/2"_s);
    ASSERT_EQ(site.size(), 1);
    EXPECT_EQ(json::ler(site[0].corpo), (Json{{"acao", "etiquetas"}, {"etiquetas", {"vip", "novo"}}}));
    aguardar(controle(u"whatsapp:1"_s, u"5511"_s).etiquetar({u"\tvip"_s, QString(), u"novo "_s}));
    const auto atendente =
        servidor.mensagens.pedidos("PUT", u"/atendente/conta/whatsapp:1/conversa/5511/etiquetas"_s);
    ASSERT_EQ(atendente.size(), 1);
    EXPECT_EQ(json::ler(atendente[0].corpo), (Json{{"etiquetas", {"vip", "novo"}}}));
}

TEST_F(ControleLocal, AWebsiteChatIsTransferredOnlyToATargetItWasOffered) {
    carregarCom(Json::array({contaSite(siteProprio), contaWhats()}));
    ControleConversaLocal& c = controle(siteProprio);
    Json pessoas =
        Json::array({Json{{"user_id", 7}, {"nome", "Sete"}, {"papel", "responder"}},
                     Json{{"id", "olho"}, {"papel", "ver"}}, Json{{"id", Json::array()}, {"papel", "dono"}}});
    Json departamentos = Json::array({Json{{"id", "vendas"}, {"name", "Vendas"}}, Json("não é mapa")});
    for (int i = 0; i < 200; ++i)
        departamentos.push_back(Json{{"id", "d" + std::to_string(i)}});
    servidor.servidor.roteirizar(
        "GET", apoio::MensagensDaConta::prefixo() + u"/site/w0123456789abcdef/transferencias"_s,
        apoio::Roteiro::json(
            200, json::bytes(Json{{"departamentos", Json::array({departamentos[0], departamentos[1]})},
                                  {"pessoas", pessoas},
                                  {"agentes", Json::array({Json{{"id", "ia-1"}, {"nome", "Robô"}}})}})));
    const QList<TransferenciaDaConversa> lista = aguardar(c.transferenciasSite());
    ASSERT_EQ(lista.size(), 3);
    EXPECT_EQ(lista[0].nome, u"Vendas");
    EXPECT_EQ(lista[0].tipo, TipoTransferenciaConversa::departamento);
    EXPECT_EQ(lista[1].nome, u"Sete");
    EXPECT_EQ(lista[1].tipo, TipoTransferenciaConversa::pessoa);
    EXPECT_EQ(lista[2].tipo, TipoTransferenciaConversa::agente);

    responderSite(u"w0123456789abcdef"_s, u"c 1/2"_s,
                  Json{{"conta", json::js(siteProprio)}, {"conversa", "c 1/2"}});
    aguardar(c.transferirSite(lista[1].capacidade));
    const auto acoes = servidor.mensagens.pedidos("POST", u"/site/w0123456789abcdef/conversa/c 1/2"_s);
    ASSERT_EQ(acoes.size(), 1);
    EXPECT_EQ(json::ler(acoes[0].corpo), (Json{{"acao", "transferir"}, {"pessoa", 7}}));
    EXPECT_EQ(falhaDoControle(c.transferirSite(lista[1].capacidade)), u"opcao_nao_oferecida");
    EXPECT_EQ(falhaDoControle(c.transferirSite(u"inventada"_s)), u"opcao_nao_oferecida");
    relogio::RelogioManual::atual()->avancar(121'000);
    EXPECT_EQ(falhaDoControle(c.transferirSite(lista[0].capacidade)), u"opcao_expirada");
    EXPECT_EQ(falhaDoControle(c.transferirSite(lista[2].capacidade)), u"opcao_expirada");
    EXPECT_EQ(servidor.mensagens.pedidos("POST", u"/site/w0123456789abcdef/conversa/c 1/2"_s).size(), 1);

    // At most 128 offers; none for a chat that is not the site service's own.
    servidor.servidor.roteirizar(
        "GET", apoio::MensagensDaConta::prefixo() + u"/site/w0123456789abcdef/transferencias"_s,
        apoio::Roteiro::json(200, json::bytes(Json{{"departamentos", departamentos}})));
    EXPECT_EQ(aguardar(c.transferenciasSite()).size(), 128);
    EXPECT_EQ(falhaDoControle(controle(u"whatsapp:1"_s).transferenciasSite()), u"Não foi possível salvar");
    // Offers that arrive after another account signed in are dropped.
    servidor.servidor.roteirizar(
        "GET", apoio::MensagensDaConta::prefixo() + u"/site/w0123456789abcdef/transferencias"_s,
        [this](const apoio::PedidoGravado&) {
            conta.trocar(u"bia"_s);
            return apoio::Roteiro::json(200, R"({"agentes":[{"id":"x"}]})");
        });
    EXPECT_EQ(falhaDoControle(c.transferenciasSite()), contaMudou);
}

namespace {

Json retratoDeAtendimento() {
    return Json{
        {"config", Json{{"equipes", Json::array({Json{{"id", "t1"}}})},
                        {"csat_canais", Json::array({"whatsapp"})},
                        {"segredo", "fica"}}},
        {"pode_administrar", true},
        {"conversas", Json::array({Json{{"id", "5511"}, {"estado", "aberta"}}, Json{{"id", "outra"}}})},
        {"respostas", Json::array({Json{{"id", "r1"}, {"atalho", "oi"}}})},
        {"macros", Json::array({Json{{"id", "m1"}}})},
        {"etiquetas", Json::array({Json{{"id", 3}}, Json{{"id", "vip"}}})},
        {"artigos", Json::array({1, 2})}};
}

class AtendimentoLocal : public ControleLocal {
protected:
    QString rota(const QString& resto = {}) const {
        return apoio::MensagensDaConta::prefixo() + u"/atendimento/conta/whatsapp:1"_s + resto;
    }
    AtendimentoConversaLocal& porta(ControleConversaLocal& c) {
        servidor.servidor.roteirizar("GET", rota(),
                                     apoio::Roteiro::json(200, json::bytes(retratoDeAtendimento())));
        responderPessoas(Json::array({Json{{"id", 9}, {"name", "Nove"}}, Json{{"id", ""}}, Json("x")}));
        auto* p = qobject_cast<AtendimentoConversaLocal*>(c.atendimento());
        EXPECT_TRUE(p);
        aguardar(p->carregar());
        return *p;
    }
};

} // namespace

TEST_F(AtendimentoLocal, TheSnapshotIsNarrowedToTheConversationAndOnlyOfferedChoicesGoOut) {
    carregarCom(Json::array({contaWhats()}));
    ControleConversaLocal& c = controle(u"whatsapp:1"_s, u"5511"_s);
    AtendimentoConversaLocal& p = porta(c);
    EXPECT_EQ(c.atendimento(), &p);
    const auto r = p.retrato();
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)["conversas"], Json::array({Json{{"id", "5511"}, {"estado", "aberta"}}}));
    EXPECT_FALSE((*r)["config"].contains("segredo"));
    EXPECT_FALSE(r->contains("artigos"));
    ASSERT_EQ(p.pessoas().size(), 1);
    EXPECT_EQ(p.pessoas()[0].id, u"9");
    EXPECT_EQ(p.pessoas()[0].nome, u"Nove");

    servidor.servidor.roteirizar("POST", rota(u"/conversa/5511/resposta"_s),
                                 apoio::Roteiro::json(200, "{\"ok\":true}"));
    servidor.servidor.roteirizar("POST", rota(u"/conversa/5511/macro"_s),
                                 apoio::Roteiro::json(200, "{\"ok\":true}"));
    const QString chave = u"0123456789abcdef01234567"_s;
    aguardar(p.enviarResposta(u"r1"_s, chave));
    aguardar(p.aplicarMacro(u"m1"_s, chave));
    EXPECT_EQ(json::ler(servidor.mensagens
                            .pedidos("POST", u"/atendimento/conta/whatsapp:1/conversa/5511/resposta"_s)[0]
                            .corpo),
              (Json{{"id", "r1"}, {"chave", json::js(chave)}}));
    EXPECT_EQ(
        servidor.mensagens.pedidos("POST", u"/atendimento/conta/whatsapp:1/conversa/5511/macro"_s).size(), 1);
    const auto antes = servidor.servidor.pedidos().size();
    for (const auto& [id, k] : {std::pair{u"r1"_s, chave.left(23)}, std::pair{u"r1"_s, chave.toUpper()},
                                std::pair{u"r2"_s, chave}, std::pair{u"m1"_s, chave}})
        EXPECT_EQ(falhaDoControle(p.enviarResposta(id, k)), u"recurso_nao_oferecido");
    EXPECT_EQ(falhaDoControle(p.etiquetas({u"3"_s, u"outra"_s})), u"etiqueta_nao_oferecida");
    EXPECT_EQ(falhaDoControle(p.equipe(u"t2"_s)), u"equipe_nao_oferecida");
    EXPECT_EQ(falhaDoControle(p.estado(u"aberta"_s, 5)), u"agendamento_invalido");
    EXPECT_EQ(falhaDoControle(p.registrarConsentimento(true, u" "_s, u"loja"_s)), u"consentimento_invalido");
    EXPECT_EQ(servidor.servidor.pedidos().size(), antes);

    servidor.servidor.roteirizar("PATCH", rota(u"/conversa/5511"_s),
                                 apoio::Roteiro::json(200, "{\"ok\":true}"));
    aguardar(p.etiquetas({u"3"_s, u"vip"_s}));
    EXPECT_EQ(
        json::ler(
            servidor.mensagens.pedidos("PATCH", u"/atendimento/conta/whatsapp:1/conversa/5511"_s)[0].corpo),
        (Json{{"etiquetas", {"3", "vip"}}}));
    aguardar(p.estado(u"adiada"_s, 1'700'000'500));
    EXPECT_EQ(
        json::ler(
            servidor.mensagens.pedidos("PATCH", u"/atendimento/conta/whatsapp:1/conversa/5511"_s)[1].corpo),
        (Json{{"estado", "adiada"}, {"adiar_ate", 1'700'000'500}}));
}

TEST_F(AtendimentoLocal, ThePortClosesWithTheRoleTheAccountAndTheController) {
    carregarCom(Json::array({contaWhats(u"whatsapp:1"_s, u"ver"_s)}));
    ControleConversaLocal& c = controle(u"whatsapp:1"_s, u"5511"_s);
    AtendimentoConversaLocal& p = porta(c);
    EXPECT_TRUE(p.atual());
    const auto antes = servidor.servidor.pedidos().size();
    // Seeing is not answering.
    EXPECT_EQ(falhaDoControle(p.enviarResposta(u"r1"_s, u"0123456789abcdef01234567"_s)),
              u"atendimento_encerrado");
    EXPECT_EQ(falhaDoControle(p.abrir()), u"atendimento_encerrado");
    EXPECT_EQ(servidor.servidor.pedidos().size(), antes);

    conta.trocar(u"bia"_s);
    EXPECT_FALSE(p.atual());
    EXPECT_FALSE(p.retrato());
    EXPECT_NE(falhaDoControle(p.carregar()), u"(sem falha)");
    EXPECT_EQ(servidor.servidor.pedidos().size(), antes);
    // Without a current controller there is no port to hand out.
    EXPECT_THROW(c.atendimento(), ErroDeEstado);
}
