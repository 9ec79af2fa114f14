/*
 * Drives the chip from both ends: some steps write rules through regras() and check the label,
 * menu and policy that follow, others pick a menu row and check which rules result. Rule writes
 * and the chip's choice are tasks, so a test awaits them with aguardar and turns the event loop
 * with girar before it reads widgets. A choice stays pending while its menu or confirmation panel
 * is open: a test starts it with abrir, acts on the widgets, then awaits it. Theme, language and
 * reduced motion are shared by the whole process, so tests that change them put them back.
 */
#include "ui/chat/chip_de_politica.h"
#include "apoio/idioma_de_teste.h"

#include "apoio/captura.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/servicos.h"
#include "core/texto/idioma.h"
#include "plataforma/movimento_reduzido.h"
#include "ui/base/controles.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/permissoes/permissoes_page.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// The chip over the real AI-permission rules and a fresh settings store.
class ChipDaPolitica : public EstadoTeste {
protected:
    void SetUp() override {
        EstadoTeste::SetUp();
        abrirStore();
        tema::aplicar(tema::Modo::claro, 1.0);
        janela = std::make_unique<QWidget>();
        // The stretch pushes the chip to the bottom edge, and 640 px of height leaves more room
        // above it than the 480 px ceiling checked for the drop-down.
        janela->resize(700, 640);
        auto* coluna = new QVBoxLayout(janela.get());
        coluna->addStretch();
        chip = new ChipDePolitica(false);
        coluna->addWidget(chip, 0, Qt::AlignLeft);
        janela->show();
        girar();
    }
    void TearDown() override {
        // The window takes the chip with it, and the extra turn lets queued work run while the
        // state that the base fixture tears down next still exists.
        janela.reset();
        girar();
        EstadoTeste::TearDown();
    }
    static Permissoes& regras() { return servicos::permissoes(); }
    // Opens the menu and answers the task of the chip's choice.
    QCoro::Task<> abrir() {
        // This is a plain function, not a coroutine: it starts the choice and hands the unfinished
        // task back. The caller must answer or close the menu before awaiting it, or the wait has
        // nothing to end it.
        auto t = chip->escolherPolitica();
        girar();
        return t;
    }
    // Looked up again at each call, because every opening makes its own drop-down; the result is
    // null when none is open.
    largura::Dropdown* menu() { return largura::dropdownAberto(janela.get()); }
    void escolher(const QString& linha) {
        auto* l = menu()->findChild<Tocavel*>(u"politica-"_s + linha);
        // Needs an open menu, since menu() is dereferenced before this check. A failed ASSERT
        // leaves only this helper, not the test that called it.
        ASSERT_TRUE(l);
        l->tocar();
        girar();
    }

    std::unique_ptr<QWidget> janela;
    // Owned by janela, which becomes its parent through the layout, so the pointer is dead once
    // TearDown resets the window.
    ChipDePolitica* chip = nullptr;
};

TEST_F(ChipDaPolitica, EachPresetAndACustomMixHaveTheirLook) {
    aguardar(regras().aplicar(Zona{}, Politica::aprovarPorMim));
    girar();
    EXPECT_EQ(chip->text(), u"Aprovar"_s);
    EXPECT_EQ(chip->toolTip(), u"Política de aprovação\n(o que a IA pode fazer sem perguntar)"_s);
    aguardar(regras().aplicar(Zona{}, Politica::acessoCompleto));
    girar();
    EXPECT_EQ(chip->text(), u"Acesso completo"_s);
    // Applied last because the next step builds on it: solicitar leaves terminalLocal at
    // perguntar, so allowing that one door gives a mix of its own.
    aguardar(regras().aplicar(Zona{}, Politica::solicitar));
    girar();
    EXPECT_EQ(chip->text(), u"Solicitar"_s);
    // One door by hand: no preset matches.
    aguardar(regras().definir(Zona{}, Capacidade::terminalLocal, Permissao::permitir));
    girar();
    // The policy is worked out from the rules, not remembered: solicitar was the last preset
    // applied, yet the answer is empty.
    EXPECT_EQ(chip->politica(), std::nullopt);
    EXPECT_EQ(chip->text(), u"Personalizado"_s);
    // Narrow: the icon alone, the tooltip stays.
    chip->definirCompacto(true);
    EXPECT_EQ(chip->text(), QString());
    EXPECT_FALSE(chip->toolTip().isEmpty());
}

