// Generated media at the end of an answer: the image downloaded over https into the
// library, attached and bound to the action that made it; media the server names; the
// model a vendor client really ran.

#include "apoio/retransmissor_tls.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/turno/midias_geradas.h"
#include "core/avisos/imagem_publica_aviso.h"
#include "core/ferramentas/midias_geradas.h"
#include "core/projetos/casa_lumora.h"
#include "runtime_oficial/runtime_oficial.h"

#include <QBuffer>
#include <QDir>
#include <QImage>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// The 300x150 size matters: the preview test expects the same 2:1 shape at 160x80.
QByteArray png() {
    QImage img(300, 150, QImage::Format_ARGB32);
    img.fill(Qt::green);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

RespostaFerramenta resultado(const QString& nome, const QString& id, QList<MidiaDaAcao> midias = {}) {
    RespostaFerramenta r;
    r.nome = nome;
    r.id = id;
    r.ok = true;
    r.rotulo = nome;
    r.midias = std::move(midias);
    return r;
}

AcaoDaIa acao(const QString& ferramenta, QList<MidiaDaAcao> midias = {}) {
    AcaoDaIa::Campos c;
    c.ferramenta = ferramenta;
    c.rotulo = ferramenta;
    c.ok = true;
    c.midias = std::move(midias);
    return AcaoDaIa(c);
}

// Sets nothing but the source, the one field the server-named media test varies.
MidiaDaAcao midia(const QString& fonte) {
    MidiaDaAcao m;
    m.fonte = fonte;
    return m;
}

// A turn of the signed-in owner, with the image host "imagens.lumora.teste" resolving to
// a public address whose checked socket reaches the local HTTPS stand-in.
class MidiasDaResposta : public TurnoDoDono {
public:
    // The resolver gives the same public address for any host name, so the address check passes
    // while the connection goes to the local relay. One path is scripted, "/gerada.png".
    void SetUp() override {
        TurnoDoDono::SetUp();
        ImagensPublicasDosAvisos::definirRedeParaTeste(
            tls.rede([](const QString&) { return QList<QHostAddress>{QHostAddress(u"93.184.216.34"_s)}; }));
        apoio::Roteiro r;
        r.tipo = "image/png";
        r.corpo = png();
        imagens.roteirizar("GET", u"/gerada.png"_s, r);
    }
    // The network override is static and would outlive this fixture, so it is cleared while the
    // relay it points to still exists.
    void TearDown() override {
        ImagensPublicasDosAvisos::definirRedeParaTeste({});
        TurnoDoDono::TearDown();
    }
    const QString url = u"https://imagens.lumora.teste/gerada.png"_s;
    // Must be declared before `tls`, which reads its port on construction. Members are destroyed
    // in reverse order, so the relay goes before the server behind it.
    apoio::ServidorSimulado imagens;
    apoio::RetransmissorTls tls{imagens.porta()};
};

} // namespace

