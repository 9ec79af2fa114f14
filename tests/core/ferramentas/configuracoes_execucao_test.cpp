// A project's run configurations from its own run file and the editor files, read from a real
// folder: comments and trailing commas, quoting for the shell, launch entries by runtime,
// the first of equal entries and the limits.

#include "core/ferramentas/configuracoes_execucao.h"

#include "apoio/tarefa.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using C = ConfiguracoesExecucaoProjeto;

namespace {

// Builds small projects in a temporary folder and compares the list that C::descobrir makes from
// them; the pure test calls the comment, quoting and launch helpers directly. escrever puts a file
// in place and descobrir then reads the run file, the tasks and the launch entries in that order,
// which also decides who wins between equal entries and who is cut by the limit. Nothing is kept
// between two calls of descobrir in these tests, so a test can overwrite its files and ask again.
class ConfiguracoesDeExecucao : public ::testing::Test {
protected:
    // Creates the parent folders first, because opening a file does not create them. WriteOnly
    // truncates, so writing the same path again replaces the content. The file closes when f goes
    // out of scope, which puts the bytes on disk before descobrir reads. A failed ASSERT leaves
    // this helper, not the test that called it.
    void escrever(const QString& relativo, const QByteArray& bytes) {
        const QString caminho = pasta.filePath(relativo);
        QDir().mkpath(QFileInfo(caminho).path());
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QList<ConfiguracaoExecucaoProjeto> descobrir() { return apoio::aguardar(C::descobrir(pasta.path())); }

    // GoogleTest makes a new fixture for each test, so each one starts with an empty folder that
    // is removed afterwards.
    QTemporaryDir pasta;
};

} // namespace

// These checks touch no folder and use TEST, so they need a suite name different from the
// fixture's.
TEST(ConfiguracoesDeExecucaoPuras, CommentsAndTrailingCommasGoAndStringsStayWhole) {
    // The command holds // and escaped quotes inside a string: a stripper that did not follow
    // strings and escapes would cut it at http:. The comma after the only element must vanish too,
    // which the size of 1 confirms.
    const QString com = uR"({
  // the servers
  "configurations": [ /* first */ {"name": "web", "command": "curl http://x//y \"a\\\"//b\""}, ],
})"_s;
    const std::optional<Json> lido = json::tentarLer(C::semComentariosParaTeste(com));
    ASSERT_TRUE(lido);
    EXPECT_EQ(json::qs((*lido)["configurations"][0]["command"]), u"curl http://x//y \"a\\\"//b\""_s);
    EXPECT_EQ((*lido)["configurations"].size(), 1u);

    // Single quotes cannot be escaped inside single quotes, so the literal closes, adds the quote
    // between double quotes and opens again.
    EXPECT_EQ(C::literalParaTeste(u"it's"_s), u"'it'\"'\"'s'"_s);
    struct Caso {
        QString tipo, runtime, argumentos, comando, depurar;
    };
    // Program and arguments reach the launch helper already quoted; it joins them and does not
    // quote them a second time.
    const QString p = C::literalParaTeste(u"server.js"_s);
    // The runtime column shows three outcomes: empty uses the type's usual program, a plain path
    // is quoted and has no debug command, and one with a ${...} variable is ignored as if empty.
    // For go, the debug form keeps its closing -- even without arguments. An unknown type gives
    // two empty texts.
    const Caso casos[] = {
        {u"node"_s, {}, {}, u"node 'server.js'"_s, u"node inspect 'server.js'"_s},
        {u"pwa-node"_s, {}, u"'--port' '80'"_s, u"node 'server.js' '--port' '80'"_s,
         u"node inspect 'server.js' '--port' '80'"_s},
        {u"python"_s, {}, {}, u"python 'server.js'"_s, u"python -m pdb 'server.js'"_s},
        {u"dart"_s, {}, {}, u"dart run 'server.js'"_s, u"dart --enable-vm-service run 'server.js'"_s},
        {u"go"_s, {}, {}, u"go run 'server.js'"_s, u"dlv debug 'server.js' --"_s},
        {u"go"_s, {}, u"'-v'"_s, u"go run 'server.js' '-v'"_s, u"dlv debug 'server.js' -- '-v'"_s},
        {u"node"_s, u"/usr/bin/deno"_s, {}, u"'/usr/bin/deno' 'server.js'"_s, {}},
        {u"node"_s, u"${workspaceFolder}/bin/node"_s, {}, u"node 'server.js'"_s, u"node inspect 'server.js'"_s},
        {u"cppdbg"_s, {}, {}, {}, {}},
    };
    for (const Caso& c : casos) {
        // The helper takes program, arguments, runtime and type, a different order from the fields
        // of Caso; they are all strings, so a swap would still compile.
        const auto [comando, depurar] = C::comandosLaunchParaTeste(p, c.argumentos, c.runtime, c.tipo);
        EXPECT_EQ(comando, c.comando) << c.tipo.toStdString();
        EXPECT_EQ(depurar, c.depurar) << c.tipo.toStdString();
    }
    // Same dart type, other program: lib/main.dart leads to flutter, while server.js above led to
    // dart run.
    const auto [flutter, flutterDebug] =
        C::comandosLaunchParaTeste(C::literalParaTeste(u"lib/main.dart"_s), {}, {}, u"dart"_s);
    EXPECT_EQ(flutter, u"flutter run -t 'lib/main.dart'"_s);
    EXPECT_EQ(flutterDebug, u"flutter run --debug -t 'lib/main.dart'"_s);
}

