#include "ui/mensagem/mensagem_viva.h"

#include <QCoreApplication>
#include <QLabel>
#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The end of the frame: the queued calls of the event loop run.
void fimDoQuadro() {
    QCoreApplication::sendPostedEvents();
}

// Each case has a register of its own, which its rows enter.
struct RegistroDasLinhas : ::testing::Test {
    void TearDown() override { fimDoQuadro(); }
    MemoriaDaConversa& memoria() { return _memoria; }
    std::function<MemoriaDaConversa&()> doCaso() {
        return [this]() -> MemoriaDaConversa& { return _memoria; };
    }

private:
    MemoriaDaConversa _memoria;
};

TEST_F(RegistroDasLinhas, TheOldestRowLeavesOnlyAfterTheFrameWithOneCallback) {
    QHash<QString, int> avisos;
    for (int i = 0; i < 41; ++i) {
        const QString id = u"m"_s + QString::number(i);
        memoria().tocar(id, [&avisos, id] { ++avisos[id]; });
    }
    // Until the frame ends the 41st row has not pushed anyone out.
    EXPECT_TRUE(memoria().estaViva(u"m0"_s));
    EXPECT_EQ(memoria().ordem().size(), 41);
    EXPECT_TRUE(memoria().varreduraAgendada());
    fimDoQuadro();
    EXPECT_FALSE(memoria().estaViva(u"m0"_s));
    EXPECT_TRUE(memoria().estaViva(u"m1"_s));
    EXPECT_EQ(memoria().ordem().size(), MemoriaDaConversa::limite);
    EXPECT_EQ(avisos.value(u"m0"_s), 1);
    EXPECT_EQ(avisos.size(), 1);
    fimDoQuadro();
    EXPECT_EQ(avisos.value(u"m0"_s), 1);
}

TEST_F(RegistroDasLinhas, ABuildBeforeTheSweepMovesTheRowToTheEnd) {
    int avisosDoPrimeiro = 0;
    int avisosDoSegundo = 0;
    memoria().tocar(u"m0"_s, [&] { ++avisosDoPrimeiro; });
    memoria().tocar(u"m1"_s, [&] { ++avisosDoSegundo; });
    for (int i = 2; i < 41; ++i)
        memoria().tocar(u"m"_s + QString::number(i), {});
    // The first is built again in the same frame: the second is now the oldest.
    memoria().tocar(u"m0"_s, [&] { ++avisosDoPrimeiro; });
    memoria().tocar(u"m0"_s, [&] { ++avisosDoPrimeiro; });
    EXPECT_EQ(memoria().ordem().size(), 41);
    EXPECT_EQ(memoria().ordem().last(), u"m0"_s);
    fimDoQuadro();
    EXPECT_TRUE(memoria().estaViva(u"m0"_s));
    EXPECT_FALSE(memoria().estaViva(u"m1"_s));
    EXPECT_EQ(avisosDoPrimeiro, 0);
    EXPECT_EQ(avisosDoSegundo, 1);
}

TEST_F(RegistroDasLinhas, ADisposedRowIsForgottenWithoutItsCallback) {
    bool avisado = false;
    {
        MensagemViva linha(u"m1"_s, new QLabel(u"um"_s), nullptr, doCaso());
        linha.construir(u"v1"_s, {});
        EXPECT_TRUE(linha.querFicarViva());
        memoria().tocar(u"m1"_s, [&] { avisado = true; });
    }
    EXPECT_FALSE(memoria().estaViva(u"m1"_s));
    for (int i = 0; i < 45; ++i)
        memoria().tocar(u"x"_s + QString::number(i), {});
    fimDoQuadro();
    EXPECT_FALSE(avisado);
}

