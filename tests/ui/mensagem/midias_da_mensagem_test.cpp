/*
 * Tests the widgets and helper functions that show a message's media: images with their cloud
 * badge, action thumbnails, mention chips, deleted-media notes and file downloads. The pure
 * helpers are called directly, while the widget tests share a fixture that rebuilds the global
 * window state around each test. Those tests replace callbacks in servicos_ui::midias() with
 * lambdas, drive the widgets by clicks or direct calls, then check child widgets found by object
 * name, the values the callbacks recorded and the notices on show. Asynchronous work is waited for
 * with apoio::girarAte or apoio::aguardar before its result is checked.
 */
#include "ui/mensagem/midias_da_mensagem.h"

#include "apoio/captura.h"
#include "apoio/janela_de_teste.h"
#include "apoio/tarefa.h"
#include "core/base/sinal_de_fim.h"
#include "main/objetos_da_janela.h"
#include "ui/arquivos/visualizador_de_imagens.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/faixa_do_topo.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tema.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
namespace mm = midias_da_mensagem;

namespace {

// The text goes in as it is, without being parsed here, so tests can pass broken JSON or a label
// of the wrong type.
ContentPart mencao(const QString& texto) {
    return ContentPart::metadado(texto, u"mencao"_s);
}

// The storage and cloud id are filled in together, so a local image carries neither. An empty path
// is accepted and gives an image with no file behind it.
ContentPart imagem(const QString& caminho, bool naNuvem = false, bool sensivel = false) {
    ContentPart::Campos c;
    c.type = u"image"_s;
    c.path = caminho;
    c.mime = u"image/png"_s;
    c.sensitive = sensivel;
    if (naNuvem) {
        c.storage = u"cloud"_s;
        c.cloudId = u"nuvem-1"_s;
    }
    return ContentPart(c);
}

TEST(MidiasPuras, TextsLabelsAndAddresses) {
    EXPECT_EQ(mm::textoDasExcluidas(1), u"Mídia excluída"_s);
    EXPECT_EQ(mm::textoDasExcluidas(3), u"Mídias excluídas (3)"_s);
    // The position is zero-based and the caption one-based, so index 1 of 5 reads "2 de 5".
    EXPECT_EQ(mm::legendaDaMidia(u"Captura"_s, 1, 5), u"Captura · 2 de 5"_s);

    QList<ContentPart> dez;
    for (int i = 0; i < 10; ++i)
        dez << mencao(uR"({"rotulo":"arq)"_s + QString::number(i) + u"\"}"_s);
    // Ten valid mentions give eight labels, which is the cap.
    EXPECT_EQ(mm::rotulosDasMencoes(dez).size(), 8);
    dez[3] = mencao(u"{quebrado"_s);
    dez[5] = mencao(uR"({"rotulo":7})"_s);
    // The cap counts mentions before the unreadable ones are dropped. Of the first eight, index 3
    // is not valid JSON and index 5 has a number as its label, so six remain; arq8 and arq9 do not
    // move up to fill the gaps.
    EXPECT_EQ(mm::rotulosDasMencoes(dez),
              (QStringList{u"arq0"_s, u"arq1"_s, u"arq2"_s, u"arq4"_s, u"arq6"_s, u"arq7"_s}));

    // Each entry fails for its own reason: a local file scheme, a bare path, inline data, plain
    // http, https without a host, and https with a user name before the host.
    for (const QString& ruim : {u"file:///etc/passwd"_s, u"/etc/passwd"_s, u"data:text/plain,oi"_s,
                                u"http://exemplo.com/a.zip"_s, u"https://"_s, u"https://eu@exemplo.com/a"_s})
        EXPECT_FALSE(mm::enderecoDoArquivoSeguro(ruim)) << ruim.toStdString();
    EXPECT_TRUE(mm::enderecoDoArquivoSeguro(u"https://arquivos.exemplo.com/a.zip"_s));

    MidiaDaAcao m;
    m.fonte = u"/tmp/a.png"_s;
    m.mime = u"image/png"_s;
    // With no thumbnail, an image's own source serves as its cover. Once a thumbnail is set it is
    // used, and a PDF without one yields no cover at all.
    EXPECT_EQ(mm::imagemDaCapa(m, true), std::optional<QString>(u"/tmp/a.png"_s));
    m.miniatura = u"/tmp/mini.png"_s;
    EXPECT_EQ(mm::imagemDaCapa(m, false), std::optional<QString>(u"/tmp/mini.png"_s));
    m.mime = u"application/pdf"_s;
    m.miniatura.clear();
    EXPECT_EQ(mm::imagemDaCapa(m, true), std::nullopt);
}

