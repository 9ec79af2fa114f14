#include "ui/mensagem/coluna_de_pecas.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <set>

#include <gtest/gtest.h>

namespace {

// A piece whose height depends on its width, counting how often it is measured; `avisa`
// for one that tells its column of its changes.
class PecaMedida : public QWidget {
public:
    explicit PecaMedida(int area, QWidget* pai = nullptr, bool avisa = false)
        : QWidget(pai), _area(area), _avisa(avisa) {
        QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
        p.setHeightForWidth(true);
        setSizePolicy(p);
        if (avisa) ColunaDePecas::avisaDasMudancas(this);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largura) const override {
        ++medidas;
        return largura > 0 ? (_area + largura - 1) / largura : 0;
    }
    QSize sizeHint() const override { return {200, heightForWidth(200)}; }
    void crescer(int area) {
        _area = area;
        if (_avisa) ColunaDePecas::pecaMudou(this);
        updateGeometry();
    }
    mutable int medidas = 0;

private:
    int _area;
    bool _avisa;
};

struct Coluna {
    QWidget janela;
    ColunaDePecas* coluna = new ColunaDePecas(&janela);
    QList<PecaMedida*> pecas;

    bool avisam = false;

    PecaMedida* acrescentar(int area) {
        auto* p = new PecaMedida(area, &janela, avisam);
        coluna->inserirWidget(-1, p);
        p->show();
        pecas.append(p);
        return p;
    }
    void dispor() {
        QApplication::processEvents();
        coluna->activate();
    }
    // Each piece shown sits right under the one before, at its height for the width, and the
    // column is as tall as they are together.
    void conferirLugares(int largura) const {
        int y = 0;
        for (PecaMedida* p : pecas) {
            if (p->isHidden()) continue;
            ASSERT_EQ(p->geometry(), QRect(0, y, largura, p->heightForWidth(largura))) << pecas.indexOf(p);
            y += p->height();
        }
        EXPECT_EQ(coluna->heightForWidth(largura), y);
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

// Pieces that tell the column of their changes: after one changed, a pass asks that piece
// alone (whatever else invalidated the column), and places it and what is below it.
TEST(ColunaDePecas, APassAsksOnlyThePieceThatToldOfAChange) {
    Coluna c;
    c.avisam = true;
    for (int i = 0; i < 2000; ++i)
        c.acrescentar(400 * (1 + i % 3));
    c.janela.resize(400, 300);
    c.janela.show();
    c.dispor();
    c.conferirLugares(400);

    const struct {
        const char* nome;
        std::function<void(Coluna&)> mudar;
        int perguntadas;
        int colocadas;
    } casos[] = {
        {"nothing changed", [](Coluna& c) { c.coluna->invalidate(); }, 0, 0},
        {"a piece grows", [](Coluna& c) { c.pecas.at(1990)->crescer(4000); }, 1, 10},
        {"as tall again", [](Coluna& c) { c.pecas.at(1990)->crescer(3990); }, 1, 0},
        {"a piece is hidden", [](Coluna& c) { c.pecas.at(1995)->hide(); }, 1, 4},
        {"and shown again", [](Coluna& c) { c.pecas.at(1995)->show(); }, 1, 5},
        {"a piece near the top shrinks", [](Coluna& c) { c.pecas.at(4)->crescer(1); }, 1, 1996},
        {"a piece added at the end", [](Coluna& c) { c.acrescentar(800); }, 1, 1},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const int perguntas = c.coluna->perguntas();
        const int colocacoes = c.coluna->colocacoes();
        caso.mudar(c);
        c.dispor();
        EXPECT_EQ(c.coluna->perguntas() - perguntas, caso.perguntadas);
        EXPECT_EQ(c.coluna->colocacoes() - colocacoes, caso.colocadas);
        c.conferirLugares(400);
    }
    // Asked at a few widths in turn (as its enclosing layouts do), the column asks every piece
    // once at each, and then only the piece that changed, once per width.
    const auto somaEm = [&c](int largura) {
        int soma = 0;
        for (PecaMedida* p : c.pecas)
            if (!p->isHidden()) soma += p->heightForWidth(largura);
        return soma;
    };
    const int antesDasLarguras = c.coluna->perguntas();
    EXPECT_EQ(c.coluna->heightForWidth(380), somaEm(380));
    EXPECT_EQ(c.coluna->heightForWidth(390), somaEm(390));
    EXPECT_EQ(c.coluna->perguntas() - antesDasLarguras, 2 * 2001);
    const int antesDaMudanca = c.coluna->perguntas();
    c.pecas.at(100)->crescer(8000);
    for (const int largura : {400, 380, 390, 380, 400}) {
        SCOPED_TRACE(largura);
        EXPECT_EQ(c.coluna->heightForWidth(largura), somaEm(largura));
    }
    EXPECT_EQ(c.coluna->perguntas() - antesDaMudanca, 3);
    c.dispor();
    c.conferirLugares(400);

    // A piece that does not tell of its changes is asked on every pass, and still noticed.
    delete c.coluna->takeAt(0);
    auto* p = new PecaMedida(800, &c.janela);
    c.coluna->inserirWidget(0, p);
    p->show();
    delete c.pecas.takeFirst();
    c.pecas.prepend(p);
    c.dispor();
    c.conferirLugares(400);
    const int perguntas = c.coluna->perguntas();
    c.coluna->invalidate();
    c.dispor();
    EXPECT_EQ(c.coluna->perguntas() - perguntas, 1);
    c.pecas.at(0)->crescer(4000);
    c.dispor();
    c.conferirLugares(400);
    // Another width asks every piece again.
    c.janela.resize(200, 300);
    c.dispor();
    c.conferirLugares(200);
}

// A change deep inside a piece reaches the column through the piece's own layout: a piece laid
// out by a `CamadaDaPeca`, or a column of pieces that sits in another column.
TEST(ColunaDePecas, AChangeInsideAPieceMarksItInItsColumn) {
    for (const bool aninhada : {false, true}) {
        SCOPED_TRACE(aninhada ? "a column inside a column" : "a piece's own layout");
        QWidget janela;
        auto* coluna = new ColunaDePecas(&janela);
        QList<PecaMedida*> dentro;
        for (int i = 0; i < 50; ++i) {
            auto* peca = new QWidget(&janela);
            auto* p = new PecaMedida(800, peca);
            if (aninhada) {
                ColunaDePecas::avisaDasMudancas(peca);
                auto* interna = new ColunaDePecas(peca);
                interna->inserirWidget(0, p);
            } else {
                auto* camada = new CamadaDaPeca(peca);
                camada->setContentsMargins(0, 0, 0, 0);
                camada->addWidget(p);
            }
            coluna->inserirWidget(-1, peca);
            dentro.append(p);
        }
        janela.resize(400, 300);
        janela.show();
        QApplication::processEvents();
        coluna->activate();
        const int perguntas = coluna->perguntas();
        dentro.at(20)->crescer(4000);
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
        coluna->activate();
        EXPECT_EQ(coluna->perguntas() - perguntas, 1);
        EXPECT_EQ(dentro.at(20)->height(), 10);
        EXPECT_EQ(dentro.at(21)->parentWidget()->y(), dentro.at(20)->parentWidget()->geometry().bottom() + 1);
        EXPECT_EQ(coluna->heightForWidth(400), 49 * 2 + 10);
    }
}

// A page around a column (a box above it works out its hint, as the rows of a conversation
// do) that was narrowed after its pieces were placed, as when a scroll bar comes: a piece that
// grows then is asked its height at the width it is shown at alone, not at the one it had.
TEST(ColunaDePecas, APieceIsAskedOnlyAtTheWidthItIsShownAt) {
    // Hints at the width it has, as a text does, and keeps the widths it is asked at.
    class Texto : public PecaMedida {
    public:
        using PecaMedida::PecaMedida;
        int heightForWidth(int largura) const override {
            larguras.insert(largura);
            return PecaMedida::heightForWidth(largura);
        }
        QSize sizeHint() const override { return {width(), PecaMedida::heightForWidth(width())}; }
        mutable std::set<int> larguras;
    };
    QWidget pagina;
    auto* caixa = new QVBoxLayout(&pagina);
    caixa->setContentsMargins(0, 0, 0, 0);
    auto* meio = new QWidget;
    auto* coluna = new ColunaDePecas(meio);
    caixa->addWidget(meio);
    caixa->addStretch();
    QList<Texto*> pecas;
    for (int i = 0; i < 6; ++i) {
        auto* p = new Texto(4000 + 400 * i, meio, true);
        p->resize(420, 10);
        coluna->inserirWidget(-1, p);
        pecas.append(p);
    }
    pagina.resize(420, 600);
    pagina.show();
    QApplication::processEvents();
    pagina.resize(400, 600);
    QApplication::processEvents();
    ASSERT_EQ(pecas.last()->width(), 400);

    for (Texto* p : pecas)
        p->larguras.clear();
    pecas.last()->crescer(9000);
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
    // The others are not asked at all: they did not change.
    EXPECT_EQ(pecas.last()->larguras, (std::set<int>{400}));
    for (Texto* p : pecas.first(pecas.size() - 1))
        EXPECT_TRUE(p->larguras.empty()) << pecas.indexOf(p);
    int y = 0;
    for (Texto* p : pecas) {
        EXPECT_EQ(p->geometry(), QRect(0, y, 400, p->heightForWidth(400))) << pecas.indexOf(p);
        y += p->height();
    }
    EXPECT_EQ(meio->height(), y);
}

} // namespace
