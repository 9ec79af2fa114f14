// The views of a conversation between people: the bubble's width, shape parts and gestures,
// the timeline's separators and how it follows new messages, ticks, reactions, stacks of
// people, small views and the room's own bubble with its attachments.

#include "core/base/relogio.h"
#include "core/texto/idioma.h"
#include "ui/base/avatares.h"
#include "ui/base/pontos_da_conversa.h"
#include "ui/conversa_entre_pessoas/balao_da_conversa.h"
#include "ui/conversa_entre_pessoas/conversa_entre_pessoas.h"
#include "ui/conversa_entre_pessoas/tiques.h"
#include "ui/conversa_entre_pessoas/vistas_da_conversa.h"
#include "ui/equipe/balao_da_sala.h"
#include "ui/equipe/foto_da_pessoa.h"
#include "ui/mensagem/ferramentas_ao_passar.h"
#include "ui/mensagem/markdown.h"

#include "apoio/captura.h"
#include "apoio/tarefa.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

void girar() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    // Outside a running loop the rows a list let go are only deleted when asked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QLabel* rotulo(const QString& texto) {
    auto* l = new QLabel(texto);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// ---- The bubble

TEST(BalaoDaConversa, TheWidestABubbleMayBeInItsRow) {
    const struct {
        int largura;
        bool avatar;
        int maxima;
    } casos[] = {
        {400, true, 300},  {1000, true, 560}, {40, true, 0},
        {400, false, 300}, {100, false, 75},  {30, false, 18},
    };
    for (const auto& c : casos)
        EXPECT_EQ(BalaoDaConversa::larguraMaxima(c.largura, c.avatar), c.maxima)
            << c.largura << (c.avatar ? " with avatar" : " without");
}

TEST(BalaoDaConversa, TheTimeTakesALineOfItsOwnAtTheRightUnderAShortBody) {
    EntradasDaConversa e;
    e.corpo = rotulo(u"Oi"_s);
    auto* hora = rotulo(u"10:45 — uma hora longa"_s);
    e.hora = hora;
    BalaoDaConversa b(std::move(e));
    b.resize(600, 100);
    b.show();
    girar();
    QWidget* corpoComHora = b.findChild<QWidget*>(u"conversa-corpo-com-hora"_s);
    ASSERT_TRUE(corpoComHora);
    QWidget* corpo = b.entradas().corpo;
    EXPECT_EQ(corpoComHora->width(), hora->sizeHint().width()) << "the short message is widened to its time";
    EXPECT_EQ(corpo->x(), 0);
    EXPECT_GE(hora->y(), corpo->geometry().bottom() + 1 + 3);
    EXPECT_EQ(hora->geometry().right(), corpoComHora->width() - 1);
}

TEST(BalaoDaConversa, NameLineTailAndAvatarOnlyAtTheHeadOfABlock) {
    const struct {
        const char* nome;
        bool cabeca;
        bool ia;
        QString autor;
        QString linha; // "" for no name line
        int acima;
    } casos[] = {
        {"head, person", true, false, u"Ana"_s, u"Ana"_s, 7},
        {"head, AI", true, true, u"IA da equipe"_s, u"IA da equipe ✦"_s, 7},
        {"inside a block", false, false, u"Ana"_s, {}, 2},
        {"head without a name", true, false, {}, {}, 7},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EntradasDaConversa e;
        e.corpo = rotulo(u"texto"_s);
        e.inicioDeBloco = c.cabeca;
        e.ia = c.ia;
        e.mostrarNome = true;
        e.autorNome = c.autor;
        e.autorId = u"u1"_s;
        auto* avatar = new QWidget;
        avatar->setFixedSize(28, 28);
        e.avatar = avatar;
        BalaoDaConversa b(std::move(e));
        b.resize(500, 80);
        b.show();
        girar();
        QLabel* nome = b.findChild<QLabel*>(u"conversa-autor"_s);
        EXPECT_EQ(nome ? nome->text() : QString(), c.linha);
        if (nome) EXPECT_EQ(nome->textFormat(), Qt::PlainText);
        EXPECT_EQ(avatar->isVisible(), c.cabeca) << "the column stays, empty, inside a block";
        EXPECT_NE(b.findChild<QWidget*>(u"conversa-coluna-do-avatar"_s), nullptr);
        EXPECT_EQ(b.layout()->contentsMargins().top(), c.acima);
    }
}

TEST(BalaoDaConversa, APersonsTextIsAsNarrowAsItCanBeWithoutAnotherLine) {
    const struct {
        const char* nome;
        QString texto;
        bool enche = false;
    } casos[] = {
        {"one word", u"ok"_s},
        {"one short line", u"Vi agora, obrigado!"_s},
        {"lines of their own", u"Linha um\nLinha dois, a mais comprida\nTrês"_s},
        {"a paragraph that wraps",
         QString(u"Um parágrafo longo sobre a entrega das caixas na loja. "_s).repeated(5), true},
        {"a link", u"Olha https://exemplo.com.br/pagina/12 depois"_s},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EntradasDaConversa e;
        auto* texto = new TextoDaConversa(c.texto);
        e.corpo = texto;
        BalaoDaConversa b(std::move(e));
        b.resize(700, 300);
        b.show();
        girar();
        const int largura = texto->width();
        const int maxima = BalaoDaConversa::larguraMaxima(700, false) - 2 * 10;
        ASSERT_GT(largura, 0);
        EXPECT_LE(largura, maxima);
        const int altura = texto->heightForWidth(maxima);
        EXPECT_EQ(texto->heightForWidth(largura), altura) << "no line more than at the widest";
        EXPECT_EQ(texto->height(), altura);
        if (c.enche) {
            // Wrapped anyway: it takes the widest the bubble may be.
            EXPECT_GE(largura, maxima - 2 * BalaoDaConversa::kCauda);
        } else if (largura - 2 >= texto->minimumSizeHint().width()) {
            // Two pixels narrower, a line breaks (unless the text is at its least width).
            EXPECT_GT(texto->heightForWidth(largura - 2), altura) << largura;
        }
    }
}

TEST(BalaoDaConversa, EachWidthIsMeasuredOnceUntilTheBodyChanges) {
    EntradasDaConversa e;
    auto* corpo = rotulo(u"Uma mensagem curta"_s);
    corpo->setWordWrap(true);
    e.corpo = corpo;
    e.hora = rotulo(u"10:45"_s);
    BalaoDaConversa b(std::move(e));
    b.resize(500, 100);
    b.show();
    girar();
    auto* ch =
        dynamic_cast<LayoutCorpoComHora*>(b.findChild<QWidget*>(u"conversa-corpo-com-hora"_s)->layout());
    ASSERT_TRUE(ch);
    const int curta = ch->heightForWidth(300);
    const int feitas = ch->medidasParaTeste();
    for (const int largura : {300, 300, 300})
        EXPECT_EQ(ch->heightForWidth(largura), curta);
    EXPECT_EQ(ch->medidasParaTeste(), feitas) << "a width asked again is not measured again";
    // The body grows: the sizes kept for it are not its sizes any more.
    corpo->setText(QString(u"Uma mensagem bem mais longa, que não cabe numa linha só. "_s).repeated(6));
    girar();
    const int longa = ch->heightForWidth(300);
    EXPECT_GT(longa, curta);
    EXPECT_GT(ch->medidasParaTeste(), feitas);
    EXPECT_GE(b.heightForWidth(500), longa) << "the bubble asks for the new height";
    corpo->setText(u"Oi"_s);
    girar();
    EXPECT_LT(ch->heightForWidth(300), longa);
}

