/*
 * Checks how numbered source markers, a trailing bibliography and the source cards of a message
 * behave, from plain text functions up to drawn widgets. The text tests feed tables of inputs to
 * functions that take a list of sources, where marker [n] stands for the nth entry. The widget
 * tests build chips and card strips, drive them with clicks, hover calls and a hand-moved clock,
 * and save pictures of the result. The picture tests add a scripted server behind a TLS relay, and
 * depend on process-wide image memories and a connection counter being cleared at the right
 * moments.
 */
#include "ui/mensagem/citacoes.h"

#include "apoio/captura.h"
#include "apoio/retransmissor_tls.h"
#include "apoio/servidor_simulado.h"
#include "apoio/tarefa.h"
#include "core/avisos/imagem_publica_aviso.h"
#include "core/base/relogio.h"
#include "ui/arquivos/visualizador_de_imagens.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QBuffer>
#include <QHostAddress>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace citacoes;

namespace {

WebSource fonte(const QString& titulo, const QString& link, const QString& site = {}) {
    WebSource f;
    f.title = titulo;
    f.link = link;
    f.siteName = site;
    return f;
}

// Order matters: [1] and [2] in the tests pick these by position. The second link holds a space
// and parentheses on purpose, because a raw ")" would end a Markdown link early; it must come out
// as b%20%28c%29.
const QList<WebSource> duas = {fonte(u"Um"_s, u"https://um.example/a"_s),
                               fonte(u"Dois"_s, u"https://dois.example/b (c)"_s)};

// Clock and theme are global, so each test starts from a manual clock and the light theme at scale
// 1.0. A test may leave the dark theme applied, since the next SetUp sets it again.
struct CitacoesTeste : ::testing::Test {
    void SetUp() override {
        relogio::RelogioManual::instalar();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    void TearDown() override { relogio::RelogioManual::desinstalar(); }
};

TEST_F(CitacoesTeste, MarkersBecomeLinksOnlyOutsideCode) {
    // The expected text is compared whole, so these rows also pin what must stay untouched. "[02]"
    // is read as the number 2 and its label is rewritten to "[2]", while "[0]" and "[3]" match no
    // entry of a two-item list and stay as typed.
    const struct {
        const char* nome;
        QString texto, esperado;
    } casos[] = {
        {"fonte 2", u"Veja [2]."_s, u"Veja [2](https://dois.example/b%20%28c%29)."_s},
        {"fonte 3 não existe", u"Veja [3]."_s, u"Veja [3]."_s},
        {"seguido de parêntese", u"[2](x)"_s, u"[2](x)"_s},
        {"imagem", u"![2]"_s, u"![2]"_s},
        {"zero à esquerda", u"[02] e [1]"_s,
         u"[2](https://dois.example/b%20%28c%29) e [1](https://um.example/a)"_s},
        {"no início da linha depois de !", u"![1] [1]"_s, u"![1] [1](https://um.example/a)"_s},
        {"código em linha", u"use `a[1]` e ``b[2]``"_s, u"use `a[1]` e ``b[2]``"_s},
        {"cerca", u"```\n[1]\n```\n[1]"_s, u"```\n[1]\n```\n[1](https://um.example/a)"_s},
        {"cerca indentada de til", u"  ~~~\n[1]\n  ~~~"_s, u"  ~~~\n[1]\n  ~~~"_s},
        {"marcador zero", u"[0]"_s, u"[0]"_s},
    };
    for (const auto& c : casos)
        EXPECT_EQ(markdownComCitacoesInline(c.texto, duas), c.esperado) << c.nome;
    // No sources, or a source that is no web address: unchanged.
    EXPECT_EQ(markdownComCitacoesInline(u"[1]"_s, {}), u"[1]"_s);
    // The number is in range here, so it is the ftp scheme alone that keeps the marker plain.
    EXPECT_EQ(markdownComCitacoesInline(u"[1]"_s, {fonte(u"x"_s, u"ftp://x.example"_s)}), u"[1]"_s);
}

TEST_F(CitacoesTeste, TrailingBibliographyIsLiftedOnlyWhenWhole) {
    const QString ingles =
        u"O texto.\n\nSources: [Site A](https://www.a.example/x), [B](https://b.example/y)\n"_s;
    const Bibliografia b = separarBibliografiaTextual(ingles);
    // An assertion that stops the test, because the at() calls below need both entries to exist.
    ASSERT_EQ(b.fontes.size(), 2);
    EXPECT_EQ(b.texto, u"O texto."_s);
    EXPECT_EQ(b.fontes.at(0).title, u"Site A"_s);
    EXPECT_EQ(b.fontes.at(0).link, u"https://www.a.example/x"_s);
    EXPECT_EQ(b.fontes.at(0).siteName, u"a.example"_s);

    const struct {
        const char* nome;
        QString texto;
        int fontes;
    } casos[] = {
        {"título logo abaixo do parágrafo", u"O texto.\nFontes: [A](https://a.example)"_s, 0},
        {"outras palavras depois", u"O texto.\n\nFontes: [A](https://a.example) e mais isto"_s, 0},
        {"mesmo endereço duas vezes",
         u"x\n\n## Referências:\n- [A](https://a.example/)\n- [A2](https://a.example/)"_s, 1},
        {"só links que não são web", u"x\n\nReferences: [A](https://)"_s, 0},
        {"texto em branco", u"  "_s, 0},
        {"sem links", u"x\n\nFontes:"_s, 0},
        {"pontuação depois do último link", u"x\n\nFontes:\n- [A](https://a.example);\n- [B](https://b.example). \u2014\n"_s, 2},
        {"parêntese sem link no fim", u"x\n\nFontes: [A](https://a.example) (nota)"_s, 0},
        {"só o título no fim", u"x\n\nFontes: [A](https://a.example)\n\nReferências:"_s, 0},
    };
    for (const auto& c : casos) {
        const Bibliografia r = separarBibliografiaTextual(c.texto);
        EXPECT_EQ(r.fontes.size(), c.fontes) << c.nome;
        // When nothing is lifted, not even white space may be trimmed: the input of two spaces
        // must return as two spaces.
        if (c.fontes == 0) EXPECT_EQ(r.texto, c.texto) << c.nome;
    }
}

TEST_F(CitacoesTeste, LabelsAndCardWidths) {
    EXPECT_EQ(rotuloDaFonteInline(fonte(u"T"_s, u"https://www.x.example/a"_s, u" Site "_s), 1), u"Site"_s);
    EXPECT_EQ(rotuloDaFonteInline(fonte(u"T"_s, u"https://www.x.example/a"_s), 1), u"x.example"_s);
    EXPECT_EQ(rotuloDaFonteInline(fonte(u"Título"_s, u""_s), 1), u"Título"_s);
    EXPECT_EQ(rotuloDaFonteInline(fonte(u""_s, u""_s), 4), u"[4]"_s);
    EXPECT_EQ(rotuloCurtoDaFonte(QString(24, u'a')), QString(24, u'a'));
    // The limit of 24 includes the ellipsis: 24 letters pass whole, while 25 become 23 letters
    // plus "…", again 24.
    EXPECT_EQ(rotuloCurtoDaFonte(QString(25, u'a')), QString(23, u'a') + u"…"_s);
    // Counted in code points: an emoji is one.
    EXPECT_EQ(rotuloCurtoDaFonte(QString(22, u'b') + u"😀😀"_s), QString(22, u'b') + u"😀😀"_s);

    // The width given is that of the strip, not of the card. A medium card may come out wider than
    // its strip (200 gives 220), while a small one at the same 200 gets 174.
    const struct {
        int largura;
        bool pequeno;
        int esperado;
    } casos[] = {{900, false, 276}, {600, false, 260}, {200, false, 220}, {200, true, 174}, {400, true, 218}};
    for (const auto& c : casos)
        EXPECT_EQ(larguraDoCartao(c.largura, c.pequeno), c.esperado) << c.largura;
}

TEST_F(CitacoesTeste, HoverCardClosesOnlyAfterLeavingBothFor420ms) {
    ControleDoCartaoDeCitacao c;
    QSignalSpy fechou(&c, &ControleDoCartaoDeCitacao::fechou);
    c.entrouNoChip();
    EXPECT_TRUE(c.aberto());
    c.saiuDoChip();
    // 300 ms is short of the 420 ms delay, so the closing is still pending when the pointer
    // reaches the card.
    relogio::RelogioManual::atual()->avancar(300);
    // Into the card in time: it stays.
    c.entrouNoCartao();
    // Far beyond 420 ms, which shows that entering the card cancelled the pending closing instead
    // of merely postponing it.
    relogio::RelogioManual::atual()->avancar(1000);
    EXPECT_TRUE(c.aberto());
    c.saiuDoCartao();
    // The delay starts anew on leaving the card: 419 ms keeps it open and one more makes 420.
    // Together the two steps pin the exact boundary.
    relogio::RelogioManual::atual()->avancar(419);
    EXPECT_TRUE(c.aberto());
    relogio::RelogioManual::atual()->avancar(1);
    EXPECT_FALSE(c.aberto());
    // One signal for the whole sequence, so the earlier departure from the chip must not have
    // announced a closing of its own.
    EXPECT_EQ(fechou.count(), 1);
}

TEST_F(CitacoesTeste, ChipsCardAndStripAsDrawn) {
    for (const bool escuro : {false, true}) {
        // The theme goes first because the style sheet below reads its colours once, as a string,
        // and the widgets are built under it.
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        const QList<WebSource> fontes = {
            fonte(u"Como funciona a fotossíntese nas plantas de folhas largas"_s,
                  u"https://www.ciencia.example/f"_s, u"Revista de Ciência e Natureza Brasileira"_s),
            fonte(u"Fotossíntese"_s, u"https://pt.wiki.example/wiki/Fotoss%C3%ADntese"_s)};
        // Lives on the stack and owns the widgets made below through their parent, so the raw
        // pointers are good for this turn of the loop only.
        QWidget janela;
        janela.setStyleSheet(u"background: "_s + tema::css(tema::atual().cores().fundo) + u";"_s);
        auto* coluna = new QVBoxLayout(&janela);
        auto* bib = new BibliografiaTextual(fontes, &janela);
        auto* medios = new Fontes(fontes, false, &janela);
        auto* pequenos = new Fontes(fontes, true, &janela);
        coluna->addWidget(bib);
        coluna->addWidget(medios);
        coluna->addWidget(pequenos);
        janela.resize(900, 460);
        janela.show();
        // Lets the layout run, since the width checks below read the sizes the widgets really got.
        QApplication::processEvents();
        ASSERT_EQ(bib->chips().size(), 2);
        // The site name has 40 characters, so the chip shows its first 23 and an ellipsis.
        EXPECT_EQ(bib->chips().at(0)->findChild<QLabel*>(u"rotulo-da-citacao"_s)->text(),
                  u"Revista de Ciência e Na…"_s);
        EXPECT_EQ(medios->cartoes().size(), 2);
        // Compared with the strip's own width after layout, not with the window's 900, as the two
        // need not be equal.
        EXPECT_EQ(medios->cartoes().at(0)->width(), larguraDoCartao(medios->width(), false));
        EXPECT_EQ(medios->cartoes().at(0)->height(), 158);
        EXPECT_EQ(pequenos->cartoes().at(0)->height(), 116);
        // A card opens its source through the link actions.
        QSignalSpy abrir(medios, &Fontes::abrirPedido);
        // The second card is clicked so that a strip that always sent its first source would fail.
        // The link must arrive with its percent escapes intact.
        QTest::mouseClick(medios->cartoes().at(1), Qt::LeftButton);
        ASSERT_EQ(abrir.count(), 1);
        EXPECT_EQ(abrir.first().at(0).toString(), u"https://pt.wiki.example/wiki/Fotoss%C3%ADntese"_s);
        // Hovering a chip opens its card, whole label and "1/2" included.
        bib->chips().at(0)->controle()->entrouNoChip();
        // The card must exist as soon as the pointer enters, with no clock step; the capture below
        // needs the pointer.
        ASSERT_TRUE(bib->chips().at(0)->cartao());
        apoio::salvarCaptura(&janela, escuro ? u"fontes_escuro"_s : u"fontes_claro"_s);
        apoio::salvarCaptura(bib->chips().at(0)->cartao(),
                             escuro ? u"cartao_da_citacao_escuro"_s : u"cartao_da_citacao_claro"_s);
        // The manual clock stands still in this test, so the leaving delay could not run out; the
        // card is closed directly.
        bib->chips().at(0)->controle()->fechar();
    }
}

TEST_F(CitacoesTeste, ACardWithoutWebLinkDoesNotReact) {
    // After the source come its number, the card's width and whether it is the small kind.
    CartaoFonte c(fonte(u"x"_s, u"mailto:a@b.example"_s), 1, 220, false);
    EXPECT_FALSE(c.reageAoToque());
    QSignalSpy abrir(&c, &CartaoFonte::abrirPedido);
    QTest::mouseClick(&c, Qt::LeftButton);
    EXPECT_EQ(abrir.count(), 0);
}

} // namespace

namespace {

// A picture whose top half is red and bottom half blue.
QByteArray pngEmDuasFaixas(QSize tamanho, qsizetype enchimento = 0) {
    QImage img(tamanho, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the whole is painted blue before the top half is
    // covered in red.
    img.fill(Qt::blue);
    // The painter is a temporary that ends with this statement, so the drawing is finished before
    // the image is saved.
    QPainter(&img).fillRect(QRect(0, 0, tamanho.width(), tamanho.height() / 2), Qt::red);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    // Padding goes after the end of the PNG data, where decoders stop reading. The file grows but
    // is still a valid picture, so size is the one reason left to refuse it.
    return b + QByteArray(enchimento, 'x');
}

// The image host "imagens.lumora.teste" resolving to a public address whose checked socket
// reaches a local HTTPS stand-in in front of the scripted server.
struct FontesComImagem : CitacoesTeste {
    void SetUp() override {
        CitacoesTeste::SetUp();
        // Both memories outlive a test. A picture or a failure kept from an earlier one would
        // answer without any connection and upset the counts.
        visualizador_de_imagens::esquecerImagensDaWebParaTeste();
        CartaoFonte::esquecerImagensQueFalharamParaTeste();
        ImagensPublicasDosAvisos::definirRedeParaTeste(
            tls.rede([](const QString&) { return QList<QHostAddress>{QHostAddress(u"93.184.216.34"_s)}; }));
        apoio::Roteiro foto;
        foto.tipo = "image/png";
        foto.corpo = pngEmDuasFaixas(QSize(100, 100));
        imagens.roteirizar("GET", u"/foto.png"_s, foto);
        apoio::Roteiro grande = foto;
        // The padding alone equals the limit, so the PNG bytes in front of it push the body over.
        grande.corpo = pngEmDuasFaixas(QSize(100, 100), CartaoFonte::kMaiorImagem);
        imagens.roteirizar("GET", u"/grande.png"_s, grande);
        apoio::Roteiro ausente;
        // The type still says image, so the refusal has to come from the status or the empty body.
        ausente.status = 404;
        ausente.tipo = "image/png";
        imagens.roteirizar("GET", u"/nada.png"_s, ausente);
        apoio::Roteiro texto;
        // The address ends in .png but the answer is a web page, so the name alone must not make
        // it a picture.
        texto.tipo = "text/html";
        texto.corpo = "<img src=x>";
        imagens.roteirizar("GET", u"/pagina.png"_s, texto);
        // Reading the counter also sets it back to zero; the value is dropped here so that
        // counting starts with the test.
        ImagensPublicasDosAvisos::conexoesTentadasParaTeste();
    }
    void TearDown() override {
        // The network was built from this fixture's relay, so it is withdrawn before the members
        // are destroyed.
        ImagensPublicasDosAvisos::definirRedeParaTeste({});
        visualizador_de_imagens::esquecerImagensDaWebParaTeste();
        CartaoFonte::esquecerImagensQueFalharamParaTeste();
        CitacoesTeste::TearDown();
    }
    static WebSource comImagem(const QString& titulo, const QString& imagem) {
        WebSource f = fonte(titulo, u"https://noticias.example/"_s + titulo, u"Notícias"_s);
        f.imageUrl = imagem;
        return f;
    }
    // Must stay declared before the relay: members are built in this order, and the relay's
    // initialiser asks this server for its port.
    apoio::ServidorSimulado imagens;
    apoio::RetransmissorTls tls{imagens.porta()};
};

} // namespace

// A source's picture fills its card's cover, cut evenly; a picture that fails, is too large,
// is no picture or is not public https leaves the cover with the host.
TEST_F(FontesComImagem, ACardShowsItsSourcesPictureOrElseTheCover) {
    const QString base = u"https://imagens.lumora.teste"_s;
    // The two flags tell apart a refusal after asking the server (a connection but no picture)
    // from an address turned down beforehand (neither).
    struct Caso {
        QString imagem;
        bool mostra;
        bool conecta;
    };
    const QList<Caso> casos = {
        {base + u"/foto.png"_s, true, true},
        {base + u"/nada.png"_s, false, true},
        {base + u"/grande.png"_s, false, true},
        {base + u"/pagina.png"_s, false, true},
        {u"http://imagens.lumora.teste/foto.png"_s, false, false},
        {u"https://127.0.0.1/foto.png"_s, false, false},
        {u"file:///etc/hostname"_s, false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.imagem.toStdString());
        // Forces a fetch for each case. Failures are not forgotten here, which is harmless to the
        // next case because each has its own address.
        visualizador_de_imagens::esquecerImagensDaWebParaTeste();
        CartaoFonte cartao(comImagem(u"a"_s, c.imagem), 1, 220, false);
        // Attached before show(), so that the end of the search cannot be missed.
        QSignalSpy terminou(cartao.capa(), &CapaFonte::buscaTerminou);
        cartao.show();
        // Addresses refused beforehand are not waited for; one turn of the event loop has to do
        // for them.
        if (c.conecta) ASSERT_TRUE(apoio::girarAte([&] { return terminou.count() == 1; }));
        QApplication::processEvents();
        EXPECT_EQ(!cartao.capa()->imagem().isNull(), c.mostra);
        // This read zeroes the counter too, so the check after the second card sees just that
        // card's attempts.
        EXPECT_EQ(ImagensPublicasDosAvisos::conexoesTentadasParaTeste() > 0, c.conecta);
        // Laid out again (the strip does it at every width): a picture that came is drawn
        // from what was kept, and one that failed is not asked for again.
        CartaoFonte outra(comImagem(u"a"_s, c.imagem), 1, 180, true);
        QApplication::processEvents();
        // Waits for the kept picture to appear when one is expected; for a failed one the
        // condition already holds on the first look.
        ASSERT_TRUE(apoio::girarAte([&] { return outra.capa()->imagem().isNull() != c.mostra; }));
        EXPECT_EQ(ImagensPublicasDosAvisos::conexoesTentadasParaTeste(), 0);
        const QImage vista = cartao.capa()->grab().toImage();
        // Away from the number badge: red above the middle, blue below it, edge to edge.
        const QColor acima = vista.pixelColor(vista.width() - 3, 3);
        const QColor abaixo = vista.pixelColor(vista.width() - 3, vista.height() - 3);
        if (c.mostra) {
            EXPECT_EQ(acima, QColor(Qt::red));
            EXPECT_EQ(abaixo, QColor(Qt::blue));
            // The lower left corner is free of the badge, so it can show that the picture reaches
            // the left edge as well.
            EXPECT_EQ(vista.pixelColor(3, vista.height() - 3), QColor(Qt::blue));
        } else {
            EXPECT_NE(acima, QColor(Qt::red));
            EXPECT_NE(abaixo, QColor(Qt::blue));
        }
    }
}

TEST_F(FontesComImagem, TheStripWithAPictureAndACoverAsDrawn) {
    const QList<WebSource> fontes = {comImagem(u"Farol"_s, u"https://imagens.lumora.teste/foto.png"_s),
                                     comImagem(u"Mar"_s, u"https://imagens.lumora.teste/nada.png"_s)};
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        // Without clearing both memories, the dark turn would reuse the light turn's picture and
        // its remembered failure instead of going through the fetch again.
        visualizador_de_imagens::esquecerImagensDaWebParaTeste();
        CartaoFonte::esquecerImagensQueFalharamParaTeste();
        QWidget janela;
        janela.setStyleSheet(u"background: "_s + tema::css(tema::atual().cores().fundo) + u";"_s);
        auto* coluna = new QVBoxLayout(&janela);
        auto* medios = new Fontes(fontes, false, &janela);
        auto* pequenos = new Fontes(fontes, true, &janela);
        coluna->addWidget(medios);
        coluna->addWidget(pequenos);
        janela.resize(700, 400);
        janela.show();
        // The cards are laid out again as the strip takes its width; the last ones count.
        ASSERT_TRUE(apoio::girarAte([&] {
            // The cards are looked up anew on each poll; a pointer taken before a new layout might
            // no longer belong to the strip.
            return !medios->cartoes().at(0)->capa()->imagem().isNull() &&
                   !pequenos->cartoes().at(0)->capa()->imagem().isNull();
        }));
        QApplication::processEvents();
        EXPECT_FALSE(medios->cartoes().at(0)->capa()->imagem().isNull());
        // The neighbour whose picture answers 404 keeps its cover, so the capture shows both kinds
        // side by side.
        EXPECT_TRUE(medios->cartoes().at(1)->capa()->imagem().isNull());
        apoio::salvarCaptura(&janela, escuro ? u"fontes_com_imagem_escuro"_s : u"fontes_com_imagem_claro"_s);
    }
}
