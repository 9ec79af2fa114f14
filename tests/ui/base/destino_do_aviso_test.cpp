#include "ui/base/destino_do_aviso.h"

#include "apoio/janela_de_teste.h"
#include "apoio/tarefa.h"
#include "ia_local/ia_local.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/navegador.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tela_no_layout.h"
#include "ui/mensagem/remetente_ia_aviso.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QLabel>
#include <QTimer>
#include <memory>

#include <gtest/gtest.h>

namespace {

class DestinoTest : public ::testing::Test {
protected:
    void SetUp() override {
        servicos_ui::destinoDosAvisos() = ServicosDoDestino();
        apoio::refazerTelasNoLayout();
        apoio::refazerFaixasDoTopo();
        overlayDoApp() = nullptr;
        janela = std::make_unique<QWidget>();
        janela->resize(900, 600);
        nav = new Navegador(janela.get(), false);
        nav->resize(900, 600);
        nav->definirInicio(new QLabel(u"chat"_qs));
        janela->show();
        auto& s = servicos_ui::destinoDosAvisos();
        s.abrirConversaPorLink = [this](QString id) -> QCoro::Task<bool> {
            feito << u"abrir:"_qs + id;
            co_return abre;
        };
        s.conversaAberta = [] { return u"c-aberta"_qs; };
        s.pedirAbaDasTarefas = [this](QString aba) { feito << u"aba:"_qs + aba; };
        s.mostrarPainelDeTarefas = [this] { feito << u"painel"_qs; };
        s.painelGlobalDeTarefas = [] { return new QLabel(u"todas as tarefas"_qs); };
        s.paginaDeMensagens = [this](std::optional<QString> canal, QString contato, std::optional<QString>) {
            feito << u"mensagens:"_qs + canal.value_or(u"nenhum"_qs) + u"/"_qs + contato;
            return new QLabel;
        };
    }
    void TearDown() override {
        janela.reset();
        servicos_ui::destinoDosAvisos() = ServicosDoDestino();
        apoio::refazerFaixasDoTopo();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::unique_ptr<QWidget> janela;
    Navegador* nav = nullptr;
    QStringList feito;
    bool abre = true;
};

DestinoDoAviso destino(TipoDeDestino tipo) {
    DestinoDoAviso d;
    d.tipo = tipo;
    return d;
}

} // namespace

TEST_F(DestinoTest, AConversationOpensPopsToTheFirstPageAndShowsItsTasks) {
    nav->empurrar(new QLabel(u"ajustes"_qs));
    nav->empurrar(new QLabel(u"uso"_qs));
    DestinoDoAviso d = destino(TipoDeDestino::conversa);
    d.conversaId = u"c1"_qs;
    d.aba = u"execucoes"_qs;
    EXPECT_EQ(destino_do_aviso::comoTexto(d), u"DestinoDoAviso(TipoDeDestino.conversa, c1, execucoes)");
    apoio::aguardar(destino_do_aviso::abrirDestinoDoAviso(nav, d));
    EXPECT_EQ(nav->count(), 1);
    EXPECT_EQ(feito, (QStringList{u"abrir:c1"_qs, u"aba:execucoes"_qs, u"painel"_qs}));

    // Not available to this account: the notice, and nothing else.
    feito.clear();
    abre = false;
    nav->empurrar(new QLabel(u"ajustes"_qs));
    apoio::aguardar(destino_do_aviso::abrirDestinoDoAviso(nav, d));
    EXPECT_EQ(feito, QStringList{u"abrir:c1"_qs});
    EXPECT_EQ(nav->count(), 2);
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(),
              QStringList{u"Entre na conta que recebeu este aviso para abrir a conversa."_qs});

    // Without an id nothing opens.
    feito.clear();
    apoio::aguardar(destino_do_aviso::abrirDestinoDoAviso(nav, destino(TipoDeDestino::conversa)));
    EXPECT_TRUE(feito.isEmpty());
}