TEST(BalaoDaConversa, ARightClickCallsOnlyTheSecondaryTapAndActionsOpenWhereThePersonPressed) {
    int acoes = 0;
    QList<QPoint> secundarios;
    QList<QPoint> menus;
    EntradasDaConversa e;
    e.corpo = rotulo(u"Uma mensagem"_s);
    e.abrirAcoes = [&] { ++acoes; };
    e.abrirMenuEm = [&](QPoint p) { menus << p; };
    e.toqueSecundario = [&](QPoint p) { secundarios << p; };
    BalaoDaConversa b(std::move(e));
    b.resize(500, 80);
    b.show();
    girar();
    QWidget* bolha = b.bolha();
    QContextMenuEvent direito(QContextMenuEvent::Mouse, QPoint(5, 5), bolha->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(bolha, &direito);
    EXPECT_EQ(secundarios, QList<QPoint>{bolha->mapToGlobal(QPoint(5, 5))});
    EXPECT_TRUE(menus.isEmpty());
    EXPECT_EQ(acoes, 0);
    // Opening the actions (a long press, the text's menu) uses the point last pressed.
    QTest::mousePress(bolha, Qt::LeftButton, {}, QPoint(12, 9));
    QTest::mouseRelease(bolha, Qt::LeftButton, {}, QPoint(12, 9));
    b.abrirAcoes();
    EXPECT_EQ(menus, QList<QPoint>{bolha->mapToGlobal(QPoint(12, 9))});
    EXPECT_EQ(acoes, 0) << "with a menu-at callback the plain one is not used";
}

TEST(BalaoDaConversa, APressHeldStillOpensTheActionsWhereItWasAndNothingElseDoes) {
    relogio::RelogioManual& relogio = relogio::RelogioManual::instalar();
    int acoes = 0;
    QList<QPoint> menus;
    const auto balao = [&](bool comMenu) {
        EntradasDaConversa e;
        e.corpo = rotulo(u"Uma mensagem"_s);
        e.abrirAcoes = [&] { ++acoes; };
        if (comMenu) e.abrirMenuEm = [&](QPoint p) { menus << p; };
        auto b = std::make_unique<BalaoDaConversa>(std::move(e));
        b->resize(400, 80);
        b->show();
        girar();
        return b;
    };
    const QPoint aqui(12, 9);
    const struct {
        const char* caso;
        Qt::MouseButton botao;
        int segura;  // ms before anything else
        QPoint move; // how far the pointer moves while held
        bool solta;  // released before the time is up
        int acoesDepois;
    } casos[] = {
        {"held still", Qt::LeftButton, BalaoDaConversa::kPressaoLongaMs, {}, false, 1},
        {"released a moment too soon", Qt::LeftButton, BalaoDaConversa::kPressaoLongaMs - 1, {}, true, 0},
        {"released first", Qt::LeftButton, 100, {}, true, 0},
        {"moved away", Qt::LeftButton, 100, QPoint(20, 0), false, 0},
        {"a wobble", Qt::LeftButton, 100, QPoint(3, 2), false, 1},
        {"the right button", Qt::RightButton, BalaoDaConversa::kPressaoLongaMs, {}, false, 0},
    };
    for (const auto& c : casos) {
        acoes = 0;
        auto b = balao(false);
        QWidget* bolha = b->bolha();
        QTest::mousePress(bolha, c.botao, {}, aqui);
        relogio.avancar(c.segura);
        if (!c.move.isNull()) QTest::mouseMove(bolha, aqui + c.move);
        if (c.solta) QTest::mouseRelease(bolha, c.botao, {}, aqui);
        relogio.avancar(BalaoDaConversa::kPressaoLongaMs);
        girar();
        EXPECT_EQ(acoes, c.acoesDepois) << c.caso;
        if (!c.solta) QTest::mouseRelease(bolha, c.botao, {}, aqui);
    }
    // With a menu-at callback the menu opens at the press.
    auto b = balao(true);
    acoes = 0;
    QTest::mousePress(b->bolha(), Qt::LeftButton, {}, aqui);
    relogio.avancar(BalaoDaConversa::kPressaoLongaMs);
    QTest::mouseRelease(b->bolha(), Qt::LeftButton, {}, aqui);
    EXPECT_EQ(menus, QList<QPoint>{b->bolha()->mapToGlobal(aqui)});
    EXPECT_EQ(acoes, 0);
    b.reset();
    relogio::RelogioManual::desinstalar();
}

// ---- The timeline

class LinhaDoTempo : public ::testing::Test {
protected:
    void SetUp() override {
        relogio::RelogioManual::instalar(QDateTime(QDate(2026, 3, 10), QTime(12, 0)).toMSecsSinceEpoch());
        conversa = std::make_unique<ConversaEntrePessoas>();
        conversa->resize(420, 400);
        conversa->show();
    }
    void TearDown() override {
        conversa.reset();
        relogio::RelogioManual::desinstalar();
    }
    static ItemDaConversa item(const QString& id, const QString& autor, const QDateTime& t,
                               bool minha = false, bool sistema = false) {
        return ItemDaConversa{id, autor, t, minha, sistema};
    }
    void definir(const QList<ItemDaConversa>& itens, std::optional<QString> naoLida = std::nullopt,
                 int naoLidas = 0, QString versao = {}) {
        conversa->definir(
            itens,
            [itens](int i, bool) -> QWidget* {
                auto* l = rotulo(itens.at(i).mensagemId);
                l->setFixedHeight(60);
                return l;
            },
            [itens, versao](int i) { return itens.at(i).mensagemId + versao; }, std::move(naoLida), naoLidas);
        girar();
    }
    // Each entry's view is a label of its id, `altura(i)` high; `versao` changes every signature.
    void definirAltas(const QList<ItemDaConversa>& itens, std::function<int(int)> altura,
                      QString versao = {}) {
        conversa->definir(
            itens,
            [itens, altura](int i, bool) -> QWidget* {
                auto* l = rotulo(itens.at(i).mensagemId);
                l->setFixedHeight(altura(i));
                return l;
            },
            [itens, versao](int i) { return itens.at(i).mensagemId + versao; });
        girar();
    }
    // The rows on screen, top to bottom: the entry, the text its view shows, where the row is
    // in the view and how high its message view is.
    struct NaTela {
        int indice;
        QString texto;
        QRect lugar;
        int alturaDaVista;
    };
    QList<NaTela> naTela(const QList<ItemDaConversa>& itens) const {
        QWidget* vista = conversa->area()->viewport();
        QList<NaTela> r;
        for (int i = 0; i < itens.size(); ++i) {
            QWidget* l = conversa->linha(itens.at(i).mensagemId);
            if (!l || !l->isVisible()) continue;
            const QRect lugar(l->mapTo(vista, QPoint(0, 0)), l->size());
            if (!lugar.intersects(vista->rect())) continue;
            QLabel* q = nullptr;
            for (QLabel* c : l->findChildren<QLabel*>())
                if (!qobject_cast<SeparadorDaConversa*>(c->parentWidget())) q = c;
            r << NaTela{i, q ? q->text() : QString(), lugar, q ? q->height() : -1};
        }
        return r;
    }
    // The view is covered by consecutive rows, each showing its own message at its own
    // height, each starting where the one above ends.
    void conferirTela(const QList<ItemDaConversa>& itens, const std::function<int(int)>& altura,
                      const std::string& onde) const {
        const QList<NaTela> t = naTela(itens);
        ASSERT_FALSE(t.isEmpty()) << onde;
        for (qsizetype k = 0; k < t.size(); ++k) {
            EXPECT_EQ(t[k].texto, itens.at(t[k].indice).mensagemId) << onde;
            EXPECT_EQ(t[k].alturaDaVista, altura(t[k].indice)) << onde << " row " << t[k].indice;
            if (k == 0) continue;
            EXPECT_EQ(t[k].indice, t[k - 1].indice + 1) << onde;
            EXPECT_EQ(t[k].lugar.top(), t[k - 1].lugar.bottom() + 1) << onde << " row " << t[k].indice;
        }
        const int alto = conversa->area()->viewport()->height();
        if (t.first().indice > 0) EXPECT_LE(t.first().lugar.top(), 0) << onde << ": a gap above";
        if (t.last().indice < itens.size() - 1)
            EXPECT_GE(t.last().lugar.bottom(), alto - 1) << onde << ": below";
    }
    // The row widgets that exist in the list now.
    int widgetsDeLinha() const {
        return int(conversa->area()
                       ->widget()
                       ->findChildren<QWidget*>(QRegularExpression(u"^linha-"_s), Qt::FindDirectChildrenOnly)
                       .size());
    }
    static int alturaVariada(int i) { return 40 + (i % 7) * 15; }
    QList<ItemDaConversa> muitas(int n) {
        QList<ItemDaConversa> r;
        const QDateTime t(QDate(2026, 3, 10), QTime(9, 0));
        for (int i = 0; i < n; ++i)
            r << item(u"m"_s + QString::number(i), u"bia"_s, t.addSecs(i));
        return r;
    }
    QStringList separadores(const QString& id) const {
        QStringList r;
        for (SeparadorDaConversa* s : conversa->linha(id)->findChildren<SeparadorDaConversa*>())
            r << s->rotulo();
        return r;
    }
    std::unique_ptr<ConversaEntrePessoas> conversa;
};

TEST_F(LinhaDoTempo, DaySeparatorsAndTheUnreadDividerGoAboveTheirMessages) {
    Idioma::aplicar(u"pt"_s);
    const QList<ItemDaConversa> itens = {
        item(u"a"_s, u"bia"_s, QDateTime(QDate(2026, 3, 1), QTime(23, 58))),
        item(u"b"_s, u"bia"_s, QDateTime(QDate(2026, 3, 9), QTime(0, 1))),
        item(u"c"_s, u"bia"_s, QDateTime(QDate(2026, 3, 9), QTime(0, 2))),
        item(u"d"_s, u"eu"_s, QDateTime(QDate(2026, 3, 10), QTime(8, 0)), true),
    };
    definir(itens, u"c"_s, 1);
    EXPECT_EQ(separadores(u"a"_s), QStringList{QLocale().toString(QDate(2026, 3, 1), u"d MMM yyyy"_s)});
    EXPECT_EQ(separadores(u"b"_s), QStringList{u"Ontem"_s});
    EXPECT_EQ(separadores(u"c"_s), QStringList{u"1 mensagem não lida"_s});
    EXPECT_EQ(separadores(u"d"_s), QStringList{u"Hoje"_s});
    EXPECT_EQ(conversa->linha(u"c"_s)->findChild<SeparadorDaConversa*>(u"conversa-nao-lidas"_s)->rotulo(),
              u"1 mensagem não lida"_s);
    definir(itens, u"c"_s, 2);
    EXPECT_EQ(separadores(u"c"_s), QStringList{u"2 mensagens não lidas"_s});
    definir(itens, u"c"_s, 0);
    EXPECT_TRUE(separadores(u"c"_s).isEmpty()) << "no divider for a count of 0";
    EXPECT_EQ(conversa->linha(u"c"_s)->objectName(), u"linha-c"_s);
}

TEST_F(LinhaDoTempo, WhileReadingAboveNewMessagesAreCountedAndTheViewStays) {
    QList<ItemDaConversa> itens = muitas(30);
    definir(itens);
    EXPECT_EQ(conversa->deslocamento(), 0) << "a timeline opens at its newest message";
    conversa->rolarPara(300);
    girar();
    ASSERT_TRUE(conversa->longe());
    EXPECT_TRUE(conversa->botaoDaUltima()->isVisible());
    const int valor = conversa->area()->verticalScrollBar()->value();
    const QDateTime t = itens.last().criadaEm;
    itens << item(u"n1"_s, u"bia"_s, t.addSecs(1)) << item(u"n2"_s, u"eu"_s, t.addSecs(2), true)
          << item(u"n3"_s, u"caio"_s, t.addSecs(3));
    definir(itens);
    EXPECT_EQ(conversa->novas(), 2) << "the person's own message is not news";
    EXPECT_EQ(conversa->area()->verticalScrollBar()->value(), valor) << "the view does not move";
    EXPECT_EQ(conversa->botaoDaUltima()->findChild<QLabel*>(u"conversa-ultima-novas"_s)->text(), u"2"_s);
    // The same newest message again (a reaction, older messages above): nothing counts.
    definir(itens, std::nullopt, 0, u"v2"_s);
    EXPECT_EQ(conversa->novas(), 2);
    // Back within 180 of the bottom: the button goes and the count starts again.
    conversa->rolarPara(170);
    girar();
    EXPECT_FALSE(conversa->longe());
    EXPECT_EQ(conversa->novas(), 0);
    EXPECT_FALSE(conversa->botaoDaUltima()->isVisible());
}

TEST_F(LinhaDoTempo, AtTheBottomANewMessageIsFollowedAndOnlyChangedRowsAreBuiltAgain) {
    QList<ItemDaConversa> itens = muitas(20);
    definir(itens);
    const int construidas = conversa->linhasConstruidasParaTeste();
    // The rows in view and a margin: 20 rows of 60 are more than a 400-high view and its margin.
    EXPECT_GT(construidas, 400 / 60);
    EXPECT_LT(construidas, 20);
    itens << item(u"novo"_s, u"bia"_s, itens.last().criadaEm.addSecs(1));
    definir(itens);
    EXPECT_EQ(conversa->linhasConstruidasParaTeste(), construidas + 1) << "the rows already there are kept";
    EXPECT_EQ(conversa->deslocamento(), 0);
    EXPECT_EQ(conversa->novas(), 0);
    // A message whose previous newest entry vanished still jumps when not away.
    itens.removeAt(itens.size() - 1);
    itens << item(u"outro"_s, u"bia"_s, itens.last().criadaEm.addSecs(5));
    definir(itens);
    EXPECT_EQ(conversa->linha(u"novo"_s), nullptr);
    EXPECT_EQ(conversa->deslocamento(), 0);
}

TEST_F(LinhaDoTempo, OfTwoThousandMessagesOnlyTheRowsInViewAndAMarginExist) {
    const QList<ItemDaConversa> itens = muitas(2000);
    definirAltas(itens, alturaVariada);
    // The window is the view and a margin above and below it; the lowest row is 40 high.
    const int teto = (400 + 2 * ConversaEntrePessoas::kMargem) / 40 + 2;
    EXPECT_LE(conversa->linhasExistentes(), teto);
    EXPECT_LE(widgetsDeLinha(), teto) << "the rows dropped are gone, not only forgotten";
    EXPECT_LE(conversa->linhasConstruidasParaTeste(), 2 * teto);
    EXPECT_NE(conversa->linha(u"m1999"_s), nullptr) << "it opens at the newest message";
    EXPECT_EQ(conversa->linha(u"m0"_s), nullptr);
    EXPECT_EQ(conversa->deslocamento(), 0);
    conferirTela(itens, alturaVariada, "at the newest");
    const QList<NaTela> t = naTela(itens);
    EXPECT_EQ(t.last().indice, 1999);
    EXPECT_LE(t.last().lugar.bottom(), conversa->area()->viewport()->height());
}

TEST_F(LinhaDoTempo, AfterEveryScrollTheRowsOnScreenShowTheirOwnMessagesInOrder) {
    const QList<ItemDaConversa> itens = muitas(2000);
    definirAltas(itens, alturaVariada);
    QScrollBar* barra = conversa->area()->verticalScrollBar();
    // The oldest message: the top of the list.
    conversa->rolarPara(barra->maximum());
    girar();
    barra->setValue(0);
    girar();
    conferirTela(itens, alturaVariada, "at the top");
    EXPECT_EQ(naTela(itens).first().indice, 0);
    EXPECT_EQ(naTela(itens).first().texto, u"m0"_s);
    // Jumps to places across the list, then small steps as a wheel makes them, both ways.
    for (const double fracao : {0.5, 0.1, 0.9, 0.33}) {
        barra->setValue(int(barra->maximum() * fracao));
        girar();
        conferirTela(itens, alturaVariada, "at " + std::to_string(fracao));
    }
    for (const int passo : {60, -60, 45, -200, 200}) {
        for (int k = 0; k < 12; ++k) {
            barra->setValue(barra->value() + passo);
            girar();
        }
        conferirTela(itens, alturaVariada, "after steps of " + std::to_string(passo));
    }
    const int teto = (400 + 2 * ConversaEntrePessoas::kMargem) / 40 + 2;
    EXPECT_LE(conversa->linhasExistentes(), teto);
    EXPECT_LE(widgetsDeLinha(), teto);
    // And back to the newest.
    conversa->rolarPara(0);
    girar();
    conferirTela(itens, alturaVariada, "back at the newest");
    EXPECT_EQ(naTela(itens).last().indice, 1999);
}

TEST_F(LinhaDoTempo, AReaderAboveStaysOnTheSameMessageWhenRowsArriveBelowOrChangeAround) {
    QList<ItemDaConversa> itens = muitas(2000);
    definirAltas(itens, alturaVariada);
    conversa->rolarPara(30000);
    girar();
    ASSERT_TRUE(conversa->longe());
    const NaTela antes = naTela(itens).first();
    const auto mesmoLugar = [&](const std::string& caso) {
        for (const NaTela& t : naTela(itens))
            if (t.indice == antes.indice) {
                EXPECT_EQ(t.lugar.top(), antes.lugar.top()) << caso;
                return;
            }
        ADD_FAILURE() << caso << ": row " << antes.indice << " left the view";
    };
    // New messages at the bottom, one of them tall.
    const QDateTime t = itens.last().criadaEm;
    itens << item(u"n1"_s, u"caio"_s, t.addSecs(1)) << item(u"n2"_s, u"caio"_s, t.addSecs(2))
          << item(u"n3"_s, u"caio"_s, t.addSecs(3));
    const auto comNovas = [](int i) { return i >= 2000 ? 300 : alturaVariada(i); };
    definirAltas(itens, comNovas);
    mesmoLugar("new messages below");
    EXPECT_EQ(conversa->novas(), 3);
    // Every view changes height (a new look, reactions): the rows around are built again
    // taller, the row the reader looks at keeps its place on screen.
    const auto maisAltas = [](int i) { return 70 + (i % 5) * 25; };
    definirAltas(itens, maisAltas, u"v2"_s);
    mesmoLugar("rows built again taller");
    conferirTela(itens, maisAltas, "after the change");
    // The view gets narrower: heights measured at the old width are estimates again.
    conversa->resize(300, 400);
    girar();
    mesmoLugar("a narrower view");
    EXPECT_EQ(conversa->novas(), 3) << "nothing arrived";
}

TEST_F(LinhaDoTempo, TheBlockAndDayFlagsFollowTheEntryBeforeEvenWhenTheEntryItselfIsUnchanged) {
    Idioma::aplicar(u"pt"_s);
    QHash<QString, bool> blocos;
    const auto definirVendo = [&](const QList<ItemDaConversa>& itens) {
        conversa->definir(
            itens,
            [&blocos, itens](int i, bool bloco) -> QWidget* {
                blocos.insert(itens.at(i).mensagemId, bloco);
                return rotulo(itens.at(i).mensagemId);
            },
            [itens](int i) { return itens.at(i).mensagemId; });
        girar();
    };
    const QDateTime t(QDate(2026, 3, 10), QTime(10, 0));
    const ItemDaConversa a = item(u"a"_s, u"bia"_s, t);
    const ItemDaConversa b = item(u"b"_s, u"bia"_s, t.addSecs(60));
    const ItemDaConversa c = item(u"c"_s, u"caio"_s, t.addSecs(30));
    const ItemDaConversa aOntem = item(u"a"_s, u"bia"_s, t.addDays(-1));
    const struct {
        const char* caso;
        QList<ItemDaConversa> itens;
        bool blocoDeB;
        QStringList separadoresDeB;
    } casos[] = {
        {"after the same author a minute before", {a, b}, false, {}},
        {"alone", {b}, true, {u"Hoje"_s}},
        {"after the same author again", {a, b}, false, {}},
        {"after someone else", {a, c, b}, true, {}},
        {"after the same author, whose time moved to the day before", {aOntem, b}, true, {u"Hoje"_s}},
    };
    for (const auto& caso : casos) {
        definirVendo(caso.itens);
        EXPECT_EQ(blocos.value(u"b"_s), caso.blocoDeB) << caso.caso;
        EXPECT_EQ(separadores(u"b"_s), caso.separadoresDeB) << caso.caso;
    }
}

TEST_F(LinhaDoTempo, AFewRowsSitAtTheBottomNextToTheComposer) {
    const QList<ItemDaConversa> itens = muitas(2);
    definirAltas(itens, alturaVariada);
    const QList<NaTela> t = naTela(itens);
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t.last().lugar.bottom(), conversa->area()->viewport()->height() - 12 - 1);
    EXPECT_GT(t.first().lugar.top(), 100) << "not at the top of an empty view";
}