struct MidiasNaTela : ::testing::Test {
    void SetUp() override {
        // Set again for each test because the theme is global and one test below leaves it dark.
        tema::aplicar(tema::Modo::claro, 1.0);
        apoio::refazerObjetosDaJanela();
        apoio::refazerFaixasDoTopo();
        // The overlay pointer is global too, so it is cleared to keep a widget from an earlier
        // test out of this one.
        overlayDoApp() = nullptr;
        janela = std::make_unique<QWidget>();
        janela->resize(600, 400);
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(QColor(0x2563EB));
        // The picture is a real file in a temporary folder that lasts as long as the fixture, so
        // cards can load it from disk.
        foto = pasta.filePath(u"foto.png"_s);
        img.save(foto);
    }
    void TearDown() override {
        // The window goes first and takes its child widgets with it, which is why tests can create
        // them with a bare new.
        janela.reset();
        AvisoNoTopo::esconderAvisos();
        // Objects released with deleteLater wait for the event loop, which may not run again in
        // this test. Flushing them here destroys them before the shared objects are rebuilt.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        apoio::refazerFaixasDoTopo();
        apoio::refazerObjetosDaJanela();
    }
    QTemporaryDir pasta;
    QString foto;
    std::unique_ptr<QWidget> janela;
};

TEST_F(MidiasNaTela, TwoQuickTapsOnTheBadgeStartOneMove) {
    int movimentos = 0;
    // Keeps the fake move suspended until the test completes it, so the second click lands while
    // the first move is still running.
    SinalDeFim liberar;
    servicos_ui::midias().alternarNuvem = [&](Message, int posicao,
                                              bool paraANuvem) -> QCoro::Task<std::pair<bool, QString>> {
        ++movimentos;
        // The position counts all the message's parts, not just its images: the text is part 0, so
        // the only image is part 1.
        EXPECT_EQ(posicao, 1);
        EXPECT_TRUE(paraANuvem);
        co_await liberar.aguardar();
        co_return std::pair<bool, QString>{true, QString()};
    };
    Message m(u"m1"_s, u"c1"_s, u"assistant"_s, {ContentPart::text(u"oi"_s), imagem(foto)}, 1, 1);
    auto* imagens = new ImagensDaMensagem(m.parts, false, m, janela.get());
    janela->show();
    auto* selo = imagens->findChild<OndeMoraAImagem*>();
    ASSERT_TRUE(selo);
    EXPECT_TRUE(selo->podeAgir());
    EXPECT_EQ(selo->findChild<QLabel*>(u"texto"_s)->text(), u"Salvar na nuvem"_s);
    QTest::mouseClick(selo, Qt::LeftButton);
    QTest::mouseClick(selo, Qt::LeftButton);
    EXPECT_TRUE(selo->ocupado());
    EXPECT_EQ(movimentos, 1);
    liberar.completar();
    ASSERT_TRUE(apoio::girarAte([&] { return !selo->ocupado(); }));
    // Counted again after the move ends, to show that the second click was dropped and not queued
    // for later.
    EXPECT_EQ(movimentos, 1);
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"Salvo na sua nuvem"_s});
}

// A message's images are conversation cards: a sensitive one is blurred until a click reveals
// it, and a click on a shown one opens the image viewer over the window on all the message's
// images, at the clicked one.
TEST_F(MidiasNaTela, AClickOnAnImageOpensTheViewerOnAllOfThem) {
    // The text between the images makes the two numberings differ: the second image is part 2 of
    // the message but index 1 in the viewer.
    Message m(u"m1"_s, u"c1"_s, u"assistant"_s, {imagem(foto), ContentPart::text(u"oi"_s), imagem(foto, false, true)}, 1, 1);
    auto* imagens = new ImagensDaMensagem(m.parts, false, m, janela.get());
    janela->show();
    const QList<ImagemDaConversa*> cartoes = imagens->findChildren<ImagemDaConversa*>(u"imagem-da-mensagem"_s);
    ASSERT_EQ(cartoes.size(), 2);
    // Loading finishes some time after the cards are created, so the blur checks and clicks wait
    // for both.
    ASSERT_TRUE(apoio::girarAte([&] { return cartoes[0]->carregada() && cartoes[1]->carregada(); }));
    EXPECT_FALSE(cartoes[0]->desfocada());
    EXPECT_TRUE(cartoes[1]->desfocada());
    QTest::mouseClick(cartoes[1], Qt::LeftButton);
    EXPECT_FALSE(cartoes[1]->desfocada());
    // The click that reveals the image does nothing more; it takes a second one to open the
    // viewer.
    EXPECT_EQ(janela->findChild<VisualizadorDeImagens*>(), nullptr);
    QTest::mouseClick(cartoes[1], Qt::LeftButton);
    auto* v = janela->findChild<VisualizadorDeImagens*>();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->total(), 2);
    EXPECT_EQ(v->atual(), 1);
    // Revealed on the card, it is shown revealed in the viewer too.
    EXPECT_FALSE(v->protegida(1));
    EXPECT_FALSE(v->protegida(0));
    v->fechar();
}

