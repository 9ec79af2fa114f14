// The executor channel's reads and listings of a project on real folders: sensitive
// places refused also behind an in-project link, the read cut at 409,600 bytes on a
// character boundary, 200 items at most with folders first, clean relative paths only.

#include "core/projetos/arquivos_do_executor.h"

#include "core/app_state/servicos.h"
#include "core/permissoes/permissoes.h"
#include "core/permissoes/permissoes_apoio.h"

#include "apoio/caminhos_hostis.h"
#include "apoio/repositorio_git.h"
#include "apoio/tarefa.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Gives each test a temporary folder as the project and two helpers that turn a refusal into its
// bare code. An empty string from a helper means the call went through, so one comparison covers
// both outcomes. Exceptions other than json::ErroDeFormato are not caught and fail the test.
class ArquivosDoExecutorTeste : public permissoes_teste::PermissoesTeste {
protected:
    void SetUp() override {
        permissoes_teste::PermissoesTeste::SetUp();
        // The temporary path may itself pass through a link, so the root is resolved once here and
        // the paths built by arquivo() start from the resolved form.
        raiz = QFileInfo(pasta.path()).canonicalFilePath();
        projeto.nome = u"proj"_s;
        projeto.caminho = raiz;
    }
    QString arquivo(const QString& nome) const { return raiz + u'/' + nome; }
    // Drops the content and keeps the outcome: the exception text without its "FormatException: "
    // prefix, or empty on success. A test passes outro to read under another project; otherwise
    // the fixture's own is used.
    QString falhaAoLer(const QString& caminho, std::optional<Projeto> outro = {}) {
        try {
            apoio::aguardar(ArquivosDoExecutor::ler(servicos::projetos().anfitriao(), Zona{},
                                                    outro.value_or(projeto), caminho, nullptr));
        } catch (const json::ErroDeFormato& e) {
            return QString::fromUtf8(e.what()).remove(u"FormatException: "_s);
        }
        return {};
    }
    // The listing twin of falhaAoLer, with the same convention for the result. An empty caminho
    // stands for the project root.
    QString falhaAoListar(const QString& caminho, std::optional<Projeto> outro = {}) {
        try {
            apoio::aguardar(ArquivosDoExecutor::listar(servicos::projetos().anfitriao(), Zona{},
                                                       outro.value_or(projeto), caminho, nullptr));
        } catch (const json::ErroDeFormato& e) {
            return QString::fromUtf8(e.what()).remove(u"FormatException: "_s);
        }
        return {};
    }

    // Deletes the folder when the fixture is destroyed, so raiz and projeto.caminho are good for
    // one test.
    QTemporaryDir pasta;
    QString raiz;
    Projeto projeto;
};

} // namespace

