/*
 * Checks the search for GGUF models already on the computer, in the app's own folder, in those of
 * desktop runners and in a model store described by manifests. The fixture builds real folder
 * trees under a temporary root, runs the search and compares names, sizes and origins. Plain
 * folders are searched for files by name, while a store is read from its manifests to the blobs
 * they point at. Entries that cannot be used are left out of the result without an error.
 */
#include "ia_local/modelos_no_pc.h"

#include "apoio/tarefa.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

class ModelosNoPcPastas : public ::testing::Test {
protected:
    // Creates the parent folders as needed and returns the full path. The file is closed when f
    // goes out of scope, so the bytes are on disk before a search starts.
    QString escrever(const QString& relativo, const QByteArray& bytes) {
        const QString c = _raiz.filePath(relativo);
        QDir().mkpath(QFileInfo(c).absolutePath());
        QFile f(c);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile
        // in a function that returns one.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << relativo;
        f.write(bytes);
        return c;
    }
    QString pasta(const QString& relativo) {
        const QString c = _raiz.filePath(relativo);
        QDir().mkpath(c);
        return c;
    }
    QList<ModeloNoPc> procurar(const QString& modelos, PastasConhecidas pastas = {}) {
        return apoio::aguardar(procurarModelosNoPc(modelos, pastas));
    }
    QTemporaryDir _raiz;
};

// Reduces a result to its names, so that one comparison covers content, order and the absence of
// extra entries.
QStringList nomes(const QList<ModeloNoPc>& lista) {
    QStringList n;
    for (const auto& m : lista)
        n << m.nome;
    return n;
}

} // namespace

