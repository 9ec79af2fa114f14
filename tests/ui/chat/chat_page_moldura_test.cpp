#include "core/app_state/raiz/objetos_da_raiz.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/chat/chat_page.h"
#include "ui/mensagem/lista_de_mensagens.h"

#include "ui/base/area_trabalho.h"
#include "ui/chat/acoes_da_bancada.h"
#include "ui/chat/menu_conversa.h"
#include "ui/chat/tela_vazia.h"
#include "ui/navegacao/linhas_da_gaveta.h"

#include "apoio/captura.h"
#include "apoio/conta_de_sync_de_teste.h"
#include "apoio/janela_de_teste.h"
#include "apoio/programas_falsos.h"
#include "apoio/servidor_simulado.h"
#include "apoio/tarefa.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"
#include "core/base/relogio.h"
#include "core/tarefas/missao_longa.h"
#include "core/tarefas/tarefas.h"
#include "core/terminal/ambiente.h"
#include "data/store.h"
#include "ia_local/ia_local.h"
#include "plataforma/movimento_reduzido.h"
#include "sinapses/alertas.h"
#include "sinapses/presenca.h"
#include "sinapses/sinapses_estado.h"
#include "ui/ajustes/settings_page.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/largura.h"
#include "ui/base/lumora_title_bar.h"
#include "ui/base/navegador.h"
#include "ui/base/tela_no_layout.h"
#include "ui/base/tema.h"
#include "ui/chat/apoio_da_pagina.h"
#include "ui/conexoes/conexoes_page.h"
#include "ui/ia_local/estado_visivel.h"
#include "ui/ia_local/ia_local_page.h"
#include "ui/ia_local/selo_da_ia_local.h"
#include "ui/mensagem/message_view.h"
#include "ui/navegacao/conversation_drawer.h"
#include "ui/navegacao/conversation_header.h"
#include "ui/navegacao/lumora_rail.h"
#include "ui/personalizar_page/personalizar_page.h"
#include "ui/sinapses/balao_de_alerta.h"
#include "ui/sinapses/pedido_de_abrir_sinapse.h"
#include "ui/sinapses/personalizar.h"
#include "ui/tarefas/tarefas_longas_page.h"
#include "ui/tarefas/tarefas_painel.h"

#include <QClipboard>
#include <QDialog>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

using namespace estado_teste;
using namespace Qt::StringLiterals;

TEST(MolduraDoChat, ListModeFollowsTheWindowWidth) {
    struct Caso {
        double largura;
        bool recolhida, flutuante;
        ModoLateral modo;
        bool hospeda;
    };
    const Caso casos[] = {
        {900, false, false, ModoLateral::fixa, true},      {900, true, false, ModoLateral::recolhida, true},
        {899, false, false, ModoLateral::oculta, false},   {899, true, false, ModoLateral::oculta, false},
        {1600, false, true, ModoLateral::oculta, false},   {0, false, false, ModoLateral::oculta, false},
        {2400, true, false, ModoLateral::recolhida, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message()
                     << c.largura << " recolhida=" << c.recolhida << " flutuante=" << c.flutuante);
        const ModoLateral modo = chat_page::modoLateral(c.largura, c.recolhida, c.flutuante);
        EXPECT_EQ(modo, c.modo);
        EXPECT_EQ(chat_page::hospedaTelas(modo, c.flutuante, c.largura), c.hospeda);
    }
}

TEST(MolduraDoChat, ShortTitleCountsCodePoints) {
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    struct Caso {
        QString titulo, esperado;
    };
    const Caso casos[] = {
        {QString(24, u'a'), QString(24, u'a')},
        {QString(25, u'a'), QString(23, u'a') + u'…'},
        {emoji.repeated(24), emoji.repeated(24)},
        {emoji.repeated(25), emoji.repeated(23) + u'…'},
        // A cut right after a character outside the basic plane keeps it whole.
        {u"a"_s + emoji.repeated(30), u"a"_s + emoji.repeated(22) + u'…'},
        {u"  Plano \n\t de   viagem  "_s, u"Plano de viagem"_s},
        {QString(), QString()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.titulo.toStdString());
        const QString curto = chat_page::tituloCurtoMobile(c.titulo);
        EXPECT_EQ(curto, c.esperado);
        EXPECT_FALSE(curto.isEmpty() ? false : curto.back().isHighSurrogate());
    }
}

TEST(MolduraDoChat, QueueCounterAndModeTint) {
    EXPECT_EQ(chat_page::contadorDaFila(3, 15), u"3/15"_s);
    EXPECT_EQ(chat_page::contadorDaFila(15, 15), u"15/15"_s);
    EXPECT_FALSE(chat_page::contadorDaFila(0, 15));
    EXPECT_EQ(chat_page::acentoDoChat(true, true), QColor::fromRgba(0xFF16A34A)) << "ZU mode wins";
    EXPECT_EQ(chat_page::acentoDoChat(false, true), QColor::fromRgba(0xFF2563EB));
    EXPECT_FALSE(chat_page::acentoDoChat(false, false));
    EXPECT_EQ(chat_page::misturar(QColor(255, 0, 0), 0.1, QColor(255, 255, 255)), QColor(255, 230, 230));
}

namespace {

// The main window's chat page in a window of a chosen width.
class MolduraDaPagina : public PaginaNaJanela {
protected:
    void SetUp() override {
        PaginaNaJanela::SetUp();
        montar({1100, 720});
    }
    void largura(int l) {
        janela->resize(l, 720);
        girar();
    }
    Conversation abrir(const QString& id, const QString& titulo = u"Nova conversa"_s) {
        Conversation c = nova(id);
        c.title = titulo;
        aguardar(servicos::db().upsertConversation(c));
        estado().conversaAberta().mudarAtual(c);
        estado().conversaAberta().mudarMensagens(mensagensDe(id));
        avisarMudancaDosServicos();
        girar();
        return c;
    }
    // The shown widget of that name (replaced parts linger hidden until deleted).
    template <typename T = QWidget> T* achar(const QString& nome) const {
        for (T* w : janela->findChildren<T*>(nome))
            if (w->isVisibleTo(janela.get())) return w;
        return nullptr;
    }
    bool visivel(const QString& nome) const { return achar(nome) != nullptr; }
    // The conversation menu of the header (or of the narrow app bar).
    MenuDaConversa* menuDoCabecalho() const {
        for (MenuDaConversa* m : janela->findChildren<MenuDaConversa*>())
            if (m->isVisibleTo(janela.get())) return m;
        return nullptr;
    }
};

} // namespace

// A chat page that opens has this computer's programs probed soon after, with nothing sent:
// the first turn finds them known instead of starting them and waiting.
class SondaAoAbrir : public PaginaNaJanela {
protected:
    void SetUp() override {
        PaginaNaJanela::SetUp();
        partes_da_raiz::refazerAmbiente();
        programas.criar(u"git"_s, "echo 'git version 2.39.3'");
        caminhoOriginal = qgetenv("PATH");
        programas.soEstesNoPath();
    }
    void TearDown() override {
        qputenv("PATH", caminhoOriginal);
        partes_da_raiz::refazerAmbiente();
        PaginaNaJanela::TearDown();
    }
    apoio::ProgramasFalsos programas;
    QByteArray caminhoOriginal;
};

