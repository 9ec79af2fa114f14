/*
 * Checks how a notice description becomes a strip at the top of the window, and what happens to
 * strips already there. faixaDoSnackBar derives tone, text, key and duration from the description.
 * AvisoNoTopo's calls put strips in the list of servicos_ui::faixasDoTopo(), where the key decides
 * between a repeat and a new entry. That list and the overlay hook are shared by the process, so
 * the fixture resets both before each case.
 */
#include "ui/base/aviso_no_topo.h"
#include "apoio/janela_de_teste.h"

#include "core/base/relogio.h"
#include "ui/base/aviso_flutuante.h"
#include "ui/base/servicos_da_interface.h"

#include <QApplication>
#include <QLabel>
#include <memory>

#include <gtest/gtest.h>

namespace {

using aviso_no_topo::faixaDoSnackBar;

// fromHslF takes the hue as a share of the circle, so 120 degrees go in as 1/3.
QColor matiz(double graus, double s = 0.8, double l = 0.5) {
    return QColor::fromHslF(graus / 360.0, s, l);
}

// Without a colour the tone can come only from the icon and the words.
DescricaoDoAviso com(PecaDoAviso conteudo, std::optional<QColor> fundo = std::nullopt) {
    DescricaoDoAviso d;
    d.conteudo = std::move(conteudo);
    d.corDeFundo = fundo;
    return d;
}

class AvisoNoTopoTest : public ::testing::Test {
protected:
    void SetUp() override {
        relogio::RelogioManual::instalar();
        apoio::refazerFaixasDoTopo();
        overlayDoApp() = nullptr;
        janela = std::make_unique<QWidget>();
        janela->resize(1000, 500);
        janela->show();
    }
    void TearDown() override {
        // The window goes first, then the strips, then the deletions still pending, all before the
        // manual clock is removed.
        janela.reset();
        apoio::refazerFaixasDoTopo();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        relogio::RelogioManual::desinstalar();
    }
    std::unique_ptr<QWidget> janela;
};

} // namespace

