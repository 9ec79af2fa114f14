#include "core/fila_prompts/anexos.h"

#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/app_state.h"
#include "core/projetos/casa_lumora.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct Anexos : ::testing::Test {
    void SetUp() override { apoio::abrirStoreDeTeste(); }
    QString arquivo(const QString& nome, const QByteArray& conteudo, qint64 tamanho = -1) {
        const QString caminho = QDir(pasta.path()).filePath(nome);
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
        if (tamanho >= 0) f.resize(tamanho);
        return caminho;
    }
    QList<ContentPart> preparar(const QString& caminho, bool soDocumento = false,
                                std::function<bool()> valido = {}, QStringList* avisos = nullptr) {
        return apoio::aguardar(anexos::prepararEscolhido(
            ArquivoEscolhido::doCaminho(caminho), std::move(valido),
            [avisos](QString t) {
                if (avisos) *avisos << t;
            },
            [](QString) {}, soDocumento));
    }
    static QString recusa(const std::function<void()>& f) {
        try {
            f();
        } catch (const AnexoRecusado& r) {
            return r.mensagem();
        }
        return {};
    }
    QTemporaryDir pasta;
};

} // namespace

TEST_F(Anexos, AnImageBecomesACompactedJpegInTheLibrary) {
    QImage png(400, 300, QImage::Format_ARGB32);
    png.fill(Qt::transparent);
    const QString caminho = QDir(pasta.path()).filePath(u"Tela.PNG"_s);
    ASSERT_TRUE(png.save(caminho));
    const QList<ContentPart> partes = preparar(caminho);
    ASSERT_EQ(partes.size(), 1);
    const ContentPart& p = partes.first();
    EXPECT_EQ(p.type(), u"image"_s);
    EXPECT_EQ(p.mime(), u"image/jpeg"_s);
    EXPECT_EQ(p.storage(), u"local"_s);
    EXPECT_FALSE(p.sensitive());
    EXPECT_TRUE(casa_lumora::dentroDaBiblioteca(*p.path()));
    EXPECT_TRUE(p.path()->contains(u"/imagens/"_s));
    const QImage lida(*p.path());
    ASSERT_FALSE(lida.isNull());
    EXPECT_EQ(lida.size(), QSize(400, 300));
    // Transparency turned white, not black.
    EXPECT_EQ(lida.pixelColor(10, 10).lightness(), 255);
}

TEST_F(Anexos, APhotoComesOutUprightAndWithinTheLibrarySize) {
    // A phone photo: 200x100 pixels stored, with an EXIF orientation "rotate 90" (6).
    QImage deitada(200, 100, QImage::Format_RGB32);
    deitada.fill(Qt::red);
    QByteArray jpeg;
    {
        QBuffer b(&jpeg);
        ASSERT_TRUE(b.open(QIODevice::WriteOnly));
        ASSERT_TRUE(deitada.save(&b, "JPEG"));
    }
    const QByteArray exif = QByteArray::fromHex("ffe10022" "457869660000" "4d4d002a00000008"
                                                "0001" "011200030000000100060000" "00000000");
    jpeg.insert(2, exif);
    const QString foto = arquivo(u"foto.jpg"_s, jpeg);
    const QList<ContentPart> partes = preparar(foto);
    ASSERT_EQ(partes.size(), 1);
    EXPECT_EQ(QImage(*partes.first().path()).size(), QSize(100, 200));

    // A large picture is brought down to the library's 1,920 pixels.
    QImage grande(4000, 1000, QImage::Format_RGB32);
    grande.fill(Qt::blue);
    const QString caminho = QDir(pasta.path()).filePath(u"grande.png"_s);
    ASSERT_TRUE(grande.save(caminho));
    const QList<ContentPart> reduzida = preparar(caminho);
    ASSERT_EQ(reduzida.size(), 1);
    EXPECT_EQ(QImage(*reduzida.first().path()).width(), 1920);
}

TEST_F(Anexos, SomethingOtherThanAFileIsNotAttached) {
    // Links to a device under an attachable name: nothing to size, possibly no end.
    for (const QString& nome : {u"a.txt"_s, u"b.jpg"_s}) {
        const QString link = QDir(pasta.path()).filePath(nome);
        ASSERT_TRUE(QFile::link(u"/dev/null"_s, link));
        EXPECT_EQ(recusa([&] { preparar(link); }), nome + u": tipo de arquivo não suportado."_s);
    }
}

