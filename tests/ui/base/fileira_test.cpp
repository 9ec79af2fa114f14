/*
 * Resizes a real window holding two rows, one of three labels and one of two with a width cap, and
 * checks how many columns each settles on. Layout follows a resize through events, so the checks
 * come after spinning the event loop until the expected state shows or two seconds pass.
 */
#include "ui/base/fileira.h"

#include "apoio/tarefa.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(Fileira, ColumnsFollowTheWindowAcrossTheBoundsAndTheClamp) {
    QWidget janela;
    auto* coluna = new QVBoxLayout(&janela);
    auto* livre = new Fileira(
        {new QLabel(QStringLiteral("a")), new QLabel(QStringLiteral("b")), new QLabel(QStringLiteral("c"))});
    auto* par = new Fileira({new QLabel(QStringLiteral("x")), new QLabel(QStringLiteral("y"))});
    par->setLarguraMaxima(1200);
    coluna->addWidget(livre);
    coluna->addWidget(par);
    janela.show();
    // The last width drops from 1600 back to 880, so the rows must also give up columns, not only
    // gain them.
    const struct {
        int largura;
        int livre;
        int par;
    } casos[] = {{700, 1, 1}, {900, 2, 2}, {1499, 2, 2}, {1600, 3, 2}, {880, 1, 1}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.largura);
        janela.resize(c.largura, 400);
        apoio::girarAte([&] { return livre->colunas() == c.livre && par->colunas() == c.par; }, 2'000);
        EXPECT_EQ(livre->colunas(), c.livre);
        EXPECT_EQ(par->colunas(), c.par);
    }
    // Side by side at two columns, 12 px apart; stacked at one.
    janela.resize(1000, 400);
    apoio::girarAte([&] { return par->colunas() == 2; }, 2'000);
    QWidget* x = par->findChildren<QLabel*>().at(0);
    QWidget* y = par->findChildren<QLabel*>().at(1);
    apoio::girarAte([&] { return y->x() > x->x(); }, 2'000);
    EXPECT_EQ(y->x() - (x->x() + x->width()), Fileira::kEspaco);
    EXPECT_EQ(y->y(), x->y());
    janela.resize(600, 400);
    apoio::girarAte([&] { return y->y() > x->y(); }, 2'000);
    EXPECT_EQ(y->x(), x->x());
}
