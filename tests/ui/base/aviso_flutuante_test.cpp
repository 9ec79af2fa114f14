/*
 * Checks the content of the floating notice: its countdown bar, its icon and text, and how it is
 * kept when nested in other content. Time moves only when a case advances the manual clock, so
 * shares of the bar can be compared exactly. The clock, reduced motion, the top strips, the
 * overlay hook and the theme are shared by the process, so the fixture resets them before each
 * case.
 */
#include "ui/base/aviso_flutuante.h"

#include "apoio/captura.h"
#include "apoio/janela_de_teste.h"
#include "core/base/relogio.h"
#include "apoio/movimento_de_teste.h"
#include "core/app_state/servicos.h"
#include "plataforma/movimento_reduzido.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>
#include <memory>

#include <gtest/gtest.h>

namespace {

class AvisoFlutuanteTest : public ::testing::Test {
protected:
    void SetUp() override {
        relogio::RelogioManual::instalar();
        apoio::refazerMovimentoReduzido();
        apoio::refazerFaixasDoTopo();
        overlayDoApp() = nullptr;
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    void TearDown() override {
        apoio::refazerFaixasDoTopo();
        // deleteLater only takes effect when its event is delivered. Sending those events here
        // keeps widgets of one case from living on into the next, and happens while the manual
        // clock is still installed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        apoio::refazerMovimentoReduzido();
        relogio::RelogioManual::desinstalar();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    static void avancar(qint64 ms) { relogio::RelogioManual::atual()->avancar(ms); }

    // The colour of the bar's middle pixel row at a share of its width.
    static QColor naBarra(ConteudoDoAvisoView& v, double onde) {
        QWidget* barra = v.findChild<QWidget*>(u"conteudo-do-aviso-barra"_qs);
        const QImage img = barra->grab().toImage();
        return img.pixelColor(qBound(0, int(img.width() * onde), img.width() - 1), img.height() / 2);
    }
};

} // namespace

TEST_F(AvisoFlutuanteTest, ItsBarRunsFromFullToEmptyOverTheNoticeEvenWithReducedMotion) {
    // A countdown tells time: reduced motion does not cut it short.
    servicos::movimentoReduzido().definir(true);
    ConteudoDoAvisoView v(ConteudoDoAviso{u"Não consegui reconectar: tempo esgotado"_qs});
    v.resize(400, v.sizeHint().height());
    v.show();
    EXPECT_EQ(v.restante(), 1.0);
    // Taken while the bar is full, as the reference for filled. The later samples are compared
    // with it, so no theme colour is written here.
    const QColor cheio = naBarra(v, 0.9);

    // The notice lasts 8 s: 4 s leave half of the bar, and the next 4 s leave nothing.
    avancar(4'000);
    EXPECT_DOUBLE_EQ(v.restante(), 0.5);
    EXPECT_EQ(naBarra(v, 0.25), cheio) << "the first half still filled";
    EXPECT_NE(naBarra(v, 0.75), cheio) << "the second half only the track";

    avancar(4'000);
    EXPECT_EQ(v.restante(), 0.0);
    EXPECT_NE(naBarra(v, 0.1), cheio);
}

TEST_F(AvisoFlutuanteTest, ItShowsTheErrorIconAndTheTextAsPlainText) {
    ConteudoDoAvisoView v(ConteudoDoAviso{u"<b>servidor</b> recusou"_qs});
    auto* texto = v.findChild<QLabel*>(u"conteudo-do-aviso-texto"_qs);
    ASSERT_TRUE(texto);
    EXPECT_EQ(texto->textFormat(), Qt::PlainText);
    // The tags must survive as typed. With QLabel's default AutoText they would be taken as markup
    // and disappear.
    EXPECT_EQ(texto->text(), u"<b>servidor</b> recusou");
    auto* icone = v.findChild<QLabel*>(u"conteudo-do-aviso-icone"_qs);
    ASSERT_TRUE(icone);
    EXPECT_EQ(icone->size(), QSize(16, 16));
    EXPECT_FALSE(icone->pixmap().isNull());
}

TEST_F(AvisoFlutuanteTest, InsideContentShownAsItIsTheNoticeDrawsItself) {
    // A floating notice inside a content that cannot be read as text keeps that content,
    // and the notice inside it is drawn by its own widget.
    DescricaoDoAviso d;
    d.conteudo = PecaDoAviso::emColuna({ConteudoDoAviso{u"Falhou"_qs}.comoPeca()});
    const FaixaPtr faixa = aviso_no_topo::faixaDoSnackBar(d);
    ASSERT_TRUE(faixa->conteudo);
    // The empty text tells that the column could not be reduced to words, so the strip carries a
    // builder in conteudo instead.
    EXPECT_EQ(faixa->texto, u"");
    // The builder returns a new widget without a parent here, so the test has to own it.
    std::unique_ptr<QWidget> feito(faixa->conteudo());
    auto* proprio = feito->findChild<ConteudoDoAvisoView*>();
    ASSERT_TRUE(proprio);
    EXPECT_EQ(proprio->conteudo().texto, u"Falhou");
}

TEST_F(AvisoFlutuanteTest, Screenshots) {
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        QWidget fundo;
        fundo.setObjectName(u"fundo"_qs);
        // The selector names the object, so the background does not spread to the child widgets.
        fundo.setStyleSheet(
            u"#fundo { background: %1; }"_qs.arg(tema::css(tema::atual().cores().containerMaisBaixo)));
        auto* coluna = new QVBoxLayout(&fundo);
        coluna->setContentsMargins(16, 14, 16, 14);
        auto* v = new ConteudoDoAvisoView(ConteudoDoAviso{
            u"Não consegui reconectar: a chave do servidor mudou desde a última conexão."_qs});
        coluna->addWidget(v);
        fundo.resize(560, fundo.sizeHint().height());
        fundo.show();
        // A quarter of the 8 s, so the capture shows the bar partly run down.
        avancar(2'000);
        apoio::salvarCaptura(&fundo, escuro ? u"aviso_flutuante_escuro"_qs : u"aviso_flutuante_claro"_qs);
        const QStringList cortados = apoio::cortados(&fundo);
        EXPECT_TRUE(cortados.isEmpty()) << (escuro ? "dark: " : "light: ") << cortados.join(u" | "_qs).toStdString();
        // The rectangle is mapped to fundo's coordinates. More than 8 colours in it rule out a
        // notice that was laid out but not painted.
        EXPECT_GT(apoio::coresEm(fundo.grab().toImage(), QRect(v->mapTo(&fundo, QPoint(0, 0)), v->size())), 8);
    }
}