TEST_F(MidiasDaResposta, AGeneratedImageIsAttachedAndBoundToItsAction) {
    // The same address is announced twice, first with a page link and then without one. The checks
    // below expect one download, one part, and the link of the first announcement kept as the
    // origin.
    transporte->passos = {
        evento(LlmEvent::acao(resultado(u"ler_arquivo"_s, u"c0"_s))),
        evento(LlmEvent::acao(resultado(u"gerar_imagem"_s, u"c1"_s))),
        evento(LlmEvent::delta(
            u"Aqui está:\n\n![gato](https://imagens.lumora.teste/gerada.png)\n\n\n\nPronto."_s)),
        evento(LlmEvent::imagemDoServidor(QUrl(url), false, QUrl(u"https://lumora.teste/abrir/1"_s), false)),
        evento(LlmEvent::imagemDoServidor(QUrl(url), false, std::nullopt, false)),
        evento(LlmEvent::done(std::nullopt)),
    };
    const auto m = rodar(nova(u"c"_s), u"desenhe um gato"_s);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->status, u"completed");
    ASSERT_EQ(imagens.pedidosEm(u"/gerada.png"_s).size(), 1) << "two announcements, one medium";

    QStringList tipos;
    std::optional<ContentPart> imagem;
    QString texto;
    for (const ContentPart& p : m->parts) {
        tipos << p.type();
        if (p.type() == u"image") imagem = p;
        if (p.type() == u"text") texto = p.text().value_or(QString());
    }
    EXPECT_EQ(tipos, (QStringList{u"text"_s, u"image"_s}));
    // Taking the image link out leaves two line breaks before it and four after it, six in a row;
    // they must shrink to a single blank line.
    EXPECT_EQ(texto, u"Aqui está:\n\nPronto.");
    ASSERT_TRUE(imagem);
    // The part keeps the remote address as its source although the file is now local. That address
    // is what ties the part to the announced medium when it is bound to an action.
    EXPECT_EQ(imagem->fonte(), url);
    EXPECT_EQ(imagem->mime(), u"image/png");
    EXPECT_EQ(imagem->storage(), u"local");
    const QString caminho = imagem->path().value_or(QString());
    EXPECT_TRUE(caminho.startsWith(casa_lumora::pastaLocalDaBiblioteca(u"imagens/geradas"_s)))
        << caminho.toStdString();

    // The file-reading action stays without media: the binding looks for a tool that makes images,
    // not for the first action of the turn.
    ASSERT_EQ(m->acoes.size(), 2);
    EXPECT_TRUE(m->acoes[0].midias().isEmpty());
    ASSERT_EQ(m->acoes[1].midias().size(), 1);
    const MidiaDaAcao& vinculada = m->acoes[1].midias()[0];
    EXPECT_EQ(vinculada.fonte, caminho);
    EXPECT_TRUE(vinculada.miniatura.endsWith(u"-mini.png"));
    // 300x150 scaled to a width of 160 gives 160 * 150 / 300 = 80 for the height.
    EXPECT_EQ(QImage(vinculada.miniatura).size(), QSize(160, 80));
    EXPECT_EQ(vinculada.origem, u"https://lumora.teste/abrir/1");
    EXPECT_FALSE(vinculada.sensivel);
}

TEST_F(MidiasDaResposta, AnAnswerThatIsOnlyAnImageIsNotEmpty) {
    // The link is the whole text; once it leaves, the image alone is the answer.
    transporte->passos = {
        evento(LlmEvent::delta(u"![gato](https://imagens.lumora.teste/gerada.png)"_s)),
        evento(LlmEvent::imagemDoServidor(QUrl(url), false, std::nullopt, false)),
        evento(LlmEvent::done(std::nullopt)),
    };
    const auto m = rodar(nova(u"c"_s), u"desenhe um gato"_s);
    ASSERT_TRUE(m);
    // The turn must not fail for lack of text: the only delta was the link, and it is removed from
    // the answer.
    EXPECT_EQ(m->status, u"completed") << m->error.value_or(QString()).toStdString();
    QStringList tipos;
    for (const ContentPart& p : m->parts)
        tipos << p.type();
    EXPECT_TRUE(tipos.contains(u"image"_s)) << tipos.join(u',').toStdString();
}

TEST_F(MidiasDaResposta, SensitiveOrUnclaimedImagesAreNotDownloadedOrBound) {
    // Two image tools ran and two images are announced, the second marked sensitive by its last
    // argument. The first is downloaded and shown but has two possible makers; the second must not
    // even be requested.
    transporte->passos = {
        evento(LlmEvent::acao(resultado(u"gerar_imagem"_s, u"c1"_s))),
        evento(LlmEvent::acao(resultado(u"generate_image"_s, u"c2"_s))),
        evento(LlmEvent::delta(u"duas"_s)),
        evento(LlmEvent::imagemDoServidor(QUrl(url), false, std::nullopt, false)),
        evento(LlmEvent::imagemDoServidor(QUrl(u"https://imagens.lumora.teste/sensivel.png"_s), false,
                                          std::nullopt, true)),
        evento(LlmEvent::done(std::nullopt)),
    };
    const auto m = rodar(nova(u"c"_s), u"duas imagens"_s);
    ASSERT_TRUE(m);
    EXPECT_TRUE(imagens.pedidosEm(u"/sensivel.png"_s).isEmpty());
    int partesDeImagem = 0;
    // The comparison adds 0 or 1, which counts the image parts.
    for (const ContentPart& p : m->parts)
        partesDeImagem += p.type() == u"image";
    EXPECT_EQ(partesDeImagem, 1) << "the image stays visible as a part of the answer";
    for (const AcaoDaIa& a : m->acoes)
        EXPECT_TRUE(a.midias().isEmpty()) << "two image tools: the owner cannot be told";
}

