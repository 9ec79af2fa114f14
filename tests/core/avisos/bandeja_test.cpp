/*
 * Checks the tray's texts, its menu and its ways of closing and quitting, without needing a real
 * indicator. The fixture hands Bandeja a KitFalso that records what it is told, a real window, and
 * a destruction callback that merely counts. AcoesDeTeste lets a case replace single answers of
 * the main window and keep the rest. Closing is requested on the QWindow and takes effect through
 * events, so those tests pump the event loop before they look at the result. The text tests call
 * the functions of bandeja directly.
 */
#include "core/avisos/bandeja.h"

#include "apoio/tarefa.h"
#include "core/base/espera_com_prazo.h"
#include "core/base/janela_secundaria.h"
#include "core/texto/idioma.h"

#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// The tray of a desktop with (or without) a tray indicator, as the tray kit reports it.
class KitFalso : public KitDaBandeja {
public:
    // Can be changed after the tray is on, as if the indicator had vanished from the desktop.
    bool ha = true;
    bool criado = false;
    QString dica;
    // Keeps each menu that was set, so the size counts redraws and last() is the menu now on
    // display.
    QList<QList<ItemDaBandeja>> menus;
    bool disponivel() override { return ha; }
    void criar(const QIcon&, const QString& d) override {
        criado = true;
        dica = d;
    }
    void definirDica(const QString& d) override { dica = d; }
    void definirMenu(const QList<ItemDaBandeja>& itens) override { menus << itens; }
    void destruir() override { criado = false; }
};

// The main window's side as a case gives it: each answer left empty is the tray's own.
class AcoesDeTeste final : public AcoesDaBandeja {
public:
    std::function<void()> uso;
    std::function<bool()> fechar;
    std::function<QCoro::Task<bool>()> confirmar;
    std::function<QCoro::Task<>()> antes;
    std::function<QCoro::Task<>()> limpar;

    // An empty function falls through to AcoesDaBandeja, so a case sets just the answer it is
    // about.
    void abrirUso() override { uso ? uso() : AcoesDaBandeja::abrirUso(); }
    bool fecharNaBandeja() override { return fechar ? fechar() : AcoesDaBandeja::fecharNaBandeja(); }
    QCoro::Task<bool> confirmarSaida() override {
        return confirmar ? confirmar() : AcoesDaBandeja::confirmarSaida();
    }
    QCoro::Task<> antesDeSair() override { return antes ? antes() : AcoesDaBandeja::antesDeSair(); }
    QCoro::Task<> limparContador() override { return limpar ? limpar() : AcoesDaBandeja::limparContador(); }
};

// Reduces a menu to its keys, with "-" for a separator, so that order and grouping can be compared
// in one line.
QStringList chaves(const QList<ItemDaBandeja>& itens) {
    QStringList r;
    for (const auto& i : itens)
        r << (i.tipo == u"separator" ? u"-"_qs : i.chave);
    return r;
}

class BandejaTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The secondary-window mark outlives a test, and a test that stopped early could leave it
        // set; the tray does nothing while it is there.
        janela_secundaria::desmarcarParaTeste();
        auto k = std::make_unique<KitFalso>();
        // Taken before the move, since b owns the kit afterwards and the tests still need to reach
        // it.
        kit = k.get();
        b.definirKit(std::move(k));
        janela.resize(400, 300);
        // Forces the native window to exist; until then windowHandle() returns null and there
        // would be no window to hand to the tray.
        janela.winId();
        b.definirJanela(janela.windowHandle());
        // Stands in for ending the application, so a completed quit shows up as a count and the
        // test goes on.
        b.definirDestruicao([this] { ++destruicoes; });
    }
    // A tray of the test's own, on the test's window; `acoes` once a case names them.
    Bandeja b;
    AcoesDeTeste acoes;
    KitFalso* kit = nullptr;
    QWidget janela;
    int destruicoes = 0;
};

} // namespace

