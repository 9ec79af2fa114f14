/*
 * Tests the floating link preview from its placement arithmetic up to the finished card. The first
 * fixture swaps real time for a manual clock, so hover and press delays are stepped by exact
 * milliseconds. The fixtures built on it add a sync account whose key can be withheld and a fresh
 * preview cache. In those tests a card or the test asks the cache for an address, the cache gets
 * the account's key and asks a simulated server, and its chegou signal then brings the cards up to
 * date. Pictures are decoded on a worker after that, so the tests turn the event loop until the
 * label that holds the picture appears.
 */
#include "ui/mensagem/previa_flutuante.h"

#include "apoio/captura.h"
#include "apoio/servidor_simulado.h"
#include "apoio/tarefa.h"
#include "apoio/vigia_da_interface.h"
#include "core/base/relogio.h"
#include "core/base/sinal_de_fim.h"
#include "core/documentos/previas_de_link.h"
#include "core/portas/conta_de_sync.h"
#include "ui/base/tema.h"
#include "ui/mensagem/texto_rico.h"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <memory>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Base of the interface tests. The manual clock goes in before a test builds its widgets, so the
// delays they start are moved by avancar() and not by real waiting.
struct PreviaTeste : ::testing::Test {
    void SetUp() override {
        relogio::RelogioManual::instalar();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    void TearDown() override {
        // Objects given to deleteLater() are destroyed here, while the manual clock is still
        // installed. Removing the clock first would leave them to die without the clock they were
        // created under.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        relogio::RelogioManual::desinstalar();
    }
};

TEST_F(PreviaTeste, TheCardStaysInsideTheWindowAndAboveThePointer) {
    const QSize janela(800, 600);
    const QSize cartao(280, 120);
    // The card starts at the pointer's x and ends 14 above its y, then is pushed to stay 8 inside
    // the window. In the middle, y = 300 - 14 - 120 = 166. Near the right edge, x = 800 - 8 - 280
    // = 512 instead of 790. Near the top, 50 - 14 - 120 = -84 becomes 8. Near the left, x = 2
    // becomes 8, while y = 599 - 14 - 120 = 465 needs no change.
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
    // The window would allow 900 - 16 = 884, so the fixed limit of 300 decides the width. In the
    // small window above it is the window that decides: 200 - 16 = 184 and 100 - 16 = 84.
    EXPECT_EQ(previa_flutuante::posicaoDaPrevia({900, 900}, {400, 100}, {0, 500}).width(), 300);
}

TEST_F(PreviaTeste, LinksMentionsAndTheHoverPreview) {
    QWidget janela;
    janela.resize(500, 300);
    (new QVBoxLayout(&janela))->addStretch();
    QList<QUrl> abertos;
    // The first function receives opened links and the second builds the preview's content. The
    // content's minimum size drives the checks below: 200 by 60 fits the window of 500 by 300,
    // while the host alto.example gives a height of 400, which does not. The window owns the
    // widget, so nothing here deletes it.
    auto* t = new TextoComLinksSelecionavel(
        u"Olá @ana, veja https://exemplo.com/x). E https://u@h.example"_s,
        [&abertos](const QUrl& u) { abertos.append(u); },
        [](const QUrl& u) {
            auto* l = new QLabel(u"Prévia de "_s + u.host());
            l->setMinimumSize(200, u.host() == u"alto.example"_s ? 400 : 60);
            return l;
        },
        &janela);
    janela.layout()->addWidget(t);
    janela.show();
    QApplication::processEvents();
    // The text holds two https addresses but one link is expected: an address with a user name
    // before its host stays plain text.
    int links = 0;
    for (const auto& p : t->partes())
        links += p.url ? 1 : 0;
    EXPECT_EQ(links, 1);
    // The mention has no address to look for, so it is recognised by its semibold weight in the
    // document's HTML.
    const QString html = t->texto()->documento()->toHtml();
    EXPECT_TRUE(html.contains(u"font-weight:600"_s) || html.contains(u"font-weight:600;"_s));

    // _agendar() takes a global position, but the card's geometry is relative to the window. The
    // expected values below therefore use the window's own numbers, such as 200 for y, wherever
    // the window was placed.
    const QPoint ponteiro = janela.mapToGlobal(QPoint(250, 200));
    t->_agendar(QUrl(u"https://exemplo.com/x"_s), ponteiro);
    // The two steps pin the delay at exactly 350 ms: nothing after 349, the card after one more.
    relogio::RelogioManual::atual()->avancar(349);
    EXPECT_FALSE(t->previa());
    relogio::RelogioManual::atual()->avancar(1);
    ASSERT_TRUE(t->previa());
    const QRect g = t->previa()->geometry();
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height. Adding
    // 1 gives the real edge, which must be at 200 - 14 = 186; right() below needs the same
    // correction.
    EXPECT_EQ(g.bottom() + 1, 200 - 14);
    EXPECT_GE(g.left(), 8);
    EXPECT_LE(g.right() + 1, 500 - 8);
    // Content that fits has the whole card, with no scroll bar.
    auto* rolagem = t->previa()->findChild<QScrollArea*>();
    ASSERT_TRUE(rolagem);
    EXPECT_FALSE(rolagem->verticalScrollBar()->isVisible());
    EXPECT_EQ(rolagem->viewport()->size(), QSize(200, 60));
    apoio::salvarCaptura(&janela, u"previa_flutuante"_s);
    // An untouched preview lasts 8000 ms from when it appeared: still there at 7999, gone one
    // later.
    relogio::RelogioManual::atual()->avancar(7999);
    EXPECT_TRUE(t->previa());
    relogio::RelogioManual::atual()->avancar(1);
    EXPECT_FALSE(t->previa());

    // Moving to the next link within 350 ms shows only the second one.
    t->_agendar(QUrl(u"https://a.example"_s), ponteiro);
    relogio::RelogioManual::atual()->avancar(200);
    t->_agendar(QUrl(u"https://b.example"_s), ponteiro);
    // The first link's delay would have run out 150 ms into this step. The second link's delay
    // counts from its own call, so the full 350 ms are needed before it shows.
    relogio::RelogioManual::atual()->avancar(350);
    ASSERT_TRUE(t->previa());
    EXPECT_EQ(t->uriDaPrevia(), QUrl(u"https://b.example"_s));
    // Content taller than the window scrolls inside a card 8 inside the window's edges.
    t->mostrarParaTeste(QUrl(u"https://alto.example"_s), ponteiro);
    ASSERT_TRUE(t->previa());
    EXPECT_EQ(t->previa()->geometry().top(), 8);
    // The content asks for 400, but a window 300 high leaves 300 - 16 = 284, with 8 free above and
    // below. The rest is reached by scrolling.
    EXPECT_EQ(t->previa()->height(), 300 - 16);
    // Looked up again because the earlier pointer came from a card that has since gone away.
    rolagem = t->previa()->findChild<QScrollArea*>();
    ASSERT_TRUE(rolagem);
    EXPECT_TRUE(rolagem->verticalScrollBar()->isVisible());
    EXPECT_GT(rolagem->verticalScrollBar()->maximum(), 0);
    // A new text hides it.
    t->definirTexto(u"sem links"_s);
    EXPECT_FALSE(t->previa());
}

TEST_F(PreviaTeste, ALongPressOnALinkPreviewsWithoutOpeningAShortOneOpens) {
    QWidget janela;
    janela.resize(500, 300);
    (new QVBoxLayout(&janela))->addStretch();
    QList<QUrl> abertos;
    auto* t = new TextoComLinksSelecionavel(
        u"Veja https://exemplo.com/x agora"_s, [&abertos](const QUrl& u) { abertos.append(u); },
        [](const QUrl& u) {
            auto* l = new QLabel(u"Prévia de "_s + u.host());
            l->setMinimumSize(200, 60);
            return l;
        },
        &janela);
    janela.layout()->addWidget(t);
    janela.show();
    QApplication::processEvents();
    // Where the link is drawn.
    TextoRico* texto = t->texto();
    // The link's position depends on the font, so it is searched for along the middle row in steps
    // of 2. The first hit is moved 4 to the right, so that the press lands inside the link and not
    // on its edge. An x of -1 means not found and also ends the loop on the first hit.
    QPoint link(-1, -1);
    for (int x = 0; x < texto->width() && link.x() < 0; x += 2)
        if (!texto->ancoraEm(QPoint(x, texto->height() / 2)).isEmpty())
            link = QPoint(x + 4, texto->height() / 2);
    ASSERT_GE(link.x(), 0);

    QTest::mousePress(texto, Qt::LeftButton, {}, link);
    // The button is still down here: the preview has to come from the time held, before any
    // release.
    relogio::RelogioManual::atual()->avancar(500);
    ASSERT_TRUE(t->previa());
    EXPECT_EQ(t->uriDaPrevia(), QUrl(u"https://exemplo.com/x"_s));
    // Anchored 14 above the press point.
    EXPECT_EQ(t->previa()->geometry().bottom() + 1, texto->mapTo(&janela, link).y() - 14);
    QTest::mouseRelease(texto, Qt::LeftButton, {}, link);
    // The release that ends a long press must not count as a click. The preview also stays after
    // it, so the user can read the card with the finger lifted.
    EXPECT_TRUE(abertos.isEmpty());
    EXPECT_TRUE(t->previa());

    // A short press opens the link and hides the preview.
    QTest::mousePress(texto, Qt::LeftButton, {}, link);
    // 100 ms is well short of the 500 that brought the preview above, so this release is a click.
    relogio::RelogioManual::atual()->avancar(100);
    QTest::mouseRelease(texto, Qt::LeftButton, {}, link);
    EXPECT_EQ(abertos, QList<QUrl>{QUrl(u"https://exemplo.com/x"_s)});
    EXPECT_FALSE(t->previa());
    // A press that drags selects text: no preview.
    QTest::mousePress(texto, Qt::LeftButton, {}, link);
    // Moving 60 sideways turns the press into a selection. The 600 ms that follow would be enough
    // for a long press, so the missing preview shows that the move cancelled it.
    QTest::mouseMove(texto, link + QPoint(60, 0));
    relogio::RelogioManual::atual()->avancar(600);
    QTest::mouseRelease(texto, Qt::LeftButton, {}, link + QPoint(60, 0));
    EXPECT_FALSE(t->previa());
    // The one entry is from the short press before; the drag added none.
    EXPECT_EQ(abertos.size(), 1);
}

TEST(PreviaDeLink, ReadsTheServersAnswer) {
    // A real PNG made in memory, so that the decoded picture can be compared byte for byte with
    // what went in.
    const QByteArray png = [] {
        QImage img(4, 4, QImage::Format_RGB32);
        img.fill(Qt::red);
        QByteArray b;
        QBuffer buf(&b);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        return b;
    }();
    const PreviaDeLink p =
        PreviaDeLink::doJson(Json{{"title", "  Título "},
                                  {"description", "Descrição"},
                                  {"site_name", "Site"},
                                  {"image", " data:image/png;base64," + png.toBase64().toStdString()},
                                  {"icon", "data:image/svg+xml,%3Csvg%2F%3E"}},
                             u"https://www.Exemplo.com/a"_s);
    // Without "host", the address's host without "www.".
    EXPECT_EQ(p.host, u"exemplo.com"_s);
    // Blanks around the text are dropped. The picture's address above starts with a blank too and
    // must still be read as a data address.
    EXPECT_EQ(p.titulo, u"Título"_s);
    EXPECT_EQ(p.nomeDoSite, u"Site"_s);
    EXPECT_EQ(p.imagem, png);
    // This address is not Base64: its data is percent-encoded, and %3Csvg%2F%3E becomes <svg/>.
    // Both forms must be read.
    EXPECT_EQ(p.icone, QByteArray("<svg/>"));
    EXPECT_TRUE(p.rica());

    // The optional separates two outcomes: no value when the address cannot be read as an image,
    // and an empty array when it is well formed but carries no data. The last row would fail if
    // the two were merged.
    const struct {
        const char* nome;
        QString dado;
        std::optional<QByteArray> bytes;
    } casos[] = {
        {"not an image", u"data:text/plain;base64,eA=="_s, std::nullopt},
        {"no comma", u"data:image/png;base64"_s, std::nullopt},
        {"bad Base64", u"data:image/png;base64,@@@"_s, std::nullopt},
        {"a web address", u"https://a.example/i.png"_s, std::nullopt},
        {"empty Base64", u"data:image/png;base64,"_s, QByteArray()},
    };
    for (const auto& c : casos)
        EXPECT_EQ(PreviaDeLink::bytesDeDataUrl(c.dado), c.bytes) << c.nome;
    // Only the host: not rich; a non-text value counts as empty.
    const PreviaDeLink pobre = PreviaDeLink::doJson(Json{{"host", " a.b "}, {"title", 3}}, u"https://x.y/"_s);
    // A host given by the server wins over x.y from the address, and is trimmed like the other
    // texts.
    EXPECT_EQ(pobre.host, u"a.b"_s);
    EXPECT_FALSE(pobre.rica());
}

// Adds an account and a cache to the manual clock. The account is a member of the fixture, so it
// must be uninstalled in TearDown, before the fixture is destroyed.
struct PreviasTeste : PreviaTeste {
    void SetUp() override {
        PreviaTeste::SetUp();
        app_state::instalarContaDeSync(&conta);
    }
    void TearDown() override {
        // Held key requests end (without a key: no preview), so no task is left behind.
        conta.liberar();
        // The requests just released resume from the event loop, and one turn can post work for
        // the next, hence two. Both come before the account is withdrawn, so that they finish
        // while it is still installed.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        app_state::instalarContaDeSync(nullptr);
        PreviaTeste::TearDown();
    }
    // An account whose key is given only when the test says.
    struct Conta : app_state::ContaDeSync {
        QString base;
        QString chave = u"chave"_s;
        // Read when a key is asked for. Turning it off lets later requests through but does not
        // free those already waiting; liberar() does that.
        bool segurar = false;
        // Shared so that a waiting request can keep the signal alive by itself.
        std::shared_ptr<SinalDeFim> portao = std::make_shared<SinalDeFim>();
        std::optional<app_state::PerfilDeSync> provedorDaSincronia() const override {
            return app_state::PerfilDeSync{u"zu"_s, base};
        }
        QCoro::Task<QString> chaveDoPerfil(QString) override {
            if (segurar) {
                // The coroutine holds its own copy of the pointer, so the signal it is suspended
                // on outlives any change to the account's member.
                auto p = portao;
                co_await p->aguardar();
                co_return QString();
            }
            co_return QString(chave);
        }
        void liberar() { portao->completar(); }
    };
    // Declared before the cache, so it is destroyed after it.
    Conta conta;
    // The cache under test, new for each test; the cards read this one.
    PreviasDeLink previas;
};

TEST_F(PreviasTeste, KeepsTwoHundredAddressesAndAsksAgainAfterAFailure) {
    // With the key withheld no fetch can finish, so each entry stays pending and the cache's size
    // depends only on its limit. The loop includes the limit itself: addresses 0 to 200, which is
    // 201 requests for 200 places.
    conta.segurar = true;
    for (int i = 0; i <= PreviasDeLink::maximoDeEntradas; ++i)
        EXPECT_TRUE(previas.buscar(u"https://a.example/"_s + QString::number(i)).pendente);
    EXPECT_EQ(previas.tamanho(), 200);
    // The oldest left when the 201st came.
    EXPECT_FALSE(previas.emCache(u"https://a.example/0"_s));
    EXPECT_TRUE(previas.emCache(u"https://a.example/200"_s));
    // Every fetch ends without a key: nothing is kept.
    conta.liberar();
    ASSERT_TRUE(apoio::girarAte([this] { return previas.tamanho() == 0; }));
}

TEST_F(PreviasTeste, AsksTheAccountServerOnceAndSharesTheAnswer) {
    apoio::ServidorSimulado servidor;
    conta.base = servidor.url() + u"/v1"_s;
    // The answers are given in order: the first request fails with 503 and the second gets the
    // page.
    servidor.roteirizarEmSequencia("GET", u"/v1/zu/link-preview"_s,
                                   {apoio::Roteiro::json(503, R"({"error":{"message":"fora"}})"),
                                    apoio::Roteiro::json(200, R"({"title":"Página","site_name":"Ex"})")});
    // The signal also comes when a fetch fails or cannot be made, so its count marks the end of
    // each attempt below: 1, 2 and 3.
    QSignalSpy chegou(&previas, &PreviasDeLink::chegou);
    // The blank and the & are there to test the encoding. If the address were put in the query as
    // it is, &c=1 would be read as another parameter and the server would get a shorter address.
    const QString endereco = u"https://ex.com/p?q=a b&c=1"_s;
    previas.buscar(endereco);
    ASSERT_TRUE(apoio::girarAte([&] { return chegou.count() == 1; }));
    // The failure is not kept: the next look asks again and gets the page.
    EXPECT_FALSE(previas.emCache(endereco));
    previas.buscar(endereco);
    // Asked while the first is still on its way, this call must join it: the server ends up with
    // two requests in all, the failed one and this shared one.
    previas.buscar(endereco);
    ASSERT_TRUE(apoio::girarAte([&] { return chegou.count() == 2; }));
    const auto e = previas.emCache(endereco);
    ASSERT_TRUE(e && !e->pendente && e->previa);
    EXPECT_EQ(e->previa->titulo, u"Página"_s);
    EXPECT_EQ(e->previa->host, u"ex.com"_s);
    const auto pedidos = servidor.pedidosEm(u"/v1/zu/link-preview"_s);
    ASSERT_EQ(pedidos.size(), 2);
    EXPECT_EQ(QUrlQuery(pedidos.last().consulta).queryItemValue(u"url"_s, QUrl::FullyDecoded), endereco);
    EXPECT_EQ(pedidos.last().cabecalho("authorization"), "Bearer chave");
    // Without a signed-in account nothing is asked.
    app_state::instalarContaDeSync(nullptr);
    previas.buscar(u"https://outro.example/"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return chegou.count() == 3; }));
    EXPECT_FALSE(previas.emCache(u"https://outro.example/"_s));
    // The third signal came without a request: the count is still 2.
    EXPECT_EQ(servidor.pedidosEm(u"/v1/zu/link-preview"_s).size(), 2);
}