// A companion's notice hands its id and the navigator to the companion's opener and completes
// only once that opening did (its conversation, then its page); without an id, a navigator
// or an opener nothing opens.
TEST_F(DestinoTest, ACompanionOpensThroughItsOpenerWithTheNavigatorAndIsWaitedFor) {
    QTimer gatilho;
    gatilho.setSingleShot(true);
    servicos_ui::destinoDosAvisos().abrirSinapse = [this, &gatilho](Navegador* n,
                                                                    QString id) -> QCoro::Task<> {
        feito << u"sinapse:"_qs + id + (n == nav ? u"@nav"_qs : u"@outro"_qs);
        co_await qCoro(&gatilho, &QTimer::timeout);
        feito << u"aberta"_qs;
    };
    DestinoDoAviso d = destino(TipoDeDestino::sinapse);
    d.sinapseId = u"s1"_qs;
    bool terminou = false;
    const auto abrir = [&terminou](Navegador* n, DestinoDoAviso d) -> QCoro::Task<> {
        co_await destino_do_aviso::abrirDestinoDoAviso(n, std::move(d));
        terminou = true;
    };
    QCoro::Task<> abrindo = abrir(nav, d);
    QCoreApplication::processEvents();
    EXPECT_EQ(feito, QStringList{u"sinapse:s1@nav"_qs});
    EXPECT_FALSE(terminou) << "the opening still runs";
    gatilho.start(0);
    apoio::aguardar(std::move(abrindo));
    EXPECT_TRUE(terminou);
    EXPECT_EQ(feito, (QStringList{u"sinapse:s1@nav"_qs, u"aberta"_qs}));

    // Nothing opens for these.
    const struct {
        const char* caso;
        QString id;
        bool semNavegador;
        bool semAbridor;
    } casos[] = {
        {"no id", QString(), false, false},
        {"no navigator", u"s1"_qs, true, false},
        {"no opener handed over", u"s1"_qs, false, true},
    };
    for (const auto& c : casos) {
        feito.clear();
        if (c.semAbridor) servicos_ui::destinoDosAvisos().abrirSinapse = nullptr;
        DestinoDoAviso nada = destino(TipoDeDestino::sinapse);
        nada.sinapseId = c.id;
        apoio::aguardar(destino_do_aviso::abrirDestinoDoAviso(c.semNavegador ? nullptr : nav, nada));
        EXPECT_TRUE(feito.isEmpty()) << c.caso;
    }
}

TEST_F(DestinoTest, TasksAndMessagesDestinations) {
    DestinoDoAviso tarefas = destino(TipoDeDestino::tarefas);
    tarefas.aba = u"agendadas"_qs;
    apoio::aguardar(destino_do_aviso::abrirDestinoDoAviso(nav, tarefas));
    EXPECT_EQ(feito, QStringList{u"aba:agendadas"_qs});
    ASSERT_EQ(nav->count(), 2);
    EXPECT_EQ(nav->paginaAtual()->findChild<QLabel*>(u"titulo"_qs)->text(), u"Tarefas");

    // Without a page of every conversation's work, the notice leaves the pages pushed over
    // the chat and the screen open in the layout, and shows the tasks panel beside the chat.
    servicos_ui::destinoDosAvisos().painelGlobalDeTarefas = nullptr;
    feito.clear();
    servicos_ui::telasNoLayout().abrir(TelaNoLayout{u"conexoes"_qs, [] { return new QLabel; }, std::nullopt});
    apoio::aguardar(destino_do_aviso::abrirDestinoDoAviso(nav, tarefas));
    EXPECT_EQ(feito, (QStringList{u"aba:agendadas"_qs, u"painel"_qs}));
    EXPECT_EQ(nav->count(), 1);
    EXPECT_FALSE(servicos_ui::telasNoLayout().atual());
    feito.clear();
    apoio::aguardar(destino_do_aviso::abrirDestinoDoAviso(nav, destino(TipoDeDestino::tarefas)));
    EXPECT_EQ(feito, QStringList{u"painel"_qs}) << "no tab named";

    // A WhatsApp number: the channel key is "whatsapp:" and the first WhatsApp account.
    for (const bool temConta : {true, false}) {
        feito.clear();
        servicos_ui::destinoDosAvisos().contasDeMensagens = [temConta] {
            QList<std::pair<QString, QString>> contas{{u"telegram"_qs, u"t1"_qs}};
            if (temConta)
                contas << std::pair{u"whatsapp"_qs, u"w1"_qs} << std::pair{u"whatsapp"_qs, u"w2"_qs};
            return contas;
        };
        DestinoDoAviso m = destino(TipoDeDestino::mensagens);
        m.conversaDoCanal = u"5511999990000"_qs;
        apoio::aguardar(destino_do_aviso::abrirDestinoDoAviso(nav, m));
        EXPECT_EQ(feito, QStringList{temConta ? u"mensagens:whatsapp:w1/5511999990000"_qs
                                              : u"mensagens:nenhum/5511999990000"_qs});
    }
}

