/*
 * Runs the chat-unavailable notice over the real central state and a manual clock, through three
 * situations: no model, a code chat without a folder, and nothing missing. Each test sets the
 * state, builds the window, changes the state, calls `atualizar`, and then advances the clock in
 * fixed steps to look at the cards between and after the animations. During a change two cards
 * exist at once, the one from `cartao` coming in and the one from `saindo` going out. With reduced
 * motion the same changes must finish without the clock moving.
 */
#include "ui/chat/avisos_do_chat.h"

#include "apoio/captura.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/estado_apoio.h"
#include "apoio/movimento_de_teste.h"
#include "core/app_state/servicos.h"
#include "plataforma/movimento_reduzido.h"
#include "ui/base/contexto_conversa.h"
#include "ui/base/tema.h"

#include <QGraphicsOpacityEffect>
#include <QVBoxLayout>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// The notice over the real central state, in a wrapper as the page places it.
class AvisoIndisponivel : public EstadoTeste {
protected:
    void SetUp() override {
        EstadoTeste::SetUp();
        abrirStore();
        apoio::refazerMovimentoReduzido();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    void TearDown() override {
        // The window goes first, while the state its notice reads still exists.
        janela.reset();
        girar();
        apoio::refazerMovimentoReduzido();
        EstadoTeste::TearDown();
    }
    // Set the state before calling this, because the notice built here must already show a card.
    // The trailing stretch takes the spare height, so the notice can be measured at its own.
    // `janela` owns everything through its layouts, so `embrulho` and `aviso` dangle once it is
    // reset.
    void montar() {
        janela = std::make_unique<QWidget>();
        auto* coluna = new QVBoxLayout(janela.get());
        coluna->setContentsMargins(0, 0, 0, 0);
        embrulho = new QWidget;
        auto* dentro = new QVBoxLayout(embrulho);
        dentro->setContentsMargins(0, 0, 0, 0);
        aviso = new ChatIndisponivel;
        dentro->addWidget(aviso);
        coluna->addWidget(embrulho);
        coluna->addStretch();
        janela->resize(700, 400);
        janela->show();
        girar();
    }
    // Without a model; then a code chat still without its folder; then nothing missing.
    void semModelo() {
        estado().provedores().definirProvedores({});
        estado().conversaAberta().fechar();
    }
    void semPasta() {
        // A profile has to be present here, or the missing model would be the reason shown instead
        // of the folder.
        estado().provedores().definirProvedores({perfil(u"p1"_s)});
        Conversation c = conversa(u"c1"_s);
        c.codigo = true;
        estado().conversaAberta().mudarAtual(c);
    }
    void disponivel() {
        estado().provedores().definirProvedores({perfil(u"p1"_s)});
        estado().conversaAberta().fechar();
    }
    static void avancar(qint64 ms) { relogio::RelogioManual::atual()->avancar(ms); }
    // Gives no value when the widget is null or carries no opacity effect, which is different from
    // 0.0: a card at rest has no effect at all, while one about to fade in has an effect at 0.0.
    static std::optional<double> opacidade(QWidget* w) {
        auto* e = w ? qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect()) : nullptr;
        return e ? std::optional(e->opacity()) : std::nullopt;
    }
    static QString tituloDe(QWidget* w) {
        auto* c = qobject_cast<EstadoDaSuperficie*>(w);
        return c ? c->campos().titulo : QString();
    }

    std::unique_ptr<QWidget> janela;
    QWidget* embrulho = nullptr;
    ChatIndisponivel* aviso = nullptr;
};

} // namespace