TEST_F(ConfiguracoesDeExecucao, TheThreeFilesMakeOneListWhereTheRunFileWins) {
    // Names and commands are trimmed. An entry without a name or command is dropped, and so is one
    // that is not an object.
    escrever(u".lumora/run.json"_s, R"({
      // ours
      "configurations": [
        {"name": " Servidor ", "command": " npm run dev ", "debugCommand": "node --inspect x.js"},
        {"name": "", "command": "sem nome"},
        {"name": "sem comando"},
        "não é objeto",
      ],
    })");
    // The first task equals the run file's entry once that is trimmed, so it disappears. A task
    // without label takes its name, and failing that its command. The command stays as written
    // while each argument is quoted, and args that are not a list are ignored.
    escrever(u".vscode/tasks.json"_s, R"({"tasks": [
        {"label": "Servidor", "command": "npm run dev"},
        {"label": "dev", "command": "npm", "args": ["run", "dev"]},
        {"command": "echo", "args": ["it's here"]},
        {"name": "pelo nome", "command": "make"},
        {"label": "sem comando"},
        {"label": "args errados", "command": "ls", "args": "-l"}
    ]})");
    // An attach request, a program with a variable and an unknown type are dropped. A missing
    // request is accepted, and a missing name is replaced by the program.
    escrever(u".vscode/launch.json"_s, R"({"configurations": [
        {"name": "api", "type": "node", "request": "launch", "program": "server.js"},
        {"name": "anexar", "type": "node", "request": "attach", "program": "server.js"},
        {"name": "variável", "type": "node", "program": "${workspaceFolder}/a.js"},
        {"type": "python", "program": "main.py"},
        {"name": "desconhecido", "type": "cppdbg", "program": "a.out"},
        {"name": "deno", "type": "node", "program": "m.ts", "runtimeExecutable": "deno"}
    ]})");
    const QList<ConfiguracaoExecucaoProjeto> lista = descobrir();
    const QList<ConfiguracaoExecucaoProjeto> esperada{
        {u"Servidor"_s, u"npm run dev"_s, u"node --inspect x.js"_s, u".lumora/run.json"_s},
        {u"dev"_s, u"npm 'run' 'dev'"_s, {}, u".vscode/tasks.json"_s},
        {u"echo"_s, u"echo 'it'\"'\"'s here'"_s, {}, u".vscode/tasks.json"_s},
        {u"pelo nome"_s, u"make"_s, {}, u".vscode/tasks.json"_s},
        {u"args errados"_s, u"ls"_s, {}, u".vscode/tasks.json"_s},
        {u"api"_s, u"node 'server.js'"_s, u"node inspect 'server.js'"_s, u".vscode/launch.json"_s},
        {u"main.py"_s, u"python 'main.py'"_s, u"python -m pdb 'main.py'"_s, u".vscode/launch.json"_s},
        {u"deno"_s, u"'deno' 'm.ts'"_s, {}, u".vscode/launch.json"_s},
    };
    // Of 16 entries written, 8 remain: one from the run file, four tasks and three launch entries.
    // It is an ASSERT because the loop indexes both lists.
    ASSERT_EQ(lista.size(), esperada.size());
    for (qsizetype i = 0; i < lista.size(); ++i) {
        EXPECT_EQ(lista[i].name, esperada[i].name) << i;
        EXPECT_EQ(lista[i].command, esperada[i].command) << i;
        EXPECT_EQ(lista[i].debugCommand, esperada[i].debugCommand) << i;
        EXPECT_EQ(lista[i].origem, esperada[i].origem) << i;
    }
    // Debugging is offered when there is a debug command, which a task lacks.
    EXPECT_TRUE(lista[0].permiteDebug());
    EXPECT_FALSE(lista[1].permiteDebug());
}

