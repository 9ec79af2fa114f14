// The account sync as the mirror's host, wired into the real central state: a pass writes
// into the list and the status the screens read, and a finished turn links its
// conversation to the account copy.

#include "apoio/raiz_nova.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/servicos.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"
#include "core/app_state/turno/sessoes_do_turno.h"

#include "apoio/conta_simulada.h"

using namespace estado_teste;

namespace {

Json servidorComUmaResposta(const char* id, qint64 revisao, qint64 atualizada) {
    return Json{{"id", id},
                {"title", std::string("Da conta ") + id},
                {"created_at", atualizada - 100},
                {"updated_at", atualizada},
                {"revision", revisao},
                {"client_id", ""},
                {"messages", Json::array({{{"id", "u1"}, {"role", "user"}, {"content", "Oi"}},
                                          {{"id", "a1"}, {"role", "assistant"}, {"content", "Olá!"}}})}};
}

// The signed-in profile points at the stateful account stand-in.
class EspelhoNoEstado : public EstadoComConta {
public:
    void SetUp() override {
        EstadoComConta::SetUp();
        mudarPerfil(0, [&](ProviderProfile& alvo) { alvo.baseUrl = conta.base(); });
    }
    void TearDown() override {
        // Detached mirror work ends before the services go.
        ate([] {
            return AppState::instance().sincronia().espelho().ocioso() &&
                   !AppState::instance().sincronia().sincronizando();
        });
        EstadoComConta::TearDown();
    }
    apoio::ContaSimulada conta;
};

TEST_F(EspelhoNoEstado, ThePassRunsIntoTheListAndTheSyncStatus) {
    conta.por(servidorComUmaResposta("s1", 2, 1'700'000'100));
    conta.por(servidorComUmaResposta("s2", 4, 1'700'000'200));
    EXPECT_EQ(aguardar(estado().sincronia().sincronizar(2)), 2);
    EXPECT_FALSE(estado().sincronia().sincronizando());
    EXPECT_FALSE(estado().sincronia().erroDeSincronia());
    EXPECT_EQ(estado().sincronia().conversasSincronizadas(), 2);
    EXPECT_EQ(estado().sincronia().paginasSincronizadas(), 1);
    QStringList remotas;
    for (const Conversation& c : std::as_const(estado().lista().conversas()))
        remotas << c.remoteId.value_or(QString());
    remotas.sort();
    EXPECT_EQ(remotas, (QStringList{QStringLiteral("s1"), QStringLiteral("s2")}));
    EXPECT_GT(servicos::store().lastSync(), 0);

    // A pass the server turns down shows its notice and arms the retry.
    conta.falhar("GET", QStringLiteral("/v1/zu/conversations"), {500});
    EXPECT_EQ(aguardar(estado().sincronia().sincronizar(2)), 0);
    EXPECT_EQ(estado().sincronia().erroDeSincronia(),
              QStringLiteral("Não consegui terminar a sincronização agora. Vou tentar de novo sozinho."));
    EXPECT_TRUE(estado().sincronia().espelho().novaSyncArmadaParaTeste());
}

TEST_F(EspelhoNoEstado, AFinishedTurnLinksItsConversationToTheAccountCopy) {
    conta.vinculos.insert(QStringLiteral("c"), QStringLiteral("s1"));
    conta.por(servidorComUmaResposta("s1", 3, 1'700'000'100));
    transporte->passos = {evento(LlmEvent::delta(QStringLiteral("Pronto"))),
                          evento(LlmEvent::done(std::nullopt))};
    const Conversation c = conversa(QStringLiteral("c"), QStringLiteral("p1"), QStringLiteral("modelo-b"));
    enfileirar(c, QStringLiteral("pergunta"));
    estado().envio().agendarFila();
    const QString copia = QStringLiteral("/v1/zu/conversations/s1");
    ate([&] { return conta.pedidos("PATCH", copia) == 1 && estado().sincronia().espelho().ocioso(); });

    const auto linha = aguardar(servicos::db().getConversation(c.id));
    ASSERT_TRUE(linha);
    EXPECT_EQ(linha->remoteId, QStringLiteral("s1"));
    EXPECT_EQ(linha->syncState, QStringLiteral("synced"));
    const auto vinculos = conta.servidor.pedidosEm(QStringLiteral("/v1/zu/link"));
    ASSERT_EQ(vinculos.size(), 1);
    EXPECT_EQ(vinculos.first().consulta, QStringLiteral("client_id=c"));
    // The list the screens show carries the link too.
    const auto listada =
        std::find_if(estado().lista().conversas().cbegin(), estado().lista().conversas().cend(),
                     [](const Conversation& x) { return x.id == u"c"; });
    ASSERT_NE(listada, estado().lista().conversas().cend());
    EXPECT_EQ(listada->remoteId, QStringLiteral("s1"));
    // The copy learns the turn's model; a revision not yet known here sends no precondition.
    EXPECT_EQ(conta.conversa(QStringLiteral("s1"))["model"], "modelo-b");
    const auto escritas = conta.servidor.pedidosEm(copia);
    EXPECT_TRUE(std::none_of(escritas.cbegin(), escritas.cend(), [](const apoio::PedidoGravado& p) {
        return p.metodo == "PATCH" && !p.cabecalho("If-Match").isEmpty();
    }));
}

TEST_F(EspelhoNoEstado, AConversationOutOfTheMirrorIsNeverLinked) {
    conta.vinculos.insert(QStringLiteral("c"), QStringLiteral("s1"));
    transporte->passos = {evento(LlmEvent::delta(QStringLiteral("Pronto"))),
                          evento(LlmEvent::done(std::nullopt))};
    Conversation c = conversa(QStringLiteral("c"));
    c.sincroniza = false;
    enfileirar(c, QStringLiteral("pergunta"));
    estado().envio().agendarFila();
    ate([&] { return !estado().sessoesDoTurno().conversaOcupada(c.id) && !estado().envio().drenando(); });
    girar(60);
    EXPECT_EQ(conta.pedidos("GET", QStringLiteral("/v1/zu/link")), 0);
    EXPECT_FALSE(aguardar(servicos::db().getConversation(c.id))->remoteId);
}

// A fresh root takes the central state's place (as at the end of every test) while a pass still
// waits for the server, which holds its answer back: the pass ends on its own once the answer
// comes, asks the server nothing more and writes nothing into the state that follows.
TEST_F(EstadoComConta, APassHeldByTheServerAcrossAResetEndsWithoutTouchingTheNextState) {
    struct Caso {
        const char* nome;
        QString retido;
        // The workspace's answer; the conversation pass runs a workspace pass to its end first.
        QByteArray espaco;
        std::function<std::vector<QCoro::Task<>>()> iniciar;
    };
    const QList<Caso> casos{
        // Two requests: the drain of the workspace passes owes one more run after the held one.
        {"workspace pass", QStringLiteral("/zu/espaco"),
         R"({"pastas":["Da conta"],"pastas_em":{"Da conta":1700000000},"revisao":3})",
         [] {
             std::vector<QCoro::Task<>> t;
             t.push_back(AppState::instance().sincronia().sincronizarEspaco());
             t.push_back(AppState::instance().sincronia().sincronizarEspaco());
             return t;
         }},
        {"conversation pass", QStringLiteral("/zu/conversations"), R"({"revisao":3})",
         [] {
             std::vector<QCoro::Task<>> t;
             t.push_back(
                 []() -> QCoro::Task<> { co_await AppState::instance().sincronia().sincronizar(2); }());
             return t;
         }},
    };
    const QByteArray lista = R"({"data":[{"id":"s1","title":"Da conta","created_at":1700000000,)"
                             R"("updated_at":1700000100,"revision":2,"message_count":2}],"has_more":false})";
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ProviderProfile p = perfil(QStringLiteral("p1"));
        p.baseUrl = servidor.url();
        p.zuSync = true;
        estado().provedores().definirProvedores({p});
        auto roteiroDe = [&](const QString& caminho, const QByteArray& corpo) {
            apoio::Roteiro r = apoio::Roteiro::json(200, corpo);
            if (caminho == caso.retido) r.segurarCabecaMs = 1'000;
            return r;
        };
        // The last route that matches answers: the catch-all goes first.
        servidor.roteirizar("*", QStringLiteral("/zu/*"), apoio::Roteiro::json(200, "{}"));
        servidor.roteirizar("GET", QStringLiteral("/zu/espaco"),
                            roteiroDe(QStringLiteral("/zu/espaco"), caso.espaco));
        servidor.roteirizar("GET", QStringLiteral("/zu/conversations"),
                            roteiroDe(QStringLiteral("/zu/conversations"), lista));
        servidor.limparPedidos();

        std::vector<QCoro::Task<>> tarefas = caso.iniciar();
        ate([&] {
            return !servidor.pedidosEm(caso.retido).isEmpty() &&
                   (caso.retido == u"/zu/espaco" || estado().sincronia().espelho().ocioso());
        });
        const qsizetype pedidosAntes = servidor.pedidos().size();
        apoio::raizNova();

        avancar(1'000);
        for (auto& t : tarefas)
            aguardar(std::move(t));
        girar(20);

        QStringList depois;
        for (qsizetype i = pedidosAntes; i < servidor.pedidos().size(); ++i)
            depois << QString::fromLatin1(servidor.pedidos()[i].metodo) + u' ' +
                          servidor.pedidos()[i].caminho;
        EXPECT_EQ(depois, QStringList());
        EXPECT_FALSE(estado().sincronia().sincronizando());
        EXPECT_FALSE(estado().sincronia().erroDeSincronia());
        EXPECT_FALSE(servicos::store().pastas().contains(QStringLiteral("Da conta")));
        EXPECT_TRUE(aguardar(servicos::db().listConversations()).isEmpty());
    }
}

// Shutdown's last wait before the database closes lets a running workspace pass end and
// store what it learned.
TEST_F(EstadoComConta, TheShutdownWaitLetsARunningWorkspacePassEnd) {
    servidor.roteirizar("*", QStringLiteral("/zu/*"), apoio::Roteiro::json(200, "{}"));
    apoio::Roteiro espaco = apoio::Roteiro::json(
        200, R"({"pastas":["Da conta"],"pastas_em":{"Da conta":1700000000},"revisao":3})");
    espaco.segurarCabecaMs = 1'000;
    servidor.roteirizar("GET", QStringLiteral("/zu/espaco"), espaco);
    mudarPerfil(0, [&](ProviderProfile& alvo) { alvo.baseUrl = servidor.url(); });

    QCoro::Task<> passe = estado().sincronia().sincronizarEspaco();
    ate([&] { return !servidor.pedidosEm(QStringLiteral("/zu/espaco")).isEmpty(); });
    QCoro::Task<> espera = estado().sessoesDoTurno().drenarPersistenciaPendente();
    girar();
    EXPECT_FALSE(espera.isReady());
    // The server answers; the wait sees the pass end at its next look.
    avancar(1'000);
    ate([] { return AppState::instance().sincronia().espelho().ocioso(); });
    EXPECT_FALSE(espera.isReady());
    avancar(50);
    ate([&] { return espera.isReady(); });
    EXPECT_TRUE(servicos::store().pastas().contains(QStringLiteral("Da conta")));
    aguardar(std::move(espera));
    aguardar(std::move(passe));
}

} // namespace