TEST_F(AvisoIndisponivel, AnotherNoticeCrossFadesSlidingUpAndTheHeightFollows) {
    semModelo();
    montar();
    // The first notice is simply there.
    ASSERT_TRUE(aviso->cartao());
    EXPECT_FALSE(aviso->saindo());
    EXPECT_FALSE(opacidade(aviso->cartao()));
    EXPECT_TRUE(aviso->isVisible());
    EXPECT_EQ(tituloDe(aviso->cartao()), u"Nenhum modelo configurado.");
    const int alturaAntes = aviso->height();

    semPasta();
    ASSERT_TRUE(estado().envio().porQueNaoDaParaConversar());
    aviso->atualizar();
    ASSERT_TRUE(aviso->cartao() && aviso->saindo());
    EXPECT_EQ(tituloDe(aviso->cartao()), u"Escolha a pasta do projeto.");
    EXPECT_EQ(tituloDe(aviso->saindo()), u"Nenhum modelo configurado.");
    EXPECT_EQ(aviso->findChild<EstadoDaSuperficie*>(), aviso->cartao()) << "the new card is the one found";
    EXPECT_EQ(opacidade(aviso->cartao()), 0.0);
    EXPECT_EQ(opacidade(aviso->saindo()), 1.0);
    const int alvo = aviso->cartao()->height();
    // For example, a card 100 high starts at y = 8 and rises to 0.
    EXPECT_EQ(aviso->cartao()->y(), qRound(0.08 * alvo)) << "it starts 8 % of its height below";

    // 112 ms is just past the middle of the 220 ms fade, about 51 %, so both cards are still
    // there.
    avancar(112);
    girar();
    ASSERT_TRUE(opacidade(aviso->cartao()) && opacidade(aviso->saindo()));
    EXPECT_GT(*opacidade(aviso->cartao()), 0.5) << "coming in eases out";
    EXPECT_LT(*opacidade(aviso->saindo()), 0.5) << "going out runs the curve backwards: it fades first";
    EXPECT_GT(aviso->cartao()->y(), 0);
    EXPECT_LT(aviso->cartao()->y(), qRound(0.08 * alvo));
    // When both cards happen to have the same height there is no value in between to look for.
    if (alvo != alturaAntes) {
        EXPECT_NE(aviso->height(), alturaAntes);
        EXPECT_NE(aviso->height(), alvo);
    }

    // After 220 ms the old card is gone; after 240 ms the height is the new card's.
    avancar(112);
    girar();
    EXPECT_FALSE(aviso->saindo());
    EXPECT_FALSE(opacidade(aviso->cartao()));
    EXPECT_EQ(aviso->cartao()->y(), 0);
    // The clock stood at 224 ms, past the fade but short of the 240 ms the height takes; 32 more
    // make 256.
    avancar(32);
    girar();
    EXPECT_EQ(aviso->height(), aviso->cartao()->height());

    // Chatting becomes possible: the card leaves the same way and the wrapper hides after.
    disponivel();
    aviso->atualizar();
    // The current card is dropped at once and lives on only as the outgoing one, so the wrapper
    // has to stay visible until that one has left.
    EXPECT_FALSE(aviso->cartao());
    ASSERT_TRUE(aviso->saindo());
    EXPECT_TRUE(embrulho->isVisible());
    EXPECT_EQ(aviso->objectName(), u"chat-disponivel");
    avancar(256);
    girar();
    EXPECT_FALSE(aviso->saindo());
    EXPECT_FALSE(aviso->isVisible());
    EXPECT_FALSE(embrulho->isVisible());
}

TEST_F(AvisoIndisponivel, WithReducedMotionTheNoticeChangesAtOnce) {
    // This comes after SetUp, which resets the setting, and before the notice is built.
    servicos::movimentoReduzido().definir(true);
    semModelo();
    montar();
    semPasta();
    aviso->atualizar();
    EXPECT_FALSE(aviso->saindo());
    EXPECT_FALSE(opacidade(aviso->cartao()));
    EXPECT_EQ(tituloDe(aviso->cartao()), u"Escolha a pasta do projeto.");
    girar();
    EXPECT_EQ(aviso->height(), aviso->cartao()->height());
    disponivel();
    aviso->atualizar();
    EXPECT_FALSE(aviso->cartao());
    EXPECT_FALSE(aviso->saindo());
    EXPECT_FALSE(embrulho->isVisible());
}

TEST_F(AvisoIndisponivel, Screenshots) {
    servicos::movimentoReduzido().definir(true);
    for (const bool escuro : {false, true}) {
        // The theme is applied before `montar`, so each round builds its window in the theme it
        // captures.
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        semPasta();
        montar();
        janela->setObjectName(u"janela"_s);
        // The `#janela` selector keeps the background on the window alone; a bare rule would pass
        // down to its children.
        janela->setStyleSheet(u"#janela { background: %1; }"_s.arg(tema::css(tema::atual().cores().fundo)));
        janela->resize(700, aviso->height() + 8);
        girar();
        apoio::salvarCaptura(janela.get(), escuro ? u"chat_indisponivel_pasta_escuro"_s
                                                  : u"chat_indisponivel_pasta_claro"_s);
        const QStringList cortados = apoio::cortados(janela.get());
        EXPECT_TRUE(cortados.isEmpty()) << cortados.join(u" | "_s).toStdString();
        janela.reset();
        girar();
    }
}