TEST_F(ConfiguracoesDeExecucao, LimitsAndBrokenFilesContributeNothing) {
    // 100 valid configurations across the files: the first 80.
    Json lumora = Json::array(), tarefas = Json::array();
    // The 60 run entries all fit, and the 40 tasks fill the 20 places left, so the last one is
    // t19.
    for (int i = 0; i < 60; ++i)
        lumora.push_back(Json{{"name", "r" + std::to_string(i)}, {"command", "echo " + std::to_string(i)}});
    for (int i = 0; i < 40; ++i)
        tarefas.push_back(Json{{"label", "t" + std::to_string(i)}, {"command", "true"}});
    // A command of 4,001 characters and one with a NUL are dropped before counting.
    lumora.insert(lumora.begin(), Json{{"name", "longo"}, {"command", std::string(4001, 'x')}});
    // The length is given because a string built from the bare literal would end at the NUL. Both
    // bad entries go to the front, where counting them would push out t18 and t19.
    lumora.insert(lumora.begin(), Json{{"name", "nulo"}, {"command", std::string("a\0b", 3)}});
    escrever(u".lumora/run.json"_s, json::bytes(Json{{"configurations", lumora}}));
    escrever(u".vscode/tasks.json"_s, json::bytes(Json{{"tasks", tarefas}}));
    // 300 KB of valid JSON is too large to read.
    QByteArray grande = R"({"configurations": [{"name": "x", "type": "node", "program": "a.js"}], "pad": ")";
    grande += QByteArray(300 * 1024, 'p') + "\"}";
    escrever(u".vscode/launch.json"_s, grande);
    const QList<ConfiguracaoExecucaoProjeto> lista = descobrir();
    ASSERT_EQ(lista.size(), 80);
    EXPECT_EQ(lista.first().name, u"r0"_s);
    EXPECT_EQ(lista.last().name, u"t19"_s);

    // Broken, non-object or non-UTF-8 files give nothing; the rest still reads.
    escrever(u".lumora/run.json"_s, "{ quebrado");
    // Valid JSON, but its root is an array and not the object that is expected.
    escrever(u".vscode/tasks.json"_s, "[1, 2]");
    // The byte 0xff cannot occur in UTF-8, so the whole file is discarded although its structure
    // is right.
    escrever(u".vscode/launch.json"_s, "{\"configurations\": [{\"name\": \"\xff\", \"type\": \"go\", \"program\": \"m.go\"}]}");
    EXPECT_TRUE(descobrir().isEmpty());
    EXPECT_FALSE(C::jsonParaTeste(pasta.filePath(u"nao/existe.json"_s)));
}