TEST(BandejaTextos, AccountPlanUsageAndTooltip) {
    struct Caso {
        const char* nome;
        // The expected values are, in order, account, plan, usage and tooltip. The tooltip joins
        // account and usage and leaves the plan out.
        InformacoesDaBandeja info, esperado;
    };
    using namespace bandeja;
    // The percentage is capped and rounded: 1'500'000 of 1'000'000 would be 150% and shows 100%,
    // while 2'345 of 10'000 is 23.45% and shows 23%. A limit of zero reads as no limit, and the
    // unlimited flag wins over a limit of 5000.
    const Caso casos[] = {
        {"sem conta",
         montarInformacoesDaBandeja(false, u"a@b.c"_qs, u"Ana"_qs, u"Pro"_qs),
         {u"Modo local, sem conta"_qs, {}, {}, u"Lumora · Modo local, sem conta"_qs}},
        {"nome vence e-mail",
         montarInformacoesDaBandeja(true, u"a@b.c"_qs, u"  Ana  "_qs, u" Pro "_qs),
         {u"Conectado: Ana"_qs, u"Plano: Pro"_qs, {}, u"Lumora · Conectado: Ana"_qs}},
        {"e-mail sem nome",
         montarInformacoesDaBandeja(true, u" a@b.c "_qs, u"  "_qs, u"  "_qs),
         {u"Conectado: a@b.c"_qs, {}, {}, u"Lumora · Conectado: a@b.c"_qs}},
        {"sem nome nem e-mail",
         montarInformacoesDaBandeja(true, {}, {}, {}),
         {u"Conectado: conta conectada"_qs, {}, {}, u"Lumora · Conectado: conta conectada"_qs}},
        {"uso acima do limite",
         montarInformacoesDaBandeja(true, {}, u"Ana"_qs, {}, true, false, 1'500'000, 1'000'000),
         {u"Conectado: Ana"_qs,
          {},
          u"Hoje: 1,5 mi / 1,0 mi tokens · 100%"_qs,
          u"Lumora · Conectado: Ana · Hoje: 1,5 mi / 1,0 mi tokens · 100%"_qs}},
        {"limite zero",
         montarInformacoesDaBandeja(true, {}, u"Ana"_qs, {}, true, false, 1'500'000, 0),
         {u"Conectado: Ana"_qs,
          {},
          u"Hoje: 1,5 mi tokens · sem limite"_qs,
          u"Lumora · Conectado: Ana · Hoje: 1,5 mi tokens · sem limite"_qs}},
        {"ilimitado",
         montarInformacoesDaBandeja(true, {}, u"Ana"_qs, {}, true, true, 999, 5000),
         {u"Conectado: Ana"_qs,
          {},
          u"Hoje: 999 tokens · sem limite"_qs,
          u"Lumora · Conectado: Ana · Hoje: 999 tokens · sem limite"_qs}},
        {"arredonda",
         montarInformacoesDaBandeja(true, {}, u"Ana"_qs, {}, true, false, 2'345, 10'000),
         {u"Conectado: Ana"_qs,
          {},
          u"Hoje: 2,3 mil / 10,0 mil tokens · 23%"_qs,
          u"Lumora · Conectado: Ana · Hoje: 2,3 mil / 10,0 mil tokens · 23%"_qs}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(c.info, c.esperado) << c.nome;
}

TEST(BandejaTextos, ShortCountsAndWorkingChats) {
    EXPECT_EQ(bandeja::quantidadeCurtaParaTeste(999), u"999");
    EXPECT_EQ(bandeja::quantidadeCurtaParaTeste(1'000), u"1,0 mil");
    // The unit is chosen before rounding: 999'999 is below a million, so it is divided by a
    // thousand, and 999.999 with one decimal becomes 1000,0.
    EXPECT_EQ(bandeja::quantidadeCurtaParaTeste(999'999), u"1000,0 mil");
    EXPECT_EQ(bandeja::quantidadeCurtaParaTeste(1'500'000), u"1,5 mi");
    EXPECT_EQ(bandeja::mensagemChatsTrabalhando(1), u"Você tem 1 chat trabalhando agora.");
    EXPECT_EQ(bandeja::mensagemChatsTrabalhando(2), u"Você tem 2 chats trabalhando agora.");
    // An empty text has no first letter to raise and must come back empty.
    EXPECT_EQ(bandeja::inicialMaiusculaParaTeste(QString()), QString());
}

TEST(BandejaTextos, LinesArriveTranslated) {
    // The language is shared by the whole process, which is why the test puts Portuguese back at
    // the end.
    Idioma::aplicar(u"en"_qs);
    const auto info =
        bandeja::montarInformacoesDaBandeja(false, {}, {}, {}, true, false, 2'500'000, 1'000'000);
    EXPECT_EQ(info.conta, u"Local mode, no account");
    // The words and units are translated, but the decimal comma stays. The usage line is built
    // even without an account, and 250% is again capped at 100%.
    EXPECT_EQ(info.uso, u"Today: 2,5 M / 1,0 M tokens · 100%");
    EXPECT_EQ(bandeja::mensagemChatsTrabalhando(3), u"You have 3 chats working right now.");
    Idioma::aplicar(u"pt"_qs);
}

TEST_F(BandejaTest, MenuFollowsTheInformationLines) {
    apoio::aguardar(b.ligar());
    ASSERT_TRUE(b.ligada());
    EXPECT_EQ(kit->dica, u"Lumora");
    // Before any information arrives the menu has just its fixed entries.
    EXPECT_EQ(chaves(kit->menus.last()), (QStringList{u"abrir"_qs, u"-"_qs, u"uso"_qs, u"-"_qs, u"sair"_qs}));

    apoio::aguardar(b.atualizar(bandeja::montarInformacoesDaBandeja(false, {}, {}, {})));
    EXPECT_EQ(chaves(kit->menus.last()),
              (QStringList{u"abrir"_qs, u"-"_qs, u"conta_info"_qs, u"-"_qs, u"uso"_qs, u"-"_qs, u"sair"_qs}));
    EXPECT_EQ(kit->menus.last()[2].rotulo, u"   Modo local, sem conta");
    // Information lines are there to be read, so they are disabled and cannot be clicked.
    EXPECT_FALSE(kit->menus.last()[2].habilitado);

    const auto completa =
        bandeja::montarInformacoesDaBandeja(true, {}, u"Ana"_qs, u"Pro"_qs, true, false, 10, 100);
    apoio::aguardar(b.atualizar(completa));
    EXPECT_EQ(chaves(kit->menus.last()),
              (QStringList{u"abrir"_qs, u"-"_qs, u"conta_info"_qs, u"plano_info"_qs, u"-"_qs, u"uso"_qs,
                           u"uso_info"_qs, u"-"_qs, u"sair"_qs}));
    EXPECT_EQ(kit->dica, completa.dica);
    QStringList rotulos;
    for (const auto& i : kit->menus.last())
        rotulos << i.rotulo;
    EXPECT_TRUE(rotulos.contains(u"Abrir"_qs) && rotulos.contains(u"Uso e limites"_qs) &&
                rotulos.contains(u"Sair do Lumora"_qs));

    // Updating with equal information must not set the menu again, so the count taken here has to
    // stay the same.
    const int desenhos = kit->menus.size();
    apoio::aguardar(b.atualizar(completa));
    EXPECT_EQ(kit->menus.size(), desenhos);
}

TEST_F(BandejaTest, ClosingHidesWithTheTrayMinimisesWithoutItOrQuits) {
    int confirmacoes = 0;
    b.definirAcoes(&acoes);
    acoes.confirmar = [&]() -> QCoro::Task<bool> {
        ++confirmacoes;
        co_return true;
    };
    apoio::aguardar(b.ligar());
    janela.show();
    janela.windowHandle()->close();
    // The close is answered while events are processed; checking visibility earlier could see the
    // old state.
    QCoreApplication::processEvents();
    EXPECT_FALSE(janela.isVisible());
    EXPECT_EQ(destruicoes, 0);

    // Without a tray indicator the window must stay reachable: shown, minimised.
    kit->ha = false;
    // The indicator disappeared after ligar, so this close works only if availability is asked
    // again at that moment.
    janela.show();
    janela.windowHandle()->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(janela.isVisible());
    EXPECT_TRUE(janela.windowHandle()->windowStates() & Qt::WindowMinimized);

    // Answering false means that closing should not keep the application in the tray, so the next
    // close becomes a quit.
    acoes.fechar = [] { return false; };
    janela.windowHandle()->close();
    // Quitting runs as a coroutine that asks for confirmation first, so the test turns the event
    // loop until the destruction is counted.
    ASSERT_TRUE(apoio::girarAte([&] { return destruicoes == 1; }));
    // The two earlier closes hid or minimised the window without asking anything.
    EXPECT_EQ(confirmacoes, 1);
    EXPECT_TRUE(b.saindo());
}

TEST_F(BandejaTest, DeclinedQuitKeepsRunningAndASecondRequestWaitsForTheFirst) {
    espera_com_prazo::Gatilho responder;
    bool resposta = false;
    int perguntas = 0;
    b.definirAcoes(&acoes);
    acoes.confirmar = [&]() -> QCoro::Task<bool> {
        ++perguntas;
        // While resposta is false the question stays open until the signal, like a dialog waiting
        // for the person; once it is true the answer is immediate.
        if (!resposta) co_await espera_com_prazo::proximo(responder);
        co_return resposta;
    };
    // Runs up to the open question and stops there, leaving the quit in progress.
    auto primeira = b.sair();
    apoio::aguardar(b.sair()); // the dialog is open: ignored
    EXPECT_EQ(perguntas, 1);
    Q_EMIT responder.disparou();
    apoio::aguardar(std::move(primeira));
    EXPECT_FALSE(b.saindo());
    // A declined quit must clear this state, otherwise the later request would be ignored like the
    // second one.
    EXPECT_FALSE(b.saidaEmCurso());
    EXPECT_EQ(destruicoes, 0);

    resposta = true;
    apoio::aguardar(b.sair());
    EXPECT_EQ(perguntas, 2);
    EXPECT_EQ(destruicoes, 1);
}

TEST_F(BandejaTest, QuitRunsShutdownAndCleanUpEvenWhenTheyFail) {
    QStringList passos;
    b.definirAcoes(&acoes);
    acoes.antes = [&]() -> QCoro::Task<> {
        passos << u"antes"_qs;
        throw std::runtime_error("mascote travou");
        // Never reached, but needed: it makes the lambda a coroutine, so the exception is stored
        // in the task and surfaces when awaited instead of leaving the call itself.
        co_return;
    };
    acoes.limpar = [&]() -> QCoro::Task<> {
        passos << u"limpar"_qs;
        co_return;
    };
    apoio::aguardar(b.ligar());
    janela.show();
    apoio::aguardar(b.sair());
    // The failure in the first step neither stops the second nor reaches the caller of sair.
    EXPECT_EQ(passos, (QStringList{u"antes"_qs, u"limpar"_qs}));
    EXPECT_FALSE(b.ligada());
    EXPECT_FALSE(kit->criado);
    EXPECT_FALSE(janela.isVisible());
    EXPECT_EQ(destruicoes, 1);
    // Once quitting, a close is let through.
    janela.show();
    // The tray is already off and saindo holds, so this close must not be turned into hiding,
    // minimising or another quit.
    janela.windowHandle()->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(janela.isVisible());
}

TEST_F(BandejaTest, HiddenStartHidesWithATrayAndMinimisesWithout) {
    // Has to be set before ligar, which acts on it.
    b.iniciarOculta = true;
    kit->ha = false;
    apoio::aguardar(b.ligar());
    EXPECT_FALSE(b.ligada());
    EXPECT_TRUE(janela.isVisible());
    // Without an indicator a hidden window could not be brought back, so it stays visible and
    // minimised.
    EXPECT_TRUE(janela.windowHandle()->windowStates() & Qt::WindowMinimized);
}

TEST_F(BandejaTest, MenuClicksOpenTheWindowTheUsagePageOrQuit) {
    int usos = 0;
    b.definirAcoes(&acoes);
    acoes.uso = [&] { ++usos; };
    apoio::aguardar(b.ligar());
    Q_EMIT kit->clicado(u"uso"_qs);
    ASSERT_TRUE(apoio::girarAte([&] { return usos == 1; }));
    // The click on usage brings the window forward too, since the page it opens lives there.
    EXPECT_TRUE(janela.isVisible());
    janela.hide();
    Q_EMIT kit->pressionadoEsquerdo();
    ASSERT_TRUE(apoio::girarAte([&] { return janela.isVisible(); }));
    // No confirmation was given by this case, so the answer of AcoesDaBandeja applies and the quit
    // goes through.
    Q_EMIT kit->clicado(u"sair"_qs);
    ASSERT_TRUE(apoio::girarAte([&] { return destruicoes == 1; }));
}

TEST_F(BandejaTest, DoesNothingInASecondaryWindowProcess) {
    janela_secundaria::marcarJanelaSecundaria();
    EXPECT_FALSE(Bandeja::suportado());
    // In such a process the three calls must return without touching the kit, the window or the
    // destruction callback.
    apoio::aguardar(b.ligar());
    apoio::aguardar(b.mostrar());
    apoio::aguardar(b.sair());
    EXPECT_FALSE(b.ligada());
    EXPECT_FALSE(kit->criado);
    EXPECT_FALSE(janela.isVisible());
    EXPECT_EQ(destruicoes, 0);
    janela_secundaria::desmarcarParaTeste();
}
