// Media sources (the sensitive mark, the kinds, extensions and suggested names, local files
// made from a source, web files through the checked fetch against a loopback stand-in of a
// public host, authenticated pictures against a stand-in of the account server) and the image
// viewer (paging, zoom, sensitive entries, its buttons, and the media session closing it).

#include "ui/arquivos/visualizador_de_imagens.h"

#include "ui/base/lumora_title_bar.h"

#include "apoio/abridor_de_teste.h"
#include "apoio/anexos_da_sala.h"
#include "apoio/captura.h"
#include "apoio/janela_de_teste.h"
#include "apoio/retransmissor_tls.h"
#include "apoio/servidor_simulado.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "apoio/traducao.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/provedores/provedores.h"
#include "core/avisos/imagem_publica_aviso.h"
#include "core/base/relogio.h"
#include "core/portas/conta_de_sync.h"
#include "core/rede/servidor_http.h"
#include "data/store.h"
#include "main/objetos_da_janela.h"
#include "ui/arquivos/visualizador_midia.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tema.h"
#include "ui/mensagem/midias_da_mensagem.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPromise>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString falhaDe(QCoro::Task<QString>&& tarefa) {
    try {
        apoio::aguardar(std::move(tarefa));
    } catch (const visualizador_de_imagens::FalhaDaFonte& e) {
        return QString::fromUtf8(e.what());
    }
    return u"(sem falha)"_s;
}

QByteArray lerArquivo(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A picture of two halves, so a blurred copy differs from the sharp one.
QString salvarImagem(const QString& caminho, QColor a, QColor b) {
    QImage img(120, 80, QImage::Format_RGB32);
    img.fill(a);
    for (int y = 0; y < 80; ++y)
        for (int x = 60; x < 120; ++x)
            img.setPixel(x, y, b.rgb());
    img.save(caminho);
    return caminho;
}

SessaoDaConta& sessao() {
    return AppState::instance().sessaoDaConta();
}
const Provedores& provedores() {
    return AppState::instance().provedores();
}

struct VisualizadorTeste : ::testing::Test {
    void SetUp() override {
        tema::aplicar(tema::Modo::claro, 1.0);
        ASSERT_TRUE(pasta.isValid());
        sessao().definirContaParaTeste(std::nullopt);
        apoio::abrirCom([this](const QUrl& u) {
            abertos << u;
            return true;
        });
        a = salvarImagem(em(u"a.png"_s), Qt::red, Qt::blue);
        b = salvarImagem(em(u"b.png"_s), Qt::green, Qt::yellow);
        c = salvarImagem(em(u"c.png"_s), Qt::white, Qt::black);
    }
    void TearDown() override {
        apoio::abrirPeloDesktop();
        sessao().definirContaParaTeste(std::nullopt);
        apoio::refazerObjetosDaJanela();
    }
    QString em(const QString& nome) const { return QDir(pasta.path()).filePath(nome); }
    std::unique_ptr<VisualizadorDeImagens> abrir(QStringList fontes, int inicio,
                                                 visualizador_de_imagens::OpcoesDoVisualizador opcoes = {},
                                                 QSize tamanho = QSize(900, 640)) {
        auto v = std::make_unique<VisualizadorDeImagens>(std::move(fontes), inicio, std::move(opcoes),
                                                         sessao(), provedores());
        v->resize(tamanho);
        v->show();
        return v;
    }
    template <typename T = QAbstractButton> static T* botao(VisualizadorDeImagens& v, const QString& nome) {
        return v.findChild<T*>(nome);
    }
    static bool visivel(VisualizadorDeImagens& v, const QString& nome) {
        auto* w = v.findChild<QWidget*>(nome);
        return w && w->isVisible();
    }
    QTemporaryDir pasta;
    QList<QUrl> abertos;
    QString a, b, c;
};

} // namespace

TEST(FontesDeMidia, MarksKindsExtensionsAndSuggestedNames) {
    struct Marca {
        QString fonte;
        bool marcada;
        QString semMarca;
    };
    const Marca marcas[] = {
        {u"https://x.com/a.png#Lumora-Sensitive"_s, true, u"https://x.com/a.png"_s},
        {u"/tmp/a.png#lumora-sensitive"_s, true, u"/tmp/a.png"_s},
        {u"https://x.com/a.png#outra"_s, false, u"https://x.com/a.png#outra"_s},
        {u"https://x.com/a.png"_s, false, u"https://x.com/a.png"_s},
        {u"http://[::1/a#lumora-sensitive"_s, false, u"http://[::1/a#lumora-sensitive"_s},
    };
    for (const Marca& m : marcas) {
        EXPECT_EQ(visualizador_de_imagens::fonteMarcadaComoSensivelParaTeste(m.fonte), m.marcada)
            << m.fonte.toStdString();
        EXPECT_EQ(visualizador_de_imagens::fonteSemMarcaSensivelParaTeste(m.fonte), m.semMarca)
            << m.fonte.toStdString();
    }

    const QString h32 = u"0123456789abcdef0123456789abcdef"_s;
    const QString h64 = h32 + h32;
    struct Tipo {
        QString fonte;
        bool autenticada, remota;
    };
    const Tipo tipos[] = {
        {u"/zu/equipe/sala/"_s + h32 + u"/anexo?id="_s + h64, true, false},
        {u"/zu/equipe/sala/"_s + h32 + u"/anexo?id="_s + h32, false, false},
        {u"/v1/zu/library/files/"_s + h32, true, false},
        {u"/v1/zu/video/"_s + h32 + u"/capa"_s, true, false},
        {u"/v1/zu/video/"_s + h32 + u"/outro"_s, false, false},
        {u"/v1/zu/library/files/"_s + h32.toUpper(), false, false},
        {u"HTTPS://x.com/a"_s, false, true},
        {u"ftp://x.com/a"_s, false, false},
        {u"data:image/png;base64,AA=="_s, false, false},
    };
    for (const Tipo& t : tipos) {
        EXPECT_EQ(visualizador_de_imagens::fonteAutenticadaParaTeste(t.fonte), t.autenticada)
            << t.fonte.toStdString();
        EXPECT_EQ(visualizador_de_imagens::fonteRemota(t.fonte), t.remota) << t.fonte.toStdString();
    }

    struct Extensao {
        QString fonte, mime;
        std::optional<QString> nome;
        QString esperada;
    };
    const Extensao extensoes[] = {
        {u"https://x.com/arquivo"_s, u"application/octet-stream"_s, u"Relatório Final.PDF"_s, u".pdf"_s},
        {u"https://x.com/f.webp?x=1"_s, u"image/png"_s, std::nullopt, u".webp"_s},
        {u"https://x.com/f"_s, u"image/webp"_s, std::nullopt, u".webp"_s},
        {u"https://x.com/f"_s, u"IMAGE/GIF"_s, std::nullopt, u".gif"_s},
        {u"https://x.com/f"_s, u"application/octet-stream"_s, std::nullopt, u".jpg"_s},
        // Too long, or with other characters: the next rule.
        {u"/tmp/a.extensaolonga13"_s, u"image/png"_s, std::nullopt, u".png"_s},
        {u"/tmp/a.tar_gz"_s, u"image/png"_s, u"b.c-d"_s, u".png"_s},
        {u"/tmp/foto.JPEG"_s, u"image/png"_s, std::nullopt, u".jpeg"_s},
    };
    for (const Extensao& e : extensoes)
        EXPECT_EQ(visualizador_de_imagens::extensaoParaTeste(e.fonte, e.mime, e.nome), e.esperada)
            << e.fonte.toStdString();

    relogio::RelogioManual::instalar(1'700'000'000'123);
    EXPECT_EQ(visualizador_de_imagens::nomeSugerido(u"/tmp/z"_s, u"image/png"_s, u" ../x/y.csv "_s),
              u"y.csv"_s);
    EXPECT_EQ(visualizador_de_imagens::nomeSugerido(u"https://x.com/f"_s, u"image/webp"_s, std::nullopt),
              u"lumora-1700000000123.webp"_s);
    EXPECT_EQ(
        visualizador_de_imagens::nomeSugerido(u"https://x.com/f"_s, u"application/octet-stream"_s, u"  "_s),
        u"lumora-1700000000123.jpg"_s);
    EXPECT_EQ(
        visualizador_de_imagens::nomeSugerido(u"https://x.com/arquivo"_s, u"x"_s, u"Relatório Final.PDF"_s),
        u"Relatório Final.PDF"_s);
    relogio::RelogioManual::desinstalar();
}