TEST_F(Anexos, ADocumentIsCopiedWithItsTextBesideIt) {
    const QByteArray conteudo = "# Ata\nDecidimos tudo.\n";
    const QList<ContentPart> partes = preparar(arquivo(u"ata.md"_s, conteudo));
    ASSERT_EQ(partes.size(), 1);
    const ContentPart& d = partes.first();
    EXPECT_EQ(d.type(), u"doc"_s);
    EXPECT_EQ(d.nome(), u"ata.md"_s);
    EXPECT_EQ(d.tamanho(), conteudo.size());
    EXPECT_TRUE(d.lido());
    EXPECT_TRUE(d.path()->contains(u"/documentos/"_s));
    QFile txt(d.caminhoDoTexto());
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
    // The text is kept tidied: line ends and the white space around it trimmed.
    EXPECT_EQ(txt.readAll(), "# Ata\nDecidimos tudo.");

    // A png asked for as a document goes through the document road.
    const QList<ContentPart> comoDoc = preparar(arquivo(u"imagem.png"_s, "nao sou png"), true);
    ASSERT_EQ(comoDoc.size(), 1);
    EXPECT_EQ(comoDoc.first().type(), u"doc"_s);
    EXPECT_FALSE(comoDoc.first().lido());
}

TEST_F(Anexos, RefusalsCarryTheirSentenceAndAnUnreadableDocumentIsStillSent) {
    const QString grandeDoc = arquivo(u"grande.txt"_s, "x", 20'971'521);
    const QString grandeImg = arquivo(u"grande.jpg"_s, "x", 20'971'521);
    const QString noLimite = arquivo(u"limite.txt"_s, "x", 20'971'520);
    EXPECT_EQ(recusa([&] { preparar(grandeDoc); }), u"grande.txt: passa do teto de 20 MB."_s);
    EXPECT_EQ(recusa([&] { preparar(grandeImg); }), u"grande.jpg: passa do teto de 20 MB."_s);
    EXPECT_EQ(recusa([&] { preparar(arquivo(u"script.sh"_s, "echo")); }),
              u"script.sh: tipo de arquivo não suportado."_s);
    EXPECT_EQ(preparar(noLimite).size(), 1);

    QStringList avisos;
    const QList<ContentPart> ilegivel =
        preparar(arquivo(u"quebrado.pdf"_s, "%PDF-1.4 quebrado"), false, {}, &avisos);
    ASSERT_EQ(ilegivel.size(), 1);
    EXPECT_FALSE(ilegivel.first().lido());
    EXPECT_EQ(ilegivel.first().motivo(), u"não consegui abrir o miolo do arquivo"_s);
    EXPECT_EQ(avisos, QStringList{u"quebrado.pdf: não consegui abrir o miolo do arquivo"_s});
}

TEST_F(Anexos, AContextThatChangedLeavesNoFileBehind) {
    // The library is shared by the whole run: documents other cases attached stay there.
    const auto documentos = [] {
        return QDir(casa_lumora::pastaLocalDaBiblioteca(u"documentos"_s)).entryList(QDir::Files);
    };
    const QStringList antes = documentos();
    int chamadas = 0;
    // Valid before the copy, no longer once the text was read.
    const QList<ContentPart> partes =
        preparar(arquivo(u"tarde.txt"_s, "conteúdo"), false, [&] { return ++chamadas < 2; });
    EXPECT_TRUE(partes.isEmpty());
    EXPECT_EQ(chamadas, 2);
    EXPECT_EQ(documentos(), antes);

    // Parts that will never be sent take their library files with them, and nothing else.
    const QList<ContentPart> feitas = preparar(arquivo(u"descartar.txt"_s, "x"));
    const QString fora = arquivo(u"fora.txt"_s, "fica");
    ContentPart::Campos c;
    c.type = u"doc"_s;
    c.path = fora;
    anexos::descartarArquivos(feitas + QList<ContentPart>{ContentPart(c)});
    EXPECT_FALSE(QFile::exists(*feitas.first().path()));
    EXPECT_FALSE(QFile::exists(feitas.first().caminhoDoTexto()));
    EXPECT_TRUE(QFile::exists(fora));
}

// ---- Parts of a shared queue item

namespace {

QString falhaDaFila(const std::function<void()>& f) {
    try {
        f();
    } catch (const json::ErroDeFormato& e) {
        return QString::fromUtf8(e.what()).remove(u"FormatException: "_s);
    }
    return {};
}

struct AnexosDaFila : ::testing::Test {
    // Files are read from memory: path -> bytes.
    QHash<QString, QByteArray> discos;
    QList<std::tuple<int, QByteArray, QString>> escritas;

