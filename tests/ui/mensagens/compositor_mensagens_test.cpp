// The compact composer row, its AI-mode chip and attachment menu, and the emoji panel, each
// built from its inputs alone and driven with the keyboard and the mouse.

#include "ui/mensagens/compositor_mensagens.h"
#include "ui/mensagens/painel_emoji_mensagens.h"

#include "mensagens/conversa/emojis_mensagens.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Drives the composer and the emoji panel without a host: each test fills an inputs struct, hands
// it to the widget, acts on it, and compares what the callbacks recorded with what the widget
// shows. This pair of counters is the composer's record. The callbacks bound by entradas() write
// to it by reference, so a test declares it before the composer and gives each case a fresh one.
struct Contagem {
    int enviar = 0;
    int gravar = 0;
};

// Leaves the record callback unset unless it is asked for, because an unset one is how a host
// offers no recording. The lambdas hold n by reference, so n must outlive the composer that
// receives them.
CompositorMensagensCompacto::Entradas entradas(Contagem& n, bool comGravar) {
    CompositorMensagensCompacto::Entradas e;
    e.idioma = u"pt"_s;
    e.aoEnviar = [&n] { ++n.enviar; };
    if (comGravar) e.aoGravar = [&n] { ++n.gravar; };
    return e;
}

} // namespace

