#include "ui/chat/anexos_do_compositor.h"

#include "apoio/captura.h"
#include "ui/base/tema.h"
#include "ui/chat/pastilhas_compositor.h"

#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

ContentPart documento(const QString& nome) {
    return ContentPart::fromJson(Json{{"type", "doc"}, {"nome", nome.toStdString()}, {"lido", true}});
}

// A wide picture: blue on its left third, red in the middle, green on its right third.
QString listrada(const QTemporaryDir& pasta, const QString& nome, QSize tamanho = QSize(300, 100)) {
    QImage imagem(tamanho, QImage::Format_RGB32);
    QPainter p(&imagem);
    const int terco = tamanho.width() / 3;
    p.fillRect(0, 0, terco, tamanho.height(), Qt::blue);
    p.fillRect(terco, 0, terco, tamanho.height(), Qt::red);
    p.fillRect(2 * terco, 0, tamanho.width() - 2 * terco, tamanho.height(), Qt::green);
    p.end();
    const QString caminho = pasta.filePath(nome);
    imagem.save(caminho);
    return caminho;
}

TEST(ImagensDosAnexos, ThePathsOfTheImagesAndWhereOneFallsAmongThem) {
    const QList<ContentPart> anexos = {
        documento(u"a.pdf"_s),
        ContentPart::image(u"image/png"_s, u"/tmp/um.png"_s),
        ContentPart::image(u"image/png"_s, QString()), // an image with no file to show
        documento(u"b.docx"_s),
        ContentPart::image(u"image/jpeg"_s, u"/tmp/dois.jpg"_s),
    };
    EXPECT_EQ(anexos_do_compositor::caminhosDasImagens(anexos),
              (QStringList{u"/tmp/um.png"_s, u"/tmp/dois.jpg"_s}));
    const struct {
        int indice;
        int posicao;
    } casos[] = {{0, -1}, {1, 0}, {2, -1}, {3, -1}, {4, 1}, {-1, -1}, {5, -1}};
    for (const auto& c : casos)
        EXPECT_EQ(anexos_do_compositor::posicaoNasImagens(anexos, c.indice), c.posicao) << c.indice;
}

class FaixaDoCompositor : public ::testing::Test {
protected:
    void SetUp() override {
        tema::aplicar(tema::Modo::claro, 1.0);
        janela.resize(520, 120);
        auto* coluna = new QVBoxLayout(&janela);
        coluna->setContentsMargins(12, 12, 12, 12);
        faixa = new FaixaDeAnexos;
        coluna->addWidget(faixa);
        coluna->addStretch();
        janela.show();
    }
    void TearDown() override { tema::aplicar(tema::Modo::claro, 1.0); }

    QTemporaryDir pasta;
    QWidget janela;
    FaixaDeAnexos* faixa = nullptr;
};

TEST_F(FaixaDoCompositor, ReadyAttachmentsInOrderThenItemsInPreparationOneRowOf90) {
    EXPECT_FALSE(faixa->isVisible()); // nothing attached: no row
    const QString foto = listrada(pasta, u"foto.png"_s);
    auto preparo =
        std::make_shared<AnexoEmPreparo>(ArquivoEscolhido::doCaminho(pasta.filePath(u"x.pdf"_s)), false);
    faixa->definir({documento(u"relatorio.pdf"_s), ContentPart::image(u"image/png"_s, foto)}, {preparo});
    QCoreApplication::processEvents();
    ASSERT_TRUE(faixa->isVisible());
    EXPECT_EQ(faixa->height(), anexos_do_compositor::kAltura);

    const QList<QWidget*> itens = faixa->itens();
    ASSERT_EQ(itens.size(), 3);
    EXPECT_TRUE(qobject_cast<FichaDoc*>(itens[0]));
    EXPECT_TRUE(qobject_cast<MiniaturaDeAnexo*>(itens[1]));
    EXPECT_TRUE(qobject_cast<CartaoDeAnexoEmPreparo*>(itens[2]));
    for (int i = 0; i < itens.size(); ++i) {
        // Every item fits the row's height, and items stand 10 apart.
        EXPECT_LE(itens[i]->height(), anexos_do_compositor::kAltura) << i;
        if (i > 0)
            EXPECT_EQ(itens[i]->x() - itens[i - 1]->geometry().right() - 1, anexos_do_compositor::kEspaco);
    }

    // Emptied again: the row goes.
    faixa->definir({}, {});
    EXPECT_FALSE(faixa->isVisible());
    EXPECT_TRUE(faixa->itens().isEmpty());
}

