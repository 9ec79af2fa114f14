/*
 * Builds the update row, the manual-step widget and a provider's version block as real widgets and
 * reads back their texts, visibility, signals and pixels. Most tests push a ResumoDasAtualizacoes
 * into the row with definir; one binds the row to the updater with atualizar_provedor::ligar and
 * changes the provider list and the switch instead. The updater, the store, AppState and the theme
 * outlive a single test, so the fixture renews what it uses on both sides and a test that starts a
 * version check waits for its end. Children are looked up by object name, so those names are part
 * of the contract.
 */
#include "ui/conta/atualizar_provedor.h"

#include "apoio/captura.h"
#include "apoio/clientes_oficiais.h"
#include "apoio/raiz_nova.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "apoio/traducao.h"
#include "core/app_state/app_state.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/app_state/servicos.h"
#include "ui/base/tema.h"
#include "ui/conta/bloco_de_versao_do_provedor.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct AtualizarProvedorUi : ::testing::Test {
    void SetUp() override {
        // The theme is process-wide and one test compares an exact icon colour, so it is set
        // before anything is built.
        tema::aplicar(tema::Modo::claro, 1.0);
        apoio::abrirStoreDeTeste();
        apoio::raizNova();
        refazerParteDaRaiz<AtualizadorDeProvedores>();
    }
    void TearDown() override {
        // The reverse of SetUp: there the updater is remade on top of the new root, here it is
        // remade before the root goes.
        refazerParteDaRaiz<AtualizadorDeProvedores>();
        apoio::raizNova();
    }
};

