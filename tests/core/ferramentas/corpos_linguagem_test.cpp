// The language tools of a turn against real clangd: the definition's summary, the raw
// symbols, the rename written into the project, and the refusal for a project elsewhere.

#include "apoio/executor_de_teste.h"
#include "core/ferramentas/ferramentas.h"
#include "core/lsp/lsp.h"
#include "core/permissoes/permissoes_apoio.h"

#include "apoio/tarefa.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace permissoes_teste;

namespace {

using apoio::aguardar;

// Fixture that gives each test a small C++ project in a temporary folder and sends tool calls
// through the executor to clangd. The project has one function and one call to it, enough for a
// definition, a symbol list and a rename to have known positions. Tests rewrite main.cpp with
// escrever and read the file back from disk to judge a rename.
class CorposDeLinguagem : public PermissoesTeste {
protected:
    void SetUp() override {
        PermissoesTeste::SetUp();
        // The check comes before any other preparation. Both exits leave SetUp at once, and
        // GoogleTest then does not run the test's body.
        if (!Lsp::acharNoPathParaTeste(u"clangd"_s)) {
            // The full run installs clangd: there its absence is a failure, not a skip.
            if (qEnvironmentVariableIsSet("LUMORA_EXIGIR_CLANGD")) FAIL() << "clangd is not installed";
            GTEST_SKIP() << "clangd is not installed (scripts/deps installs it)";
        }
        apoio::reiniciarExecutorDeTeste();
        // Renaming writes into the project, so the file permission is granted up front and no
        // question interrupts the call.
        aguardar(p().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
        raiz = QFileInfo(pasta.path()).canonicalFilePath();
        // clangd reads its compiler flags from this file when a folder has no compilation
        // database.
        escrever(u"compile_flags.txt"_s, "-std=c++17\n");
        escrever(u"main.cpp"_s, "int dobro(int x) { return x * 2; }\n\nint main() { return dobro(2); }\n");
        projeto.nome = u"cpp"_s;
        projeto.caminho = raiz;
    }
    // An ASSERT macro needs a function that returns void, and it leaves this helper, not the test.
    // The file is flushed and closed when f goes out of scope.
    void escrever(const QString& relativo, const QByteArray& bytes) {
        QFile f(raiz + u'/' + relativo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    Acao executar(const QString& nome, const Json& argumentos) {
        OpcoesDaChamada o;
        o.projeto = projeto;
        return aguardar(apoio::executorDeTeste().executar(Zona{}, nome, argumentos, u"c1"_s, o));
    }

    QTemporaryDir pasta;
    QString raiz;
    Projeto projeto;
};

} // namespace

TEST_F(CorposDeLinguagem, DefinitionSymbolsAndRenameGoThroughTheServer) {
    Acao a = executar(u"linguagem_definicao"_s, Json{{"caminho", "main.cpp"}, {"linha", 3}, {"coluna", 21}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_TRUE(a.saida.startsWith(u"Definição (clangd):\nmain.cpp:1:5\n> 1 | int dobro(int x)"_s)) << a.saida.toStdString();
    EXPECT_EQ(a.rotulo, u"Achou definição em main.cpp"_s);
    EXPECT_EQ(a.detalhe, u"clangd"_s);

    a = executar(u"linguagem_simbolos"_s, Json{{"caminho", "main.cpp"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    const Json j = json::ler(a.saida);
    EXPECT_EQ(json::qs(j["servidor"]), u"clangd"_s);
    EXPECT_EQ(json::qs(j["operacao"]), u"simbolos"_s);
    EXPECT_TRUE(a.saida.contains(u"\"dobro\""_s)) << a.saida.toStdString();
    EXPECT_EQ(a.rotulo, u"Leu símbolos de main.cpp"_s);
    EXPECT_EQ(a.detalhe, u"clangd"_s);

    // The new name is trimmed before use. The definition and the call are on separate lines, so
    // two lines are replaced, which counts as 2 added and 2 removed.
    a = executar(u"linguagem_renomear"_s,
                 Json{{"caminho", "main.cpp"}, {"linha", 1}, {"coluna", 5}, {"novo_nome", " duplo "}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    QFile f(raiz + u"/main.cpp"_s);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("int duplo(int x) { return x * 2; }\n\nint main() { return duplo(2); }\n"));
    EXPECT_EQ(a.rotulo, u"Renomeou duplo em 1 arquivo(s)"_s);
    EXPECT_EQ(a.saida, u"Renomeação semântica aplicada em 1 arquivo(s) (+2 -2)."_s);
    EXPECT_EQ(a.detalhe, raiz + u"/main.cpp"_s);
    EXPECT_EQ(a.adicionadas, 2);
    EXPECT_EQ(a.removidas, 2);
    EXPECT_TRUE(a.diff.isEmpty());
}

// A file with a byte-order mark and Windows line breaks keeps both through a rename.
TEST_F(CorposDeLinguagem, ARenameKeepsTheFilesOwnFormat) {
    // The mark takes three bytes before "int", yet column 5 still finds the name, so it does not
    // count towards the column.
    escrever(u"main.cpp"_s,
             "\xEF\xBB\xBFint dobro(int x) { return x * 2; }\r\n\r\nint main() { return dobro(2); }\r\n");
    const Acao a =
        executar(u"linguagem_renomear"_s,
                 Json{{"caminho", "main.cpp"}, {"linha", 1}, {"coluna", 5}, {"novo_nome", "duplo"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    QFile f(raiz + u"/main.cpp"_s);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(
        f.readAll(),
        QByteArray(
            "\xEF\xBB\xBFint duplo(int x) { return x * 2; }\r\n\r\nint main() { return duplo(2); }\r\n"));
}

TEST_F(CorposDeLinguagem, ProjectsElsewhereAndBadPositionsAreRefused) {
    // A copy that keeps the local folder, which exists: the refusal must come from where the
    // project says it lives, not from a missing path.
    Projeto ssh = projeto;
    ssh.onde = u"ssh"_s;
    ssh.host = u"h"_s;
    OpcoesDaChamada o;
    o.projeto = ssh;
    Acao a = aguardar(apoio::executorDeTeste().executar(
        Zona{}, u"linguagem_definicao"_s, Json{{"caminho", "main.cpp"}, {"linha", 1}, {"coluna", 1}}, u"c1"_s,
        o));
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(
        a.saida.contains(u"A análise de linguagem precisa de um projeto local neste computador. Em projeto "
                         u"remoto, use o LSP do Desk/remote pareado."_s))
        << a.saida.toStdString();
    // The tools work in the project's working folder: one whose folder vanished says so
    // instead of asking the server about a folder that is not there.
    Projeto sumiu = projeto;
    sumiu.caminho = raiz + u"/sumiu"_s;
    o.projeto = sumiu;
    a = aguardar(apoio::executorDeTeste().executar(Zona{}, u"linguagem_simbolos"_s,
                                                   Json{{"caminho", "main.cpp"}}, u"c1"_s, o));
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.saida.contains(u"A pasta do projeto não existe mais: "_s + sumiu.caminho))
        << a.saida.toStdString();
    // A path of spaces is treated as no path and gets the message for a missing argument.
    a = executar(u"linguagem_simbolos"_s, Json{{"caminho", "  "}});
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.saida.contains(u"Informe o arquivo do projeto."_s)) << a.saida.toStdString();
    a = executar(u"linguagem_definicao"_s, Json{{"caminho", "../fora.cpp"}, {"linha", 1}, {"coluna", 1}});
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.saida.contains(u"Arquivo fora da pasta do projeto."_s)) << a.saida.toStdString();
}