TEST_F(SondaAoAbrir, ThePagesFirstShowProbesThisComputerOnce) {
    montar({1100, 720});
    ASSERT_TRUE(apoio::girarAte([] { return servicos::ambiente().jaSabido().has_value(); }, 10'000));
    EXPECT_EQ(servicos::ambiente().jaSabido()->first().versao, u"git version 2.39.3"_s);
    EXPECT_EQ(programas.vezes(u"git"_s), 1);
    EXPECT_TRUE(estado().conversaAberta().mensagens().isEmpty()) << "nothing was sent";
    // Shown again (and the first send asking for the findings) starts no second probe.
    janela->hide();
    janela->show();
    girar();
    apoio::aguardar(servicos::ambiente().sondar());
    EXPECT_EQ(programas.vezes(u"git"_s), 1);
}

TEST_F(MolduraDaPagina, NineHundredShowsTheSideListAndNarrowerTheAppBarAndDrawer) {
    abrir(u"c1"_s, u"Uma conversa com um título bem comprido demais"_s);
    largura(900);
    EXPECT_EQ(pagina->modoLateral(), ModoLateral::fixa);
    EXPECT_TRUE(pagina->lateral()->isVisibleTo(janela.get()));
    EXPECT_TRUE(pagina->trilho()->isVisibleTo(janela.get()));
    EXPECT_EQ(pagina->barraDoApp(), nullptr);
    ASSERT_NE(pagina->cabecalho(), nullptr);
    EXPECT_EQ(pagina->lateral()->width(), 300);
    EXPECT_TRUE(servicos_ui::telasNoLayout().hospeda());
    capturar(u"moldura_900"_s);

    largura(899);
    EXPECT_EQ(pagina->modoLateral(), ModoLateral::oculta);
    EXPECT_FALSE(pagina->lateral()->isVisibleTo(janela.get()));
    EXPECT_FALSE(pagina->trilho()->isVisibleTo(janela.get()));
    EXPECT_EQ(pagina->cabecalho(), nullptr);
    ASSERT_NE(pagina->barraDoApp(), nullptr);
    EXPECT_FALSE(servicos_ui::telasNoLayout().hospeda());
    auto* titulo = achar<QLabel>(u"titulo-da-barra"_s);
    ASSERT_NE(titulo, nullptr);
    EXPECT_EQ(titulo->text(), u"Uma conversa com um tít…"_s);
    EXPECT_EQ(titulo->parentWidget()->toolTip(), u"Uma conversa com um título bem comprido demais"_s);
    capturar(u"moldura_899"_s);
    // Past the side list the main area is wide: the mode fork lays its tiles side by side, as a
    // screen first opened at this width does, not in the column it had beside the list.
    auto* bifurcacao = janela->findChild<BifurcacaoDeModo*>();
    ASSERT_NE(bifurcacao, nullptr);
    EXPECT_TRUE(bifurcacao->isVisible());
    EXPECT_TRUE(bifurcacao->emGrade());

    // The drawer opens from the app bar; a choice in it closes it.
    auto* abrirGaveta = achar<QToolButton>(u"abrir-gaveta"_s);
    ASSERT_NE(abrirGaveta, nullptr);
    abrirGaveta->click();
    girar();
    ConversationDrawer* gaveta = pagina->gavetaAberta();
    ASSERT_NE(gaveta, nullptr);
    EXPECT_TRUE(gaveta->isVisible());
    EXPECT_LE(gaveta->width(), 300);
    apoio::salvarCaptura(janela.get(), u"moldura_899_gaveta"_s);
    abrirGaveta->click();
    EXPECT_EQ(pagina->gavetaAberta(), gaveta) << "one drawer at a time";
    auto* novo = gaveta->findChild<QPushButton*>(u"novo-chat"_s);
    ASSERT_NE(novo, nullptr);
    novo->click();
    girar();
    EXPECT_EQ(pagina->gavetaAberta(), nullptr);
    EXPECT_FALSE(estado().conversaAberta().atual());

    // Wide again, an open drawer gives way to the side list.
    achar<QToolButton>(u"abrir-gaveta"_s)->click();
    girar();
    ASSERT_NE(pagina->gavetaAberta(), nullptr);
    largura(1280);
    EXPECT_EQ(pagina->gavetaAberta(), nullptr);
    EXPECT_TRUE(pagina->lateral()->isVisibleTo(janela.get()));
    capturar(u"moldura_1280"_s);
}

TEST_F(MolduraDaPagina, TogglingTwiceRestoresTheLayoutAndThePreference) {
    ASSERT_FALSE(servicos::store().lateralRecolhida());
    ASSERT_TRUE(servicos_ui::comandosDaBarra().temLateral());
    servicos_ui::comandosDaBarra().alternarLateral();
    girar();
    EXPECT_EQ(pagina->modoLateral(), ModoLateral::recolhida);
    EXPECT_FALSE(pagina->lateral()->isVisibleTo(janela.get()));
    EXPECT_TRUE(pagina->trilho()->isVisibleTo(janela.get()));
    ate([] { return servicos::store().lateralRecolhida(); });
    auto* mostrar = achar<QToolButton>(u"mostrar-conversas"_s);
    ASSERT_NE(mostrar, nullptr);
    EXPECT_EQ(mostrar->toolTip(), u"Mostrar conversas"_s);
    capturar(u"moldura_recolhida"_s);

    mostrar->click();
    girar();
    EXPECT_EQ(pagina->modoLateral(), ModoLateral::fixa);
    EXPECT_TRUE(pagina->lateral()->isVisibleTo(janela.get()));
    EXPECT_FALSE(visivel(u"mostrar-conversas"_s));
    ate([] { return !servicos::store().lateralRecolhida(); });

    // A new page starts as the person left the list.
    servicos_ui::comandosDaBarra().alternarLateral();
    ate([] { return servicos::store().lateralRecolhida(); });
    auto* outra = new ChatPage(false);
    navegador->definirInicio(outra);
    girar();
    EXPECT_EQ(outra->modoLateral(), ModoLateral::recolhida);
    // The page that went away withdrew its toggle; the new one registered its own.
    servicos_ui::comandosDaBarra().alternarLateral();
    girar();
    EXPECT_EQ(outra->modoLateral(), ModoLateral::fixa);
}

// The rail's "Personalizar" opens the personalise page beside it, on the skills section.
TEST_F(MolduraDaPagina, TheRailOpensThePersonalisePage) {
    auto* personalizar = pagina->trilho()->findChild<QToolButton*>(u"trilho-personalizar"_s);
    ASSERT_NE(personalizar, nullptr);
    personalizar->click();
    girar();
    ASSERT_TRUE(servicos_ui::telasNoLayout().atual());
    EXPECT_EQ(servicos_ui::telasNoLayout().atual()->id, u"personalizar"_s);
    ASSERT_TRUE(pagina->palco()->area());
    auto* p = pagina->palco()->area()->findChild<PersonalizarPage*>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->secao(), SecaoPersonalizar::habilidades);
    capturar(u"moldura_personalizar"_s);
    pagina->trilho()->findChild<QToolButton*>(u"trilho-inicio"_s)->click();
    girar();
}

TEST_F(MolduraDaPagina, ScreensOpenBesideTheRailAndMoveToAPageWhenTheWindowNarrows) {
    auto* ajustes = pagina->trilho()->findChild<QToolButton*>(u"trilho-ajustes"_s);
    ASSERT_NE(ajustes, nullptr);
    ajustes->click();
    girar();
    ASSERT_TRUE(servicos_ui::telasNoLayout().atual());
    EXPECT_EQ(servicos_ui::telasNoLayout().atual()->id, u"ajustes"_s);
    ASSERT_TRUE(pagina->palco()->area());
    EXPECT_NE(pagina->palco()->area()->findChild<SettingsPage*>(), nullptr);
    EXPECT_FALSE(pagina->lateral()->isVisibleTo(janela.get())) << "the screen takes the list's place";
    EXPECT_TRUE(pagina->trilho()->isVisibleTo(janela.get()));
    // The rail marks the screen's destination.
    EXPECT_NE(pagina->trilho()->findChild<QToolButton*>(u"trilho-ajustes"_s)->styleSheet(),
              pagina->trilho()->findChild<QToolButton*>(u"trilho-inicio"_s)->styleSheet());
    capturar(u"moldura_tela_no_layout"_s);

    // "Início" closes it and the list comes back.
    pagina->trilho()->findChild<QToolButton*>(u"trilho-inicio"_s)->click();
    girar();
    EXPECT_FALSE(servicos_ui::telasNoLayout().atual());
    EXPECT_TRUE(pagina->lateral()->isVisibleTo(janela.get()));

    // Narrowing with a screen open: it goes on as a page of the navigator, not lost.
    pagina->trilho()->findChild<QToolButton*>(u"trilho-ajustes"_s)->click();
    girar();
    ASSERT_TRUE(servicos_ui::telasNoLayout().atual());
    largura(899);
    ate([&] { return !servicos_ui::telasNoLayout().atual() && navegador->count() == 2; });
    auto* comoPagina = qobject_cast<SettingsPage*>(navegador->paginaAtual());
    ASSERT_NE(comoPagina, nullptr);
    EXPECT_EQ(navegador->widget(0), pagina.data());
    EXPECT_FALSE(comoPagina->trilho() && comoPagina->trilho()->isVisibleTo(janela.get()))
        << "narrow: no rail";

    // Wide again, the settings standing as a page of their own keep a rail at their left,
    // whose home goes back to the chat.
    largura(1100);
    ate([&] { return comoPagina->trilho() && comoPagina->trilho()->isVisibleTo(janela.get()); });
    EXPECT_EQ(comoPagina->trilho()->mapTo(janela.get(), QPoint(0, 0)).x(), 0);
    EXPECT_TRUE(
        comoPagina->trilho()->findChild<QToolButton*>(u"trilho-ajustes"_s)->property("marcado").toBool());
    capturar(u"moldura_ajustes_como_pagina_larga"_s);
    comoPagina->trilho()->findChild<QToolButton*>(u"trilho-inicio"_s)->click();
    ate([&] { return navegador->count() == 1; });
    EXPECT_EQ(navegador->paginaAtual(), pagina.data());
    // Inside the layout the hub has no rail of its own: the chat page's is beside it.
    pagina->trilho()->findChild<QToolButton*>(u"trilho-ajustes"_s)->click();
    girar();
    auto* noLayout = pagina->palco()->area()->findChild<SettingsPage*>();
    ASSERT_NE(noLayout, nullptr);
    EXPECT_FALSE(noLayout->trilho() && noLayout->trilho()->isVisibleTo(janela.get()));
}

TEST_F(MolduraDaPagina, OpeningACompanionClosesTheScreenInTheLayoutUntilThePageGoes) {
    pagina->trilho()->findChild<QToolButton*>(u"trilho-ajustes"_s)->click();
    girar();
    ASSERT_TRUE(servicos_ui::telasNoLayout().atual());
    servicos_ui::pedidoDeAbrirSinapse().pedir();
    girar();
    EXPECT_FALSE(servicos_ui::telasNoLayout().atual());
    EXPECT_TRUE(pagina->lateral()->isVisibleTo(janela.get())) << "the list comes back";
    // A narrow window's drawer, where a companion's entry was tapped, closes too.
    largura(899);
    achar<QToolButton>(u"abrir-gaveta"_s)->click();
    girar();
    ASSERT_NE(pagina->gavetaAberta(), nullptr);
    servicos_ui::pedidoDeAbrirSinapse().pedir();
    girar();
    EXPECT_EQ(pagina->gavetaAberta(), nullptr);
    // A page that went away no longer listens.
    delete pagina.data();
    girar();
    servicos_ui::telasNoLayout().abrir(TelaNoLayout{u"ajustes"_s, [] { return new QWidget; }, std::nullopt});
    servicos_ui::pedidoDeAbrirSinapse().pedir();
    EXPECT_TRUE(servicos_ui::telasNoLayout().atual());
    servicos_ui::telasNoLayout().fechar();
}

// The rail's "Conexões" opens the workspaces centre beside the rail.
TEST_F(MolduraDaPagina, TheRailOpensTheWorkspacesCentre) {
    auto* conexoes = pagina->trilho()->findChild<QToolButton*>(u"trilho-conexoes"_s);
    ASSERT_NE(conexoes, nullptr);
    conexoes->click();
    girar();
    ASSERT_TRUE(servicos_ui::telasNoLayout().atual());
    EXPECT_EQ(servicos_ui::telasNoLayout().atual()->id, u"conexoes"_s);
    ASSERT_TRUE(pagina->palco()->area());
    auto* centro = pagina->palco()->area()->findChild<ConexoesCentralPage*>();
    ASSERT_NE(centro, nullptr);
    EXPECT_NE(centro->findChild<CentralDeLugares*>(), nullptr);
    capturar(u"moldura_conexoes"_s);
    servicos_ui::telasNoLayout().fechar();
}

// The rail's "IA local" opens the local AI page beside the rail; its badge and tooltip tell the
// engine's state.
TEST_F(MolduraDaPagina, TheRailOpensTheLocalAiPageAndShowsTheEngineState) {
    auto* botao = pagina->trilho()->findChild<QToolButton*>(u"trilho-iaLocal"_s);
    ASSERT_NE(botao, nullptr);
    auto* selo = botao->findChild<SeloDaIaLocal*>();
    ASSERT_NE(selo, nullptr);
    const bool ativo = pagina->servicos().iaLocal().config.ativo;
    EXPECT_EQ(selo->objectName(), ativo ? u"ia-local-selo-carregando"_s : u"ia-local-selo-desligado"_s);
    EXPECT_EQ(botao->toolTip(), estado_visivel::dicaDoEstado(pagina->servicos().iaLocal()));
    EXPECT_TRUE(botao->toolTip().startsWith(u"IA local · "_s));
    botao->click();
    girar();
    ASSERT_TRUE(servicos_ui::telasNoLayout().atual());
    EXPECT_EQ(servicos_ui::telasNoLayout().atual()->id, u"iaLocal"_s);
    ASSERT_TRUE(pagina->palco()->area());
    auto* ia = pagina->palco()->area()->findChild<IaLocalPage*>();
    ASSERT_NE(ia, nullptr);
    EXPECT_NE(ia->findChild<QWidget*>(u"ia-local-cabecalho"_s), nullptr);
    EXPECT_TRUE(pagina->trilho()->findChild<QToolButton*>(u"trilho-iaLocal"_s)->property("marcado").toBool());
    capturar(u"moldura_ia_local"_s);
    servicos_ui::telasNoLayout().fechar();
}

// "Usar no chat" through the central state: the open conversation moves to the local provider's
// model and the local provider becomes the active one.
TEST_F(MolduraDaPagina, UsingTheLocalAiInTheChatMovesTheOpenConversation) {
    abrir(u"c1"_s, u"Conversa"_s);
    ProviderProfile local;
    local.id = u"lumora-local"_s;
    local.presetId = u"lumora-local"_s;
    local.name = u"Lumora Local"_s;
    local.baseUrl = u"http://127.0.0.1:39281/v1"_s;
    local.model = u"qwen3-4b-q4_k_m"_s;
    local.models = {local.model};
    aguardar(servicos::provedores().salvarProvedor(local));
    IaLocalPage ia(AbaDaIaLocal::visao, false);
    ia.show();
    aguardar(ia.usarNoChat());
    girar();
    ASSERT_TRUE(servicos::provedores().provedorAtivo());
    EXPECT_EQ(servicos::provedores().provedorAtivo()->id, u"lumora-local"_s);
    ASSERT_TRUE(estado().conversaAberta().atual());
    EXPECT_EQ(estado().conversaAberta().atual()->providerId, u"lumora-local"_s);
    EXPECT_EQ(estado().conversaAberta().atual()->model, u"qwen3-4b-q4_k_m"_s);
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(),
              QStringList{u"Pronto: as próximas mensagens desta conversa vão para a IA local."_s});
    aguardar(servicos::provedores().removerProvedor(u"lumora-local"_s));
}