TEST_F(PreviasTeste, TheCardWhileLoadingRichAndPlainInBothThemes) {
    apoio::ServidorSimulado servidor;
    conta.base = servidor.url() + u"/v1"_s;
    const QByteArray png = [] {
        QImage img(300, 140, QImage::Format_RGB32);
        QPainter p(&img);
        QLinearGradient g(0, 0, 300, 140);
        g.setColorAt(0, QColor(u"#2b5876"_s));
        g.setColorAt(1, QColor(u"#4e4376"_s));
        p.fillRect(img.rect(), g);
        p.end();
        QByteArray b;
        QBuffer buf(&b);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        return b;
    }();
    // One handler serves both kinds of card: an address containing "simples" gets only a host, and
    // any other gets a title, description, site name and picture.
    servidor.roteirizar("GET", u"/v1/zu/link-preview"_s, [png](const apoio::PedidoGravado& p) {
        if (p.consulta.contains(u"simples"_s))
            return apoio::Roteiro::json(200, R"({"host":"simples.example"})");
        return apoio::Roteiro::json(
            200,
            json::bytes(Json{{"title", "Guia completo de configuração do ambiente de desenvolvimento local"},
                             {"description", "Passo a passo para instalar as dependências, preparar o banco "
                                             "e rodar os testes na sua máquina, com exemplos."},
                             {"site_name", "Documentação"},
                             {"image", "data:image/png;base64," + png.toBase64().toStdString()}}));
    });
    for (const auto modo : {tema::Modo::claro, tema::Modo::escuro}) {
        tema::aplicar(modo, 1.0);
        // Each theme's cards ask again, in a cache of their own.
        PreviasDeLink previasDoTema;
        const QString sufixo = modo == tema::Modo::claro ? u"claro"_s : u"escuro"_s;
        // Adding the card to the layout makes the frame its parent, and the frame is destroyed
        // when this function returns. The card goes with it, so every check on a card must come
        // before it is passed here, and its pointer must not be used afterwards.
        const auto mostrar = [&](CartaoPreviaDeLink* c, const QString& nome) {
            QFrame moldura;
            moldura.setObjectName(u"previa-flutuante"_s);
            moldura.setStyleSheet(previa_flutuante::decoracao(u"previa-flutuante"_s));
            auto* l = new QVBoxLayout(&moldura);
            l->setContentsMargins(1, 1, 1, 1);
            l->addWidget(c);
            moldura.show();
            QApplication::processEvents();
            moldura.adjustSize();
            apoio::salvarCaptura(&moldura, nome + u"_"_s + sufixo);
        };
        auto* carregando = new CartaoPreviaDeLink(QUrl(u"https://www.docs.example/guia"_s), u"o guia"_s,
                                                  nullptr, previasDoTema);
        EXPECT_EQ(carregando->estado(), u"link-previa-carregando"_s);
        EXPECT_EQ(carregando->textos(),
                  (QStringList{u"docs.example"_s, u"o guia"_s, u"https://www.docs.example/guia"_s}));
        ASSERT_TRUE(apoio::girarAte([&] { return carregando->estado() == u"link-previa-rica"_s; }));
        // The picture follows, decoded on a worker.
        ASSERT_TRUE(apoio::girarAte([&] { return carregando->findChild<QLabel*>(u"link-previa-imagem"_s); }));
        mostrar(carregando, u"cartao_previa_rica"_s);
        auto* simples = new CartaoPreviaDeLink(QUrl(u"https://simples.example/"_s),
                                               u"https://simples.example/"_s, nullptr, previasDoTema);
        ASSERT_TRUE(apoio::girarAte([&] { return simples->estado() == u"link-previa-simples"_s; }));
        // The title equal to the address is not repeated.
        EXPECT_EQ(simples->textos(), (QStringList{u"simples.example"_s, u"https://simples.example/"_s}));
        mostrar(simples, u"cartao_previa_simples"_s);
        // Set only now, because the two cards above needed the key to get their answers. It is
        // turned off again at the end of the pass so that the next theme's cards can load.
        conta.segurar = true;
        auto* espera =
            new CartaoPreviaDeLink(QUrl(u"https://lento.example/x"_s), u"Lento"_s, nullptr, previasDoTema);
        // While it loads the card turns the shared spinner, not a still glyph.
        auto* girando = espera->findChild<QWidget*>(u"link-previa-espera"_s);
        ASSERT_TRUE(girando);
        EXPECT_EQ(qobject_cast<QLabel*>(girando), nullptr);
        auto* giro = girando->findChild<QVariantAnimation*>();
        ASSERT_TRUE(giro);
        // The animation must be running, not merely exist: a stopped one would look like a still
        // glyph.
        EXPECT_EQ(giro->state(), QAbstractAnimation::Running);
        mostrar(espera, u"cartao_previa_carregando"_s);
        conta.segurar = false;
    }
}