TEST_F(MidiasNaTela, TheBadgeOfTheOwnImageOrAPathlessOneCannotAct) {
    // Fails at once with an empty message, which leaves the badge to supply its own text. Since a
    // move callback is set, the refusals below come from the image, its owner or its position.
    servicos_ui::midias().alternarNuvem = [](Message, int, bool) -> QCoro::Task<std::pair<bool, QString>> {
        co_return std::pair<bool, QString>{false, QString()};
    };
    Message m(u"m1"_s, u"c1"_s, u"user"_s, {imagem(foto, true)}, 1, 1);
    ImagensDaMensagem minhas(m.parts, true, std::nullopt);
    auto* selo = minhas.findChild<OndeMoraAImagem*>();
    // The badge of the user's own image still reports where the image is stored, but offers no
    // move.
    EXPECT_FALSE(selo->podeAgir());
    EXPECT_TRUE(selo->naNuvem());
    EXPECT_EQ(selo->findChild<QLabel*>(u"texto"_s)->text(), u"Salvo na sua nuvem"_s);
    OndeMoraAImagem semCaminho(imagem(QString()), m, 0);
    EXPECT_FALSE(semCaminho.podeAgir());
    // A position of -1 matches no part of the message, so there is nothing to move even though the
    // file exists.
    OndeMoraAImagem foraDaLista(imagem(foto), m, -1);
    EXPECT_FALSE(foraDaLista.podeAgir());
    // A failed move shows the fallback text.
    auto* outra = new OndeMoraAImagem(imagem(foto), m, 0, janela.get());
    janela->show();
    outra->alternar();
    ASSERT_TRUE(apoio::girarAte([&] { return !outra->ocupado(); }));
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"Não consegui atualizar a nuvem"_s});
}

TEST_F(MidiasNaTela, ThumbnailsShowThreeAndACountAndSensitiveMediaShowALock) {
    QList<MidiaDaAcao> cinco;
    for (int i = 0; i < 5; ++i) {
        // Distinct files: media that share a source share their sensitivity.
        MidiaDaAcao m;
        m.fonte = pasta.filePath(u"foto%1.png"_s.arg(i));
        // Each medium gets a real copy, so its cover has a file to load.
        QFile::copy(foto, m.fonte);
        m.mime = u"image/png"_s;
        cinco << m;
    }
    cinco[1].sensivel = true;
    QStringList abertas;
    servicos_ui::midias().abrirImagem = [&](QWidget*, QList<MidiaDaAcao> midias, QStringList legendas,
                                            int indice) {
        // Looking the caption up by the received index checks that captions and index agree.
        abertas << legendas.at(indice);
        // The viewer receives all five media, although three have a thumbnail.
        EXPECT_EQ(midias.size(), 5);
    };
    auto* miniaturas = new MiniaturasDaAcao(cinco, u"Captura"_s, janela.get());
    janela->show();
    EXPECT_TRUE(miniaturas->findChild<QWidget*>(u"miniatura-acao-2"_s));
    EXPECT_FALSE(miniaturas->findChild<QWidget*>(u"miniatura-acao-3"_s));
    // Five media less the three shown leaves "+2".
    EXPECT_EQ(miniaturas->findChild<QLabel*>(u"miniaturas-mais"_s)->text(), u"+2"_s);
    QWidget* sensivel = miniaturas->findChild<QWidget*>(u"miniatura-acao-1"_s);
    EXPECT_TRUE(sensivel->findChild<QLabel*>(u"capa-icone-cadeado"_s));
    // The lock replaces the picture, so the sensitive image is not drawn under it.
    EXPECT_FALSE(sensivel->findChild<QWidget*>(u"capa-imagem"_s));
    EXPECT_TRUE(
        miniaturas->findChild<QWidget*>(u"miniatura-acao-0"_s)->findChild<QWidget*>(u"capa-imagem"_s));
    QTest::mouseClick(miniaturas->findChild<QWidget*>(u"miniatura-acao-2"_s), Qt::LeftButton);
    EXPECT_EQ(abertas, QStringList{u"Captura · 3 de 5"_s});
    // The large cover of a sensitive medium is a lock as well.
    std::unique_ptr<QWidget> grande(MiniaturasDaAcao::capa(cinco[1], true));
    EXPECT_TRUE(grande->findChild<QLabel*>(u"capa-icone-cadeado"_s));
    apoio::salvarCaptura(janela.get(), u"miniaturas_da_acao_claro"_s);

    // Exactly three: no count; a dropped capture opens nothing and says so.
    cinco[0].fonte.clear();
    // Built after the source was cleared, because the list holds its own copies of the media. The
    // first one now has no source and shows an hourglass.
    MiniaturasDaAcao tres(cinco.mid(0, 3), u"Captura"_s);
    EXPECT_FALSE(tres.findChild<QLabel*>(u"miniaturas-mais"_s));
    EXPECT_TRUE(
        tres.findChild<QWidget*>(u"miniatura-acao-0"_s)->findChild<QLabel*>(u"capa-icone-ampulheta"_s));
    std::unique_ptr<QWidget> encerrada(MiniaturasDaAcao::capa(cinco[0], true));
    EXPECT_EQ(encerrada->findChild<QLabel*>(u"capa-texto"_s)->text(), u"Captura temporária encerrada"_s);
    tres.abrir(0);
    // Still the one entry from the earlier click, so abrir did not reach the callback.
    EXPECT_EQ(abertas.size(), 1);
}