TEST_F(ChipDaPolitica, TheMenuMarksTheCurrentPresetOrShowsTheCustomNote) {
    aguardar(regras().aplicar(Zona{}, Politica::aprovarPorMim));
    auto escolha = abrir();
    ASSERT_TRUE(menu());
    EXPECT_TRUE(menu()->findChild<QWidget*>(u"politica-aprovarPorMim"_s)->property("marcada").toBool());
    EXPECT_FALSE(menu()->findChild<QWidget*>(u"politica-personalizada"_s));
    apoio::salvarCaptura(janela.get(), u"politica_menu_claro"_s);
    menu()->fechar();
    // The task is move-only, hence std::move. It can finish only once the menu has closed, so
    // fechar comes first.
    aguardar(std::move(escolha));

    aguardar(regras().definir(Zona{}, Capacidade::arquivos, Permissao::negar));
    tema::aplicar(tema::Modo::escuro, 1.0);
    auto outra = abrir();
    ASSERT_TRUE(menu()->findChild<QWidget*>(u"politica-personalizada"_s));
    for (const char* p : {"solicitar", "aprovarPorMim", "acessoCompleto"})
        EXPECT_FALSE(menu()
                         ->findChild<QWidget*>(u"politica-"_s + QString::fromLatin1(p))
                         ->property("marcada")
                         .toBool());
    apoio::salvarCaptura(janela.get(), u"politica_menu_escuro"_s);
    // Closing without a choice changes nothing.
    menu()->fechar();
    aguardar(std::move(outra));
    EXPECT_EQ(chip->politica(), std::nullopt);
    tema::aplicar(tema::Modo::claro, 1.0);
}

// Every title and description of the menu is shown whole, in each language and theme, in the
// state a fresh install starts in (a custom mix, with its note) and under a preset.
TEST_F(ChipDaPolitica, TheMenuShowsEveryTextWhole) {
    // The largest text scale a page gets (the person's 1.0 on a system that enlarges by 30 %).
    constexpr double escala = 1.3;
    // Heights are read right after each opening, so reduced motion stays on for the whole loop.
    servicos::movimentoReduzido().definir(true);
    for (const char* codigo : {"pt", "en", "es", "ja"}) {
        // Language, rules and theme are set before the menu opens, so each of the 4 x 2 x 2 = 16
        // rounds measures a menu built for its own combination.
        Idioma::aplicar(QString::fromLatin1(codigo));
        for (const bool escuro : {false, true}) {
            for (const bool fresco : {true, false}) {
                SCOPED_TRACE(std::string(codigo) + (escuro ? " escuro" : " claro") +
                             (fresco ? " fresco" : " preset"));
                // Denying one door gives a mix from either starting point: the initial rules in
                // the first round, aprovarPorMim in later ones.
                if (fresco)
                    aguardar(regras().definir(Zona{}, Capacidade::terminalLocal, Permissao::negar));
                else
                    aguardar(regras().aplicar(Zona{}, Politica::aprovarPorMim));
                tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, escala);
                auto escolha = abrir();
                ASSERT_TRUE(menu());
                girar();
                EXPECT_EQ(bool(menu()->findChild<QWidget*>(u"politica-personalizada"_s)), fresco);
                QWidget* corpo = menu()->findChild<QWidget*>(u"menu-politica"_s);
                // corpo holds the rows, rolagem scrolls it and moldura is the outer frame. Their
                // heights are checked apart, because long texts may push corpo past the frame's
                // ceiling.
                auto* rolagem = menu()->findChild<QScrollArea*>();
                QWidget* moldura = menu()->findChild<QWidget*>(u"moldura-do-dropdown"_s);
                ASSERT_TRUE(corpo && rolagem && moldura);
                EXPECT_LE(moldura->height(), 480 + 2) << "the drop-down keeps its ceiling";
                // The rows are laid out at the height they need; what passes the ceiling scrolls.
                EXPECT_GE(corpo->height(), corpo->layout()->totalHeightForWidth(corpo->width()));
                // The scroll range must equal the hidden part: a body of 600 px in a viewport of
                // 470 gives 130, and one of 300 gives 0. A smaller range would leave the last rows
                // out of reach.
                EXPECT_EQ(rolagem->verticalScrollBar()->maximum(),
                          std::max(0, corpo->height() - rolagem->viewport()->height()));
                int vistos = 0;
                for (QLabel* l : corpo->findChildren<QLabel*>()) {
                    // isVisibleTo asks whether the label is hidden inside corpo, so rows scrolled
                    // out of the viewport are still measured.
                    if (l->text().isEmpty() || !l->isVisibleTo(corpo)) continue;
                    ++vistos;
                    // A wrapped label's height depends on the width it was given, which sizeHint
                    // does not take into account.
                    const int precisa =
                        l->wordWrap() ? l->heightForWidth(l->width()) : l->sizeHint().height();
                    EXPECT_GE(l->height(), precisa) << "cut: " << l->text().toStdString();
                    // Labels sit inside rows, so their position is mapped to corpo first. This
                    // catches a label that has its full height but runs past an edge.
                    const QRect noCorpo(l->mapTo(corpo, QPoint()), l->size());
                    EXPECT_TRUE(corpo->rect().contains(noCorpo)) << "outside: " << l->text().toStdString();
                }
                // Without a minimum count, a menu in which no label was found would pass the loop
                // above.
                EXPECT_GE(vistos, 9);
                // codigo is a char pointer; string_view makes the comparison look at the text
                // instead of the address.
                if (fresco && (std::string_view(codigo) == "en" || std::string_view(codigo) == "pt"))
                    apoio::salvarCaptura(menu()->findChild<QWidget*>(u"moldura-do-dropdown"_s),
                                         u"politica_menu_%1_%2"_s.arg(QLatin1String(codigo),
                                                                      escuro ? u"escuro"_s : u"claro"_s));
                menu()->fechar();
                aguardar(std::move(escolha));
            }
        }
    }
    // The last round leaves Japanese, the dark theme and the 1.3 scale in force, so all are put
    // back for the next test.
    apoio::refazerIdioma();
    servicos::movimentoReduzido().definir(false);
    tema::aplicar(tema::Modo::claro, 1.0);
}

