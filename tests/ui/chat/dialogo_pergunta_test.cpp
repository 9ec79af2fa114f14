/*
 * Drives the question dialog from the outside: a running task asks, the test clicks, types or
 * moves the clock, and the task stores what came back. The fixture owns the window, the task and
 * the result slot, and a test reads the slot after running the event loop, because the task
 * resumes from there. The manual clock must be installed before a question is asked, and the panel
 * is closed before its window goes away.
 */
#include "ui/chat/dialogo_pergunta.h"

#include "apoio/captura.h"
#include "apoio/tarefa.h"
#include "core/base/relogio.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Ten short passes instead of one, since handling one event can post another, such as a task
// resuming and then closing the panel.
void girar() {
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The dialog over a real window, its answer collected by a running task; the manual clock
// stands in for the ten minutes.
class DialogoDaPergunta : public ::testing::Test {
protected:
    void SetUp() override {
        relogio::RelogioManual::instalar();
        tema::aplicar(tema::Modo::claro, 1.0);
        janela = std::make_unique<QWidget>();
        janela->resize(900, 700);
        janela->show();
        girar();
    }
    // Closing the panel first ends a question that is still open while the window and the
    // fixture's result slot exist. The clock is removed last, after the dialog that ran on it is
    // gone.
    void TearDown() override {
        if (auto* p = painel()) p->fechar();
        girar();
        janela.reset();
        relogio::RelogioManual::desinstalar();
    }
    void perguntar(bool permitirOutra = true) {
        PerguntaParaPessoa p;
        p.pergunta = u"Qual banco de dados usar?"_s;
        p.opcoes = {u"SQLite"_s, u"PostgreSQL"_s, u"<b>MySQL</b>"_s};
        p.permitirOutra = permitirOutra;
        // The lambda captures nothing on purpose: it is a temporary that dies with this statement,
        // while the coroutine lives on. Parameters are copied into the coroutine's frame, so the
        // window pointer, the question and the slot's address stay usable after a suspension.
        tarefa = [](QWidget* j, PerguntaParaPessoa q,
                    std::optional<std::optional<QString>>* saida) -> QCoro::Task<> {
            auto pedido = dialogo_pergunta::pedirRespostaDaPessoa(j, q);
            *saida = co_await std::move(pedido);
        }(janela.get(), p, &resposta);
        girar();
        // A failed assertion here leaves this helper but not the calling test, which is why tests
        // check the widgets they look up.
        ASSERT_TRUE(painel());
    }
    largura::Painel* painel() const { return janela ? largura::painelAberto(janela.get()) : nullptr; }
    template <typename T> T* achar(const QString& nome) const {
        return painel() ? painel()->findChild<T*>(nome) : nullptr;
    }

    std::unique_ptr<QWidget> janela;
    std::optional<QCoro::Task<>> tarefa;
    // Three states: empty while the question waits, set with an empty inner value when it ended
    // without an answer, and set with text when the person answered.
    std::optional<std::optional<QString>> resposta; // outer: finished
};

TEST_F(DialogoDaPergunta, AnOptionAnswersWithItsText) {
    perguntar();
    auto* opcao = achar<QPushButton>(u"opcao:PostgreSQL"_s);
    ASSERT_TRUE(opcao);
    ASSERT_TRUE(achar<QPushButton>(u"opcao:<b>MySQL</b>"_s));
    // Outside text is shown as it came, never as markup.
    const auto rotulos = painel()->findChildren<QLabel*>();
    // Labels with no text are let through whatever their format, as they have nothing to interpret
    // as markup.
    EXPECT_TRUE(std::all_of(rotulos.begin(), rotulos.end(), [](QLabel* l) {
        return l->textFormat() == Qt::PlainText || l->text().isEmpty();
    }));
    apoio::salvarCaptura(painel()->moldura(), u"dialogo_pergunta_claro"_s);
    QTest::mouseClick(opcao, Qt::LeftButton);
    girar();
    ASSERT_TRUE(resposta);
    EXPECT_EQ(*resposta, u"PostgreSQL"_s);
    EXPECT_FALSE(painel());
}

TEST_F(DialogoDaPergunta, ABlankFreeAnswerKeepsItOpenAndAFreeAnswerIsTrimmed) {
    perguntar();
    auto* campo = achar<QPlainTextEdit>(u"pergunta:outra"_s);
    ASSERT_TRUE(campo);
    campo->setFocus();
    QTest::keyClicks(campo, u"   "_s);
    QTest::keyClick(campo, Qt::Key_Return);
    girar();
    // Three spaces count as blank, so Enter neither finishes the task nor closes the panel.
    EXPECT_FALSE(resposta);
    ASSERT_TRUE(painel());
    campo->setPlainText(u"  DuckDB, por favor \n"_s);
    QTest::keyClick(campo, Qt::Key_Return);
    girar();
    ASSERT_TRUE(resposta);
    // The outer spaces and the line break are gone, while the space inside the sentence stays.
    EXPECT_EQ(*resposta, u"DuckDB, por favor"_s);
}

TEST_F(DialogoDaPergunta, TheSendButtonAnswersAndShiftEnterBreaksTheLine) {
    perguntar();
    auto* campo = achar<QPlainTextEdit>(u"pergunta:outra"_s);
    ASSERT_TRUE(campo);
    QTest::keyClicks(campo, u"linha"_s);
    QTest::keyClick(campo, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(campo, u"dois"_s);
    EXPECT_EQ(campo->toPlainText(), u"linha\ndois"_s);
    QTest::mouseClick(achar<QToolButton>(u"pergunta:enviar"_s), Qt::LeftButton);
    girar();
    ASSERT_TRUE(resposta);
    EXPECT_EQ(*resposta, u"linha\ndois"_s);
}

TEST_F(DialogoDaPergunta, WithoutAFreeAnswerOnlyOptionsAndLetTheAIDecide) {
    perguntar(false);
    EXPECT_FALSE(achar<QPlainTextEdit>(u"pergunta:outra"_s));
    auto* deixar = achar<QPushButton>(u"pergunta:deixar"_s);
    ASSERT_TRUE(deixar);
    EXPECT_EQ(deixar->text(), u"Deixar a IA decidir"_s);
    // The theme changes while the dialog is open, and the button found earlier is clicked
    // afterwards, so the switch must not rebuild it.
    tema::aplicar(tema::Modo::escuro, 1.0);
    girar();
    QTest::mouseClick(deixar, Qt::LeftButton);
    girar();
    ASSERT_TRUE(resposta);
    EXPECT_EQ(*resposta, std::nullopt);
    tema::aplicar(tema::Modo::claro, 1.0);
}

TEST_F(DialogoDaPergunta, ATapOutsideDoesNotCloseItAndTenMinutesGiveNoAnswer) {
    perguntar();
    // A tap on the veil, far from the dialog.
    QTest::mouseClick(painel(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    girar();
    EXPECT_FALSE(resposta);
    ASSERT_TRUE(painel());
    // Stops one millisecond short of the limit to show that the dialog is still waiting; the
    // single millisecond added next reaches the limit exactly.
    relogio::RelogioManual::atual()->avancar(PerguntaParaPessoa::kLimiteMs - 1);
    girar();
    EXPECT_FALSE(resposta);
    relogio::RelogioManual::atual()->avancar(1);
    girar();
    ASSERT_TRUE(resposta);
    EXPECT_EQ(*resposta, std::nullopt);
    EXPECT_FALSE(painel());
}

TEST_F(DialogoDaPergunta, DarkThemeLooksRight) {
    tema::aplicar(tema::Modo::escuro, 1.0);
    perguntar();
    apoio::salvarCaptura(painel()->moldura(), u"dialogo_pergunta_escuro"_s);
    EXPECT_TRUE(achar<QPlainTextEdit>(u"pergunta:outra"_s)->isVisible());
    // The theme is shared by the whole process, so it is put back for the tests that follow.
    tema::aplicar(tema::Modo::claro, 1.0);
}

} // namespace
