/*
 * Checks the width thresholds of Tela, first on plain numbers and then on a nested widget, whose
 * answers must come from its window.
 */
#include "novidades/tela.h"

#include "apoio/tarefa.h"

#include <QWidget>

#include <gtest/gtest.h>

TEST(Tela, BoundsAreInclusiveAndFollowTheWindow) {
    // Fractions count without rounding: 899.5 is still narrow, and 1499.9 still gives two columns.
    const struct {
        double largura;
        bool largo;
        int colunas;
    } casos[] = {
        {0, false, 1},   {600, false, 1}, {899, false, 1},   {899.5, false, 1}, {900, true, 2},
        {1200, true, 2}, {1499, true, 2}, {1499.9, true, 2}, {1500, true, 3},   {2560, true, 3},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.largura);
        EXPECT_EQ(Tela::ehLargoPara(c.largura), c.largo);
        EXPECT_EQ(Tela::colunasPara(c.largura), c.colunas);
    }

    // A widget deep inside a window reads the window's width, at every call.
    QWidget janela;
    auto* meio = new QWidget(&janela);
    auto* fundo = new QWidget(meio);
    // The parent's 300 matches none of the window widths below, so reading the parent instead of
    // the window would fail.
    meio->resize(300, 100);
    for (const int largura : {700, 900, 1499, 1500, 899}) {
        janela.resize(largura, 600);
        EXPECT_EQ(Tela::larguraDe(fundo), largura);
        EXPECT_EQ(Tela::ehLargo(fundo), largura >= 900);
        EXPECT_EQ(Tela::colunas(fundo), largura >= 1500 ? 3 : largura >= 900 ? 2 : 1);
    }
    EXPECT_FALSE(Tela::ehLargo(nullptr));
}
