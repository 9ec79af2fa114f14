#include "core/ferramentas/midias_geradas.h"

#include "apoio/impressao.h"
#include "apoio/retransmissor_tls.h"
#include "apoio/servidor_simulado.h"
#include "apoio/tarefa.h"
#include "core/avisos/imagem_publica_aviso.h"
#include "core/documentos/imagem_compacta.h"
#include "core/projetos/casa_lumora.h"
#include "core/registros/models_partes.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

AcaoDaIa acao(const QString& ferramenta, QList<MidiaDaAcao> midias = {}, const QString& id = {}) {
    AcaoDaIa::Campos c;
    c.ferramenta = ferramenta;
    c.rotulo = ferramenta;
    c.ok = true;
    c.midias = std::move(midias);
    c.id = id;
    return AcaoDaIa(c);
}

MidiaDaAcao midia(const QString& fonte, const QString& mime = u"image/png"_s, bool sensivel = false) {
    MidiaDaAcao m;
    m.fonte = fonte;
    m.mime = mime;
    m.sensivel = sensivel;
    return m;
}

QByteArray png(int largura = 8, int altura = 8) {
    QImage img(largura, altura, QImage::Format_ARGB32);
    img.fill(Qt::blue);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

} // namespace

TEST(MidiasGeradas, TheProducingActionIsTheSingleOneThatCanBe) {
    const QString u = u"https://cdn.lumora.teste/a.png"_s;
    struct Caso {
        const char* nome;
        QList<AcaoDaIa> acoes;
        QString tipo;
        QString id;
        qsizetype esperado;
    };
    const Caso casos[] = {
        {"by id first", {acao(u"gerar_imagem"_s), acao(u"ler"_s, {}, u"c1"_s)}, u"imagem"_s, u"c1"_s, 1},
        {"unknown id falls back to the address",
         {acao(u"ler"_s), acao(u"x"_s, {midia(u)})},
         u"imagem"_s,
         u"nada"_s,
         1},
        {"address held by one action",
         {acao(u"gerar_imagem"_s), acao(u"x"_s, {midia(u)})},
         u"imagem"_s,
         {},
         1},
        {"address held by two is ambiguous",
         {acao(u"a"_s, {midia(u)}), acao(u"gerar_imagem"_s), acao(u"b"_s, {midia(u)})},
         u"imagem"_s,
         {},
         -1},
        {"a thumbnail counts as holding it",
         {acao(u"a"_s, {[&] {
                   MidiaDaAcao m = midia(u"/x.glb"_s, u"model/gltf"_s);
                   m.miniatura = u;
                   return m;
               }()})},
         u"3d"_s,
         {},
         0},
        {"the single image tool", {acao(u"ler"_s), acao(u"mcp__generate_image"_s)}, u"imagem"_s, {}, 1},
        {"two image tools are ambiguous",
         {acao(u"gerar_imagem"_s), acao(u"image_generation"_s)},
         u"imagem"_s,
         {},
         -1},
        {"a 3D medium goes to the 3D tool, not the image one",
         {acao(u"gerar_imagem"_s), acao(u"generate_3d"_s)},
         u"3d"_s,
         {},
         1},
        {"a name merely ending in the tool does not count", {acao(u"xgerar_imagem"_s)}, u"imagem"_s, {}, -1},
        {"video tools for videos", {acao(u"gerar_imagem"_s), acao(u"gerar_video"_s)}, u"video"_s, {}, 1},
        {"nothing", {}, u"imagem"_s, {}, -1},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(midias_ferramenta::etapaDaMidiaGerada(c.acoes, u, c.tipo, c.id), c.esperado) << c.nome;

    EXPECT_TRUE(midias_ferramenta::midiaGeradaSensivel({acao(u"a"_s, {midia(u, u"image/png"_s, true)})}, u));
    EXPECT_FALSE(midias_ferramenta::midiaGeradaSensivel({acao(u"a"_s, {midia(u)})}, u));
    EXPECT_FALSE(
        midias_ferramenta::midiaGeradaSensivel({acao(u"a"_s, {midia(u""_s, u"image/png"_s, true)})}, {}));
}

TEST(MidiasGeradas, MergingKeepsOneMediumPerFile) {
    const QString u = u"https://cdn.lumora.teste/a.png"_s;
    MidiaDaAcao nova = midia(u"/lib/a.png"_s);
    nova.miniatura = u"/lib/a-mini.png"_s;
    nova.nome = u"a"_s;

    // Nothing announced under that address: appended.
    auto r = midias_ferramenta::mesclarMidiaGerada({midia(u"/outra.png"_s)}, nova, u);
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[1], nova);

    // An image announced under the address takes the new fields where they are set.
    MidiaDaAcao anunciada = midia(u);
    anunciada.origem = u"https://site.teste/p"_s;
    anunciada.sensivel = true;
    r = midias_ferramenta::mesclarMidiaGerada({anunciada}, nova, u);
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].fonte, u"/lib/a.png");
    EXPECT_EQ(r[0].miniatura, u"/lib/a-mini.png");
    EXPECT_EQ(r[0].nome, u"a");
    EXPECT_EQ(r[0].origem, u"https://site.teste/p");
    EXPECT_TRUE(r[0].sensivel);

    // A 3D model keeps its own file; the generated image becomes its thumbnail.
    MidiaDaAcao modelo = midia(u"/lib/m.glb"_s, u"model/gltf-binary"_s);
    modelo.miniatura = u;
    r = midias_ferramenta::mesclarMidiaGerada({modelo}, nova, u);
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].fonte, u"/lib/m.glb");
    EXPECT_EQ(r[0].mime, u"model/gltf-binary");
    EXPECT_EQ(r[0].miniatura, u"/lib/a.png");
}

