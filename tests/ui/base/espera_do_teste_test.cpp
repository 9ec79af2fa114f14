// The tests' wait on the event loop (apoio::girarAte) against a screen that rebuilds itself
// from the test's own level: a rail that, on a call made straight from the test, hides its
// buttons, leaves their deletion for later and makes new ones under the same names.

#include "apoio/tarefa.h"

#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Rebuilds its one button as a screen does when what it shows changes.
struct Trilho : QWidget {
    QPointer<QToolButton> botao;
    Trilho() {
        new QVBoxLayout(this);
        refazer();
    }
    void refazer() {
        if (botao) {
            botao->hide();
            botao->deleteLater();
        }
        botao = new QToolButton(this);
        botao->setObjectName(QStringLiteral("trilho-mensagens"));
        layout()->addWidget(botao);
    }
};

TEST(EsperaDoTeste, AButtonRebuiltFromTheTestsOwnLevelIsFoundByNameOnceTheOldOneIsGone) {
    QWidget janela;
    auto* trilho = new Trilho;
    auto* coluna = new QVBoxLayout(&janela);
    coluna->addWidget(trilho);
    janela.show();
    QPointer<QToolButton> antigo = trilho->botao;
    trilho->refazer(); // straight from the test: outside any event, as a click's handler runs
    EXPECT_TRUE(apoio::girarAte(
        [&] {
            auto* b = janela.findChild<QToolButton*>(QStringLiteral("trilho-mensagens"));
            return b && b->isVisible();
        },
        2'000))
        << "the old button, hidden and let go, would be found first for good";
    EXPECT_TRUE(antigo.isNull());
    EXPECT_EQ(janela.findChildren<QToolButton*>(QStringLiteral("trilho-mensagens")).size(), 1);
}

} // namespace
