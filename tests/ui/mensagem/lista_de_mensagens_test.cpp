#include "ui/mensagem/lista_de_mensagens.h"

#include "apoio/captura.h"
#include "ui/base/tema.h"
#include "ui/mensagem/mensagem_viva.h"

#include <QCoreApplication>
#include <QLabel>
#include <QScrollBar>
#include <memory>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

void fimDoQuadro() {
    QCoreApplication::sendPostedEvents();
}

// A list of fixed-height rows whose text and height the test sets per row.
struct ListaPreguicosa : ::testing::Test {
    void SetUp() override {
        tema::aplicar(tema::Modo::claro, 1.0);
        MemoriaDaConversa::reiniciarParaTeste();
        lista = std::make_unique<ListaDeMensagens>();
        lista->resize(400, 300);
        lista->definirEspacamento(0);
        lista->definirEstimativa([](int, int) { return 50; });
        lista->definirConstrutor([this](int i) {
            ++construidas;
            const QString id = lista->chaves().at(i);
            auto* texto = new QLabel;
            texto->setObjectName(u"texto-"_s + id);
            auto* linha = new MensagemViva(id, texto);
            aplicar(linha);
            return linha;
        });
    }
    void TearDown() override {
        lista.reset();
        fimDoQuadro();
        MemoriaDaConversa::reiniciarParaTeste();
    }

    void aplicar(MensagemViva* linha) {
        const QString id = linha->idDaLinha();
        const QString t = textos.value(id, id);
        const int h = alturas.value(id, 50);
        auto* texto = static_cast<QLabel*>(linha->filho());
        linha->construir(t + u'@' + QString::number(h), [texto, t, h] {
            texto->setText(t);
            texto->setFixedHeight(h);
        });
    }
    void definir(int n) {
        QStringList chaves;
        for (int i = 0; i < n; ++i)
            chaves << u"m"_s + QString::number(i);
        lista->definirChaves(chaves);
    }
    QLabel* texto(const QString& id) const {
        MensagemViva* l = lista->linha(id);
        return l ? static_cast<QLabel*>(l->filho()) : nullptr;
    }
    QScrollBar* barra() const { return lista->verticalScrollBar(); }

    std::unique_ptr<ListaDeMensagens> lista;
    QHash<QString, QString> textos;
    QHash<QString, int> alturas;
    int construidas = 0;
};