// The rail's tasks button counts the missions that run or wait in conversations this
// account sees, follows the registry, and opens the long tasks page in follow mode as the
// screen of the layout, in place of the one open there.
TEST_F(MolduraDaPagina, TheRailsTasksButtonCountsTheMissionsAndOpensTheLongTasksPage) {
    largura(1280);
    abrir(u"a"_s, u"Missão longa"_s);
    girar();
    EXPECT_EQ(achar<QToolButton>(u"trilho-tarefas"_s), nullptr) << "no missions";
    objetosDaRaiz().definirVisibilidadeDasTarefas([](const QString& id) { return id != u"alheia"_s; });
    const auto missao = [](const QString& conversa, EstadoMissaoLonga estado) {
        MissaoLonga m;
        m.id = u"m-"_s + conversa;
        m.conversaId = conversa;
        m.estado = estado;
        return m;
    };
    servicos::missoesLongas().definirParaTeste({
        missao(u"a"_s, EstadoMissaoLonga::ativa),
        missao(u"b"_s, EstadoMissaoLonga::aguardandoTarefa),
        missao(u"c"_s, EstadoMissaoLonga::aguardandoRede),
        missao(u"d"_s, EstadoMissaoLonga::aguardandoSsh),
        missao(u"e"_s, EstadoMissaoLonga::pausada),
        missao(u"f"_s, EstadoMissaoLonga::concluida),
        missao(u"g"_s, EstadoMissaoLonga::aguardandoContinuacao),
        missao(u"alheia"_s, EstadoMissaoLonga::ativa),
    });
    Q_EMIT servicos::missoesLongas().mudou();
    girar();
    EXPECT_EQ(lumora_rail::missoesParaAcompanhar(), 4);
    EXPECT_EQ(pagina->trilho()->chavesDosBotoes(),
              (QStringList{u"trilho-inicio"_s, u"trilho-tarefas"_s, u"trilho-conexoes"_s,
                           u"trilho-personalizar"_s, u"trilho-iaLocal"_s, u"trilho-ajustes"_s}));
    auto* tarefas = achar<QToolButton>(u"trilho-tarefas"_s);
    ASSERT_NE(tarefas, nullptr);
    EXPECT_EQ(tarefas->toolTip(), u"Acompanhar tarefas"_s);
    auto* selo = tarefas->findChild<QLabel*>(u"trilho-tarefas-selo"_s);
    ASSERT_NE(selo, nullptr);
    EXPECT_EQ(selo->text(), u"4"_s);
    // The rail's capture in the light theme; the dark one only with LUMORA_CAPTURAS set, as
    // the page's other captures (nothing here reads it, and a theme change restyles it all).
    apoio::salvarCaptura(pagina->trilho(), u"trilho_tarefas_claro"_s);
    if (!qEnvironmentVariableIsEmpty("LUMORA_CAPTURAS")) {
        tema::aplicar(tema::Modo::escuro, 1.0);
        girar();
        apoio::salvarCaptura(pagina->trilho(), u"trilho_tarefas_escuro"_s);
        tema::aplicar(tema::Modo::claro, 1.0);
        girar();
    }

    // Opened over the workspaces centre: the long tasks page takes its place, following only.
    achar<QToolButton>(u"trilho-conexoes"_s)->click();
    girar();
    ASSERT_TRUE(servicos_ui::telasNoLayout().atual());
    achar<QToolButton>(u"trilho-tarefas"_s)->click();
    girar();
    ASSERT_TRUE(servicos_ui::telasNoLayout().atual());
    EXPECT_EQ(servicos_ui::telasNoLayout().atual()->id, u"tarefas-longas"_s);
    EXPECT_EQ(servicos_ui::telasNoLayout().destinoDestacado(), DestinoDoTrilho::tarefas);
    auto* longas = pagina->findChild<TarefasLongasPage*>();
    ASSERT_NE(longas, nullptr);
    EXPECT_TRUE(longas->isVisible());
    EXPECT_TRUE(longas->acompanhar());
    EXPECT_EQ(longas->abaParaTeste(), AbaTarefasLongas::missoes);
    servicos_ui::telasNoLayout().fechar();
    girar();

    servicos::missoesLongas().definirParaTeste({});
    girar();
    EXPECT_EQ(achar<QToolButton>(u"trilho-tarefas"_s), nullptr) << "the missions are over";
    apoio::refazerAreaTrabalho();
}