TEST_F(MidiasNaTela, MentionChipsAndTheDeletedNoteLookRight) {
    QList<ContentPart> partes;
    for (const QString& r : {u"README.md"_s, u"src/ui/chat_page.cpp"_s,
                             u"um nome de arquivo muito longo que não cabe "
                             u"inteiro numa ficha pequena.txt"_s})
        partes << mencao(uR"({"rotulo":")"_s + r + u"\"}"_s);
    auto* coluna = new QWidget(janela.get());
    // The window has no layout of its own, so the column is sized by hand to fill it.
    coluna->setGeometry(0, 0, 600, 400);
    auto* l = new QVBoxLayout(coluna);
    auto* fichas = new FichasDeMencoesDaMensagem(partes, coluna);
    l->addWidget(fichas);
    l->addWidget(new MidiasExcluidas(1, true, coluna), 0, Qt::AlignRight);
    l->addWidget(
        new ImagensDaMensagem({imagem(foto), imagem(foto, false, true)}, true, std::nullopt, coluna));
    l->addStretch();
    janela->show();
    // The width loop below would pass if it found no chips, so the number of labels is checked
    // first.
    EXPECT_EQ(fichas->rotulos().size(), 3);
    for (QFrame* f : fichas->findChildren<QFrame*>(u"ficha-de-mencao"_s))
        EXPECT_LE(f->findChild<QLabel*>(u"rotulo"_s)->width(), 220);
    EXPECT_EQ(coluna->findChild<QFrame*>(u"midia-excluida"_s)->findChild<QLabel*>(u"texto"_s)->text(),
              u"Mídia excluída"_s);
    apoio::salvarCaptura(janela.get(), u"midias_do_usuario_claro"_s);
    // Switched before the second column is built, so its widgets are created under the dark theme.
    tema::aplicar(tema::Modo::escuro, 1.0);
    auto* escuro = new QWidget;
    escuro->resize(600, 400);
    auto* le = new QVBoxLayout(escuro);
    le->addWidget(new FichasDeMencoesDaMensagem(partes, escuro));
    le->addWidget(new MidiasExcluidas(4, false, escuro), 0, Qt::AlignLeft);
    le->addWidget(new ImagensDaMensagem({imagem(foto), imagem(foto, false, true)}, false, std::nullopt, escuro));
    le->addStretch();
    // This column has no parent window to delete it, so the pointer takes ownership until the test
    // ends.
    std::unique_ptr<QWidget> dono(escuro);
    QPalette fundo = escuro->palette();
    fundo.setColor(QPalette::Window, tema::atual().cores().fundo);
    escuro->setPalette(fundo);
    escuro->setAutoFillBackground(true);
    escuro->show();
    apoio::salvarCaptura(escuro, u"midias_do_usuario_escuro"_s);
}

TEST_F(MidiasNaTela, AReadyFileAtAnUnsafeAddressIsNeverFetched) {
    bool perguntado = false;
    // Records that the question was asked and answers with no path, which stands for the user
    // cancelling.
    servicos_ui::midias().ondeSalvar = [&](QWidget*, QString) -> std::optional<QString> {
        perguntado = true;
        return std::nullopt;
    };
    janela->show();
    EXPECT_FALSE(
        apoio::aguardar(ArquivosProntos::baixarArquivo(janela.get(), u"file:///etc/passwd"_s, u"x"_s)));
    // The address is refused before the user is asked for a destination.
    EXPECT_FALSE(perguntado);
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"Não consegui salvar o arquivo"_s});
    // A secure address asks where to save; cancelling saves nothing and says nothing more.
    AvisoNoTopo::esconderAvisos();
    EXPECT_FALSE(apoio::aguardar(
        ArquivosProntos::baixarArquivo(janela.get(), u"https://arquivos.exemplo.com/r.pdf"_s, u"r.pdf"_s)));
    // Both downloads return false; the question and the notices are what tell a cancelled save
    // from a refused address.
    EXPECT_TRUE(perguntado);
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().isEmpty());
}

} // namespace