// An icon decides before the words: warning_amber makes "Tudo certo" an error. For a background,
// hues 350 and 2 are red, so the range wraps around 0, while 340 and 20 are outside it. 120 is
// success, 90 and 160 are not. Grey, and reds of lightness 0.95 or 0.1, count as neutral whatever
// their hue.
TEST_F(AvisoNoTopoTest, ToneComesFromIconColourAndFirstWords) {
    using P = PecaDoAviso;
    // Texts are gathered from nested pieces, trimmed and joined by one space, and blank ones are
    // dropped: "Salvo.", "Pronto" and two spaces give "Salvo. Pronto". Icons and spacers add no
    // text.
    const struct {
        const char* nome;
        DescricaoDoAviso descricao;
        TomDoAviso tom;
        const char16_t* texto;
    } casos[] = {
        {"palavra de erro", com(P::deTexto(u"Não foi possível salvar"_qs)), TomDoAviso::erro,
         u"Não foi possível salvar"},
        {"começa com Falha", com(P::deTexto(u"Falha ao enviar"_qs)), TomDoAviso::erro, u"Falha ao enviar"},
        {"texto neutro", com(P::deTexto(u"Copiado"_qs)), TomDoAviso::info, u"Copiado"},
        {"ícone de sucesso",
         com(P::emLinha({P::deIcone(u"check_circle_rounded"_qs), P::espaco(), P::deTexto(u" Salvo "_qs)})),
         TomDoAviso::sucesso, u"Salvo"},
        {"warning_amber manda",
         com(P::emLinha({P::deIcone(u"warning_amber"_qs), P::deTexto(u"Tudo certo"_qs)})), TomDoAviso::erro,
         u"Tudo certo"},
        {"textos juntados",
         com(P::emColuna({P::envolvendo(P::deTexto(u"Salvo."_qs)), P::caixa(),
                          P::emCorrida({P::deTexto(u"Pronto"_qs), P::deTexto(u"  "_qs)})})),
         TomDoAviso::info, u"Salvo. Pronto"},
        {"vermelho perto de 0", com(P::deTexto(u"x"_qs), matiz(2)), TomDoAviso::erro, u"x"},
        {"vermelho perto de 350", com(P::deTexto(u"x"_qs), matiz(350)), TomDoAviso::erro, u"x"},
        {"verde 120", com(P::deTexto(u"x"_qs), matiz(120)), TomDoAviso::sucesso, u"x"},
        {"matiz 90 não é sucesso", com(P::deTexto(u"x"_qs), matiz(90)), TomDoAviso::info, u"x"},
        {"matiz 160 não é sucesso", com(P::deTexto(u"x"_qs), matiz(160)), TomDoAviso::info, u"x"},
        {"matiz 20 não é erro", com(P::deTexto(u"x"_qs), matiz(20)), TomDoAviso::info, u"x"},
        {"matiz 340 não é erro", com(P::deTexto(u"x"_qs), matiz(340)), TomDoAviso::info, u"x"},
        {"cinza", com(P::deTexto(u"x"_qs), QColor(0x80, 0x80, 0x80)), TomDoAviso::info, u"x"},
        {"quase branco", com(P::deTexto(u"x"_qs), matiz(0, 0.9, 0.95)), TomDoAviso::info, u"x"},
        {"quase preto", com(P::deTexto(u"x"_qs), matiz(0, 0.9, 0.1)), TomDoAviso::info, u"x"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const FaixaPtr f = faixaDoSnackBar(c.descricao);
        ASSERT_TRUE(f->tom);
        EXPECT_EQ(*f->tom, c.tom);
        EXPECT_EQ(f->texto, QString::fromUtf16(c.texto));
        // The key is built from the text, so two notices with the same words share it and can be
        // counted as repeats.
        EXPECT_EQ(f->chave, u"app:"_qs + f->texto);
    }
    // A grey has no hue, which is told apart from a hue of 0, that is, red.
    EXPECT_EQ(aviso_no_topo::matizParaTeste(QColor(0x80, 0x80, 0x80)), std::nullopt);
    EXPECT_NEAR(*aviso_no_topo::matizParaTeste(matiz(120)), 120.0, 0.5);
}

TEST_F(AvisoNoTopoTest, DurationsActionsFloatingAndCustomContent) {
    const struct {
        const char* nome;
        qint64 dada;
        bool acao;
        qint64 esperada;
    } casos[] = {
        {"padrão sem ação", DescricaoDoAviso::kDuracaoPadraoMs, false, 5'000},
        {"padrão com ação", DescricaoDoAviso::kDuracaoPadraoMs, true, 8'000},
        {"3 s explícitos", 3'000, false, 3'000},
        {"900 ms da cópia", 900, false, 900},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        DescricaoDoAviso d = DescricaoDoAviso::deTexto(u"Salvo."_qs);
        // The default constant works as "not chosen": it becomes 5 s, or 8 s when there is an
        // action to click. Another value, such as 900, is kept as given.
        d.duracaoMs = c.dada;
        if (c.acao) d.acao = AcaoDoAviso{u"Desfazer"_qs, [] {}};
        const FaixaPtr f = faixaDoSnackBar(d);
        EXPECT_EQ(f->duracaoMs, c.esperada);
        EXPECT_EQ(f->rotuloDaAcao.has_value(), c.acao);
    }

    // A floating notice is an error of 8 s whatever its words, with its action.
    int agiu = 0;
    const FaixaPtr flutuante = faixaDoSnackBar(
        avisoFlutuante(janela.get(), {u"Tentar de novo"_qs, [&] { ++agiu; }}, u"Tudo certo"_qs));
    EXPECT_EQ(flutuante->tom, TomDoAviso::erro);
    EXPECT_EQ(flutuante->duracaoMs, 8'000);
    EXPECT_EQ(flutuante->chave, u"app:Tudo certo");
    ASSERT_TRUE(flutuante->aoAgir);
    flutuante->aoAgir();
    EXPECT_EQ(agiu, 1);
    EXPECT_EQ(avisoFlutuante(janela.get(), {}, u"x"_qs).largura, 560);

    // Content that is not readable is kept, has no text and never replaces another one.
    const auto botao = [] { return new QLabel(u"com botão"_qs); };
    const FaixaPtr a = faixaDoSnackBar(com(PecaDoAviso::emLinha({PecaDoAviso::componenteProprio(botao)})));
    const FaixaPtr b = faixaDoSnackBar(com(PecaDoAviso::emLinha({PecaDoAviso::componenteProprio(botao)})));
    EXPECT_EQ(a->texto, QString());
    ASSERT_TRUE(a->conteudo);
    // Both have an empty text, so a key made from the text would be equal and the second would
    // count as a repeat of the first. Each needs a key of its own, and the list then holds two.
    EXPECT_NE(a->chave, b->chave);
    servicos_ui::faixasDoTopo().mostrar(a, janela.get());
    servicos_ui::faixasDoTopo().mostrar(b, janela.get());
    EXPECT_EQ(servicos_ui::faixasDoTopo().faixas().size(), 2);
}

TEST_F(AvisoNoTopoTest, ShowingRepeatsAndHidingKeepMessages) {
    AvisoNoTopo::avisarNoTopo(janela.get(), u"Salvo."_qs);
    AvisoNoTopo::avisarNoTopo(janela.get(), u"Salvo."_qs);
    ASSERT_EQ(servicos_ui::faixasDoTopo().faixas().size(), 1);
    // The same words give the same key, so the second call raises vezes on the strip already shown
    // instead of adding another.
    EXPECT_EQ(servicos_ui::faixasDoTopo().faixas().first()->vezes, 2);
    EXPECT_EQ(servicos_ui::faixasDoTopo().faixas().first()->duracaoMs, 5'000);
    EXPECT_EQ(servicos_ui::faixasDoTopo().overlay(), janela.get());

    // Built by hand, with an author and no tone, instead of coming from faixaDoSnackBar.
    // avisosVisiveis must leave it out, and esconderAvisos must leave it in the list.
    auto msg = std::make_shared<FaixaDoAviso>();
    msg->chave = u"sala"_qs;
    msg->autor = u"Ana"_qs;
    msg->texto = u"oi"_qs;
    servicos_ui::faixasDoTopo().mostrar(msg, janela.get());
    AvisoNoTopo::avisarNoTopo(janela.get(), u"Não foi possível salvar"_qs);
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), (QStringList{u"Salvo."_qs, u"Não foi possível salvar"_qs}));
    AvisoNoTopo::esconderAvisos();
    ASSERT_EQ(servicos_ui::faixasDoTopo().faixas().size(), 1);
    // Compares the pointers: the very same strip has to remain, not an equal copy.
    EXPECT_EQ(servicos_ui::faixasDoTopo().faixas().first(), msg);

    // The app's overlay hook wins over the caller's window.
    QWidget outra;
    outra.resize(900, 400);
    overlayDoApp() = [&outra]() -> QWidget* { return &outra; };
    AvisoNoTopo::avisarNoTopo(janela.get(), u"Copiado"_qs);
    EXPECT_EQ(servicos_ui::faixasDoTopo().overlay(), &outra);
    // The hook captures outra, a local, by reference. It has to be cleared, and the strips rebuilt
    // off that overlay, before outra is destroyed at the end of the case.
    overlayDoApp() = nullptr;
    apoio::refazerFaixasDoTopo();
}

TEST_F(AvisoNoTopoTest, CopiedNoticeWidthAndLook) {
    using aviso_no_topo::larguraDoAvisoDeCopia;
    EXPECT_EQ(larguraDoAvisoDeCopia(1000, 10), 152);
    EXPECT_EQ(larguraDoAvisoDeCopia(1000, 1), 128);
    EXPECT_EQ(larguraDoAvisoDeCopia(1000, 80), 240);
    EXPECT_EQ(larguraDoAvisoDeCopia(150, 10), 126) << "never wider than the window minus 24";
    EXPECT_EQ(larguraDoAvisoDeCopia(100, 10), 96) << "but at least 96";

    const DescricaoDoAviso d = aviso_no_topo::snackBarDeCopia(janela.get(), u"Copiado!!!"_qs);
    // "Copiado!!!" has 10 characters, so in the window of 1000 it gets the same 152 as above.
    EXPECT_EQ(d.largura, 152);
    const FaixaPtr f = faixaDoSnackBar(d);
    EXPECT_EQ(f->tom, TomDoAviso::sucesso);
    // The copy notice sets its own duration, so it passes through the conversion without becoming
    // 5 s.
    EXPECT_EQ(f->duracaoMs, 900);
    EXPECT_EQ(f->texto, u"Copiado!!!");
}
