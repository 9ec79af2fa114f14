#include "core/conta/login_social.h"

#include "apoio/servidor_simulado.h"
#include "apoio/tarefa.h"
#include "core/base/relogio.h"
#include "llm/transport.h"

#include <gtest/gtest.h>

using apoio::Roteiro;
using apoio::ServidorSimulado;

namespace {

// Runs the browser flow to its end, advancing the manual clock one poll at a time.
struct Fluxo {
    std::optional<CredencialSocial> credencial;
    std::optional<ErroLoginSocial> erro;
    qint64 duracaoMs = 0;
};

Fluxo rodar(ServidorSimulado& servidor, const QString& base, const QString& provider) {
    relogio::RelogioManual& relogio = relogio::RelogioManual::instalar();
    const qint64 inicio = relogio::agoraMs();
    Fluxo f;
    bool fim = false;
    // Captureless: the coroutine outlives the lambda object.
    auto tarefa = [](Fluxo* f, bool* fim, QString base, QString provider) -> QCoro::Task<> {
        try {
            f->credencial = co_await LoginSocial::credencial(base, provider);
        } catch (const ErroLoginSocial& e) {
            f->erro = e;
        }
        *fim = true;
    }(&f, &fim, base, provider);
    apoio::girarAte([&] { return fim || relogio.pendentes() > 0; });
    while (!fim) {
        // Each step waits for the poll that fell due to be answered and the next one armed
        // (the only timer due one interval from now, as the clock stands still meanwhile). A
        // step that lands while a poll is still in flight only moves the clock on; the flow's
        // own deadline is measured on that clock either way.
        const qsizetype antes = servidor.pedidosEm(u"/zu/social/estado"_qs).size();
        relogio.avancar(LoginSocial::kIntervaloMs);
        apoio::girarAte(
            [&] {
                return fim || (servidor.pedidosEm(u"/zu/social/estado"_qs).size() > antes &&
                               relogio.venceEm(LoginSocial::kIntervaloMs));
            },
            300);
    }
    f.duracaoMs = relogio::agoraMs() - inicio;
    relogio::RelogioManual::desinstalar();
    return f;
}

} // namespace

class LoginSocialTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoginSocial::abrirNavegador() = [this](const QUrl& url) {
            abertas.append(url);
            return navegadorAbre;
        };
    }
    void TearDown() override {
        LoginSocial::abrirNavegador() = [](const QUrl&) { return false; };
    }
    void iniciarCom(const QByteArray& corpo) {
        servidor.roteirizar("POST", u"/zu/social/iniciar"_qs, Roteiro::json(200, corpo));
    }
    ServidorSimulado servidor;
    QList<QUrl> abertas;
    bool navegadorAbre = true;
};

