#include "ui/mensagem/resposta_transmitida.h"

#include "apoio/captura.h"
#include "apoio/janela_de_teste.h"
#include "apoio/tarefa.h"
#include "core/base/relogio.h"
#include "main/objetos_da_janela.h"
#include "apoio/movimento_de_teste.h"
#include "core/app_state/servicos.h"
#include "plataforma/movimento_reduzido.h"
#include "ui/base/animacao.h"
#include "ui/base/tema.h"
#include "ui/mensagem/bloco_de_codigo.h"
#include "ui/mensagem/citacoes.h"
#include "ui/mensagem/coluna_de_pecas.h"
#include "ui/mensagem/formulas.h"
#include "ui/mensagem/lista_de_mensagens.h"
#include "ui/mensagem/mensagem_viva.h"
#include "ui/mensagem/markdown.h"
#include "ui/mensagem/selecao_segura.h"
#include "ui/mensagem/texto_rico.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

struct RespostaTransmitidaTeste : ::testing::Test {
    void SetUp() override {
        relogio::RelogioManual::instalar();
        apoio::refazerMovimentoReduzido();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    void TearDown() override {
        relogio::RelogioManual::desinstalar();
        apoio::refazerMovimentoReduzido();
    }
    static EntradasDoTrecho trecho(const QString& texto, bool transmitindo,
                                   const QString& id = u"m1:resposta"_s) {
        EntradasDoTrecho e;
        e.texto = texto;
        e.emTransmissao = transmitindo;
        e.idDoBloco = id;
        e.conversaId = u"c1"_s;
        return e;
    }
    static void avancar(qint64 ms) { relogio::RelogioManual::atual()->avancar(ms); }
    // Forty steps of 300 code units of `texto` sent to `r` a reveal tick apart, from its first 600:
    // a long answer whose reveal is far behind what came.
    static void transmitirLongeDoFim(RespostaTransmitida* r, const QString& texto,
                                     const std::function<EntradasDoTrecho(const QString&)>& entradas) {
        for (int i = 0; i < 40; ++i) {
            r->definir(entradas(texto.left(600 + i * 300)));
            avancar(30);
            QApplication::processEvents();
        }
    }
};

TEST(ProximoTamanhoDaTranscricao, StepTable) {
    const struct {
        qsizetype atual, alvo, esperado;
    } casos[] = {
        {0, 24, 1},   {0, 25, 3},   {0, 72, 3},   {0, 73, 7},      {0, 180, 7},
        {0, 181, 12}, {0, 360, 12}, {0, 361, 20}, {0, 720, 20},    {0, 721, 32},
        {9, 10, 10},  {12, 10, 10}, {10, 10, 10}, {0, 100000, 32}, {990, 1000, 991},
    };
    for (const auto& c : casos)
        EXPECT_EQ(proximoTamanhoDaTranscricao(c.atual, c.alvo), c.esperado) << c.atual << " -> " << c.alvo;
}

TEST(LimiteSeguro, NeverSplitsASurrogatePair) {
    const QString t = u"ab😀cd"_s; // the emoji is units 2 and 3
    EXPECT_EQ(limiteSeguroParaTeste(t, 3), 4);
    EXPECT_EQ(limiteSeguroParaTeste(t, 2), 2);
    EXPECT_EQ(limiteSeguroParaTeste(t, 4), 4);
    EXPECT_EQ(limiteSeguroParaTeste(t, -5), 0);
    EXPECT_EQ(limiteSeguroParaTeste(t, 99), t.size());
}

TEST_F(RespostaTransmitidaTeste, RevealsOnTheClockAndStopsWhenDone) {
    RespostaTransmitida r(trecho(u"Olá mundo"_s, true));
    EXPECT_EQ(r.visiveis(), 0);
    EXPECT_TRUE(r.revelando());
    avancar(30);
    EXPECT_EQ(r.visiveis(), 1);
    avancar(30 * 8);
    EXPECT_EQ(r.visiveis(), 9);
    // Nothing left: the timer goes on the next tick.
    avancar(30);
    EXPECT_FALSE(r.revelando());
    // More text arrives: a new timer reveals it.
    r.definir(trecho(u"Olá mundo, tudo bem?"_s, true));
    EXPECT_TRUE(r.revelando());
    avancar(30 * 30);
    EXPECT_EQ(r.visiveis(), r.textoEstavel().size());
}

TEST_F(RespostaTransmitidaTeste, LargeLagCatchesUpFast) {
    RespostaTransmitida r(trecho(QString(2000, u'x'), true));
    avancar(30);
    EXPECT_EQ(r.visiveis(), 32);
}

TEST_F(RespostaTransmitidaTeste, RevealStepStopsAfterEmojiNotInside) {
    // 24 units to go gives steps of one; the step that lands inside the emoji moves on.
    RespostaTransmitida r(trecho(u"a😀"_s, true));
    avancar(30);
    EXPECT_EQ(r.visiveis(), 1);
    avancar(30);
    EXPECT_EQ(r.visiveis(), 3);
}

TEST_F(RespostaTransmitidaTeste, ShownTextNeverShrinksWhileStreamingUnderOneIdentity) {
    const QString quinhentos = QString(500, u'a');
    RespostaTransmitida r(trecho(quinhentos, true));
    r.definir(trecho(quinhentos.left(480), true));
    EXPECT_EQ(r.textoEstavel().size(), 500);
    // A new identity shows the new text.
    r.definir(trecho(u"outro"_s, true, u"m2:resposta"_s));
    EXPECT_EQ(r.textoEstavel(), u"outro"_s);
    EXPECT_EQ(r.visiveis(), 0);
}

TEST_F(RespostaTransmitidaTeste, FinishedStretchTakesAShorterText) {
    // An edited block or withdrawn text must not leave the old words on screen.
    RespostaTransmitida r(trecho(QString(500, u'a'), true));
    r.definir(trecho(QString(480, u'b'), false));
    EXPECT_EQ(r.textoEstavel(), QString(480, u'b'));
    EXPECT_EQ(r.visiveis(), 480);
}

TEST_F(RespostaTransmitidaTeste, ReducedMotionShowsEverythingWithoutATimer) {
    servicos::movimentoReduzido().definir(true);
    RespostaTransmitida r(trecho(u"Tudo de uma vez"_s, true));
    EXPECT_FALSE(r.revelando());
    EXPECT_EQ(r.visiveis(), r.textoEstavel().size());
    EXPECT_EQ(relogio::RelogioManual::atual()->pendentes(), 0);

    // Switched on while revealing: the timer stops and the whole text shows.
    servicos::movimentoReduzido().definir(false);
    RespostaTransmitida s(trecho(u"Mais um texto"_s, true));
    avancar(30);
    ASSERT_TRUE(s.revelando());
    servicos::movimentoReduzido().definir(true);
    EXPECT_FALSE(s.revelando());
    EXPECT_EQ(s.visiveis(), s.textoEstavel().size());
}

TEST_F(RespostaTransmitidaTeste, EmptyStretchIsAOnePixelLine) {
    RespostaTransmitida r(trecho(QString(), false));
    EXPECT_FALSE(r.temConteudo());
    EXPECT_EQ(r.maximumHeight(), 1);
    EXPECT_TRUE(r.pedacos().isEmpty());
}

TEST_F(RespostaTransmitidaTeste, FinishedStretchIsBuiltOnceWhileItsInputsHold) {
    RespostaTransmitida r(trecho(u"# Título\n\nUm parágrafo."_s, false));
    const int montagens = r.montagens();
    const QList<VistaDoPedaco*> antes = r.pedacos();
    r.definir(trecho(u"# Título\n\nUm parágrafo."_s, false));
    EXPECT_EQ(r.montagens(), montagens);
    EXPECT_EQ(r.pedacos(), antes);
    // Another text of the same length under the same inputs is drawn.
    r.definir(trecho(u"# Título\n\nUm parágrafa."_s, false));
    EXPECT_EQ(r.montagens(), montagens + 1);
    EXPECT_EQ(r.textosDasVistas().join(QString()), u"# Título\n\nUm parágrafa."_s);
    // The theme is part of what it depends on.
    tema::aplicar(tema::Modo::escuro, 1.0);
    r.definir(trecho(u"# Título\n\nUm parágrafa."_s, false));
    EXPECT_EQ(r.montagens(), montagens + 2);
    tema::aplicar(tema::Modo::claro, 1.0);
}

TEST_F(RespostaTransmitidaTeste, AFinishedAnswersSourcesSectionBecomesChipsUnderWebSources) {
    const QString texto =
        u"O texto.\n\nSources: [Site A](https://www.a.example/x), [B](https://b.example/y)\n"_s;
    const auto textoMostrado = [](const RespostaTransmitida& r) {
        QString t;
        for (VistaDoPedaco* v : r.pedacos())
            t += v->texto();
        return t;
    };
    // While the answer streams, the section is still text.
    RespostaTransmitida r(trecho(texto, true));
    EXPECT_FALSE(r.bibliografia());

    r.definir(trecho(texto, false));
    auto* bib = qobject_cast<BibliografiaTextual*>(r.bibliografia());
    ASSERT_TRUE(bib);
    ASSERT_EQ(bib->chips().size(), 2);
    EXPECT_EQ(bib->chips().at(0)->findChild<QLabel*>(u"rotulo-da-citacao"_s)->text(), u"a.example"_s);
    bool titulo = false;
    for (QLabel* l : bib->findChildren<QLabel*>())
        titulo = titulo || l->text() == u"Fontes da internet"_s;
    EXPECT_TRUE(titulo);
    EXPECT_FALSE(textoMostrado(r).contains(u"Sources"_s));
    EXPECT_TRUE(textoMostrado(r).contains(u"O texto."_s));

    // Structured sources draw their own strip: the section then stays as written.
    EntradasDoTrecho comFontes = trecho(texto, false, u"m2:resposta"_s);
    comFontes.fontes = {WebSource{u"Um"_s, u"https://um.example/a"_s, {}, {}, {}, {}}};
    RespostaTransmitida outra(comFontes);
    EXPECT_FALSE(outra.bibliografia());
    EXPECT_TRUE(textoMostrado(outra).contains(u"Sources"_s));
}

// While an answer streams, a delta that comes between two reveal steps shows nothing new and
// builds nothing; the next step builds once and shows exactly the text it revealed, and the
// end of the answer builds again and shows it all.
TEST_F(RespostaTransmitidaTeste, ADeltaBetweenTwoRevealStepsBuildsNothing) {
    QString texto = u"Um começo de resposta."_s;
    RespostaTransmitida r(trecho(texto, true));
    avancar(30);
    const int montagens = r.montagens();
    const qsizetype visiveis = r.visiveis();
    ASSERT_GT(visiveis, 0);
    const auto desenhado = [&r] {
        QString d;
        for (VistaDoPedaco* v : r.pedacos())
            d += v->texto();
        return d;
    };
    for (int i = 0; i < 5; ++i) {
        texto += u" Mais uma frase."_s;
        r.definir(trecho(texto, true));
        EXPECT_EQ(r.montagens(), montagens) << i;
        EXPECT_EQ(r.visiveis(), visiveis);
        EXPECT_EQ(r.textoEstavel(), texto);
        EXPECT_EQ(desenhado(), texto.left(visiveis));
    }
    avancar(30);
    EXPECT_EQ(r.montagens(), montagens + 1);
    ASSERT_GT(r.visiveis(), visiveis);
    EXPECT_EQ(desenhado(), texto.left(r.visiveis()));
    // Another look (the dark theme) builds even without a step.
    EntradasDoTrecho escuro = trecho(texto, true);
    escuro.escuro = true;
    r.definir(escuro);
    EXPECT_EQ(r.montagens(), montagens + 2);
    r.definir(trecho(texto, false));
    EXPECT_EQ(r.montagens(), montagens + 3);
    EXPECT_EQ(r.visiveis(), texto.size());
    QApplication::processEvents();
    EXPECT_EQ(desenhado(), texto);
}

TEST_F(RespostaTransmitidaTeste, SettledPiecesAreTheSameWidgetsAcrossTicks) {
    servicos::movimentoReduzido().definir(true);
    // Past two views' worth, a piece settles a view's worth in.
    QString texto = QString(700, u'a') + u"\n\n"_s + QString(600, u'c');
    RespostaTransmitida r(trecho(texto, true));
    ASSERT_EQ(r.pedacos().size(), 2);
    QPointer<VistaDoPedaco> assentado = r.pedacos().first();
    EXPECT_EQ(assentado->chave(), u"assentado-0"_s);
    EXPECT_EQ(r.pedacos().last()->chave(), u"cauda"_s);
    for (int i = 0; i < 20; ++i) {
        texto += u" mais"_s;
        r.definir(trecho(texto, true));
        QApplication::processEvents();
        ASSERT_TRUE(assentado);
        EXPECT_EQ(r.pedacos().first(), assentado.data());
    }
}

// The live tail is one view drawn again in place on every reveal step, its text runs
// filled again rather than made anew, until a piece settles: then that view becomes the
// piece and a new view takes the tail. What it shows is always the revealed text past the
// settled pieces, drawn as a fresh drawing of that text would be, and its editable blocks
// count on from the settled pieces before it.
TEST_F(RespostaTransmitidaTeste, TheTailIsDrawnInPlaceOnEveryRevealStep) {
    const QString editavel = u"```text\nmesmo bloco\n```\n\n"_s;
    const QString inicio =
        u"Um parágrafo de abertura com **negrito**, longo o bastante. "_s.repeated(9) + u"\n\n"_s + editavel;
    // The first piece (a view's worth, the editable block in it) settles while the text after
    // it streams, before the code block comes.
    const QString texto =
        inicio + u"Depois do bloco, um texto que cresce devagar com [um link](https://a.example)."_s +
        u"\n\n"_s +
        u"Um texto corrido que segue, frase após frase, até passar do que uma vista mostra. "_s.repeated(7) +
        u"\n\n```cpp\nint x = 1;\nint y = 2;\nint z = x + y;\n```\n\n"_s + editavel + u"E o fim."_s;
    RespostaTransmitida r(trecho(texto, true));
    QPointer<VistaDoPedaco> cauda;
    QPointer<TextoRico> corrida;
    QPointer<BlocoDeCodigo> bloco;
    int passos = 0, mesmaCorrida = 0, caudasNovas = 0, mesmoBloco = 0, promovidas = 0;
    qsizetype assentadosAntes = 0;
    while (r.visiveis() < texto.size()) {
        avancar(30);
        ++passos;
        const QList<VistaDoPedaco*> pedacos = r.pedacos();
        ASSERT_FALSE(pedacos.isEmpty());
        VistaDoPedaco* ultima = pedacos.last();
        ASSERT_EQ(ultima->chave(), u"cauda"_s);
        // Only a step that settles a piece gives the tail a new view: the old one, drawn
        // already, is now that piece. A tail view is dropped instead only when the tail holds
        // a fence (its editable blocks count on from a piece not drawn yet).
        const qsizetype assentados = r.assentado().pedacos().size();
        if (cauda && ultima != cauda.data()) {
            EXPECT_NE(assentados, assentadosAntes) << "a new tail view at step " << passos;
            if (pedacos.contains(cauda.data())) {
                ++promovidas;
                EXPECT_EQ(pedacos.at(assentadosAntes), cauda.data()) << "step " << passos;
                EXPECT_EQ(cauda->chave(), u"assentado-%1"_s.arg(assentadosAntes)) << "step " << passos;
                // It draws the piece's text as a fresh drawing of that text does.
                EXPECT_EQ(cauda->texto(), r.assentado().pedacos().at(assentadosAntes));
                VistaDoPedaco fresca(cauda->texto(), u"assentado"_s, {}, r.entradas());
                EXPECT_EQ(cauda->markdown()->textoSimples(), fresca.markdown()->textoSimples());
                EXPECT_EQ(cauda->markdown()->links().size(), fresca.markdown()->links().size());
            } else {
                ++caudasNovas;
                EXPECT_TRUE(ultima->texto().contains(u"```"_s)) << "a new tail view at step " << passos;
            }
        }
        assentadosAntes = assentados;
        cauda = ultima;
        // Settled pieces and tail spell the revealed text.
        QString desenhado;
        for (VistaDoPedaco* v : pedacos)
            desenhado += v->texto();
        ASSERT_EQ(desenhado, texto.left(r.visiveis()));
        // The tail shows what a fresh drawing of its text shows.
        VistaDoPedaco nova(ultima->texto(), u"cauda"_s, {}, r.entradas());
        EXPECT_EQ(ultima->markdown()->textoSimples(), nova.markdown()->textoSimples());
        EXPECT_EQ(ultima->markdown()->links().size(), nova.markdown()->links().size());
        // A plain code block growing in the tail stays the same block.
        if (BlocoDeCodigo* b = ultima->findChild<BlocoDeCodigo*>(); b && !b->codigo().isEmpty()) {
            if (bloco && b == bloco.data()) ++mesmoBloco;
            bloco = b;
        }
        const QList<TextoRico*> corridas = ultima->markdown()->textos();
        if (!corridas.isEmpty()) {
            if (corrida && corridas.first() == corrida.data()) ++mesmaCorrida;
            corrida = corridas.first();
        }
    }
    EXPECT_GT(passos, 20);
    EXPECT_LE(caudasNovas, 1);
    EXPECT_GE(promovidas, 1);
    EXPECT_GT(mesmoBloco, 5);
    // Most steps filled the run already there.
    EXPECT_GT(mesmaCorrida, passos / 2);
    ASSERT_GE(r.assentado().pedacos().size(), 1);
    // The tail's editable block follows the identical one settled before it.
    QStringList chaves;
    for (QWidget* w : r.findChildren<QWidget*>())
        if (w->objectName().startsWith(u"texto-editavel:"_s)) chaves.append(w->objectName());
    chaves.sort();
    EXPECT_EQ(chaves, (QStringList{u"texto-editavel:m1:resposta:0"_s, u"texto-editavel:m1:resposta:1"_s}));
}

// A tail view that becomes a settled piece stays in the widget it was drawn in: moved into
// another it would be taken off the screen, styled again with all its children and shown
// again on every piece that settles. The pieces still sit one below the other, in order,
// and spell the revealed text.
TEST_F(RespostaTransmitidaTeste, APieceSettledFromTheTailIsNeverMovedToAnotherWidget) {
    const QString texto =
        u"Um parágrafo de texto corrido, longo o bastante para quebrar em mais de uma linha na "
        "coluna da conversa, frase após frase.\n\n- um item\n- outro item\n\n"_s.repeated(12)
            .trimmed();
    for (const bool escuro : {false, true}) {
        SCOPED_TRACE(escuro ? "dark" : "light");
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        QWidget janela;
        janela.setObjectName(u"janela"_s);
        janela.setStyleSheet(u"#janela { background: %1; }"_s.arg(tema::css(tema::atual().cores().fundo)));
        auto* l = new QVBoxLayout(&janela);
        EntradasDoTrecho e = trecho(texto, true);
        e.escuro = escuro;
        auto* r = new RespostaTransmitida(e);
        l->addWidget(r, 0, Qt::AlignTop);
        janela.resize(600, 1700);
        janela.show();
        QHash<VistaDoPedaco*, QWidget*> paiInicial;
        QList<QPointer<VistaDoPedaco>> vistas;
        QPointer<VistaDoPedaco> cauda;
        int promovidas = 0, passos = 0;
        while (r->visiveis() < texto.size() && passos < 3000) {
            avancar(30);
            QApplication::processEvents();
            ++passos;
            const QList<VistaDoPedaco*> pedacos = r->pedacos();
            ASSERT_FALSE(pedacos.isEmpty());
            for (VistaDoPedaco* v : pedacos)
                if (!paiInicial.contains(v)) {
                    paiInicial.insert(v, v->parentWidget());
                    vistas.append(v);
                }
            for (const QPointer<VistaDoPedaco>& v : std::as_const(vistas))
                if (v) ASSERT_EQ(v->parentWidget(), paiInicial.value(v.data())) << v->chave().toStdString();
            if (cauda && pedacos.contains(cauda.data()) && cauda.data() != pedacos.last()) ++promovidas;
            cauda = pedacos.last();
            QString desenhado;
            int y = -1;
            for (VistaDoPedaco* v : pedacos) {
                desenhado += v->texto();
                const int topo = v->mapTo(r, QPoint(0, 0)).y();
                ASSERT_GT(topo, y) << "step " << passos << ": piece " << v->chave().toStdString()
                                   << " out of order";
                y = topo;
            }
            ASSERT_EQ(desenhado, texto.left(r->visiveis()));
        }
        EXPECT_EQ(r->visiveis(), texto.size());
        EXPECT_GE(promovidas, 2);
        apoio::salvarCaptura(&janela, u"resposta_transmitida_pedacos_assentados_%1"_s.arg(escuro ? u"escuro"_s
                                                                                                 : u"claro"_s));
    }
}

// A reveal step of a long answer places the tail and the pieces it settles, never the
// pieces settled before it: the column's cost per step stays flat as the answer grows.
TEST_F(RespostaTransmitidaTeste, ARevealStepPlacesOnlyTheTailAndWhatItSettles) {
    const QString texto =
        u"Um parágrafo de texto corrido, longo o bastante para quebrar em mais de uma linha na "
        "coluna da conversa, frase após frase.\n\n"_s.repeated(60)
            .trimmed();
    QWidget janela;
    auto* l = new QVBoxLayout(&janela);
    auto* r = new RespostaTransmitida(trecho(texto, true));
    l->addWidget(r, 0, Qt::AlignTop);
    janela.resize(600, 3000);
    janela.show();
    QApplication::processEvents();
    int passos = 0, maximo = 0;
    while (r->visiveis() < texto.size() && passos < 4000) {
        const int antes = r->quadros()->coluna()->colocacoes();
        avancar(30);
        QApplication::processEvents();
        ++passos;
        maximo = qMax(maximo, r->quadros()->coluna()->colocacoes() - antes);
    }
    ASSERT_EQ(r->visiveis(), texto.size());
    ASSERT_GT(r->pedacos().size(), 10);
    // The tail, the piece it becomes and the new tail below it, not the ten pieces above.
    EXPECT_LE(maximo, 6);
    // Still one under another, in order, with the text whole.
    QString desenhado;
    int y = -1;
    for (VistaDoPedaco* v : r->pedacos()) {
        desenhado += v->texto();
        const int topo = v->mapTo(r, QPoint(0, 0)).y();
        EXPECT_GE(topo, y);
        y = topo + v->height();
    }
    EXPECT_EQ(desenhado, texto.left(r->visiveis()));
}

// Deltas keep coming while the reveal runs: once a long answer has many pieces, a reveal step
// or a delta looks again only at the tail, the piece it settles and their neighbours, however
// many pieces are above them, and the pieces stay one under another with the text whole.
TEST_F(RespostaTransmitidaTeste, AStepOfALongAnswerTouchesOnlyTheNewPiecesAndTheirNeighbours) {
    const QString texto =
        u"Um parágrafo de texto corrido, longo o bastante para quebrar em mais de uma linha na "
        "coluna da conversa, frase após frase.\n\n"_s.repeated(150)
            .trimmed();
    QWidget janela;
    auto* l = new QVBoxLayout(&janela);
    auto* r = new RespostaTransmitida(trecho(texto.left(70), true));
    l->addWidget(r, 0, Qt::AlignTop);
    janela.resize(600, 3000);
    janela.show();
    QApplication::processEvents();
    qsizetype recebido = 70;
    int passos = 0;
    qint64 maximo = 0;
    while (r->visiveis() < texto.size() && passos < 8000) {
        const qint64 antes = r->quadros()->tocadas();
        if (recebido < texto.size()) {
            recebido = qMin(texto.size(), recebido + 70);
            r->definir(trecho(texto.left(recebido), true));
        }
        avancar(30);
        QApplication::processEvents();
        ++passos;
        if (r->pedacos().size() > 12) maximo = qMax(maximo, r->quadros()->tocadas() - antes);
    }
    ASSERT_EQ(r->visiveis(), texto.size());
    ASSERT_GT(r->pedacos().size(), 25);
    // The tail and the piece above it, twice at most (the delta and the step), not the
    // pieces above.
    EXPECT_LE(maximo, 8);
    QString desenhado;
    int y = -1;
    for (VistaDoPedaco* v : r->pedacos()) {
        desenhado += v->texto();
        const int topo = v->mapTo(r, QPoint(0, 0)).y();
        EXPECT_GE(topo, y);
        y = topo + v->height();
    }
    EXPECT_EQ(desenhado, texto);
}

// A reveal step is laid out whole in the event that made it: by the time the loop could
// paint a frame, every text of the stretch is as tall as its text asks and the answer's row
// in the message list is as tall as its content, so no frame shows a step halfway (the text
// grown, its row not yet). Steps that settle pieces are among them.
// A streaming answer in a box of its own in a list kept at its end (the scroll bar there from
// the start, so the rows keep one width), starting from `inicio`.
struct PaginaDeUmaResposta {
    ListaDeMensagens lista;
    RespostaTransmitida* r = nullptr;
    // The view follows the end until the person scrolls up.
    bool preso = true;
    explicit PaginaDeUmaResposta(const QString& inicio) {
        lista.definirEspacamento(0);
        lista.definirEstimativa([](int, int) { return 100; });
        lista.definirPresoAoFim([this] { return preso; });
        lista.definirConstrutor([this, inicio](int) {
            auto* corpo = new QWidget;
            auto* coluna = new QVBoxLayout(corpo);
            coluna->setContentsMargins(0, 0, 0, 0);
            r = new RespostaTransmitida(RespostaTransmitidaTeste::trecho(inicio, true));
            coluna->addWidget(r);
            auto* viva = new MensagemViva(u"m1"_s, corpo);
            viva->construir(u"1"_s, [] {});
            return viva;
        });
        lista.definirChaves({u"m1"_s});
        lista.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        lista.resize(600, 400);
        lista.show();
        QApplication::processEvents();
    }
};

TEST_F(RespostaTransmitidaTeste, ARevealStepIsLaidOutWholeBeforeItsFrame) {
    apoio::refazerObjetosDaJanela();
    const QString texto =
        QString(u"Um parágrafo de texto corrido, longo o bastante para quebrar em mais de uma linha na "
                "coluna da conversa, frase após frase.\n\n- um item\n- outro item\n\n"_s)
            .repeated(14)
            .trimmed();
    RespostaTransmitida* r = nullptr;
    {
        ListaDeMensagens lista;
        lista.definirEspacamento(0);
        lista.definirEstimativa([](int, int) { return 100; });
        lista.definirPresoAoFim([] { return true; });
        lista.definirConstrutor([&](int) {
            auto* corpo = new QWidget;
            auto* coluna = new QVBoxLayout(corpo);
            coluna->setContentsMargins(0, 0, 0, 0);
            r = new RespostaTransmitida(trecho(texto, true));
            coluna->addWidget(r);
            auto* viva = new MensagemViva(u"m1"_s, corpo);
            viva->construir(u"1"_s, [] {});
            return viva;
        });
        lista.definirChaves({u"m1"_s});
        lista.resize(600, 400);
        lista.show();
        QApplication::processEvents();
        ASSERT_TRUE(r);
        MensagemViva* linha = lista.linha(u"m1"_s);
        ASSERT_TRUE(linha);
        int passos = 0, cresceu = 0;
        while (r->visiveis() < texto.size() && passos < 2000) {
            const int antes = linha->height();
            // The tick runs here, then the list's layout pass it asked for in this turn of the
            // loop; the frame (a low-priority request to the window) is not painted before the
            // checks.
            avancar(30);
            QCoreApplication::sendPostedEvents(&lista, QEvent::MetaCall);
            ++passos;
            ASSERT_EQ(linha->height(), linha->heightForWidth(linha->width())) << "step " << passos;
            for (TextoRico* t : r->findChildren<TextoRico*>())
                if (t->isVisibleTo(r))
                    ASSERT_EQ(t->height(), t->heightForWidth(t->width())) << "step " << passos;
            if (linha->height() > antes) ++cresceu;
            QApplication::processEvents();
        }
        EXPECT_EQ(r->visiveis(), texto.size());
        EXPECT_GT(r->assentado().pedacos().size(), 1);
        EXPECT_GT(cresceu, 5);
    }
    apoio::refazerObjetosDaJanela();
}

// A code block the reveal makes and grows in the tail is laid out inside before the frame too:
// its header and body are where they end up once the step's pass is over, and nothing the loop
// does before the next step moves any widget of the row (a frame painted then would show the
// block halfway).
TEST_F(RespostaTransmitidaTeste, ACodeBlockGrowingInTheTailIsLaidOutWholeBeforeItsFrame) {
    apoio::refazerObjetosDaJanela();
    const QString texto =
        QString(u"Um parágrafo antes do código, frase após frase.\n\n```cpp\nint soma(int a, int b) {\n"
                "    return a + b;\n}\nint dobro(int a) {\n    return 2 * a;\n}\n```\n\n"_s)
            .repeated(12)
            .trimmed();
    {
        PaginaDeUmaResposta p(texto);
        RespostaTransmitida* r = p.r;
        ASSERT_TRUE(r);
        MensagemViva* linha = p.lista.linha(u"m1"_s);
        ASSERT_TRUE(linha);
        int passos = 0, blocos = 0;
        while (r->visiveis() < texto.size() && passos < 2000) {
            avancar(30);
            QCoreApplication::sendPostedEvents(&p.lista, QEvent::MetaCall);
            ++passos;
            ASSERT_EQ(linha->height(), linha->heightForWidth(linha->width())) << "step " << passos;
            QHash<QWidget*, QRect> lugares;
            for (QWidget* w : linha->findChildren<QWidget*>())
                lugares.insert(w, w->geometry());
            QApplication::processEvents();
            for (QWidget* w : linha->findChildren<QWidget*>())
                if (w->isVisibleTo(linha) && lugares.contains(w))
                    ASSERT_EQ(w->geometry(), lugares.value(w))
                        << w->metaObject()->className() << " moved after the pass, step " << passos;
            blocos = int(r->findChildren<BlocoDeCodigo*>().size());
        }
        EXPECT_EQ(r->visiveis(), texto.size());
        EXPECT_GE(blocos, 12);
    }
    apoio::refazerObjetosDaJanela();
}

// However many deltas and reveal steps arrive in one turn of the event loop, the list lays its
// rows out once in it, before its frame, and the row is then as tall as its content. Layout
// requests the widgets post on their own afterwards find nothing to change and cost no pass.
TEST_F(RespostaTransmitidaTeste, ManyChangesInOneTurnOfTheLoopAreLaidOutOnce) {
    apoio::refazerObjetosDaJanela();
    const QString texto =
        QString(u"Um parágrafo de texto corrido, longo o bastante para quebrar em mais de uma linha na "
                "coluna da conversa, frase após frase.\n\n"_s)
            .repeated(12)
            .trimmed();
    RespostaTransmitida* r = nullptr;
    {
        ListaDeMensagens lista;
        lista.definirEspacamento(0);
        lista.definirEstimativa([](int, int) { return 100; });
        lista.definirPresoAoFim([] { return true; });
        lista.definirConstrutor([&](int) {
            r = new RespostaTransmitida(trecho(texto.left(20), true));
            auto* viva = new MensagemViva(u"m1"_s, r);
            viva->construir(u"1"_s, [] {});
            return viva;
        });
        lista.definirChaves({u"m1"_s});
        // The scroll bar that appears as the row outgrows the view would give the rows another
        // width, and another width is laid out again: it is there from the start.
        lista.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        lista.resize(600, 400);
        lista.show();
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
        ASSERT_TRUE(r);
        MensagemViva* linha = lista.linha(u"m1"_s);
        ASSERT_TRUE(linha);
        for (int volta = 0; volta < 3; ++volta) {
            SCOPED_TRACE(volta);
            const int antes = lista.disposicoes();
            const int alturaAntes = linha->height();
            // Twenty deltas and as many reveal steps, all before the loop turns.
            for (int i = 0; i < 20; ++i) {
                r->definir(trecho(texto.left(20 + (volta * 20 + i + 1) * 40), true));
                avancar(30);
            }
            EXPECT_EQ(lista.disposicoes(), antes) << "laid out before the turn of the loop";
            QCoreApplication::sendPostedEvents(&lista, QEvent::MetaCall);
            EXPECT_EQ(lista.disposicoes(), antes + 1);
            EXPECT_GT(linha->height(), alturaAntes);
            EXPECT_EQ(linha->height(), linha->heightForWidth(linha->width()));
            for (int i = 0; i < 6; ++i)
                QApplication::processEvents();
            EXPECT_EQ(lista.disposicoes(), antes + 1);
        }
    }
    apoio::refazerObjetosDaJanela();
}

// A question and a streaming answer in a list kept at its end, on screen, the answer's first
// 40 code units shown and faded in: what the window shows can be compared with a fresh drawing.
struct RespostaNaLista {
    ListaDeMensagens lista;
    RespostaTransmitida* r = nullptr;
    QScreen* tela = nullptr;