TEST(MidiasGeradas, ServerMediaOnlyFromTheWebTheAccountOrTheLibrary) {
    const QString biblioteca = casa_lumora::pastaLocalDaBiblioteca(u"imagens/geradas"_s);
    QFile f(QDir(biblioteca).filePath(u"x.png"_s));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(png());
    f.close();
    const QString naBiblioteca = QFileInfo(f).absoluteFilePath();

    struct Caso {
        QString fonte;
        bool fica;
    };
    const Caso casos[] = {
        {u"https://cdn.lumora.teste/a.png"_s, true},
        {u"http://cdn.lumora.teste/a.png"_s, true},
        {u"/v1/zu/library/files/0123456789abcdef0123456789abcdef"_s, true},
        {naBiblioteca, true},
        {u"file://"_s + naBiblioteca, true},
        {u"/etc/passwd"_s, false},
        {u"file:///home/ana/.ssh/id_ed25519"_s, false},
        {naBiblioteca + u"/../../../../etc/passwd"_s, false},
        {u"C:\\Users\\ana\\segredo.png"_s, false},
        {u"https://ana:senha@cdn.lumora.teste/a.png"_s, false},
        {u"relativo/a.png"_s, false},
    };
    for (const Caso& c : casos) {
        const auto r = midias_ferramenta::midiasDoServidor({midia(c.fonte)});
        EXPECT_EQ(r.size(), c.fica ? 1 : 0) << c.fonte.toStdString();
    }
    MidiaDaAcao comMiniatura = midia(u"https://cdn.lumora.teste/a.png"_s);
    comMiniatura.miniatura = u"/home/ana/foto.png"_s;
    const auto r = midias_ferramenta::midiasDoServidor({comMiniatura});
    ASSERT_EQ(r.size(), 1);
    EXPECT_TRUE(r[0].miniatura.isEmpty());

    // One medium per source, 24 at most, sensitivity spread to copies of the same file.
    QList<MidiaDaAcao> muitas;
    for (int i = 0; i < 30; ++i)
        muitas << midia(u"https://cdn.lumora.teste/"_s + QString::number(i % 26) + u".png"_s);
    muitas[0].sensivel = true;
    const auto unicas = midias_ferramenta::primeiraDeCadaFonte(muitas);
    EXPECT_EQ(unicas.size(), 24);
    EXPECT_TRUE(unicas[0].sensivel);
    EXPECT_FALSE(unicas[1].sensivel);
}