TEST(ModelosNoPc, Apelidos) {
    // The extension goes in either case, along with a part suffix such as -00001-of-00002, and a
    // run of unsupported characters becomes one hyphen. In My Model (v2) the closing bracket
    // leaves a hyphen at the end, which is kept. Slashes are replaced but dots stay, so the alias
    // holds no path separator.
    const struct {
        const char16_t* nome;
        const char16_t* apelido;
    } casos[] = {
        {u"Qwen3-30B-A3B-Q4_K_M-00001-of-00002.gguf", u"qwen3-30b-a3b-q4_k_m"},
        {u"My Model (v2).gguf", u"my-model-v2-"},
        {u"llama3.2:latest", u"llama3.2:latest"},
        {u".gguf", u"modelo-local"},
        {u"", u"modelo-local"},
        {u"a  --  b.GGUF", u"a-b"},
        {u"Modèle/../x.gguf", u"mod-le-..-x"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(modelos_no_pc::apelidoDe(QString::fromUtf16(c.nome)), QString::fromUtf16(c.apelido))
            << QString::fromUtf16(c.nome);
}

TEST(ModelosNoPc, PastasConhecidasDoAmbiente) {
    const auto p = PastasConhecidas::doAmbiente({{u"HOME"_s, u"/h"_s}, {u"OLLAMA_MODELS"_s, u"/o"_s}});
    // The folder named by the variable comes before the default one under the home folder, and
    // both are kept.
    EXPECT_EQ(p.ollama, (QStringList{u"/o"_s, u"/h/.ollama/models"_s}));
    EXPECT_EQ(p.lmStudio, (QStringList{u"/h/.lmstudio/models"_s, u"/h/.cache/lm-studio/models"_s}));
    EXPECT_EQ(modelos_no_pc::pastaPadrao(p.home), u"/h/LumoraIA/modelos"_s);
    // An empty store variable is ignored; without a home everything is relative.
    const auto semCasa = PastasConhecidas::doAmbiente({{u"OLLAMA_MODELS"_s, u""_s}});
    EXPECT_EQ(semCasa.ollama, QStringList{u".ollama/models"_s});
    EXPECT_EQ(modelos_no_pc::pastaPadrao(semCasa.home), u"LumoraIA/modelos"_s);
    // USERPROFILE gives the home folder when HOME is not set.
    EXPECT_EQ(PastasConhecidas::doAmbiente({{u"USERPROFILE"_s, u"/u"_s}}).home, u"/u"_s);
}

TEST_F(ModelosNoPcPastas, AchaArquivosGgufEJuntaAsPartes) {
    const QString modelos = pasta(u"modelos"_s);
    escrever(u"modelos/b/model.GGUF"_s, "GGUF1234");
    // A file with mmproj in its name is not offered as a model of its own.
    escrever(u"modelos/b/model-mmproj-f16.gguf"_s, "GGUF");
    escrever(u"modelos/leia.txt"_s, "x");
    // The three parts become one entry under the first part's name, with the sizes added: 10 + 20
    // + 30 = 60. Their bytes do not start with GGUF, so plain files are not judged by content
    // here.
    escrever(u"modelos/s/Big-00001-of-00003.gguf"_s, QByteArray(10, 'a'));
    escrever(u"modelos/s/Big-00002-of-00003.gguf"_s, QByteArray(20, 'a'));
    escrever(u"modelos/s/Big-00003-of-00003.gguf"_s, QByteArray(30, 'a'));
    // The third part is missing, so neither of the two present is listed.
    escrever(u"modelos/s/Meio-00001-of-00003.gguf"_s, "a");
    escrever(u"modelos/s/Meio-00002-of-00003.gguf"_s, "a");
    const auto lista = procurar(modelos);
    ASSERT_EQ(nomes(lista), (QStringList{u"Big-00001-of-00003.gguf"_s, u"model.GGUF"_s}));
    EXPECT_EQ(lista[0].caminho, modelos + u"/s/Big-00001-of-00003.gguf"_s);
    EXPECT_EQ(lista[0].tamanho, 60);
    EXPECT_EQ(lista[0].origem, OrigemDoModelo::lumora);
    EXPECT_EQ(lista[1].tamanho, 8);
}

TEST_F(ModelosNoPcPastas, LinksFifosEPastaRepetida) {
    const QString modelos = pasta(u"modelos"_s);
    escrever(u"modelos/ok.gguf"_s, "GGUF");
    const QString fora = escrever(u"fora/segredo.gguf"_s, "GGUF");
    escrever(u"fora/outro.gguf"_s, "GGUF");
    // Links are not followed, whether they lead to a file, a folder or a device. Reading /dev/zero
    // would never reach an end.
    ASSERT_TRUE(QFile::link(fora, modelos + u"/link.gguf"_s));
    ASSERT_TRUE(QFile::link(_raiz.filePath(u"fora"_s), modelos + u"/pasta-link"_s));
    ASSERT_TRUE(QFile::link(u"/dev/zero"_s, modelos + u"/zero.gguf"_s));
    // Opening a FIFO for reading normally blocks until something writes to it, so the search must
    // pass over it by type.
    ASSERT_EQ(::mkfifo(QFile::encodeName(modelos + u"/fila.gguf"_s).constData(), 0600), 0);
    PastasConhecidas p;
    // The same folder as a desktop runner's: listed once, as the app's own.
    p.lmStudio = {modelos + u"/./"_s, _raiz.filePath(u"nenhuma"_s)};
    const auto lista = procurar(modelos, p);
    ASSERT_EQ(nomes(lista), QStringList{u"ok.gguf"_s});
    EXPECT_EQ(lista[0].origem, OrigemDoModelo::lumora);
    // A folder that does not exist and an empty path both give an empty list, not a failure.
    EXPECT_TRUE(procurar(_raiz.filePath(u"nao-existe"_s)).isEmpty());
    EXPECT_TRUE(procurar(QString()).isEmpty());
}

TEST_F(ModelosNoPcPastas, LojaDeModelosComManifestos) {
    const QString loja = pasta(u"loja"_s);
    // The digest has 64 hex digits. Manifests write it after sha256 and a colon, while the blob's
    // file name has a hyphen there.
    const QByteArray digest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    // Four bytes of signature and 96 of filling make the size of 100 expected below.
    escrever(u"loja/blobs/sha256-"_s + QString::fromLatin1(digest), "GGUF" + QByteArray(96, 'x'));
    escrever(u"loja/blobs/sha256-aaaa"_s, "NOPE");
    // A licence layer comes first, so the model has to be found by its media type and not by its
    // position.
    const auto manifesto = [](const QByteArray& d,
                              const QByteArray& tipo = "application/vnd.ollama.image.model") -> QByteArray {
        return R"({"layers":[{"mediaType":"application/vnd.ollama.image.license","digest":"sha256:x"},{"mediaType":")" +
               tipo + R"(","digest":")" + d + R"("}]})";
    };
    // The last two parts of the path make the name: llama3.2/latest becomes llama3.2:latest.
    escrever(u"loja/manifests/registry.ollama.ai/library/llama3.2/latest"_s, manifesto("sha256:" + digest));
    // Skipped: a blob that is not GGUF, one that is missing, a digest that climbs out of the
    // store, a digest of another kind, no model layer, and no JSON at all.
    escrever(u"loja/manifests/r/l/naoGguf/latest"_s, manifesto("sha256:aaaa"));
    escrever(u"loja/manifests/r/l/sumiu/latest"_s, manifesto("sha256:bbbb"));
    // Starts with GGUF, so its content would not be what keeps it out.
    escrever(u"fora/sha256-x"_s, "GGUF");
    escrever(u"loja/manifests/r/l/escapa/latest"_s, manifesto("sha256:../../fora/sha256-x"));
    // The digits are those of the good blob, so only the kind of digest differs; in semModelo only
    // the media type does.
    escrever(u"loja/manifests/r/l/md5/latest"_s, manifesto("md5:" + digest));
    escrever(u"loja/manifests/r/l/semModelo/latest"_s, manifesto("sha256:" + digest, "application/other"));
    escrever(u"loja/manifests/r/l/lixo/latest"_s, "{{{");
    PastasConhecidas p;
    p.ollama = {loja};
    const auto lista = procurar(QString(), p);
    ASSERT_EQ(nomes(lista), QStringList{u"llama3.2:latest"_s});
    EXPECT_EQ(lista[0].origem, OrigemDoModelo::ollama);
    EXPECT_EQ(lista[0].tamanho, 100);
    EXPECT_EQ(lista[0].apelido(), u"llama3.2:latest"_s);
    EXPECT_TRUE(lista[0].caminho.endsWith(u"/blobs/sha256-"_s + QString::fromLatin1(digest)));
}