TEST_F(ChipDaPolitica, FullAccessAsksFirstAndCancelOrDismissChangesNothing) {
    aguardar(regras().aplicar(Zona{}, Politica::solicitar));
    // Both ways out must leave solicitar in place, which is also what lets the second round start
    // from the same rules as the first.
    for (const bool dispensar : {false, true}) {
        auto escolha = abrir();
        escolher(u"acessoCompleto"_s);
        largura::Painel* painel = largura::painelAberto(janela.get());
        ASSERT_TRUE(painel);
        auto* nao = painel->findChild<QPushButton*>(u"nao"_s);
        auto* sim = painel->findChild<QPushButton*>(u"sim"_s);
        ASSERT_TRUE(nao && sim);
        EXPECT_EQ(nao->text(), u"Cancelar"_s);
        EXPECT_EQ(sim->text(), u"Liberar tudo"_s);
        if (dispensar)
            painel->fechar();
        else
            nao->click();
        // One task spans the menu and the confirmation, so it ends only after the panel is
        // answered or closed.
        aguardar(std::move(escolha));
        EXPECT_EQ(chip->politica(), std::optional(Politica::solicitar));
    }
    auto escolha = abrir();
    escolher(u"acessoCompleto"_s);
    largura::painelAberto(janela.get())->findChild<QPushButton*>(u"sim"_s)->click();
    aguardar(std::move(escolha));
    EXPECT_EQ(chip->politica(), std::optional(Politica::acessoCompleto));
    // Reads the rule itself as well as the chip: terminalLocal has gone from perguntar to
    // permitir.
    EXPECT_EQ(regras().de(Zona{}, Capacidade::terminalLocal), Permissao::permitir);
}

TEST_F(ChipDaPolitica, ChoosingTheCurrentPresetAppliesItAgain) {
    aguardar(regras().aplicar(Zona{}, Politica::aprovarPorMim));
    // The spy starts after the first aplicar, so what it counts comes from the menu choice. The
    // policy is the same before and after, which leaves the signal as the evidence that the rules
    // were applied again.
    QSignalSpy mudou(&regras(), &Permissoes::mudou);
    auto escolha = abrir();
    escolher(u"aprovarPorMim"_s);
    aguardar(std::move(escolha));
    EXPECT_GE(mudou.size(), 1);
    EXPECT_EQ(chip->politica(), std::optional(Politica::aprovarPorMim));
}

TEST_F(ChipDaPolitica, ThePermissionsPageSetsEachDoorByHand) {
    aguardar(regras().aplicar(Zona{}, Politica::solicitar));
    PermissoesPage pagina;
    pagina.resize(620, 720);
    pagina.show();
    QComboBox* terminal = pagina.seletorDe(Capacidade::terminalLocal);
    ASSERT_TRUE(terminal);
    EXPECT_EQ(terminal->currentData().toInt(), int(Permissao::perguntar));
    QSignalSpy gravou(&regras(), &Permissoes::mudou);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the next line emits it by hand.
    terminal->setCurrentIndex(terminal->findData(int(Permissao::permitir)));
    Q_EMIT terminal->activated(terminal->currentIndex());
    // The door changes in memory at once; the chip follows when the rules are stored, which
    // a loaded machine may take longer than one turn of the event loop to finish.
    ate([&] { return !gravou.isEmpty(); });
    EXPECT_EQ(regras().de(Zona{}, Capacidade::terminalLocal), Permissao::permitir);
    EXPECT_EQ(chip->text(), u"Personalizado"_s);
    // A preset applied elsewhere shows on the page at once.
    aguardar(regras().aplicar(Zona{}, Politica::acessoCompleto));
    girar();
    EXPECT_EQ(pagina.seletorDe(Capacidade::arquivos)->currentData().toInt(), int(Permissao::permitir));
    apoio::salvarCaptura(&pagina, u"permissoes_pagina_claro"_s);
}

} // namespace
