#include "ui/mensagem/coluna_de_pecas.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A piece whose height depends on its width, counting how often it is measured.
class PecaMedida : public QWidget {
public:
    explicit PecaMedida(int area, QWidget* pai = nullptr) : QWidget(pai), _area(area) {
        QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
        p.setHeightForWidth(true);
        setSizePolicy(p);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largura) const override {
        ++medidas;
        return largura > 0 ? (_area + largura - 1) / largura : 0;
    }
    QSize sizeHint() const override { return {200, heightForWidth(200)}; }
    void crescer(int area) {
        _area = area;
        updateGeometry();
    }
    mutable int medidas = 0;

private:
    int _area;
};

struct Coluna {
    QWidget janela;
    ColunaDePecas* coluna = new ColunaDePecas(&janela);
    QList<PecaMedida*> pecas;

    PecaMedida* acrescentar(int area) {
        auto* p = new PecaMedida(area, &janela);
        coluna->inserirWidget(-1, p);
        p->show();
        pecas.append(p);
        return p;
    }
    void dispor() {
        QApplication::processEvents();
        coluna->activate();
    }
    int medidasDe(int de, int ate) const {
        int n = 0;
        for (int i = de; i < ate; ++i)
            n += pecas.at(i)->medidas;
        return n;
    }
};

TEST(ColunaDePecas, APieceAddedBelowThousandsIsMeasuredAndPlacedAlone) {
    Coluna c;
    for (int i = 0; i < 2000; ++i)
        c.acrescentar(400 * (1 + i % 3));
    c.janela.resize(400, 300);
    c.janela.show();
    c.dispor();
    // One under another, each at its height for the width, nothing between them.
    int y = 0;
    for (PecaMedida* p : c.pecas) {
        ASSERT_EQ(p->geometry(), QRect(0, y, 400, p->heightForWidth(400)));
        y += p->height();
    }
    EXPECT_EQ(c.coluna->heightForWidth(400), y);
    for (PecaMedida* p : c.pecas)
        p->medidas = 0;

    const int colocacoes = c.coluna->colocacoes();
    PecaMedida* nova = c.acrescentar(800);
    c.dispor();
    EXPECT_EQ(c.coluna->colocacoes() - colocacoes, 1);
    EXPECT_EQ(c.medidasDe(0, 2000), 0);
    EXPECT_EQ(nova->geometry(), QRect(0, y, 400, 2));
    EXPECT_EQ(c.coluna->heightForWidth(400), y + 2);

    // A piece that grows moves the ones below it only.
    const int antes = c.coluna->colocacoes();
    c.pecas.at(1990)->crescer(4000);
    c.dispor();
    EXPECT_EQ(c.coluna->colocacoes() - antes, 11);
    EXPECT_EQ(c.pecas.at(1990)->height(), 10);
    EXPECT_EQ(c.pecas.at(1991)->y(), c.pecas.at(1990)->geometry().bottom() + 1);
    EXPECT_EQ(nova->geometry().bottom() + 1, c.coluna->heightForWidth(400));
}

TEST(ColunaDePecas, AHiddenPieceTakesNoPlaceAndANewWidthPlacesAllAgain) {
    Coluna c;
    for (int i = 0; i < 5; ++i)
        c.acrescentar(800);
    c.janela.resize(400, 300);
    c.janela.show();
    c.dispor();
    c.pecas.at(1)->hide();
    c.dispor();
    EXPECT_EQ(c.pecas.at(2)->y(), 2);
    EXPECT_EQ(c.coluna->heightForWidth(400), 8);
    c.pecas.at(1)->show();
    c.dispor();
    EXPECT_EQ(c.pecas.at(1)->geometry(), QRect(0, 2, 400, 2));
    EXPECT_EQ(c.pecas.at(4)->y(), 8);

    c.janela.resize(200, 300);
    c.dispor();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(c.pecas.at(i)->geometry(), QRect(0, 4 * i, 200, 4)) << i;
    // Taken out, the pieces below move up.
    delete c.coluna->takeAt(0);
    c.pecas.takeFirst()->hide();
    c.dispor();
    EXPECT_EQ(c.pecas.at(0)->y(), 0);
    EXPECT_EQ(c.pecas.at(3)->y(), 12);
}

// A piece that takes another's place (a space of a guessed height becoming the piece drawn)
// is placed alone when as tall as the one it replaces; else the pieces below it move, and
// never one above.
TEST(ColunaDePecas, APieceTakingAnothersPlaceMovesOnlyWhatIsBelowIt) {
    const struct {
        const char* nome;
        int area;
        int colocadas;
        int desvio;
    } casos[] = {
        {"as tall", 800, 1, 0},
        {"taller", 4000, 1 + 9, 8},
        {"shorter", 400, 1 + 9, -1},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Coluna c;
        for (int i = 0; i < 20; ++i)
            c.acrescentar(800);
        c.janela.resize(400, 300);
        c.janela.show();
        c.dispor();
        const int antes = c.coluna->colocacoes();
        auto* nova = new PecaMedida(caso.area, &c.janela);
        c.coluna->trocarWidget(10, nova);
        nova->show();
        delete c.pecas.at(10);
        c.pecas[10] = nova;
        c.dispor();
        EXPECT_EQ(c.coluna->count(), 20);
        EXPECT_EQ(c.coluna->colocacoes() - antes, caso.colocadas);
        EXPECT_EQ(nova->geometry(), QRect(0, 20, 400, nova->heightForWidth(400)));
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(c.pecas.at(i)->y(), 2 * i) << i;
        for (int i = 11; i < 20; ++i)
            EXPECT_EQ(c.pecas.at(i)->y(), 2 * i + caso.desvio) << i;
        EXPECT_EQ(c.coluna->heightForWidth(400), 40 + caso.desvio);
    }
}

} // namespace