TEST_F(VisualizadorTeste, SourcesBecomeLocalFilesOnlyWithinTheirSession) {
    // Local: the file itself, no copy.
    EXPECT_EQ(apoio::aguardar(visualizador_de_imagens::arquivoDaFonte(a, u"image/png"_s)), a);
    EXPECT_EQ(apoio::aguardar(
                  visualizador_de_imagens::arquivoDaFonte(QUrl::fromLocalFile(a).toString(), u"image/png"_s)),
              a);
    EXPECT_EQ(falhaDe(visualizador_de_imagens::arquivoDaFonte(em(u"nada.png"_s), u"image/png"_s)),
              u"arquivo ausente"_s);
    EXPECT_EQ(falhaDe(visualizador_de_imagens::arquivoDaFonte(
                  u"/v1/zu/library/files/0123456789abcdef0123456789abcdef"_s, u"image/png"_s)),
              u"acesso indisponível"_s);

    // Inline: a new file in the temporary folder, named by the time in microseconds.
    relogio::RelogioManual::instalar(1'700'000'000'000);
    const QString dado = u"data:image/png;base64,"_s + QString::fromLatin1(lerArquivo(a).toBase64());
    const QString doDado = apoio::aguardar(visualizador_de_imagens::arquivoDaFonte(dado, u"image/png"_s));
    relogio::RelogioManual::desinstalar();
    EXPECT_EQ(doDado, QDir(QDir::tempPath()).filePath(u"lumora-arquivo-1700000000000000.png"_s));
    EXPECT_EQ(lerArquivo(doDado), lerArquivo(a));
    QFile::remove(doDado);
    const QString texto = apoio::aguardar(visualizador_de_imagens::arquivoDaFonte(
        u"data:text/plain,ol%C3%A1"_s, u"text/plain"_s, u"nota.txt"_s));
    EXPECT_TRUE(texto.endsWith(u".txt"_s));
    EXPECT_EQ(lerArquivo(texto), "olá");
    QFile::remove(texto);

    // A web source on this computer is refused before any request, document or image alike.
    servidor_http::ServidorHttp servidor;
    int pedidos = 0;
    servidor.rota("GET", u"/f.png"_s,
                  [this, &pedidos](const servidor_http::PedidoAoServidorHttp&,
                                   servidor_http::RespostaDoServidorHttp* r) {
                      ++pedidos;
                      r->responder(200, lerArquivo(b), "image/png");
                  });
    ASSERT_TRUE(servidor.ouvir());
    const QString local = u"http://127.0.0.1:"_s + QString::number(servidor.porta()) + u"/f.png"_s;
    EXPECT_EQ(falhaDe(visualizador_de_imagens::arquivoDaFonte(local, u"application/pdf"_s)),
              u"endereço não permitido"_s);
    EXPECT_EQ(falhaDe(visualizador_de_imagens::arquivoDaFonte(local, u"image/png"_s)),
              u"Este endereço de imagem não é permitido."_s);
    EXPECT_EQ(pedidos, 0);

    // A session that changes while the bytes come: no file is left behind.
    int chamadas = 0;
    auto sessaoQueMuda = [&chamadas] { return ++chamadas > 1 ? u"outra"_s : u"uma"_s; };
    const QStringList antes = QDir(QDir::tempPath()).entryList({u"lumora-arquivo-*"_s});
    EXPECT_EQ(
        falhaDe(visualizador_de_imagens::arquivoDaFonte(dado, u"image/png"_s, std::nullopt, sessaoQueMuda)),
        u"sessão da mídia encerrada"_s);
    EXPECT_EQ(QDir(QDir::tempPath()).entryList({u"lumora-arquivo-*"_s}), antes);
}

TEST_F(VisualizadorTeste, SavingACopyAsksWhereAndTellsTheOutcome) {
    QStringList sugeridos;
    std::optional<QString> destino = em(u"salvo.png"_s);
    servicos_ui::midias().ondeSalvar = [&](QWidget*, QString sugerido) {
        sugeridos << sugerido;
        return destino;
    };
    QWidget tela;
    tela.show();
    EXPECT_TRUE(apoio::aguardar(
        visualizador_de_imagens::baixarArquivo(&tela, a, u"image/png"_s, u"../pasta/Foto.PNG"_s)));
    EXPECT_EQ(sugeridos, QStringList{u"Foto.PNG"_s});
    EXPECT_EQ(lerArquivo(em(u"salvo.png"_s)), lerArquivo(a));
    destino = std::nullopt;
    EXPECT_FALSE(
        apoio::aguardar(visualizador_de_imagens::baixarArquivo(&tela, a, u"image/png"_s, QString())));
    EXPECT_FALSE(apoio::aguardar(
        visualizador_de_imagens::baixarArquivo(&tela, em(u"nada.png"_s), u"image/png"_s, QString())));
    // The session changed before the dialog's answer: nothing is copied.
    destino = em(u"tarde.png"_s);
    int chamadas = 0;
    auto sessaoQueMuda = [&chamadas] { return ++chamadas > 2 ? u"outra"_s : u"uma"_s; };
    EXPECT_FALSE(apoio::aguardar(
        visualizador_de_imagens::baixarArquivo(&tela, a, u"image/png"_s, QString(), sessaoQueMuda)));
    EXPECT_FALSE(QFile::exists(em(u"tarde.png"_s)));
}

