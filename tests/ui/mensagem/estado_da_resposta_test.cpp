/*
 * Checks the state shown while an answer is on its way: first the free functions that read the
 * reasoning text and turn elapsed time into clocks, shares and estimates, then the component that
 * shows them. The component's tests run on a manual clock that moves only by `avancar`, so each
 * wait is exact and takes no real time. They build it with a set of entries, change those with
 * `definir`, and read the result from its methods or from child widgets found by object name.
 */
#include "ui/mensagem/estado_da_resposta.h"

#include "apoio/captura.h"
#include "core/base/relogio.h"
#include "core/texto/idioma.h"
#include "apoio/movimento_de_teste.h"
#include "core/app_state/servicos.h"
#include "plataforma/movimento_reduzido.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <memory>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
namespace er = estado_da_resposta;

namespace {

TEST(EstadoDaRespostaPuro, ForgeKindComesFromExactPhrasesInOrder) {
    struct Caso {
        QString raciocinio;
        ForjaNaResposta forja;
    };
    // The order is that of the checks, not of the text: the first case names the image before the
    // video and still gives video. Case and accents count, so "criando", "vídeo" and "3D" match
    // nothing.
    const QList<Caso> casos = {
        {u"Gerando a imagem e depois Criando o video"_s, ForjaNaResposta::video},
        {u"criando o video"_s, ForjaNaResposta::nada},
        {u"Criando o vídeo"_s, ForjaNaResposta::nada},
        {u"Gerando o modelo 3d agora"_s, ForjaNaResposta::modelo3d},
        {u"Gerando o modelo 3D"_s, ForjaNaResposta::nada},
        {u"Gerando o pdf"_s, ForjaNaResposta::documento},
        {u"Editando a imagem; Gerando a imagem"_s, ForjaNaResposta::imagemEditada},
        {u"Gerando a imagem"_s, ForjaNaResposta::imagem},
        {u""_s, ForjaNaResposta::nada},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(er::forjaDoRaciocinio(c.raciocinio), c.forja) << c.raciocinio.toStdString();
    EXPECT_EQ(er::textoDaForja(ForjaNaResposta::modelo3d), u"ForjaNaResposta.modelo3d"_s);
}

TEST(EstadoDaRespostaPuro, TheLiveStepIsTheLastLineMarkedWithASymbol) {
    const QString lupa = QString::fromUtf8("\xF0\x9F\x94\x8D"); // a symbol outside the basic plane
    // Blank lines at the end are skipped and the spaces around the step trimmed, so the second
    // line is the one read here.
    EXPECT_EQ(er::passoVivoDoRaciocinio(u"antes\n"_s + lupa + u" Buscando preços  \n\n  \n"_s),
              lupa + u" Buscando preços"_s);
    EXPECT_EQ(er::passoVivoDoRaciocinio(u"Buscando preços"_s), QString());
    EXPECT_EQ(er::passoVivoDoRaciocinio(u"\n  \n"_s), QString());
    // Nothing at or below U+2000 marks a step (a space there is trimmed anyway); a dash above does.
    EXPECT_EQ(er::passoVivoDoRaciocinio(u"#x"_s), QString());
    EXPECT_EQ(er::passoVivoDoRaciocinio(QString(QChar(0x2000)) + u"x"_s), QString());
    EXPECT_EQ(er::passoVivoDoRaciocinio(QString(QChar(0x2013)) + u"x"_s), QString(QChar(0x2013)) + u"x"_s);
    // 160 code units pass, 161 do not (the surrogate pair counts as two).
    const QString de160 = lupa + QString(158, u'a');
    // The symbol's 2 units and 158 letters make 160. One letter more gives an empty string, not a
    // step cut short.
    EXPECT_EQ(er::passoVivoDoRaciocinio(de160), de160);
    EXPECT_EQ(er::passoVivoDoRaciocinio(de160 + u'a'), QString());
}

TEST(EstadoDaRespostaPuro, ClocksPercentagesAndEstimates) {
    struct Caso {
        qint64 ms;
        QString relogio;
    };
    // Milliseconds are cut, not rounded (2'900 is 2s). Seconds get two digits only after minutes,
    // and minutes run on past 59, with no hours.
    for (const Caso& c : QList<Caso>{{2'900, u"2s"_s},
                                     {42'000, u"42s"_s},
                                     {60'000, u"1min 00s"_s},
                                     {65'000, u"1min 05s"_s},
                                     {125'000, u"2min 05s"_s},
                                     {760'000, u"12min 40s"_s},
                                     {3'600'000, u"60min 00s"_s}})
        EXPECT_EQ(er::relogioDe(c.ms), c.relogio) << c.ms;
    // 25% at 30 s with 90 s left means a typical 120 s. At 112 s the plain share would be 93%, but
    // it stops at 92%, and stays there at 200 s, past the estimate.
    EXPECT_EQ(er::percentualDe(ForjaNaResposta::modelo3d, 30'000), u"25%"_s);
    EXPECT_EQ(er::quantoFaltaDe(ForjaNaResposta::modelo3d, 30'000), u"~90s"_s);
    EXPECT_EQ(er::percentualDe(ForjaNaResposta::modelo3d, 112'000), u"92%"_s);
    EXPECT_EQ(er::quantoFaltaDe(ForjaNaResposta::modelo3d, 112'000), u"quase lá"_s);
    EXPECT_EQ(er::percentualDe(ForjaNaResposta::modelo3d, 200'000), u"92%"_s);
    EXPECT_EQ(er::quantoFaltaDe(ForjaNaResposta::imagem, 27'600), u"~52s"_s);
    EXPECT_DOUBLE_EQ(er::fracaoDe(ForjaNaResposta::documento, 30'000), 0.5);
    EXPECT_EQ(er::segundosTipicos(ForjaNaResposta::video), 15);
    EXPECT_TRUE(er::midiaDaCasa(ForjaNaResposta::imagemEditada));
    EXPECT_FALSE(er::midiaDaCasa(ForjaNaResposta::documento));
}

// The component on the manual clock.
struct EstadoNaTela : ::testing::Test {
    void SetUp() override {
        tema::aplicar(tema::Modo::claro, 1.0);
        // Installed before any component exists, so that each one starts counting on the manual
        // clock.
        relogio::RelogioManual::instalar();
        apoio::refazerMovimentoReduzido();
        servicos::movimentoReduzido().definir(true);
    }
    // The component goes first, while the clock it was built on is still installed.
    void TearDown() override {
        estado.reset();
        relogio::RelogioManual::desinstalar();
        apoio::refazerMovimentoReduzido();
    }
    // Replaces the component of an earlier call, so a reference that call returned must not be
    // used after this one. The height is the hint at creation; a test whose content changes later
    // resizes again before its capture.
    EstadoDaResposta& criar(EntradasDoEstado e) {
        estado = std::make_unique<EstadoDaResposta>(std::move(e));
        estado->resize(520, estado->sizeHint().height());
        return *estado;
    }
    void avancar(qint64 ms) { relogio::RelogioManual::atual()->avancar(ms); }
    std::unique_ptr<EstadoDaResposta> estado;
};

TEST_F(EstadoNaTela, TheStatusWordFollowsTheClockTheReasoningAndTheText) {
    EstadoDaResposta& e = criar({});
    EXPECT_EQ(e.texto(), u"lendo sua mensagem..."_s);
    EXPECT_EQ(e.relogioDaLinha(), QString());
    avancar(2'000);
    EXPECT_EQ(e.relogioDaLinha(), QString());
    avancar(1'000);
    EXPECT_EQ(e.relogioDaLinha(), u"3s"_s);
    EXPECT_EQ(e.findChild<QLabel*>(u"estado-relogio"_s)->text(), u"3s"_s);
    avancar(1'000);
    EXPECT_EQ(e.texto(), u"pensando..."_s);
    // 4 s so far and 61 more make 65 s.
    avancar(61'000);
    EXPECT_EQ(e.relogioDaLinha(), u"1min 05s"_s);

    // With reasoning the words change at 12 s and 30 s (the clock keeps its origin).
    EntradasDoEstado r;
    r.comRaciocinio = true;
    // The manual clock already stands at 65 s, yet the times below count from zero: elapsed time
    // runs from the component's creation.
    EstadoDaResposta& c = criar(r);
    avancar(11'000);
    EXPECT_EQ(c.texto(), u"pensando..."_s);
    avancar(1'000);
    EXPECT_EQ(c.texto(), u"pensando com calma..."_s);
    // 12 + 17 = 29 s, just short of the change; the next second reaches 30 s, which already has
    // the new words.
    avancar(17'000);
    EXPECT_EQ(c.texto(), u"pensando com calma..."_s);
    avancar(1'000);
    EXPECT_EQ(c.texto(), u"terminando de pensar..."_s);

    // Text arriving, a search under way, and a step that wins over both.
    r.semTextoAinda = false;
    c.definir(r);
    EXPECT_EQ(c.texto(), u"digitando..."_s);
    r.buscando = true;
    c.definir(r);
    EXPECT_EQ(c.texto(), u"procurando na internet..."_s);
    r.passo = u"⚙ Compilando"_s;
    c.definir(r);
    EXPECT_EQ(c.texto(), u"⚙ Compilando"_s);

    // The words in the interface's language.
    Idioma::aplicar(u"en"_s);
    r.passo.clear();
    r.buscando = false;
    c.definir(r);
    EXPECT_EQ(c.texto(), u"typing..."_s);
    // No `definir` follows, so the words must change with the language alone.
    Idioma::aplicar(u"ja"_s);
    EXPECT_EQ(c.texto(), u"入力中..."_s);
    // The language is shared and the fixture does not restore it, so it goes back here for the
    // tests that expect Portuguese.
    Idioma::aplicar(u"pt"_s);
    // 11 + 1 + 17 + 1 s: neither `definir` nor a change of language restarted the count.
    EXPECT_EQ(c.decorridoMs(), 30'000);
    apoio::salvarCaptura(&c, u"estado_da_resposta_linha_claro"_s);
}

TEST_F(EstadoNaTela, TheClockStaysBesideTheWordsWhenTheyGetShorter) {
    EstadoDaResposta& e = criar({});
    e.show();
    avancar(12'000);
    EntradasDoEstado t;
    t.semTextoAinda = false;
    e.definir(t);
    ASSERT_EQ(e.texto(), u"digitando..."_s);
    // One more tick renews the clock's text after the words changed, and the events then let the
    // layout settle before positions are read.
    avancar(1'000);
    QApplication::processEvents();
    auto* linha = e.findChild<QWidget*>(u"estado-linha"_s);
    auto* relogioDaLinha = e.findChild<QLabel*>(u"estado-relogio"_s);
    ASSERT_TRUE(linha && relogioDaLinha);
    // The clock starts within one gap of the end of "digitando...", not where the longer
    // "lendo sua mensagem..." ended.
    const int fimDasPalavras = linha->x() + linha->fontMetrics().horizontalAdvance(e.texto()) + 2;
    // Each `x()` is relative to the widget's parent, so the comparison holds while the words and
    // the clock share one.
    EXPECT_LE(relogioDaLinha->x(), fimDasPalavras + tema::espaco::p + 1);
    apoio::salvarCaptura(&e, u"estado_da_resposta_digitando_claro"_s);
}

TEST_F(EstadoNaTela, ForgesShowTheirPanelsByKind) {
    EntradasDoEstado m;
    m.forja = ForjaNaResposta::modelo3d;
    EstadoDaResposta& modelo = criar(m);
    ASSERT_TRUE(modelo.findChild<QWidget*>(u"forja-quadro"_s));
    avancar(30'000);
    EXPECT_EQ(modelo.findChild<QLabel*>(u"forja-esquerda"_s)->text(), u"25%"_s);
    EXPECT_EQ(modelo.findChild<QLabel*>(u"forja-direita"_s)->text(), u"~90s  ·  30s"_s);
    EXPECT_EQ(modelo.findChild<QLabel*>(u"forja-titulo"_s)->text(), u"Gerando o modelo 3D"_s);
    // 30 + 82 = 112 s: the share is at its ceiling and the estimate gives way to words, while the
    // elapsed time beside it goes on.
    avancar(82'000);
    EXPECT_EQ(modelo.esquerdaDoPainel(), u"92%"_s);
    EXPECT_EQ(modelo.direitaDoPainel(), u"quase lá  ·  1min 52s"_s);
    modelo.resize(520, modelo.sizeHint().height());
    apoio::salvarCaptura(&modelo, u"estado_da_resposta_modelo3d_claro"_s);

    EntradasDoEstado d;
    d.forja = ForjaNaResposta::documento;
    EstadoDaResposta& pdf = criar(d);
    avancar(30'000);
    EXPECT_EQ(pdf.findChild<QLabel*>(u"tira-texto"_s)->text(), u"50%  ·  30s"_s);
    // 55 s of a typical 60 is 91.7%, shown as 92%.
    avancar(25'000);
    EXPECT_EQ(pdf.textoDaTira(), u"92%  ·  55s"_s);
    EXPECT_FALSE(pdf.findChild<QWidget*>(u"forja-quadro"_s));
    // The theme stays dark for the video below too; `SetUp` makes it light again for the next
    // test.
    tema::aplicar(tema::Modo::escuro, 1.0);
    EstadoDaResposta& pdfEscuro = criar(d);
    avancar(25'000);
    apoio::salvarCaptura(&pdfEscuro, u"estado_da_resposta_pdf_escuro"_s);

    // A video: the clock on the left, nothing on the right, a 16:9 frame at most 380 wide.
    EntradasDoEstado v;
    v.forja = ForjaNaResposta::video;
    EstadoDaResposta& video = criar(v);
    avancar(7'000);
    EXPECT_EQ(video.findChild<QLabel*>(u"forja-esquerda"_s)->text(), u"7s"_s);
    // The component is never shown here, so `isVisible` would be false for any label;
    // `isVisibleTo` tells whether this one was hidden itself.
    EXPECT_FALSE(video.findChild<QLabel*>(u"forja-direita"_s)->isVisibleTo(&video));
    QWidget* quadro = video.findChild<QWidget*>(u"forja-quadro"_s);
    EXPECT_EQ(quadro->maximumWidth(), 380);
    // 380 × 9 / 16 = 213.75, which becomes 214.
    EXPECT_EQ(quadro->heightForWidth(380), 214);
    video.resize(520, video.sizeHint().height());
    apoio::salvarCaptura(&video, u"estado_da_resposta_video_escuro"_s);

    // An image: a square frame at most 300 wide; changing the kind keeps the clock.
    v.forja = ForjaNaResposta::imagem;
    video.definir(v);
    // Looked up again, as a change of kind may put another frame in place of the one held in
    // `quadro`.
    QWidget* quadrado = video.findChild<QWidget*>(u"forja-quadro"_s);
    EXPECT_EQ(quadrado->maximumWidth(), 300);
    EXPECT_EQ(quadrado->heightForWidth(300), 300);
    EXPECT_EQ(video.findChild<QLabel*>(u"forja-esquerda"_s)->text(), u"7s"_s);
    EXPECT_EQ(video.findChild<QLabel*>(u"forja-titulo"_s)->text(), u"Gerando a imagem"_s);
}

} // namespace
