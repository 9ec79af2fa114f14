#include "core/fila_prompts/anexos.h"

#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/app_state.h"
#include "core/projetos/casa_lumora.h"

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
            AppState::instance(), ArquivoEscolhido::doCaminho(caminho), std::move(valido),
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
    EXPECT_EQ(txt.readAll(), "# Ata\nDecidimos tudo.\n");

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
    EXPECT_EQ(ilegivel.first().motivo(), u"não consegui abrir o arquivo"_s);
    EXPECT_EQ(avisos, QStringList{u"quebrado.pdf: não consegui abrir o arquivo"_s});
}

TEST_F(Anexos, AContextThatChangedLeavesNoFileBehind) {
    int chamadas = 0;
    // Valid before the copy, no longer once the text was read.
    const QList<ContentPart> partes =
        preparar(arquivo(u"tarde.txt"_s, "conteúdo"), false, [&] { return ++chamadas < 2; });
    EXPECT_TRUE(partes.isEmpty());
    EXPECT_EQ(chamadas, 2);
    EXPECT_TRUE(QDir(casa_lumora::pastaLocalDaBiblioteca(u"documentos"_s))
                    .entryList({u"*"_s}, QDir::Files)
                    .filter(u".txt"_s)
                    .isEmpty());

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
