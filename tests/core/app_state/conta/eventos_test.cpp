#include "core/app_state/estado_apoio.h"

#include "core/app_state/conta/sessao_apoio.h"

#include "core/app_state/servicos.h"
#include "core/texto/idioma.h"
#include "plataforma/plataforma.h"
#include "sync/zu_sync.h"

#include <QRegularExpression>

using namespace estado_teste;

namespace {

SessaoDaConta& sessao() {
    return AppState::instance().sessaoDaConta();
}

const QString kEventos = QStringLiteral("/zu/conversations/events");

// A server-sent event with its name.
apoio::Pedaco sse(const char* nome, const char* dados, qint64 atrasoMs = 0) {
    return apoio::Pedaco{atrasoMs, QByteArray("event: ") + nome + "\ndata: " + dados + "\n\n"};
}

class ContaAoVivo : public EstadoComConta {
public:
    void SetUp() override {
        EstadoComConta::SetUp();
        sessao().definirContaParaTeste(contaDe("u1", "ana@x.com"));
    }
    void TearDown() override {
        aguardar(sessao().desligarEventos());
        girar();
        EstadoComConta::TearDown();
    }
    int pedidos() const { return int(servidor.pedidosEm(kEventos).size()); }
};

TEST_F(ContaAoVivo, ErroDoServidorReligaACadaCincoSegundos) {
    servidor.roteirizar("GET", kEventos, apoio::Roteiro::json(500, "{}"));
    aguardar(sessao().ligarEventos());
    ate([&] { return pedidos() == 1 && !sessao().assinaturaDosEventos(); });
    for (int n = 2; n <= 4; ++n) {
        avancar(4'999);
        girar();
        EXPECT_EQ(pedidos(), n - 1);
        avancar(1);
        ate([&] { return pedidos() == n && !sessao().assinaturaDosEventos(); });
    }
    EXPECT_EQ(sessao().freioDosEventos().recusas, 0);
}

TEST_F(ContaAoVivo, TresRecusasEsperam601E3601SegundosEParam) {
    servidor.roteirizar("GET", kEventos, apoio::Roteiro::json(401, "{}"));
    aguardar(sessao().ligarEventos());
    ate([&] { return pedidos() == 1 && !sessao().assinaturaDosEventos(); });
    EXPECT_EQ(sessao().freioDosEventos().recusas, 1);
    // The 5 s reconnection consults the brake, which holds the next try to 601 s. The clock
    // stops at the reconnection first: the brake must be asked at that time, not later.
    for (const auto& [espera, recusas] : {std::pair{qint64(601'000), 2}, std::pair{qint64(3'601'000), 3}}) {
        avancar(5'000);
        ate([&] {
            return !sessao().ligandoEventos() && sessao().temporizadorDosEventos() &&
                   sessao().temporizadorDosEventos()->ativo();
        });
        EXPECT_EQ(pedidos(), recusas - 1) << espera;
        avancar(espera - 5'000 - 1);
        girar();
        EXPECT_EQ(pedidos(), recusas - 1) << espera;
        avancar(1);
        ate([&] { return pedidos() == recusas && !sessao().assinaturaDosEventos(); });
        ate([&] { return sessao().freioDosEventos().recusas == recusas; });
    }
    // After the third refusal nothing is scheduled any more.
    avancar(5'000);
    girar();
    avancar(100'000'000);
    girar();
    EXPECT_EQ(pedidos(), 3);
    EXPECT_FALSE(sessao().freioDosEventos().liberaEm());

    // A new key is a new identity: it is tried at once.
    cofre->itens.insert(QStringLiteral("apikey_p1"), QStringLiteral("chave-2"));
    aguardar(sessao().ligarEventos());
    ate([&] { return pedidos() == 4; });
    EXPECT_EQ(servidor.pedidosEm(kEventos).last().cabecalho("authorization"), QByteArray("Bearer chave-2"));
}

TEST_F(ContaAoVivo, EventosMovemOCursorEChegamAoEspelho) {
    // Kept here and deleted on another device.
    Conversation apagada(QStringLiteral("loc8"), QStringLiteral("Velha"), QStringLiteral("p1"),
                         QStringLiteral("modelo-a"), 1, 1, QString());
    apagada.remoteId = QStringLiteral("r8");
    aguardar(servicos::db().upsertConversation(apagada));
    servidor.roteirizar("GET", QStringLiteral("/zu/conversations/c1"),
                        apoio::Roteiro::json(200, R"({"id":"c1","title":"Do celular","revision":7,
            "created_at":1700000000,"updated_at":1700000100,"client_id":"",
            "messages":[{"id":"m1","role":"user","content":"Oi"},
                        {"id":"m2","role":"assistant","content":"Olá!"}]})"));
    apoio::Roteiro r;
    r.tipo = "text/event-stream";
    r.pedacos = {sse("ready", R"({"cursor":12})"), sse("ready", R"({"cursor":5})", 100),
                 sse("conversation.updated", R"({"id":"c1","revision":7})", 100),
                 sse("conversation.deleted", R"({"id":"r9","client_id":"c9","deleted_at":3})", 100),
                 sse("conversation.deleted", R"({"id":"r8","client_id":"","deleted_at":4})", 100)};
    r.segurarCabecaMs = 0;
    servidor.roteirizar("GET", kEventos, r);
    sessao().marcarFalhaDeRede();
    aguardar(sessao().ligarEventos());
    ate([&] { return sessao().cursorDosEventos() == 12; });
    EXPECT_TRUE(sessao().eventosAoVivo());
    EXPECT_FALSE(sessao().falhaDeRedeEm());
    EXPECT_EQ(servidor.pedidosEm(kEventos).first().consulta, QStringLiteral("cursor=0"));
    avancar(100);
    girar();
    EXPECT_EQ(sessao().cursorDosEventos(), 12) << "ready never lowers the cursor";

    // An update pulls that conversation and writes it here.
    avancar(100);
    std::optional<Conversation> puxada;
    ate([&] {
        puxada = aguardar(servicos::db().byRemoteId(QStringLiteral("c1")));
        return puxada.has_value();
    });
    EXPECT_EQ(sessao().cursorDosEventos(), 7) << "an update sets it to its revision";
    EXPECT_EQ(puxada->revision, 7);
    const QList<Message> ms = aguardar(servicos::db().listMessages(puxada->id));
    ASSERT_EQ(ms.size(), 2);
    EXPECT_EQ(ms[0].id, QStringLiteral("c1:m1"));
    EXPECT_EQ(ms[1].text(), QStringLiteral("Olá!"));

    // A deletion of a conversation never seen here leaves both markers; one seen here goes.
    avancar(100);
    ate([&] { return servicos::store().conversasApagadas().contains(QStringLiteral("r:r9")); });
    EXPECT_TRUE(servicos::store().conversasApagadas().contains(QStringLiteral("c:c9")));
    avancar(100);
    ate([&] { return !aguardar(servicos::db().getConversation(QStringLiteral("loc8"))); });
    EXPECT_TRUE(servicos::store().conversasApagadas().contains(QStringLiteral("r:r8")));
}

// A queue event reaches the shared queues only under the account and the queues the
// subscription started with.
TEST_F(ContaAoVivo, FilaDeOutraContaOuDeFilasRenovadasEhIgnorada) {
    apoio::Roteiro r;
    r.tipo = "text/event-stream";
    r.pedacos = {sse("prompt_queue.updated", R"({"id":"f1"})"),
                 sse("prompt_queue.updated", R"({"id":"f2"})", 1'000)};
    const struct {
        const char* nome;
        // Signed out and in again while the subscription lives; else the queues were disposed.
        bool outraConta;
    } casos[] = {{"another account", true}, {"queues renewed", false}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        AnfitriaoDaSessaoDeTeste anfitriao;
        anfitriao.perfis = estado().provedores().provedores();
        anfitriao.chaves.insert(QStringLiteral("p1"), QStringLiteral("chave-1"));
        SessaoDaConta isolada(anfitriao);
        isolada.definirContaParaTeste(contaDe("u1", "ana@x.com"));
        servidor.roteirizar("GET", kEventos, r);
        aguardar(isolada.ligarEventos());
        ate([&] { return anfitriao.filasAvisadas.size() == 1; });
        if (caso.outraConta)
            isolada.definirContaParaTeste(contaDe("u2", "ana@x.com"));
        else
            ++anfitriao.geracaoDeFilas;
        avancar(1'000);
        girar(60);
        EXPECT_EQ(anfitriao.filasAvisadas, QStringList{QStringLiteral("f1")});
        aguardar(isolada.desligarEventos());
        girar();
    }
}

TEST_F(ContaAoVivo, TempoRealDesligadoOuSemChaveNaoLiga) {
    aguardar(servicos::store().setTempoReal(false));
    aguardar(sessao().ligarEventos());
    girar();
    EXPECT_EQ(pedidos(), 0);
    aguardar(servicos::store().setTempoReal(true));
    cofre->itens.remove(QStringLiteral("apikey_p1"));
    aguardar(sessao().ligarEventos());
    girar();
    EXPECT_EQ(pedidos(), 0);
    EXPECT_EQ(relogio::RelogioManual::atual()->pendentes(), 0);
}

// ---- Tray usage

TEST(TextoDoUso, RestanteOuSemLimite) {
    const QString restante = QStringLiteral("% ") + idioma::t(QStringLiteral("restante"));
    const QString semLimite = idioma::t(QStringLiteral("sem limite"));
    EXPECT_EQ(app_state::textoDoUso(false, 1'234, 10'000), QStringLiteral("88") + restante);
    EXPECT_EQ(app_state::textoDoUso(false, 20'000, 10'000), QStringLiteral("0") + restante);
    EXPECT_EQ(app_state::textoDoUso(false, 50, 1'000), QStringLiteral("95") + restante);
    EXPECT_EQ(app_state::textoDoUso(false, 5, 0), semLimite);
    EXPECT_EQ(app_state::textoDoUso(true, 5, 10), semLimite);
}

TEST_F(ContaAoVivo, UsoNaBandejaACadaDoisMinutosSalvoForcado) {
    servidor.roteirizar("GET", QStringLiteral("/zu/usage"),
                        apoio::Roteiro::json(200, R"({"hoje":{"tokens":1234,"limite_tokens":10000}})"));
    aguardar(sessao().atualizarBandeja(false));
    EXPECT_EQ(sessao().usoNaBandeja(), QStringLiteral("88% ") + idioma::t(QStringLiteral("restante")));
    avancar(30'000);
    aguardar(sessao().atualizarBandeja(false));
    EXPECT_EQ(servidor.pedidosEm(QStringLiteral("/zu/usage")).size(), 1);
    aguardar(sessao().atualizarBandeja(true));
    EXPECT_EQ(servidor.pedidosEm(QStringLiteral("/zu/usage")).size(), 2);
    avancar(120'000);
    aguardar(sessao().atualizarBandeja(false));
    EXPECT_EQ(servidor.pedidosEm(QStringLiteral("/zu/usage")).size(), 3);
}

TEST_F(ContaAoVivo, UsoRecusadoTresVezesPara) {
    servidor.roteirizar("GET", QStringLiteral("/zu/usage"), apoio::Roteiro::json(401, "{}"));
    sessao().definirUsoNaBandejaParaTeste(QStringLiteral("antes"));
    const qint64 esperas[] = {0, 600'000, 3'600'000};
    for (qint64 espera : esperas) {
        avancar(espera);
        aguardar(sessao().atualizarBandeja(true));
    }
    EXPECT_EQ(servidor.pedidosEm(QStringLiteral("/zu/usage")).size(), 3);
    EXPECT_EQ(sessao().usoNaBandeja(), QStringLiteral("antes"));
    avancar(100'000'000);
    aguardar(sessao().atualizarBandeja(true));
    EXPECT_EQ(servidor.pedidosEm(QStringLiteral("/zu/usage")).size(), 3);
}

TEST_F(ContaAoVivo, SaidaDuranteAConsultaNaoMudaOUso) {
    apoio::Roteiro lento = apoio::Roteiro::json(200, R"({"ilimitado":true})");
    lento.segurarCabecaMs = 1'000;
    servidor.roteirizar("GET", QStringLiteral("/zu/usage"), lento);
    auto t = sessao().atualizarBandeja(true);
    ate([&] { return servidor.pedidosEm(QStringLiteral("/zu/usage")).size() == 1; });
    sessao().definirContaParaTeste(std::nullopt);
    avancar(1'000);
    ate([&] { return t.isReady(); });
    EXPECT_FALSE(sessao().usoNaBandeja());
}

// ---- Device

TEST_F(ContaAoVivo, IdDoAparelhoUnicoEComparilhado) {
    auto a = sessao().garantirIdAparelho();
    auto b = sessao().garantirIdAparelho();
    const QString ia = aguardar(std::move(a));
    const QString ib = aguardar(std::move(b));
    EXPECT_EQ(ia, ib);
    EXPECT_EQ(ia.size(), 64);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(ia).hasMatch());
    EXPECT_EQ(servicos::store().idAparelho(), ia);
    EXPECT_EQ(aguardar(sessao().garantirIdAparelho()), ia);
}

TEST_F(ContaAoVivo, SessaoDoAparelhoACada45Segundos) {
    servidor.roteirizar("POST", QStringLiteral("/zu/sessoes"), apoio::Roteiro::json(200, "{}"));
    aguardar(sessao().registrarAparelho());
    ASSERT_EQ(servidor.pedidosEm(QStringLiteral("/zu/sessoes")).size(), 1);
    const Json corpo = json::ler(servidor.pedidosEm(QStringLiteral("/zu/sessoes")).first().corpo);
    EXPECT_EQ(json::qs(corpo["aparelho_id"]), servicos::store().idAparelho());
    EXPECT_EQ(json::qs(corpo["plataforma"]), plataforma::nome());
    EXPECT_TRUE(corpo.contains("nome") && corpo.contains("versao"));
    avancar(45'000);
    ate([&] { return servidor.pedidosEm(QStringLiteral("/zu/sessoes")).size() == 2; });
}

TEST_F(ContaAoVivo, SemContaNaoRegistraNemAgenda) {
    sessao().definirContaParaTeste(std::nullopt);
    aguardar(sessao().registrarAparelho());
    EXPECT_FALSE(sessao().pulsoDoAparelho());
    EXPECT_TRUE(servidor.pedidos().isEmpty());
    estado().provedores().definirProvedores({});
    sessao().definirNaoLidasParaTeste(4);
    int avisos = 0;
    // Tied to a local object, so the connection ends with the test.
    QObject ouvinte;
    QObject::connect(&estado(), &AppState::mudou, &ouvinte, [&] { ++avisos; });
    aguardar(sessao().atualizarNaoLidas());
    EXPECT_EQ(sessao().naoLidas(), 0);
    EXPECT_EQ(avisos, 0);
}

} // namespace