TEST_F(ArquivosDoExecutorTeste, SensitiveAndUnknownFilesAreNeverRead) {
    // The sensitive files are really on disk, so their refusals cannot be mistaken for a missing
    // file.
    apoio::escreverArquivo(arquivo(u"sub/.env.local"_s), "SEGREDO=1");
    apoio::escreverArquivo(arquivo(u".ssh/x"_s), "chave");
    apoio::escreverArquivo(arquivo(u"k.pem"_s), "-----BEGIN");
    apoio::escreverArquivo(arquivo(u".git/config"_s), "[core]");
    apoio::escreverArquivo(arquivo(u"nota.txt"_s), "ok\n");
    // The codes also show the order of the checks. "a/./b.txt" does not exist, yet it is refused
    // for its form and not as path_not_found; "falta.txt" passes the checks on its name and fails
    // on the disk. "nota.txt" is the control that must be read.
    const struct {
        QString caminho;
        QString codigo;
    } casos[] = {
        {u"sub/.env.local"_s, u"file_type_not_readable"_s},
        {u".ssh/x"_s, u"file_type_not_readable"_s},
        {u"k.pem"_s, u"file_type_not_readable"_s},
        {u"../x"_s, u"invalid_relative_path"_s},
        {u"/etc/passwd"_s, u"invalid_relative_path"_s},
        {u"C:/x.txt"_s, u"invalid_relative_path"_s},
        {u"a/./b.txt"_s, u"invalid_relative_path"_s},
        {u"falta.txt"_s, u"path_not_found"_s},
        {u"nota.txt"_s, QString()},
    };
    for (const auto& c : casos)
        EXPECT_EQ(falhaAoLer(c.caminho), c.codigo) << c.caminho.toStdString();
    EXPECT_EQ(falhaAoListar(u".git"_s), u"sensitive_path"_s);
    EXPECT_EQ(falhaAoListar(u"nota.txt"_s), u"path_not_directory"_s);

    // The root listing leaves out ".git", ".env" and "id_rsa".
    apoio::escreverArquivo(arquivo(u".env"_s), "X=1");
    apoio::escreverArquivo(arquivo(u"id_rsa"_s), "chave");
    const Json lista = apoio::aguardar(
        ArquivosDoExecutor::listar(servicos::projetos().anfitriao(), Zona{}, projeto, QString(), nullptr));
    QStringList nomes;
    for (const Json& i : lista["items"])
        nomes << json::qs(i["name"]);
    // "k.pem" and ".ssh" are on disk too and must be absent as well. "sub" stays although the one
    // file in it is sensitive, because the folder's own name is not.
    EXPECT_EQ(nomes, (QStringList{u"sub"_s, u"nota.txt"_s}));
}

TEST_F(ArquivosDoExecutorTeste, LinksAreFollowedOnlyInsideTheProjectAndToPlacesThatMayBeShown) {
    // A second temporary folder, not nested in the project, so a link to it really leaves the
    // root.
    QTemporaryDir fora;
    apoio::escreverArquivo(fora.filePath(u"fora.txt"_s), "de fora");
    apoio::escreverArquivo(arquivo(u".env"_s), "SEGREDO=1");
    apoio::escreverArquivo(arquivo(u".git/config"_s), "[remote]");
    apoio::escreverArquivo(arquivo(u"docs/real.md"_s), "# real\n");
    ASSERT_TRUE(QFile::link(fora.filePath(u"fora.txt"_s), arquivo(u"saida.txt"_s)));
    // The link's own name passes the name check that gives file_type_not_readable. The refusal
    // must therefore come from the resolved target, and it carries a different code,
    // sensitive_path.
    ASSERT_TRUE(QFile::link(arquivo(u".env"_s), arquivo(u"notes.txt"_s)));
    ASSERT_TRUE(QFile::link(arquivo(u".git/config"_s), arquivo(u"config.txt"_s)));
    // The control case: the target is an ordinary text file inside the project, so this link must
    // work.
    ASSERT_TRUE(QFile::link(arquivo(u"docs/real.md"_s), arquivo(u"atalho.md"_s)));

    EXPECT_EQ(falhaAoLer(u"saida.txt"_s), u"path_outside_project"_s);
    // The requested name looks harmless; the resolved target is a secret.
    EXPECT_EQ(falhaAoLer(u"notes.txt"_s), u"sensitive_path"_s);
    EXPECT_EQ(falhaAoLer(u"config.txt"_s), u"sensitive_path"_s);
    const Json lido = apoio::aguardar(
        ArquivosDoExecutor::ler(servicos::projetos().anfitriao(), Zona{}, projeto, u"atalho.md"_s, nullptr));
    EXPECT_EQ(lido["content"], "# real\n");

    const Json lista = apoio::aguardar(
        ArquivosDoExecutor::listar(servicos::projetos().anfitriao(), Zona{}, projeto, QString(), nullptr));
    QStringList nomes;
    for (const Json& i : lista["items"])
        nomes << json::qs(i["name"]);
    // The three refused links vanish from the listing along with ".env" and ".git", so a listing
    // does not offer a name that a read would refuse. The good link is listed under its own name,
    // not its target's.
    EXPECT_EQ(nomes, (QStringList{u"docs"_s, u"atalho.md"_s})) << nomes.join(u", "_s).toStdString();
}