    QList<Json> empacotar(bool executor, QList<Json> partes) {
        anexos::LeitorDaFila ler = [this](QString caminho) -> QCoro::Task<QByteArray> {
            co_return discos.value(caminho);
        };
        return apoio::aguardar(anexos::prepararAnexosDaFila(ler, executor, partes));
    }
    QList<Json> abrir(bool executor, QList<Json> partes, QSet<QString> autorizadas = {}) {
        anexos::EscritorDaFila escrever = [this](int posicao, QByteArray bytes,
                                                 QString extensao) -> QCoro::Task<QString> {
            escritas.append({posicao, bytes, extensao});
            co_return u"/local/"_s + QString::number(posicao) + extensao;
        };
        std::function<bool(const Json&)> autorizado = [autorizadas](const Json& parte) {
            return autorizadas.contains(app_state::fingerprintDoAnexoDaFila(parte));
        };
        return apoio::aguardar(
            anexos::abrirAnexosDaFila(u"Use o computador executor ou envie uma cópia deste arquivo."_s,
                                      executor, escrever, partes, autorizado));
    }
    Json imagem(const QString& caminho, int tamanho) {
        discos.insert(caminho, QByteArray(tamanho, 'x'));
        return Json{{"type", "image"}, {"path", json::js(caminho)}, {"mime", "image/jpeg"}};
    }
};

TEST_F(AnexosDaFila, ForaDoExecutorOsArquivosViajamDentroAte180000Bytes) {
    const QList<Json> duas{imagem(u"/a.jpg"_s, 100'000), imagem(u"/b.jpg"_s, 100'000)};
    EXPECT_EQ(falhaDaFila([&] { empacotar(false, duas); }), u"queue_attachment_too_large"_s);

    const Json uma = imagem(u"/c.jpg"_s, 150'000);
    const QList<Json> prontas = empacotar(false, {uma, Json{{"type", "text"}, {"text", "oi"}}});
    ASSERT_EQ(prontas.size(), 2);
    EXPECT_FALSE(prontas[0].contains("path"));
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(prontas[0]["queue_bytes"].get<std::string>())),
              QByteArray(150'000, 'x'));
    EXPECT_EQ(prontas[1], (Json{{"type", "text"}, {"text", "oi"}}));
    EXPECT_TRUE(uma.contains("path")) << "the caller's part is not changed";

    EXPECT_EQ(falhaDaFila([&] {
                  empacotar(false, {Json{{"type", "arquivo_remoto"}, {"text", "https://x.y/a"}}});
              }),
              u"queue_remote_requires_local_approval"_s);
    EXPECT_EQ(falhaDaFila([&] {
                  empacotar(false, {Json{{"type", "image"}, {"cloud_id", QString(32, u'a').toStdString()}}});
              }),
              u"queue_attachment_unavailable"_s);

    // Opened on another device: the inline bytes become a local file there.
    Json comNome = prontas[0];
    comNome["nome"] = "foto.final.JPG";
    const QList<Json> abertas = abrir(false, {comNome});
    ASSERT_EQ(escritas.size(), 1);
    EXPECT_EQ(std::get<0>(escritas[0]), 0);
    EXPECT_EQ(std::get<1>(escritas[0]).size(), 150'000);
    EXPECT_EQ(std::get<2>(escritas[0]), u".JPG"_s);
    EXPECT_EQ(abertas[0]["path"], "/local/0.JPG");
    EXPECT_FALSE(abertas[0].contains("queue_bytes"));
}

TEST_F(AnexosDaFila, NoExecutorOCaminhoFicaPelaDigitalEOutrosAparelhosOApagam) {
    const Json propria = imagem(u"/meu/arquivo.png"_s, 10);
    const QList<Json> prontas = empacotar(true, {propria});
    ASSERT_EQ(prontas.size(), 1);
    EXPECT_EQ(prontas[0], propria) << "the executor's files stay where they are";
    const QString digital = app_state::fingerprintDoAnexoDaFila(prontas[0]);
    EXPECT_EQ(digital.size(), 64);

    EXPECT_EQ(abrir(true, prontas, {digital})[0]["path"], "/meu/arquivo.png");
    EXPECT_EQ(falhaDaFila([&] { abrir(true, prontas); }), u"queue_attachment_unavailable"_s);
    EXPECT_EQ(abrir(false, prontas)[0]["path"], "") << "a path of another device means nothing here";

    // A cloud-only image is never authorised on the executor.
    const Json soNaNuvem{{"type", "image"}, {"cloud_id", QString(32, u'b').toStdString()}};
    EXPECT_EQ(falhaDaFila([&] { abrir(true, {soNaNuvem}); }), u"queue_attachment_unavailable"_s);
}

TEST_F(AnexosDaFila, EnderecosIdsEExtensoesRecusados) {
    const QString remoto = u"https://exemplo.com/a.pdf"_s;
    const Json bom{{"type", "arquivo_remoto"}, {"text", json::utf8(remoto)}};
    EXPECT_EQ(abrir(true, {bom}, {app_state::fingerprintDoAnexoDaFila(bom)})[0], bom);
    EXPECT_EQ(falhaDaFila([&] { abrir(true, {bom}); }), u"queue_remote_requires_local_approval"_s);
    for (const char* url : {"ftp://exemplo.com/a", "https:///a", "https://eu:senha@exemplo.com/a", "nada"})
        EXPECT_EQ(falhaDaFila([&] {
                      abrir(true, {Json{{"type", "arquivo_remoto"}, {"text", url}}});
                  }),
                  u"queue_remote_url_invalid"_s)
            << url;
    EXPECT_EQ(abrir(false, {bom})[0],
              (Json{{"type", "arquivo_remoto"},
                    {"text", ""},
                    {"nome", "Use o computador executor ou envie uma cópia deste arquivo."}}));

    const QString hex31(31, u'a');
    for (const QString& nuvem : {QString(32, u'A'), hex31})
        EXPECT_EQ(falhaDaFila([&] {
                      abrir(false, {Json{{"type", "doc"}, {"cloud_id", json::utf8(nuvem)}}});
                  }),
                  u"queue_cloud_id_invalid"_s);
    EXPECT_EQ(abrir(false, {Json{{"type", "doc"}, {"cloud_id", ""}, {"path", "/x"}}})[0]["path"], "");
    const std::string video(32, 'c');
    EXPECT_EQ(falhaDaFila([&] {
                  abrir(false, {Json{{"type", "video_gerado"}, {"text", "curto"}}});
              }),
              u"queue_video_id_invalid"_s);
    EXPECT_EQ(falhaDaFila([&] {
                  abrir(
                      false,
                      {Json{{"type", "video_gerado"}, {"text", video}, {"motivo", R"({"cloud_id":"XYZ"})"}}});
              }),
              u"queue_cloud_id_invalid"_s);
    EXPECT_EQ(
        abrir(false, {Json{{"type", "video_gerado"}, {"text", video}, {"motivo", "não é json"}}}).size(), 1);

    struct Extensao {
        Json nome;
        QString esperada;
    };
    for (const Extensao& e : {Extensao{"planilha.final.xlsx", u".xlsx"_s},
                              Extensao{"sem_extensao", u".bin"_s}, Extensao{"a.abcdefghijk", u".bin"_s},
                              Extensao{"a.abcdefghij", u".abcdefghij"_s}, Extensao{Json(), u".bin"_s},
                              Extensao{"instalar.sh", u".bin"_s}, Extensao{"atalho.desktop", u".bin"_s}})
        EXPECT_EQ(anexos::extensaoDoAnexoDaFila(Json{{"nome", e.nome}}), e.esperada) << e.nome.dump();

    EXPECT_EQ(falhaDaFila([&] {
                  abrir(false, {Json{{"type", "doc"}, {"queue_bytes", std::string(240'001, 'A')}}});
              }),
              u"queue_attachment_too_large"_s);
}

TEST(DigitalDoAnexoDaFila, IgualQualquerQueSejaAOrdemDasChaves) {
    const Json a{{"type", "image"}, {"path", "/x"}, {"mime", "image/png"}};
    const Json b{{"mime", "image/png"}, {"type", "image"}, {"path", "/x"}};
    EXPECT_EQ(app_state::fingerprintDoAnexoDaFila(a), app_state::fingerprintDoAnexoDaFila(b));
    // SHA-256 of {"mime":"image/png","path":"/x","type":"image"}.
    EXPECT_EQ(
        app_state::fingerprintDoAnexoDaFila(a),
        QString::fromLatin1(QCryptographicHash::hash(R"({"mime":"image/png","path":"/x","type":"image"})",
                                                     QCryptographicHash::Sha256)
                                .toHex()));
    EXPECT_NE(app_state::fingerprintDoAnexoDaFila(a),
              app_state::fingerprintDoAnexoDaFila(Json{{"type", "image"}}));
}

} // namespace