TEST_F(MolduraDaPagina, HeaderCountsTheQueueAndQueuedOnlyConversationsShowTheEmptyScreen) {
    const Conversation c = abrir(u"fila"_s);
    // Paused, so nothing drains it.
    estado().envio().definirParadaParaTeste(c.id, ParadaDaFila{u"parada"_s, MotivoDaParada::desativada});
    for (int i = 0; i < 3; ++i)
        enfileirar(c, u"pedido "_s + QString::number(i));
    estado().conversaAberta().mudarMensagens(mensagensDe(c.id));
    avisarMudancaDosServicos();
    girar();
    auto* contador = achar<QLabel>(u"contador-fila-prompts"_s);
    ASSERT_NE(contador, nullptr);
    EXPECT_EQ(contador->text(), u"3/15"_s);
    EXPECT_EQ(contador->toolTip(), u"Fila de prompts"_s);
    // Only queued prompts: the empty screen, no rows.
    EXPECT_TRUE(visivel(u"conversa-vazia"_s));
    EXPECT_EQ(pagina->findChildren<MessageView*>().size(), 0);
    capturar(u"moldura_fila"_s);

    estado().envio().mudarEstadoParaTeste([&](EstadoFilasPrompts& f) { f.locais[c.id].clear(); });
    Q_EMIT estado().envio().mudou();
    girar();
    EXPECT_FALSE(visivel(u"contador-fila-prompts"_s));
}

TEST_F(MolduraDaPagina, TheHeaderEndsWithThePanelButtonsAndTheConversationMenu) {
    AreaTrabalho& area = servicos_ui::areaTrabalho();
    largura(1280);
    ASSERT_NE(menuDoCabecalho(), nullptr) << "the menu is there even without a conversation";
    EXPECT_EQ(menuDoCabecalho()->objectName(), u"menu-conversa-nova"_s);
    EXPECT_FALSE(visivel(u"acoes-da-bancada-no-cabecalho"_s));

    Conversation c = nova(u"c-cabecalho"_s);
    c.title = u"Refatorar o leitor de planilhas"_s;
    c.codigo = true;
    aguardar(servicos::db().upsertConversation(c));
    estado().conversaAberta().mudarAtual(c);
    avisarMudancaDosServicos();
    girar();
    auto* acoes = achar(u"acoes-da-bancada-no-cabecalho"_s);
    ASSERT_NE(acoes, nullptr);
    MenuDaConversa* menu = menuDoCabecalho();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), u"menu-conversa-c-cabecalho"_s);
    EXPECT_TRUE(pagina->cabecalho()->isAncestorOf(acoes));
    EXPECT_TRUE(pagina->cabecalho()->isAncestorOf(menu));
    ASSERT_NE(qobject_cast<AcoesDaBancadaNoCabecalho*>(acoes), nullptr);
    // Project, viewer, summary, terminal and tasks: the kinds with a screen on this desktop.
    EXPECT_EQ(qobject_cast<AcoesDaBancadaNoCabecalho*>(acoes)->botoes().size(), 5);
    const QRect noCabecalho(acoes->mapTo(pagina->cabecalho(), QPoint()), acoes->size());
    EXPECT_LT(noCabecalho.right(), menu->mapTo(pagina->cabecalho(), QPoint()).x()) << "the menu comes last";
    EXPECT_TRUE(pagina->cabecalho()->rect().contains(noCabecalho));
    capturar(u"cabecalho_1280"_s);

    // The terminal button works the dock of this conversation.
    auto* terminal = acoes->findChild<QAbstractButton*>(u"painel-terminal"_s);
    ASSERT_NE(terminal, nullptr);
    terminal->click();
    EXPECT_TRUE(area.docaAberta());

    // The narrow app bar carries the same actions.
    largura(900);
    largura(800);
    ASSERT_NE(pagina->barraDoApp(), nullptr) << janela->width();
    acoes = achar(u"acoes-da-bancada-no-cabecalho"_s);
    ASSERT_NE(acoes, nullptr);
    EXPECT_TRUE(pagina->barraDoApp()->isAncestorOf(acoes));
    ASSERT_NE(menuDoCabecalho(), nullptr);
    EXPECT_TRUE(pagina->barraDoApp()->isAncestorOf(menuDoCabecalho()));
    auto* titulo = achar<QLabel>(u"titulo-da-barra"_s);
    ASSERT_NE(titulo, nullptr);
    EXPECT_LT(titulo->mapTo(janela.get(), QPoint(titulo->width(), 0)).x(),
              acoes->mapTo(janela.get(), QPoint()).x())
        << "the title and the buttons do not overlap";
    capturar(u"cabecalho_800"_s);

    // The menu's checkpoints item lists the conversation's checkpoints.
    apoio::aguardar(menuDoCabecalho()->agirParaTeste(u"checkpoints"_s));
    ate([&] { return largura::dropdownAberto(janela.get()) != nullptr; });
    auto* vazio = largura::dropdownAberto(janela.get())->findChild<QLabel*>(u"checkpoints-vazio"_s);
    ASSERT_NE(vazio, nullptr);
    EXPECT_EQ(vazio->text(), u"Nenhuma alteração de arquivo nesta conversa."_s);
    largura::dropdownAberto(janela.get())->fechar();
    girar();

    apoio::refazerAreaTrabalho();
}