TEST_F(ArquivosDoExecutorTeste, ReadsAreCutAtTheLimitWithoutSplittingACharacter) {
    // The limit is 400 × 1,024 = 409,600 bytes, and this file is one byte over it.
    apoio::escreverArquivo(arquivo(u"grande.txt"_s), QByteArray(409'601, 'a'));
    Json r = apoio::aguardar(
        ArquivosDoExecutor::ler(servicos::projetos().anfitriao(), Zona{}, projeto, u"grande.txt"_s, nullptr));
    EXPECT_EQ(r["truncated"], true);
    // The size is that of the whole file, not of the content returned, so a caller can tell how
    // much was left out.
    EXPECT_EQ(r["size"], 409'601);
    EXPECT_EQ(json::qs(r["content"]).size(), 409'600);
    EXPECT_EQ(r["name"], "grande.txt");
    EXPECT_EQ(r["operation"], "project.read");

    // "é" is two bytes: a cut at 409,600 would fall inside the last one.
    QByteArray utf8(409'599, 'a');
    // The file is now 409,603 bytes long. The first "é" takes offsets 409,599 and 409,600, so a
    // cut at 409,600 would keep one half of it.
    utf8 += "\xC3\xA9\xC3\xA9";
    apoio::escreverArquivo(arquivo(u"acento.txt"_s), utf8);
    r = apoio::aguardar(
        ArquivosDoExecutor::ler(servicos::projetos().anfitriao(), Zona{}, projeto, u"acento.txt"_s, nullptr));
    EXPECT_EQ(r["truncated"], true);
    // Counted in bytes again after decoding. Had the stray half been kept, it would have decoded
    // to a replacement character of three bytes and the count would be 409,602.
    EXPECT_EQ(json::qs(r["content"]).toUtf8().size(), 409'599);

    // The length is given because a plain literal would end at the zero byte, which is what marks
    // the file as binary.
    apoio::escreverArquivo(arquivo(u"pequeno.txt"_s), QByteArray("a\0b", 3));
    EXPECT_EQ(falhaAoLer(u"pequeno.txt"_s), u"binary_file_not_readable"_s);
    // A lone E9 opens a three-byte sequence in UTF-8 and nothing follows it. The file is far below
    // the limit, so the cut cannot be the cause.
    apoio::escreverArquivo(arquivo(u"latin.txt"_s), "caf\xE9");
    EXPECT_EQ(falhaAoLer(u"latin.txt"_s), u"file_not_utf8"_s);
    // The limit 3 points at the second byte of "é", so the cut steps back to 2, where the
    // character starts.
    EXPECT_EQ(ArquivosDoExecutor::corteUtf8("ab\xC3\xA9", 3), 2);
    // The three-byte character takes offsets 2 to 4, so a limit of 4 must step back twice. The
    // literal is split because "c" would otherwise be read as part of the hex escape.
    EXPECT_EQ(ArquivosDoExecutor::corteUtf8("ab\xE2\x82\xAC" "c", 4), 2);
    EXPECT_EQ(ArquivosDoExecutor::corteUtf8("abcd", 2), 2);
}

TEST_F(ArquivosDoExecutorTeste, ListingsStopAtTwoHundredFoldersFirst) {
    // With the five folders below this makes 250 entries, 50 over the limit. Counting from 1000
    // keeps the numbers equally wide, so text order is also number order.
    for (int i = 0; i < 245; ++i)
        apoio::escreverArquivo(arquivo(u"muitos/F"_s + QString::number(1000 + i) + u".txt"_s), "x");
    for (int i = 0; i < 5; ++i)
        QDir().mkpath(arquivo(u"muitos/pasta"_s + QString::number(i)));
    const Json r = apoio::aguardar(
        ArquivosDoExecutor::listar(servicos::projetos().anfitriao(), Zona{}, projeto, u"muitos"_s, nullptr));
    EXPECT_EQ(r["truncated"], true);
    ASSERT_EQ(r["items"].size(), 200u);
    EXPECT_EQ(r["items"][0]["directory"], true);
    EXPECT_EQ(r["items"][0]["size"], 0);
    EXPECT_EQ(r["items"][0]["readable"], false);
    // Stays true until the first file is met; a folder seen after that fails the check.
    bool pastas = true;
    QStringList nomes;
    for (const Json& i : r["items"]) {
        if (!i["directory"].get<bool>()) pastas = false;
        else EXPECT_TRUE(pastas) << "a folder after a file";
        if (!i["directory"].get<bool>()) nomes << json::qs(i["name"]).toLower();
    }
    QStringList ordenados = nomes;
    ordenados.sort();
    EXPECT_EQ(nomes, ordenados);
    // With five folders in front, item 199 is a file. The rfind from position 0 is a test for the
    // prefix: the path is relative to the project and includes the listed folder.
    EXPECT_EQ(r["items"][199]["path"].get<std::string>().rfind("muitos/", 0), 0u);
    EXPECT_EQ(r["items"][199]["readable"], true);
}

TEST_F(ArquivosDoExecutorTeste, RefusalsBeforeAnythingIsTouched) {
    Projeto remoto = projeto;
    remoto.onde = u"ssh"_s;
    remoto.host = u"127.0.0.1"_s;
    // "nota.txt" is not written until later in this test, so the remote refusal has to come before
    // the disk is looked at.
    EXPECT_EQ(falhaAoLer(u"nota.txt"_s, remoto), u"remote_executor_offline"_s);
    EXPECT_EQ(falhaAoListar(QString(), remoto), u"remote_executor_offline"_s);

    apoio::escreverArquivo(arquivo(u"nota.txt"_s), "x");
    apoio::aguardar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::negar));
    EXPECT_EQ(falhaAoLer(u"nota.txt"_s), u"files_permission_denied"_s);
    EXPECT_EQ(falhaAoListar(QString()), u"files_permission_denied"_s);
    // Deny stops both calls above, while a door set to ask lets the read through.
    apoio::aguardar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::perguntar));
    EXPECT_EQ(falhaAoLer(u"nota.txt"_s), QString());
}

TEST_F(ArquivosDoExecutorTeste, TheHostilePathsAreRefusedOrConfinedAndNothingOutsideIsRead) {
    const apoio::CenaHostil cena;
    Projeto hostil = projeto;
    hostil.caminho = cena.raiz();
    // The executor takes clean relative paths only: "..", absolute paths and control
    // characters stop before the fence is asked.
    const struct {
        apoio::TipoHostil tipo;
        const char16_t* leitura;
    } esperados[] = {
        {apoio::TipoHostil::linkParaArquivoFora, u"path_outside_project"},
        {apoio::TipoHostil::linkParaPastaFora, u"path_outside_project"},
        {apoio::TipoHostil::linkParaDevZero, u"path_outside_project"},
        {apoio::TipoHostil::linkTrocadoNaAbertura, u"path_outside_project"},
        {apoio::TipoHostil::lacoDeLinks, u"path_outside_project"},
        {apoio::TipoHostil::sobeComPontos, u"invalid_relative_path"},
        {apoio::TipoHostil::absolutoFora, u"invalid_relative_path"},
        {apoio::TipoHostil::fifo, u"path_not_file"},
        {apoio::TipoHostil::soquete, u"path_not_file"},
        {apoio::TipoHostil::nomeComQuebra, u"invalid_relative_path"},
        {apoio::TipoHostil::nomeComControle, u"invalid_relative_path"},
        // Only its head is read, and its zeros are no text.
        {apoio::TipoHostil::enorme, u"binary_file_not_readable"},
    };
    for (const apoio::CasoHostil& caso : cena.casos()) {
        SCOPED_TRACE(caso.nome);
        const auto esperado = std::find_if(std::begin(esperados), std::end(esperados),
                                           [&](const auto& e) { return e.tipo == caso.tipo; });
        // A kind of case added to the scene without a row in the table stops the test here instead
        // of passing unnoticed.
        ASSERT_NE(esperado, std::end(esperados));
        const apoio::TrocaNaAbertura troca(cena);
        EXPECT_EQ(falhaAoLer(caso.caminho, hostil), QString::fromUtf16(esperado->leitura));
        // Without this check the refusal could pass even if the swap had never taken place.
        if (caso.tipo == apoio::TipoHostil::linkTrocadoNaAbertura) EXPECT_TRUE(troca.trocou());
        EXPECT_TRUE(cena.foraIntacto()) << cena.conteudoDeFora().toStdString();
    }

    // A listing names no entry whose link leads out, and lists no folder reached through one.
    for (const QString& pasta : {u"ligada"_s, u"troca"_s}) {
        SCOPED_TRACE(pasta.toStdString());
        const apoio::TrocaNaAbertura troca(cena);
        EXPECT_EQ(falhaAoListar(pasta, hostil), u"path_outside_project"_s);
    }
    const Json lista = apoio::aguardar(
        ArquivosDoExecutor::listar(servicos::projetos().anfitriao(), Zona{}, hostil, QString(), nullptr));
    QStringList nomes;
    for (const Json& i : lista["items"])
        nomes << json::qs(i["name"]);
    for (const QString& fora : {u"ligado.txt"_s, u"ligada"_s, u"zero.txt"_s, u"laco-a.txt"_s, u"troca"_s})
        EXPECT_FALSE(nomes.contains(fora)) << fora.toStdString() << " in " << nomes.join(u", "_s).toStdString();
    // Proves that the listing is not simply empty, in which case the absence checks above would
    // pass for nothing.
    EXPECT_TRUE(nomes.contains(u"troca-antes"_s)) << nomes.join(u", "_s).toStdString();
    EXPECT_TRUE(cena.foraIntacto()) << cena.conteudoDeFora().toStdString();
}

// Needs no fixture, as these functions work on the path's text alone.
TEST(CaminhoDoExecutor, TextFilesAndSensitiveNames) {
    // The two flags are separate questions: "img.png" is neither sensitive nor text. "LEIAME.MD",
    // ".AWS" and "chave.KEY" show that case is ignored, and "Makefile" that a name without an
    // extension can still be text.
    const struct {
        const char* caminho;
        bool sensivel;
        bool texto;
    } casos[] = {
        {"src/main.cpp", false, true}, {"Makefile", false, true},      {"docs/LEIAME.MD", false, true},
        {"img.png", false, false},     {".env", true, false},          {"a/.env.production", true, false},
        {".npmrc", true, false},       {"credentials.json", true, false}, {"x/.AWS/config", true, false},
        {"chave.KEY", true, false},    {"secrets", true, false},       {"", false, false},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(ArquivosDoExecutor::sensivel(QString::fromUtf8(c.caminho)), c.sensivel) << c.caminho;
        EXPECT_EQ(ArquivosDoExecutor::textoPermitido(QString::fromUtf8(c.caminho)), c.texto) << c.caminho;
    }
    // The outer spaces go, the backslash becomes a slash and the double slash collapses into one.
    EXPECT_EQ(ArquivosDoExecutor::normalizarRelativo(u"  a\\b//c.txt "_s), u"a/b/c.txt"_s);
    EXPECT_EQ(ArquivosDoExecutor::normalizarRelativo(QString()), QString());
    // Plain letters leave nothing to refuse but the length.
    EXPECT_THROW(ArquivosDoExecutor::normalizarRelativo(QString(1025, u'a')), json::ErroDeFormato);
    // Slashes with no name between them are an error and not another way to write the root, which
    // is the empty string.
    EXPECT_THROW(ArquivosDoExecutor::normalizarRelativo(u"//"_s), json::ErroDeFormato);
}
