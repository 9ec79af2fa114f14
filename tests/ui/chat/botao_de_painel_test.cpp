// One side-panel button drawn from its values: the state colour, the badge that applies,
// the tooltip's count, the turning ring and the tap.

#include "ui/chat/botao_de_painel.h"
#include "apoio/idioma_de_teste.h"

#include "apoio/captura.h"
#include "core/texto/idioma.h"
#include "apoio/movimento_de_teste.h"
#include "core/app_state/servicos.h"
#include "plataforma/movimento_reduzido.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Makes an activity with a count, busy unless told otherwise; the other flags keep their defaults.
AtividadeDoPainel comContagem(int n, bool ocupado = true) {
    AtividadeDoPainel a;
    a.ocupado = ocupado;
    a.contagem = n;
    return a;
}

// For the tests that build real buttons. The theme and the reduced-motion setting are shared by
// the process, so both are reset before and after each test.
class BotaoNaTela : public ::testing::Test {
protected:
    void SetUp() override {
        tema::aplicar(tema::Modo::claro, 1.0);
        apoio::refazerMovimentoReduzido();
    }
    void TearDown() override {
        // Some tests turn reduced motion on, and left on it would stop the ring in the tests that
        // follow.
        apoio::refazerMovimentoReduzido();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    static bool visivel(const BotaoDePainel& b, const QString& nome) {
        auto* w = b.findChild<QWidget*>(nome);
        // isVisibleTo() asks whether the child would show if the button did, so the answer does
        // not depend on the button being on screen. A missing child counts as not visible.
        return w && w->isVisibleTo(&b);
    }
};

} // namespace

// Gives the order of precedence: failure, work or connection in progress, shell on, selection,
// rest. Several cases set two conditions at once, such as a failed terminal that is also busy, to
// show which one wins.
TEST(BotaoDePainelRegras, StateColourFollowsTheFirstThatApplies) {
    for (const bool escuro : {false, true}) {
        // The colours come from a theme object built here, so the theme applied to the application
        // is not touched.
        const tema::Cores cores = tema::Tema(escuro, 1.0).cores();
        AtividadeDoPainel falhou;
        falhou.terminalFalhou = true;
        falhou.ocupado = true;
        AtividadeDoPainel conectando;
        conectando.terminalConectando = true;
        // Connecting and on together must give the colour of work in progress, not the green of a
        // running shell.
        conectando.terminalLigado = true;
        AtividadeDoPainel ligado;
        ligado.terminalLigado = true;
        struct Caso {
            const char* nome;
            AtividadeDoPainel atividade;
            bool selecionado;
            QColor esperada;
        };
        const Caso casos[] = {
            {"failure wins over work", falhou, true, cores.erro},
            {"busy", comContagem(2), true, cores.primaria},
            {"connecting", conectando, false, cores.primaria},
            {"shell on", ligado, true, QColor::fromRgba(0xFF16A34A)},
            {"selected", {}, true, cores.naContainerPrimario},
            {"resting", {}, false, cores.naSuperficieVariante},
        };
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(c.nome) + (escuro ? " dark" : " light"));
            EXPECT_EQ(botao_de_painel::corDoEstado(c.atividade, c.selecionado, cores), c.esperada);
        }
    }
}