// An answer keeps its newest inline captures only: at most 4, and at most 8,388,608
// characters of source and thumbnail in all, counted from the newest action and medium;
// older ones become placeholders; media that are not inline captures never change.
TEST(MidiasGeradas, AnAnswerKeepsOnlyItsNewestInlineCaptures) {
    const auto captura = [](const QString& nome, qsizetype tamanho = 40) {
        MidiaDaAcao m;
        m.fonte = u"data:image/png;base64,"_s + QString(tamanho, u'A');
        m.miniatura = u"data:image/png;base64,BBBB"_s;
        m.mime = u"image/png"_s;
        m.nome = nome;
        m.origem = u"https://exemplo.com/"_s;
        m.sensivel = true;
        m.efemera = true;
        return m;
    };
    const auto nomesInline = [](const QList<AcaoDaIa>& acoes) {
        QStringList nomes;
        for (const AcaoDaIa& a : acoes)
            for (const MidiaDaAcao& m : a.midias())
                if (m.fonte.startsWith(u"data:")) nomes << m.nome;
        return nomes;
    };
    MidiaDaAcao arquivo = midia(u"/casa/.lumora/biblioteca/a.png"_s);
    arquivo.nome = u"arquivo"_s;
    MidiaDaAcao efemeraSemData = midia(u"/tmp/tela.png"_s);
    efemeraSemData.efemera = true;
    efemeraSemData.nome = u"efemera sem data"_s;
    struct Caso {
        const char* nome;
        QList<AcaoDaIa> acoes;
        QStringList ficam;
        int marcadores;
    };
    const qsizetype cinco = 5'000'000;
    const Caso casos[] = {
        {"six captures over three actions keep the newest four",
         {acao(u"ver_aparelho"_s, {captura(u"1"_s), captura(u"2"_s)}),
          acao(u"ver_aparelho"_s, {captura(u"3"_s), captura(u"4"_s)}),
          acao(u"ver_aparelho"_s, {captura(u"5"_s), captura(u"6"_s)})},
         {u"3"_s, u"4"_s, u"5"_s, u"6"_s},
         2},
        {"two of five million characters keep the newest",
         {acao(u"ver_aparelho"_s, {captura(u"velha"_s, cinco)}),
          acao(u"ver_aparelho"_s, {captura(u"nova"_s, cinco)})},
         {u"nova"_s},
         1},
        {"files and ephemeral media without data stay",
         {acao(u"gerar_imagem"_s, {arquivo, efemeraSemData}),
          acao(u"ver_aparelho"_s, {captura(u"1"_s), captura(u"2"_s), captura(u"3"_s), captura(u"4"_s)})},
         {u"1"_s, u"2"_s, u"3"_s, u"4"_s},
         0},
        {"no captures", {acao(u"ler_arquivo"_s)}, {}, 0},
    };
    for (const Caso& c : casos) {
        const QList<AcaoDaIa> limitadas = midias_ferramenta::limitarCapturasTemporarias(c.acoes);
        ASSERT_EQ(limitadas.size(), c.acoes.size()) << c.nome;
        EXPECT_EQ(nomesInline(limitadas), c.ficam) << c.nome;
        int marcadores = 0;
        for (qsizetype i = 0; i < limitadas.size(); ++i) {
            const AcaoDaIa& antes = c.acoes[i];
            const AcaoDaIa& depois = limitadas[i];
            EXPECT_EQ(depois.ferramenta(), antes.ferramenta()) << c.nome;
            ASSERT_EQ(depois.midias().size(), antes.midias().size())
                << c.nome << ": the order and count stay";
            for (qsizetype k = 0; k < depois.midias().size(); ++k) {
                const MidiaDaAcao& m = depois.midias()[k];
                const MidiaDaAcao& original = antes.midias()[k];
                if (m == original) continue;
                ++marcadores;
                EXPECT_TRUE(original.fonte.startsWith(u"data:")) << c.nome;
                EXPECT_TRUE(m.fonte.isEmpty() && m.miniatura.isEmpty()) << c.nome;
                EXPECT_TRUE(m.sensivel && m.efemera) << c.nome;
                EXPECT_EQ(m.mime, original.mime) << c.nome;
                EXPECT_EQ(m.nome, original.nome) << c.nome;
                EXPECT_EQ(m.origem, original.origem) << c.nome;
            }
        }
        EXPECT_EQ(marcadores, c.marcadores) << c.nome;
    }
}

