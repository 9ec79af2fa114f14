/*
 * Opens panels and dropdowns over a window as a caller would, acts on them with mouse or keys, and
 * checks what the awaited task yields. guardar puts the outcome into a Resultado, so a test can
 * tell a surface still open from one closed without a value. The side-panel test moves the
 * program's clock by hand to stop in the middle of a slide; the other tests that open a surface
 * wait on the event loop. The last test opens nothing and only asks whether a page counts as
 * embedded.
 */
#include "ui/base/largura.h"

#include "apoio/tarefa.h"
#include "core/base/relogio.h"
#include "apoio/movimento_de_teste.h"
#include "core/app_state/servicos.h"
#include "plataforma/movimento_reduzido.h"
#include "ui/base/navegador.h"

#include <QFrame>
#include <QPushButton>
#include <QTest>
#include <memory>

#include <gtest/gtest.h>

namespace {

// Opens a panel with one button that closes it with "ok", and returns the running task.
QCoro::Task<std::optional<QVariant>> abrirComBotao(QWidget* janela, largura::OpcoesDoPainel opcoes) {
    return largura::abrirPainel(
        janela,
        [](largura::Painel& painel) -> QWidget* {
            auto* b = new QPushButton(QStringLiteral("ok"));
            // The tests find the button by this name below the panel, so the name and their
            // lookups must change together.
            b->setObjectName(QStringLiteral("ok"));
            // The lambda keeps a plain pointer to the panel. With the button as context object,
            // the connection ends when the button is destroyed.
            QObject::connect(b, &QPushButton::clicked, b,
                             [p = &painel] { p->fechar(QStringLiteral("escolhido")); });
            return b;
        },
        opcoes);
}

// What a finished task left behind. For a panel T is itself an optional, so there are two layers:
// an empty valor means that nothing has been stored yet, and a filled valor holding nullopt means
// that the panel closed without an answer.
template <typename T> struct Resultado {
    std::optional<T> valor;
    bool fim = false;
};

// Takes the task by value, so that it lives in this coroutine's frame across the await, but r by
// reference, so the caller's Resultado must outlive the wait. valor is written before fim, so
// whoever sees fim set can read valor.
QCoro::Task<> guardar(QCoro::Task<std::optional<QVariant>> t, Resultado<std::optional<QVariant>>& r) {
    r.valor = co_await std::move(t);
    r.fim = true;
}

} // namespace

