#include "ui/tarefas/tarefas_longas_page.h"

#include "apoio/aparelho_que_compartilha.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/pasta_rede/cliente_de_pasta.h"
#include "core/projetos/projeto.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/idioma.h"
#include "ui/base/navegador.h"
#include "ui/base/tema.h"
#include "ui/tarefas/painel_recursos_tarefa.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// A conversation whose project lives in a folder another device shares, that device a real
// folder server on loopback over TLS; and a conversation on a local project beside it.
class SondaDoPareado : public TurnoDoDono {
protected:
    void SetUp() override {
        TurnoDoDono::SetUp();
        tema::aplicar(tema::Modo::claro, 1.0);
        Idioma::aplicar(u"pt"_s);
        objetosDaRaiz().definirVisibilidadeDasTarefas([](const QString& id) { return !id.isEmpty(); });
        raiz = QFileInfo(pastaDoAparelho.path()).canonicalFilePath() + u"/comp"_s;
        QDir().mkpath(raiz);
        aparelho = std::make_unique<apoio::AparelhoQueCompartilha>(raiz, u"chave-do-pareado"_s);
        Projeto rede;
        rede.nome = u"comp"_s;
        rede.onde = u"rede"_s;
        rede.host = u"127.0.0.1"_s;
        rede.porta = aparelho->porta();
        rede.caminho = raiz;
        rede.ficha = u"chave-do-pareado"_s;
        rede.impressao = QString::fromLatin1(aparelho->impressao());
        servicos::projetos().registrar(rede);
        Projeto local;
        local.nome = u"local"_s;
        local.caminho = pasta.path();
        servicos::projetos().registrar(local);
        abrir(u"pc"_s, u"comp"_s);
        navegador = new Navegador(nullptr, false);
        navegador->resize(1000, 720);
        navegador->show();
    }
    void TearDown() override {
        delete navegador;
        girar();
        servicos::pastasEmRede().fechar(u"comp"_s);
        TurnoDoDono::TearDown();
    }
    void abrir(const QString& id, const QString& projeto) {
        Conversation c = nova(id);
        c.codigo = true;
        c.projeto = projeto;
        aguardar(servicos::db().upsertConversation(c));
        aguardar(estado().conversaAberta().abrirConversa(id));
        girar();
    }
    TarefasLongasPage* pagina() {
        // Probes run only when the test asks: the page's own hook is left out.
        TrabalhosDaPaginaDeTarefas t;
        t.sondarPareado = [](bool) -> QCoro::Task<> { co_return; };
        auto* p = new TarefasLongasPage(true, t);
        navegador->empurrar(p);
        girar();
        return p;
    }
    int pedidosDeRecursos() const { return int(aparelho->pedidosEm(u"/tarefas-recursos"_s).size()); }
    static bool mostra(QWidget* raiz, const QString& texto) {
        for (QLabel* l : raiz->findChildren<QLabel*>())
            if (l->isVisible() && l->text() == texto) return true;
        return false;
    }

    QTemporaryDir pastaDoAparelho;
    QString raiz;
    std::unique_ptr<apoio::AparelhoQueCompartilha> aparelho;
    Navegador* navegador = nullptr;
};

} // namespace

// The paired device's snapshot reaches its panel; a device that does not announce snapshots is
// reachable and asked for none.
TEST_F(SondaDoPareado, TheSnapshotReachesThePanelAndAnUnannouncedOneIsNeverAsked) {
    aparelho->recursosDasTarefas = Json{{"metricsEnabled", false}, {"tasks", Json::array()}};
    TarefasLongasPage* p = pagina();
    ASSERT_TRUE(p->emPareadoParaTeste());
    aguardar(p->sondarPareadoParaTeste(true));
    EXPECT_TRUE(p->pareadoAtualParaTeste());
    EXPECT_TRUE(p->pareadoAlcancavel);
    EXPECT_TRUE(p->pareadoComRecursos);
    ASSERT_TRUE(p->recursosDoPareado.has_value());
    EXPECT_EQ(pedidosDeRecursos(), 1);
    girar();
    EXPECT_TRUE(mostra(p, u"Ative “Mostrar métricas no painel pareado” no computador executor."_s));
    // Within 8 seconds a probe without force asks nothing again.
    aguardar(p->sondarPareadoParaTeste(false));
    EXPECT_EQ(pedidosDeRecursos(), 1);

    aparelho->ofereceRecursos = false;
    aguardar(p->sondarPareadoParaTeste(true));
    EXPECT_TRUE(p->pareadoAlcancavel);
    EXPECT_FALSE(p->pareadoComRecursos);
    EXPECT_FALSE(p->recursosDoPareado.has_value());
    EXPECT_EQ(pedidosDeRecursos(), 1);
    // The greeting carried the pairing key.
    EXPECT_EQ(aparelho->pedidosEm(u"/ola"_s).last().autorizacao, "Bearer chave-do-pareado");
}

