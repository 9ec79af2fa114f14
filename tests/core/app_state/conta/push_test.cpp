#include "core/app_state/estado_apoio.h"

#include "core/app_state/conta/sessao_apoio.h"

#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/avisos/notificacoes.h"
#include "core/avisos/push.h"
#include "core/base/erros.h"
#include "core/tarefas/missao_longa.h"

using namespace estado_teste;

namespace {

SessaoDaConta& sessao() {
    return AppState::instance().sessaoDaConta();
}

PushLumora& push() {
    return pushDaRaiz();
}

const QString kEvento = QStringLiteral("/zu/push/evento");
const QString kAparelho = QStringLiteral("/zu/push/aparelho");

class Push : public EstadoComConta {
public:
    void SetUp() override {
        EstadoComConta::SetUp();
        apoio::refazerPush();
        sessao().ligarPush();
        sessao().definirContaParaTeste(contaDe("u1", "ana@x.com"));
        servidor.roteirizar("*", kEvento, apoio::Roteiro::json(200, R"({"ok":true})"));
        servidor.roteirizar("*", kAparelho, apoio::Roteiro::json(200, "{}"));
    }
    void TearDown() override {
        apoio::refazerPush();
        EstadoComConta::TearDown();
    }
    // The state error's text, or "" when the request went out.
    QString pedir(const char* metodo, const QString& caminho, Json corpo) {
        try {
            aguardar(sessao().requisitarPushDaConta(QString::fromLatin1(metodo), caminho, std::move(corpo)));
        } catch (const ErroDeEstado& e) {
            return e.mensagem();
        }
        return QString();
    }
};

TEST_F(Push, SoSaiComASessaoConfirmadaDaConta) {
    const QString semConta = QStringLiteral("sem conta confirmada");
    EXPECT_EQ(pedir("POST", QStringLiteral("evento"), lj(R"({"x":1})")), semConta) << "no push session yet";

    push().abrirSessao();
    EXPECT_EQ(pedir("POST", QStringLiteral("evento"), lj(R"({"x":1})")), QString());
    ASSERT_EQ(servidor.pedidosEm(kEvento).size(), 1);
    EXPECT_EQ(json::ler(servidor.pedidosEm(kEvento).first().corpo), lj(R"({"x":1})"));

    // During a sign-out only the removal of this device's token goes out, with nothing else.
    sessao().definirSaindoDaContaParaTeste(true);
    EXPECT_EQ(pedir("POST", QStringLiteral("evento"), lj(R"({"x":2})")), semConta);
    EXPECT_EQ(pedir("DELETE", QStringLiteral("aparelho"), lj(R"({"token":"t1"})")), QString());
    EXPECT_EQ(pedir("DELETE", QStringLiteral("aparelho"), lj(R"({"token":"t1","extra":1})")), semConta);
    ASSERT_EQ(servidor.pedidosEm(kAparelho).size(), 1);
    EXPECT_EQ(servidor.pedidosEm(kAparelho).first().metodo, QByteArray("DELETE"));
    EXPECT_EQ(servidor.pedidosEm(kEvento).size(), 1);

    // The session ended on this device: nothing but the token removal.
    sessao().definirSaindoDaContaParaTeste(false);
    push().encerrarSessaoLocal();
    EXPECT_EQ(pedir("POST", QStringLiteral("evento"), lj("{}")), semConta);
}

TEST_F(Push, ContaTrocadaDuranteALeituraDaChaveNaoEnvia) {
    push().abrirSessao();
    cofre->durante = [&](const QString& operacao, const QString&) {
        if (operacao == u"ler") sessao().definirContaParaTeste(contaDe("u2", "bia@x.com"));
    };
    EXPECT_EQ(pedir("POST", QStringLiteral("evento"), lj("{}")),
              QStringLiteral("sessão alterada durante leitura do cofre"));
    EXPECT_TRUE(servidor.pedidosEm(kEvento).isEmpty());
}

TEST(LinkComIdRemoto, SoConversaSincronizada) {
    Conversation sincronizada(QStringLiteral("loc-1"), QStringLiteral("t"), QString(), QString(), 1, 1,
                              QString());
    sincronizada.remoteId = QStringLiteral("rem-1");
    const Conversation local(QStringLiteral("loc-2"), QStringLiteral("t"), QString(), QString(), 1, 1,
                             QString());
    const QList<Conversation> conversas{local, sincronizada};
    EXPECT_EQ(app_state::linkComIdRemoto(QStringLiteral("lumora://conversa/loc-1?aba=longa"), conversas),
              QStringLiteral("lumora://conversa/rem-1?aba=longa"));
    EXPECT_EQ(app_state::linkComIdRemoto(QStringLiteral("lumora://conversa/loc-2?aba=longa"), conversas),
              QStringLiteral("lumora://conversa/loc-2?aba=longa"));
    EXPECT_EQ(app_state::linkComIdRemoto(QStringLiteral("lumora://tarefas?aba=longa"), conversas),
              QStringLiteral("lumora://tarefas?aba=longa"));
}

// The push service asks a session of its own, whose host says which conversations are
// synced and whether the app is in the foreground.
class PushIsolado : public Push {
public:
    void SetUp() override {
        Push::SetUp();
        anfitriao.perfis = estado().provedores().provedores();
        anfitriao.chaves.insert(QStringLiteral("p1"), QStringLiteral("chave-1"));
        isolada.definirContaParaTeste(contaDe("u1", "ana@x.com"));
        isolada.ligarPush();
    }
    // Declared first: the host's push session, whose hooks reach the session, outlives it.
    AnfitriaoDaSessaoDeTeste anfitriao;
    SessaoDaConta isolada{anfitriao};
};

TEST_F(Push, AMissionThatPausesGivesOneNoticeAndAPassWithoutChangeNone) {
    push().abrirSessao();
    push().emPrimeiroPlano = [] { return false; };
    MissaoLonga m;
    m.id = QStringLiteral("m1");
    m.conversaId = QStringLiteral("c1");
    m.pedido = QStringLiteral("Migrar o site");
    m.estado = EstadoMissaoLonga::ativa;
    servicos::missoesLongas().definirParaTeste({m});
    const qsizetype avisosAntes = servicos::notificacoes().pedidosParaTeste().size();
    aguardar(servicos::missoesLongas().pausar(QStringLiteral("c1"), QStringLiteral("Pausada por você")));
    ASSERT_TRUE(apoio::girarAte([&] { return servidor.pedidosEm(kEvento).size() == 1; }));
    const Json enviado = json::ler(servidor.pedidosEm(kEvento).first().corpo);
    EXPECT_EQ(enviado["chave"], "m1#0#pausada");
    EXPECT_EQ(enviado["texto"], "Pausada por você");
    EXPECT_EQ(servicos::notificacoes().pedidosParaTeste().size(), avisosAntes + 1);
    // Another change of the missions that leaves the state as it was says nothing.
    aguardar(servicos::missoesLongas().atualizarObjetivo(QStringLiteral("c1"),
                                                         QStringLiteral("Migrar o site todo")));
    apoio::girarAte([] { return false; }, 200);
    EXPECT_EQ(servidor.pedidosEm(kEvento).size(), 1);
    EXPECT_EQ(servicos::notificacoes().pedidosParaTeste().size(), avisosAntes + 1);
    partes_da_raiz::refazerMissoesLongas();
}

TEST_F(PushIsolado, AvisoDeTarefaLongaVaiComOIdRemoto) {
    anfitriao.push().abrirSessao();
    Conversation c = conversa(QStringLiteral("loc-1"));
    c.remoteId = QStringLiteral("rem-1");
    anfitriao.lista = {c};
    anfitriao.primeiroPlano = false;
    aguardar(isolada.avisarDeTarefaLonga(QStringLiteral("m1#3#pausada"),
                                         QStringLiteral("lumora://conversa/loc-1?aba=longa"),
                                         QStringLiteral("Texto"), QStringLiteral("Tarefa longa pausada")));
    ASSERT_EQ(servidor.pedidosEm(kEvento).size(), 1);
    const Json enviado = json::ler(servidor.pedidosEm(kEvento).first().corpo);
    EXPECT_EQ(enviado["link"], "lumora://conversa/rem-1?aba=longa");
    EXPECT_EQ(enviado["chave"], "m1#3#pausada");
    EXPECT_EQ(enviado["tipo"], "tarefa");
    EXPECT_EQ(json::qs(enviado["aparelho_id"]), servicos::store().idAparelho());

    // In the foreground nothing is sent.
    anfitriao.primeiroPlano = true;
    aguardar(isolada.avisarDeTarefaLonga(QStringLiteral("k"), QString(), QStringLiteral("t"),
                                         QStringLiteral("T")));
    EXPECT_EQ(servidor.pedidosEm(kEvento).size(), 1);
}

} // namespace