TEST_F(MidiasDaResposta, APreviewOnlyForFilesUpToTwentyFiveMebibytes) {
    const QString pasta = casa_lumora::pastaLocalDaBiblioteca(u"imagens/geradas"_s);
    // Tries both sides of the limit: a file of exactly the maximum size still gets a preview, one
    // byte more does not.
    for (const qint64 tamanho :
         {midias_ferramenta::maiorImagemDaPrevia, midias_ferramenta::maiorImagemDaPrevia + 1}) {
        const QString caminho = QDir(pasta).filePath(QString::number(tamanho) + u".png"_s);
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray bytes = png();
        // Zeros after the end of the PNG data bring the file to the exact size without touching
        // the picture, so size alone separates the two cases.
        bytes.append(QByteArray(tamanho - bytes.size(), '\0'));
        f.write(bytes);
        // Closed before the binding runs, so that the buffered bytes are on disk and the size read
        // there is the full one.
        f.close();

        auto m = std::make_shared<Message>(u"m"_s, u"c"_s, u"assistant"_s, QList<ContentPart>{}, 1, 1);
        models::OpcoesDaImagem opcoes;
        // The address is the join key: it appears in the part, in the list of generated media and
        // in the map of origins, and the three must agree for the medium to be bound.
        opcoes.fonte = url;
        m->parts = {ContentPart::text(u"x"_s), ContentPart::image(u"image/png"_s, caminho, opcoes)};
        // The "mcp__" prefix must not hide that this is an image tool.
        m->acoes = {acao(u"mcp__gerar_imagem"_s)};
        // Called directly, without a turn. It changes the shared message in place, so it has to
        // finish before the actions are read.
        aguardar(app_state::vincularMidiasGeradasAsAcoes(
            m, {MidiaGerada{false, url}}, {{url, OrigemDaMidia{false, u"https://o.teste"_s}}}));
        // Both sizes are bound with source and origin; the limit takes away the preview, not the
        // medium.
        ASSERT_EQ(m->acoes[0].midias().size(), 1);
        const MidiaDaAcao& v = m->acoes[0].midias()[0];
        EXPECT_EQ(v.fonte, caminho);
        EXPECT_EQ(v.origem, u"https://o.teste");
        if (tamanho == midias_ferramenta::maiorImagemDaPrevia)
            EXPECT_TRUE(v.miniatura.endsWith(u"-mini.png")) << tamanho;
        else
            EXPECT_TRUE(v.miniatura.isEmpty()) << tamanho;
    }

    // A sensitive medium gets no preview and keeps the attached file as its source; a 3D
    // preview goes to the 3D tool.
    auto m = std::make_shared<Message>(u"m"_s, u"c"_s, u"assistant"_s, QList<ContentPart>{}, 1, 1);
    models::OpcoesDaImagem opcoes;
    opcoes.fonte = url;
    opcoes.sensitive = true;
    // This path is named but no file is written to it here, so the source expected below comes
    // from the part's path, not from the file's content.
    const QString caminho = QDir(pasta).filePath(u"s.png"_s);
    m->parts = {ContentPart::image(u"image/png"_s, caminho, opcoes)};
    // Both tools are present so that the choice between them shows: the first must stay empty and
    // the second must receive the medium.
    m->acoes = {acao(u"gerar_imagem"_s), acao(u"gerar_3d"_s)};
    aguardar(app_state::vincularMidiasGeradasAsAcoes(m, {MidiaGerada{false, url}},
                                                     {{url, OrigemDaMidia{true, {}}}}));
    EXPECT_TRUE(m->acoes[0].midias().isEmpty());
    ASSERT_EQ(m->acoes[1].midias().size(), 1);
    EXPECT_EQ(m->acoes[1].midias()[0].fonte, caminho);
    EXPECT_TRUE(m->acoes[1].midias()[0].sensivel);
    EXPECT_TRUE(m->acoes[1].midias()[0].miniatura.isEmpty());
}

