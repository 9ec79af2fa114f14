/*
 * Drives the tray wiring with a fake tray kit around a real window, then runs the shutdown steps
 * without any tray. Clicks emitted by the kit and closes of the window pass through Bandeja, and
 * the outcome is read from recorded menus, visible widgets and a destruction counter. The fixture
 * works on process-wide services, so SetUp remakes them for each test. The kit, the window and the
 * destruction hook must be in place before ligarBandeja runs.
 */
#include "main/bandeja_ligacao.h"

#include "apoio/raiz_nova.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/chat/chat_page.h"

#include "apoio/avisos_do_processo.h"
#include "apoio/captura.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/servicos.h"
#include "core/avisos/bandeja.h"
#include "core/avisos/contador_icone.h"
#include "core/avisos/contador_nao_lidas.h"
#include "core/base/janela_secundaria.h"
#include "core/desktop/inicio_com_sistema.h"
#include "equipe/sala_page.h"
#include "ia_local/ia_local.h"
#include "main/raiz.h"
#include "ui/base/navegador.h"
#include "ui/base/tela_no_layout.h"
#include "ui/conta/uso_page.h"
#include "ui/navegacao/alerta_saida_lumora.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Reports a tray as available whatever desktop runs the tests, and keeps each menu it is given, so
// menus.last() is the current one. The other calls do nothing.
class KitComBandeja : public KitDaBandeja {
public:
    QList<QList<ItemDaBandeja>> menus;
    bool disponivel() override { return true; }
    void criar(const QIcon&, const QString&) override {}
    void definirDica(const QString&) override {}
    void definirMenu(const QList<ItemDaBandeja>& itens) override { menus << itens; }
    void destruir() override {}
};

class BandejaLigacaoTest : public ::testing::Test {
protected:
    void SetUp() override {
        janela_secundaria::desmarcarParaTeste();
        apoio::abrirStoreDeTeste();
        apoio::raizNova();
        // The replacement coroutine finishes at once without touching an icon, so count changes
        // have no effect outside the test.
        apoio::refazerContadorIcone([](int, QString) -> QCoro::Task<> { co_return; });
        apoio::refazerBandeja();
        auto k = std::make_unique<KitComBandeja>();
        // Taken before ownership leaves k. The tests read menus and emit clicks through this
        // pointer, so it is good only while the tray keeps this kit.
        kit = k.get();
        b().definirKit(std::move(k));
        raiz = new ParlatroDoDid(ConfigDaRaiz{{}, true, std::nullopt, 1.0, u"0.1.0"_qs});
        janela.setLayout(new QVBoxLayout);
        janela.layout()->addWidget(raiz);
        janela.resize(900, 600);
        // Asking for the id forces the native window to be created. Without it windowHandle()
        // could still be null on the next line, as the window has not been shown yet.
        janela.winId();
        b().definirJanela(janela.windowHandle());
        // Quitting ends in this counter instead of ending the process, so a test can tell hiding
        // (0) from quitting (1) and carry on afterwards.
        b().definirDestruicao([this] { ++destruicoes; });
        janela.show();
    }
    void TearDown() override {
        apoio::raizNova();
        // The hook given to the old tray captures this fixture, so the tray is replaced while the
        // fixture still exists.
        apoio::refazerBandeja();
    }
    // Searches the top-level widgets because the alert is not held by the fixture. Hidden ones are
    // skipped, so an alert already answered but not yet deleted is not taken for a new one.
    // Returns null when none is showing.
    AlertaSaidaLumora* alerta() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* a = qobject_cast<AlertaSaidaLumora*>(w); a && a->isVisible()) return a;
        return nullptr;
    }

    // Looked up at each use: each case has a tray of its own.
    static Bandeja& b() { return servicos::bandeja(); }
    KitComBandeja* kit = nullptr;
    QWidget janela;
    ParlatroDoDid* raiz = nullptr;
    int destruicoes = 0;
};

} // namespace