// Services handed to the opening are the ones it uses: each kind reaches the given screens,
// never the process's (which the fixture wired to `feito`).
TEST_F(DestinoTest, TheServicesHandedOverAreTheOnesThatOpen) {
    QStringList proprio;
    ServicosDoDestino dados;
    dados.abrirConversaPorLink = [&proprio](QString id) -> QCoro::Task<bool> {
        proprio << u"abrir:"_qs + id;
        co_return true;
    };
    dados.conversaAberta = [] { return u"c-propria"_qs; };
    dados.pedirAbaDasTarefas = [&proprio](QString aba) { proprio << u"aba:"_qs + aba; };
    dados.mostrarPainelDeTarefas = [&proprio] { proprio << u"painel"_qs; };
    dados.abrirVersaoNova = [&proprio] { proprio << u"versao"_qs; };
    dados.contasDeMensagens = [] { return QList<std::pair<QString, QString>>{{u"whatsapp"_qs, u"w9"_qs}}; };
    dados.paginaDeMensagens = [&proprio](std::optional<QString> canal, QString contato, std::optional<QString>) {
        proprio << u"mensagens:"_qs + canal.value_or(u"nenhum"_qs) + u"/"_qs + contato;
        return new QLabel;
    };
    DestinoDoAviso conversa = destino(TipoDeDestino::conversa);
    conversa.conversaId = u"c1"_qs;
    conversa.aba = u"execucoes"_qs;
    DestinoDoAviso tarefas = destino(TipoDeDestino::tarefas);
    tarefas.aba = u"agendadas"_qs;
    DestinoDoAviso mensagens = destino(TipoDeDestino::mensagens);
    mensagens.conversaDoCanal = u"5511"_qs;
    const struct {
        const char* caso;
        DestinoDoAviso destino;
        QStringList esperado;
    } casos[] = {
        {"a conversation and its tasks tab", conversa,
         {u"abrir:c1"_qs, u"aba:execucoes"_qs, u"painel"_qs}},
        // No page of every conversation's work is handed over: the panel beside the chat.
        {"the tasks", tarefas, {u"aba:agendadas"_qs, u"painel"_qs}},
        {"a new version", destino(TipoDeDestino::atualizar), {u"versao"_qs}},
        {"a messaging contact, on the given accounts", mensagens, {u"mensagens:whatsapp:w9/5511"_qs}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        feito.clear();
        proprio.clear();
        apoio::aguardar(
            destino_do_aviso::abrirDestinoDoAviso(nav, c.destino, dados, servicos_ui::telasNoLayout()));
        EXPECT_EQ(proprio, c.esperado);
        EXPECT_TRUE(feito.isEmpty()) << feito.join(u", ").toStdString();
    }
}

TEST(RemetenteIa, ZaiSubdomainsAndTheHouseBrand) {
    const QHash<QString, QString> semLogos;
    ProviderProfile zai;
    zai.id = u"p1"_qs;
    zai.name = u"Meu provedor"_qs;
    zai.baseUrl = u"https://api.z.ai/api/paas/v4"_qs;
    const RemetenteDoAviso r = remetenteIaDoAviso(u"modelo-x"_qs, zai, semLogos);
    EXPECT_FALSE(r.icone.has_value());
    EXPECT_EQ(r.asset, u"assets/provedores/zai.png"_qs);
    EXPECT_EQ(r.corDeFundo, QRgb(0xFFF5F5F5));
    EXPECT_EQ(r.chave, u"ia:zai:"_qs);
    EXPECT_EQ(r.nome, u"modelo-x");

    // A look-alike host is not the service.
    zai.baseUrl = u"https://notz.ai/v1"_qs;
    EXPECT_NE(remetenteIaDoAviso(u"modelo-x"_qs, zai, semLogos).asset, u"assets/provedores/zai.png"_qs);

    // The house brand never takes the Z.ai case, even with "glm" in the model.
    ProviderProfile casa;
    casa.id = u"casa"_qs;
    casa.presetId = u"lumora"_qs;
    const RemetenteDoAviso l = remetenteIaDoAviso(u"glm-4.6"_qs, casa, semLogos);
    EXPECT_EQ(l.asset, u"assets/sinapses/bit-retrato.webp"_qs);
    EXPECT_TRUE(l.icone.has_value());
    EXPECT_TRUE(l.chave.startsWith(u"ia:lumora:"_qs));

    // Gemini: an unsafe "google" logo is skipped for the safe "gemma" one.
    const QHash<QString, QString> logos = {{u"google"_qs, u"logos/../segredo.webp"_qs},
                                           {u"gemma"_qs, u"logos/gemma.webp"_qs}};
    const RemetenteDoAviso g = remetenteIaDoAviso(u"gemini-2.5-pro"_qs, std::nullopt, logos);
    EXPECT_EQ(g.chave, u"ia:gemini:logos/gemma.webp"_qs);
    EXPECT_TRUE(g.carregarFoto);
    EXPECT_EQ(g.corDeFundo, QRgb(0xFF8E75B2));
    EXPECT_FALSE(ia_local::caminhoDeLogoSeguro(u"logos/Gemma.webp"_qs));
    EXPECT_FALSE(ia_local::caminhoDeLogoSeguro(u"https://x/logos/a.webp"_qs));
}