TEST(MolduraDoChat, WhatTheMosaicTakes) {
    const QStringList dois{u"b"_s, u"c"_s};
    struct Caso {
        const char* nome;
        QString id;
        int teto;
        bool aceita;
    };
    const Caso casos[] = {
        {"another conversation", u"d"_s, 3, true},
        {"the open one", u"a"_s, 3, false},
        {"already beside", u"c"_s, 3, false},
        {"no room", u"d"_s, 2, false},
        {"no room on a small window", u"d"_s, 0, false},
        {"no id", QString(), 3, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(chat_page::aceitaNoMosaico(c.id, u"a"_s, dois, c.teto), c.aceita);
    }
}

TEST_F(MolduraDaPagina, ADraggedConversationShowsTheVeilOnlyWhenItCanOpenBeside) {
    abrir(u"aberta"_s);
    QWidget* area = achar(u"area-do-chat"_s);
    ASSERT_NE(area, nullptr);
    QWidget* veu = area->findChild<QWidget*>(u"veu-do-mosaico"_s);
    ASSERT_NE(veu, nullptr);
    EXPECT_EQ(servicos_ui::areaTrabalho().tetoDoMosaico(), 3) << "a tall wide area takes three";
    // Stored conversations: a panel whose conversation has no row leaves the mosaic.
    for (const QString& id : {u"ja-ao-lado"_s, u"outra"_s, u"terceira"_s})
        aguardar(servicos::db().upsertConversation(nova(id)));
    servicos_ui::areaTrabalho().abrirNoMosaico(u"ja-ao-lado"_s);

    const auto arrastar = [&](const QString& id, bool soltar) {
        QMimeData dados;
        dados.setData(QString::fromLatin1(linhas_da_gaveta::tipoDoArrasto), id.toUtf8());
        const QPoint meio = area->rect().center();
        QDragEnterEvent entrar(meio, Qt::MoveAction, &dados, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(area, &entrar);
        const bool aceitou = entrar.isAccepted();
        const bool comVeu = veu->isVisible();
        if (comVeu) apoio::salvarCaptura(janela.get(), u"moldura_veu_do_mosaico"_s);
        if (soltar) {
            QDropEvent largar(QPointF(meio), Qt::MoveAction, &dados, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(area, &largar);
        } else {
            QDragLeaveEvent sair;
            QCoreApplication::sendEvent(area, &sair);
        }
        EXPECT_FALSE(veu->isVisible()) << "the veil goes with the drag";
        return aceitou && comVeu;
    };
    EXPECT_FALSE(arrastar(u"aberta"_s, true));
    EXPECT_FALSE(arrastar(u"ja-ao-lado"_s, true));
    EXPECT_EQ(servicos_ui::areaTrabalho().mosaico(), QStringList{u"ja-ao-lado"_s});
    EXPECT_TRUE(arrastar(u"outra"_s, false));
    EXPECT_EQ(servicos_ui::areaTrabalho().mosaico().size(), 1) << "hovering opens nothing";
    EXPECT_TRUE(arrastar(u"outra"_s, true));
    EXPECT_EQ(servicos_ui::areaTrabalho().mosaico(), (QStringList{u"ja-ao-lado"_s, u"outra"_s}));

    // Narrow: there is no mosaic to drop into; the ids wait, not lost.
    largura(899);
    EXPECT_FALSE(arrastar(u"terceira"_s, true));
    EXPECT_EQ(servicos_ui::areaTrabalho().mosaico().size(), 2);
    apoio::refazerAreaTrabalho();
}

TEST_F(MolduraDaPagina, ReadingBackOffersTheWayToTheEnd) {
    const Conversation c = abrir(u"longa"_s);
    for (int i = 0; i < 30; ++i)
        aguardar(servicos::db().upsertMessage(usuario(c.id, u"linha "_s + QString::number(i), 1000 + i)));
    estado().conversaAberta().mudarMensagens(mensagensDe(c.id));
    avisarMudancaDosServicos();
    girar();
    QScrollBar* barra = pagina->historico()->verticalScrollBar();
    ate([&] { return barra->maximum() > 200 && barra->value() == barra->maximum(); });
    EXPECT_FALSE(pagina->botaoDoFim()->isVisible()) << "following the end";

    barra->triggerAction(QAbstractSlider::SliderToMinimum);
    girar();
    ASSERT_TRUE(pagina->botaoDoFim()->isVisible());
    const QRect historico = pagina->historico()->geometry();
    const QRect botao = pagina->botaoDoFim()->geometry();
    EXPECT_EQ(historico.x() + historico.width() - (botao.x() + botao.width()), 12);
    EXPECT_EQ(historico.y() + historico.height() - (botao.y() + botao.height()), 60);
    capturar(u"moldura_ir_ao_fim"_s);

    pagina->botaoDoFim()->click();
    EXPECT_TRUE(pagina->seguindoFim());
    EXPECT_FALSE(pagina->botaoDoFim()->isVisible());
    ate([&] { return barra->value() == barra->maximum(); });
}

TEST_F(MolduraDaPagina, FloatingPageHasTheAppBarWithoutDrawerOrRail) {
    janela.reset();
    janela = std::make_unique<QWidget>();
    auto* coluna = new QVBoxLayout(janela.get());
    coluna->setContentsMargins(0, 0, 0, 0);
    auto* flutuante = new ChatPage(true);
    coluna->addWidget(flutuante);
    janela->resize(1400, 800);
    janela->show();
    girar();
    EXPECT_EQ(flutuante->modoLateral(), ModoLateral::oculta);
    EXPECT_NE(flutuante->barraDoApp(), nullptr);
    EXPECT_EQ(flutuante->trilho(), nullptr);
    EXPECT_EQ(flutuante->lateral(), nullptr);
    EXPECT_EQ(achar(u"abrir-gaveta"_s), nullptr);
    EXPECT_FALSE(servicos_ui::comandosDaBarra().temLateral()) << "a floating page never registers";
    EXPECT_FALSE(servicos_ui::telasNoLayout().hospeda());
}

// The page's layouts each go to the dark theme and back (what a person's switch of theme does
// to a page left open): the dark one reaches what is drawn, and back in the light theme the
// page keeps its layout and its light colours.
TEST_F(MolduraDaPagina, TheDarkThemeAndBackRestylesEveryLayoutAndKeepsIt) {
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
        ModoLateral modo;
        bool gaveta, cabecalho;
    };
    const Caso casos[] = {
        {"side list beside a conversation",
         [&] {
             abrir(u"c1"_s, u"Uma conversa"_s);
             largura(900);
         },
         ModoLateral::fixa, false, true},
        {"app bar of a narrow window", [&] { largura(899); }, ModoLateral::oculta, false, false},
        {"drawer open from the app bar",
         [&] {
             achar<QToolButton>(u"abrir-gaveta"_s)->click();
             girar();
         },
         ModoLateral::oculta, true, false},
        {"collapsed side list of a wide window",
         [&] {
             largura(1280);
             servicos_ui::comandosDaBarra().alternarLateral();
             girar();
         },
         ModoLateral::recolhida, false, true},
    };
    const auto layoutConfere = [&](const Caso& c) {
        EXPECT_EQ(pagina->modoLateral(), c.modo);
        EXPECT_EQ(pagina->gavetaAberta() != nullptr, c.gaveta);
        EXPECT_EQ(pagina->cabecalho() != nullptr, c.cabecalho);
        EXPECT_EQ(pagina->barraDoApp() != nullptr, !c.cabecalho);
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        c.preparar();
        girar();
        layoutConfere(c);
        const QImage claro = janela->grab().toImage();
        tema::aplicar(tema::Modo::escuro, 1.0);
        girar();
        const QImage escuro = janela->grab().toImage();
        layoutConfere(c);
        // Two corners of the window: the page's background (bottom left) and its top bar.
        const QPoint pontos[] = {QPoint(2, claro.height() - 3), QPoint(claro.width() - 3, 3)};
        for (const QPoint ponto : pontos)
            EXPECT_LT(escuro.pixelColor(ponto).lightness(), claro.pixelColor(ponto).lightness())
                << "dark at " << ponto.x() << "," << ponto.y();
        tema::aplicar(tema::Modo::claro, 1.0);
        girar();
        layoutConfere(c);
        const QImage volta = janela->grab().toImage();
        for (const QPoint ponto : pontos)
            EXPECT_EQ(volta.pixelColor(ponto), claro.pixelColor(ponto))
                << "light again at " << ponto.x() << "," << ponto.y();
    }
}

namespace {

// The page with an account-sync provider on the loopback stand-in of the account server.
class CompartilharPorLink : public MolduraDaPagina {
protected:
    void SetUp() override {
        MolduraDaPagina::SetUp();
        mudarPerfil(0, [&](ProviderProfile& p) {
            p.baseUrl = servidor.url();
            p.zuSync = true;
        });
        cofre->itens.insert(u"apikey_p1"_s, u"chave-1"_s);
        avisos = std::make_unique<QSignalSpy>(pagina.data(), &ChatPage::avisou);
    }
    void TearDown() override {
        avisos.reset();
        MolduraDaPagina::TearDown();
    }
    // An open conversation with one answer, known to the server as "r-1" unless `remoto` is empty.
    void conversaComMensagens(const QString& remoto = u"r-1"_s) {
        Conversation c = nova(u"c-share"_s);
        if (!remoto.isEmpty()) c.remoteId = remoto;
        aguardar(servicos::db().upsertConversation(c));
        aguardar(servicos::db().upsertMessage(usuario(c.id, u"oi"_s, app_state::nowMs())));
        estado().conversaAberta().mudarAtual(c);
        estado().conversaAberta().mudarMensagens(mensagensDe(c.id));
        avisarMudancaDosServicos();
        girar();
    }
    largura::Painel* painel() const { return largura::painelAberto(janela.get()); }
    template <typename T = QPushButton> T* noPainel(const QString& nome) const {
        largura::Painel* p = painel();
        return p ? p->findChild<T*>(nome) : nullptr;
    }
    // The header's conversation menu offers sharing.
    bool compartilhavel() const {
        MenuDaConversa* m = menuDoCabecalho();
        return m && m->dados().compartilhar;
    }
    // Chooses "Compartilhar" in the header's menu and confirms (or not) in the question that follows.
    void compartilhar(bool confirmar) {
        ASSERT_TRUE(compartilhavel());
        apoio::aguardar(menuDoCabecalho()->agirParaTeste(u"share"_s));
        ate([&] { return noPainel(u"confirmar-compartilhamento"_s) != nullptr; });
        noPainel(confirmar ? u"confirmar-compartilhamento"_s : u"cancelar-compartilhamento"_s)->click();
    }
    int pedidosDeCompartilhar() const {
        int n = 0;
        for (const auto& p : servidor.pedidos())
            if (p.caminho.endsWith(u"/share"_s) && p.metodo == "POST") ++n;
        return n;
    }
    QString ultimoAviso() const { return avisos->isEmpty() ? QString() : avisos->last().at(0).toString(); }

    apoio::ServidorSimulado servidor;
    std::unique_ptr<QSignalSpy> avisos;
};

} // namespace

TEST_F(CompartilharPorLink, NothingIsPublishedUntilThePersonConfirms) {
    ASSERT_NE(menuDoCabecalho(), nullptr);
    EXPECT_FALSE(compartilhavel()) << "no conversation, nothing to share";
    abrir(u"vazia"_s);
    ASSERT_NE(menuDoCabecalho(), nullptr);
    EXPECT_FALSE(compartilhavel()) << "a conversation without messages";

    servidor.roteirizar(
        "POST", u"/zu/conversations/r-1/share"_s,
        apoio::Roteiro::json(200, R"({"url":"https://lumora.example/s/abc","exige_conta":false})"));
    servidor.roteirizar("DELETE", u"/zu/conversations/r-1/share"_s, apoio::Roteiro::json(200, "{}"));
    conversaComMensagens();
    compartilhar(false);
    girar();
    EXPECT_EQ(painel(), nullptr);
    EXPECT_EQ(pedidosDeCompartilhar(), 0);

    compartilhar(true);
    ate([&] { return noPainel<QLineEdit>(u"link-compartilhado"_s) != nullptr; });
    EXPECT_EQ(pedidosDeCompartilhar(), 1);
    EXPECT_EQ(noPainel<QLineEdit>(u"link-compartilhado"_s)->text(), u"https://lumora.example/s/abc"_s);
    EXPECT_EQ(noPainel<QLabel>(u"alcance-do-link"_s)->text(), u"Qualquer pessoa com o link consegue ler."_s);
    EXPECT_NE(noPainel<QLabel>(u"icone-globo"_s), nullptr);
    EXPECT_EQ(painel()->opcoes().largura, 520);
    EXPECT_EQ(painel()->opcoes().altura, 400);
    capturar(u"compartilhar_link_painel"_s);

    noPainel(u"copiar-link"_s)->click();
    ate([&] { return ultimoAviso() == u"Link copiado"_s; });
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"https://lumora.example/s/abc"_s);
    EXPECT_EQ(painel(), nullptr);

    // Taking the link down.
    compartilhar(true);
    ate([&] { return noPainel(u"parar-de-compartilhar"_s) != nullptr; });
    noPainel(u"parar-de-compartilhar"_s)->click();
    ate([&] { return ultimoAviso() == u"Link derrubado."_s; });
    EXPECT_FALSE(avisos->last().at(1).toBool());
    EXPECT_EQ(painel(), nullptr);
    bool derrubou = false;
    for (const auto& p : servidor.pedidos())
        derrubou |= p.metodo == "DELETE" && p.caminho == u"/zu/conversations/r-1/share"_s;
    EXPECT_TRUE(derrubou);
}

// The request acts on the conversation the person chose, even when another opened meanwhile.
TEST_F(CompartilharPorLink, TheChosenConversationIsTheOneShared) {
    servidor.roteirizar("POST", u"/zu/conversations/*"_s,
                        apoio::Roteiro::json(200, R"({"url":"https://lumora.example/s/abc"})"));
    servidor.roteirizar("DELETE", u"/zu/conversations/*"_s, apoio::Roteiro::json(200, "{}"));
    conversaComMensagens();
    Conversation outra = nova(u"c-outra"_s);
    outra.remoteId = u"r-2"_s;
    aguardar(servicos::db().upsertConversation(outra));
    ASSERT_TRUE(compartilhavel());
    apoio::aguardar(menuDoCabecalho()->agirParaTeste(u"share"_s));
    ate([&] { return noPainel(u"confirmar-compartilhamento"_s) != nullptr; });
    // Another conversation opens while the question is shown.
    estado().conversaAberta().mudarAtual(outra);
    avisarMudancaDosServicos();
    noPainel(u"confirmar-compartilhamento"_s)->click();
    ate([&] { return noPainel(u"parar-de-compartilhar"_s) != nullptr; });
    estado().conversaAberta().mudarAtual(outra);
    noPainel(u"parar-de-compartilhar"_s)->click();
    ate([&] { return ultimoAviso() == u"Link derrubado."_s; });
    QStringList pedidos;
    for (const auto& p : servidor.pedidos())
        if (p.caminho.startsWith(u"/zu/conversations/"_s))
            pedidos << QString::fromLatin1(p.metodo) + u' ' + p.caminho;
    EXPECT_EQ(pedidos,
              (QStringList{u"POST /zu/conversations/r-1/share"_s, u"DELETE /zu/conversations/r-1/share"_s}));
}

TEST_F(CompartilharPorLink, AnAccountLinkAndTheFailuresAreTold) {
    struct Caso {
        const char* nome;
        int status;
        QByteArray corpo;
        QString aviso; // the notice; empty when the panel opens
        bool exigeConta = false;
    };
    const Caso casos[] = {
        {"account link", 200, R"({"url":"https://lumora.example/s/x","exige_conta":true})", {}, true},
        // Only exactly true asks for an account.
        {"truthy but not true",
         200,
         R"({"url":"https://lumora.example/s/y","exige_conta":"true"})",
         {},
         false},
        {"empty answer", 200, "{}", u"Não consegui compartilhar."_s},
    };
    conversaComMensagens();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        servidor.roteirizar("POST", u"/zu/conversations/r-1/share"_s,
                            apoio::Roteiro::json(c.status, c.corpo));
        avisos->clear();
        compartilhar(true);
        if (!c.aviso.isEmpty()) {
            ate([&] { return ultimoAviso() == c.aviso; });
            EXPECT_EQ(painel(), nullptr);
            continue;
        }
        ate([&] { return noPainel<QLabel>(u"alcance-do-link"_s) != nullptr; });
        EXPECT_EQ(noPainel<QLabel>(u"alcance-do-link"_s)->text(),
                  c.exigeConta ? u"Quem abrir precisa ter conta no Lumora."_s
                               : u"Qualquer pessoa com o link consegue ler."_s);
        EXPECT_NE(noPainel<QLabel>(c.exigeConta ? u"icone-cadeado"_s : u"icone-globo"_s), nullptr);
        painel()->fechar();
        girar();
    }

    // Not on the server yet: the central state's own sentence, without any lead-in.
    servidor.roteirizar("GET", u"/*"_s, apoio::Roteiro::json(404, "{}"));
    conversaComMensagens(QString());
    compartilhar(true);
    ate([&] { return ultimoAviso() == u"Esta conversa ainda não subiu para a sua conta."_s; });

    // No account: its sentence.
    mudarPerfil(0, [&](ProviderProfile& alvo) { alvo.zuSync = false; });
    avisos->clear();
    compartilhar(true);
    ate([&] { return ultimoAviso() == u"Entre na sua conta para compartilhar uma conversa."_s; });
}

TEST_F(CompartilharPorLink, AFailedTakeDownIsNotReportedAsDone) {
    servidor.roteirizar(
        "POST", u"/zu/conversations/r-1/share"_s,
        apoio::Roteiro::json(200, R"({"url":"https://lumora.example/s/abc","exige_conta":false})"));
    servidor.roteirizar("DELETE", u"/zu/conversations/r-1/share"_s,
                        apoio::Roteiro::json(500, R"({"error":"x"})"));
    conversaComMensagens();
    compartilhar(true);
    ate([&] { return noPainel(u"parar-de-compartilhar"_s) != nullptr; });
    noPainel(u"parar-de-compartilhar"_s)->click();
    ate([&] { return !avisos->isEmpty(); });
    EXPECT_NE(ultimoAviso(), u"Link derrubado."_s);
    EXPECT_TRUE(avisos->last().at(1).toBool()) << "told in the error colour";
}

TEST_F(MolduraDaPagina, TheHeaderFollowsTheQueueServiceAndNoUnrelatedOne) {
    const Conversation c = abrir(u"fila"_s);
    // Paused, so nothing drains it.
    estado().envio().definirParadaParaTeste(c.id, ParadaDaFila{u"parada"_s, MotivoDaParada::desativada});
    enfileirar(c, u"pedido"_s);
    Q_EMIT estado().envio().mudou();
    girar();
    auto* contador = achar<QLabel>(u"contador-fila-prompts"_s);
    ASSERT_NE(contador, nullptr);
    EXPECT_EQ(contador->text(), u"1/15"_s);

    enfileirar(c, u"outro pedido"_s);
    // The account sync changing is nothing the header shows.
    Q_EMIT estado().sincronia().mudou();
    girar();
    contador = achar<QLabel>(u"contador-fila-prompts"_s);
    ASSERT_NE(contador, nullptr);
    EXPECT_EQ(contador->text(), u"1/15"_s);
    // The queue's own announcement is.
    Q_EMIT estado().envio().mudou();
    girar();
    contador = achar<QLabel>(u"contador-fila-prompts"_s);
    ASSERT_NE(contador, nullptr);
    EXPECT_EQ(contador->text(), u"2/15"_s);
}

// What a send changes in the header (the first prompt, the provisional title, the queue's
// count) is updated in the header already shown: no header is built again, and it draws
// exactly as one built afresh for the same state, in both themes.
TEST_F(MolduraDaPagina, ASendUpdatesTheHeaderInPlaceAndItDrawsAsAFreshOne) {
    for (const tema::Modo modo : {tema::Modo::claro, tema::Modo::escuro}) {
        tema::aplicar(modo, 1.0);
        const QString id = modo == tema::Modo::claro ? u"no-lugar-claro"_s : u"no-lugar-escuro"_s;
        SCOPED_TRACE(id.toStdString());
        Conversation c = abrir(id);
        estado().envio().definirParadaParaTeste(c.id, ParadaDaFila{u"parada"_s, MotivoDaParada::desativada});
        auto* cabecalho = qobject_cast<ConversationHeader*>(pagina->cabecalho());
        ASSERT_NE(cabecalho, nullptr);
        ASSERT_NE(menuDoCabecalho(), nullptr);
        EXPECT_FALSE(menuDoCabecalho()->dados().compartilhar) << "nothing to share yet";

        struct Passo {
            const char* nome;
            std::function<void()> fazer;
            bool mesmoCabecalho;
        };
        const QList<Passo> passos = {
            {"the first prompt",
             [&] { estado().conversaAberta().mudarMensagens({usuario(c.id, u"oi"_s, 1)}); }, true},
            {"the provisional title",
             [&] {
                 c.title = u"Planejar a viagem de julho"_s;
                 estado().conversaAberta().mudarAtual(c, estado().conversaAberta().mensagens());
             },
             true},
            // The counter's place is new: that one is built.
            {"a first prompt queued", [&] { enfileirar(c, u"depois"_s); }, false},
            {"a second prompt queued", [&] { enfileirar(c, u"mais depois"_s); }, true},
        };
        for (const Passo& p : passos) {
            SCOPED_TRACE(p.nome);
            // A header built again leaves, and the old one is deleted.
            const QPointer<QWidget> antes = pagina->cabecalho();
            p.fazer();
            avisarMudancaDosServicos();
            girar();
            EXPECT_EQ(!antes.isNull() && pagina->cabecalho() == antes.data(), p.mesmoCabecalho);
        }
        ASSERT_NE(menuDoCabecalho(), nullptr);
        EXPECT_TRUE(menuDoCabecalho()->dados().compartilhar);
        EXPECT_EQ(menuDoCabecalho()->dados().conversa->title, u"Planejar a viagem de julho"_s);
        auto* titulo = pagina->cabecalho()->findChild<QLabel*>(u"titulo"_s);
        ASSERT_NE(titulo, nullptr);
        EXPECT_EQ(titulo->text(), u"Planejar a viagem de julho"_s);
        auto* contador = achar<QLabel>(u"contador-fila-prompts"_s);
        ASSERT_NE(contador, nullptr);
        EXPECT_EQ(contador->text(), u"2/15"_s);
        const QImage noLugar = pagina->cabecalho()->grab().toImage();
        apoio::salvarCaptura(pagina->cabecalho(), u"cabecalho_no_lugar_"_s + id);

        // Another conversation and back: this header is built afresh.
        const QPointer<QWidget> atualizado = pagina->cabecalho();
        abrir(u"outra-"_s + id);
        // The other conversation's header takes this one's place, and the old one is deleted
        // later: a deletion asked for inside a nested loop (a wait of the page's rebuild) waits
        // for a loop of its own level, which the turns of this test never are.
        ate([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return atualizado.isNull();
        });
        estado().conversaAberta().mudarAtual(c, mensagensDe(c.id));
        avisarMudancaDosServicos();
        ate([&] {
            const auto* t =
                pagina->cabecalho() ? pagina->cabecalho()->findChild<QLabel*>(u"titulo"_s) : nullptr;
            return t && t->text() == c.title;
        });
        girar();
        ASSERT_NE(pagina->cabecalho(), nullptr);
        EXPECT_TRUE(atualizado.isNull());
        EXPECT_EQ(pagina->cabecalho()->grab().toImage(), noLugar);
        estado().envio().mudarEstadoParaTeste([&](EstadoFilasPrompts& f) { f.locais[c.id].clear(); });
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}

// From 1000 px the companion's panel sits in a 310 px column at the right of its own
// conversation and the header has no button for it; below, the button (in the header or the
// narrow app bar) and no column. Another conversation, or a deleted companion, has neither.
TEST_F(MolduraDaPagina, ACompanionsPanelSitsBesideItsConversationFromAThousandPixelsElseInTheHeader) {
    SinapsesEstado& sinapses = servicos::sinapses();
    abrir(u"comp"_s);
    Zerudad lia;
    lia.id = u"s1"_s;
    lia.nome = u"Lia <b>"_s;
    sinapses.registrarParaTeste(lia, u"comp"_s);
    Q_EMIT sinapses.avisos().mudou();
    girar();
    const struct {
        int largura;
        bool coluna;
    } casos[] = {{1400, true}, {1000, true}, {999, false}, {1200, true}, {700, false}, {1000, true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.largura);
        largura(c.largura);
        auto* coluna = achar<QScrollArea>(u"sinapse-coluna"_s);
        EXPECT_EQ(coluna != nullptr, c.coluna);
        EXPECT_EQ(visivel(u"sinapse-no-chat-divisor"_s), c.coluna);
        EXPECT_EQ(visivel(u"sinapse-detalhes"_s), !c.coluna);
        if (!coluna) continue;
        EXPECT_EQ(coluna->width(), 310);
        // The panel fits the column: nothing runs off its right edge.
        EXPECT_LE(coluna->widget()->width(), coluna->viewport()->width());
        // The column is the companion's panel, its name as plain text.
        auto* nome = coluna->findChild<QLabel*>(u"sinapse-painel-nome"_s);
        ASSERT_NE(nome, nullptr);
        EXPECT_EQ(nome->text(), u"Lia <b>"_s);
        EXPECT_EQ(nome->textFormat(), Qt::PlainText);
        // Beside it the chat keeps the rest of the window.
        EXPECT_EQ(coluna->mapTo(janela.get(), QPoint(coluna->width(), 0)).x(), janela->width());
    }
    largura(1000);
    capturar(u"sinapse_coluna_1000"_s);
    largura(1400);
    capturar(u"sinapse_coluna_1400"_s);
    largura(999);
    capturar(u"sinapse_botao_999"_s);

    // A conversation no companion owns: neither, at any width.
    abrir(u"outra"_s);
    for (const int l : {1200, 800}) {
        largura(l);
        EXPECT_FALSE(visivel(u"sinapse-coluna"_s)) << l;
        EXPECT_FALSE(visivel(u"sinapse-detalhes"_s)) << l;
    }
    // Back in the companion's, which is then deleted elsewhere: both go.
    abrir(u"comp"_s);
    largura(1200);
    ASSERT_TRUE(visivel(u"sinapse-coluna"_s));
    sinapses.esquecerParaTeste(u"s1"_s);
    girar();
    EXPECT_FALSE(visivel(u"sinapse-coluna"_s));
    EXPECT_FALSE(visivel(u"sinapse-no-chat-divisor"_s));
    largura(999);
    EXPECT_FALSE(visivel(u"sinapse-detalhes"_s));
}

// A companion whose presence is the app floats over the chat's messages, in the corner of the
// history just above the composer; its double tap opens it; off in its conversation only.
TEST_F(MolduraDaPagina, ACompanionPresentInTheAppFloatsOverTheMessages) {
    SinapsesEstado& sinapses = servicos::sinapses();
    PresencaDasSinapses& presenca = servicos::presencaDasSinapses();
    const QScopeGuard limpar([&presenca] { aguardar(presenca.definir(u"ana"_s, u"s1"_s, {})); });
    const apoio::ContaDeSyncDeTeste conta(u"ana"_s);
    Zerudad lia;
    lia.id = u"s1"_s;
    lia.nome = u"Lia"_s;
    sinapses.registrarParaTeste(lia, u"comp"_s);
    abrir(u"outra"_s);
    Q_EMIT sinapses.avisos().mudou();
    girar();
    EXPECT_FALSE(visivel(u"sinapse-flutuante"_s)) << "only in its own conversation";
    aguardar(presenca.definir(u"ana"_s, u"s1"_s, {.modo = ModoDePresenca::app}));
    girar();
    QWidget* caixa = achar(u"sinapse-flutuante"_s);
    ASSERT_NE(caixa, nullptr);
    auto* historico = janela->findChild<QWidget*>(u"historico"_s);
    ASSERT_NE(historico, nullptr);
    EXPECT_EQ(caixa->parentWidget(), historico);
    EXPECT_EQ(caixa->geometry().bottomRight(), historico->rect().bottomRight());
    capturar(u"mascote_flutuante_no_chat"_s);
    // Back in its conversation only: gone.
    aguardar(presenca.definir(u"ana"_s, u"s1"_s, {.modo = ModoDePresenca::conversa}));
    girar();
    EXPECT_FALSE(visivel(u"sinapse-flutuante"_s));
}

// The header's button of a companion's conversation hangs its current alert under it, over
// the messages and within the window, in both themes; dismissed, it goes.
TEST_F(MolduraDaPagina, TheHeaderButtonHangsItsCompanionsAlertUnderIt) {
    SinapsesEstado& sinapses = servicos::sinapses();
    AlertasDaSinapse& alertas = servicos::alertasDaSinapse();
    Preferencias* const lojaAntes = alertas.loja;
    const QScopeGuard limpar([&] {
        alertas.limparVisiveis();
        alertas.loja = lojaAntes;
    });
    alertas.loja = &servicos::store().preferencias();
    const apoio::ContaDeSyncDeTeste conta(u"ana"_s);
    largura(999);
    Zerudad lia;
    lia.id = u"s1"_s;
    lia.nome = u"Lia"_s;
    sinapses.registrarParaTeste(lia, u"comp"_s);
    abrir(u"comp"_s);
    Q_EMIT sinapses.avisos().mudou();
    girar();
    auto* detalhes = achar<QToolButton>(u"sinapse-detalhes"_s);
    ASSERT_NE(detalhes, nullptr);
    AlertaDaSinapse a;
    a.conta = u"ana"_s;
    a.sinapseId = u"s1"_s;
    a.chave = u"atividade:1"_s;
    a.texto = u"A rotina das 9h não rodou."_s;
    a.quandoUs = relogio::agoraUs();
    a.tipo = TipoDeAlertaDaSinapse::atencao;
    ASSERT_TRUE(aguardar(alertas.oferecer(
        a, [] { return u"ana"_s; }, [] { return OpcoesDosAlertas{}; })));
    girar();
    auto* balao = janela->findChild<BalaoDeAlertaDaSinapse*>(u"sinapse-balao-s1"_s);
    ASSERT_NE(balao, nullptr);
    EXPECT_TRUE(balao->isVisible());
    EXPECT_EQ(balao->texto(), u"Melhor ver isso"_s);
    QWidget* const topo = detalhes->window();
    EXPECT_EQ(balao->parentWidget(), topo);
    const QRect botao(detalhes->mapTo(topo, QPoint()), detalhes->size());
    EXPECT_EQ(balao->y(), botao.top() + 4 + 28 + 4) << "4 under the button's figure";
    EXPECT_LE(balao->geometry().right(), topo->width() - 1);
    EXPECT_EQ(balao->width(), 190);
    capturar(u"moldura_sinapse_com_alerta"_s);
    alertas.dispensar(a);
    EXPECT_FALSE(balao->isVisible());
}

// A companion's conversation has its details button in the header; it opens the companion's
// panel, and the panel its personalisation, where the desktop presence is chosen.
TEST_F(MolduraDaPagina, ACompanionsConversationOpensItsPanelAndPersonalisationFromTheHeader) {
    SinapsesEstado& sinapses = servicos::sinapses();
    // Below 1000 px the header's button is the way to the panel.
    largura(999);
    abrir(u"comp"_s);
    EXPECT_FALSE(visivel(u"sinapse-detalhes"_s)) << "no companion owns it yet";
    Zerudad lia;
    lia.id = u"s1"_s;
    lia.nome = u"Lia <b>"_s;
    sinapses.registrarParaTeste(lia, u"comp"_s);
    Q_EMIT sinapses.avisos().mudou(); // the list arrives after the conversation opened
    girar();
    auto* detalhes = achar<QToolButton>(u"sinapse-detalhes"_s);
    ASSERT_NE(detalhes, nullptr);
    EXPECT_EQ(detalhes->toolTip(), u"Detalhes da Zerudad"_s);
    capturar(u"moldura_sinapse"_s);
    detalhes->click();
    girar();
    auto* painel = janela->findChild<QDialog*>(u"sinapse-painel-flutuante"_s);
    ASSERT_NE(painel, nullptr);
    EXPECT_EQ(painel->findChild<QLabel*>(u"sinapse-painel-nome"_s)->text(), u"Lia <b>"_s);
    painel->findChild<QPushButton*>(u"sinapse-personalizar-abrir"_s)->click();
    girar();
    auto* personalizar = janela->findChild<PersonalizarSinapse*>();
    ASSERT_NE(personalizar, nullptr);
    EXPECT_TRUE(personalizar->isVisible());
    personalizar->reject();
    painel->close();
    girar();
}