TEST_F(ModelosNoPcPastas, OrdemPorNomeSemCaixa) {
    const QString modelos = pasta(u"m"_s);
    // Written out of order, so the sorted result does not come from the order of creation. Empty
    // files are still listed.
    escrever(u"m/zeta.gguf"_s, "");
    escrever(u"m/Alfa.gguf"_s, "");
    escrever(u"m/beta.gguf"_s, "");
    EXPECT_EQ(nomes(procurar(modelos)), (QStringList{u"Alfa.gguf"_s, u"beta.gguf"_s, u"zeta.gguf"_s}));
}

// A scan lists a folder, then reads each size: what was removed or replaced in between is no
// model any more and leaves the list, never the scan, in error.
TEST_F(ModelosNoPcPastas, OQueSumiuDepoisDeListadoFicaDeFora) {
    const QString fica = escrever(u"modelos/fica.gguf"_s, "GGUF");
    // This part stays on disk while its second part goes, so the set is incomplete and the first
    // must not be listed alone.
    const QString primeiraParte = escrever(u"modelos/Partes-00001-of-00002.gguf"_s, "GGUF");
    const QStringList sumidos{
        escrever(u"modelos/sumiu.gguf"_s, "GGUF"),
        escrever(u"modelos/Partes-00002-of-00002.gguf"_s, "GGUF"),
        escrever(u"modelos/virou-pasta.gguf"_s, "GGUF"),
        escrever(u"modelos/pasta-que-sumiu/dentro.gguf"_s, "GGUF"),
        escrever(u"modelos/pasta-virou-arquivo/dentro.gguf"_s, "GGUF"),
    };
    QStringList listados{fica, primeiraParte};
    listados += sumidos;
    // Everything was listed; then these went.
    for (const QString& c : sumidos)
        ASSERT_TRUE(QFile::remove(c)) << c.toStdString();
    // The path exists again, but as a folder, so checking that it exists would not be enough.
    ASSERT_TRUE(QDir().mkdir(_raiz.filePath(u"modelos/virou-pasta.gguf"_s)));
    ASSERT_TRUE(QDir().rmdir(_raiz.filePath(u"modelos/pasta-que-sumiu"_s)));
    // rmdir removes only empty folders, so the files inside had to go first.
    ASSERT_TRUE(QDir().rmdir(_raiz.filePath(u"modelos/pasta-virou-arquivo"_s)));
    // The parent of dentro.gguf is now a plain file, so the lookup fails in another way than for a
    // missing folder.
    escrever(u"modelos/pasta-virou-arquivo"_s, "x");

    QList<ModeloNoPc> lista;
    // Handing over the old list directly recreates the moment between listing and reading without
    // depending on timing. Of the seven paths only fica.gguf is still a complete model.
    ASSERT_NO_THROW(lista = modelos_no_pc::modelosDosArquivos(listados, OrigemDoModelo::lmStudio));
    ASSERT_EQ(nomes(lista), QStringList{u"fica.gguf"_s});
    EXPECT_EQ(lista[0].tamanho, 4);
    EXPECT_EQ(lista[0].origem, OrigemDoModelo::lmStudio);
}
