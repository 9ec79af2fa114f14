#include "ui/mensagem/pedaco_markdown.h"

#include "apoio/tarefa.h"
#include "ui/base/tema.h"
#include "ui/mensagem/bloco_de_codigo.h"
#include "ui/mensagem/bloco_de_texto_editavel.h"
#include "ui/mensagem/blocos_simples.h"
#include "ui/mensagem/texto_rico.h"

#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct PedacoTeste : ::testing::Test {
    void SetUp() override {
        tema::aplicar(tema::Modo::claro, 1.0);
        EstadoDoBlocoEditavel::reiniciarParaTeste();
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
    // A later piece of the same build goes on counting.
    VistaDoPedaco depois(u"```txt\nOlá\n```"_s, u"cauda"_s, contador, entradas());
    ASSERT_EQ(depois.findChildren<BlocoDeTextoEditavel*>().size(), 1);
    EXPECT_EQ(depois.findChildren<BlocoDeTextoEditavel*>().first()->objectName(),
              u"texto-editavel:m1:resposta:2"_s);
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
    auto* img = final.findChild<ImagemDaConversa*>();
    ASSERT_TRUE(img);
    EXPECT_TRUE(img->sensivel());
    EXPECT_TRUE(final.findChild<QWidget*>(u"guardar-imagem-sensivel"_s));
    e.emTransmissao = true;
    VistaDoPedaco vivo(u"![x](https://x.example/a.png#lumora-sensitive)"_s, u"cauda"_s, contador, e);
    EXPECT_FALSE(vivo.findChild<QWidget*>(u"guardar-imagem-sensivel"_s));
}

TEST_F(PedacoTeste, ImagesAreNeverFetchedOnlyOfferedAsLinks) {
    QHash<QString, int> contador;
    VistaDoPedaco v(u"![mapa](http://127.0.0.1:43871/segredo?x=1)"_s, u"cauda"_s, contador, entradas());
    auto* img = v.findChild<ImagemDaConversa*>();
    ASSERT_TRUE(img);
    QSignalSpy spy(&v, &VistaDoPedaco::linkAtivado);
    Q_EMIT img->abrirPedido(img->destino());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.first().at(0).toString(), u"http://127.0.0.1:43871/segredo?x=1"_s);
}

} // namespace
