#include "ui/mensagem/pedaco_markdown.h"

#include "apoio/captura.h"
#include "apoio/janela_de_teste.h"
#include "apoio/servidor_simulado.h"
#include "apoio/tarefa.h"
#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/avisos/imagem_publica_aviso.h"
#include "core/base/relogio.h"
#include "core/documentos/previas_de_link.h"
#include "core/portas/conta_de_sync.h"
#include "main/objetos_da_janela.h"
#include "ui/arquivos/visualizador_de_imagens.h"
#include "ui/base/tema.h"
#include "ui/mensagem/bloco_de_codigo.h"
#include "ui/mensagem/bloco_de_texto_editavel.h"
#include "ui/mensagem/links_da_conversa.h"
#include "ui/mensagem/previa_flutuante.h"
#include "ui/mensagem/texto_rico.h"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct PedacoTeste : ::testing::Test {
    void SetUp() override {
        tema::aplicar(tema::Modo::claro, 1.0);
        // The window root's objects made anew, the editable blocks' states among them.
        apoio::refazerObjetosDaJanela();
    }

    static EntradasDoTrecho entradas(bool compacta = false) {
        EntradasDoTrecho e;
        e.idDoBloco = u"m1:resposta"_s;
        e.conversaId = u"c1"_s;
        e.compacta = compacta;
        e.fontes = {WebSource{u"Um"_s, u"https://um.example/a"_s, {}, {}, {}, {}},
                    WebSource{u"Dois"_s, u"https://dois.example/b"_s, {}, {}, {}, {}}};
        return e;
    }
    // The smallest font pixel size used by any text fragment of the piece.
    static QString html(VistaDoPedaco& v) {
        QString r;
        for (TextoRico* t : v.markdown()->textos())
            r += t->html();
        return r;
    }
};

TEST_F(PedacoTeste, KeysNameTheStretchAndThePiece) {
    QHash<QString, int> contador;
    VistaDoPedaco v(u"texto"_s, u"assentado-3"_s, contador, entradas(true));
    EXPECT_EQ(v.objectName(), u"montagem-markdown:m1:resposta:assentado-3:true:false"_s);
    EXPECT_EQ(v.markdown()->objectName(), u"markdown:m1:resposta:assentado-3:true:false"_s);
}

TEST_F(PedacoTeste, StylesFollowTheDensity) {
    const struct {
        bool compacta;
        double corpo, linha, linhaTitulo;
        int acima, abaixo;
    } casos[] = {{false, 15, 1.5, 1.18, 10, 5}, {true, 14, 1.38, 1.12, 7, 3}};
    for (const auto& c : casos) {
        const auto e = markdown::EstiloDoMarkdown::daDensidade(c.compacta);
        EXPECT_EQ(e.tamanhoDoCorpo, c.corpo);
        EXPECT_EQ(e.alturaDaLinha, c.linha);
        EXPECT_EQ(e.alturaDaLinhaDoTitulo, c.linhaTitulo);
        EXPECT_EQ(e.espacoAcimaDoTitulo, c.acima);
        EXPECT_EQ(e.espacoAbaixoDoTitulo, c.abaixo);
        EXPECT_EQ(e.pesoDoTitulo, 600);
        // The drawn text uses that size and line height.
        QHash<QString, int> contador;
        VistaDoPedaco v(u"Um parágrafo."_s, u"cauda"_s, contador, entradas(c.compacta));
        ASSERT_EQ(v.markdown()->textos().size(), 1);
        QTextDocument* doc = v.markdown()->textos().first()->documento();
        EXPECT_EQ(doc->defaultFont().pixelSize(), int(c.corpo));
        const QTextBlockFormat f = doc->firstBlock().blockFormat();
        EXPECT_EQ(f.lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
        EXPECT_EQ(f.lineHeight(), qRound(c.linha * 100));
    }
}

TEST_F(PedacoTeste, CitationChipOnlyForTheSourcesOwnAddress) {
    const struct {
        const char* nome;
        QString texto;
        QString tipo;
    } casos[] = {
        {"[2] to source 2", u"veja [[2]](https://dois.example/b)"_s, u"citacao"_s},
        {"2 to source 2", u"veja [2](https://dois.example/b)"_s, u"citacao"_s},
        {"[2] elsewhere", u"veja [[2]](https://outro.example/)"_s, u"link"_s},
        {"number past the sources", u"veja [3](https://dois.example/b)"_s, u"link"_s},
        {"words to source 2", u"veja [o site](https://dois.example/b)"_s, u"link"_s},
        {"local file with a line", u"veja [main](src/main.cpp:42)"_s, u"arquivo"_s},
    };
    for (const auto& c : casos) {
        QHash<QString, int> contador;
        VistaDoPedaco v(c.texto, u"cauda"_s, contador, entradas());
        ASSERT_EQ(v.markdown()->links().size(), 1) << c.nome;
        EXPECT_EQ(v.markdown()->links().first().tipo, c.tipo) << c.nome;
    }
}

TEST_F(PedacoTeste, LinkActivationReportsTheDestination) {
    QHash<QString, int> contador;
    VistaDoPedaco v(u"[site](https://a.example/x \"Título\")"_s, u"cauda"_s, contador, entradas());
    QSignalSpy spy(&v, &VistaDoPedaco::linkAtivado);
    v.markdown()->ativarLink(0);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.first().at(0).toString(), u"https://a.example/x"_s);
    EXPECT_EQ(spy.first().at(1).toString(), u"Título"_s);
}