// Each row gets its own window and panel, performs one action and states whether the task ends and
// with what. Only the click outside a fixed panel is expected to leave the task running.
TEST(Largura, APanelClosesWithItsValueOrWithNothing) {
    enum class Acao { botao, foraDispensavel, foraNaoDispensavel, escape, janelaFechada };
    const struct {
        const char* nome;
        Acao acao;
        bool dispensavel;
        bool fim;
        std::optional<QString> valor;
    } casos[] = {
        {"o botão fecha com o valor", Acao::botao, true, true, QStringLiteral("escolhido")},
        {"um clique fora dispensa", Acao::foraDispensavel, true, true, std::nullopt},
        {"um clique fora de um painel fixo não faz nada", Acao::foraNaoDispensavel, false, false,
         std::nullopt},
        {"Escape dispensa", Acao::escape, true, true, std::nullopt},
        {"a janela que some leva o painel", Acao::janelaFechada, false, true, std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        auto janela = std::make_unique<QWidget>();
        janela->resize(900, 700);
        janela->show();
        largura::OpcoesDoPainel opcoes;
        opcoes.largura = 400;
        opcoes.altura = 300;
        opcoes.dispensavel = c.dispensavel;
        Resultado<std::optional<QVariant>> r;
        // A QCoro task starts running on the call itself, up to its first suspension. That is why
        // the panel can be looked up straight afterwards, with no event processed in between.
        [[maybe_unused]] auto emCurso = guardar(abrirComBotao(janela.get(), opcoes), r);
        largura::Painel* painel = largura::painelAberto(janela.get());
        ASSERT_TRUE(painel);
        // Centred within its maxima.
        EXPECT_LE(painel->moldura()->width(), 400);
        EXPECT_EQ(painel->moldura()->geometry().center().x(), janela->rect().center().x());
        switch (c.acao) {
        case Acao::botao:
            QTest::mouseClick(painel->findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
            break;
        case Acao::foraDispensavel:
        case Acao::foraNaoDispensavel:
            // This point misses the frame: at most 400 px wide and centred in 900, the frame
            // starts at x = 250 or further right.
            QTest::mouseClick(painel, Qt::LeftButton, {}, QPoint(5, 5));
            break;
        case Acao::escape:
            QTest::keyClick(painel, Qt::Key_Escape);
            break;
        case Acao::janelaFechada:
            // From here on painel dangles and janela is null. The row expects the task to end, so
            // it takes the branch below that needs neither.
            janela.reset();
            break;
        }
        // For the fixed panel the condition should stay false, so that row waits out the whole
        // limit before it checks.
        apoio::girarAte([&] { return r.fim; }, 2'000);
        EXPECT_EQ(r.fim, c.fim);
        if (c.fim) {
            ASSERT_EQ(r.valor.has_value(), true);
            EXPECT_EQ(r.valor->has_value(), c.valor.has_value());
            if (c.valor && *r.valor) EXPECT_EQ((*r.valor)->toString(), *c.valor);
        } else {
            EXPECT_TRUE(largura::painelAberto(janela.get()));
            // The fixed panel is closed by hand so that guardar finishes writing into r before r
            // goes out of scope.
            largura::painelAberto(janela.get())->fechar();
            apoio::girarAte([&] { return r.fim; }, 2'000);
        }
    }
}

// A side panel stands at the window's right edge as high as the window, slides in from the
// right on the program's clock, and answers only once it has slid out again; a tap on the
// dimmed barrier beside it dismisses it.
TEST(Largura, ASidePanelSlidesInFromTheRightAndOutBeforeItAnswers) {
    enum class Acao { barreira, botao, janelaFechada };
    const struct {
        const char* nome;
        int larguraDaJanela;
        bool reduzido;
        Acao acao;
        std::optional<QString> valor;
    } casos[] = {
        {"a tap on the barrier dismisses it", 1200, false, Acao::barreira, std::nullopt},
        {"the button answers after the slide", 1200, false, Acao::botao, QStringLiteral("escolhido")},
        {"a narrow window: the window's width", 400, false, Acao::botao, QStringLiteral("escolhido")},
        {"reduced motion: no slide either way", 1200, true, Acao::botao, QStringLiteral("escolhido")},
        {"the window going away during the slide still answers", 1200, false, Acao::janelaFechada,
         std::nullopt},
    };
    // Installed before the first panel opens, so that the slides run on it, and removed after the
    // last row because the clock is shared by the whole program.
    relogio::RelogioManual::instalar();
    // Moves the clock, then delivers pending events so that the frame's position is current when
    // it is read.
    const auto avancar = [](qint64 ms) {
        relogio::RelogioManual::atual()->avancar(ms);
        QCoreApplication::processEvents();
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        servicos::movimentoReduzido().definir(c.reduzido);
        auto janela = std::make_unique<QWidget>();
        janela->resize(c.larguraDaJanela, 800);
        janela->show();
        largura::OpcoesDoPainel opcoes;
        opcoes.lateral = true;
        opcoes.largura = 480;
        opcoes.altura = 800;
        Resultado<std::optional<QVariant>> r;
        [[maybe_unused]] auto emCurso = guardar(abrirComBotao(janela.get(), opcoes), r);
        largura::Painel* painel = largura::painelAberto(janela.get());
        ASSERT_TRUE(painel);
        // The panel takes 480 px or the window's width, whichever is less. In a 1200 px window it
        // rests at x = 720; in a 400 px one it fills the window from x = 0.
        const int w = std::min(480, c.larguraDaJanela);
        const QRect noLugar(c.larguraDaJanela - w, 0, w, 800);
        if (!c.reduzido) {
            EXPECT_TRUE(painel->deslizando());
            EXPECT_EQ(painel->moldura()->x(), c.larguraDaJanela) << "it starts off the window";
            avancar(largura::kDeslizeLateralMs / 2);
            EXPECT_GT(painel->moldura()->x(), noLugar.x());
            EXPECT_LT(painel->moldura()->x(), c.larguraDaJanela);
            // Two integer halves of an odd duration fall 1 ms short of it; the extra 20 ms carry
            // the clock past the end in either case.
            avancar(largura::kDeslizeLateralMs / 2 + 20);
        }
        EXPECT_FALSE(painel->deslizando());
        EXPECT_EQ(painel->moldura()->geometry(), noLugar);
        switch (c.acao) {
        case Acao::barreira:
            // Halfway between the window's left edge and the panel, so x = 360 at 1200 px. The 400
            // px window has no barrier showing, and its row uses the button instead.
            QTest::mouseClick(painel, Qt::LeftButton, {}, QPoint(noLugar.x() / 2, 400));
            break;
        case Acao::botao:
            QTest::mouseClick(painel->findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
            break;
        case Acao::janelaFechada:
            // The order matters: fechar hands over the value and starts the slide out, and only
            // then is the window destroyed under it.
            painel->fechar(QStringLiteral("tarde"));
            janela.reset();
            break;
        }
        // This row does not use the table's valor: it expects the value given to fechar to survive
        // the window. It must leave the iteration here, since the checks below read painel and the
        // window, both gone.
        if (c.acao == Acao::janelaFechada) {
            ASSERT_TRUE(apoio::girarAte([&] { return r.fim; }, 2'000));
            EXPECT_EQ(r.valor->value_or(QVariant()).toString(), QStringLiteral("tarde"));
            continue;
        }
        if (!c.reduzido) {
            // Sliding out: not answered yet, and no longer the window's open panel.
            QCoreApplication::processEvents();
            EXPECT_FALSE(r.fim);
            EXPECT_EQ(largura::painelAberto(janela.get()), nullptr);
            avancar(largura::kDeslizeLateralMs / 2);
            EXPECT_FALSE(r.fim);
            // The window no longer reports the panel, yet the object lives on until the slide
            // ends, so its frame can still be read through the old pointer.
            EXPECT_GT(painel->moldura()->x(), noLugar.x());
            avancar(largura::kDeslizeLateralMs / 2 + 20);
        }
        ASSERT_TRUE(apoio::girarAte([&] { return r.fim; }, 2'000));
        ASSERT_TRUE(r.valor.has_value());
        EXPECT_EQ(r.valor->has_value(), c.valor.has_value());
        if (c.valor && *r.valor) EXPECT_EQ((*r.valor)->toString(), *c.valor);
    }
    apoio::refazerMovimentoReduzido();
    relogio::RelogioManual::desinstalar();
}

TEST(Largura, ADropdownEntersFromItsAnchoredCornerUnlessMotionIsReduced) {
    for (const bool reduzido : {false, true}) {
        SCOPED_TRACE(reduzido ? "reduced motion" : "entrance");
        servicos::movimentoReduzido().definir(reduzido);
        auto janela = std::make_unique<QWidget>();
        janela->resize(900, 700);
        auto* ancora = new QPushButton(QStringLiteral("âncora"), janela.get());
        // The anchor's lower edge is at y = 50 in a 700 px window, which leaves far more room
        // beneath it than the 200 px box needs, so the dropdown opens downwards.
        ancora->setGeometry(20, 20, 120, 30);
        janela->show();
        Resultado<std::optional<QVariant>> r;
        [[maybe_unused]] auto emCurso = guardar(largura::abrirDropdown(
                                                    ancora,
                                                    [](largura::Dropdown&) -> QWidget* {
                                                        auto* caixa = new QFrame;
                                                        caixa->setFixedHeight(200);
                                                        return caixa;
                                                    },
                                                    300, 400),
                                                r);
        largura::Dropdown* d = largura::dropdownAberto(janela.get());
        ASSERT_TRUE(d);
        const QRect alvoFinal = d->geometria().retangulo(d->moldura()->height());
        EXPECT_EQ(d->entrando(), !reduzido);
        // No event has been processed since the opening, so an entrance is still at its first
        // step, 0.97 of the final width: a width of 300 would start at 291. With reduced motion
        // the full width is there at once.
        if (reduzido) {
            EXPECT_EQ(d->moldura()->width(), d->geometria().largura);
        } else {
            // Below the anchor: it grows from its top-left corner.
            EXPECT_EQ(d->moldura()->width(), qRound(d->geometria().largura * 0.97));
            EXPECT_EQ(d->moldura()->geometry().topLeft(), alvoFinal.topLeft());
        }
        d->fechar();
        ASSERT_TRUE(apoio::girarAte([&] { return r.fim; }, 5'000));
    }
    apoio::refazerMovimentoReduzido();
}

// The answer is true only if the caller asks for embedding and the page sits in a window without a
// Navegador around it. noPainel and daNavegacao are both inside janela; the navigator is what
// separates them. A page that is its own window, or null, gives false even when embedding is asked
// for.
TEST(Largura, AnEmbeddedPageDrawsItsOwnTitleOnlyInsideASurfaceOfTheWindow) {
    auto janela = std::make_unique<QWidget>();
    auto* navegador = new Navegador(janela.get(), false);
    auto* daNavegacao = new QWidget;
    navegador->definirInicio(daNavegacao);
    auto* painel = new QFrame(janela.get());
    auto* noPainel = new QWidget(painel);
    QWidget sozinha;
    const struct {
        const char* nome;
        const QWidget* pagina;
        bool embutida;
        bool esperado;
    } casos[] = {
        {"inside a pane, asked embedded", noPainel, true, true},
        {"inside a pane, not asked", noPainel, false, false},
        {"a page of a navigator", daNavegacao, true, false},
        {"a window of its own", &sozinha, true, false},
        {"no page", nullptr, true, false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(largura::embutidaComMoldura(c.pagina, c.embutida), c.esperado) << c.nome;
}
