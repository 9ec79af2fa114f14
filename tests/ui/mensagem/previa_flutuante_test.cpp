#include "ui/mensagem/previa_flutuante.h"

#include "apoio/captura.h"
#include "core/base/relogio.h"
#include "ui/base/tema.h"
#include "ui/mensagem/texto_rico.h"

#include <QApplication>
#include <QLabel>
#include <QTextDocument>
#include <QVBoxLayout>
#include <memory>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct PreviaTeste : ::testing::Test {
    void SetUp() override {
        relogio::RelogioManual::instalar();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    void TearDown() override {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        relogio::RelogioManual::desinstalar();
    }
};

TEST_F(PreviaTeste, TheCardStaysInsideTheWindowAndAboveThePointer) {
    const QSize janela(800, 600);
    const QSize cartao(280, 120);
    const struct {
        const char* nome;
        QPoint ancora;
        QRect esperado;
    } casos[] = {
        {"no meio", {400, 300}, {400, 166, 280, 120}},
        {"perto da borda direita", {790, 300}, {512, 166, 280, 120}},
        {"perto do topo", {100, 50}, {100, 8, 280, 120}},
        {"perto da esquerda e do fundo", {2, 599}, {8, 465, 280, 120}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(previa_flutuante::posicaoDaPrevia(janela, cartao, c.ancora), c.esperado) << c.nome;
    // Never wider than 300 nor than the window less 16; never taller than the window less 16.
    EXPECT_EQ(previa_flutuante::posicaoDaPrevia({200, 100}, {400, 400}, {0, 0}), QRect(8, 8, 184, 84));
    EXPECT_EQ(previa_flutuante::posicaoDaPrevia({900, 900}, {400, 100}, {0, 500}).width(), 300);
}

TEST_F(PreviaTeste, LinksMentionsAndTheHoverPreview) {
    QWidget janela;
    janela.resize(500, 300);
    (new QVBoxLayout(&janela))->addStretch();
    QList<QUrl> abertos;
    auto* t = new TextoComLinksSelecionavel(
        u"Olá @ana, veja https://exemplo.com/x). E https://u@h.example"_s,
        [&abertos](const QUrl& u) { abertos.append(u); },
        [](const QUrl& u) {
            auto* l = new QLabel(u"Prévia de "_s + u.host());
            l->setMinimumSize(200, 60);
            return l;
        },
        &janela);
    janela.layout()->addWidget(t);
    janela.show();
    QApplication::processEvents();
    int links = 0;
    for (const auto& p : t->partes())
        links += p.url ? 1 : 0;
    EXPECT_EQ(links, 1);
    const QString html = t->texto()->documento()->toHtml();
    EXPECT_TRUE(html.contains(u"font-weight:600"_s) || html.contains(u"font-weight:600;"_s));

    const QPoint ponteiro = janela.mapToGlobal(QPoint(250, 200));
    t->_agendar(QUrl(u"https://exemplo.com/x"_s), ponteiro);
    relogio::RelogioManual::atual()->avancar(349);
    EXPECT_FALSE(t->previa());
    relogio::RelogioManual::atual()->avancar(1);
    ASSERT_TRUE(t->previa());
    const QRect g = t->previa()->geometry();
    EXPECT_EQ(g.bottom() + 1, 200 - 14);
    EXPECT_GE(g.left(), 8);
    EXPECT_LE(g.right() + 1, 500 - 8);
    apoio::salvarCaptura(&janela, u"previa_flutuante"_s);
    relogio::RelogioManual::atual()->avancar(7999);
    EXPECT_TRUE(t->previa());
    relogio::RelogioManual::atual()->avancar(1);
    EXPECT_FALSE(t->previa());

    // Moving to the next link within 350 ms shows only the second one.
    t->_agendar(QUrl(u"https://a.example"_s), ponteiro);
    relogio::RelogioManual::atual()->avancar(200);
    t->_agendar(QUrl(u"https://b.example"_s), ponteiro);
    relogio::RelogioManual::atual()->avancar(350);
    ASSERT_TRUE(t->previa());
    EXPECT_EQ(t->uriDaPrevia(), QUrl(u"https://b.example"_s));
    // A new text hides it.
    t->definirTexto(u"sem links"_s);
    EXPECT_FALSE(t->previa());
}

} // namespace