TEST_F(PedacoTeste, EditableBlocksCountTheirOccurrences) {
    QHash<QString, int> contador;
    const QString texto = u"```text\nOlá\n```\n\n```text\nOlá\n```\n\n```python\nx = 1\n```"_s;
    VistaDoPedaco v(texto, u"cauda"_s, contador, entradas());
    const auto editaveis = v.findChildren<BlocoDeTextoEditavel*>();
    ASSERT_EQ(editaveis.size(), 2);
    EXPECT_EQ(editaveis.at(0)->objectName(), u"texto-editavel:m1:resposta:0"_s);
    EXPECT_EQ(editaveis.at(1)->objectName(), u"texto-editavel:m1:resposta:1"_s);
    // The python block is a plain code block.
    const auto codigos = v.findChildren<BlocoDeCodigo*>();
    ASSERT_EQ(codigos.size(), 1);
    EXPECT_EQ(codigos.first()->linguagem(), u"python"_s);
    EXPECT_EQ(codigos.first()->codigo(), u"x = 1"_s);
    EXPECT_EQ(v.editaveisContados(), (QHash<QString, int>{{u"Olá"_s, 2}}));
    // A later piece of the same build counts on from what it is handed, a copy it keeps
    // (its hooks outlive the caller's counts: here a temporary).
    VistaDoPedaco depois(u"```txt\nOlá\n```"_s, u"cauda"_s, QHash<QString, int>{{u"Olá"_s, 2}}, entradas());
    ASSERT_EQ(depois.findChildren<BlocoDeTextoEditavel*>().size(), 1);
    EXPECT_EQ(depois.findChildren<BlocoDeTextoEditavel*>().first()->objectName(),
              u"texto-editavel:m1:resposta:2"_s);
    EXPECT_EQ(depois.editaveisContados(), (QHash<QString, int>{{u"Olá"_s, 1}}));
}