TEST_F(VisualizadorTeste, PagingZoomAndTheButtonsOfEachEntry) {
    auto v = abrir({a, b, c}, 99);
    EXPECT_EQ(v->atual(), 2);
    EXPECT_EQ(botao<QLabel>(*v, u"posicao-lightbox"_s)->text(), u"3 de 3"_s);
    EXPECT_TRUE(botao(*v, u"imagem-anterior"_s)->isEnabled());
    EXPECT_FALSE(botao(*v, u"imagem-proxima"_s)->isEnabled());
    QTest::keyClick(v.get(), Qt::Key_Right);
    EXPECT_EQ(v->atual(), 2);
    QTest::keyClick(v.get(), Qt::Key_Left);
    EXPECT_EQ(v->atual(), 1);

    for (double esperada : {1.25, 1.5625, 1.953125, 2.44140625}) {
        QTest::mouseClick(botao(*v, u"aumentar-zoom-lightbox"_s), Qt::LeftButton);
        EXPECT_DOUBLE_EQ(v->escala(), esperada);
    }
    for (int i = 0; i < 10; ++i)
        v->ampliar(1.25);
    EXPECT_DOUBLE_EQ(v->escala(), 5.0);
    QTest::mouseClick(botao(*v, u"imagem-anterior"_s), Qt::LeftButton);
    EXPECT_EQ(v->atual(), 0);
    EXPECT_DOUBLE_EQ(v->escala(), 1.0);
    QTest::mouseClick(botao(*v, u"diminuir-zoom-lightbox"_s), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(v->escala(), 1.0);
    EXPECT_FALSE(botao(*v, u"imagem-anterior"_s)->isEnabled());
    EXPECT_TRUE(visivel(*v, u"baixar-imagem-lightbox"_s));
    EXPECT_TRUE(visivel(*v, u"copiar-imagem-lightbox"_s));
    QTest::mouseClick(botao(*v, u"copiar-imagem-lightbox"_s), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(120, 80));

    auto uma = abrir({a}, 0);
    EXPECT_FALSE(visivel(*uma, u"posicao-lightbox"_s));
    EXPECT_FALSE(visivel(*uma, u"imagem-anterior"_s));
    EXPECT_FALSE(visivel(*uma, u"imagem-proxima"_s));
    QSignalSpy fechou(uma.get(), &VisualizadorDeImagens::fechou);
    QTest::keyClick(uma.get(), Qt::Key_Escape);
    EXPECT_EQ(fechou.count(), 1);

    // A video shown by its cover: its file opens, and copying gives the file's source text.
    visualizador_de_imagens::OpcoesDoVisualizador video;
    video.arquivos = QStringList{em(u"filme.mp4"_s), QString()};
    video.mimes = QStringList{u"video/mp4"_s, u"image/png"_s};
    video.origens = QStringList{u"https://exemplo.com/pagina"_s, u"ftp://exemplo.com/x"_s};
    video.legendas = QStringList{u"<b>capa</b>"_s};
    auto comVideo = abrir({a, b}, 0, video);
    EXPECT_TRUE(visivel(*comVideo, u"abrir-arquivo-lightbox"_s));
    EXPECT_TRUE(visivel(*comVideo, u"origem-imagem-lightbox"_s));
    EXPECT_EQ(botao<QLabel>(*comVideo, u"legenda-lightbox"_s)->text(), u"<b>capa</b>"_s);
    EXPECT_EQ(botao<QLabel>(*comVideo, u"legenda-lightbox"_s)->textFormat(), Qt::PlainText);
    QTest::mouseClick(botao(*comVideo, u"abrir-arquivo-lightbox"_s), Qt::LeftButton);
    QTest::mouseClick(botao(*comVideo, u"origem-imagem-lightbox"_s), Qt::LeftButton);
    EXPECT_EQ(abertos,
              (QList<QUrl>{QUrl::fromLocalFile(em(u"filme.mp4"_s)), QUrl(u"https://exemplo.com/pagina"_s)}));
    QTest::mouseClick(botao(*comVideo, u"copiar-imagem-lightbox"_s), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), em(u"filme.mp4"_s));
    // Its download saves the video, not the cover.
    {
        QFile filme(em(u"filme.mp4"_s));
        ASSERT_TRUE(filme.open(QIODevice::WriteOnly));
        filme.write("mp4-bytes");
    }
    QStringList sugeridos;
    servicos_ui::midias().ondeSalvar = [&](QWidget*, QString sugerido) -> std::optional<QString> {
        sugeridos << sugerido;
        return em(u"salvo.mp4"_s);
    };
    QTest::mouseClick(botao(*comVideo, u"baixar-imagem-lightbox"_s), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(em(u"salvo.mp4"_s)); }, 5'000));
    EXPECT_EQ(lerArquivo(em(u"salvo.mp4"_s)), "mp4-bytes");
    ASSERT_EQ(sugeridos.size(), 1);
    EXPECT_TRUE(sugeridos.first().endsWith(u".mp4"_s)) << sugeridos.first().toStdString();
    // A program behind an entry is not handed to the system.
    visualizador_de_imagens::OpcoesDoVisualizador programa;
    programa.arquivos = QStringList{em(u"instalar.desktop"_s)};
    programa.mimes = QStringList{u"application/x-desktop"_s};
    auto comPrograma = abrir({a}, 0, programa);
    abertos.clear();
    QTest::mouseClick(botao(*comPrograma, u"abrir-arquivo-lightbox"_s), Qt::LeftButton);
    EXPECT_TRUE(abertos.isEmpty());
    comVideo->mover(1);
    EXPECT_FALSE(visivel(*comVideo, u"abrir-arquivo-lightbox"_s));
    EXPECT_FALSE(visivel(*comVideo, u"origem-imagem-lightbox"_s));
    EXPECT_EQ(botao<QLabel>(*comVideo, u"legenda-lightbox"_s)->text(), QString());
}

TEST_F(VisualizadorTeste, SensitiveEntriesStayBlurredUntilRevealedAndNeverOfferDownload) {
    visualizador_de_imagens::OpcoesDoVisualizador opcoes;
    opcoes.sensiveis = QList<bool>{true, true, false};
    opcoes.reveladas = {1};
    auto v = abrir({a, b, c}, 0, opcoes);
    const QImage borrada = botao<QLabel>(*v, u"imagem-lightbox"_s)->pixmap().toImage();
    EXPECT_TRUE(v->protegida(0));
    EXPECT_TRUE(visivel(*v, u"revelar-lightbox-0"_s));
    EXPECT_FALSE(visivel(*v, u"baixar-imagem-lightbox"_s));
    EXPECT_FALSE(visivel(*v, u"copiar-imagem-lightbox"_s));
    QTest::mouseClick(botao<QPushButton>(*v, u"revelar-lightbox-0"_s), Qt::LeftButton);
    EXPECT_FALSE(v->protegida(0));
    const QImage nitida = botao<QLabel>(*v, u"imagem-lightbox"_s)->pixmap().toImage();
    ASSERT_EQ(borrada.size(), nitida.size());
    // The sharp left half is pure red; blurred under the veil it is not.
    const QPoint meioDaEsquerda(nitida.width() / 4, nitida.height() / 2);
    EXPECT_EQ(QColor(nitida.pixel(meioDaEsquerda)), QColor(Qt::red));
    EXPECT_NE(QColor(borrada.pixel(meioDaEsquerda)), QColor(Qt::red));
    // Revealed, but still flagged: no download and no copy.
    EXPECT_FALSE(visivel(*v, u"baixar-imagem-lightbox"_s));
    EXPECT_FALSE(visivel(*v, u"copiar-imagem-lightbox"_s));
    v->mover(1);
    EXPECT_FALSE(v->protegida(1));
    EXPECT_FALSE(visivel(*v, u"revelar-lightbox-1"_s));
    v->mover(1);
    EXPECT_TRUE(visivel(*v, u"baixar-imagem-lightbox"_s));
    EXPECT_TRUE(visivel(*v, u"copiar-imagem-lightbox"_s));

    // Without flags nothing is blurred.
    auto semFlags = abrir({a, b}, 0);
    EXPECT_FALSE(semFlags->protegida(0));
    EXPECT_TRUE(visivel(*semFlags, u"baixar-imagem-lightbox"_s));
}

TEST_F(VisualizadorTeste, AnotherAccountClosesTheViewerForGood) {
    auto v = abrir({a, b}, 0);
    ZuAccount conta;
    conta.id = u"conta-1"_s;
    sessao().definirContaParaTeste(conta);
    Q_EMIT sessao().mudou();
    EXPECT_TRUE(v->fechado());
    EXPECT_FALSE(visivel(*v, u"imagem-lightbox"_s));
    EXPECT_FALSE(visivel(*v, u"baixar-imagem-lightbox"_s));
    EXPECT_TRUE(visivel(*v, u"fechar-lightbox"_s));
    v->mover(1);
    EXPECT_EQ(v->atual(), 0);
    // Back to the first account: still closed.
    sessao().definirContaParaTeste(std::nullopt);
    Q_EMIT sessao().mudou();
    EXPECT_TRUE(v->fechado());
}