TEST_F(RegistroDasLinhas, TheChatAndTheSidePanelRowsOfOneMessageAreSeparateEntries) {
    MensagemViva doChat(u"m1"_s, new QLabel, nullptr, doCaso());
    MensagemViva doPainel(u"painel-m1"_s, new QLabel, nullptr, doCaso());
    doChat.construir(u"v"_s, {});
    doPainel.construir(u"v"_s, {});
    EXPECT_EQ(memoria().ordem(), (QList<QString>{u"m1"_s, u"painel-m1"_s}));
    doPainel.descartar();
    EXPECT_TRUE(memoria().estaViva(u"m1"_s));
    EXPECT_FALSE(memoria().estaViva(u"painel-m1"_s));
}

TEST_F(RegistroDasLinhas, ARowOutOfRangeHoldsNewContentUntilItIsLaidOutAgain) {
    auto* texto = new QLabel;
    MensagemViva linha(u"m1"_s, texto, nullptr, doCaso());
    const auto mostrar = [texto](QString t) { return [texto, t] { texto->setText(t); }; };
    linha.construir(u"v1"_s, mostrar(u"primeiro"_s));
    EXPECT_EQ(texto->text(), u"primeiro"_s);
    // In view: new content is shown at once; the same version is not applied again.
    linha.construir(u"v2"_s, mostrar(u"segundo"_s));
    EXPECT_EQ(texto->text(), u"segundo"_s);
    linha.construir(u"v2"_s, mostrar(u"nunca"_s));
    EXPECT_EQ(texto->text(), u"segundo"_s);

    linha.definirForaDoAlcance(true);
    linha.construir(u"v3"_s, mostrar(u"terceiro"_s));
    EXPECT_TRUE(linha.esperandoMedida());
    EXPECT_EQ(texto->text(), u"segundo"_s);
    linha.construir(u"v4"_s, mostrar(u"quarto"_s));
    EXPECT_EQ(texto->text(), u"segundo"_s);

    // Back in the laid-out range: the newest content, one frame later.
    linha.definirForaDoAlcance(false);
    linha.voltouAMedir();
    EXPECT_EQ(texto->text(), u"segundo"_s);
    fimDoQuadro();
    EXPECT_EQ(texto->text(), u"quarto"_s);
    EXPECT_EQ(linha.mostrado(), std::optional<QString>(u"v4"_s));
    EXPECT_FALSE(linha.esperandoMedida());
}

} // namespace

// A row is as tall as its child asks for the width, within the child's least and greatest
// heights, and its child fills it whenever it is resized.
TEST(TamanhoDaLinha, TheRowTakesItsChildsHeightWithinItsBoundsAndTheChildFillsIt) {
    struct Caso {
        const char* nome;
        int minima;
        int maxima;
        // Whether the row's height follows the wrapping of the text.
        bool segueOTexto;
    };
    const QList<Caso> casos = {
        {"free", 0, QWIDGETSIZE_MAX, true},
        {"taller than its text", 200, QWIDGETSIZE_MAX, false},
        {"shorter than one line of it", 0, 12, false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        auto* texto = new QLabel(u"Uma linha de texto que quebra em várias quando a largura é pequena, "
                                 u"como a de uma resposta lida numa janela estreita."_s);
        texto->setWordWrap(true);
        texto->setMinimumHeight(caso.minima);
        texto->setMaximumHeight(caso.maxima);
        MensagemViva linha(u"m1"_s, texto);
        linha.show();
        ASSERT_TRUE(linha.hasHeightForWidth());
        for (const int largura : {120, 300, 900}) {
            const int esperada = std::clamp(texto->heightForWidth(largura), caso.minima, caso.maxima);
            EXPECT_EQ(linha.heightForWidth(largura), esperada) << largura;
            linha.resize(largura, esperada);
            EXPECT_EQ(texto->geometry(), QRect(0, 0, largura, esperada)) << largura;
        }
        EXPECT_EQ(linha.heightForWidth(120) > linha.heightForWidth(900), caso.segueOTexto);
        EXPECT_EQ(linha.sizeHint().height(),
                  std::clamp(texto->sizeHint().height(), caso.minima, caso.maxima));
    }
}