TEST_F(ListaPreguicosa, OpensALongConversationAtItsEndBuildingOnlyTheRowsNearTheView) {
    // Following the end, as a chat screen does when a conversation opens.
    lista->definirPresoAoFim([] { return true; });
    definir(2'000);
    lista->show();
    lista->rolarParaOFim();
    // 300 in view and 250 on each side, rows of 50: at most a dozen rows.
    EXPECT_LE(construidas, 16);
    EXPECT_TRUE(lista->linha(u"m1999"_s));
    EXPECT_FALSE(lista->linha(u"m0"_s));
    EXPECT_EQ(barra()->value(), barra()->maximum());
    EXPECT_EQ(lista->alturaTotal(), 2'000 * 50);
    // The last row sits at the bottom of the view.
    MensagemViva* ultima = lista->linha(u"m1999"_s);
    EXPECT_EQ(ultima->geometry().bottom() + 1, lista->viewport()->height());

    // Back to the start: rows far from the view go (only the 40 built last stay kept).
    lista->definirPresoAoFim({});
    for (int passo = 0; passo < 200 && barra()->value() > 0; ++passo) {
        barra()->setValue(barra()->value() - 2'600);
        fimDoQuadro();
    }
    barra()->setValue(0);
    fimDoQuadro();
    EXPECT_TRUE(lista->linha(u"m0"_s));
    EXPECT_LE(lista->construidas().size(), MemoriaDaConversa::limite + 16);
    EXPECT_FALSE(lista->linha(u"m1999"_s));
}

TEST_F(ListaPreguicosa, MeasuredRowsAboveTheViewKeepTheFirstVisibleRowInPlace) {
    definir(200);
    lista->show();
    barra()->setValue(50 * 100);
    lista->disporAgora();
    ASSERT_TRUE(lista->linha(u"m100"_s));
    const int antes = lista->linha(u"m100"_s)->y();
    // A row above the view, already built, grows.
    alturas[u"m97"_s] = 150;
    aplicar(lista->linha(u"m97"_s));
    lista->disporAgora();
    EXPECT_EQ(lista->linha(u"m100"_s)->y(), antes);
    EXPECT_EQ(barra()->value(), 50 * 100 + 100);
}

TEST_F(ListaPreguicosa, ARemovedRowIsDiscardedAndAFewRowsSitAtTheBottom) {
    definir(3);
    auto* vazio = new QLabel(u"Como posso ajudar?"_s);
    lista->definirVazio(vazio);
    lista->show();
    lista->disporAgora();
    EXPECT_FALSE(vazio->isVisible());
    // Three rows of 50 in a view of 300: pushed down to the bottom.
    EXPECT_EQ(lista->linha(u"m0"_s)->y(), 150);
    QPointer<MensagemViva> meio = lista->linha(u"m1"_s);
    lista->definirChaves({u"m0"_s, u"m2"_s});
    lista->disporAgora();
    EXPECT_FALSE(lista->linha(u"m1"_s));
    EXPECT_FALSE(MemoriaDaConversa::instance().estaViva(u"m1"_s));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(meio.isNull());
    lista->definirChaves({});
    lista->disporAgora();
    EXPECT_TRUE(vazio->isVisible());
}

TEST_F(ListaPreguicosa, AKeptRowOutOfViewShowsNewContentOnlyWhenItComesBack) {
    definir(100);
    lista->show();
    lista->disporAgora();
    ASSERT_TRUE(texto(u"m0"_s));
    // Far away: m0 is out of range but among the rows built last, so it stays.
    barra()->setValue(50 * 40);
    fimDoQuadro();
    MensagemViva* primeira = lista->linha(u"m0"_s);
    ASSERT_TRUE(primeira);
    EXPECT_TRUE(primeira->foraDoAlcance());
    EXPECT_FALSE(primeira->isVisible());
    textos[u"m0"_s] = u"novo"_s;
    aplicar(primeira);
    EXPECT_EQ(texto(u"m0"_s)->text(), u"m0"_s);
    // A row in view takes new content at once.
    textos[u"m41"_s] = u"já"_s;
    aplicar(lista->linha(u"m41"_s));
    EXPECT_EQ(texto(u"m41"_s)->text(), u"já"_s);

    barra()->setValue(0);
    EXPECT_EQ(texto(u"m0"_s)->text(), u"m0"_s);
    fimDoQuadro();
    EXPECT_EQ(texto(u"m0"_s)->text(), u"novo"_s);
}

TEST_F(ListaPreguicosa, RowsThatDropOutOfTheKeptRowsAreDiscardedOutOfView) {
    definir(400);
    lista->show();
    lista->disporAgora();
    ASSERT_TRUE(lista->linha(u"m0"_s));
    // Building more than 40 other rows pushes the first ones out of the register.
    for (int passo = 1; passo <= 12; ++passo) {
        barra()->setValue(passo * 50 * 10);
        fimDoQuadro();
    }
    fimDoQuadro();
    EXPECT_FALSE(lista->linha(u"m0"_s));
    EXPECT_LE(lista->construidas().size(), MemoriaDaConversa::limite + 16);
}

TEST_F(ListaPreguicosa, StaysAtTheEndWhileTheLastRowGrowsWhenAskedTo) {
    bool preso = true;
    lista->definirPresoAoFim([&] { return preso; });
    definir(50);
    lista->show();
    lista->rolarParaOFim();
    for (int h : {80, 200, 420}) {
        alturas[u"m49"_s] = h;
        aplicar(lista->linha(u"m49"_s));
        lista->disporAgora();
        EXPECT_EQ(barra()->value(), barra()->maximum());
    }
    // Reading back: the view stays where it is.
    preso = false;
    barra()->setValue(barra()->maximum() - 300);
    const int valor = barra()->value();
    alturas[u"m49"_s] = 600;
    aplicar(lista->linha(u"m49"_s));
    lista->disporAgora();
    EXPECT_EQ(barra()->value(), valor);
}

TEST_F(ListaPreguicosa, LooksRightInBothThemes) {
    for (int i = 0; i < 8; ++i)
        textos[u"m"_s + QString::number(i)] = u"Mensagem número "_s + QString::number(i + 1);
    definir(8);
    lista->setStyleSheet(u"QLabel { padding: 4px 12px; }"_s);
    lista->show();
    lista->rolarParaOFim();
    apoio::salvarCaptura(lista.get(), u"lista_de_mensagens_claro"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    lista->update();
    apoio::salvarCaptura(lista.get(), u"lista_de_mensagens_escuro"_s);
    EXPECT_EQ(lista->construidas().size(), 8);
}

} // namespace