// A small picture shows at its own size, a large one fitted down to the page; the layer stays
// under the window's title bar, whose controls stay in reach, also after a resize.
TEST_F(VisualizadorTeste, APictureIsNeverBlownUpAndTheWindowsControlsStayInReach) {
    QImage pequena(400, 300, QImage::Format_RGB32);
    pequena.fill(QColor(0x33, 0x88, 0xcc));
    const QString caminhoPequena = em(u"pequena.png"_s);
    ASSERT_TRUE(pequena.save(caminhoPequena));
    QImage grande(3000, 2000, QImage::Format_RGB32);
    grande.fill(QColor(0xcc, 0x88, 0x33));
    const QString caminhoGrande = em(u"grande.png"_s);
    ASSERT_TRUE(grande.save(caminhoGrande));
    for (const auto& [modo, sufixo] :
         {std::pair{tema::Modo::claro, "claro"}, std::pair{tema::Modo::escuro, "escuro"}}) {
        tema::aplicar(modo, 1.0);
        QWidget janela;
        auto* coluna = new QVBoxLayout(&janela);
        coluna->setContentsMargins(0, 0, 0, 0);
        coluna->setSpacing(0);
        auto* barra = new LumoraTitleBar(AcoesDaMoldura{});
        coluna->addWidget(barra);
        coluna->addWidget(new QWidget, 1);
        janela.resize(1200, 800);
        janela.show();
        QCoreApplication::processEvents();
        const int baixoDaBarra = barra->mapTo(&janela, QPoint(0, barra->height())).y();
        ASSERT_GT(baixoDaBarra, 0);
        auto aberta = visualizador_de_imagens::abrirImagem(&janela, {caminhoPequena, caminhoGrande}, 0, {},
                                                           sessao(), provedores());
        auto* v = janela.findChild<VisualizadorDeImagens*>();
        ASSERT_NE(v, nullptr);
        QCoreApplication::processEvents();
        EXPECT_EQ(v->geometry().top(), baixoDaBarra) << "the title bar stays uncovered";
        EXPECT_EQ(v->geometry().bottom(), janela.rect().bottom());
        auto* imagem = v->findChild<QLabel*>(u"imagem-lightbox"_s);
        ASSERT_TRUE(imagem);
        EXPECT_EQ(imagem->pixmap().size(), QSize(400, 300)) << "a small picture at its own size";
        apoio::salvarCaptura(&janela, u"image_viewer_pequena_"_s + QString::fromLatin1(sufixo));
        v->mover(1);
        QCoreApplication::processEvents();
        const QSize mostrada = imagem->pixmap().size();
        EXPECT_LT(mostrada.width(), 1200);
        EXPECT_LT(mostrada.height(), 800 - baixoDaBarra);
        EXPECT_NEAR(double(mostrada.width()) / mostrada.height(), 1.5, 0.02) << "its proportions kept";
        // The window grows: the layer follows, still under the bar.
        janela.resize(1400, 900);
        QCoreApplication::processEvents();
        EXPECT_EQ(v->geometry(), QRect(0, baixoDaBarra, 1400, 900 - baixoDaBarra));
        QTest::mouseClick(v->findChild<QAbstractButton*>(u"fechar-lightbox"_s), Qt::LeftButton);
        apoio::aguardar(std::move(aberta));
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}

TEST_F(VisualizadorTeste, TheViewerOverItsWindowLightAndDark) {
    visualizador_de_imagens::OpcoesDoVisualizador opcoes;
    opcoes.sensiveis = QList<bool>{false, true};
    opcoes.legendas = QStringList{u"Gráfico de vendas · 1 de 2"_s, u"Foto privada · 2 de 2"_s};
    for (const auto& [modo, sufixo] :
         {std::pair{tema::Modo::claro, "claro"}, std::pair{tema::Modo::escuro, "escuro"}}) {
        tema::aplicar(modo, 1.0);
        for (const QSize tamanho : {QSize(1000, 700), QSize(420, 760)}) {
            QWidget janela;
            janela.resize(tamanho);
            janela.show();
            auto aberta =
                visualizador_de_imagens::abrirImagem(&janela, {a, b}, 0, opcoes, sessao(), provedores());
            auto* v = janela.findChild<VisualizadorDeImagens*>();
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(v->geometry(), janela.rect());
            const QString medida = QString::number(tamanho.width());
            apoio::salvarCaptura(&janela, u"image_viewer_"_s + medida + u'_' + QString::fromLatin1(sufixo));
            v->mover(1);
            apoio::salvarCaptura(&janela,
                                 u"image_viewer_sensivel_"_s + medida + u'_' + QString::fromLatin1(sufixo));
            QTest::mouseClick(v->findChild<QAbstractButton*>(u"fechar-lightbox"_s), Qt::LeftButton);
            apoio::aguardar(std::move(aberta));
        }
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    const QString fa = a, fb = b;
    for (const char* lingua : {"en", "es", "ja"})
        EXPECT_TRUE(apoio::naoTraduzidos(
                        [fa, fb, opcoes] {
                            return std::make_unique<VisualizadorDeImagens>(QStringList{fa, fb}, 1, opcoes,
                                                                           sessao(), provedores());
                        },
                        QString::fromLatin1(lingua), {u"Anterior"_s, u"2 de 2"_s, u"Foto privada · 2 de 2"_s})
                        .isEmpty())
            << lingua << ": "
            << apoio::naoTraduzidos(
                   [fa, fb, opcoes] {
                       return std::make_unique<VisualizadorDeImagens>(QStringList{fa, fb}, 1, opcoes,
                                                                      sessao(), provedores());
                   },
                   QString::fromLatin1(lingua), {u"Anterior"_s, u"2 de 2"_s, u"Foto privada · 2 de 2"_s})
                   .join(u", "_s)
                   .toStdString();
}

namespace {

QByteArray pngDe(QSize tamanho) {
    QImage img(tamanho, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

// The image host "imagens.lumora.teste" resolving to a public address whose checked socket
// reaches a local HTTPS stand-in in front of the scripted server.
struct ImagensDaWebTeste : VisualizadorTeste {
    void SetUp() override {
        VisualizadorTeste::SetUp();
        visualizador_de_imagens::esquecerImagensDaWebParaTeste();
        ImagensPublicasDosAvisos::definirRedeParaTeste(
            tls.rede([](const QString&) { return QList<QHostAddress>{QHostAddress(u"93.184.216.34"_s)}; }));
        apoio::Roteiro foto;
        foto.tipo = "image/png";
        foto.corpo = pngDe(QSize(64, 40));
        imagens.roteirizar("GET", u"/foto.png"_s, foto);
        apoio::Roteiro grande = foto;
        grande.corpo = pngDe(QSize(400, 400)) + QByteArray(4096, 'x');
        imagens.roteirizar("GET", u"/grande.png"_s, grande);
        apoio::Roteiro texto;
        texto.tipo = "text/html";
        texto.corpo = "<b>not an image</b>";
        imagens.roteirizar("GET", u"/pagina.png"_s, texto);
        apoio::Roteiro ausente;
        ausente.status = 404;
        ausente.tipo = "image/png";
        imagens.roteirizar("GET", u"/nada.png"_s, ausente);
        apoio::Roteiro volta;
        volta.status = 302;
        volta.cabecalhos = {{"location", "/foto.png"}};
        imagens.roteirizar("GET", u"/volta.png"_s, volta);
        apoio::Roteiro paraDentro;
        paraDentro.status = 302;
        paraDentro.cabecalhos = {{"location", "https://127.0.0.1/foto.png"}};
        imagens.roteirizar("GET", u"/dentro.png"_s, paraDentro);
        ImagensPublicasDosAvisos::conexoesTentadasParaTeste();
    }
    void TearDown() override {
        ImagensPublicasDosAvisos::definirRedeParaTeste({});
        visualizador_de_imagens::esquecerImagensDaWebParaTeste();
        VisualizadorTeste::TearDown();
    }
    apoio::ServidorSimulado imagens;
    apoio::RetransmissorTls tls{imagens.porta()};
};

} // namespace

TEST_F(ImagensDaWebTeste, WebImagesComeOnlyFromPublicHttpsWithinTheirBounds) {
    const QString base = u"https://imagens.lumora.teste"_s;
    const QString recusada = u"Este endereço de imagem não é permitido."_s;
    const QString falhou = u"Não consegui carregar a imagem."_s;
    struct Caso {
        QString fonte;
        qint64 maiorCorpo;
        std::optional<QSize> imagem;
        QString erro;
        bool conecta;
    };
    const QList<Caso> casos = {
        {base + u"/foto.png"_s, visualizador_de_imagens::kMaiorImagemDaWeb, QSize(64, 40), {}, true},
        // A redirect is checked again and followed; one into this computer is not.
        {base + u"/volta.png"_s, visualizador_de_imagens::kMaiorImagemDaWeb, QSize(64, 40), {}, true},
        {base + u"/dentro.png"_s, visualizador_de_imagens::kMaiorImagemDaWeb, std::nullopt, recusada, true},
        {base + u"/grande.png"_s, 4096, std::nullopt, falhou, true},
        {base + u"/nada.png"_s, visualizador_de_imagens::kMaiorImagemDaWeb, std::nullopt, falhou, true},
        {base + u"/pagina.png"_s, visualizador_de_imagens::kMaiorImagemDaWeb, std::nullopt, falhou, true},
        // Refused before any connection: plain http, user information, an internal address,
        // another port.
        {u"http://imagens.lumora.teste/foto.png"_s, visualizador_de_imagens::kMaiorImagemDaWeb, std::nullopt,
         recusada, false},
        {u"https://eu:senha@imagens.lumora.teste/foto.png"_s, visualizador_de_imagens::kMaiorImagemDaWeb,
         std::nullopt, recusada, false},
        {u"https://192.168.0.10/foto.png"_s, visualizador_de_imagens::kMaiorImagemDaWeb, std::nullopt,
         recusada, false},
        {u"https://imagens.lumora.teste:8443/foto.png"_s, visualizador_de_imagens::kMaiorImagemDaWeb,
         std::nullopt, recusada, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.fonte.toStdString());
        const visualizador_de_imagens::ImagemDaWeb r =
            apoio::aguardar(visualizador_de_imagens::baixarImagemDaWeb(c.fonte, c.maiorCorpo));
        EXPECT_EQ(r.imagem ? std::optional(r.imagem->size()) : std::nullopt, c.imagem);
        EXPECT_EQ(r.erro, c.erro);
        EXPECT_EQ(ImagensPublicasDosAvisos::conexoesTentadasParaTeste() > 0, c.conecta);
    }
    // Nothing of the person's travels with the request.
    const QList<apoio::PedidoGravado> pedidos = imagens.pedidosEm(u"/foto.png"_s);
    ASSERT_FALSE(pedidos.isEmpty());
    for (const apoio::PedidoGravado& p : pedidos) {
        EXPECT_TRUE(p.cabecalho("authorization").isEmpty());
        EXPECT_TRUE(p.cabecalho("cookie").isEmpty());
    }
}

TEST_F(ImagensDaWebTeste, TheViewerDrawsAWebImageOnceFetchedAndItsFailureAsPlainText) {
    const QString foto = u"https://imagens.lumora.teste/foto.png#lumora-sensitive"_s;
    const QString nada = u"https://imagens.lumora.teste/nada.png"_s;
    visualizador_de_imagens::OpcoesDoVisualizador opcoes;
    opcoes.reveladas = {0};
    opcoes.sensiveis = QList<bool>{true, false};
    auto v = abrir({foto, nada}, 0, opcoes);
    auto* imagem = botao<QLabel>(*v, u"imagem-lightbox"_s);
    ASSERT_NE(imagem, nullptr);
    EXPECT_EQ(imagem->text(), u"Carregando imagem…"_s);
    EXPECT_EQ(imagem->textFormat(), Qt::PlainText);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !imagem->pixmap().isNull(); }, 10'000));
    EXPECT_TRUE(imagem->text().isEmpty());
    // Paging back draws it from what was kept, without a second request.
    v->mover(1);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return imagem->text() == u"Não consegui carregar a imagem."_s; }, 10'000));
    EXPECT_TRUE(imagem->pixmap().isNull());
    v->mover(-1);
    EXPECT_FALSE(imagem->pixmap().isNull());
    EXPECT_EQ(imagens.pedidosEm(u"/foto.png"_s).size(), 1);
}

namespace {

ImagemDaConversa* cartao(QWidget* pai, QStringList fontes, int indice, bool sensivel,
                         ImagemDaConversa::SalvarPrivado salvar = {},
                         std::optional<QList<bool>> sensiveis = {}) {
    auto* c = new ImagemDaConversa(std::move(fontes), indice, u"image/png"_s, sensivel, std::move(sensiveis),
                                   std::move(salvar), sessao(), provedores(), pai);
    if (pai) c->show();
    return c;
}

bool mostrado(QWidget* w) {
    return w && !w->isHidden();
}

} // namespace

TEST_F(VisualizadorTeste, TheConversationCardBlursRevealsOpensAndCopiesWithinItsBounds) {
    QWidget janela;
    janela.resize(900, 600);
    janela.show();
    auto* claro = cartao(&janela, {a, b}, 0, false);
    EXPECT_TRUE(claro->carregada());
    EXPECT_EQ(claro->size(), QSize(120, 80));
    EXPECT_TRUE(mostrado(claro->findChild<QWidget*>(u"baixar-imagem-"_s + a)));
    EXPECT_FALSE(mostrado(claro->findChild<QWidget*>(u"salvar-privado-"_s + a)));
    EXPECT_EQ(claro->accessibleName(), u"Abrir imagem"_s);

    // Bounded by the window: a large square picture fits 340×230 in a wide window, 240×180 in a
    // narrow one; a tiny one is never below 96×72.
    EXPECT_EQ(ImagemDaConversa::maiorMiniatura(699), QSize(240, 180));
    EXPECT_EQ(ImagemDaConversa::maiorMiniatura(700), QSize(340, 230));
    QImage grande(1000, 1000, QImage::Format_RGB32);
    grande.fill(Qt::magenta);
    grande.save(em(u"grande.png"_s));
    QImage pequena(10, 10, QImage::Format_RGB32);
    pequena.fill(Qt::gray);
    pequena.save(em(u"pequena.png"_s));
    EXPECT_EQ(cartao(&janela, {em(u"grande.png"_s)}, 0, false)->size(), QSize(230, 230));
    EXPECT_EQ(cartao(&janela, {em(u"pequena.png"_s)}, 0, false)->size(), QSize(96, 72));
    QWidget estreita;
    estreita.resize(600, 600);
    EXPECT_EQ(cartao(&estreita, {em(u"grande.png"_s)}, 0, false)->size(), QSize(180, 180));

    // Sensitive by its flag: blurred, no badge without a private save; the first press reveals,
    // the second opens the viewer on every source with this one revealed.
    auto* sensivel = cartao(&janela, {a, b}, 1, true);
    EXPECT_TRUE(sensivel->desfocada());
    EXPECT_EQ(sensivel->accessibleName(), u"Revelar conteúdo sensível"_s);
    EXPECT_FALSE(mostrado(sensivel->findChild<QWidget*>(u"baixar-imagem-"_s + b)));
    EXPECT_FALSE(mostrado(sensivel->findChild<QWidget*>(u"salvar-privado-"_s + b)));
    EXPECT_TRUE(mostrado(sensivel->findChild<QWidget*>(u"revelar-imagem-"_s + b)));
    const QImage borrada = sensivel->grab().toImage();
    sensivel->ativar();
    EXPECT_FALSE(sensivel->desfocada());
    EXPECT_NE(sensivel->grab().toImage(), borrada);
    EXPECT_EQ(janela.findChild<VisualizadorDeImagens*>(), nullptr);
    sensivel->ativar();
    auto* v = janela.findChild<VisualizadorDeImagens*>();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->total(), 2);
    EXPECT_EQ(v->atual(), 1);
    EXPECT_TRUE(v->sinalizadaSensivel(1));
    EXPECT_FALSE(v->protegida(1));
    EXPECT_FALSE(v->sinalizadaSensivel(0));
    v->fechar();

    // The mark alone makes a source sensitive, whatever its flag says.
    auto* marcado = cartao(&janela, {a + u"#Lumora-Sensitive"_s}, 0, false, {}, QList<bool>{false});
    EXPECT_TRUE(marcado->desfocada());
    EXPECT_FALSE(mostrado(marcado->findChild<QWidget*>(u"baixar-imagem-"_s + a + u"#Lumora-Sensitive"_s)));
    EXPECT_EQ(marcado->fonteSemMarca(), a);

    // Copy: the picture goes to the clipboard; one over 25 MiB is quietly not copied.
    QApplication::clipboard()->setText(u"antes"_s);
    claro->copiar();
    ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::clipboard()->image().isNull(); }, 5'000));
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(120, 80));
    {
        QFile enorme(em(u"enorme.png"_s));
        ASSERT_TRUE(enorme.open(QIODevice::WriteOnly));
        enorme.write(lerArquivo(a));
        enorme.write(QByteArray(30 * 1024 * 1024, '\0'));
    }
    QApplication::clipboard()->setText(u"antes"_s);
    auto* imenso = cartao(&janela, {em(u"enorme.png"_s)}, 0, false);
    imenso->copiar();
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::clipboard()->text(), u"antes"_s);
    EXPECT_TRUE(QApplication::clipboard()->image().isNull());
}