// A result that comes back after the open conversation changed is dropped; a local project
// clears what was known and asks nothing.
TEST_F(SondaDoPareado, AResultForAnotherConversationIsDroppedAndALocalProjectClears) {
    aparelho->recursosDasTarefas = Json{{"metricsEnabled", true}, {"tasks", Json::array()}};
    TarefasLongasPage* p = pagina();
    Conversation outra = nova(u"pl"_s);
    outra.codigo = true;
    outra.projeto = u"local"_s;
    aguardar(servicos::db().upsertConversation(outra));
    auto sondando = p->sondarPareadoParaTeste(true);
    // The person moves to another conversation while the device has not answered yet.
    estado().conversaAberta().mudarAtual(outra);
    aguardar(std::move(sondando));
    EXPECT_FALSE(p->pareadoAtualParaTeste());
    EXPECT_FALSE(p->pareadoAlcancavel);
    EXPECT_FALSE(p->recursosDoPareado.has_value());

    // Back on the paired project: applied; then a local project clears it without a request.
    abrir(u"pc"_s, u"comp"_s);
    aguardar(p->sondarPareadoParaTeste(true));
    ASSERT_TRUE(p->pareadoAtualParaTeste());
    const qsizetype pedidos = aparelho->pedidos().size();
    abrir(u"pl"_s, u"local"_s);
    EXPECT_FALSE(p->emPareadoParaTeste());
    aguardar(p->sondarPareadoParaTeste(true));
    EXPECT_FALSE(p->pareadoAtualParaTeste());
    EXPECT_FALSE(p->pareadoAlcancavel);
    EXPECT_FALSE(p->recursosDoPareado.has_value());
    EXPECT_EQ(aparelho->pedidos().size(), pedidos);
}

// A device that does not answer (its server gone) leaves the machine unreachable, without a
// message and without a snapshot.
TEST_F(SondaDoPareado, AnUnreachableDeviceIsOnlyUnreachable) {
    TarefasLongasPage* p = pagina();
    aparelho.reset();
    aguardar(p->sondarPareadoParaTeste(true));
    EXPECT_TRUE(p->pareadoAtualParaTeste());
    EXPECT_FALSE(p->pareadoAlcancavel);
    EXPECT_FALSE(p->pareadoComRecursos);
    EXPECT_FALSE(p->recursosDoPareado.has_value());
}

// The capabilities row of the settings tab: a paired device that answered its greeting can be
// followed, controlled and run from here; before it answered, nothing is possible.
TEST_F(SondaDoPareado, ADeviceThatAnsweredMakesEveryRemoteActionAvailable) {
    TarefasLongasPage* p = pagina();
    p->escolherAba(AbaTarefasLongas::ajustes);
    girar();
    const auto disponiveis = [p] {
        QString r;
        for (const char* nome : {"acompanhar", "controlar", "executar"}) {
            auto* chip = p->findChild<QWidget*>(u"capacidade-"_s + QString::fromLatin1(nome));
            r += chip && chip->property("disponivel").toBool() ? u'1' : u'0';
        }
        return r;
    };
    EXPECT_EQ(disponiveis(), u"000"_s);
    EXPECT_TRUE(mostra(p, u"Nenhum executor compatível está online para esta conversa."_s));
    aguardar(p->sondarPareadoParaTeste(true));
    girar();
    EXPECT_EQ(disponiveis(), u"111"_s);
    EXPECT_FALSE(mostra(p, u"Nenhum executor compatível está online para esta conversa."_s));
    // A paired project is followed only: no profiles nor advanced section on its tab.
    EXPECT_EQ(p->findChild<QWidget*>(u"perfis-tarefas-longas"_s), nullptr);
    EXPECT_EQ(p->findChild<QWidget*>(u"secao-avancado"_s), nullptr);
    // An unreachable device again: nothing is possible.
    aparelho.reset();
    aguardar(p->sondarPareadoParaTeste(true));
    girar();
    EXPECT_EQ(disponiveis(), u"000"_s);
}