TEST_F(PedacoTeste, APieceKeepsNoCopyOfItsStretchsWholeText) {
    // The entries carry the whole stretch's text as it stood when the piece was built; a
    // long answer settles hundreds of pieces, and each holding its own version of that text
    // made memory grow with the square of the answer.
    EntradasDoTrecho e = entradas();
    e.texto = QString(200'000, u'a');
    e.aoSalvarBloco = [](QString, QString, int) -> QCoro::Task<bool> {
        return []() -> QCoro::Task<bool> { co_return true; }();
    };
    ASSERT_FALSE(e.texto.data_ptr()->isShared());
    QHash<QString, int> contador;
    VistaDoPedaco v(u"```text\nA\n```\n\n```python\nx = 1\n```\n\n![i](https://um.example/i.png)\n\n| a |\n|---|\n| 1 |"_s,
                    u"assentado-0"_s, contador, e);
    ASSERT_EQ(v.findChildren<BlocoDeTextoEditavel*>().size(), 1);
    ASSERT_EQ(v.findChildren<BlocoDeCodigo*>().size(), 1);
    EXPECT_FALSE(e.texto.data_ptr()->isShared());
    // Drawn again in the other theme, with the hooks it kept.
    tema::aplicar(tema::Modo::escuro, 1.0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(e.texto.data_ptr()->isShared());
    EXPECT_EQ(v.findChildren<BlocoDeTextoEditavel*>().size(), 1);
    EXPECT_TRUE(v.findChildren<BlocoDeTextoEditavel*>().first()->podeSalvar());
}

TEST_F(PedacoTeste, SaveActionOnlyWhenGivenAndWithTheBlocksIndex) {
    QList<std::tuple<QString, QString, int>> salvos;
    EntradasDoTrecho e = entradas();
    e.aoSalvarBloco = [&](QString a, QString n, int i) -> QCoro::Task<bool> {
        salvos.append({a, n, i});
        return []() -> QCoro::Task<bool> { co_return true; }();
    };
    QHash<QString, int> contador;
    VistaDoPedaco v(u"```text\nA\n```\n\n```text\nA\n```"_s, u"cauda"_s, contador, e);
    auto blocos = v.findChildren<BlocoDeTextoEditavel*>();
    ASSERT_EQ(blocos.size(), 2);
    EXPECT_TRUE(blocos.at(1)->podeSalvar());
    blocos.at(1)->comecarEdicao();
    blocos.at(1)->campo()->setPlainText(u"B"_s);
    apoio::aguardar(blocos.at(1)->salvar());
    ASSERT_EQ(salvos.size(), 1);
    EXPECT_EQ(salvos.first(), std::make_tuple(u"A"_s, u"B"_s, 1));

    QHash<QString, int> outro;
    VistaDoPedaco semSalvar(u"```text\nA\n```"_s, u"cauda"_s, outro, entradas());
    EXPECT_FALSE(semSalvar.findChildren<BlocoDeTextoEditavel*>().first()->podeSalvar());
}

TEST_F(PedacoTeste, CodeSpanNeverBelowElevenPixels) {
    QHash<QString, int> contador;
    EntradasDoTrecho e = entradas(true);
    VistaDoPedaco v(u"use `ls -la` e `src/main.cpp`"_s, u"cauda"_s, contador, e);
    const QString h = html(v);
    EXPECT_TRUE(h.contains(u"font-size:13px"_s)) << h.toStdString();
    // A file reference is drawn in the primary colour, other code in the muted one.
    EXPECT_TRUE(h.contains(tema::css(tema::atual().cores().primaria)));
    EXPECT_TRUE(h.contains(tema::css(tema::atual().cores().naSuperficieVariante)));

    const struct {
        double corpo;
        int codigo;
    } tamanhos[] = {{15, 14}, {14, 13}, {12, 11}, {11, 11}, {9, 11}, {0, 14}};
    for (const auto& t : tamanhos)
        EXPECT_EQ(pedaco_markdown::tamanhoDoCodigoEmLinha(t.corpo), t.codigo) << t.corpo;
}

TEST_F(PedacoTeste, SensitiveImagesByTheirFragmentInAnyCase) {
    const struct {
        QString destino;
        bool sensivel;
    } casos[] = {
        {u"https://x.example/a.png#lumora-sensitive"_s, true},
        {u"https://x.example/a.png#LUMORA-SENSITIVE"_s, true},
        {u"https://x.example/a.png#outra"_s, false},
        {u"https://x.example/a.png"_s, false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(pedaco_markdown::imagemSensivel(c.destino), c.sensivel) << c.destino.toStdString();

    // The keep action only for an administrator, after streaming, in a conversation.
    EntradasDoTrecho e = entradas();
    e.souAdmin = true;
    QHash<QString, int> contador;
    VistaDoPedaco final(u"![x](https://x.example/a.png#Lumora-Sensitive)"_s, u"cauda"_s, contador, e);
    const auto pilula = [](QWidget& vista) {
        auto* img = vista.findChild<ImagemDaConversa*>();
        auto* p = img ? img->findChild<QToolButton*>(u"salvar-privado-"_s + img->fonte()) : nullptr;
        return p && !p->isHidden();
    };
    auto* img = final.findChild<ImagemDaConversa*>();
    ASSERT_TRUE(img);
    EXPECT_TRUE(img->sensivelEm(0));
    EXPECT_TRUE(img->desfocada());
    EXPECT_TRUE(pilula(final));
    e.emTransmissao = true;
    VistaDoPedaco vivo(u"![x](https://x.example/a.png#lumora-sensitive)"_s, u"cauda"_s, contador, e);
    EXPECT_FALSE(pilula(vivo));
}

TEST_F(PedacoTeste, AnAnswersImageAtAnInternalAddressIsNeverFetched) {
    QHash<QString, int> contador;
    ImagensPublicasDosAvisos::conexoesTentadasParaTeste();
    VistaDoPedaco v(u"![mapa](http://127.0.0.1:43871/segredo?x=1)"_s, u"cauda"_s, contador, entradas());
    v.show();
    auto* img = v.findChild<ImagemDaConversa*>();
    ASSERT_TRUE(img);
    QSignalSpy spy(&v, &VistaDoPedaco::linkAtivado);
    // Pressing it opens the image viewer, which refuses the address too: no request leaves.
    img->ativar();
    auto* visualizador = v.findChild<VisualizadorDeImagens*>();
    ASSERT_TRUE(visualizador);
    auto* imagem = visualizador->findChild<QLabel*>(u"imagem-lightbox"_s);
    ASSERT_TRUE(imagem);
    EXPECT_TRUE(QTest::qWaitFor([&] { return imagem->text() == u"Este endereço de imagem não é permitido."_s; }, 5'000));
    EXPECT_FALSE(img->carregada());
    EXPECT_EQ(ImagensPublicasDosAvisos::conexoesTentadasParaTeste(), 0);
    EXPECT_EQ(spy.count(), 0);
    visualizador->fechar();
}

// Links of an answer drawn as boxes of their own in the running text.
struct LinksDoPedacoTeste : PedacoTeste {
    void SetUp() override {
        PedacoTeste::SetUp();
        relogio::RelogioManual::instalar();
        refazerParteDaRaiz<PreviasDeLink>();
        conta.base = servidor.url() + u"/v1"_s;
        app_state::instalarContaDeSync(&conta);
    }
    void TearDown() override {
        janela.reset();
        app_state::instalarContaDeSync(nullptr);
        refazerParteDaRaiz<PreviasDeLink>();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        relogio::RelogioManual::desinstalar();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    struct Conta : app_state::ContaDeSync {
        QString base;
        std::optional<app_state::PerfilDeSync> provedorDaSincronia() const override {
            return app_state::PerfilDeSync{u"zu"_s, base};
        }
        QCoro::Task<QString> chaveDoPerfil(QString) override { co_return QString(u"chave-da-conta"_s); }
    };
    VistaDoPedaco* montar(const QString& texto, int largura = 640) {
        janela = std::make_unique<QWidget>();
        janela->resize(largura, 420);
        auto* coluna = new QVBoxLayout(janela.get());
        coluna->setContentsMargins(16, 16, 16, 16);
        QHash<QString, int> contador;
        auto* v = new VistaDoPedaco(texto, u"cauda"_s, contador, entradas(), janela.get());
        coluna->addWidget(v);
        coluna->addStretch();
        janela->show();
        QApplication::processEvents();
        return v;
    }
    // The account server's preview of ex.com, its picture a 40x20 PNG of one colour.
    static Json paginaDeExemplo(const std::string& titulo, const std::string& descricao, const QColor& cor) {
        QImage img(40, 20, QImage::Format_RGB32);
        img.fill(cor);
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        return Json{{"host", "ex.com"},
                    {"title", titulo},
                    {"description", descricao},
                    {"site_name", "Exemplo"},
                    {"image", "data:image/png;base64," + png.toBase64().toStdString()}};
    }
    // The centre of a piece, in the window's coordinates.
    QPoint centroDaPeca(TextoRico* t, int i) const {
        return t->mapTo(janela.get(), t->caixaDaPeca(i).center().toPoint());
    }

    apoio::ServidorSimulado servidor;
    Conta conta;
    std::unique_ptr<QWidget> janela;
};

const QString respostaComLinks =
    u"Veja [o relatório](https://ex.com/rel.pdf), a página https://ex.com/uma/pagina e "
    u"[main](src/app/main.py#L12).\n\nOutro: [escreva](mailto:a@b.example).\n\n"
    u"| col |\n|---|\n| [t](https://x.example) |"_s;

TEST_F(LinksDoPedacoTeste, LinksAndFileChipsAreBoxesOfTheirOwnInTheText) {
    VistaDoPedaco* v = montar(respostaComLinks);
    TextoRico* t = v->markdown()->textos().first();
    ASSERT_EQ(t->pecas().size(), 4);
    const auto* relatorio = dynamic_cast<const LinkDaConversa*>(t->pecas().at(0).get());
    const auto* pagina = dynamic_cast<const LinkDaConversa*>(t->pecas().at(1).get());
    const auto* chip = dynamic_cast<const ChipArquivoDaConversa*>(t->pecas().at(2).get());
    const auto* email = dynamic_cast<const LinkDaConversa*>(t->pecas().at(3).get());
    ASSERT_TRUE(relatorio && pagina && chip && email);
    EXPECT_EQ(relatorio->icone(), u"baixar"_s);
    EXPECT_TRUE(pagina->enderecoCru());
    EXPECT_EQ(chip->titulo(), u"main.py:12"_s);
    EXPECT_EQ(chip->pasta(), u"app"_s);
    // A table cell keeps its link in the text (no pieces there).
    int pecas = 0;
    for (TextoRico* r : v->findChildren<TextoRico*>())
        pecas += int(r->pecas().size());
    EXPECT_EQ(pecas, 4);
    EXPECT_EQ(v->markdown()->links().size(), 5);

    // Each box is as wide as its text needs, never wider than its rule's width.
    const int janelaLargura = janela->width();
    QFont fonte = t->documento()->defaultFont();
    const QFontMetricsF medida(LinkDaConversa::fonteDoLink(fonte));
    const struct {
        int peca;
        QString texto;
        bool icone;
    } larguras[] = {{0, u"o relatório"_s, true}, {3, u"escreva"_s, false}};
    for (const auto& l : larguras) {
        const qreal largura = t->caixaDaPeca(l.peca).width();
        EXPECT_LE(largura, LinkDaConversa::larguraDaCaixa(l.texto, l.icone, false, janelaLargura) + 0.5)
            << l.peca;
        EXPECT_GE(largura, medida.horizontalAdvance(l.texto) + (l.icone ? 18 : 0)) << l.peca;
        EXPECT_LE(largura, medida.horizontalAdvance(l.texto) + (l.icone ? 18 : 0) + 4) << l.peca;
    }
    for (int i = 0; i < 4; ++i) {
        const QRectF caixa = t->caixaDaPeca(i);
        EXPECT_FALSE(caixa.isEmpty()) << i;
        EXPECT_LE(caixa.right(), t->width() + 0.5) << i;
        EXPECT_EQ(t->pecaEm(caixa.center().toPoint()), t->pecas().at(i).get()) << i;
    }
    EXPECT_EQ(t->pecaEm(QPoint(1, 1)), nullptr);

    // Copying carries what the boxes show.
    const QString simples = t->textoSimples();
    EXPECT_FALSE(simples.contains(QChar::ObjectReplacementCharacter));
    EXPECT_TRUE(simples.startsWith(u"Veja o relatório, a página https://ex.com/uma/pagina e main.py:12."_s))
        << simples.toStdString();
    t->definirSelecao(0, t->tamanho());
    EXPECT_EQ(t->textoSelecionado(), simples);
    // Clicking a box opens its link as the renderer's activation does.
    QSignalSpy abertos(v, &VistaDoPedaco::linkAtivado);
    QTest::mouseClick(t, Qt::LeftButton, {}, t->caixaDaPeca(2).center().toPoint());
    ASSERT_EQ(abertos.count(), 1);
    EXPECT_EQ(abertos.first().at(0).toString(), u"src/app/main.py#L12"_s);
}

TEST_F(LinksDoPedacoTeste, TheLinkUnderThePointerIsDrawnUnderlined) {
    VistaDoPedaco* v = montar(u"Um [link](mailto:a@b.example) no meio."_s);
    TextoRico* t = v->markdown()->textos().first();
    ASSERT_EQ(t->pecas().size(), 1);
    const QImage antes = t->grab().toImage();
    QTest::mouseMove(t, t->caixaDaPeca(0).center().toPoint());
    QApplication::processEvents();
    ASSERT_FALSE(t->ancoraSob().isEmpty());
    EXPECT_NE(t->grab().toImage(), antes);
    QTest::mouseMove(t, QPoint(t->width() - 2, 2));
    QApplication::processEvents();
    EXPECT_EQ(t->grab().toImage(), antes);
}

TEST_F(LinksDoPedacoTeste, ScreensOfLinksAndChipsInBothThemes) {
    for (const auto modo : {tema::Modo::claro, tema::Modo::escuro}) {
        tema::aplicar(modo, 1.0);
        for (const bool etiqueta : {false, true}) {
            janela = std::make_unique<QWidget>();
            janela->resize(560, 300);
            janela->setStyleSheet(u"background: "_s + tema::css(tema::atual().cores().fundo) + u";"_s);
            auto* coluna = new QVBoxLayout(janela.get());
            coluna->setContentsMargins(16, 16, 16, 16);
            QHash<QString, int> contador;
            EntradasDoTrecho e = entradas();
            e.linksEmEtiqueta = etiqueta;
            coluna->addWidget(new VistaDoPedaco(respostaComLinks +
                                                    u"\n\nLeia a [documentação completa do projeto "
                                                    u"com todos os detalhes e exemplos de uso]"
                                                    u"(https://docs.example/guia)."_s,
                                                u"cauda"_s, contador, e, janela.get()));
            coluna->addStretch();
            janela->show();
            QApplication::processEvents();
            const QStringList cortados = apoio::cortados(janela.get());
            EXPECT_TRUE(cortados.isEmpty()) << cortados.join(u" | "_s).toStdString();
            apoio::salvarCaptura(janela.get(), u"links_e_chips_"_s +
                                                   (etiqueta ? u"etiqueta_"_s : u"sutil_"_s) +
                                                   (modo == tema::Modo::claro ? u"claro"_s : u"escuro"_s));
        }
    }
}

TEST_F(LinksDoPedacoTeste, AWebLinkPreviewsItsPageAfterTheWaitFromTheAccountServer) {
    Json pagina = paginaDeExemplo("Uma página de exemplo", "O que a página conta, em poucas linhas.",
                                  QColor(u"#3a7bd5"_s));
    pagina["icon"] = "data:image/png;base64,";
    servidor.roteirizar("GET", u"/v1/zu/link-preview"_s, apoio::Roteiro::json(200, json::bytes(pagina)));
    VistaDoPedaco* v = montar(respostaComLinks);
    TextoRico* t = v->markdown()->textos().first();
    const QPoint sobreAPagina = t->caixaDaPeca(1).center().toPoint();
    QTest::mouseMove(t, sobreAPagina);
    relogio::RelogioManual::atual()->avancar(349);
    EXPECT_FALSE(v->previa()->cartao());
    relogio::RelogioManual::atual()->avancar(1);
    ASSERT_TRUE(v->previa()->cartao());
    auto* cartao = v->previa()->cartao()->findChild<CartaoPreviaDeLink*>();
    ASSERT_TRUE(cartao);
    ASSERT_TRUE(apoio::girarAte([&] { return cartao->estado() == u"link-previa-rica"_s; }));
    const auto pedidos = servidor.pedidosEm(u"/v1/zu/link-preview"_s);
    ASSERT_EQ(pedidos.size(), 1);
    EXPECT_EQ(QUrlQuery(pedidos.first().consulta).queryItemValue(u"url"_s, QUrl::FullyDecoded),
              u"https://ex.com/uma/pagina"_s);
    EXPECT_EQ(pedidos.first().cabecalho("authorization"), "Bearer chave-da-conta");
    EXPECT_EQ(cartao->textos(),
              (QStringList{u"Exemplo · ex.com"_s, u"Uma página de exemplo"_s,
                           u"O que a página conta, em poucas linhas."_s, u"https://ex.com/uma/pagina"_s}));
    // The picture is decoded on a worker and drawn on a later turn.
    ASSERT_TRUE(
        apoio::girarAte([&] { return cartao->findChild<QLabel*>(u"link-previa-imagem"_s) != nullptr; }));
    // The card floats 14 above the pointer, pushed down to stay 8 inside the window's top.
    const QRect g = v->previa()->cartao()->geometry();
    const int ponteiroY = t->mapTo(janela.get(), sobreAPagina).y();
    EXPECT_EQ(g.top(), qMax(8, ponteiroY - 14 - g.height()));
    EXPECT_EQ(g.width(), 300);
    EXPECT_GE(g.left(), 8);
    EXPECT_LE(g.right() + 1, janela->width() - 8);
    apoio::salvarCaptura(janela.get(), u"previa_de_link_na_resposta"_s);
    // Leaving the link hides it; the answer is kept, so the next hover asks nothing.
    QTest::mouseMove(t, QPoint(t->width() - 2, 2));
    EXPECT_FALSE(v->previa()->cartao());
    QTest::mouseMove(t, sobreAPagina);
    relogio::RelogioManual::atual()->avancar(350);
    ASSERT_TRUE(v->previa()->cartao());
    EXPECT_EQ(v->previa()->cartao()->findChild<CartaoPreviaDeLink*>()->estado(), u"link-previa-rica"_s);
    EXPECT_EQ(servidor.pedidosEm(u"/v1/zu/link-preview"_s).size(), 1);
    // It hides itself after 8 s.
    relogio::RelogioManual::atual()->avancar(8000);
    EXPECT_FALSE(v->previa()->cartao());

    // File chips and links without a web address show no page preview.
    QTest::mouseMove(t, QPoint(t->width() - 2, 2));
    for (const int i : {2, 3}) {
        QTest::mouseMove(t, t->caixaDaPeca(i).center().toPoint());
        relogio::RelogioManual::atual()->avancar(400);
        EXPECT_FALSE(v->previa()->cartao()) << i;
    }
}

TEST_F(LinksDoPedacoTeste, TheFloatingCardOverAnAnswerShowsThePageTheMomentItArrives) {
    const QColor azul(u"#3a7bd5"_s);
    servidor.roteirizar(
        "GET", u"/v1/zu/link-preview"_s,
        apoio::Roteiro::json(200, json::bytes(paginaDeExemplo(
                                      "Uma página de exemplo com um título longo que quebra",
                                      "O que a página conta, em poucas linhas, para quem passa.", azul))));
    for (const auto modo : {tema::Modo::claro, tema::Modo::escuro}) {
        tema::aplicar(modo, 1.0);
        refazerParteDaRaiz<PreviasDeLink>();
        janela = std::make_unique<QWidget>();
        janela->resize(640, 460);
        janela->setStyleSheet(u"background: "_s + tema::css(tema::atual().cores().superficie) + u";"_s);
        auto* coluna = new QVBoxLayout(janela.get());
        coluna->setContentsMargins(16, 16, 16, 16);
        coluna->addStretch();
        QHash<QString, int> contador;
        auto* v = new VistaDoPedaco(respostaComLinks, u"cauda"_s, contador, entradas(), janela.get());
        coluna->addWidget(v);
        janela->show();
        QApplication::processEvents();
        const std::string nome = modo == tema::Modo::claro ? "claro" : "escuro";
        TextoRico* t = v->markdown()->textos().first();
        // From off the link (the pointer may still rest where the last window had it).
        QTest::mouseMove(t, QPoint(1, 1));
        QTest::mouseMove(t, t->caixaDaPeca(1).center().toPoint());
        relogio::RelogioManual::atual()->avancar(350);
        ASSERT_TRUE(v->previa()->cartao()) << nome;
        auto* cartao = v->previa()->cartao()->findChild<CartaoPreviaDeLink*>();
        ASSERT_TRUE(cartao);
        // No turn of the event loop after the page arrives: what a screenshot takes now is
        // what a person sees, the card whole and filled.
        ASSERT_TRUE(apoio::girarAte([&] { return cartao->estado() == u"link-previa-rica"_s; }));
        // Its picture is decoded on a worker and drawn on a later turn, the card whole then too.
        ASSERT_TRUE(apoio::girarAte([&] {
            return cartao->findChild<QLabel*>(u"link-previa-imagem"_s) != nullptr;
        })) << nome;
        const QRect g = v->previa()->cartao()->geometry();
        EXPECT_GE(g.height(), cartao->sizeHint().height()) << nome;
        EXPECT_LE(g.bottom() + 1, t->mapTo(janela.get(), t->caixaDaPeca(1).center().toPoint()).y() - 14)
            << nome;
        const QImage tela = janela->grab().toImage();
        apoio::salvarCaptura(tela, u"previa_de_link_na_resposta_"_s + QString::fromStdString(nome));
        const auto regiao = [&](const char* objeto) {
            auto* l = cartao->findChild<QLabel*>(QString::fromLatin1(objeto));
            return l && l->isVisible() ? QRect(l->mapTo(janela.get(), QPoint(0, 0)), l->size()) : QRect();
        };
        const QRect imagem = regiao("link-previa-imagem");
        ASSERT_FALSE(imagem.isEmpty()) << nome;
        EXPECT_TRUE(g.contains(imagem)) << nome;
        const QColor meio = tela.pixelColor(imagem.center());
        EXPECT_LE(qAbs(meio.red() - azul.red()) + qAbs(meio.green() - azul.green()) +
                      qAbs(meio.blue() - azul.blue()),
                  12)
            << nome << " " << meio.name().toStdString();
        // The globe sits on the card itself, with no box of another colour around it.
        const QRect icone = regiao("link-previa-icone");
        ASSERT_FALSE(icone.isEmpty()) << nome;
        EXPECT_EQ(tela.pixel(icone.topLeft()), tela.pixel(icone.topLeft() - QPoint(3, 0))) << nome;
        for (const char* linha :
             {"link-previa-site", "link-previa-titulo", "link-previa-descricao", "link-previa-endereco"}) {
            const QRect r = regiao(linha);
            ASSERT_FALSE(r.isEmpty()) << nome << " " << linha;
            EXPECT_TRUE(g.contains(r)) << nome << " " << linha;
            EXPECT_GE(apoio::coresEm(tela, r), 4) << nome << " " << linha;
            // Drawn in the font its lines were measured with, so none is cut at the card's edge.
            EXPECT_LE(cartao->findChild<QLabel*>(QString::fromLatin1(linha))->sizeHint().width(),
                      CartaoPreviaDeLink::largura - 24)
                << nome << " " << linha;
        }
        janela.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(LinksDoPedacoTeste, ALongPressPreviewsAtOnceWithoutOpeningAndAScrollHidesIt) {
    servidor.roteirizar("GET", u"/v1/zu/link-preview"_s, apoio::Roteiro::json(500, "{}"));
    janela = std::make_unique<QWidget>();
    janela->resize(520, 260);
    auto* coluna = new QVBoxLayout(janela.get());
    auto* rolagem = new QScrollArea(janela.get());
    rolagem->setWidgetResizable(true);
    coluna->addWidget(rolagem);
    QHash<QString, int> contador;
    auto* v = new VistaDoPedaco(u"Comece em https://ex.com/inicio.\n\n"_s +
                                    QString(u"Mais texto para rolar.\n\n"_s).repeated(30),
                                u"cauda"_s, contador, entradas());
    rolagem->setWidget(v);
    janela->show();
    QApplication::processEvents();
    TextoRico* t = v->markdown()->textos().first();
    const QPoint link = t->caixaDaPeca(0).center().toPoint();
    QSignalSpy abertos(v, &VistaDoPedaco::linkAtivado);

    // A short press opens the link.
    QTest::mousePress(t, Qt::LeftButton, {}, link);
    relogio::RelogioManual::atual()->avancar(499);
    QTest::mouseRelease(t, Qt::LeftButton, {}, link);
    EXPECT_EQ(abertos.count(), 1);
    EXPECT_FALSE(v->previa()->cartao());

    // A press held for 500 ms shows the preview at once, anchored above the press, and its
    // release opens nothing.
    QTest::mousePress(t, Qt::LeftButton, {}, link);
    relogio::RelogioManual::atual()->avancar(500);
    ASSERT_TRUE(v->previa()->cartao());
    QTest::mouseRelease(t, Qt::LeftButton, {}, link);
    EXPECT_EQ(abertos.count(), 1);
    auto* cartao = v->previa()->cartao()->findChild<CartaoPreviaDeLink*>();
    ASSERT_TRUE(cartao);
    // The server has no preview: the card keeps the host and says nothing more.
    ASSERT_TRUE(apoio::girarAte([&] { return cartao->estado() == u"link-previa-simples"_s; }));
    EXPECT_EQ(cartao->textos(), (QStringList{u"ex.com"_s, u"https://ex.com/inicio"_s}));
    // A failed address is asked again next time.
    EXPECT_FALSE(servicos::previasDeLink().emCache(u"https://ex.com/inicio"_s));

    // Scrolling the list that holds the answer hides it.
    ASSERT_GT(rolagem->verticalScrollBar()->maximum(), 0);
    rolagem->verticalScrollBar()->setValue(40);
    EXPECT_FALSE(v->previa()->cartao());
}

} // namespace

// A tail whose run shows a link drawn by its piece (and a citation chip), drawn again as the reveal grows it,
// writes again only the parts of its run from the first one that changed (a block added after
// the chip's paragraph, a list growing by an item) and looks as the same text drawn at once.
TEST_F(PedacoTeste, ATailWithAChipReadsOnlyThePartsOfItsRunThatChanged) {
    const QString inicio = u"## Seção 1\n\nUm parágrafo com **negrito**, `código` e um [link](https://exemplo.com/a) "
                           u"e a fonte [1](https://um.example/a), longo o bastante para quebrar."_s;
    const struct {
        QString texto;
        // Parts of the run read by the step (all three when the run is read anew).
        int partes;
    } passos[] = {
        {inicio + u"\n\n- primeiro item da lis"_s, 1},
        {inicio + u"\n\n- primeiro item da lista\n- seg"_s, 1},
        {inicio + u"\n\n- primeiro item da lista\n- segundo item, com *ênfase*"_s, 1},
    };
    const auto imagem = [](const QString& texto, VistaDoPedaco* reusada = nullptr) {
        QWidget janela;
        janela.setStyleSheet(u"background: "_s + tema::css(tema::atual().cores().fundo) + u";"_s);
        auto* coluna = new QVBoxLayout(&janela);
        coluna->setContentsMargins(0, 0, 0, 0);
        VistaDoPedaco* v = reusada;
        if (v)
            v->setParent(&janela);
        else
            v = new VistaDoPedaco(texto, u"cauda"_s, {}, entradas(), &janela);
        coluna->addWidget(v);
        coluna->addStretch();
        janela.resize(420, 600);
        janela.show();
        QApplication::processEvents();
        const QImage r = v->grab().toImage();
        if (reusada) reusada->setParent(nullptr);
        return r;
    };
    VistaDoPedaco viva(inicio, u"cauda"_s, {}, entradas());
    ASSERT_EQ(viva.markdown()->textos().size(), 1);
    TextoRico* run = viva.markdown()->textos().first();
    ASSERT_EQ(run->pecas().size(), 1);
    for (const auto& p : passos) {
        SCOPED_TRACE(p.texto.toStdString());
        viva.redefinir(p.texto, {}, entradas().fontes);
        ASSERT_EQ(viva.markdown()->textos(), QList<TextoRico*>{run});
        EXPECT_EQ(run->partesLidas(), p.partes);
        VistaDoPedaco nova(p.texto, u"cauda"_s, {}, entradas());
        EXPECT_EQ(html(viva), html(nova));
        EXPECT_TRUE(imagem(p.texto, &viva) == imagem(p.texto));
    }
}

namespace {
// A block of a run's document as it reads: its text, its formats, the runs of its text, and the
// list it sits in (that list's format and the item's place in it).
struct BlocoLido {
    QString texto;
    QTextBlockFormat formato;
    QTextCharFormat formatoDoBloco;
    QList<std::pair<QString, QTextCharFormat>> trechos;
    QTextListFormat lista;
    int item = -1;
    bool operator==(const BlocoLido&) const = default;
};

QList<BlocoLido> blocosLidos(const TextoRico& t) {
    QList<BlocoLido> r;
    const QTextDocument* d = t.documento();
    for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
        BlocoLido l{b.text(), b.blockFormat(), b.charFormat(), {}, {}, -1};
        l.formato.clearProperty(QTextFormat::ObjectIndex);
        // An indent of none set and none at all lay out the same (a list item read first in a
        // markup gets the one, read after other blocks the other).
        if (l.formato.hasProperty(QTextFormat::BlockIndent) && l.formato.indent() == 0)
            l.formato.clearProperty(QTextFormat::BlockIndent);
        if (const QTextList* lista = b.textList()) {
            l.lista = lista->format();
            l.item = lista->itemNumber(b);
        }
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid()) continue;
            // The objects a document numbers (lists, the empty frame a piece is read with) are
            // numbered by that document: compared by what they hold, not by their numbers.
            QTextCharFormat formato = f.charFormat();
            formato.clearProperty(QTextFormat::ObjectIndex);
            if (!l.trechos.isEmpty() && l.trechos.back().second == formato)
                l.trechos.back().first += f.text();
            else
                l.trechos.append({f.text(), formato});
        }
        r.append(l);
    }
    return r;
}

// Where two documents' blocks first read apart, for the failure's message.
std::string diferencaDosBlocos(const QList<BlocoLido>& a, const QList<BlocoLido>& b) {
    for (qsizetype i = 0; i < qMin(a.size(), b.size()); ++i) {
        if (a.at(i) == b.at(i)) continue;
        std::string r = "block " + std::to_string(i) + ": \"" + a.at(i).texto.toStdString() + "\" vs \"" +
                        b.at(i).texto.toStdString() + "\"" +
                        (a.at(i).formato == b.at(i).formato ? "" : " (block formats differ)") +
                        (a.at(i).formatoDoBloco == b.at(i).formatoDoBloco ? "" : " (block char formats differ)") +
                        (a.at(i).lista == b.at(i).lista && a.at(i).item == b.at(i).item ? "" : " (lists differ)");
        if (!(a.at(i).formato == b.at(i).formato))
            for (const auto& [k, v] : a.at(i).formato.properties().asKeyValueRange())
                if (b.at(i).formato.property(k) != v) r += " prop " + std::to_string(k);
        for (const auto& [k, v] : b.at(i).formato.properties().asKeyValueRange())
            if (!a.at(i).formato.hasProperty(k)) r += " missing " + std::to_string(k);
        for (qsizetype k = 0; k < qMax(a.at(i).trechos.size(), b.at(i).trechos.size()); ++k)
            r += "\n  [" + a.at(i).trechos.value(k).first.toStdString() + "] [" +
                 b.at(i).trechos.value(k).first.toStdString() + "]" +
                 (a.at(i).trechos.value(k).second == b.at(i).trechos.value(k).second ? "" : " formats differ:");
        for (qsizetype k = 0; k < qMin(a.at(i).trechos.size(), b.at(i).trechos.size()); ++k) {
            const QTextCharFormat& x = a.at(i).trechos.at(k).second;
            const QTextCharFormat& y = b.at(i).trechos.at(k).second;
            for (const auto& [p, v] : x.properties().asKeyValueRange())
                if (y.property(p) != v) r += " " + std::to_string(p) + "=" + v.toString().toStdString() + "/" + y.property(p).toString().toStdString();
            for (const auto& [p, v] : y.properties().asKeyValueRange())
                if (!x.hasProperty(p)) r += " +" + std::to_string(p);
        }
        return r;
    }
    return "blocks: " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
}
} // namespace

namespace {
// The least height each text run of a drawing was given while watched, by run.
struct AlturasDosTextos : QObject {
    QHash<QObject*, int> menor;
    bool eventFilter(QObject* alvo, QEvent* e) override {
        if (e->type() == QEvent::Resize) {
            const int h = static_cast<QResizeEvent*>(e)->size().height();
            menor[alvo] = menor.contains(alvo) ? qMin(menor.value(alvo), h) : h;
        }
        return false;
    }
};
} // namespace

// A tail that goes on with a part of its own below its text (a code block that appears, gets a
// line, a text after it) is laid out with the text above keeping its height: never made shorter
// for a moment while the column around it has not grown yet (each size would paint that text
// whole again). Whatever the steps, the window shows a fresh drawing.
TEST_F(PedacoTeste, APartShownInATailLeavesTheTextAboveItAtItsHeight) {
    const QString paragrafo =
        u"Um parágrafo com **negrito** e `código`, longo o bastante para quebrar em duas ou três "
        u"linhas na coluna da conversa, como as respostas comuns quebram.\n\n- um item\n- outro item\n\n"_s;
    const QStringList passos = {
        paragrafo + u"```cpp\nint soma(int a, int b) {"_s,
        paragrafo + u"```cpp\nint soma(int a, int b) {\n    return a + b;\n}"_s,
        paragrafo + u"```cpp\nint soma(int a, int b) {\n    return a + b;\n}\n```\n\n> Uma citação"_s,
        paragrafo + u"```cpp\nint soma(int a, int b) {\n    return a + b;\n}\n```\n\n> Uma citação\n\n"
                    u"| a | b |\n|---|---|\n| 1 | 2 |"_s,
    };
    QWidget janela;
    janela.setAutoFillBackground(true);
    QPalette paleta = janela.palette();
    paleta.setColor(QPalette::Window, Qt::white);
    janela.setPalette(paleta);
    auto* coluna = new QVBoxLayout(&janela);
    coluna->setContentsMargins(8, 8, 8, 8);
    EntradasDoTrecho e = entradas();
    e.emTransmissao = true;
    auto* v = new VistaDoPedaco(paragrafo, u"cauda"_s, {}, e);
    coluna->addWidget(v, 0, Qt::AlignTop);
    coluna->addStretch(1);
    janela.resize(460, 900);
    janela.show();
    const auto girar = [] {
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
    };
    girar();
    for (const QString& texto : passos) {
        SCOPED_TRACE(texto.mid(paragrafo.size()).toStdString());
        QHash<TextoRico*, int> antes;
        AlturasDosTextos alturas;
        for (TextoRico* t : v->markdown()->textos()) {
            antes.insert(t, t->height());
            t->installEventFilter(&alturas);
        }
        v->redefinir(texto, {}, e.fontes);
        girar();
        for (auto it = antes.cbegin(); it != antes.cend(); ++it)
            if (alturas.menor.contains(it.key()))
                EXPECT_GE(alturas.menor.value(it.key()), qMin(it.value(), it.key()->height()))
                    << "a text run made shorter than it was and is";
        // The code's colours come from a worker a moment later and are painted when they come.
        QScreen* tela = janela.screen();
        ASSERT_TRUE(tela);
        QImage naTela, doZero;
        for (int espera = 0; espera < 100 && (naTela.isNull() || naTela != doZero); ++espera) {
            if (espera > 0) QTest::qWait(20);
            naTela = tela->grabWindow(janela.winId()).toImage().convertToFormat(QImage::Format_RGB32);
            doZero = janela.grab().toImage().convertToFormat(QImage::Format_RGB32);
        }
        EXPECT_TRUE(naTela == doZero) << apoio::salvarCaptura(naTela, u"cauda-na-tela"_s).toStdString() << " "
                                      << apoio::salvarCaptura(doZero, u"cauda-do-zero"_s).toStdString();
    }
}

// A tail drawn again in place at every length a reveal could stop at (cut anywhere, even inside
// markup, an entity, a word of CJK or an emoji's pair) holds, block by block, the document the
// same text drawn at once holds: the same text, formats and runs. The answers hold what models
// write: headings, lists nested and numbered, task items, nested quotes, fences, tables, links,
// citations, emphasis, code spans, markup, entities, CJK and emoji.
TEST_F(PedacoTeste, ATailDrawnAgainAtAnyLengthIsTheDocumentDrawnAtOnce) {
    const QStringList respostas = {
        u"## Seção 1\n\nUm parágrafo com **negrito**, `código` e um [link](https://exemplo.com/a), longo o "
        u"bastante para quebrar em duas linhas, e a fonte [1](https://um.example/a) depois.\n\n"
        u"- primeiro item da lista\n- segundo item, com *ênfase* e ~~risco~~\n  - dentro, com `x < y`\n"
        u"- terceiro item &amp; mais\n\n1. um\n2. dois **forte *e inclinado***\n\n"
        u"> Uma citação curta\n> que segue\n>\n> > e uma dentro dela com _ênfase_\n\nFim."_s,
        u"Texto com   espaços  seguidos e\nquebra de linha suave, uma dura  \naqui e outra\\\nali. "
        u"Markup <b>cru</b> e <span style=\"color:red\">span</span>, entidades &copy; &lt;tag&gt; "
        u"&#x41; e um & solto.\n\nTítulo setext\n=====\n\nOutro\n---\n\n- [x] feito\n- [ ] falta "
        u"**isto**\n\n***\n\nDepois da régua, `a`b`c` e ``d ` e``."_s,
        u"日本語の文章です。**太字**と*斜体*、そして`コード`。絵文字 😀👍🏽 と 👨‍👩‍👧 も。\n\n"
        u"- 項目一 😀\n- 項目二、[リンク](https://exemplo.com/日本)\n\n> 引用 🎉 の中の **強調**\n\n"
        u"| a | b |\n|---|:-:|\n| 1 | 2 😀 |\n\n完了。"_s,
        u"Veja [o site][ref] e [outro].\n\n[ref]: https://exemplo.com \"Título\"\n\n"
        u"```python\ndef f(x):\n    return x * 2\n```\n\nE um ~~~\ncerca til\n~~~\n\n"
        u"Um parágrafo final com https://exemplo.com/caminho?a=1&b=2, e-mail a@b.com e [2](https://dois.example/b)."_s,
        u"# Um título com *ênfase*\n\nTexto **aberto sem fechar e `código sem fim e [link sem fim](https://"
        u"\n\n> citação com - lista\n> - item\n> - outro *item*\n\n"
        u"3) três\n4) quatro com \\*escape\\* e \\_outro\\_\n\nFim com <br> e <!-- comentário --> e &nbsp;."_s,
    };
    // Cut points: every one for the first answer's start, then steps of a few code units (the reveal's
    // sizes and smaller), never between the halves of a surrogate pair.
    const auto cortes = [](const QString& r, bool todos) {
        QList<qsizetype> c;
        std::uint32_t semente = 12345;
        qsizetype n = 0;
        while (n < r.size()) {
            semente = semente * 1103515245u + 12345u;
            n += todos && n < 400 ? 1 : 1 + qsizetype((semente >> 16) % 23);
            n = qMin(n, r.size());
            if (n < r.size() && r.at(n).isLowSurrogate()) ++n;
            c.append(n);
        }
        return c;
    };
    int passos = 0;
    for (qsizetype k = 0; k < respostas.size(); ++k) {
        const QString& resposta = respostas.at(k);
        VistaDoPedaco viva(resposta.left(1), u"cauda"_s, {}, entradas());
        viva.resize(420, 600);
        for (const qsizetype n : cortes(resposta, k == 0)) {
            const QString texto = resposta.left(n);
            SCOPED_TRACE(texto.toStdString());
            viva.redefinir(texto, {}, entradas().fontes);
            VistaDoPedaco nova(texto, u"cauda"_s, {}, entradas());
            const QList<TextoRico*> a = viva.markdown()->textos();
            const QList<TextoRico*> b = nova.markdown()->textos();
            ASSERT_EQ(a.size(), b.size());
            for (qsizetype i = 0; i < a.size(); ++i) {
                const QList<BlocoLido> x = blocosLidos(*a.at(i));
                const QList<BlocoLido> y = blocosLidos(*b.at(i));
                ASSERT_TRUE(x == y) << diferencaDosBlocos(x, y);
            }
            ++passos;
        }
    }
    EXPECT_GT(passos, 400);
}