TEST(MidiasGeradas, PreviewsStoreAThumbnailOrStayInMemoryWhenSensitive) {
    const QByteArray grande = png(400, 200);
    auto previa = apoio::aguardar(midias_ferramenta::guardarPreviaDaAcao(
        grande, u"image/png"_s, {{}, u"a"_s, u"https://o.teste"_s, false}));
    ASSERT_TRUE(previa);
    EXPECT_TRUE(previa->fonte.startsWith(casa_lumora::pastaLocalDaBiblioteca(u"ferramentas"_s)));
    EXPECT_TRUE(previa->fonte.endsWith(u".png"));
    EXPECT_TRUE(previa->miniatura.endsWith(u"-mini.png"));
    EXPECT_EQ(QImage(previa->miniatura).size(), QSize(160, 80));
    EXPECT_EQ(previa->nome, u"a");
    EXPECT_EQ(previa->origem, u"https://o.teste");
    EXPECT_FALSE(previa->sensivel);

    // A given source is kept and the full image not copied.
    previa = apoio::aguardar(midias_ferramenta::guardarPreviaDaAcao(
        png(), u"image/webp"_s, {u"/lib/original.webp"_s, {}, {}, false}));
    ASSERT_TRUE(previa);
    EXPECT_EQ(previa->fonte, u"/lib/original.webp");

    previa =
        apoio::aguardar(midias_ferramenta::guardarPreviaDaAcao(png(), u"image/png"_s, {{}, {}, {}, true}));
    ASSERT_TRUE(previa);
    EXPECT_TRUE(previa->fonte.startsWith(u"data:image/png;base64,"));
    EXPECT_TRUE(previa->miniatura.startsWith(u"data:image/png;base64,"));
    EXPECT_TRUE(previa->sensivel && previa->efemera);

    EXPECT_FALSE(apoio::aguardar(midias_ferramenta::guardarPreviaDaAcao({}, u"image/png"_s)));
    EXPECT_FALSE(apoio::aguardar(midias_ferramenta::guardarPreviaDaAcao("nao e imagem", u"image/png"_s)));
    QByteArray demais = png();
    demais.append(QByteArray(midias_ferramenta::maiorImagemDaPrevia + 1 - demais.size(), '\0'));
    EXPECT_FALSE(apoio::aguardar(midias_ferramenta::guardarPreviaDaAcao(demais, u"image/png"_s)));
    demais.chop(1);
    EXPECT_TRUE(apoio::aguardar(midias_ferramenta::guardarPreviaDaAcao(demais, u"image/png"_s)));
}

// The generated-image host "imagens.lumora.teste" resolves to a public address; the
// socket checked against it goes to the local HTTPS stand-in instead. Other hosts
// resolve as the test says. Kept in this file's own namespace: the program's generated
// image record has the same name, and the two must not share symbols.
namespace {

class ImagemGerada : public ::testing::Test {
protected:
    void SetUp() override { definirResolucao({}); }
    void TearDown() override { ImagensPublicasDosAvisos::definirRedeParaTeste({}); }
    void definirResolucao(QHash<QString, QList<QHostAddress>> outros) {
        ImagensPublicasDosAvisos::definirRedeParaTeste(tls.rede([outros](const QString& host) {
            if (host == QLatin1String(apoio::RetransmissorTls::host))
                return QList<QHostAddress>{QHostAddress(u"93.184.216.34"_s)};
            return outros.value(host);
        }));
    }
    static std::optional<imagem_compacta::ImagemGuardada> baixar(const QString& url) {
        return apoio::aguardar(imagem_compacta::guardarImagemGerada(url));
    }
    static QString em(const QString& caminho) { return u"https://imagens.lumora.teste"_s + caminho; }
    static apoio::Roteiro imagem(const QByteArray& corpo, const QByteArray& tipo = "image/png") {
        apoio::Roteiro r;
        r.tipo = tipo;
        r.corpo = corpo;
        return r;
    }
    static apoio::Roteiro para(const QByteArray& destino) {
        apoio::Roteiro r;
        r.status = 302;
        r.cabecalhos = {{"location", destino}};
        return r;
    }