    explicit RespostaNaLista(const QString& texto, int altura = 360) {
        lista.definirFundo(QColor(Qt::white));
        lista.definirEspacamento(8);
        lista.definirMargens(QMargins(12, 12, 12, 12));
        lista.definirEstimativa([](int, int) { return 60; });
        lista.definirPresoAoFim([] { return true; });
        lista.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        lista.definirConstrutor([this, texto](int i) {
            QWidget* conteudo = nullptr;
            if (i == 1) {
                r = new RespostaTransmitida(RespostaTransmitidaTeste::trecho(texto.left(40), true));
                conteudo = r;
            } else {
                conteudo = new QLabel(u"Uma pergunta de quem escreve."_s);
            }
            auto* viva = new MensagemViva(i == 1 ? u"m1"_s : u"p1"_s, conteudo);
            viva->construir(u"1"_s, [] {});
            return viva;
        });
        lista.definirChaves({u"p1"_s, u"m1"_s});
        lista.resize(520, altura);
        lista.show();
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
        tela = lista.screen();
        if (!r) return;
        // The first step shows text and fades the stretch in: compared once the fade is over.
        RespostaTransmitidaTeste::avancar(30);
        RespostaTransmitidaTeste::avancar(resposta_transmitida::esmaecerMs + 2 * AnimacaoNoRelogio::kQuadroMs);
        QApplication::processEvents();
    }
    // One reveal step after the answer's text became `n` code units of `texto`.
    void passo(const QString& texto, qsizetype n) {
        r->definir(RespostaTransmitidaTeste::trecho(texto.left(qMin(n, texto.size())), true));
        RespostaTransmitidaTeste::avancar(30);
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    // What the window shows is, pixel for pixel, what drawing it afresh gives (both saved when not).
    ::testing::AssertionResult comoDoZero(const QString& nome) {
        const QImage naTela = tela->grabWindow(lista.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage doZero = lista.grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (naTela == doZero) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the window differs from a fresh drawing at " << r->visiveis() << " code units shown ("
               << apoio::salvarCaptura(naTela, nome + u"-na-tela"_s).toStdString() << ", "
               << apoio::salvarCaptura(doZero, nome + u"-do-zero"_s).toStdString() << ")";
    }
};

// The answer both tests below stream: headings, paragraphs and lists, settling a piece every
// few steps.
QString textoQueAssenta() {
    return QString(u"## Seção\n\nUm parágrafo de texto corrido, longo o bastante para quebrar em mais de uma "
                   "linha na coluna da conversa, frase após frase.\n\n- um item\n- outro item\n\n"_s)
        .repeated(30)
        .trimmed();
}

// While an answer streams in a list kept at its end, only what changed is painted: the rows
// that move with the end are moved with their pixels, and the grown text paints only its new
// part. What the window shows must still be, pixel for pixel, what drawing it afresh gives.
TEST_F(RespostaTransmitidaTeste, WhatTheWindowShowsWhileStreamingIsAFreshDrawing) {
    apoio::refazerObjetosDaJanela();
    const QString texto = textoQueAssenta();
    {
        RespostaNaLista na(texto);
        ASSERT_TRUE(na.r);
        ASSERT_TRUE(na.tela);
        RespostaTransmitida* r = na.r;
        ASSERT_FALSE(r->graphicsEffect());
        int comparados = 0, rolou = 0;
        int valorAntes = na.lista.verticalScrollBar()->value();
        for (qsizetype n = 40; r->visiveis() < texto.size(); n += 25) {
            na.passo(texto, n);
            if (na.lista.verticalScrollBar()->value() != valorAntes) ++rolou;
            valorAntes = na.lista.verticalScrollBar()->value();
            if (n % 150 != 40 % 150) continue;
            ASSERT_TRUE(na.comoDoZero(u"transmitindo"_s));
            ++comparados;
        }
        EXPECT_GT(comparados, 5);
        EXPECT_GT(rolou, 5) << "the view never followed the growing answer";
    }
    apoio::refazerObjetosDaJanela();
}

// The paint events of the widgets inside each piece view, by the piece's key, and at every
// frame of the window whether the answer's column was as tall as the pieces placed in it.
struct PinturasDosPedacos : QObject {
    QWidget* janela = nullptr;
    RespostaTransmitida* r = nullptr;
    QHash<QString, int> pinturas;
    // What was painted inside each piece view, in its coordinates.
    QHash<QString, QRegion> areas;
    int quadrosCurtos = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::UpdateRequest && o == janela) {
            const QList<VistaDoPedaco*> pedacos = r->pedacos();
            if (!pedacos.isEmpty() && r->quadros()->height() < pedacos.last()->geometry().bottom() + 1)
                ++quadrosCurtos;
        }
        if (e->type() != QEvent::Paint || !o->isWidgetType()) return false;
        for (QWidget* w = static_cast<QWidget*>(o); w; w = w->parentWidget())
            if (auto* v = qobject_cast<VistaDoPedaco*>(w)) {
                ++pinturas[v->chave()];
                areas[v->chave()] +=
                    static_cast<QPaintEvent*>(e)->region().translated(static_cast<QWidget*>(o)->mapTo(v, QPoint()));
                break;
            }
        return false;
    }
};

// A reveal step that settles a piece gives the piece above the tail its space below, and the
// list kept at the end moves the rows with their pixels all the same: the pieces settled before
// that step are not painted again (only the one that settles and the tail are), the one that
// settles only below its start (the tail's view it was keeps what it drew of it), the frame
// shows the answer's column as tall as its pieces at once, and the window is what a fresh
// drawing of it gives.
TEST_F(RespostaTransmitidaTeste, AStepThatSettlesAPieceRepaintsNoPieceSettledBefore) {
    apoio::refazerObjetosDaJanela();
    const QString texto = textoQueAssenta();
    {
        // Tall enough for settled pieces (a view's worth each) to stay in sight above the tail.
        RespostaNaLista na(texto, 2400);
        ASSERT_TRUE(na.r);
        ASSERT_TRUE(na.tela);
        RespostaTransmitida* r = na.r;
        PinturasDosPedacos pinturas;
        pinturas.janela = &na.lista;
        pinturas.r = r;
        qApp->installEventFilter(&pinturas);
        struct Retirar {
            QObject* filtro;
            ~Retirar() { qApp->removeEventFilter(filtro); }
        } retirar{&pinturas};
        int assentamentos = 0;
        int aVista = 0;
        for (qsizetype n = 40; r->visiveis() < texto.size(); n += 25) {
            QList<VistaDoPedaco*> assentados = r->pedacos();
            assentados.removeIf([](const VistaDoPedaco* v) { return v->chave() == u"cauda"; });
            pinturas.pinturas.clear();
            pinturas.areas.clear();
            na.passo(texto, n);
            ASSERT_EQ(pinturas.quadrosCurtos, 0) << "a frame showed the column shorter than its pieces at "
                                                 << r->visiveis() << " code units shown";
            if (r->pedacos().size() == assentados.size() + 1) continue;
            ++assentamentos;
            for (VistaDoPedaco* v : r->pedacos()) {
                if (v->chave() == u"cauda" || assentados.contains(v)) continue;
                EXPECT_FALSE(pinturas.areas.value(v->chave()).intersects(QRect(0, 0, v->width(), 8)))
                    << v->chave().toStdString() << " settled at " << r->visiveis()
                    << " code units shown and was painted again from its top";
            }
            for (VistaDoPedaco* v : std::as_const(assentados)) {
                const QRect naVista(v->mapTo(na.lista.viewport(), QPoint(0, 0)), v->size());
                if (!naVista.intersects(na.lista.viewport()->rect())) continue;
                ++aVista;
                EXPECT_EQ(pinturas.pinturas.value(v->chave()), 0)
                    << v->chave().toStdString() << " painted again at " << r->visiveis() << " code units shown";
            }
            ASSERT_TRUE(na.comoDoZero(u"assentando"_s));
        }
        EXPECT_GT(assentamentos, 5);
        EXPECT_GT(aVista, 10) << "too few settled pieces were in sight as others settled";
    }
    apoio::refazerObjetosDaJanela();
}

// A long answer streamed faster than the reveal shows it, then finished: the pieces already
// drawn are the same widgets afterwards, the event that ended it builds only the last piece
// (the others keep a space while nothing shows them), and once every piece is asked for the
// whole text is drawn, in order, once.
TEST_F(RespostaTransmitidaTeste, TheEndOfAnAnswerKeepsItsPiecesAndBuildsOnlyTheLastUntilTheRestIsAskedFor) {
    QString texto;
    for (int i = 0; texto.size() < 60'000; ++i)
        texto +=
            u"## Seção %1\n\nUm parágrafo com **negrito** e `código`, frase após frase.\n\n"
            "- um item\n- outro item\n\n```cpp\nint soma(int a, int b) { return a + b; }\n```\n\n"_s.arg(i);
    texto = texto.trimmed();
    RespostaTransmitida r(trecho(texto.left(70), true));
    for (qsizetype n = 70; n < texto.size(); n += 140) {
        r.definir(trecho(texto.left(n), true));
        avancar(30);
    }
    // The reveal lags far behind: most of the text is not shown yet.
    ASSERT_LT(r.visiveis(), texto.size() / 2);
    QList<QPointer<VistaDoPedaco>> antes;
    for (VistaDoPedaco* v : r.pedacos())
        if (v->chave().startsWith(u"assentado-"_s)) antes.append(v);
    ASSERT_FALSE(antes.isEmpty()) << "nothing settled while streaming";

    const int construidasAntes = r.quadros()->construidas();
    r.definir(trecho(texto, false));
    EXPECT_EQ(r.visiveis(), texto.size());
    EXPECT_FALSE(r.revelando());
    const int pedacos = int(r.textosDasVistas().size());
    ASSERT_EQ(r.textosDasVistas().join(QString()), texto);
    ASSERT_GT(pedacos, antes.size() + 2);
    const QList<VistaDoPedaco*> logo = r.pedacos();
    ASSERT_EQ(logo.size(), antes.size() + 1);
    for (int i = 0; i < antes.size(); ++i) {
        ASSERT_TRUE(antes.at(i)) << "settled piece " << i << " was deleted";
        EXPECT_EQ(logo.at(i), antes.at(i).data()) << "settled piece " << i << " was built again";
    }
    EXPECT_EQ(r.quadros()->construidas(), construidasAntes + 1);
    EXPECT_EQ(r.quadros()->quadros().constLast().data(), logo.constLast());
    EXPECT_EQ(r.quadros()->reservados(), pedacos - antes.size() - 1);
    // Unseen, nothing more is built.
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
    EXPECT_EQ(r.quadros()->construidas(), construidasAntes + 1);

    r.quadros()->construirTodos();
    const QList<VistaDoPedaco*> fim = r.pedacos();
    ASSERT_EQ(fim.size(), pedacos);
    EXPECT_EQ(r.quadros()->reservados(), 0);
    EXPECT_EQ(r.quadros()->construidas(), construidasAntes + pedacos - antes.size());
    QString desenhado;
    for (VistaDoPedaco* v : fim) {
        EXPECT_TRUE(v->isVisibleTo(&r));
        desenhado += v->texto();
    }
    EXPECT_EQ(desenhado, texto);
    for (int i = 0; i < antes.size(); ++i)
        EXPECT_EQ(fim.at(i), antes.at(i).data());
}

// A column of 40 texts of 500 characters in a 400-pixel scroll area, each view costing 3 ms
// on the clock: only what comes near the view is built, a slice of the loop at a time, and
// the view in sight keeps its place while spaces above it become views of another height.
struct ColunaRolavel {
    QScrollArea area;
    MarkdownEmQuadros* q = new MarkdownEmQuadros;
    QStringList textos;
    // Views are taller than their space by this much.
    int acrescimo = 0;
    // What building a view costs on the clock.
    int custoMs = 3;
    QList<int> feitas;
    explicit ColunaRolavel(int acrescimo_) : acrescimo(acrescimo_) {
        area.setWidgetResizable(true);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area.setWidget(q);
        area.resize(600, 400);
        for (int i = 0; i < 40; ++i)
            textos.append(u"texto %1 "_s.arg(i, 2, 10, QChar(u'0')).repeated(50));
    }
    MarkdownEmQuadros::Fabrica fabrica() {
        return [this](int i, QWidget* pai) {
            feitas.append(i);
            relogio::RelogioManual::atual()->avancar(custoMs);
            auto* w = new QLabel(QString::number(i), pai);
            w->setFixedHeight(resposta_transmitida::alturaEstimada(textos.at(i), q->width(), q->fontMetrics()) +
                              acrescimo);
            return w;
        };
    }
    QScrollBar* barra() { return area.verticalScrollBar(); }
    // Where each text's view or space sits in the column, top to bottom.
    QList<QRect> lugares() const {
        QList<QRect> r;
        for (QWidget* w : q->findChildren<QWidget*>())
            if (w->isVisibleTo(q) && (qobject_cast<QLabel*>(w) || w->metaObject() == &QWidget::staticMetaObject) &&
                w->layout() == nullptr)
                r.append(QRect(w->mapTo(q, QPoint(0, 0)), w->size()));
        std::sort(r.begin(), r.end(), [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
        return r;
    }
    QRect vista() const {
        const QWidget* v = area.viewport();
        return QRect(q->mapFromGlobal(v->mapToGlobal(QPoint(0, 0))), v->size());
    }
};

TEST_F(RespostaTransmitidaTeste, OnlyTheViewsNearTheViewAreBuiltASliceAtATime) {
    ColunaRolavel c(0);
    c.area.show();
    c.q->definir(c.textos, QList<QWidget*>(40, nullptr), c.fabrica());
    // At once, in order: the last views, as many as fill the view; the others wait for it.
    const int noAto = int(c.feitas.size());
    ASSERT_GE(noAto, 1);
    int altura = 0;
    for (int i = 0; i < noAto; ++i) {
        EXPECT_EQ(c.feitas.at(i), 40 - noAto + i);
        if (i > 0) altura += c.q->quadros().at(40 - noAto + i)->height();
    }
    EXPECT_LT(altura, c.area.viewport()->height());
    EXPECT_EQ(c.q->reservados(), 40 - noAto);
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    c.barra()->setValue(c.barra()->maximum());
    // Each turn of the loop builds what fits in 8 ms (three views of 3 ms), the lowest first.
    QList<int> porTurno;
    for (int i = 0; i < 20; ++i) {
        const qsizetype antes = c.feitas.size();
        QApplication::processEvents();
        porTurno.append(int(c.feitas.size() - antes));
    }
    for (int n : porTurno)
        EXPECT_LE(n, 3);
    const QList<int> aos = c.feitas.mid(noAto);
    QList<int> decrescente = aos;
    std::sort(decrescente.begin(), decrescente.end(), std::greater<int>());
    EXPECT_EQ(aos, decrescente);
    // Built are exactly the views within reach of the view (the estimate was right, so none
    // moved out of it), and no space is left in sight.
    EXPECT_EQ(c.q->reservasAVista(), 0);
    const QRect perto = c.vista().adjusted(0, -resposta_transmitida::alcanceDasReservas, 0,
                                           resposta_transmitida::alcanceDasReservas);
    int aoAlcance = 0;
    for (const QRect& l : c.lugares())
        if (l.intersects(perto)) ++aoAlcance;
    EXPECT_EQ(c.feitas.size(), aoAlcance);
    EXPECT_EQ(c.q->quantos(), aoAlcance);
    EXPECT_LT(aoAlcance, 20);
    EXPECT_EQ(c.barra()->value(), c.barra()->maximum());
}

TEST_F(RespostaTransmitidaTeste, SpacesAboveTheViewBecomeViewsWithoutMovingWhatIsInSightAndEndAsAWholeColumn) {
    ColunaRolavel c(37);
    c.area.show();
    c.q->definir(c.textos, QList<QWidget*>(40, nullptr), c.fabrica());
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    c.barra()->setValue(c.barra()->maximum());
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    ASSERT_GT(c.q->reservados(), 0);

    // Scrolled up step by step: a view in sight moves by the step and no more, however much
    // taller than their spaces the views built above it are.
    int passos = 0;
    while (c.barra()->value() > 0 && passos < 200) {
        ++passos;
        QLabel* ancora = nullptr;
        for (QLabel* l : c.q->findChildren<QLabel*>())
            if (QRect(l->mapTo(c.q, QPoint(0, 0)), l->size()).intersects(c.vista()) &&
                (!ancora || l->mapTo(c.q, QPoint(0, 0)).y() < ancora->mapTo(c.q, QPoint(0, 0)).y()))
                ancora = l;
        ASSERT_TRUE(ancora);
        const int antes = c.area.viewport()->mapFromGlobal(ancora->mapToGlobal(QPoint(0, 0))).y();
        const int passo = qMin(150, c.barra()->value());
        c.barra()->setValue(c.barra()->value() - passo);
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
        EXPECT_EQ(c.area.viewport()->mapFromGlobal(ancora->mapToGlobal(QPoint(0, 0))).y(), antes + passo)
            << "step " << passos;
        EXPECT_EQ(c.q->reservasAVista(), 0) << "step " << passos;
    }
    EXPECT_EQ(c.barra()->value(), 0);
    EXPECT_EQ(c.q->reservados(), 0);
    EXPECT_EQ(c.q->quantos(), 40);
    QList<int> uma = c.feitas;
    std::sort(uma.begin(), uma.end());
    EXPECT_EQ(uma.size(), 40) << "a view was built twice";
    for (int i = 0; i < uma.size(); ++i)
        EXPECT_EQ(uma.at(i), i);

    // The same column built whole: the same texts in the same order, the same places.
    ColunaRolavel inteira(37);
    inteira.area.show();
    inteira.q->definir(inteira.textos, QList<QWidget*>(40, nullptr), inteira.fabrica());
    inteira.q->construirTodos();
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
    QStringList ordem, ordemInteira;
    QList<QRect> lugares, lugaresInteira;
    for (int i = 0; i < 40; ++i) {
        auto* a = qobject_cast<QLabel*>(c.q->quadros().at(i).data());
        auto* b = qobject_cast<QLabel*>(inteira.q->quadros().at(i).data());
        ASSERT_TRUE(a && b);
        ordem << a->text();
        ordemInteira << b->text();
        lugares << QRect(a->mapTo(c.q, QPoint(0, 0)), a->size());
        lugaresInteira << QRect(b->mapTo(inteira.q, QPoint(0, 0)), b->size());
    }
    EXPECT_EQ(ordem, ordemInteira);
    EXPECT_EQ(lugares, lugaresInteira);
    EXPECT_EQ(c.q->height(), inteira.q->height());
}

// Views that cost more than a slice's budget, at the end of a long column the view follows:
// the event that gives the texts builds only the last; the others in sight come one per turn
// of the loop, each after a painted frame, the lowest first, out of the one space above them,
// which shrinks from its end and stays one.
TEST_F(RespostaTransmitidaTeste, TheViewsInSightAtTheEndComeOnePerFrameLowestFirst) {
    ColunaRolavel c(0);
    c.custoMs = 12;
    struct Quadros : QObject {
        int n = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::UpdateRequest) ++n;
            return false;
        }
    } quadros;
    c.area.installEventFilter(&quadros);
    c.area.show();
    QApplication::processEvents();
    // The frames painted before each view was built.
    QList<int> quadrosAntes;
    const MarkdownEmQuadros::Fabrica fabrica = c.fabrica();
    c.q->definir(c.textos, QList<QWidget*>(40, nullptr), [&](int i, QWidget* pai) {
        quadrosAntes.append(quadros.n);
        return fabrica(i, pai);
    });
    EXPECT_EQ(c.feitas, QList<int>{39});
    EXPECT_EQ(c.q->espacos(), 1);
    EXPECT_EQ(c.q->reservados(), 39);
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    c.barra()->setValue(c.barra()->maximum());
    for (int turno = 0; turno < 30; ++turno) {
        const qsizetype antes = c.feitas.size();
        QApplication::processEvents();
        ASSERT_LE(c.feitas.size() - antes, 1) << "turn " << turno;
        EXPECT_EQ(c.q->espacos(), 1) << "turn " << turno;
    }
    c.area.removeEventFilter(&quadros);
    EXPECT_EQ(c.q->reservasAVista(), 0);
    ASSERT_GT(c.feitas.size(), 2);
    for (qsizetype k = 1; k < c.feitas.size(); ++k)
        EXPECT_EQ(c.feitas.at(k), 39 - k);
    EXPECT_EQ(c.q->reservados(), 40 - int(c.feitas.size()));
    EXPECT_EQ(c.barra()->value(), c.barra()->maximum());
    // Each view in sight was built after a frame had shown the one built before it.
    int emVista = 0;
    for (qsizetype k = 1; k < c.feitas.size(); ++k) {
        const QWidget* v = c.q->quadros().at(c.feitas.at(k));
        if (!QRect(v->mapTo(c.q, QPoint(0, 0)), v->size()).intersects(c.vista())) continue;
        ++emVista;
        EXPECT_GT(quadrosAntes.at(k), quadrosAntes.at(k - 1)) << "view " << c.feitas.at(k);
    }
    EXPECT_GT(emVista, 1);
}

// Of a long column, the last text and every text that may hold an editable block (whose
// numbering the blocks after it count on) are built at once, whatever the fence and the case
// of its info; the others wait for the view.
TEST_F(RespostaTransmitidaTeste, ATextThatMayHoldAnEditableBlockIsBuiltAtOnce) {
    const struct {
        const char* texto;
        bool agora;
    } casos[] = {
        {"```text\nolá\n```", true},
        {"```Texto não\nolá\n```", false},
        {"```TXT\nolá\n```", true},
        {"~~~ plaintext largo\nolá\n~~~", true},
        {"````prose\nolá\n````", true},
        {"> ```mensagem\n> olá\n> ```", true},
        {"- ```email\n  olá\n  ```", true},
        {"```cpp\nint a;\n```", false},
        {"```\ntexto\n```", false},
        {"```python\nprint('text')\n```\n\n```\n", false},
        {"um ``` no meio e ```text no fim", true},
        {"nenhuma cerca, só text e prose", false},
        {"``text``", false},
    };
    ColunaRolavel c(0);
    QStringList textos = c.textos;
    for (const auto& caso : casos)
        textos.insert(5, QString::fromUtf8(caso.texto));
    c.textos = textos;
    c.area.show();
    c.q->definir(c.textos, QList<QWidget*>(c.textos.size(), nullptr), c.fabrica());
    QList<int> esperadas;
    const int n = int(std::size(casos));
    for (int k = n - 1; k >= 0; --k)
        if (casos[k].agora) esperadas.append(5 + (n - 1 - k));
    esperadas.append(int(c.textos.size()) - 1);
    EXPECT_EQ(c.feitas, esperadas);
    // The same texts given again with the views built build nothing more.
    QList<QWidget*> vistas;
    for (const QPointer<QWidget>& v : c.q->quadros())
        vistas.append(v.data());
    c.q->definir(c.textos, vistas, c.fabrica());
    EXPECT_EQ(c.feitas, esperadas);
    EXPECT_EQ(c.q->reservados(), int(c.textos.size() - esperadas.size()));
}

// Texts built out of the one space of a long column, by where they are: the space shrinks at
// an end, splits around a text built inside it, and goes when its last text is built; every
// text keeps one place, in order, where the column built whole would put it.
TEST_F(RespostaTransmitidaTeste, ASpaceSplitsWhereATextInsideItIsBuilt) {
    const struct {
        const char* nome;
        QList<int> construir;
        int espacos;
    } casos[] = {
        {"none", {}, 1},
        {"the first", {0}, 1},
        {"the one above the end", {38}, 1},
        {"one in the middle", {20}, 2},
        {"two side by side", {20, 21}, 2},
        {"two apart", {20, 22}, 3},
        {"the one between them last", {20, 22, 21}, 2},
        {"top and bottom first, then the middle", {0, 38, 10, 30, 20}, 4},
        {"all", {}, 0},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ColunaRolavel c(0);
        c.area.show();
        c.q->definir(c.textos, QList<QWidget*>(40, nullptr), c.fabrica());
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const int h = resposta_transmitida::alturaEstimada(c.textos.at(0), c.q->width(), c.q->fontMetrics());
        ASSERT_GT(h, 4);
        QList<int> construir = caso.construir;
        if (caso.espacos == 0)
            for (int i = 0; i < 39; ++i)
                construir.append(i);
        for (const int i : construir) {
            // The range meets text i's share of the space alone.
            c.q->construirEntre(i * h + 1, i * h + h - 2);
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
        EXPECT_EQ(c.feitas, QList<int>{39} + construir);
        EXPECT_EQ(c.q->espacos(), caso.espacos);
        EXPECT_EQ(c.q->reservados(), 39 - int(construir.size()));
        EXPECT_EQ(c.q->quantos(), 1 + int(construir.size()));
        // Views and spaces one under another with no gap, as tall as all texts together.
        const QList<QRect> lugares = c.lugares();
        ASSERT_EQ(lugares.size(), 1 + construir.size() + caso.espacos);
        int y = 0;
        for (const QRect& l : lugares) {
            EXPECT_EQ(l.top(), y);
            y = l.bottom() + 1;
        }
        EXPECT_EQ(y, 40 * h);
        for (int i = 0; i < 40; ++i)
            if (const QWidget* v = c.q->quadros().at(i)) {
                EXPECT_EQ(v->mapTo(c.q, QPoint(0, 0)).y(), i * h) << "text " << i;
                EXPECT_EQ(qobject_cast<const QLabel*>(v)->text(), QString::number(i));
            }
    }
}

// A long answer the reveal had not caught up with, finished, in the message list that follows
// the end: the event that ends it builds the pieces that fill the view at the end, so every
// frame painted shows the end with its final text and no space in sight, each piece whole;
// scrolled to the top page by page, the rest is built and the answer ends as the same answer
// built whole, piece for piece.
TEST_F(RespostaTransmitidaTeste, TheEndOfALongAnswerShowsAtOnceAndScrollingUpBuildsTheRestAsAWholeDrawing) {
    apoio::refazerObjetosDaJanela();
    QString texto;
    for (int i = 0; texto.size() < 60'000; ++i)
        texto += u"## Seção %1\n\nUm parágrafo com **negrito** e `código`, frase após frase, longo o "
                 "bastante para quebrar.\n\n- um item\n- outro item\n\n```cpp\nint soma(int a, int b);\n```\n\n"_s.arg(i);
    texto = texto.trimmed();
    // Pieces in order, with their texts and heights.
    const auto desenho = [](RespostaTransmitida* r) {
        QList<std::pair<QString, int>> d;
        for (VistaDoPedaco* v : r->pedacos())
            d.append({v->texto(), v->height()});
        return d;
    };
    QList<std::pair<QString, int>> rolada;
    {
        PaginaDeUmaResposta p(texto.left(600));
        ASSERT_TRUE(p.r);
        RespostaTransmitida* r = p.r;
        MensagemViva* linha = p.lista.linha(u"m1"_s);
        ASSERT_TRUE(linha);
        transmitirLongeDoFim(r, texto, [](const QString& t) { return trecho(t, true); });
        ASSERT_LT(r->visiveis(), texto.size() / 4);

        struct Vigia : QObject {
            RespostaTransmitida* r = nullptr;
            ListaDeMensagens* lista = nullptr;
            MensagemViva* linha = nullptr;
            int quadros = 0;
            QStringList falhas;
            bool eventFilter(QObject* o, QEvent* e) override {
                if (e->type() == QEvent::UpdateRequest && o == lista) {
                    ++quadros;
                    conferir();
                }
                return false;
            }
            void conferir() {
                const QStringList& pedacos = r->textosDasVistas();
                if (pedacos.join(QString()) != r->textoEstavel())
                    falhas << u"frame %1: the pieces do not spell the text"_s.arg(quadros);
                const QList<QPointer<QWidget>>& vistas = r->quadros()->quadros();
                if (vistas.size() != pedacos.size() || !vistas.constLast())
                    falhas << u"frame %1: the last piece is not drawn"_s.arg(quadros);
                for (int i = 0; i < vistas.size() && i < pedacos.size(); ++i) {
                    auto* v = qobject_cast<VistaDoPedaco*>(vistas.at(i).data());
                    if (v && v->texto() != pedacos.at(i))
                        falhas << u"frame %1: piece %2 does not hold its text"_s.arg(quadros).arg(i);
                }
                if (r->quadros()->reservasAVista() > 0)
                    falhas << u"frame %1: a piece in sight is not drawn"_s.arg(quadros);
                for (TextoRico* t : r->findChildren<TextoRico*>())
                    if (t->isVisibleTo(r) && t->height() != t->heightForWidth(t->width()))
                        falhas << u"frame %1: a text is laid out halfway (%2 for %3 at %4, %5)"_s.arg(quadros)
                                      .arg(t->height())
                                      .arg(t->heightForWidth(t->width()))
                                      .arg(t->mapTo(r, QPoint(0, 0)).y())
                                      .arg(t->parentWidget()->parentWidget()->objectName());
                if (linha->height() != linha->heightForWidth(linha->width()))
                    falhas << u"frame %1: the row is not as tall as its content"_s.arg(quadros);
                if (lista->verticalScrollBar()->value() != lista->verticalScrollBar()->maximum())
                    falhas << u"frame %1: the view left the end"_s.arg(quadros);
            }
        } vigia;
        vigia.r = r;
        vigia.lista = &p.lista;
        vigia.linha = linha;
        qApp->installEventFilter(&vigia);
        const int antes = r->quadros()->construidas();
        r->definir(trecho(texto, false));
        for (int i = 0; i < 6; ++i)
            QApplication::processEvents();
        qApp->removeEventFilter(&vigia);
        EXPECT_GT(vigia.quadros, 0);
        EXPECT_TRUE(vigia.falhas.isEmpty()) << vigia.falhas.join(u'\n').toStdString();
        const int pedacos = int(r->quadros()->quadros().size());
        // Only the pieces near the end were built.
        EXPECT_LE(r->quadros()->construidas() - antes, 4);
        EXPECT_EQ(r->quadros()->reservados(), pedacos - r->quadros()->quantos());
        EXPECT_GT(r->quadros()->reservados(), 0);

        // Page by page to the top: every piece passes near the view and is built once.
        p.preso = false;
        for (int i = 0; i < 400 && p.lista.verticalScrollBar()->value() > 0; ++i) {
            QScrollBar* barra = p.lista.verticalScrollBar();
            barra->setValue(barra->value() - barra->pageStep());
            for (int j = 0; j < 3; ++j)
                QApplication::processEvents();
        }
        for (int j = 0; j < 3; ++j)
            QApplication::processEvents();
        EXPECT_EQ(p.lista.verticalScrollBar()->value(), 0);
        EXPECT_EQ(r->quadros()->reservados(), 0);
        EXPECT_EQ(r->pedacos().size(), pedacos);
        QString desenhado;
        for (VistaDoPedaco* v : r->pedacos())
            desenhado += v->texto();
        EXPECT_EQ(desenhado, texto);
        EXPECT_EQ(linha->height(), linha->heightForWidth(linha->width()));
        rolada = desenho(r);
    }
    {
        // The same stream, finished and built whole at once.
        PaginaDeUmaResposta p(texto.left(600));
        for (int i = 0; i < 40; ++i) {
            p.r->definir(trecho(texto.left(600 + i * 300), true));
            avancar(30);
            QApplication::processEvents();
        }
        p.r->definir(trecho(texto, false));
        p.r->quadros()->construirTodos();
        for (int j = 0; j < 3; ++j)
            QApplication::processEvents();
        EXPECT_EQ(desenho(p.r), rolada);
    }
    apoio::refazerObjetosDaJanela();
}

// One answer in a list of messages, 600 by 400, the view following its end.
struct ListaDeUmaResposta {
    ListaDeMensagens lista;
    RespostaTransmitida* r = nullptr;
    explicit ListaDeUmaResposta(const EntradasDoTrecho& inicio) {
        lista.definirFundo(tema::atual().cores().fundo);
        lista.definirEspacamento(0);
        lista.definirEstimativa([](int, int) { return 100; });
        lista.definirPresoAoFim([] { return true; });
        lista.definirConstrutor([this, inicio](int) {
            r = new RespostaTransmitida(inicio);
            auto* viva = new MensagemViva(u"m1"_s, r);
            viva->construir(u"1"_s, [] {});
            return viva;
        });
        lista.definirChaves({u"m1"_s});
        lista.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        lista.resize(600, 400);
        lista.show();
        QApplication::processEvents();
    }
    // Every view built, laid out and painted, the view at `valor` of the scroll bar.
    QImage inteira(int valor) {
        r->quadros()->construirTodos();
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
        lista.verticalScrollBar()->setValue(valor);
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
        return lista.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
};

// A long answer streamed far ahead of the reveal ends in a list. The event that ends it builds
// no view; before the next frame every view in sight is built, the last among them, and only those; the
// finished text is drawn in views of a few blocks each, so the end never builds a long piece
// the frame does not show. Drawn whole, it looks exactly as the same text built finished from
// the start, pixel for pixel, at its end and at its top, light and dark.
TEST_F(RespostaTransmitidaTeste, TheEndOfAStreamBuildsWhatItsFrameShowsAndDrawsAsAFreshBuild) {
    apoio::refazerObjetosDaJanela();
    QString texto;
    for (int i = 0; texto.size() < 30'000; ++i)
        texto += u"## Seção %1\n\nUm parágrafo com **negrito** e `código`, frase após frase, longo o "
                 "bastante para quebrar.\n\n- um item\n- outro item\n\n```cpp\nint soma(int a, int b);\n```\n\n"_s.arg(i);
    texto = texto.trimmed();
    for (const bool escuro : {false, true}) {
        SCOPED_TRACE(escuro ? "dark" : "light");
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        const auto entradas = [&](const QString& t, bool transmitindo) {
            EntradasDoTrecho e = trecho(t, transmitindo);
            e.escuro = escuro;
            return e;
        };
        ListaDeUmaResposta transmitida(entradas(texto.left(600), true));
        RespostaTransmitida* r = transmitida.r;
        ASSERT_TRUE(r);
        transmitirLongeDoFim(r, texto, [&](const QString& t) { return entradas(t, true); });
        ASSERT_LT(r->visiveis(), texto.size() / 4);

        // What the first frame after the end shows.
        struct PrimeiroQuadro : QObject {
            RespostaTransmitida* r = nullptr;
            QWidget* vista = nullptr;
            int quadros = 0;
            int reservasAVista = -1;
            QList<QWidget*> aVista;
            QList<QWidget*> construidas;
            bool eventFilter(QObject* o, QEvent* e) override {
                if (e->type() != QEvent::UpdateRequest || ++quadros > 1) return false;
                reservasAVista = r->quadros()->reservasAVista();
                const QRect v(vista->mapToGlobal(QPoint(0, 0)), vista->size());
                for (const QPointer<QWidget>& q : r->quadros()->quadros())
                    if (q) {
                        construidas.append(q);
                        if (QRect(q->mapToGlobal(QPoint(0, 0)), q->size()).intersects(v)) aVista.append(q);
                    }
                return false;
            }
        } primeiro;
        primeiro.r = r;
        primeiro.vista = transmitida.lista.viewport();
        QList<QWidget*> antes;
        for (const QPointer<QWidget>& q : r->quadros()->quadros())
            if (q) antes.append(q);
        const int construidasAntes = r->quadros()->construidas();
        qApp->installEventFilter(&primeiro);
        r->definir(entradas(texto, false));
        // The event that ended it builds nothing: what its frame shows comes in an event of its own.
        EXPECT_EQ(r->quadros()->construidas(), construidasAntes);
        for (int i = 0; i < 6 && primeiro.quadros == 0; ++i)
            QApplication::processEvents();
        qApp->removeEventFilter(&primeiro);
        ASSERT_GT(primeiro.quadros, 0);
        EXPECT_EQ(primeiro.reservasAVista, 0);
        ASSERT_FALSE(primeiro.aVista.isEmpty());
        ASSERT_TRUE(r->quadros()->quadros().constLast());
        EXPECT_TRUE(primeiro.aVista.contains(r->quadros()->quadros().constLast().data()));
        // Built for that frame: the views it shows, no other.
        QList<QWidget*> novas;
        for (QWidget* q : std::as_const(primeiro.construidas))
            if (!antes.contains(q)) novas.append(q);
        for (QWidget* q : std::as_const(novas))
            EXPECT_TRUE(primeiro.aVista.contains(q)) << "built out of sight: " << q->objectName().toStdString();
        EXPECT_EQ(r->textosDasVistas().join(QString()), texto);
        for (QWidget* q : std::as_const(novas))
            EXPECT_LE(qobject_cast<VistaDoPedaco*>(q)->texto().size(), 2 * resposta_transmitida::tamanhoDaVista);

        ListaDeUmaResposta doZero(entradas(texto, false));
        ASSERT_TRUE(doZero.r);
        const QImage fimTransmitido = transmitida.inteira(transmitida.lista.verticalScrollBar()->maximum());
        const QImage fimDoZero = doZero.inteira(doZero.lista.verticalScrollBar()->maximum());
        EXPECT_EQ(transmitida.lista.verticalScrollBar()->maximum(), doZero.lista.verticalScrollBar()->maximum());
        EXPECT_GT(apoio::coresEm(fimDoZero, fimDoZero.rect()), 4);
        EXPECT_TRUE(fimTransmitido == fimDoZero)
            << apoio::salvarCaptura(fimTransmitido, u"fim_transmitido"_s).toStdString() << " "
            << apoio::salvarCaptura(fimDoZero, u"fim_do_zero"_s).toStdString();
        apoio::salvarCaptura(fimTransmitido, escuro ? u"fim_transmitido_escuro"_s : u"fim_transmitido_claro"_s);
        const QImage topoTransmitido = transmitida.inteira(0);
        const QImage topoDoZero = doZero.inteira(0);
        EXPECT_TRUE(topoTransmitido == topoDoZero)
            << apoio::salvarCaptura(topoTransmitido, u"topo_transmitido"_s).toStdString() << " "
            << apoio::salvarCaptura(topoDoZero, u"topo_do_zero"_s).toStdString();
    }
    apoio::refazerObjetosDaJanela();
}

// The end of a long stream on a busy core, where every view takes a whole slice to build: the
// views in sight are built one per event, each event ahead of the frame, so the first frame
// after the end still shows no space in sight and its last view drawn, whatever block ends the
// answer.
TEST_F(RespostaTransmitidaTeste, TheEndOfAStreamOnABusyCoreBuildsOneViewPerEventAndFillsItsFrame) {
    apoio::refazerObjetosDaJanela();
    QString corpo;
    for (int i = 0; corpo.size() < 30'000; ++i)
        corpo += u"## Seção %1\n\n"_s.arg(i) +
                 u"Uma frase com **negrito** e `código`, longa o bastante para quebrar. "_s.repeated(6) + u"\n\n"_s;
    const struct {
        const char* nome;
        QString fim;
    } casos[] = {
        {"a code block", u"```cpp\nint soma(int a, int b) {\n    return a + b;\n}\n```"_s},
        {"a formula", u"$$\n\\sum_{i=1}^{n} i = \\frac{n(n+1)}{2}\n$$"_s},
        {"a table", u"| a | b |\n|---|---|\n| 1 | 2 |\n| 3 | 4 |"_s},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString texto = corpo + c.fim;
        ListaDeUmaResposta transmitida(trecho(texto.left(600), true));
        // Tall enough for several views in sight at the end.
        transmitida.lista.resize(600, 1200);
        RespostaTransmitida* r = transmitida.r;
        ASSERT_TRUE(r);
        transmitirLongeDoFim(r, texto, [](const QString& t) { return trecho(t, true); });
        ASSERT_LT(r->visiveis(), texto.size() / 4);

        struct Lento : QObject {
            RespostaTransmitida* r = nullptr;
            QWidget* vista = nullptr;
            int quadros = 0;
            int reservasAVista = -1;
            bool ultimaDesenhada = false;
            // Views built for the first frame.
            int paraOQuadro = 0;
            int inicio = 0;
            // Views built between two queued events the column got, the most of any.
            int construidasAntes = 0;
            int maisPorEvento = 0;
            bool eventFilter(QObject* o, QEvent* e) override {
                if (e->type() == QEvent::Show && qobject_cast<VistaDoPedaco*>(o))
                    relogio::RelogioManual::atual()->avancarUs(resposta_transmitida::orcamentoDaFatiaUs);
                if (o == r->quadros() && quadros == 0 &&
                    (e->type() == QEvent::MetaCall || e->type() >= QEvent::User)) {
                    maisPorEvento = qMax(maisPorEvento, r->quadros()->construidas() - construidasAntes);
                    construidasAntes = r->quadros()->construidas();
                }
                if (e->type() == QEvent::Paint && o == vista && ++quadros == 1) {
                    maisPorEvento = qMax(maisPorEvento, r->quadros()->construidas() - construidasAntes);
                    reservasAVista = r->quadros()->reservasAVista();
                    paraOQuadro = r->quadros()->construidas() - inicio;
                    ultimaDesenhada = r->quadros()->quadros().constLast();
                }
                return false;
            }
        } lento;
        lento.r = r;
        lento.vista = transmitida.lista.viewport();
        lento.inicio = lento.construidasAntes = r->quadros()->construidas();
        qApp->installEventFilter(&lento);
        r->definir(trecho(texto, false));
        for (int i = 0; i < 12 && lento.quadros == 0; ++i)
            QApplication::processEvents();
        qApp->removeEventFilter(&lento);
        ASSERT_GT(lento.quadros, 0);
        EXPECT_EQ(lento.reservasAVista, 0);
        EXPECT_TRUE(lento.ultimaDesenhada);
        // More than one view was in sight, and none of them shared an event with another.
        EXPECT_GT(lento.paraOQuadro, 1);
        EXPECT_EQ(lento.maisPorEvento, 1);
        EXPECT_EQ(r->textosDasVistas().join(QString()), texto);
    }
    apoio::refazerObjetosDaJanela();
}

// A long finished answer seen at its end and at its top, its middle still spaces: a drag from
// its first text to its last selects the middle too, the same text as the answer built whole.
TEST_F(RespostaTransmitidaTeste, ADragAcrossSpacesSelectsTheWholeAnswer) {
    QString texto;
    for (int i = 0; texto.size() < 30'000; ++i)
        texto += u"Parágrafo %1, com **negrito** e `código`, frase após frase até quebrar a linha.\n\n"_s.arg(i);
    texto = texto.trimmed();
    const auto selecionarTudo = [&](bool inteira, int* reservasAntes) {
        QScrollArea area;
        area.setWidgetResizable(true);
        area.resize(600, 400);
        auto* r = new RespostaTransmitida(trecho(texto, false));
        area.setWidget(r);
        SelecaoSegura selecao(r);
        area.show();
        if (inteira) r->quadros()->construirTodos();
        for (const int valor : {1 << 30, 0}) {
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            area.verticalScrollBar()->setValue(qMin(valor, area.verticalScrollBar()->maximum()));
            for (int i = 0; i < 6; ++i)
                QApplication::processEvents();
        }
        *reservasAntes = r->quadros()->reservados();
        const QList<VistaDoPedaco*> pedacos = r->pedacos();
        TextoRico* primeiro = pedacos.first()->findChild<TextoRico*>();
        TextoRico* ultimo = pedacos.last()->findChildren<TextoRico*>().constLast();
        // The pieces built under the pointer push the last text down: the pointer follows it.
        for (int i = 0; i < 2; ++i)
            selecao.arrastar(primeiro, QPoint(0, 1),
                             ultimo->mapToGlobal(QPoint(ultimo->width() - 1, ultimo->height() - 1)));
        EXPECT_EQ(r->quadros()->reservados(), 0);
        return selecao.textoSelecionado();
    };
    int reservas = 0;
    int nenhuma = 0;
    const QString inteira = selecionarTudo(true, &nenhuma);
    const QString comEspacos = selecionarTudo(false, &reservas);
    EXPECT_EQ(nenhuma, 0);
    EXPECT_GT(reservas, 0) << "the middle of the answer was built before the drag";
    EXPECT_TRUE(inteira.startsWith(u"Parágrafo 0,"_s));
    EXPECT_TRUE(inteira.contains(u"Parágrafo 200,"_s));
    EXPECT_EQ(comEspacos, inteira);
}

namespace {

// Where a stretch puts each component of its drawing (code, tables, pictures) and each line of
// its texts, in its own coordinates, top to bottom; how its texts are cut into runs aside.
QList<QRect> lugaresDoDesenho(RespostaTransmitida& r) {
    QList<QRect> lugares;
    for (markdown::VistaMarkdown* m : r.findChildren<markdown::VistaMarkdown*>()) {
        if (!m->isVisibleTo(&r)) continue;
        for (QWidget* w : m->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!w->isVisibleTo(&r)) continue;
            auto* t = qobject_cast<TextoRico*>(w);
            if (!t) {
                lugares.append(QRect(w->mapTo(&r, QPoint(0, 0)), w->size()));
                continue;
            }
            QTextDocument* doc = t->documento();
            for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
                const QRectF caixa = doc->documentLayout()->blockBoundingRect(b);
                for (int i = 0; i < b.layout()->lineCount(); ++i) {
                    const QTextLine linha = b.layout()->lineAt(i);
                    lugares.append(QRect(t->mapTo(&r, QPoint(qRound(caixa.left() + linha.x()),
                                                             qRound(caixa.top() + linha.y()))),
                                         QSize(qCeil(linha.naturalTextWidth()), qCeil(linha.height()))));
                }
            }
        }
    }
    std::sort(lugares.begin(), lugares.end(),
              [](const QRect& a, const QRect& b) { return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x()); });
    return lugares;
}

} // namespace

// Where every line of text and every block drawn apart (code) sits in a stretch laid out in
// a 600-pixel column, top to bottom.
QList<int> geometria(RespostaTransmitida& r) {
    QWidget coluna;
    auto* l = new QVBoxLayout(&coluna);
    l->setContentsMargins(0, 0, 0, 0);
    r.setParent(&coluna);
    // At the height it asks for that width, as a history row gives it.
    l->addWidget(&r, 0, Qt::AlignTop);
    coluna.resize(600, 6000);
    coluna.show();
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    QList<int> ys;
    for (const QRect& lugar : lugaresDoDesenho(r))
        ys.append(lugar.y());
    ys.append(r.height());
    std::sort(ys.begin(), ys.end());
    r.setParent(nullptr);
    return ys;
}

// Whether two layouts agree, each line within `folga` pixels.
::testing::AssertionResult mesmaGeometria(const QList<int>& a, const QList<int>& b, int folga) {
    bool igual = a.size() == b.size();
    for (qsizetype i = 0; igual && i < a.size(); ++i)
        igual = std::abs(a.at(i) - b.at(i)) <= folga;
    if (igual) return ::testing::AssertionSuccess();
    QStringList ta, tb;
    for (int y : a)
        ta << QString::number(y);
    for (int y : b)
        tb << QString::number(y);
    return ::testing::AssertionFailure() << ta.join(u' ').toStdString() << "\n  vs\n"
                                         << tb.join(u' ').toStdString();
}

// An answer streamed to its end, cut into settled pieces on the way, is laid out as the same
// answer drawn finished in one go: the text does not jump when it completes. Headings have
// fractional line heights, so each piece's whole-pixel height may round one pixel away from
// where the same lines fall inside one document; nothing else may differ.
TEST_F(RespostaTransmitidaTeste, AStreamedAnswerSitsWhereTheFinishedOneDoes) {
    servicos::movimentoReduzido().definir(true);
    const QString paragrafo =
        u"Um parágrafo de texto corrido, longo o bastante para quebrar em mais de uma linha na "
        "coluna estreita da conversa, frase após frase.\n\n"_s;
    const struct {
        const char* nome;
        QString texto;
        bool arredonda;
    } casos[] = {
        {"paragraphs", paragrafo.repeated(16), false},
        {"code between paragraphs",
         QString(paragrafo + paragrafo + u"```cpp\nint soma(int a, int b) {\n    return a + b;\n}\n```\n\n"_s)
             .repeated(6),
         false},
        {"lists and quotes",
         QString(paragrafo + u"- um item\n- outro item\n\n"_s + paragrafo + u"> uma citação\n\n"_s)
             .repeated(6),
         false},
        {"headings between paragraphs", QString(u"## Seção\n\n"_s + paragrafo + paragrafo).repeated(8), true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString texto = c.texto.trimmed();
        RespostaTransmitida transmitida(trecho(texto.left(10), true));
        for (qsizetype n = 10; n < texto.size(); n += 37)
            transmitida.definir(trecho(texto.left(n), true));
        transmitida.definir(trecho(texto, true));
        const int pedacos = int(transmitida.assentado().pedacos().size());
        ASSERT_GT(pedacos, 1) << "the streamed answer never settled a piece";
        const int folga = c.arredonda ? pedacos : 0;
        const QList<int> aoFimDaTransmissao = geometria(transmitida);

        RespostaTransmitida pronta(trecho(texto, false));
        const QList<int> esperado = geometria(pronta);
        EXPECT_TRUE(mesmaGeometria(aoFimDaTransmissao, esperado, folga));

        transmitida.definir(trecho(texto, false));
        EXPECT_TRUE(mesmaGeometria(geometria(transmitida), esperado, folga));
    }
}

namespace {

std::string comoTexto(const QList<QRect>& lugares) {
    QStringList l;
    for (const QRect& q : lugares)
        l.append(u"%1,%2 %3x%4"_s.arg(q.x()).arg(q.y()).arg(q.width()).arg(q.height()));
    return l.join(u"; "_s).toStdString();
}

// The stretch as painted, its code blocks blanked (their colours arrive from another thread
// whenever the highlighter answers; their code is compared as text).
QImage pinturaSemCodigo(RespostaTransmitida& r) {
    // A window shown gives its first button the focus, which draws it highlighted.
    if (QWidget* foco = r.window()->focusWidget()) foco->clearFocus();
    QImage imagem = r.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QPainter p(&imagem);
    for (BlocoDeCodigo* b : r.findChildren<BlocoDeCodigo*>())
        if (b->isVisibleTo(&r)) p.fillRect(QRect(b->mapTo(&r, QPoint(0, 0)), b->size()), Qt::black);
    return imagem;
}

QStringList codigosDe(RespostaTransmitida& r) {
    QStringList c;
    for (BlocoDeCodigo* b : r.findChildren<BlocoDeCodigo*>())
        if (b->isVisibleTo(&r)) c.append(b->codigo());
    return c;
}

// A stretch in a window of its own, at the top of a column of a fixed width.
struct TrechoNaJanela {
    QWidget janela;
    RespostaTransmitida* r;
    explicit TrechoNaJanela(const EntradasDoTrecho& e) {
        auto* l = new QVBoxLayout(&janela);
        l->setContentsMargins(0, 0, 0, 0);
        r = new RespostaTransmitida(e);
        l->addWidget(r, 0, Qt::AlignTop);
        janela.resize(460, 1400);
        // Away from the pointer: what it rests on would be drawn hovered.
        janela.move(4000, 4000);
        janela.show();
        QApplication::processEvents();
    }
};

} // namespace

// A stretch revealed step by step, each step a few code units, is painted and laid out after
// every step as the same text built at once; the ticks cut inside a paragraph, a list, a code
// block, a table, inline markup, a link, a heading and a formula. The steps that only add plain
// words to the tail's last paragraph write them into its run without drawing any block again.
TEST_F(RespostaTransmitidaTeste, EveryRevealStepLooksAsTheSameTextBuiltAtOnce) {
    const QString abertura =
        u"Uma abertura de texto corrido, longa o bastante para que o que vem depois assente em "
        "pedaços enquanto a resposta chega, frase após frase, como as respostas comuns fazem "
        "quando explicam alguma coisa com calma e em detalhe para quem pergunta.\n\n"_s.repeated(3);
    const struct {
        const char* nome;
        QString texto;
        // Plain words only: every step that keeps the tail's view draws no block again.
        bool soPalavras = false;
        // Opens the answer, with nothing settled above it: a heading under settled pieces sits
        // up to a pixel off one drawing of the whole (the rounding where pieces meet, which
        // AStreamedAnswerSitsWhereTheFinishedOneDoes allows for).
        bool abre = false;
    } casos[] = {
        {"a paragraph", u"Palavras que seguem umas as outras na mesma linha do parágrafo, sem nada de "
                        "especial, até quebrar em mais de uma linha na coluna estreita, 42 vezes."_s,
         true},
        {"a list", u"- primeiro item da lista\n- segundo item, com *ênfase*\n  - um item dentro\n- terceiro item\n\nDepois."_s},
        {"a code block", u"Antes.\n\n```cpp\nint soma(int a, int b) {\n    return a + b;\n}\n```\n\nDepois do código."_s},
        {"a table", u"Antes.\n\n| nome | valor |\n|---|--:|\n| um | 1 |\n| dois e mais | 22 |\n\nDepois da tabela."_s},
        {"inline markup", u"Um texto com **negrito longo** e *ênfase* e `código em linha` e ~~riscado~~ no meio."_s},
        {"a link", u"Veja [o site de exemplo](https://exemplo.com/a) e também https://outro.example/b, e siga."_s},
        {"links split across steps", u"Veja [o site de exemplo](<https://exemplo.com/a b>) e https://outro.example/b/c.\n\n"
                                     "Um [rótulo]\n(<https://exemplo.com/d e>) na linha seguinte.\n\nFim."_s},
        // Written apart from its label, a destination is joined to it only outside code.
        {"a code quote around a link", u"Um ` aberto\n\nLinha [a] (<https://a.b/x y>) e\n\nfecha ` aqui [b] (<https://c.d/e>)."_s},
        {"a heading", u"## Uma seção\n\nTexto depois do título.\n\n### Outra seção\n\nMais texto."_s, false, true},
        {"a formula", u"A soma $a + b$ vale\n\n$$x^2 + y^2$$\n\ne \\(z\\) no fim."_s},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString inicio = c.abre ? QString() : abertura;
        const QString texto = inicio + c.texto;
        // The formulas' pictures come from their engine; made first, each drawing shows them.
        for (const auto& f : markdown::separarMatematica(texto).formulas)
            ASSERT_TRUE(apoio::girarAte([&] { return servicos_ui::formulas().svg(f.tex, f.exibida).has_value(); },
                                        120'000));
        TrechoNaJanela passo(trecho(inicio, true));
        RespostaTransmitida& r = *passo.r;
        // The text arrives a few code units ahead of the reveal, so each step shows one to three.
        qsizetype chegou = inicio.size();
        QPointer<VistaDoPedaco> cauda;
        int comparados = 0, soAcrescentados = 0, passosNaMesmaCauda = 0;
        bool mostrouOCaso = false;
        while (r.visiveis() < texto.size()) {
            chegou = qMin(texto.size(), qMax(chegou, r.visiveis() + 8));
            r.definir(trecho(texto.left(chegou), true));
            avancar(30);
            QApplication::processEvents();
            if (r.visiveis() == 0 || r.visiveis() < inicio.size()) continue;
            // The fade-in of a stretch that gains its first text, over before the comparison.
            if (r.graphicsEffect()) {
                avancar(resposta_transmitida::esmaecerMs + 2 * AnimacaoNoRelogio::kQuadroMs);
                QApplication::processEvents();
            }
            ASSERT_FALSE(r.graphicsEffect());
            const QString mostrado = texto.left(r.visiveis());
            VistaDoPedaco* ultima = r.pedacos().isEmpty() ? nullptr : r.pedacos().last();
            // The opening may stay in the tail's view (too short to settle under it): the step
            // that begins the case's text adds it a block, the later ones only words.
            const bool jaComecou = std::exchange(mostrouOCaso, r.visiveis() > inicio.size());
            if (ultima && ultima == cauda.data() && jaComecou) {
                ++passosNaMesmaCauda;
                if (ultima->markdown()->blocosDesenhados() == 0) ++soAcrescentados;
            }
            cauda = ultima;
            // Built at once (as with reduced motion), the stretch revealed step by step not told.
            std::optional<TrechoNaJanela> inteira;
            {
                const QSignalBlocker calado(&servicos::movimentoReduzido());
                servicos::movimentoReduzido().definir(true);
                inteira.emplace(trecho(mostrado, true));
                servicos::movimentoReduzido().definir(false);
            }
            ASSERT_EQ(inteira->r->visiveis(), mostrado.size());
            for (int i = 0; i < 5; ++i)
                QApplication::processEvents();
            ASSERT_EQ(comoTexto(lugaresDoDesenho(r)), comoTexto(lugaresDoDesenho(*inteira->r)))
                << r.visiveis() << " code units shown";
            ASSERT_EQ(codigosDe(r), codigosDe(*inteira->r)) << r.visiveis();
            const QImage pa = pinturaSemCodigo(r);
            const QImage pb = pinturaSemCodigo(*inteira->r);
            ASSERT_TRUE(pa == pb) << r.visiveis() << " code units shown ("
                                  << apoio::salvarCaptura(pa, u"passo-a-passo"_s).toStdString() << ", "
                                  << apoio::salvarCaptura(pb, u"de-uma-vez"_s).toStdString() << ")";
            ++comparados;
        }
        EXPECT_GT(comparados, c.texto.size() / 4);
        if (c.soPalavras) {
            EXPECT_GT(passosNaMesmaCauda, 20);
            EXPECT_EQ(soAcrescentados, passosNaMesmaCauda);
        }
    }
}

// A reveal step that settles a piece gives the piece before the tail its space below: the
// column answers its new height in that step, so the frame laid out for the step is the last
// one (measured short, the row around it is laid out and painted again a turn later).
TEST_F(RespostaTransmitidaTeste, AStepThatSettlesAPieceHasTheColumnsNewHeightAtOnce) {
    const QString paragrafo = u"Um parágrafo de texto corrido, longo o bastante. "_s.repeated(8) + u"\n\n"_s;
    const QString texto =
        paragrafo.repeated(5) + u"## Um título\n\n- um item\n- outro item\n\n"_s + paragrafo;
    TrechoNaJanela passo(trecho(QString(), true));
    RespostaTransmitida& r = *passo.r;
    MarkdownEmQuadros* q = r.quadros();
    // The text arrives a few code units ahead of the reveal.
    qsizetype chegou = 0;
    int assentamentos = 0;
    while (r.visiveis() < texto.size()) {
        const qsizetype antes = r.assentado().pedacos().size();
        chegou = qMin(texto.size(), qMax(chegou, r.visiveis() + 8));
        r.definir(trecho(texto.left(chegou), true));
        avancar(30);
        const int largura = q->width();
        const int noPasso = q->heightForWidth(largura);
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        if (r.assentado().pedacos().size() != antes) ++assentamentos;
        ASSERT_EQ(noPasso, q->heightForWidth(largura)) << "the step that showed " << r.visiveis();
    }
    EXPECT_GT(assentamentos, 1);
}

// The fade-in of a stretch that gains its first text steps on the frame clock at its own
// pace, in frames it shares with the reveal, and takes its effect away once it ends.
TEST_F(RespostaTransmitidaTeste, TheFadeInRidesTheRevealsFrameClock) {
    TrechoNaJanela passo(trecho(QString(), true));
    RespostaTransmitida& r = *passo.r;
    r.definir(trecho(u"Um texto que chega aos poucos, frase após frase, enquanto a revelação o mostra."_s, true));
    ASSERT_FALSE(r.graphicsEffect());
    QPointer<QGraphicsOpacityEffect> efeito;
    qint64 inicio = -1, fim = -1;
    int passosDoEsmaecer = 0, comARevelacao = 0;
    double opacidade = 0;
    for (qint64 ms = 1; ms <= 600 && fim < 0; ++ms) {
        const qint64 batidas = RelogioDeQuadros::batidas();
        const qsizetype visiveis = r.visiveis();
        avancar(1);
        if (RelogioDeQuadros::batidas() == batidas) continue;
        if (!efeito && inicio < 0) {
            efeito = qobject_cast<QGraphicsOpacityEffect*>(r.graphicsEffect());
            if (!efeito) continue;
            inicio = ms;
            opacidade = efeito->opacity();
            EXPECT_LT(opacidade, 0.01) << "the stretch starts see-through";
            continue;
        }
        if (!r.graphicsEffect()) {
            fim = ms;
            break;
        }
        ASSERT_TRUE(efeito);
        if (efeito->opacity() == opacidade) continue;
        EXPECT_GT(efeito->opacity(), opacidade);
        opacidade = efeito->opacity();
        ++passosDoEsmaecer;
        if (r.visiveis() != visiveis) ++comARevelacao;
    }
    ASSERT_GT(inicio, 0) << "the first text fades in";
    ASSERT_GT(fim, 0) << "the effect goes once the fade is over";
    EXPECT_GE(fim - inicio, resposta_transmitida::esmaecerMs);
    EXPECT_LE(fim - inicio, resposta_transmitida::esmaecerMs + AnimacaoNoRelogio::kQuadroMs);
    // About one step a frame, some of them in the reveal's frames.
    EXPECT_GE(passosDoEsmaecer, resposta_transmitida::esmaecerMs / AnimacaoNoRelogio::kQuadroMs - 2);
    EXPECT_GT(comARevelacao, 0);
    EXPECT_TRUE(r.revelando());
}

// A stretch halfway through its reveal and the same stretch finished, light and dark: the
// tail drawn in place looks as a fresh drawing does, and the streamed part sits where the
// finished answer puts it.
TEST_F(RespostaTransmitidaTeste, Screenshots) {
    const QString texto =
        u"## Um título\n\nUm parágrafo com **negrito**, `código` e um [link](https://a.example), longo o "
        "bastante para quebrar em duas linhas na coluna.\n\n- um item\n- outro item\n\n```cpp\nint soma(int a, "
        "int b) {\n    return a + b;\n}\n```\n\nMais um parágrafo de texto corrido, que a revelação ainda "
        "está mostrando aos poucos enquanto a resposta chega."_s;
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        QImage metade, inteira;
        for (const bool final : {false, true}) {
            QWidget janela;
            janela.setObjectName(u"janela"_s);
            janela.setStyleSheet(u"#janela { background: %1; }"_s.arg(tema::css(tema::atual().cores().fundo)));
            auto* l = new QVBoxLayout(&janela);
            EntradasDoTrecho e = trecho(texto, !final);
            e.escuro = escuro;
            auto* r = new RespostaTransmitida(e);
            l->addWidget(r, 0, Qt::AlignTop);
            janela.resize(640, 420);
            janela.show();
            while (!final && r->visiveis() < texto.size() * 3 / 4)
                avancar(30);
            // The fade-in of a stretch that gains its first text, over before the picture.
            avancar(resposta_transmitida::esmaecerMs + 2 * AnimacaoNoRelogio::kQuadroMs);
            QApplication::processEvents();
            ASSERT_FALSE(r->graphicsEffect());
            const QString nome = u"resposta_transmitida_%1_%2"_s.arg(final ? u"final"_s : u"metade"_s,
                                                                      escuro ? u"escuro"_s : u"claro"_s);
            apoio::salvarCaptura(&janela, nome);
            (final ? inteira : metade) = janela.grab().toImage();
            EXPECT_TRUE(apoio::cortados(&janela).isEmpty()) << nome.toStdString();
        }
        // The top of the answer (title and first paragraph) is drawn the same streamed and
        // finished.
        const QRect topo(0, 0, 640, 90);
        EXPECT_GT(apoio::coresEm(metade, topo), 4);
        EXPECT_EQ(metade.copy(topo), inteira.copy(topo));
    }
}

} // namespace