// A picture of 24 megapixels in PNG, bands of colour: its bytes are few, so what costs is
// decoding it and cutting it to the card.
QByteArray fotoGrande() {
    // 6,000 by 4,000 at 4 bytes a pixel is 96 MB once decoded. The eight bands of 500 rows cover
    // the full height of 4,000.
    QImage img(6'000, 4'000, QImage::Format_RGB32);
    QPainter p(&img);
    for (int i = 0; i < 8; ++i)
        p.fillRect(QRect(0, 500 * i, 6'000, 500), QColor::fromHsv(20 * i, 160, 200));
    p.end();
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

// Serves the large picture for any address asked of the preview route.
struct PreviasComFoto : PreviasTeste {
    void SetUp() override {
        PreviasTeste::SetUp();
        conta.base = servidor.url() + u"/v1"_s;
        // Static, so the costly picture is made once for all the tests that use this fixture, and
        // the handler can use it without capturing it.
        static const QByteArray foto = fotoGrande();
        servidor.roteirizar("GET", u"/v1/zu/link-preview"_s, [](const apoio::PedidoGravado&) {
            // The site's icon as large as the picture: the server chooses both.
            const std::string dados = "data:image/png;base64," + foto.toBase64().toStdString();
            return apoio::Roteiro::json(
                200, json::bytes(Json{{"title", "Foto"}, {"image", dados}, {"icon", dados}}));
        });
    }
    apoio::ServidorSimulado servidor;
};

// Measures of the interface thread run alone (the suite's name ends in "SemTravar").
struct PreviasSemTravar : PreviasComFoto {};

TEST_F(PreviasSemTravar, ALargePictureIsDecodedWithoutHoldingTheInterfaceThread) {
    // The card is on screen when the answer with its picture arrives.
    apoio::VigiaDaInterface vigia;
    std::unique_ptr<CartaoPreviaDeLink> cartao(
        new CartaoPreviaDeLink(QUrl(u"https://foto.example/"_s), u"Foto"_s, nullptr, previas));
    EXPECT_EQ(cartao->estado(), u"link-previa-carregando"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return cartao->findChild<QLabel*>(u"link-previa-imagem"_s); }));
    RecordProperty("maior_retencao_ms", int(vigia.maiorRetencaoMs()));
    EXPECT_LE(vigia.maiorRetencaoMs(), apoio::VigiaDaInterface::kRetencaoAceitaMs)
        << vigia.resumo().toStdString();
    const QLabel* foto = cartao->findChild<QLabel*>(u"link-previa-imagem"_s);
    // Whatever the size of the source, the label holds a pixmap already cut to the card's width
    // and 128 high, not the full picture scaled when drawn.
    EXPECT_EQ(foto->pixmap().size(), QSize(CartaoPreviaDeLink::largura, 128));
    EXPECT_EQ(cartao->estado(), u"link-previa-rica"_s);
}

TEST_F(PreviasComFoto, ACardThatGoesAwayBeforeItsPictureGetsNothingAndTheNextOneShowsIt) {
    QSignalSpy chegou(&previas, &PreviasDeLink::chegou);
    // The entry is brought into the cache first, so the cards below find their answer ready and go
    // straight to decoding.
    previas.buscar(u"https://foto.example/"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return chegou.count() == 1; }));
    // Two cards gone while their pictures are decoded: their answers reach no freed card.
    for (int i = 0; i < 2; ++i) {
        auto* cedo = new CartaoPreviaDeLink(QUrl(u"https://foto.example/"_s), u"Foto"_s, nullptr, previas);
        EXPECT_FALSE(cedo->findChild<QLabel*>(u"link-previa-imagem"_s))
            << "the picture is not decoded in place";
        delete cedo;
    }
    // A new card for the same address must still get its picture, although the two before it went
    // away with theirs unfinished.
    CartaoPreviaDeLink fica(QUrl(u"https://foto.example/"_s), u"Foto"_s, nullptr, previas);
    ASSERT_TRUE(apoio::girarAte([&] { return fica.findChild<QLabel*>(u"link-previa-imagem"_s); }));
    // Drawn again for the same entry (the cache tells every card), it keeps its picture and
    // decodes nothing new.
    Q_EMIT previas.chegou(u"https://foto.example/"_s);
    // Checked with no turn of the loop after the signal: a picture removed and decoded again could
    // not be back yet.
    EXPECT_TRUE(fica.findChild<QLabel*>(u"link-previa-imagem"_s));
    // The gone cards' decodings end on a worker and are told so on a later turn of the loop:
    // given that turn here, their pictures are freed before the test program ends.
    apoio::girarAte([] { return false; }, 1'000);
}

} // namespace