    apoio::ServidorSimulado servidor;
    apoio::RetransmissorTls tls{servidor.porta()};
};

} // namespace

TEST_F(ImagemGerada, StoresAnHttpsImageUnderItsHashAndFollowsSafeRedirects) {
    servidor.roteirizar("GET", u"/a.webp"_s, imagem(png(), "image/webp; charset=binary"));
    servidor.roteirizar("GET", u"/volta"_s, para("/a.webp"));
    const auto guardada = baixar(em(u"/volta"_s));
    ASSERT_TRUE(guardada);
    EXPECT_EQ(guardada->mime, u"image/webp");
    EXPECT_EQ(guardada->tamanho, png().size());
    EXPECT_EQ(QFileInfo(guardada->path).dir().path(),
              casa_lumora::pastaLocalDaBiblioteca(u"imagens/geradas"_s));
    EXPECT_TRUE(guardada->path.endsWith(u".webp"));
    QFile f(guardada->path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), png());

    servidor.roteirizar("GET", u"/b.gif"_s, imagem(png(), "image/gif"));
    EXPECT_TRUE(baixar(em(u"/b.gif"_s)).value().path.endsWith(u".gif"));
    servidor.roteirizar("GET", u"/c"_s, imagem(png(), "image/avif"));
    EXPECT_TRUE(baixar(em(u"/c"_s)).value().path.endsWith(u".jpg"));
}

TEST_F(ImagemGerada, RefusesWhatTheStreamCouldAbuse) {
    definirResolucao({{u"interno.lumora.teste"_s, {QHostAddress(u"192.168.0.10"_s)}}});
    servidor.roteirizar("GET", u"/a.png"_s, imagem(png()));
    servidor.roteirizar("GET", u"/para-http"_s, para("http://imagens.lumora.teste/a.png"));
    servidor.roteirizar("GET", u"/para-loopback"_s, para("https://127.0.0.1/a.png"));
    servidor.roteirizar("GET", u"/para-privado"_s, para("https://interno.lumora.teste/a.png"));
    servidor.roteirizar("GET", u"/laco"_s, para("/laco"));
    servidor.roteirizar("GET", u"/texto"_s, imagem("<html>", "text/html"));
    servidor.roteirizar("GET", u"/vazia"_s, imagem({}));
    servidor.roteirizar("GET", u"/404"_s, [](const apoio::PedidoGravado&) {
        apoio::Roteiro r = imagem(png());
        r.status = 404;
        return r;
    });
    QByteArray limite = png();
    limite.append(QByteArray(imagem_compacta::limiteDaImagemGerada - limite.size(), '\0'));
    servidor.roteirizar("GET", u"/limite.png"_s, imagem(limite));
    servidor.roteirizar("GET", u"/grande.png"_s, imagem(limite + "x"));

    const QString recusadas[] = {
        u"http://imagens.lumora.teste/a.png"_s,
        u"https:///a.png"_s,
        u"ftp://imagens.lumora.teste/a.png"_s,
        u"https://interno.lumora.teste/a.png"_s,
        u"https://127.0.0.1/a.png"_s,
        em(u"/para-http"_s),
        em(u"/para-loopback"_s),
        em(u"/para-privado"_s),
        em(u"/laco"_s),
        em(u"/texto"_s),
        em(u"/vazia"_s),
        em(u"/404"_s),
        em(u"/grande.png"_s),
    };
    for (const QString& u : recusadas)
        EXPECT_FALSE(baixar(u)) << u.toStdString();
    EXPECT_TRUE(servidor.pedidosEm(u"/a.png"_s).isEmpty()) << "no redirect reached the image";
    EXPECT_EQ(servidor.pedidosEm(u"/laco"_s).size(), imagem_compacta::redirecionamentosDaImagemGerada + 1);
    EXPECT_EQ(baixar(em(u"/limite.png"_s)).value_or(imagem_compacta::ImagemGuardada{}).tamanho,
              imagem_compacta::limiteDaImagemGerada);
}