// The badge and the tooltip cap differently: 100 reads "99+" on the badge but a plain 99 in the
// tooltip. At zero or below the tooltip drops the count, while the text function still returns the
// number as it is.
TEST(BotaoDePainelRegras, CountTextAndTooltipHoldTheCountTo99) {
    struct Caso {
        int contagem;
        QString texto, dica;
    };
    const Caso casos[] = {
        {1, u"1"_s, u"Resumo · 1 em andamento"_s},
        {99, u"99"_s, u"Resumo · 99 em andamento"_s},
        {100, u"99+"_s, u"Resumo · 99 em andamento"_s},
        {150, u"99+"_s, u"Resumo · 99 em andamento"_s},
        {0, u"0"_s, u"Resumo"_s},
        {-3, u"-3"_s, u"Resumo"_s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.contagem);
        EXPECT_EQ(botao_de_painel::textoDaContagem(c.contagem), c.texto);
        EXPECT_EQ(botao_de_painel::dica(u"Resumo"_s, c.contagem), c.dica);
    }
    // The phrase around the count follows the language, while the panel's name is passed in
    // already translated and stays as given.
    Idioma::aplicar(u"en"_s);
    EXPECT_EQ(botao_de_painel::dica(u"Summary"_s, 3), u"Summary · 3 in progress"_s);
    Idioma::aplicar(u"ja"_s);
    EXPECT_EQ(botao_de_painel::dica(u"x"_s, 3), u"x · 3 実行中"_s);
    // The checks above are EXPECTs, which do not leave the test on failure, so the language is put
    // back in either case.
    apoio::refazerIdioma();
}

TEST_F(BotaoNaTela, OneBadgeAtATime) {
    AtividadeDoPainel falhaEContagem = comContagem(3);
    // Count and unseen failure together: the count takes the badge.
    falhaEContagem.falhaNaoVista = true;
    AtividadeDoPainel soFalha;
    soFalha.falhaNaoVista = true;
    // Unseen failure and shell on together: the failure dot takes precedence over the terminal's
    // light.
    soFalha.terminalLigado = true;
    AtividadeDoPainel ligado;
    ligado.terminalLigado = true;
    AtividadeDoPainel caiu;
    caiu.terminalFalhou = true;
    struct Caso {
        const char* nome;
        AtividadeDoPainel atividade;
        bool contagem, falha, terminal;
    };
    const Caso casos[] = {
        {"the count wins", falhaEContagem, true, false, false},
        {"then the failure dot", soFalha, false, true, false},
        {"then the shell's light", ligado, false, false, true},
        {"or the failed connection's", caiu, false, false, true},
        {"nothing", {}, false, false, false},
    };
    BotaoDePainel botao({u"lista"_s, u"Tarefas"_s, false, {}, {}});
    botao.show();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The same button goes through every case, so each new value must also hide the badge of
        // the one before; the last case checks that nothing stays behind.
        botao.definir({u"lista"_s, u"Tarefas"_s, false, {}, c.atividade});
        EXPECT_EQ(visivel(botao, u"contagem-do-painel"_s), c.contagem);
        EXPECT_EQ(visivel(botao, u"aviso-de-falha"_s), c.falha);
        EXPECT_EQ(visivel(botao, u"ponto-do-terminal"_s), c.terminal);
    }
    botao.definir({u"lista"_s, u"Tarefas"_s, false, {}, comContagem(150)});
    EXPECT_EQ(botao.findChild<QLabel*>(u"contagem-do-painel"_s)->text(), u"99+"_s);
    EXPECT_EQ(botao.toolTip(), u"Tarefas · 99 em andamento"_s);
    // The badge stays inside the button.
    EXPECT_TRUE(botao.rect().contains(botao.findChild<QLabel*>(u"contagem-do-painel"_s)->geometry()));
}

// The ring needs three things at once: work or a connection in progress, a button that is shown,
// and motion not reduced. The test removes and restores them in turn and checks right after each
// change, without running the event loop.
TEST_F(BotaoNaTela, TheRingTurnsOnlyWhileWorkGoesOnAndMotionIsAllowed) {
    BotaoDePainel botao({u"terminal"_s, u"Terminal"_s, false, {}, comContagem(1)});
    EXPECT_FALSE(botao.girando()) << "not on screen";
    botao.show();
    EXPECT_TRUE(botao.girando());
    servicos::movimentoReduzido().definir(true);
    EXPECT_FALSE(botao.girando());
    servicos::movimentoReduzido().definir(false);
    EXPECT_TRUE(botao.girando());
    // An empty activity ends the work while the button stays on screen.
    botao.definir({u"terminal"_s, u"Terminal"_s, false, {}, {}});
    EXPECT_FALSE(botao.girando());
    AtividadeDoPainel conectando;
    conectando.terminalConectando = true;
    botao.definir({u"terminal"_s, u"Terminal"_s, false, {}, conectando});
    EXPECT_TRUE(botao.girando());
    botao.hide();
    EXPECT_FALSE(botao.girando());
}