TEST_F(AtualizarProvedorUi, TheRowShowsTheCountTheActionAndTheSwitch) {
    // A summary's four values are clients in use, updates available, busy and automatic. {3, 2,
    // false, false} is three clients of which two can be updated, idle, switch off: the title
    // counts 2, not 3, and the button offers to update them all.
    const struct {
        const char* nome;
        ResumoDasAtualizacoes resumo;
        bool visivel;
        QString titulo;
        QString botao; // "" while busy
    } casos[] = {
        {"no client in use", {0, 0, false, true}, false, {}, {}},
        {"up to date", {2, 0, false, true}, true, u"Provedores da sua conta em dia"_s, u"Conferir"_s},
        {"two updates", {3, 2, false, false}, true, u"Atualizações disponíveis: 2"_s, u"Atualizar todos"_s},
        {"busy", {1, 1, true, true}, true, u"Atualizações disponíveis: 1"_s, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        QWidget pai;
        auto* linha = new LinhaAtualizarProvedores(&pai);
        linha->definir(c.resumo);
        // A child counts as visible only while its parent is shown, so the parent is shown before
        // the check; the row with no client in use must stay hidden even then.
        pai.show();
        EXPECT_EQ(linha->isVisible(), c.visivel);
        if (!c.visivel) continue;
        EXPECT_EQ(linha->objectName(), u"provedores-atualizar-todos");
        EXPECT_EQ(linha->findChild<QLabel*>(u"titulo"_s)->text(), c.titulo);
        auto* botao = linha->findChild<QPushButton*>(u"provedores-botao-atualizar-todos"_s);
        // An empty expected label stands for busy: the progress bar takes the button's place, so
        // exactly one of the two is visible.
        EXPECT_EQ(botao->isVisible(), !c.botao.isEmpty());
        EXPECT_EQ(linha->findChild<QProgressBar*>(u"progresso"_s)->isVisible(), c.botao.isEmpty());
        if (!c.botao.isEmpty()) EXPECT_EQ(botao->text(), c.botao);
        auto* chave = linha->findChild<QCheckBox*>(u"provedores-atualizar-auto"_s);
        EXPECT_EQ(chave->text(), u"Atualizar automaticamente");
        EXPECT_EQ(chave->isChecked(), c.resumo.automatico);
        // The icon is amber when something can be updated.
        const QImage icone = linha->findChild<QLabel*>(u"icone"_s)->pixmap().toImage();
        // Looks for one fully opaque pixel of the exact colour; blended edge pixels do not count.
        // The busy case has one update available, so its icon must be amber too.
        bool ambar = false;
        for (int y = 0; y < icone.height(); ++y)
            for (int x = 0; x < icone.width(); ++x)
                ambar |= icone.pixel(x, y) == 0xFFD97706;
        EXPECT_EQ(ambar, c.resumo.disponiveis > 0);
    }
}

// One button sends two different signals, chosen by the latest summary: with no update available
// it asks for a check, with one available it asks to update all.
TEST_F(AtualizarProvedorUi, TheRowAsksForItsActions) {
    QWidget pai;
    auto* linha = new LinhaAtualizarProvedores(&pai);
    pai.show();
    QSignalSpy conferir(linha, &LinhaAtualizarProvedores::conferirPedido);
    QSignalSpy todos(linha, &LinhaAtualizarProvedores::atualizarTodosPedido);
    QSignalSpy automatico(linha, &LinhaAtualizarProvedores::automaticoPedido);
    auto* botao = linha->findChild<QPushButton*>(u"provedores-botao-atualizar-todos"_s);
    linha->definir({1, 0, false, true});
    QTest::mouseClick(botao, Qt::LeftButton);
    linha->definir({1, 1, false, true});
    QTest::mouseClick(botao, Qt::LeftButton);
    // The spies count across both clicks, so a second conferirPedido would mean the new summary
    // did not change the button's action.
    EXPECT_EQ(conferir.size(), 1);
    EXPECT_EQ(todos.size(), 1);
    // The last summary had automatic on, so the click turns the switch off and the signal must
    // carry the wanted value, false.
    linha->findChild<QCheckBox*>(u"provedores-atualizar-auto"_s)->click();
    ASSERT_EQ(automatico.size(), 1);
    EXPECT_FALSE(automatico.at(0).at(0).toBool());
}

// Bound to the updater, the row follows the clients in use and sets automatic updates.
TEST_F(AtualizarProvedorUi, BoundToTheUpdaterTheRowFollowsItAndSetsTheSwitch) {
    QWidget pai;
    auto* linha = new LinhaAtualizarProvedores(&pai);
    atualizar_provedor::ligar(linha);
    pai.show();
    EXPECT_FALSE(linha->isVisible()) << "no official client in use";
    // One profile with official-account access and a client's runtimeId is enough to take the
    // count in use from 0 to 1 and bring the row out.
    ProviderProfile oficial;
    oficial.id = u"oficial"_s;
    oficial.access = ProviderAccess::contaOficial;
    oficial.runtimeId = u"codex"_s;
    AppState::instance().provedores().definirProvedores({oficial});
    // Switched on first because a click toggles: the click below must then turn it off, in the
    // updater and in the row alike.
    servicos::atualizadorDeProvedores().definirAutomatico(true);
    EXPECT_TRUE(linha->isVisible());
    EXPECT_EQ(linha->resumo().emUso, 1);
    linha->findChild<QCheckBox*>(u"provedores-atualizar-auto"_s)->click();
    EXPECT_FALSE(servicos::atualizadorDeProvedores().automatico());
    EXPECT_FALSE(linha->findChild<QCheckBox*>(u"provedores-atualizar-auto"_s)->isChecked());
    // The preference may reach the store after the click returns, so the event loop turns until it
    // does. Comparing with std::optional(false) asks for a stored false; an empty optional would
    // not be equal.
    apoio::girarAte([] {
        return servicos::store().preferencias().lerBool(u"provedores_atualizar_auto"_s) ==
               std::optional(false);
    });
    EXPECT_EQ(servicos::store().preferencias().lerBool(u"provedores_atualizar_auto"_s), std::optional(false));
    // The check the switch started ends before the next test.
    EXPECT_TRUE(apoio::girarAte([] { return !servicos::atualizadorDeProvedores().conferindo(); }));
}

TEST_F(AtualizarProvedorUi, TheManualStepShowsTheCommandAndCopiesIt) {
    PassoManual passo(u"npm install -g @openai/codex@latest"_s);
    passo.show();
    const auto rotulos = passo.findChildren<QLabel*>();
    // An assertion, since first() needs a list that is not empty; the lead-in is expected to be
    // the first label found.
    ASSERT_GE(rotulos.size(), 2);
    EXPECT_EQ(rotulos.first()->text(), u"No terminal, rode:");
    auto* comando = passo.findChild<QLabel*>(u"comando"_s);
    EXPECT_EQ(comando->text(), u"npm install -g @openai/codex@latest");
    EXPECT_TRUE(comando->textInteractionFlags() & Qt::TextSelectableByMouse);
    // QFontInfo describes the font the system really matched, which may not be fixed-pitch where
    // none is installed; then it is enough that the theme's monospaced family was asked for.
    EXPECT_TRUE(QFontInfo(comando->font()).fixedPitch() ||
                comando->font().family() == tema::atual().fonte(tema::Papel::monoespacado).family());
    auto* copiar = passo.findChild<QToolButton*>(u"copiar"_s);
    EXPECT_EQ(copiar->toolTip(), u"Copiar");
    // Cleared so that text left by an earlier copy cannot satisfy the check.
    QApplication::clipboard()->clear();
    QTest::mouseClick(copiar, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), u"npm install -g @openai/codex@latest");
}