TEST_F(LinhaDoTempo, NothingToListShowsTheEmptyViewAndAnActivityRowAlone) {
    auto* vazio = rotulo(u"nada"_s);
    conversa->definirVazio(vazio);
    definir({});
    EXPECT_TRUE(vazio->isVisible());
    EXPECT_FALSE(conversa->area()->isVisible());
    conversa->definir(
        {}, [](int, bool) -> QWidget* { return nullptr; }, {}, std::nullopt, 0,
        AtividadeDaConversa{u"Ana está digitando…"_s, false});
    girar();
    EXPECT_FALSE(vazio->isVisible());
    EXPECT_TRUE(conversa->area()->isVisible());
    QWidget* atividade = conversa->findChild<QWidget*>(u"conversa-atividade"_s);
    ASSERT_TRUE(atividade);
    EXPECT_NE(atividade->findChild<PontosDaConversa*>(), nullptr);
    EXPECT_EQ(atividade->findChild<QLabel*>(u"conversa-atividade-texto"_s)->text(), u"Ana está digitando…"_s);
}

// ---- Ticks and reactions

TEST(Tique, EachStateHasItsIdentityColourAndTooltip) {
    Idioma::aplicar(u"pt"_s);
    const struct {
        EstadoDoTique estado;
        QString id;
        QString dica;
    } casos[] = {
        {EstadoDoTique::enviando, u"tique-enviando"_s, u"Enviando…"_s},
        {EstadoDoTique::falhou, u"tique-falhou"_s, u"Não foi. Toque para mandar de novo."_s},
        {EstadoDoTique::enviado, u"tique-enviado"_s, u"Enviada"_s},
        {EstadoDoTique::entregue, u"tique-entregue"_s, u"Entregue"_s},
        {EstadoDoTique::lida, u"tique-lida"_s, u"Lida"_s},
    };
    for (const auto& c : casos) {
        Tique t(c.estado);
        EXPECT_EQ(t.objectName(), c.id);
        EXPECT_EQ(t.toolTip(), c.dica);
    }
    EXPECT_EQ(Tique(EstadoDoTique::lida).cor().rgba(), 0xFF34B7F1u);
    EXPECT_NE(Tique(EstadoDoTique::entregue).cor().rgba(), 0xFF34B7F1u);
    int vezes = 0;
    Tique falhou(EstadoDoTique::falhou, [&] { ++vezes; });
    falhou.click();
    EXPECT_EQ(vezes, 1);
    Tique semToque(EstadoDoTique::enviado);
    EXPECT_TRUE(semToque.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(BarraReacoesMensagens, SixQuickReactionsThenReactThenTheExtraButton) {
    Idioma::aplicar(u"pt"_s);
    QStringList escolhidas;
    int paineis = 0;
    auto* extra = new QToolButton;
    extra->setObjectName(u"extra"_s);
    BarraReacoesMensagens barra([&](QString e) { escolhidas << e; }, [&] { ++paineis; }, extra);
    QStringList dicas;
    for (QToolButton* b : barra.findChildren<QToolButton*>(u"reacao-rapida"_s)) {
        dicas << b->toolTip();
        b->click();
    }
    const QStringList esperadas{u"👍"_s, u"❤\uFE0F"_s, u"😂"_s, u"😮"_s, u"😢"_s, u"🙏"_s};
    EXPECT_EQ(dicas, esperadas);
    EXPECT_EQ(escolhidas, esperadas);
    QToolButton* reagir = barra.findChild<QToolButton*>(u"reacao-painel"_s);
    EXPECT_EQ(reagir->toolTip(), u"Reagir"_s);
    reagir->click();
    EXPECT_EQ(paineis, 1);
    EXPECT_EQ(extra->parentWidget(), &barra);
    EXPECT_EQ(extra->size(), QSize(36, 36));
}

// ---- People

TEST(PilhaDeFotos, ShowsTheFirstPeopleAndTheRestAsPlusN) {
    const auto pessoas = [](int n) {
        QList<Json> r;
        for (int i = 0; i < n; ++i)
            r << Json{{"nome", "P" + std::to_string(i)}, {"id", i}};
        return r;
    };
    const struct {
        const char* nome;
        int pessoas;
        int maximo;
        std::optional<int> total;
        int fotos;
        QString resto;
    } casos[] = {
        {"five, max 3", 5, 3, std::nullopt, 3, u"+2"_s}, {"five, max 3, total 9", 5, 3, 9, 3, u"+6"_s},
        {"a total below the list", 5, 3, 2, 3, u"+2"_s}, {"nobody, total 4", 0, 3, 4, 0, u"+4"_s},
        {"all shown", 2, 3, std::nullopt, 2, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        PilhaDeFotos p(pessoas(c.pessoas), 20, c.maximo, c.total);
        EXPECT_EQ(p.findChildren<FotoDaPessoa*>().size(), c.fotos);
        EXPECT_EQ(p.resto(), c.resto);
        EXPECT_EQ(p.objectName(), u"pilha-de-fotos"_s);
        for (FotoDaPessoa* f : p.findChildren<FotoDaPessoa*>())
            EXPECT_DOUBLE_EQ(f->dados().tamanho, 20 - 2.8);
    }
    // Without avatars the "+4" stands alone, with no gap before it.
    PilhaDeFotos so(pessoas(0), 20, 3, 4);
    QFont f = so.font();
    EXPECT_EQ(so.width(), QFontMetrics(f).horizontalAdvance(u"+4"_s) + 1);
    const struct {
        qreal tamanho;
        qreal ponto;
    } pontos[] = {{20, 8}, {112, 14}, {40, 12}};
    for (const auto& p : pontos)
        EXPECT_DOUBLE_EQ(FotoDaPessoa::diametroDoOnline(p.tamanho), p.ponto) << p.tamanho;
}

// ---- Small views

TEST(VistasDaConversa, OnlyAWebLinkWithAHostAndNoUserIsOpened) {
    const struct {
        const char* link;
        bool seguro;
    } casos[] = {
        {"https://exemplo.com/a", true},     {"http://exemplo.com", true},
        {"HTTPS://Exemplo.com/x", true},     {"https://u@exemplo.com/", false},
        {"https://u:s@exemplo.com/", false}, {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},       {"smb://servidor/pasta", false},
        {"lumora://abrir", false},           {"https:///sem-host", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(vistas_da_conversa::linkSeguro(QUrl(QString::fromUtf8(c.link))), c.seguro);
        if (c.seguro) continue;
        TextoDaConversa texto(QString::fromUtf8(c.link));
        texto.tocarLink(QUrl(QString::fromUtf8(c.link)));
        EXPECT_EQ(texto.dialogosAbertosParaTeste(), 0) << "a person's unsafe link does nothing";
    }
    TextoDaIa ia(u"Veja [isto](javascript:alert(1)) e [aquilo](https://u@h.example/x)."_s);
    ASSERT_EQ(ia.vista()->links().size(), 2);
    for (int i = 0; i < 2; ++i)
        ia.vista()->ativarLink(i);
    EXPECT_EQ(ia.dialogosAbertosParaTeste(), 0) << "the AI's unsafe links do nothing";
}

TEST(VistasDaConversa, ChannelNamesWaveformAndPhotos) {
    Idioma::aplicar(u"pt"_s);
    const struct {
        const char* nome;
        const char* sem;
    } canais[] = {
        {"#geral", "geral"}, {"# #  geral", "geral"}, {"geral", "geral"}, {"a#b", "a#b"}, {"  ##x ", "x"}};
    for (const auto& c : canais)
        EXPECT_EQ(comeco_do_canal::nomeSemPrefixoDoCanal(QString::fromUtf8(c.nome)), QString::fromUtf8(c.sem))
            << c.nome;
    ComecoDoCanal comeco(u"# #geral"_s, u"   "_s, {});
    EXPECT_EQ(comeco.findChild<QLabel*>(u"equipe-canal-vazio-titulo"_s)->text(),
              u"Este é o começo de #geral"_s);
    EXPECT_EQ(comeco.findChild<QLabel*>(u"equipe-canal-vazio-descricao"_s)->text(),
              u"Compartilhe novidades e converse com a equipe neste canal."_s);

    EXPECT_EQ(vistas_da_conversa::barrasTocadas(0), 1) << "bar 0 is always coloured";
    EXPECT_EQ(vistas_da_conversa::barrasTocadas(0.5), 15);
    EXPECT_EQ(vistas_da_conversa::barrasTocadas(1), 28);
    QList<int> alturas;
    for (int i = 0; i < 28; ++i)
        alturas << vistas_da_conversa::alturaDaBarra(i);
    EXPECT_EQ(*std::min_element(alturas.begin(), alturas.end()), 4);
    EXPECT_EQ(*std::max_element(alturas.begin(), alturas.end()), 22);
    EXPECT_EQ(alturas.mid(0, 4), (QList<int>{4, 11, 18, 6}));

    auto* uma = new QWidget;
    uma->setFixedSize(120, 80);
    GradeDeFotosDaConversa sozinha({uma});
    EXPECT_EQ(uma->size(), QSize(120, 80)) << "one photo keeps its own size";
    QList<QWidget*> tres{new QWidget, new QWidget, new QWidget};
    GradeDeFotosDaConversa grade(tres);
    grade.show();
    girar();
    EXPECT_EQ(grade.width(), 300);
    EXPECT_EQ(tres[0]->y(), tres[1]->y());
    EXPECT_GT(tres[2]->y(), tres[0]->y());
    EXPECT_EQ(tres[2]->x(), tres[0]->x()) << "the third photo starts the second row on the left";
    GradeDeFotosDaConversa nenhuma({});
    EXPECT_EQ(nenhuma.size(), QSize(0, 0));
}

// ---- The room's bubble

MensagemDaSala mensagem(Json m) {
    MensagemDaSala r;
    r.mapa =
        Json{{"id", "m1"}, {"autor_id", "bia"}, {"autor_nome", "Bia"}, {"texto", "Olá"}, {"criada_em", 1}};
    r.mapa.update(m);
    return r;
}

BalaoDaSala* balao(
    Json m, bool grupo = true, std::optional<EquipeApi::Credencial> c = std::nullopt,
    std::function<void(QString)> reagir = [](QString) {}) {
    EntradasDaSala e;
    e.mensagem = mensagem(std::move(m));
    e.minha = e.mensagem.autorId() == u"eu";
    e.grupo = grupo;
    e.meuId = u"eu"_s;
    e.salaId = u"s1"_s;
    e.credencial = std::move(c);
    e.reagir = std::move(reagir);
    e.menuEm = [](QPoint) {};
    auto* b = new BalaoDaSala(std::move(e));
    b->resize(500, 200);
    return b;
}

TEST(BalaoDaSala, EachKindAndStateShowsItsOwnParts) {
    Idioma::aplicar(u"pt"_s);
    const QString pdf = QString(64, u'b');
    struct Caso {
        const char* nome;
        Json mensagem;
        bool grupo;
        QString mostra; // a label's object name that must be there ("" for none)
        QString texto;  // its text
        bool bolha, ferramentas, anexo, reacoes, pontos, autor, avatar;
    };
    const Json anexos = Json::array(
        {Json{{"id", json::js(pdf)}, {"nome", "a.pdf"}, {"tipo", "application/pdf"}, {"tamanho", 2048}}});
    const Json reacoes{{"👍", {"bia", "eu"}}};
    const QList<Caso> casos = {
        {"a room notice",
         Json{{"tipo", "sistema"}, {"texto", "Ana entrou"}, {"reacoes", reacoes}, {"anexos", anexos}}, true,
         u"equipe-aviso-da-sala"_s, u"Ana entrou"_s, false, false, false, false, false, false, false},
        {"deleted", Json{{"apagada", true}, {"anexos", anexos}, {"reacoes", reacoes}}, true,
         u"equipe-msg-apagada"_s, u"Mensagem apagada"_s, true, false, false, false, false, true, true},
        {"refused", Json{{"estado", "recusado"}}, true, u"equipe-msg-recusada"_s,
         u"Não rodou: o limite de uso desta conta acabou."_s, true, true, false, false, false, true, true},
        {"failed", Json{{"estado", "erro"}}, true, u"equipe-msg-erro"_s, u"Falhou. Mande de novo."_s, true,
         true, false, false, false, true, true},
        {"the AI writing, nothing yet",
         Json{{"tipo", "ia"}, {"estado", "escrevendo"}, {"texto", ""}},
         true,
         {},
         {},
         true,
         true,
         false,
         false,
         true,
         true,
         true},
        {"a person's cancelled message", Json{{"estado", "cancelado"}, {"texto", "não vale"}}, true,
         u"equipe-msg-cancelada"_s, u"não vale"_s, true, true, false, false, false, true, true},
        {"with a file and reactions",
         Json{{"anexos", anexos}, {"reacoes", reacoes}},
         true,
         {},
         {},
         true,
         true,
         true,
         true,
         false,
         true,
         true},
        {"direct room, the other person",
         Json::object(),
         false,
         {},
         {},
         true,
         true,
         false,
         false,
         false,
         false,
         false},
        {"direct room, the AI",
         Json{{"autor_id", "ia"}},
         false,
         {},
         {},
         true,
         true,
         false,
         false,
         false,
         true,
         true},
        {"still on this device",
         Json{{"_local", true}, {"autor_id", "eu"}},
         true,
         {},
         {},
         true,
         false,
         false,
         false,
         false,
         false,
         false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        std::unique_ptr<BalaoDaSala> b(balao(c.mensagem, c.grupo));
        if (!c.mostra.isEmpty()) {
            QLabel* l = b->findChild<QLabel*>(c.mostra);
            ASSERT_TRUE(l);
            EXPECT_EQ(l->text(), c.texto);
            EXPECT_EQ(l->textFormat(), Qt::PlainText);
        }
        EXPECT_EQ(b->findChild<QWidget*>(u"conversa-balao"_s) != nullptr, c.bolha);
        EXPECT_EQ(b->findChild<FerramentasAoPassar*>() != nullptr, c.ferramentas);
        EXPECT_EQ(b->findChild<AnexoDaSala*>() != nullptr, c.anexo);
        EXPECT_EQ(b->findChild<QWidget*>(u"equipe-reacoes"_s) != nullptr, c.reacoes);
        EXPECT_EQ(b->findChild<PontosDaConversa*>() != nullptr, c.pontos);
        EXPECT_EQ(b->findChild<QLabel*>(u"conversa-autor"_s) != nullptr, c.autor);
        EXPECT_EQ(b->findChild<QWidget*>(u"equipe-foto-m1"_s) != nullptr, c.avatar);
        EXPECT_EQ(b->findChild<QLabel*>(u"equipe-msg-hora"_s) != nullptr, c.bolha)
            << "the time stays with the bubble";
    }
    std::unique_ptr<BalaoDaSala> apagada(balao(Json{{"apagada", true}}));
    EXPECT_TRUE(apagada->findChild<QLabel*>(u"equipe-msg-apagada"_s)->font().italic());
    std::unique_ptr<BalaoDaSala> cancelada(balao(Json{{"estado", "cancelado"}}));
    EXPECT_TRUE(cancelada->findChild<QLabel*>(u"equipe-msg-cancelada"_s)->font().strikeOut());
    std::unique_ptr<BalaoDaSala> iaCancelada(balao(Json{{"tipo", "ia"}, {"estado", "cancelado"}}));
    EXPECT_EQ(iaCancelada->findChild<QLabel*>(u"equipe-msg-cancelada"_s), nullptr);
    EXPECT_NE(iaCancelada->findChild<TextoDaIa*>(), nullptr) << "the AI's cancelled answer is markdown";
    std::unique_ptr<BalaoDaSala> escrevendo(
        balao(Json{{"tipo", "ia"}, {"estado", "escrevendo"}, {"texto", "Já"}}));
    EXPECT_EQ(escrevendo->findChild<PontosDaConversa*>(), nullptr) << "text arrived: no more dots";
    EXPECT_NE(escrevendo->findChild<TextoDaIa*>(), nullptr);
}

TEST(BalaoDaSala, AReactionChipCountsPeopleAndMarksMineAndReactsAgain) {
    QStringList reagidas;
    std::unique_ptr<BalaoDaSala> b(balao(Json{{"reacoes", Json{{"👍", {"bia", "eu"}}, {"🎉", {"bia"}}}}}, true,
                                         std::nullopt, [&](QString e) { reagidas << e; }));
    QPushButton* minha = b->findChild<QPushButton*>(u"equipe-reacao-m1-👍"_s);
    QPushButton* outra = b->findChild<QPushButton*>(u"equipe-reacao-m1-🎉"_s);
    ASSERT_TRUE(minha && outra);
    EXPECT_EQ(minha->text(), u"👍 2"_s);
    EXPECT_EQ(outra->text(), u"🎉 1"_s);
    EXPECT_TRUE(minha->property("minha").toBool());
    EXPECT_FALSE(outra->property("minha").toBool());
    minha->click();
    EXPECT_EQ(reagidas, QStringList{u"👍"_s});
}

TEST(AnexoDaSala, AChipShowsTheNameAndWholeKilobytesAndNeedsTheCredential) {
    const struct {
        Json anexo;
        QString rotulo;
    } casos[] = {
        {Json{{"nome", "a.pdf"}, {"tamanho", 1023}}, u"a.pdf · 0 KB"_s},
        {Json{{"nome", "a.pdf"}, {"tamanho", 2048}}, u"a.pdf · 2 KB"_s},
        {Json{{"tamanho", 5000}}, u"anexo · 4 KB"_s},
        {Json{{"nome", "b & c.txt"}}, u"b & c.txt · 0 KB"_s},
    };
    for (const auto& c : casos)
        EXPECT_EQ(AnexoDaSala::rotuloDoChip(c.anexo), c.rotulo);
    const Json imagem{
        {"id", json::js(QString(64, u'c'))}, {"nome", "foto.png"}, {"tipo", "image/png"}, {"tamanho", 10}};
    AnexoDaSala semCredencial(imagem, u"s1"_s, std::nullopt);
    EXPECT_FALSE(semCredencial.imagem()) << "an image before the credential is a chip";
    ASSERT_TRUE(semCredencial.chip());
    EXPECT_FALSE(semCredencial.chip()->isEnabled());
    EXPECT_EQ(semCredencial.chip()->text(), u"foto.png · 0 KB"_s);
    const Json arquivo{{"id", json::js(QString(64, u'd'))}, {"nome", "b & c.txt"}, {"tipo", "text/plain"}};
    AnexoDaSala comCredencial(arquivo, u"s1"_s, EquipeApi::Credencial{u"http://127.0.0.1:1"_s, u"k"_s});
    EXPECT_TRUE(comCredencial.chip()->isEnabled());
    EXPECT_EQ(comCredencial.chip()->text(), u"b && c.txt · 0 KB"_s)
        << "an ampersand in a name is no shortcut";
}

TEST(BalaoDaSala, ARoomOfEveryKindOfMessageKeepsItsBubblesWithinTheWidthRule) {
    Idioma::aplicar(u"pt"_s);
    const qint64 t = QDateTime(QDate(2026, 3, 10), QTime(9, 30)).toSecsSinceEpoch();
    const Json pdf{{"id", json::js(QString(64, u'e'))},
                   {"nome", "Relatório de março.pdf"},
                   {"tipo", "application/pdf"},
                   {"tamanho", 184320}};
    const Json audio{{"id", json::js(QString(64, u'f'))}, {"nome", "nota.m4a"}, {"tipo", "audio/mp4"}};
    const QList<Json> mensagens = {
        Json{{"id", "s"}, {"tipo", "sistema"}, {"texto", "Bruno entrou na conversa"}, {"criada_em", t}},
        Json{{"id", "a"},
             {"autor_id", "bia"},
             {"autor_nome", "Bia Costa"},
             {"criada_em", t + 10},
             {"texto", "Bom dia! Alguém viu o relatório novo? Está em https://exemplo.com/relatorio."}},
        Json{{"id", "b"},
             {"autor_id", "bia"},
             {"autor_nome", "Bia Costa"},
             {"criada_em", t + 20},
             {"texto", "Mandei aqui também."},
             {"anexos", Json::array({pdf, audio})},
             {"reacoes", Json{{"👍", {"eu", "caio"}}, {"🎉", {"caio"}}}}},
        Json{{"id", "c"},
             {"autor_id", "eu"},
             {"autor_nome", "Eu"},
             {"criada_em", t + 60},
             {"responde_a", "a"},
             {"texto", "Vi sim, obrigada!"}},
        Json{{"id", "d"},
             {"autor_id", "caio"},
             {"autor_nome", "Caio"},
             {"criada_em", t + 400},
             {"apagada", true}},
        Json{{"id", "e"},
             {"tipo", "ia"},
             {"autor_id", "ia"},
             {"criada_em", t + 500},
             {"estado", "recusado"},
             {"texto", "**Resumo**: o relatório fala de *vendas*."},
             {"extra", Json{{"encaminhada", true}}}},
        Json{{"id", "f"},
             {"tipo", "ia"},
             {"autor_id", "ia"},
             {"criada_em", t + 510},
             {"estado", "escrevendo"},
             {"texto", ""}},
    };
    QList<ItemDaConversa> itens;
    QHash<QString, MensagemDaSala> porId;
    for (const Json& j : mensagens) {
        MensagemDaSala m;
        m.mapa = j;
        porId.insert(m.id(), m);
        itens << ItemDaConversa{m.id(), m.autorId(), QDateTime::fromSecsSinceEpoch(m.criadaEm()),
                                m.autorId() == u"eu", m.tipo() == u"sistema"};
    }
    for (const bool escuro : {false, true})
        for (const int largura : {420, 900}) {
            tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
            ConversaEntrePessoas conversa;
            conversa.resize(largura, 760);
            conversa.show();
            conversa.definir(
                itens,
                [&](int i, bool bloco) -> QWidget* {
                    EntradasDaSala e;
                    e.mensagem = porId.value(itens.at(i).mensagemId);
                    e.minha = itens.at(i).minha;
                    e.grupo = true;
                    e.inicioDeBloco = bloco;
                    if (e.minha) e.tique = EstadoDoTique::lida;
                    e.meuId = u"eu"_s;
                    e.salaId = u"s1"_s;
                    e.credencial = EquipeApi::Credencial{u"http://127.0.0.1:1"_s, u"k"_s};
                    if (e.mensagem.respondeA() == u"a") e.respondida = porId.value(u"a"_s);
                    if (e.minha)
                        e.leitores = {Json{{"nome", "Bia Costa"}, {"id", "bia"}},
                                      Json{{"nome", "Caio"}, {"id", "caio"}}};
                    e.reagir = [](QString) {};
                    e.menuEm = [](QPoint) {};
                    return new BalaoDaSala(std::move(e));
                },
                [](int i) { return QString::number(i); });
            girar();
            conversa.rolarPara(0);
            girar();
            for (BalaoDaConversa* b : conversa.findChildren<BalaoDaConversa*>()) {
                if (b->objectName() == u"conversa-atividade") continue;
                EXPECT_LE(b->bolha()->width(),
                          BalaoDaConversa::larguraMaxima(b->width(), b->entradas().avatar != nullptr) +
                              BalaoDaConversa::kCauda)
                    << b->objectName().toStdString() << " at " << largura;
            }
            apoio::salvarCaptura(&conversa, u"sala-baloes-"_s + QString::number(largura) +
                                                (escuro ? u"-escuro"_s : u"-claro"_s));
        }
    tema::aplicar(tema::Modo::claro, 1.0);
}

TEST(BalaoDaSala, TheHoverToolsAreMadeWhenThePointerFirstComesAndStillAct) {
    QStringList reagidas;
    QList<QWidget*> paineis;
    QList<QPoint> menus;
    EntradasDaSala e;
    e.mensagem = mensagem(Json::object());
    e.grupo = true;
    e.meuId = u"eu"_s;
    e.salaId = u"s1"_s;
    e.reagir = [&](const QString& emoji) { reagidas << emoji; };
    e.painelDeEmoji = [&](QWidget* ancora) { paineis << ancora; };
    e.menuEm = [&](QPoint p) { menus << p; };
    QWidget janela;
    auto* l = new QVBoxLayout(&janela);
    auto* b = new BalaoDaSala(std::move(e));
    l->addWidget(b);
    janela.resize(500, 200);
    janela.show();
    girar();
    auto* ferramentas = b->findChild<FerramentasAoPassar*>();
    ASSERT_TRUE(ferramentas);
    EXPECT_EQ(ferramentas->barra(), nullptr) << "nothing is made before the pointer comes";
    EXPECT_EQ(janela.findChild<QToolButton*>(u"equipe-mensagem-menu-m1"_s), nullptr);
    EXPECT_EQ(janela.findChild<BarraReacoesMensagens*>(), nullptr);

    QEnterEvent entrou(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(ferramentas, &entrou);
    ASSERT_TRUE(ferramentas->mostrada());
    QWidget* barra = ferramentas->barra();
    EXPECT_EQ(barra->parentWidget(), &janela) << "on the window, above the list";
    auto* reacoes = barra->findChild<BarraReacoesMensagens*>();
    ASSERT_TRUE(reacoes);
    QToolButton* mais = barra->findChild<QToolButton*>(u"equipe-mensagem-menu-m1"_s);
    ASSERT_TRUE(mais);
    EXPECT_EQ(mais->toolTip(), u"Mais"_s);
    QList<QToolButton*> rapidas;
    for (QToolButton* t : reacoes->findChildren<QToolButton*>())
        if (t != mais && t->objectName() != u"reacao-painel") rapidas << t;
    ASSERT_FALSE(rapidas.isEmpty());
    rapidas.first()->click();
    EXPECT_EQ(reagidas, QStringList{rapidas.first()->text()});
    reacoes->findChild<QToolButton*>(u"reacao-painel"_s)->click();
    EXPECT_EQ(paineis, QList<QWidget*>{reacoes});
    mais->click();
    EXPECT_EQ(menus.size(), 1);
    // Coming again uses the same bar.
    QEvent saiu(QEvent::Leave);
    QCoreApplication::sendEvent(ferramentas, &saiu);
    QCoreApplication::sendEvent(ferramentas, &entrou);
    EXPECT_EQ(ferramentas->barra(), barra);
    EXPECT_EQ(janela.findChildren<BarraReacoesMensagens*>().size(), 1);
}

TEST(BalaoDaSala, APhotoIsMadeOnlyForTheHeadOfABlock) {
    const struct {
        const char* nome;
        Json mensagem;
        bool cabeca;
        bool foto, ia;
    } casos[] = {
        {"a person, head", Json::object(), true, true, false},
        {"a person, inside", Json::object(), false, false, false},
        {"the AI, head", Json{{"tipo", "ia"}, {"autor_id", "ia"}}, true, false, true},
        {"the AI, inside", Json{{"tipo", "ia"}, {"autor_id", "ia"}}, false, false, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EntradasDaSala e;
        e.mensagem = mensagem(c.mensagem);
        e.grupo = true;
        e.inicioDeBloco = c.cabeca;
        e.meuId = u"eu"_s;
        BalaoDaSala b(std::move(e));
        b.resize(500, 120);
        b.show();
        girar();
        EXPECT_EQ(b.findChild<FotoDaPessoa*>() != nullptr, c.foto);
        EXPECT_EQ(b.findChild<AvatarDaIa*>() != nullptr, c.ia);
        EXPECT_EQ(b.findChild<QWidget*>(u"equipe-foto-m1"_s) != nullptr, c.cabeca);
        QWidget* coluna = b.findChild<QWidget*>(u"conversa-coluna-do-avatar"_s);
        ASSERT_TRUE(coluna) << "the column stays, so the block's bubbles line up";
        EXPECT_EQ(coluna->width(), 28);
    }
}

TEST(BalaoDaSala, AQuoteAndReactionChipsShowTheirColoursWithoutAStyleSheetOfTheirOwn) {
    for (const bool escuro : {false, true}) {
        SCOPED_TRACE(escuro ? "dark" : "light");
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        const tema::Cores& c = tema::atual().cores();
        EntradasDaSala e;
        e.mensagem =
            mensagem(Json{{"responde_a", "m0"}, {"reacoes", Json{{"👍", {"bia", "eu"}}, {"🎉", {"bia"}}}}});
        e.grupo = true;
        e.meuId = u"eu"_s;
        MensagemDaSala r;
        r.mapa = Json{{"id", "m0"}, {"autor_id", "bia"}, {"autor_nome", "Bia"}, {"texto", "A pergunta"}};
        e.respondida = r;
        BalaoDaSala b(std::move(e));
        b.resize(500, 200);
        b.show();
        girar();
        for (QWidget* w : b.findChildren<QWidget*>())
            EXPECT_TRUE(w->styleSheet().isEmpty()) << w->objectName().toStdString();
        const QImage img = b.grab().toImage();
        QWidget* citacao = b.findChild<QWidget*>(u"equipe-msg-citacao"_s);
        ASSERT_TRUE(citacao);
        const QPoint c0 = citacao->mapTo(&b, QPoint(0, 0));
        EXPECT_EQ(img.pixelColor(c0 + QPoint(1, citacao->height() / 2)).rgb(), c.primaria.rgb()) << "the bar";
        // Inside: the bubble's colour washed with 6 % of the primary one.
        const QColor dentro = img.pixelColor(c0 + QPoint(citacao->width() - 3, 2));
        const QColor balao = c.superficie;
        const auto mistura = [&](int a, int p) { return a + (p - a) * 0.06; };
        EXPECT_NEAR(dentro.red(), mistura(balao.red(), c.primaria.red()), 3);
        EXPECT_NEAR(dentro.blue(), mistura(balao.blue(), c.primaria.blue()), 3);
        const struct {
            QString nome;
            QColor fundo;
        } chips[] = {{u"equipe-reacao-m1-👍"_s, c.containerSecundario},
                     {u"equipe-reacao-m1-🎉"_s, c.superficie}};
        for (const auto& chip : chips) {
            auto* botao = b.findChild<QPushButton*>(chip.nome);
            ASSERT_TRUE(botao);
            const QRect r0(botao->mapTo(&b, QPoint(0, 0)), botao->size());
            EXPECT_GE(botao->width(), botao->fontMetrics().horizontalAdvance(botao->text()) + 16)
                << "the text and its padding fit";
            // Just inside the left end, at mid height: the fill, not the outline or the text.
            EXPECT_EQ(img.pixelColor(r0.left() + 5, r0.center().y()).rgb(), chip.fundo.rgb())
                << chip.nome.toStdString();
            EXPECT_EQ(img.pixelColor(r0.center().x(), r0.top()).rgb(), c.contornoVariante.rgb())
                << "the outline";
        }
        apoio::salvarCaptura(&b, u"sala-balao-citacao-reacoes-"_s + (escuro ? u"escuro"_s : u"claro"_s));
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}

} // namespace