TEST_F(BotaoNaTela, ATapRunsTheActionEvenWhenItReplacesTheButtonsValues) {
    int toques = 0;
    BotaoDePainel* alvo = nullptr;
    // The action needs the button and the button needs the action, so it captures the pointer by
    // reference and the pointer is filled in once the button exists.
    const std::function<void()> acao = [&] {
        ++toques;
        // The action hands the button new values while its own copy still runs.
        alvo->definir({u"artigo"_s, u"Resumo"_s, toques % 2 == 1, [&] { toques += 100; }, {}});
    };
    BotaoDePainel botao({u"artigo"_s, u"Resumo"_s, false, acao, {}});
    alvo = &botao;
    botao.show();
    QTest::mouseClick(&botao, Qt::LeftButton);
    // Exactly 1: the replacement action, which adds 100, must not run within the click that
    // installed it.
    EXPECT_EQ(toques, 1);
    EXPECT_TRUE(botao.dados().selecionado);
    QTest::mouseClick(&botao, Qt::LeftButton);
    // The second click runs the replacement alone: 1 + 100 = 101.
    EXPECT_EQ(toques, 101);
}

TEST_F(BotaoNaTela, Capturas) {
    // Stops the ring from turning, so the images do not depend on the moment of capture. TearDown
    // resets the setting.
    servicos::movimentoReduzido().definir(true);
    AtividadeDoPainel falha;
    falha.falhaNaoVista = true;
    AtividadeDoPainel ligado;
    ligado.terminalLigado = true;
    AtividadeDoPainel caiu;
    caiu.terminalFalhou = true;
    AtividadeDoPainel carregando;
    // Busy without a count: the button shows work in progress but has no number to put in the
    // badge.
    carregando.ocupado = true;
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        // A new row for each theme, so the buttons are built after the theme is applied. The row
        // owns them and they go with it at the end of the turn.
        QWidget linha;
        linha.setAutoFillBackground(true);
        auto* l = new QHBoxLayout(&linha);
        l->setContentsMargins(8, 6, 8, 6);
        l->setSpacing(2);
        // Covers a small count, a capped one, selected and resting buttons, both terminal lights,
        // work without a count and an unseen failure.
        const QList<BotaoDePainel::Dados> todos = {
            {u"pasta"_s, u"Projeto"_s, false, {}, comContagem(1)},
            {u"documento"_s, u"Visualizador"_s, false, {}, comContagem(150)},
            {u"caixaArquivo"_s, u"Biblioteca"_s, true, {}, {}},
            {u"artigo"_s, u"Resumo"_s, false, {}, {}},
            {u"terminal"_s, u"Terminal"_s, false, {}, ligado},
            {u"terminal"_s, u"Terminal"_s, true, {}, caiu},
            {u"globo"_s, u"Navegador"_s, false, {}, carregando},
            {u"lista"_s, u"Tarefas"_s, false, {}, falha},
        };
        for (const BotaoDePainel::Dados& d : todos)
            l->addWidget(new BotaoDePainel(d));
        linha.show();
        // Lets the layout and the first paint happen before the capture.
        QCoreApplication::processEvents();
        // Only a non-empty result from saving is required; the pictures themselves are not
        // compared with anything.
        EXPECT_FALSE(
            apoio::salvarCaptura(&linha, escuro ? u"botoes_de_painel_escuro"_s : u"botoes_de_painel_claro"_s)
                .isEmpty());
    }
}