TEST(MidiasDaFerramenta, DeviceScreensStayInlineWithinTheBudget) {
    RespostaFerramenta r;
    r.nome = u"ver_aparelho"_s;
    r.rotulo = u"Viu a tela"_s;
    r.saida = u"ok"_s;
    for (int i = 0; i < 6; ++i)
        r.imagens << ImagemB64{png(4 + i, 4).toBase64(), u"image/png"_s};
    const QList<MidiaDaAcao> m = apoio::aguardar(midias_ferramenta::prepararMidiasDaFerramenta(r));
    ASSERT_EQ(m.size(), 5);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(m[i].fonte.startsWith(u"data:image/png;base64,"_s));
        EXPECT_TRUE(m[i].sensivel && m[i].efemera);
        EXPECT_EQ(m[i].nome, u"Viu a tela"_s);
    }
    // The two screens over the budget collapse into one placeholder.
    EXPECT_TRUE(m[4].fonte.isEmpty() && m[4].miniatura.isEmpty());
    EXPECT_TRUE(m[4].sensivel && m[4].efemera);
}

TEST(MidiasDaFerramenta, AJsonAnswerListsOnlyWebAndPrivateMediaAndCanMarkThemSensitive) {
    RespostaFerramenta r;
    r.nome = u"mcp__galeria__buscar"_s;
    r.rotulo = u"Buscou"_s;
    r.detalhe = uR"({"url":"HTTPS://Exemplo.com/Pagina"})"_s;
    r.saida =
        uR"({"midias":[{"fonte":"/etc/passwd"},{"fonte":"https://cdn.exemplo.com/a.png","miniatura":"/tmp/x.png"},
                             {"fonte":"file:///home/u/b.png"}]})"_s;
    QList<MidiaDaAcao> m = apoio::aguardar(midias_ferramenta::prepararMidiasDaFerramenta(r));
    ASSERT_EQ(m.size(), 1);
    EXPECT_EQ(m[0].fonte, u"https://cdn.exemplo.com/a.png"_s);
    EXPECT_EQ(m[0].miniatura, QString());
    EXPECT_FALSE(m[0].sensivel);

    // Marked sensitive: every medium is, and the result's own images stay inline.
    r.saida = uR"({"sensivel":true,"midias":[{"fonte":"https://cdn.exemplo.com/a.png"}]})"_s;
    r.imagens = {ImagemB64{png().toBase64(), u"image/png"_s}};
    m = apoio::aguardar(midias_ferramenta::prepararMidiasDaFerramenta(r));
    ASSERT_EQ(m.size(), 2);
    EXPECT_TRUE(m[0].sensivel);
    EXPECT_TRUE(m[1].fonte.startsWith(u"data:"_s));
    EXPECT_EQ(m[1].origem, u"https://exemplo.com/Pagina"_s);

    // An image of an ordinary result is kept as a file with its thumbnail, written once.
    RespostaFerramenta simples;
    simples.nome = u"ler_arquivo"_s;
    simples.rotulo = u"Olhou a.png"_s;
    simples.imagens = {ImagemB64{png(2000, 1000).toBase64(), u"image/png"_s}};
    m = apoio::aguardar(midias_ferramenta::prepararMidiasDaFerramenta(simples));
    ASSERT_EQ(m.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(m[0].fonte));
    EXPECT_TRUE(m[0].miniatura.endsWith(u"-mini.png"_s));
    EXPECT_EQ(QImage(m[0].miniatura).size(), QSize(160, 80));
    const QDateTime escrita = QFileInfo(m[0].miniatura).lastModified();
    const QList<MidiaDaAcao> deNovo = apoio::aguardar(midias_ferramenta::prepararMidiasDaFerramenta(simples));
    EXPECT_EQ(deNovo[0].miniatura, m[0].miniatura);
    EXPECT_EQ(QFileInfo(m[0].miniatura).lastModified(), escrita);
}