// A failed update leaves the version block with its error and the one manual step component.
TEST_F(AtualizarProvedorUi, AFailedUpdateShowsTheManualStepInTheVersionBlock) {
    apoio::ClientesOficiais clientes;
    clientes.programas.criar(u"qwen"_s, "echo 'qwen 0.1.0'\n");
    // The fake npm answers by its first argument: view gives 0.2.0, above the client's 0.1.0, and
    // install prints an error and exits with 1, which makes the update fail.
    clientes.programas.criar(u"npm"_s, "case \"$1\" in\n"
                                       "  view) echo 0.2.0 ;;\n"
                                       "  install) echo 'npm ERR! sem permissão'; exit 1 ;;\n"
                                       "esac\n");
    const auto r = apoio::aguardar(servicos::atualizadorDeProvedores().atualizar(u"qwen"_s));
    ASSERT_FALSE(r.sucesso);
    const QString comando = servicos::atualizadorDeProvedores().estadoDe(u"qwen"_s).passoManual;
    ASSERT_FALSE(comando.isEmpty());
    // Built after the update has ended, so the error and the command can reach the block only
    // through what the updater keeps for this client.
    BlocoDeVersaoDoProvedor bloco(u"qwen"_s, false);
    bloco.show();
    const QList<PassoManual*> passos = bloco.findChildren<PassoManual*>();
    ASSERT_EQ(passos.size(), 1);
    EXPECT_EQ(passos.first()->comando(), comando);
    EXPECT_EQ(bloco.textos().count(u"No terminal, rode:"_s), 1);
    EXPECT_NE(bloco.findChild<QLabel*>(u"erroDaAtualizacao"_s), nullptr);
}

// A person who picked another language reads no Portuguese in the row's states or the
// manual step; the command stays as it is.
TEST_F(AtualizarProvedorUi, EveryLanguageReplacesThePortuguese) {
    // Builds a new page at each call, so its texts can follow the language in force at that
    // moment. The three summaries cover updates available, up to date and busy, which between them
    // show both button labels.
    const auto construir = [] {
        auto pagina = std::make_unique<QWidget>();
        auto* coluna = new QVBoxLayout(pagina.get());
        for (const ResumoDasAtualizacoes& r :
             {ResumoDasAtualizacoes{2, 2, false, true}, ResumoDasAtualizacoes{2, 0, false, false},
              ResumoDasAtualizacoes{1, 1, true, true}}) {
            auto* linha = new LinhaAtualizarProvedores(pagina.get());
            linha->definir(r);
            coluna->addWidget(linha);
        }
        coluna->addWidget(new PassoManual(u"npm install -g @qwen-code/qwen-code@latest"_s, pagina.get()));
        pagina->resize(620, 560);
        return pagina;
    };
    const QStringList nomes{u"npm install -g @qwen-code/qwen-code@latest"_s};
    // Spanish spells the copy button's word as Portuguese does.
    for (const QString& codigo : {u"en"_s, u"es"_s, u"ja"_s})
        EXPECT_EQ(apoio::naoTraduzidos(construir, codigo,
                                       codigo == u"es" ? nomes + QStringList{u"Copiar"_s} : nomes),
                  QStringList())
            << codigo.toStdString();
}

TEST_F(AtualizarProvedorUi, Captures) {
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        QWidget pagina;
        pagina.setProperty("papel", u"pagina"_s);
        pagina.setAttribute(Qt::WA_StyledBackground);
        auto* coluna = new QVBoxLayout(&pagina);
        coluna->setContentsMargins(24, 24, 24, 24);
        coluna->setSpacing(16);
        auto* disponivel = new LinhaAtualizarProvedores(&pagina);
        disponivel->definir({2, 2, false, true});
        auto* emDia = new LinhaAtualizarProvedores(&pagina);
        emDia->definir({2, 0, false, false});
        auto* ocupado = new LinhaAtualizarProvedores(&pagina);
        ocupado->definir({1, 1, true, true});
        coluna->addWidget(disponivel);
        coluna->addWidget(emDia);
        coluna->addWidget(ocupado);
        coluna->addWidget(new PassoManual(u"npm install -g @qwen-code/qwen-code@latest"_s, &pagina));
        coluna->addStretch();
        pagina.resize(620, 560);
        pagina.show();
        QCoreApplication::processEvents();
        apoio::salvarCaptura(&pagina,
                             escuro ? u"atualizar_provedor_escuro"_s : u"atualizar_provedor_claro"_s);
        // The captures are for looking at; a text reported as cut is what fails this test, and the
        // message lists those texts.
        const QStringList cortados = apoio::cortados(&pagina);
        EXPECT_TRUE(cortados.isEmpty()) << cortados.join(u" | "_s).toStdString();
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}

} // namespace