TEST_F(BandejaLigacaoTest, WiresTheTrayAndClosingFollowsThePreference) {
    apoio::aguardar(bandeja_ligacao::ligarBandeja());
    ASSERT_TRUE(b().ligada());
    // The account lines were refreshed at once: signed out.
    QStringList chaves;
    for (const auto& i : kit->menus.last())
        chaves << i.chave;
    EXPECT_TRUE(chaves.contains(u"conta_info"_qs));
    EXPECT_TRUE(inicio_com_sistema::aoCriarPrimeiraSinapse() != nullptr);

    janela.windowHandle()->close(); // "fechar_na_bandeja" never written: hide
    QCoreApplication::processEvents();
    EXPECT_FALSE(janela.isVisible());
    EXPECT_EQ(destruicoes, 0);

    janela.show();
    // Written after the wiring, so the close that follows passes only if the preference is looked
    // up at the time of closing.
    apoio::preferir(u"fechar_na_bandeja"_qs, false);
    janela.windowHandle()->close(); // no chat working: quits without asking
    ASSERT_TRUE(apoio::girarAte([&] { return destruicoes == 1; }));
    EXPECT_EQ(alerta(), nullptr);
    // Checked once the destruction hook has fired: by then the local AI is shut down, the central
    // state is marked as closing and the unread counter is off.
    EXPECT_TRUE(AppState::instance().iaLocal().encerradoParaTeste());
    EXPECT_TRUE(AppState::instance().encerrando());
    EXPECT_FALSE(contador_nao_lidas::ligadoParaTeste());
}

TEST_F(BandejaLigacaoTest, QuittingWithTwoWorkingChatsAsksFirst) {
    AppState::instance().definirTrabalhoAtivoParaTeste(2);
    apoio::aguardar(bandeja_ligacao::ligarBandeja());
    // The task is kept rather than awaited, because it cannot finish until a button is clicked
    // further down. Awaiting it here would wait for a click that never comes.
    auto saida = b().sair();
    ASSERT_TRUE(apoio::girarAte([&] { return alerta() != nullptr; }));
    AlertaSaidaLumora* a = alerta();
    QStringList textos;
    for (auto* l : a->findChildren<QLabel*>())
        textos << l->text();
    EXPECT_TRUE(textos.contains(u"Sair do Lumora?"_qs));
    // The labels are joined so the wording is found even as part of a longer text. The 2 comes
    // from the active work set at the start of the test.
    EXPECT_TRUE(textos.join(u'\n').contains(
        u"Você tem 2 chats trabalhando agora.\n\nSe sair, as respostas e ferramentas em "
        u"execução serão interrompidas. Realmente deseja fechar o Lumora?"_qs));
    EXPECT_EQ(a->botaoContinuar()->text(), u"Continuar trabalhando");
    EXPECT_EQ(a->botaoSair()->text(), u"Sair do Lumora");
    apoio::salvarCaptura(a, u"alerta_saida"_qs);

    a->botaoContinuar()->click();
    // Declining also completes the task, with nothing destroyed and saindo() back to false. The
    // next sair() must then be able to raise the alert again.
    apoio::aguardar(std::move(saida));
    EXPECT_EQ(destruicoes, 0);
    EXPECT_FALSE(b().saindo());
    EXPECT_TRUE(janela.isVisible());

    auto deNovo = b().sair();
    ASSERT_TRUE(apoio::girarAte([&] { return alerta() != nullptr; }));
    alerta()->botaoSair()->click();
    apoio::aguardar(std::move(deNovo));
    EXPECT_EQ(destruicoes, 1);
}