TEST_F(ImagensDaWebTeste, TheCardsPrivateSaveRunsOnceAndKeepsTheImageOnThisComputer) {
    const QString fonte = u"https://imagens.lumora.teste/foto.png#lumora-sensitive"_s;
    QWidget janela;
    janela.resize(900, 600);
    janela.show();
    int chamadas = 0;
    auto promessa = std::make_shared<QPromise<void>>();
    promessa->start();
    QFuture<void> liberada = promessa->future();
    auto salvar = [&chamadas, liberada]() -> QCoro::Task<bool> {
        ++chamadas;
        co_await liberada;
        const bool ok = co_await visualizador_de_imagens::salvarNaAreaPrivada(
            u"https://imagens.lumora.teste/foto.png#lumora-sensitive"_s);
        co_return ok;
    };
    auto* c = cartao(&janela, {fonte}, 0, false, salvar);
    ASSERT_TRUE(QTest::qWaitFor([c] { return c->carregada(); }, 10'000));
    EXPECT_TRUE(c->desfocada());
    auto* pilula = c->findChild<QToolButton*>(u"salvar-privado-"_s + fonte);
    ASSERT_TRUE(mostrado(pilula));
    EXPECT_FALSE(mostrado(c->findChild<QWidget*>(u"baixar-imagem-"_s + fonte)));
    QTest::mouseClick(pilula, Qt::LeftButton);
    QTest::mouseClick(pilula, Qt::LeftButton);
    c->salvarPrivado();
    EXPECT_EQ(chamadas, 1);
    EXPECT_TRUE(c->salvando());
    promessa->finish();
    ASSERT_TRUE(QTest::qWaitFor([c] { return !c->salvando(); }, 10'000));
    EXPECT_EQ(chamadas, 1);
    const QStringList guardadas =
        QDir(visualizador_de_imagens::pastaPrivadaParaTeste()).entryList(QDir::Files);
    ASSERT_EQ(guardadas.size(), 1);
    EXPECT_TRUE(guardadas.first().endsWith(u".png"_s));
    EXPECT_EQ(QFile(QDir(visualizador_de_imagens::pastaPrivadaParaTeste()).filePath(guardadas.first()))
                      .permissions() &
                  0x0077,
              0);
    QDir(visualizador_de_imagens::pastaPrivadaParaTeste()).removeRecursively();

    // A save that fails (the link no longer answers) gives false.
    EXPECT_FALSE(apoio::aguardar(
        visualizador_de_imagens::salvarNaAreaPrivada(u"https://imagens.lumora.teste/nada.png"_s)));
}

// Downloading or sharing a web image from the card or the viewer takes its bytes through the
// same fetcher that draws it: the public host gives the picture, a redirect into this computer
// and an internal address give the fetcher's refusal, with no connection for the latter.
TEST_F(ImagensDaWebTeste, SavingAWebImageFetchesItAsItIsDrawn) {
    const QString salvo = apoio::aguardar(visualizador_de_imagens::arquivoDaFonte(
        u"https://imagens.lumora.teste/foto.png#lumora-sensitive"_s, u"image/png"_s));
    QImage lida;
    ASSERT_TRUE(lida.load(salvo));
    EXPECT_EQ(lida.size(), QSize(64, 40));
    EXPECT_TRUE(salvo.endsWith(u".png"_s));
    QFile::remove(salvo);
    EXPECT_GT(ImagensPublicasDosAvisos::conexoesTentadasParaTeste(), 0);
    EXPECT_EQ(falhaDe(visualizador_de_imagens::arquivoDaFonte(u"https://imagens.lumora.teste/dentro.png"_s,
                                                              u"image/png"_s)),
              u"Este endereço de imagem não é permitido."_s);
    ImagensPublicasDosAvisos::conexoesTentadasParaTeste();
    EXPECT_EQ(
        falhaDe(visualizador_de_imagens::arquivoDaFonte(u"https://192.168.0.10/foto.png"_s, u"image/jpeg"_s)),
        u"Este endereço de imagem não é permitido."_s);
    EXPECT_EQ(ImagensPublicasDosAvisos::conexoesTentadasParaTeste(), 0);
    EXPECT_EQ(falhaDe(visualizador_de_imagens::arquivoDaFonte(u"https://imagens.lumora.teste/pagina.png"_s,
                                                              u"image/png"_s)),
              u"Não consegui carregar a imagem."_s);
}

// Files of other kinds (a document of the media viewer) come through the same checked fetch:
// the public host gives the file whatever its type, a status outside 2xx is told as such, a
// redirect is checked and followed, anything on this computer or its network is refused, and
// the fetch has its bound and its 20 s.
TEST_F(ImagensDaWebTeste, OtherWebFilesComeThroughTheSameCheckedFetch) {
    const QByteArray pdf = "%PDF-1.4 relatório";
    apoio::Roteiro documento;
    documento.tipo = "application/pdf";
    documento.corpo = pdf;
    imagens.roteirizar("GET", u"/relatorio.pdf"_s, documento);
    apoio::Roteiro sumiu;
    sumiu.status = 404;
    sumiu.tipo = "text/html";
    sumiu.corpo = "<h1>não</h1>";
    imagens.roteirizar("GET", u"/sumiu.pdf"_s, sumiu);
    apoio::Roteiro desvio;
    desvio.status = 302;
    desvio.cabecalhos = {{"location", "/relatorio.pdf"}};
    imagens.roteirizar("GET", u"/desvio.pdf"_s, desvio);
    const QString base = u"https://imagens.lumora.teste"_s;

    struct Caso {
        QString fonte;
        std::optional<QByteArray> bytes;
        QString falha;
        bool conecta;
    };
    const Caso casos[] = {
        {base + u"/relatorio.pdf"_s, pdf, {}, true},
        {base + u"/desvio.pdf"_s, pdf, {}, true},
        // A page, not an image: still a file.
        {base + u"/pagina.png"_s, QByteArray("<b>not an image</b>"), {}, true},
        {base + u"/sumiu.pdf"_s, std::nullopt, u"HTTP 404"_s, true},
        {base + u"/dentro.png"_s, std::nullopt, u"endereço não permitido"_s, true},
        {u"http://imagens.lumora.teste/relatorio.pdf"_s, std::nullopt, u"endereço não permitido"_s, false},
        {u"https://10.0.0.2/relatorio.pdf"_s, std::nullopt, u"endereço não permitido"_s, false},
        {u"https://imagens.lumora.teste:8443/relatorio.pdf"_s, std::nullopt, u"endereço não permitido"_s,
         false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.fonte.toStdString());
        if (c.bytes) {
            const QString arquivo = apoio::aguardar(
                visualizador_de_imagens::arquivoDaFonte(c.fonte, u"application/pdf"_s, u"Relatório.pdf"_s));
            EXPECT_TRUE(arquivo.endsWith(u".pdf"_s));
            EXPECT_EQ(lerArquivo(arquivo), *c.bytes);
            QFile::remove(arquivo);
        } else {
            EXPECT_EQ(falhaDe(visualizador_de_imagens::arquivoDaFonte(c.fonte, u"application/pdf"_s)),
                      c.falha);
        }
        EXPECT_EQ(ImagensPublicasDosAvisos::conexoesTentadasParaTeste() > 0, c.conecta);
    }
    for (const apoio::PedidoGravado& p : imagens.pedidosEm(u"/relatorio.pdf"_s)) {
        EXPECT_TRUE(p.cabecalho("authorization").isEmpty());
        EXPECT_TRUE(p.cabecalho("cookie").isEmpty());
        EXPECT_EQ(p.cabecalho("accept"), "*/*");
    }
    // Over its bound a file is not taken.
    const visualizador_de_imagens::ArquivoDaWeb pequeno = apoio::aguardar(
        visualizador_de_imagens::baixarDaWeb(base + u"/relatorio.pdf"_s, pdf.size() - 1, false));
    EXPECT_EQ(pequeno.fim, visualizador_de_imagens::ArquivoDaWeb::Fim::falhou);
    EXPECT_TRUE(pequeno.corpo.isEmpty());

    // A host that sends its head and then stalls: after 20 s the fetch gives up.
    auto comporta = std::make_shared<apoio::Comporta>();
    apoio::Roteiro lento;
    lento.tipo = "application/pdf";
    lento.pedacos = {apoio::Pedaco{0, "%PDF", {}}, apoio::Pedaco{0, "-1.4", comporta}};
    imagens.roteirizar("GET", u"/lento.pdf"_s, lento);
    relogio::RelogioManual& relogio = relogio::RelogioManual::instalar();
    QCoro::Task<QString> baixando =
        visualizador_de_imagens::arquivoDaFonte(base + u"/lento.pdf"_s, u"application/pdf"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !imagens.pedidosEm(u"/lento.pdf"_s).isEmpty(); }, 10'000));
    relogio.avancar(19'999);
    QCoreApplication::processEvents();
    EXPECT_FALSE(baixando.isReady());
    relogio.avancar(1);
    EXPECT_EQ(falhaDe(std::move(baixando)), u"tempo esgotado ao baixar o arquivo"_s);
    relogio::RelogioManual::desinstalar();
    comporta->abrir();
}

// The media viewer's documents from a web link: the same checked fetch gives the file, and a
// refusal or a failure is the page's "Não consegui abrir o arquivo".
TEST_F(ImagensDaWebTeste, TheMediaViewerOpensWebDocumentsThroughTheCheckedFetch) {
    apoio::Roteiro notas;
    notas.tipo = "text/plain";
    notas.corpo = "linha um\n<b>linha dois</b>";
    imagens.roteirizar("GET", u"/notas.txt"_s, notas);
    const QString base = u"https://imagens.lumora.teste"_s;
    int chamadas = 0;
    auto sessaoQueMuda = [&chamadas] { return ++chamadas > 1 ? u"outra"_s : u"uma"_s; };
    QList<MidiaVisualizavel> itens{
        visualizador_midia::midiaDaFonte(u"1"_s, u"notas.txt"_s, u"text/plain"_s, base + u"/notas.txt"_s, {}),
        visualizador_midia::midiaDaFonte(u"2"_s, u"sumiu.txt"_s, u"text/plain"_s, base + u"/nada.png"_s, {}),
        visualizador_midia::midiaDaFonte(u"3"_s, u"local.txt"_s, u"text/plain"_s, u"http://127.0.0.1:1/x"_s,
                                         {}),
        visualizador_midia::midiaDaFonte(u"4"_s, u"tarde.txt"_s, u"text/plain"_s, base + u"/notas.txt"_s,
                                         sessaoQueMuda),
    };
    VisualizadorDeMidia v(itens, 0, {}, sessao());
    v.resize(1000, 700);
    v.show();
    const auto textoDaPagina = [&v]() -> std::optional<QString> {
        auto* p = v.findChild<QWidget*>(u"visualizador-midia-pagina-"_s + QString::number(v.atual()));
        if (!p) return std::nullopt;
        if (auto* t = p->findChild<QPlainTextEdit*>(u"visualizador-midia-texto"_s)) return t->toPlainText();
        if (auto* a = p->findChild<QLabel*>(u"visualizador-midia-aviso-texto"_s)) return a->text();
        return std::nullopt;
    };
    const QString falhou = u"Não consegui abrir o arquivo"_s;
    const QString esperados[] = {u"linha um\n<b>linha dois</b>"_s, falhou, falhou, falhou};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        if (i > 0) v.ir(1);
        ImagensPublicasDosAvisos::conexoesTentadasParaTeste();
        ASSERT_TRUE(QTest::qWaitFor([&] { return textoDaPagina().has_value(); }, 10'000));
        EXPECT_EQ(textoDaPagina(), esperados[i]);
        if (i == 2)
            EXPECT_EQ(ImagensPublicasDosAvisos::conexoesTentadasParaTeste(), 0)
                << "this computer is never asked";
    }
    EXPECT_EQ(imagens.pedidosEm(u"/notas.txt"_s).size(), 2);
}

namespace {

const QString kSala = u"0123456789abcdef0123456789abcdef"_s;

class ContaQueBaixa : public app_state::ContaDeSync {
public:
    QString conta;
    std::optional<app_state::PerfilDeSync> sync;
    QString chave;
    std::optional<app_state::PerfilDeSync> provedorDaSincronia() const override {
        return conta.isEmpty() ? std::nullopt : sync;
    }
    QString idDaConta() const override { return conta; }
    QCoro::Task<QString> chaveDoPerfil(QString) override { co_return QString(chave); }
};

// A shared room's picture on the account server's stand-in, and the account signed in both
// for the downloads and for the screens' media session.
struct ImagemAutenticadaTeste : VisualizadorTeste {
    void SetUp() override {
        VisualizadorTeste::SetUp();
        anterior = app_state::contaDeSync();
        conta.sync = app_state::PerfilDeSync{u"zu"_s, servidor.url(), true, false};
        app_state::instalarContaDeSync(&conta);
        entrar(u"ana"_s);
        foto = anexos.guardar(kSala, pngDe(QSize(200, 120)));
    }
    void TearDown() override {
        app_state::instalarContaDeSync(anterior);
        VisualizadorTeste::TearDown();
    }
    void entrar(const QString& id) {
        conta.conta = id;
        conta.chave = u"chave-da-"_s + id;
        ZuAccount z;
        z.id = id;
        sessao().definirContaParaTeste(z);
        Q_EMIT sessao().mudou();
    }
    apoio::ServidorSimulado servidor;
    apoio::AnexosDaSala anexos{servidor};
    ContaQueBaixa conta;
    app_state::ContaDeSync* anterior = nullptr;
    QString foto;
};

} // namespace

TEST_F(ImagemAutenticadaTeste, TheAccountsAttachmentShowsUntilItsSessionEndsAndThenLeavesMemory) {
    QWidget janela;
    janela.resize(900, 600);
    janela.show();
    auto* c = cartao(&janela, {foto}, 0, false);
    ASSERT_TRUE(QTest::qWaitFor([c] { return c->carregada(); }, 10'000));
    EXPECT_EQ(c->size(), QSize(200, 120));
    EXPECT_EQ(visualizador_de_imagens::imagensAutenticadasNaMemoriaParaTeste(), 1);
    ASSERT_EQ(servidor.pedidos().size(), 1);
    EXPECT_EQ(servidor.pedidos().first().cabecalho("authorization"), "Bearer chave-da-ana");

    // The viewer draws it too, and copies it.
    auto v = abrir({foto}, 0);
    auto* imagem = botao<QLabel>(*v, u"imagem-lightbox"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !imagem->pixmap().isNull(); }, 10'000));
    EXPECT_TRUE(imagem->text().isEmpty());
    QApplication::clipboard()->clear();
    v->copiar();
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(200, 120));
    EXPECT_EQ(visualizador_de_imagens::imagensAutenticadasNaMemoriaParaTeste(), 2);
    ASSERT_EQ(servidor.pedidos().size(), 2);

    // Another account, which the room does not let in: the old picture leaves the card and
    // memory at once, the viewer closes, and the card asks again with the new account's key.
    entrar(u"bia"_s);
    EXPECT_FALSE(c->carregada());
    EXPECT_EQ(visualizador_de_imagens::imagensAutenticadasNaMemoriaParaTeste(), 0);
    EXPECT_TRUE(v->fechado());
    ASSERT_TRUE(QTest::qWaitFor([this] { return servidor.pedidos().size() == 3; }, 10'000));
    EXPECT_EQ(servidor.pedidos().last().cabecalho("authorization"), "Bearer chave-da-bia");
    auto* elemento = c->findChild<ImagemCompartilhada*>();
    ASSERT_NE(elemento, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [elemento] { return elemento->estado() == ImagemCompartilhada::Estado::falhou; }, 10'000));
    EXPECT_FALSE(c->carregada());
    EXPECT_FALSE(elemento->temBytes());
    EXPECT_EQ(visualizador_de_imagens::imagensAutenticadasNaMemoriaParaTeste(), 0);

    // The card going away takes its picture with it.
    entrar(u"ana"_s);
    ASSERT_TRUE(QTest::qWaitFor([c] { return c->carregada(); }, 10'000));
    EXPECT_EQ(visualizador_de_imagens::imagensAutenticadasNaMemoriaParaTeste(), 1);
    delete c;
    EXPECT_EQ(visualizador_de_imagens::imagensAutenticadasNaMemoriaParaTeste(), 0);
}

TEST_F(ImagemAutenticadaTeste, ASessionChangeDuringTheDownloadDiscardsItsBytes) {
    Store& store = apoio::abrirStoreDeTeste();
    QWidget janela;
    janela.resize(900, 600);
    janela.show();
    auto comporta = std::make_shared<apoio::Comporta>();
    anexos.segurarProxima = comporta;
    auto* c = cartao(&janela, {foto}, 0, false);
    auto* elemento = c->findChild<ImagemCompartilhada*>();
    ASSERT_NE(elemento, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([this] { return servidor.pedidos().size() == 1; }, 10'000));
    // The local account changes while the body is held: the download still belongs to the
    // same signed-in account, so only the screen's media session tells it apart. The room now
    // refuses, so the new load fails.
    anexos.chaves.clear();
    apoio::aguardar(store.setContaLocal(u"outra-conta-local"_s));
    Q_EMIT sessao().mudou();
    EXPECT_EQ(elemento->estado(), ImagemCompartilhada::Estado::carregando);
    ASSERT_TRUE(QTest::qWaitFor(
        [elemento] { return elemento->estado() == ImagemCompartilhada::Estado::falhou; }, 10'000));
    EXPECT_EQ(elemento->downloadsEmCurso(), 1);
    comporta->abrir();
    ASSERT_TRUE(QTest::qWaitFor([elemento] { return elemento->downloadsEmCurso() == 0; }, 10'000));
    EXPECT_EQ(elemento->estado(), ImagemCompartilhada::Estado::falhou);
    EXPECT_FALSE(elemento->temBytes());
    EXPECT_FALSE(c->carregada());
    EXPECT_EQ(visualizador_de_imagens::imagensAutenticadasNaMemoriaParaTeste(), 0);
}

TEST_F(ImagemAutenticadaTeste, TheAttachmentCardsAndTheViewerWhileItLoadsLightAndDark) {
    const QString recusada = u"/zu/equipe/sala/"_s + kSala + u"/anexo?id="_s + QString(64, u'e');
    for (const auto& [modo, sufixo] :
         {std::pair{tema::Modo::claro, "claro"}, std::pair{tema::Modo::escuro, "escuro"}}) {
        tema::aplicar(modo, 1.0);
        QWidget janela;
        janela.resize(900, 300);
        janela.setObjectName(u"janela"_s);
        janela.setStyleSheet(u"QWidget#janela { background: "_s + tema::css(tema::atual().cores().fundo) +
                             u"; }"_s);
        auto* linha = new QHBoxLayout(&janela);
        auto* boa = cartao(&janela, {foto}, 0, false);
        auto* ruim = cartao(&janela, {recusada}, 0, false);
        linha->addWidget(boa);
        linha->addWidget(ruim);
        linha->addStretch();
        janela.show();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return boa->carregada() && ruim->findChild<ImagemCompartilhada*>()->estado() ==
                                               ImagemCompartilhada::Estado::falhou;
            },
            10'000));
        QCoreApplication::processEvents();
        EXPECT_TRUE(apoio::cortados(&janela).isEmpty())
            << apoio::cortados(&janela).join(u", "_s).toStdString();
        EXPECT_LE(boa->geometry().right(), ruim->geometry().left());
        apoio::salvarCaptura(&janela, u"imagem_autenticada_"_s + QString::fromLatin1(sufixo));

        auto comporta = std::make_shared<apoio::Comporta>();
        anexos.segurarProxima = comporta;
        QWidget tela;
        tela.resize(900, 640);
        tela.show();
        auto aberta = visualizador_de_imagens::abrirImagem(&tela, {foto}, 0, {}, sessao(), provedores());
        auto* v = tela.findChild<VisualizadorDeImagens*>();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->findChild<QLabel*>(u"imagem-lightbox"_s)->text(), u"Carregando imagem…"_s);
        apoio::salvarCaptura(&tela, u"imagem_autenticada_carregando_"_s + QString::fromLatin1(sufixo));
        comporta->abrir();
        auto* imagem = v->findChild<QLabel*>(u"imagem-lightbox"_s);
        ASSERT_TRUE(QTest::qWaitFor([imagem] { return !imagem->pixmap().isNull(); }, 10'000));
        QCoreApplication::processEvents();
        // Once drawn the picture takes its own size (it fits the page), not the size its
        // loading line had.
        EXPECT_EQ(imagem->size().expandedTo(imagem->pixmap().size()), imagem->size());
        EXPECT_EQ(imagem->pixmap().size(), QSize(200, 120));
        apoio::salvarCaptura(&tela, u"imagem_autenticada_aberta_"_s + QString::fromLatin1(sufixo));
        v->fechar();
        apoio::aguardar(std::move(aberta));
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}

TEST_F(VisualizadorTeste, TheConversationCardsLightAndDark) {
    for (const auto& [modo, sufixo] :
         {std::pair{tema::Modo::claro, "claro"}, std::pair{tema::Modo::escuro, "escuro"}}) {
        tema::aplicar(modo, 1.0);
        for (const int largura : {900, 600}) {
            QWidget janela;
            janela.resize(largura, 400);
            janela.setObjectName(u"janela"_s);
            janela.setStyleSheet(u"QWidget#janela { background: "_s + tema::css(tema::atual().cores().fundo) +
                                 u"; }"_s);
            auto* linha = new QHBoxLayout(&janela);
            QImage foto(800, 500, QImage::Format_RGB32);
            foto.fill(QColor(40, 120, 200));
            {
                QPainter p(&foto);
                p.fillRect(QRect(0, 250, 800, 250), QColor(230, 190, 60));
                p.setBrush(Qt::white);
                p.drawEllipse(QPoint(560, 140), 70, 70);
            }
            foto.save(em(u"foto.png"_s));
            linha->addWidget(cartao(&janela, {em(u"foto.png"_s)}, 0, false));
            linha->addWidget(cartao(&janela, {em(u"foto.png"_s)}, 0, true));
            linha->addWidget(cartao(&janela, {em(u"ausente.png"_s)}, 0, false));
            janela.show();
            QCoreApplication::processEvents();
            EXPECT_TRUE(apoio::cortados(&janela).isEmpty())
                << apoio::cortados(&janela).join(u", "_s).toStdString();
            apoio::salvarCaptura(&janela, u"imagem_da_conversa_"_s + QString::number(largura) + u'_' +
                                              QString::fromLatin1(sufixo));
        }
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    const QString fa = a;
    for (const char* lingua : {"en", "es", "ja"}) {
        const QStringList falta =
            apoio::naoTraduzidos([fa] { return std::unique_ptr<QWidget>(cartao(nullptr, {fa}, 0, true)); },
                                 QString::fromLatin1(lingua), {});
        EXPECT_TRUE(falta.isEmpty()) << lingua << ": " << falta.join(u", "_s).toStdString();
    }
}