TEST_F(MidiasDaResposta, MediaNamedByTheServerCannotPointAtLocalFiles) {
    AcaoDaIa::Campos c;
    c.ferramenta = u"busca_web"_s;
    c.ok = true;
    c.id = u"r1"_s;
    // Four entries go in and one comes out: the plain path and the file address are dropped, and
    // the repeated https address is kept once.
    c.midias = {midia(u"/home/ana/.ssh/id_ed25519"_s), midia(u"file:///etc/shadow"_s),
                midia(u"https://cdn.lumora.teste/ok.png"_s), midia(u"https://cdn.lumora.teste/ok.png"_s)};
    transporte->passos = {
        evento(LlmEvent::delta(u"ok"_s)),
        evento(LlmEvent::metadadosRemotos({AcaoDaIa(c)}, 1200, {})),
        evento(LlmEvent::done(std::nullopt)),
    };
    const auto m = rodar(nova(u"c"_s), u"busque"_s);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->acoes.size(), 1);
    ASSERT_EQ(m->acoes[0].midias().size(), 1);
    EXPECT_EQ(m->acoes[0].midias()[0].fonte, u"https://cdn.lumora.teste/ok.png");
}

// Two model notices arrive. The first, trimmed of its spaces, is a dated form of the requested
// "modelo-a" and adds no action; the second names another model and adds one.
TEST_F(MidiasDaResposta, AModelSwitchedByTheClientIsRecordedOnce) {
    transporte->passos = {
        evento(LlmEvent::delta(u"ok"_s)),
        evento(LlmEvent::modeloReal(u"  modelo-a-20250101 "_s)),
        evento(LlmEvent::modeloReal(u"outro-modelo"_s)),
        evento(LlmEvent::done(std::nullopt)),
    };
    const auto m = rodar(nova(u"c"_s), u"oi"_s);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->model, u"outro-modelo");
    ASSERT_EQ(m->acoes.size(), 1) << "the dated form of the requested model is not a switch";
    EXPECT_EQ(m->acoes[0].ferramenta(), u"modelo_trocado");
    EXPECT_EQ(m->acoes[0].rotulo(), u"Modelo trocado pelo cliente oficial");
    EXPECT_FALSE(m->acoes[0].ok());
    // The requested side shows the dated name, not "modelo-a": the first notice replaced the
    // recorded model, and the second was compared with that.
    EXPECT_EQ(m->acoes[0].detalhe(), u"pedido: modelo-a-20250101 · rodou: outro-modelo");
    EXPECT_EQ(m->acoes[0].aposTexto(), 0);
}

// The table fixes what counts as the same model. An empty name on either side or "Auto" as the
// request matches; case and outer spaces do not matter; a shorter name matches a longer form in
// both directions, as with "gpt-5" and "gpt-5-mini". In "claude-haiku-4.5[1m]" the bracketed
// suffix is ignored and the dot equals a dash, so it matches "claude-haiku-4-5-20251001".
// Different families, such as "opus" and "claude-sonnet-4", do not match.
TEST(ModeloRodouComoPedido, Matches) {
    struct Caso {
        const char* pedido;
        const char* rodou;
        bool igual;
    };
    const Caso casos[] = {
        {"", "qualquer", true},
        {"Auto", "gpt-5", true},
        {"gpt-5", "", true},
        {" GPT-5 ", "gpt-5", true},
        {"gpt-5", "gpt-5-mini", true},
        {"gpt-5-mini", "gpt-5", true},
        {"sonnet", "claude-sonnet-4-5-20250929", true},
        {"claude-opus", "claude-opus-4-1", true},
        {"opus", "claude-sonnet-4", false},
        {"claude-haiku-4.5[1m]", "claude-haiku-4-5-20251001", true},
        {"claude-sonnet-4.5", "claude-sonnet-4-5", true},
        {"gpt-5", "o3", false},
        {"modelo-a", "modelo-b", false},
    };
    // Both names are printed on failure, because the rows share a single expectation.
    for (const Caso& c : casos)
        EXPECT_EQ(
            runtime_oficial::modeloRodouComoPedido(QString::fromUtf8(c.pedido), QString::fromUtf8(c.rodou)),
            c.igual)
            << c.pedido << " / " << c.rodou;
}