// Walks a table of inputs through a fresh composer. The microphone is expected in one row alone:
// blank text, no files waiting, a record callback and no recording under way. The other rows keep
// the send button, enabled or not.
TEST(CompositorCompacto, TheSendOrRecordButtonFollowsTheTextTheFilesAndTheRecording) {
    struct Caso {
        const char* nome;
        QString texto;
        bool temAnexos;
        bool comGravar;
        bool gravando;
        bool habilitado;
        bool gravarEsperado; // the record button shows
        bool ativo;
        // Counts after a single click. Both are 0 where ativo is false, since a disabled button
        // ignores click().
        int enviaAoTocar;
        int gravaAoTocar;
    };
    // Three spaces count as no text, yet with files waiting they still give an enabled send
    // button, because the files alone can be sent. With no text, files or recorder the send button
    // shows but is disabled.
    const QList<Caso> casos{
        {"spaces only, record offered", u"   "_s, false, true, false, true, true, true, 0, 1},
        {"spaces only, files waiting", u"   "_s, true, true, false, true, false, true, 1, 0},
        {"empty, no record", QString(), false, false, false, true, false, false, 0, 0},
        {"recording with empty text", QString(), false, true, true, true, false, true, 1, 0},
        {"a text", u"oi"_s, false, true, false, true, false, true, 1, 0},
        {"disabled", u"oi"_s, false, true, false, false, false, false, 0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Contagem n;
        CompositorMensagensCompacto comp;
        comp.resize(700, 60);
        auto e = entradas(n, c.comGravar);
        e.temAnexos = c.temAnexos;
        e.habilitado = c.habilitado;
        // A bare widget stands for the recording strip; its presence in the inputs is what puts
        // the composer in the recording state.
        if (c.gravando) e.gravacao = new QWidget;
        comp.definir(std::move(e));
        // The text goes in after definir, so the button has to follow the field's own changes and
        // not just the inputs.
        comp.campo()->setPlainText(c.texto);
        EXPECT_EQ(comp.gravarAgora(), c.gravarEsperado);
        EXPECT_EQ(comp.botaoDeAcao()->objectName(),
                  c.gravarEsperado ? u"mensagens-microfone" : u"mensagens-enviar");
        EXPECT_EQ(comp.botaoDeAcao()->isEnabled(), c.ativo);
        EXPECT_EQ(comp.botaoDeEmoji()->isEnabled(), c.habilitado && !c.gravando);
        EXPECT_EQ(comp.campo()->isEnabled(), c.habilitado);
        // The composer is never shown in this test, so isVisible would be false in every row;
        // isVisibleTo asks whether the field would show along with it. While recording the field
        // is hidden but stays enabled.
        EXPECT_EQ(comp.campo()->isVisibleTo(&comp), !c.gravando);
        comp.botaoDeAcao()->click();
        EXPECT_EQ(n.enviar, c.enviaAoTocar);
        EXPECT_EQ(n.gravar, c.gravaAoTocar);
    }
}

TEST(CompositorCompacto, EnterSendsAndShiftEnterBreaksTheLine) {
    Contagem n;
    CompositorMensagensCompacto comp;
    comp.definir(entradas(n, true));
    comp.show();
    QTest::keyClicks(comp.campo(), u"linha um"_s);
    QTest::keyClick(comp.campo(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(comp.campo(), u"dois"_s);
    EXPECT_EQ(comp.campo()->toPlainText(), u"linha um\ndois");
    EXPECT_EQ(n.enviar, 0);
    QTest::keyClick(comp.campo(), Qt::Key_Return);
    // Key_Return is the main key and Key_Enter the keypad's. Both must send, which makes the count
    // 2.
    QTest::keyClick(comp.campo(), Qt::Key_Enter);
    EXPECT_EQ(n.enviar, 2);
    EXPECT_EQ(comp.campo()->toPlainText(), u"linha um\ndois") << "the host clears the field, not Enter";
    // The note hint, and the field's key from the host.
    auto e = entradas(n, false);
    e.nota = true;
    e.chaveDoCampo = u"equipe-compositor"_s;
    comp.definir(std::move(e));
    EXPECT_EQ(comp.campo()->placeholderText(), u"Nota para a equipe");
    EXPECT_EQ(comp.campo()->objectName(), u"equipe-compositor");
}

// Sizes a composer that holds the mode chip, lets the layout settle, then reads the chip's label
// and width limit before working its menu. The right to automatic is refused in every case, so the
// table varies only width, language and mode.
TEST(CompositorCompacto, TheModeChipShortensBelowFourHundredAndAutomaticNeedsTheRight) {
    struct Caso {
        int largura;
        QString idioma;
        QString modo;
        QString rotulo;
        // Limit on the chip's width for a given composer width: 66 below 400, 88 from 400 to 599,
        // 156 from 600.
        int maximo;
    };
    // The pairs 399/400 and 599/600 sit on either side of each threshold. The unknown mode
    // "inventado" is labelled like desligado.
    const QList<Caso> casos{
        {399, u"pt"_s, u"desligado"_s, u"Minha"_s, 66},
        {400, u"pt"_s, u"desligado"_s, u"Minha resposta"_s, 88},
        {599, u"en"_s, u"sugerir"_s, u"Suggestions"_s, 88},
        {600, u"ja"_s, u"automatico"_s, u"AIエージェント"_s, 156},
        {300, u"es"_s, u"automatico"_s, u"IA"_s, 66},
        {800, u"pt"_s, u"inventado"_s, u"Minha resposta"_s, 156},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.largura);
        Contagem n;
        CompositorMensagensCompacto comp;
        QStringList escolhidos;
        ModoDoCompositorMensagens::Entradas m;
        m.modo = c.modo;
        m.idioma = c.idioma;
        m.podeAutomatico = false;
        m.aoEscolher = [&](const QString& v) { escolhidos << v; };
        auto* chip = new ModoDoCompositorMensagens(m);
        auto e = entradas(n, false);
        e.idioma = c.idioma;
        e.seletorDeModo = chip;
        comp.definir(std::move(e));
        comp.resize(c.largura, 60);
        comp.show();
        // Runs the pending resize and layout events; before them the chip could still carry the
        // label of its former width.
        QApplication::processEvents();
        EXPECT_EQ(chip->property("rotulo").toString(), c.rotulo);
        EXPECT_EQ(chip->maximumWidth(), c.maximo);
        std::unique_ptr<QMenu> menu(chip->montarMenu(nullptr));
        QStringList chaves;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) chaves << a->objectName();
        EXPECT_EQ(chaves, (QStringList{u"conversa-modo-desligado"_s, u"conversa-modo-sugerir"_s,
                                       u"conversa-modo-automatico"_s, u"conversa-modo-padrao"_s}));
        QAction* automatico = menu->findChild<QAction*>(u"conversa-modo-automatico"_s);
        ASSERT_TRUE(automatico);
        // Without the right the entry stays listed but disabled, even where automatico is the
        // current mode, as in the 600 and 300 cases.
        EXPECT_FALSE(automatico->isEnabled());
        // Only the current mode is checked; an unknown one checks none.
        int marcados = 0;
        for (QAction* a : menu->actions())
            marcados += a->property("atual").toBool() ? 1 : 0;
        EXPECT_EQ(marcados, c.modo == u"inventado" ? 0 : 1);
        // The callback gets the bare key, without the "conversa-modo-" prefix of the object name.
        menu->findChild<QAction*>(u"conversa-modo-padrao"_s)->trigger();
        EXPECT_EQ(escolhidos, QStringList{u"padrao"_s});
    }
}

TEST(CompositorCompacto, TheAttachmentMenuGroupsItsEntriesAndColoursThemByPlace) {
    int tocados = 0;
    QList<AcaoAnexoMensagens> acoes;
    // The six entries differ in their key, e0 to e5, and in the last field, which is true for 0
    // and 3 and starts a group there.
    for (int i = 0; i < 6; ++i)
        acoes << AcaoAnexoMensagens{u"e"_s + QString::number(i), u"Documento"_s, u"documento"_s,
                                    [&] { ++tocados; }, i == 0 || i == 3};
    MenuAnexosMensagens menuBotao(acoes, u"en"_s, true);
    std::unique_ptr<QMenu> menu(menuBotao.montarMenu(nullptr));
    QStringList ordem;
    for (QAction* a : menu->actions())
        ordem << (a->isSeparator() ? u"|"_s : a->objectName());
    // No divider before the first entry even though it starts a group.
    EXPECT_EQ(ordem,
              (QStringList{u"mensagens-anexo-e0"_s, u"mensagens-anexo-e1"_s, u"mensagens-anexo-e2"_s, u"|"_s,
                           u"mensagens-anexo-e3"_s, u"mensagens-anexo-e4"_s, u"mensagens-anexo-e5"_s}));
    EXPECT_EQ(menu->findChild<QAction*>(u"mensagens-anexo-e1"_s)->text(), u"Document");
    // Position 4 shares its colour with position 0 and position 1 does not, so the colour goes by
    // place in the list and comes round again.
    EXPECT_EQ(MenuAnexosMensagens::corDaPosicao(4), MenuAnexosMensagens::corDaPosicao(0));
    EXPECT_NE(MenuAnexosMensagens::corDaPosicao(1), MenuAnexosMensagens::corDaPosicao(0));
    menu->findChild<QAction*>(u"mensagens-anexo-e4"_s)->trigger();
    EXPECT_EQ(tocados, 1);
    EXPECT_EQ(menuBotao.toolTip(), u"Attach");
    MenuAnexosMensagens vazio({}, u"pt"_s, true);
    EXPECT_TRUE(vazio.isHidden());
}

// Each case opens a new panel, then sets a tab and a search and compares the visible emoji in
// exact order. A search looks through the whole set whatever the tab, ignoring case and outer
// blanks.
TEST(PainelEmoji, SearchTabsAndRecentsShowTheSetInItsOwnOrder) {
    struct Caso {
        const char* nome;
        QString aba;
        QString busca;
        QStringList recentes;
        QStringList esperado;
    };
    // The LOVE row sits on an empty recents tab and still finds three. In the recents row 🔥, 😀, 🦄
    // goes in and 😀, 🔥 comes out.
    const QList<Caso> casos{
        {"love on any tab", u"Gestos"_s, u"love"_s, {}, {u"😍"_s, u"🥰"_s, u"❤️"_s}},
        {"LOVE with blanks", u"Recentes"_s, u"  LOVE "_s, {}, {u"😍"_s, u"🥰"_s, u"❤️"_s}},
        {"a Japanese word", u"Expressões"_s, u"笑"_s, {}, {u"😀"_s, u"😊"_s, u"😂"_s}},
        {"recents in the set's order, foreign ones left out",
         u"Recentes"_s,
         {},
         {u"🔥"_s, u"😀"_s, u"🦄"_s},
         {u"😀"_s, u"🔥"_s}},
        {"nothing found", u"Objetos"_s, u"zzz"_s, {}, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        PainelEmojiMensagens::Entradas e;
        e.idioma = u"pt"_s;
        e.recentes = c.recentes;
        PainelEmojiMensagens p(e);
        EXPECT_EQ(p.aba(), u"Expressões") << "each opening starts on the faces";
        p.escolherAba(c.aba);
        p.busca()->setText(c.busca);
        EXPECT_EQ(p.visiveis(), c.esperado);
        EXPECT_EQ(p.findChild<QWidget*>(u"mensagens-emoji-nada"_s)->isVisibleTo(&p), c.esperado.isEmpty());
    }
    PainelEmojiMensagens::Entradas e;
    PainelEmojiMensagens gestos(e);
    gestos.escolherAba(u"Gestos"_s);
    EXPECT_EQ(gestos.visiveis().size(), 10);
    EXPECT_EQ(gestos.visiveis().first(), u"👍");
}

// destaque() is the highlighted index, or -1 for none. The steps build on one another: each starts
// where the one before left the highlight.
TEST(PainelEmoji, ArrowsMoveTheHighlightWithinTheGridAndEnterPicksIt) {
    QStringList escolhidos;
    PainelEmojiMensagens::Entradas e;
    e.aoEscolher = [&](const QString& emoji) { escolhidos << emoji; };
    PainelEmojiMensagens p(e);
    p.show();
    const QStringList caras = p.visiveis(); // twelve: two rows of six
    ASSERT_EQ(caras.size(), 12);
    // Nothing highlighted: Enter picks the first cell, an arrow highlights the first.
    QTest::keyClick(&p, Qt::Key_Return);
    EXPECT_EQ(escolhidos, QStringList{caras[0]});
    struct Passo {
        Qt::Key tecla;
        int destaque;
    };
    // Up from 1 would leave the grid and stops at 0. Down goes to 6, and from there 12 would be
    // past the end, so it stops at 11. Up from 10 gives 10 - 6 = 4, and Left ends on 3, the cell
    // Enter then picks.
    const QList<Passo> passos{
        {Qt::Key_Right, 0},  {Qt::Key_Right, 1}, {Qt::Key_Up, 0}, {Qt::Key_Down, 6}, {Qt::Key_Down, 11},
        {Qt::Key_Right, 11}, {Qt::Key_Left, 10}, {Qt::Key_Up, 4}, {Qt::Key_Left, 3},
    };
    for (const Passo& s : passos) {
        QTest::keyClick(&p, s.tecla);
        EXPECT_EQ(p.destaque(), s.destaque) << s.tecla;
    }
    QTest::keyClick(&p, Qt::Key_Enter);
    EXPECT_EQ(escolhidos.last(), caras[3]);
    // A search clears the highlight; an empty list ignores every key.
    p.busca()->setText(u"zzz"_s);
    EXPECT_EQ(p.destaque(), -1);
    QTest::keyClick(&p, Qt::Key_Right);
    QTest::keyClick(&p, Qt::Key_Return);
    EXPECT_EQ(p.destaque(), -1);
    // Still the two picks made before the search; neither key added one.
    EXPECT_EQ(escolhidos.size(), 2);
}

// The host's callback only records the emoji here, so the changed list has to come from the
// panel's own state.
TEST(PainelEmoji, AStarTogglesTheFavouriteAndTellsTheHost) {
    QStringList avisados;
    PainelEmojiMensagens::Entradas e;
    e.favoritos = {u"🔥"_s};
    e.aoFavoritar = [&](const QString& emoji) { avisados << emoji; };
    PainelEmojiMensagens p(e);
    p.escolherAba(u"Favoritos"_s);
    EXPECT_EQ(p.visiveis(), QStringList{u"🔥"_s});
    p._favoritar(u"😀"_s);
    // 😀 was marked second yet comes first, the same order these two have in the recents case
    // above.
    EXPECT_EQ(p.visiveis(), (QStringList{u"😀"_s, u"🔥"_s}));
    p._favoritar(u"🔥"_s);
    EXPECT_EQ(p.visiveis(), QStringList{u"😀"_s});
    // The callback gets the emoji alone, both when it is marked and when it is unmarked.
    EXPECT_EQ(avisados, (QStringList{u"😀"_s, u"🔥"_s}));
    const auto estrelas = p.findChildren<QToolButton*>(u"mensagens-emoji-estrela"_s);
    ASSERT_FALSE(estrelas.isEmpty());
    EXPECT_EQ(estrelas.first()->accessibleName(), u"Remover dos favoritos");
    // Without a handler there is no marking at all.
    PainelEmojiMensagens semMarca({});
    EXPECT_TRUE(semMarca.findChildren<QToolButton*>(u"mensagens-emoji-estrela"_s).isEmpty());
}