TEST_F(FaixaDoCompositor, AThumbnailIsCroppedToFillAndRoundedAndItsButtonsSayWhatTheyMean) {
    const QString larga = listrada(pasta, u"larga.png"_s);
    const QString outra = listrada(pasta, u"outra.png"_s, QSize(90, 90));
    faixa->definir({ContentPart::image(u"image/png"_s, larga), documento(u"a.pdf"_s),
                    ContentPart::image(u"image/png"_s, outra)},
                   {});
    QCoreApplication::processEvents();
    auto* miniatura = faixa->findChild<MiniaturaDeAnexo*>(u"anexo-pronto-0"_s);
    ASSERT_TRUE(miniatura);
    ASSERT_TRUE(miniatura->temPrevia());

    // A 3:1 picture keeps its middle third: the thumbnail's left and right edges are red,
    // never the blue or green of the picture's ends; its corner is cut round.
    const QImage desenho = miniatura->grab().toImage();
    const int lado = anexos_do_compositor::kLadoDaMiniatura;
    const int topo = 11; // the close button reaches half its size above the thumbnail
    const int dpr = int(desenho.devicePixelRatio());
    const auto cor = [&](int x, int y) { return QColor(desenho.pixel(x * dpr, y * dpr)); };
    for (const QPoint ponto :
         {QPoint(2, topo + lado / 2), QPoint(lado - 3, topo + lado / 2), QPoint(lado / 2, topo + 30)}) {
        const QColor c = cor(ponto.x(), ponto.y());
        EXPECT_GT(c.red(), 200) << ponto.x() << "," << ponto.y();
        EXPECT_LT(c.blue(), 60) << ponto.x() << "," << ponto.y();
        EXPECT_LT(c.green(), 60) << ponto.x() << "," << ponto.y();
    }
    EXPECT_NE(cor(0, topo + lado - 1), QColor(Qt::red)); // rounded bottom-left corner

    // Tapping the second image opens the viewer on both images, at that one.
    QSignalSpy abrir(faixa, &FaixaDeAnexos::abrirImagensPedido);
    auto* segunda = faixa->findChild<MiniaturaDeAnexo*>(u"anexo-pronto-2"_s);
    ASSERT_TRUE(segunda);
    QTest::mouseClick(segunda, Qt::LeftButton, {}, QPoint(30, 40));
    ASSERT_EQ(abrir.size(), 1);
    EXPECT_EQ(abrir.first().at(0).toStringList(), (QStringList{larga, outra}));
    EXPECT_EQ(abrir.first().at(1).toInt(), 1);

    // Its close button removes that entry of the list given (index 2), and opens nothing.
    QSignalSpy remover(faixa, &FaixaDeAnexos::removerPedido);
    auto* fechar = faixa->findChild<QToolButton*>(u"remover-anexo-2"_s);
    ASSERT_TRUE(fechar);
    EXPECT_EQ(fechar->toolTip(), u"Remover anexo"_s);
    QTest::mouseClick(fechar, Qt::LeftButton);
    ASSERT_EQ(remover.size(), 1);
    EXPECT_EQ(remover.first().at(0).toInt(), 2);
    EXPECT_EQ(abrir.size(), 1);

    // The keyboard does the same on a focused thumbnail.
    segunda->setFocus();
    QTest::keyClick(segunda, Qt::Key_Delete);
    EXPECT_EQ(remover.size(), 2);
    QTest::keyClick(segunda, Qt::Key_Return);
    EXPECT_EQ(abrir.size(), 2);

    // An image whose file cannot be read still shows, as a placeholder.
    faixa->definir({ContentPart::image(u"image/png"_s, pasta.filePath(u"sumiu.png"_s))}, {});
    QCoreApplication::processEvents();
    ASSERT_EQ(faixa->itens().size(), 1);
    auto* sumida = qobject_cast<MiniaturaDeAnexo*>(faixa->itens().first());
    ASSERT_TRUE(sumida);
    EXPECT_FALSE(sumida->temPrevia());
}

TEST_F(FaixaDoCompositor, AFullRowScrollsSidewaysAndKeepsItsHeight) {
    QList<ContentPart> anexos;
    for (int i = 0; i < 6; ++i)
        anexos << ContentPart::image(u"image/png"_s, listrada(pasta, u"f%1.png"_s.arg(i)))
               << documento(u"documento-%1.pdf"_s.arg(i));
    faixa->definir(anexos, {});
    QCoreApplication::processEvents();
    EXPECT_EQ(faixa->height(), anexos_do_compositor::kAltura);
    QScrollBar* barra = faixa->horizontalScrollBar();
    ASSERT_GT(barra->maximum(), 0);
    EXPECT_EQ(faixa->verticalScrollBar()->maximum(), 0);

    // A plain wheel turn moves the row sideways, towards its end and back.
    const QPointF meio(faixa->width() / 2.0, faixa->height() / 2.0);
    const auto rodar = [&](int graus) {
        QWheelEvent roda(meio, faixa->mapToGlobal(meio), QPoint(), QPoint(0, graus), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(faixa->viewport(), &roda);
    };
    rodar(-240);
    const int depois = barra->value();
    EXPECT_GT(depois, 0);
    rodar(120);
    EXPECT_LT(barra->value(), depois);

    // The last item, focused from the keyboard, comes into view.
    barra->setValue(0);
    QWidget* ultimo = faixa->itens().last();
    ultimo->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(barra->value(), barra->maximum());
}

// The row as a person sees it, in both themes.
TEST_F(FaixaDoCompositor, Capturas) {
    const QString foto = listrada(pasta, u"foto.png"_s);
    const QString retrato = listrada(pasta, u"retrato.png"_s, QSize(80, 200));
    auto preparo = std::make_shared<AnexoEmPreparo>(
        ArquivoEscolhido::doCaminho(pasta.filePath(u"planilha.xlsx"_s)), false);
    for (const auto modo : {tema::Modo::claro, tema::Modo::escuro}) {
        tema::aplicar(modo, 1.0);
        faixa->definir({ContentPart::image(u"image/png"_s, foto), documento(u"relatorio-trimestral.pdf"_s),
                        ContentPart::image(u"image/png"_s, retrato), documento(u"notas.txt"_s)},
                       {preparo});
        // Built again over a full row, the items stand side by side at once, never piled up.
        const QList<QWidget*> itens = faixa->itens();
        for (int i = 1; i < itens.size(); ++i)
            EXPECT_GE(itens[i]->x(), itens[i - 1]->geometry().right() + 1 + anexos_do_compositor::kEspaco)
                << i;
        QCoreApplication::processEvents();
        apoio::salvarCaptura(&janela, modo == tema::Modo::claro ? u"anexos_do_compositor_claro"_s
                                                                : u"anexos_do_compositor_escuro"_s);
    }
}

} // namespace
