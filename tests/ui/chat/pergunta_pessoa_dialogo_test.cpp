// The AI's question dialog answered through its own controls: an option, a typed answer,
// letting the AI decide, and the question's time running out on the manual clock.

#include "ui/chat/pergunta_pessoa_dialogo.h"

#include "apoio/captura.h"
#include "apoio/tarefa.h"
#include "core/base/relogio.h"
#include "core/base/sinal_de_fim.h"
#include "core/texto/idioma.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class DialogoDePerguntaTeste : public ::testing::Test {
protected:
    // The manual clock goes in before the window or a dialog exists, so that no question starts
    // counting its time on the real one.
    void SetUp() override {
        relogio::RelogioManual::instalar();
        janela.resize(900, 640);
        janela.show();
    }
    void TearDown() override {
        // The theme outlives each test, and the first one ends its loop in the dark theme. Going
        // back to light keeps the next test independent of that.
        tema::aplicar(tema::Modo::claro, 1.0);
        relogio::RelogioManual::desinstalar();
    }
    static PerguntaParaPessoa pergunta(bool permitirOutra = true) {
        return PerguntaParaPessoa{.pergunta = u"Qual banco de dados o projeto deve usar?"_s,
                                  .opcoes = {u"PostgreSQL"_s, u"SQLite"_s, u"Manter o atual"_s},
                                  .permitirOutra = permitirOutra};
    }
    // Starts the question over the window and answers with `agir` once the dialog shows.
    std::optional<QString> responder(PerguntaParaPessoa p,
                                     const std::function<void(DialogoDePergunta*)>& agir) {
        // The task is started and kept, not awaited yet. The answer has to come from `agir` while
        // the question is open, so waiting here would leave nobody to press a button.
        auto tarefa = pergunta_pessoa_dialogo::pedirRespostaDaPessoa(&janela, std::move(p));
        DialogoDePergunta* d = nullptr;
        // The search is repeated at each turn, since the dialog may only be created once the event
        // loop runs. It is found as a child of `janela`.
        apoio::girarAte([&] {
            d = janela.findChild<DialogoDePergunta*>();
            return d && d->isVisible();
        });
        // A fatal ASSERT needs a function that returns void, so this is an EXPECT followed by a
        // guard.
        EXPECT_TRUE(d);
        if (d) agir(d);
        return apoio::aguardar(std::move(tarefa));
    }

    QWidget janela;
};

} // namespace

TEST_F(DialogoDePerguntaTeste, ShowsTheQuestionAndItsOptions) {
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        DialogoDePergunta d(pergunta(), &janela);
        d.adjustSize();
        EXPECT_EQ(d.findChild<QLabel*>(u"titulo"_s)->text(), u"A IA quer sua opinião"_s);
        EXPECT_EQ(d.findChild<QLabel*>(u"texto"_s)->text(), u"Qual banco de dados o projeto deve usar?"_s);
        ASSERT_EQ(d.botoesDasOpcoes().size(), 3);
        EXPECT_EQ(d.botoesDasOpcoes()[2]->text(), u"Manter o atual"_s);
        ASSERT_TRUE(d.campoOutra());
        EXPECT_EQ(d.campoOutra()->placeholderText(), u"Escreva sua resposta"_s);
        // Nothing is typed yet, so there is nothing to send. The next test sees the button enabled
        // after text is set.
        EXPECT_FALSE(d.botaoEnviar()->isEnabled());
        EXPECT_EQ(d.botaoDeixar()->text(), u"Deixar a IA decidir"_s);
        d.show();
        QApplication::processEvents();
        apoio::salvarCaptura(&d, escuro ? u"pergunta_escuro"_s : u"pergunta_claro"_s);
    }
    DialogoDePergunta semOutra(pergunta(false), &janela);
    EXPECT_FALSE(semOutra.campoOutra());
    EXPECT_FALSE(semOutra.findChild<QLabel*>(u"rotuloOutra"_s));
}

TEST_F(DialogoDePerguntaTeste, AnswersWithTheChoiceTheTextOrNothing) {
    // Index 1 is the second option, so the answer is the option's own text, "SQLite".
    EXPECT_EQ(responder(pergunta(), [](DialogoDePergunta* d) { d->botoesDasOpcoes()[1]->click(); }),
              std::optional(u"SQLite"_s));
    EXPECT_EQ(responder(pergunta(),
                        [](DialogoDePergunta* d) {
                            // The spaces around the text are trimmed from the answer: "  MariaDB
                            // " comes back as "MariaDB".
                            d->campoOutra()->setText(u"  MariaDB  "_s);
                            ASSERT_TRUE(d->botaoEnviar()->isEnabled());
                            d->botaoEnviar()->click();
                        }),
              std::optional(u"MariaDB"_s));
    EXPECT_EQ(responder(pergunta(), [](DialogoDePergunta* d) { d->botaoDeixar()->click(); }), std::nullopt);
    // A cancelled turn closes its question, whatever is pressed afterwards.
    PerguntaParaPessoa cancelavel = pergunta();
    cancelavel.cancelamento = std::make_shared<SinalDeFim>();
    // `responder` takes the question by value, but the copy shares this same signal, so completing
    // it here reaches the open dialog.
    const auto sinal = cancelavel.cancelamento;
    EXPECT_EQ(responder(cancelavel, [sinal](DialogoDePergunta*) { sinal->completar(); }), std::nullopt);
    // Ten minutes without an answer close it.
    EXPECT_EQ(
        responder(pergunta(), [](DialogoDePergunta*) { relogio::RelogioManual::atual()->avancar(600'000); }),
        std::nullopt);
}

TEST_F(DialogoDePerguntaTeste, TheLabelsFollowTheInterfaceLanguage) {
    // The language is applied before the dialog is built, so its labels are created in Japanese.
    Idioma::aplicar(u"ja"_s);
    DialogoDePergunta d(pergunta(), &janela);
    EXPECT_EQ(d.findChild<QLabel*>(u"titulo"_s)->text(), u"AI があなたの意見を求めています"_s);
    EXPECT_EQ(d.botaoDeixar()->text(), u"AI に任せる"_s);
    // The language is global and TearDown does not restore it. Left in Japanese, other tests
    // comparing Portuguese texts would fail.
    Idioma::aplicar(u"pt"_s);
}