TEST_F(BandejaLigacaoTest, UsageItemOpensTheUsagePageOnce) {
    // With a provider the home is the chat page, whose frame hosts screens beside its rail.
    apoio::preferir(u"providers"_qs, u"[{\"id\":\"p1\"}]"_qs);
    AppState::instance().recarregar();
    ASSERT_TRUE(apoio::girarAte([&] { return raiz->findChild<ChatPage*>() != nullptr; }));
    apoio::aguardar(bandeja_ligacao::ligarBandeja());
    // The window is wide: the usage screen opens inside the layout, once.
    Q_EMIT kit->clicado(u"uso"_qs);
    ASSERT_TRUE(apoio::girarAte([&] {
        auto* palco = raiz->findChild<PalcoDasTelas*>();
        return palco && palco->area() && palco->area()->findChild<UsoPage*>() != nullptr;
    }));
    // Clicking again while the screen is open must leave this number unchanged, which shows that
    // the screen was not opened a second time.
    const int geracao = servicos_ui::telasNoLayout().geracao();
    Q_EMIT kit->clicado(u"uso"_qs);
    // The condition is never true, so this runs the event loop for its full limit and gives an
    // unwanted second opening time to appear.
    apoio::girarAte([] { return false; }, 50);
    EXPECT_EQ(servicos_ui::telasNoLayout().geracao(), geracao);
    // Just the home page: in the wide layout the usage screen sits in the stage and is not pushed
    // onto the navigator.
    EXPECT_EQ(raiz->navegador()->count(), 1);
    apoio::salvarCaptura(&janela, u"uso_pela_bandeja"_qs);
    servicos_ui::telasNoLayout().fechar();

    // Narrow, it is a page of the navigator.
    janela.resize(700, 600);
    QCoreApplication::processEvents();
    Q_EMIT kit->clicado(u"uso"_qs);
    ASSERT_TRUE(
        apoio::girarAte([&] { return qobject_cast<UsoPage*>(raiz->navegador()->paginaAtual()) != nullptr; }));
    Q_EMIT kit->clicado(u"uso"_qs);
    apoio::girarAte([] { return false; }, 50);
    // Home plus one usage page. A second push by the repeated click would make it 3.
    EXPECT_EQ(raiz->navegador()->count(), 2);
}

TEST(SaidaDoLumora, EveryShutdownStepRunsAndTheCentralStateGoesLast) {
    QStringList feitos;
    // Builds a step that notes its name before it may throw, so a failing step still shows up in
    // the list. The name and flag are captured by value because the inner lambda outlives this
    // call. Having co_return makes the body a coroutine, so the exception surfaces when the task
    // is awaited.
    const auto passo = [&](const char* nome, bool falha) {
        return [&feitos, nome, falha]() -> QCoro::Task<> {
            feitos << QLatin1String(nome);
            if (falha) throw std::runtime_error("falhou");
            co_return;
        };
    };
    // The two failing steps come first, so the later names can appear only if a failure does not
    // stop the sequence.
    apoio::aguardar(bandeja_ligacao::executarPassosParaTeste({{"mascote", passo("mascote", true)},
                                                              {"janelas", passo("janelas", true)},
                                                              {"ia_local", passo("ia_local", false)},
                                                              {"estado", passo("estado", false)}}));
    EXPECT_EQ(feitos, (QStringList{u"mascote"_qs, u"janelas"_qs, u"ia_local"_qs, u"estado"_qs}));
}

TEST(SaidaDoLumora, TheTeamRoomsDownloadedAttachmentsAreRemovedBeforeTheCentralStateCloses) {
    const auto passos = bandeja_ligacao::passosAntesDeSair();
    QStringList nomes;
    for (const auto& [nome, passo] : passos)
        nomes << QLatin1String(nome);
    const qsizetype anexos = nomes.indexOf(u"anexos_da_equipe"_qs);
    // indexOf gives -1 for a missing name, and the cast to size_t below would turn that into a
    // huge index, so the test stops here instead.
    ASSERT_GE(anexos, 0) << nomes.join(u',').toStdString();
    EXPECT_EQ(nomes.last(), u"estado"_qs);
    const QString pasta = sala_page::pastaDosAnexos();
    const QString baixado = QDir(pasta).filePath(u"equipe-abc-proposta.pdf"_qs);
    {
        // The inner scope closes the file, so its content is written out and no open handle can
        // hinder the removal.
        QFile f(baixado);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("conteúdo da equipe");
    }
    // The names were gathered in step order, so the index fits passos too. This step runs alone,
    // which leaves the central state open.
    apoio::aguardar(passos.at(size_t(anexos)).second());
    EXPECT_FALSE(QFile::exists(baixado));
    EXPECT_FALSE(QDir(pasta).exists());
}