TEST_F(LoginSocialTest, TheBrowserFlowPollsUntilDone) {
    iniciarCom(R"({"state": "s1", "poll_key": "pk", "url": "https://contas.exemplo/consent?x=1"})");
    servidor.roteirizarEmSequencia("POST", u"/zu/social/estado"_qs,
                                   {Roteiro::json(502, "ruim"),
                                    Roteiro::json(200, R"({"status": "pending"})"),
                                    Roteiro::json(200, R"({"status": "done"})")});
    const Fluxo f = rodar(servidor, servidor.url() + u"///"_qs, u"google"_qs);
    ASSERT_TRUE(f.credencial) << (f.erro ? f.erro->message.toStdString() : "");
    EXPECT_EQ(*f.credencial, (CredencialSocial{{u"state"_qs, u"s1"_qs}, {u"poll_key"_qs, u"pk"_qs}}));
    ASSERT_EQ(abertas.size(), 1);
    EXPECT_EQ(abertas[0].toString(), u"https://contas.exemplo/consent?x=1");
    const apoio::PedidoGravado inicio = servidor.pedidosEm(u"/zu/social/iniciar"_qs).value(0);
    EXPECT_EQ(inicio.corpo, R"({"app":"lumora","provider":"google","purpose":"login"})");
    EXPECT_EQ(inicio.cabecalho("x-lumora-client"), "parlatro-zu");
    EXPECT_TRUE(inicio.cabecalho("authorization").isEmpty());
    EXPECT_EQ(servidor.pedidosEm(u"/zu/social/estado"_qs).value(0).corpo,
              R"({"poll_key":"pk","state":"s1"})");
    EXPECT_EQ(servidor.pedidosEm(u"/zu/social/estado"_qs).size(), 3);
}

TEST_F(LoginSocialTest, TheBrowserFlowEnds) {
    const QByteArray bom = R"({"state": "s", "poll_key": "p", "url": "https://contas.exemplo/c"})";
    struct Caso {
        const char* nome;
        QByteArray inicio;
        QByteArray estado;
        bool abre;
        QString kind, message;
        int paginasAbertas;
    };
    const QList<Caso> casos = {
        {"nunca pronto", bom, R"({"status": "pending"})", true, u"expired"_qs,
         u"A autorização expirou. Tente novamente."_qs, 1},
        {"expirou no servidor", bom, R"({"status": "expired"})", true, u"expired"_qs,
         u"A autorização expirou. Tente novamente."_qs, 1},
        {"erro do provedor", bom, R"({"status": "error", "message": "Negado."})", true, u"provider_error"_qs,
         u"Negado."_qs, 1},
        {"erro sem texto", bom, R"({"status": "error"})", true, u"provider_error"_qs,
         u"Não foi possível entrar."_qs, 1},
        {"sem poll_key",
         R"({"state": "s", "url": "https://contas.exemplo/c"})",
         {},
         true,
         u"start"_qs,
         u"Não consegui abrir o Google agora."_qs,
         0},
        {"url que não é https",
         R"({"state": "s", "poll_key": "p", "url": "file:///etc/passwd"})",
         {},
         true,
         u"start"_qs,
         u"Não consegui abrir o Google agora."_qs,
         0},
        {"url http",
         R"({"state": "s", "poll_key": "p", "url": "http://contas.exemplo/c"})",
         {},
         true,
         u"start"_qs,
         u"Não consegui abrir o Google agora."_qs,
         0},
        {"navegador não abre", bom, {}, false, u"navegador"_qs, u"Não consegui abrir o navegador."_qs, 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        abertas.clear();
        servidor.limparPedidos();
        navegadorAbre = c.abre;
        iniciarCom(c.inicio);
        servidor.roteirizar("POST", u"/zu/social/estado"_qs, Roteiro::json(200, c.estado));
        const Fluxo f = rodar(servidor, servidor.url(), u"google"_qs);
        ASSERT_TRUE(f.erro);
        EXPECT_EQ(f.erro->kind, c.kind);
        EXPECT_EQ(f.erro->message, c.message);
        EXPECT_EQ(abertas.size(), c.paginasAbertas);
        if (qstrcmp(c.nome, "nunca pronto") == 0) {
            EXPECT_GE(f.duracaoMs, LoginSocial::kPrazoMs);
            EXPECT_LE(f.duracaoMs, LoginSocial::kPrazoMs + 5 * LoginSocial::kIntervaloMs);
        }
    }
}

TEST_F(LoginSocialTest, AppleIsNotAvailable) {
    try {
        apoio::aguardar(LoginSocial::credencial(servidor.url(), u"apple"_qs, u"link"_qs));
        ADD_FAILURE() << "não falhou";
    } catch (const ErroLoginSocial& e) {
        EXPECT_EQ(e.kind, u"apple_unavailable");
        EXPECT_EQ(e.message, u"Sign in with Apple só existe no iPhone e no iPad.");
    }
    EXPECT_TRUE(servidor.pedidos().isEmpty());
}

TEST_F(LoginSocialTest, ErrorsCarryTheServerKindAndDetails) {
    servidor.roteirizar("POST", u"/zu/auth/social"_qs,
                        Roteiro::json(401,
                                      R"({"error": {"type": "link_required", "message": "Vincule antes.",)"
                                      R"( "email": "a***@x.com", "metodos": ["senha", 3]}})"));
    const CredencialSocial cred{{u"state"_qs, u"s"_qs}, {u"poll_key"_qs, u"p"_qs}};
    try {
        apoio::aguardar(LoginSocial::entrar(servidor.url() + u"//"_qs, cred));
        ADD_FAILURE() << "não falhou";
    } catch (const ErroLoginSocial& e) {
        EXPECT_EQ(e.kind, u"link_required");
        EXPECT_EQ(e.message, u"Vincule antes.");
        EXPECT_EQ(e.details["type"], "link_required");
        EXPECT_EQ(e.emailMascarado(), u"a***@x.com");
        EXPECT_EQ(e.metodos(), (QStringList{u"senha"_qs, u"3"_qs}));
    }
    EXPECT_EQ(servidor.pedidos().last().corpo,
              R"({"poll_key":"p","state":"s","mode":"signin","accepted":false})");

    servidor.roteirizar("POST", u"/zu/auth/social"_qs, Roteiro::json(500, "<html>quebrou</html>"));
    try {
        apoio::aguardar(LoginSocial::entrar(servidor.url(), cred));
        ADD_FAILURE() << "não falhou";
    } catch (const ErroLoginSocial& e) {
        EXPECT_EQ(e.kind, u"");
        EXPECT_EQ(e.message, transport::textoHumanoDoErro(500, u"<html>quebrou</html>"_qs));
        EXPECT_TRUE(e.details.empty());
    }
}

TEST_F(LoginSocialTest, SignsInAndManagesLinks) {
    servidor.roteirizarEmSequencia(
        "POST", u"/zu/auth/social"_qs,
        {Roteiro::json(200, R"({"codigo_enviado": true})"),
         Roteiro::json(200, R"({"api_key": "zk-1", "user": {"email": "a@x.com"}})")});
    const CredencialSocial cred{{u"state"_qs, u"s"_qs}, {u"poll_key"_qs, u"p"_qs}};
    OpcoesDeEntrada opcoes;
    opcoes.criar = true;
    opcoes.aceitou = true;
    opcoes.enviarCodigo = true;
    EXPECT_FALSE(apoio::aguardar(LoginSocial::entrar(servidor.url(), cred, opcoes)));
    EXPECT_EQ(servidor.pedidos().last().corpo,
              R"({"poll_key":"p","state":"s","mode":"signup","accepted":true,"enviar_codigo":true})");
    opcoes = {};
    opcoes.senha = u"segredo"_qs;
    opcoes.codigo = u"123456"_qs;
    const auto sessao = apoio::aguardar(LoginSocial::entrar(servidor.url(), cred, opcoes));
    ASSERT_TRUE(sessao);
    EXPECT_EQ(sessao->apiKey, u"zk-1");
    EXPECT_EQ(
        servidor.pedidos().last().corpo,
        R"({"poll_key":"p","state":"s","mode":"signin","accepted":false,"senha":"segredo","codigo":"123456"})");

    const QByteArray mapa = R"({"google": {"conectado": true, "email": "a@x.com"}})";
    servidor.roteirizar("GET", u"/zu/conta/social"_qs, Roteiro::json(200, mapa));
    servidor.roteirizar("POST", u"/zu/conta/social/vincular"_qs, Roteiro::json(200, mapa));
    servidor.roteirizar("POST", u"/zu/conta/social/desvincular"_qs, Roteiro::json(200, "{}"));
    EXPECT_EQ(apoio::aguardar(LoginSocial::vinculos(servidor.url(), u"zk-1"_qs))["google"]["conectado"],
              true);
    EXPECT_EQ(servidor.pedidos().last().cabecalho("authorization"), "Bearer zk-1");
    EXPECT_TRUE(servidor.pedidos().last().corpo.isEmpty());
    apoio::aguardar(LoginSocial::vincular(servidor.url(), u"zk-1"_qs, cred));
    EXPECT_EQ(servidor.pedidos().last().corpo, R"({"poll_key":"p","state":"s"})");
    apoio::aguardar(LoginSocial::desvincular(servidor.url(), u"zk-1"_qs, u"facebook"_qs));
    EXPECT_EQ(servidor.pedidos().last().corpo, R"({"provider":"facebook"})");
}
