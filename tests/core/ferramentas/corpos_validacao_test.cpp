// The validation tool: verifiers found from marker files (a table of projects), and real
// runs through the conversation's terminal with a fake "npm" that passes or fails.

#include "apoio/executor_de_teste.h"
#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/ferramentas/corpos_validacao.h"
#include "core/ferramentas/ferramentas.h"
#include "core/indice/inteligencia_projeto.h"
#include "core/permissoes/permissoes_apoio.h"
#include "core/tarefas/tarefas.h"
#include "core/terminal/resumo_de_testes.h"
#include "core/terminal/terminal.h"

#include "apoio/programas_falsos.h"
#include "apoio/repositorio_git.h"

#include <QHash>

using namespace Qt::StringLiterals;
using namespace permissoes_teste;

namespace {

// Runs the verifier detection on a map instead of a folder. The reader gives the mapped text for a
// known name and nullopt for an unknown one, so a marker with empty content still counts as
// present.
QStringList comandosDe(const QHash<QString, QString>& marcadores) {
    // A lambda coroutine reads its captures from the closure, not from its own frame, so ler has
    // to stay alive until aguardar below returns. The name is taken by value for the same reason:
    // the frame keeps its own copy.
    std::function<QCoro::Task<std::optional<QString>>(QString)> ler =
        [marcadores](QString nome) -> QCoro::Task<std::optional<QString>> {
        if (!marcadores.contains(nome)) co_return std::nullopt;
        co_return marcadores.value(nome);
    };
    return aguardar(ferramentas::comandosDeValidacaoParaTeste(ler));
}

// Runs validar_projeto on a temporary project whose npm is a shell script. The tests steer that
// script through falhar.txt and count its runs through falsos, so they see both what the tool
// reports and which commands really started.
class CorpoDeValidacao : public PermissoesTeste {
protected:
    void SetUp() override {
        PermissoesTeste::SetUp();
        aguardar(servicos::terminais().fecharTodos());
        apoio::reiniciarExecutorDeTeste();
        partes_da_raiz::refazerTarefas();
        // Local commands are allowed up front, so the results depend on the validation and not on
        // an answer to a permission question.
        aguardar(p().definir(Zona{}, Capacidade::terminalLocal, Permissao::permitir));
        caminhoOriginal = qgetenv("PATH");
        // The fake folder goes first, so its npm wins over an installed one. The rest of PATH
        // stays because the script itself calls grep.
        qputenv("PATH", falsos.pasta().toUtf8() + ':' + caminhoOriginal);
        // "npm run X" prints its script and fails for the scripts named in falhar.txt.
        falsos.criar(u"npm"_s, "echo \"rodou $2\"\ngrep -qx \"$2\" '" + falsos.pasta().toUtf8() +
                                   "/falhar.txt' && { echo \"falhou $2\"; exit 1; }\nexit 0");
        // The temporary path may pass through a symbolic link. The canonical form is what a test
        // later compares with the detail of the result.
        raiz = QFileInfo(pasta.path()).canonicalFilePath();
        projeto.nome = u"web"_s;
        projeto.caminho = raiz;
    }
    // PATH belongs to the whole process, so the saved value must return before another test runs.
    // Terminals are closed first, while the fake programs still exist.
    void TearDown() override {
        aguardar(servicos::terminais().fecharTodos());
        qputenv("PATH", caminhoOriginal);
        partes_da_raiz::refazerTarefas();
        apoio::reiniciarExecutorDeTeste();
        PermissoesTeste::TearDown();
    }
    Acao validar(const Json& argumentos) {
        OpcoesDaChamada o;
        o.projeto = projeto;
        return aguardar(
            apoio::executorDeTeste().executar(Zona{}, u"validar_projeto"_s, argumentos, u"c1"_s, o));
    }
    // grep -qx compares whole lines, so "test" fails the script test and no other. Tests that want
    // every script to pass write "nada": the file then exists, and grep has no missing file to
    // complain about.
    void falhar(const QByteArray& scripts) {
        apoio::escreverArquivo(falsos.pasta() + u"/falhar.txt"_s, scripts);
    }

    QTemporaryDir pasta;
    apoio::ProgramasFalsos falsos;
    QByteArray caminhoOriginal;
    QString raiz;
    Projeto projeto;
};

} // namespace

TEST(Validadores, MarkersGiveSortedVerifiers) {
    struct Caso {
        QHash<QString, QString> marcadores;
        QStringList esperados;
    };
    // The scripts test, build, lint and start come out as lint, test, build, and start is left
    // out. A package.json that is a list or broken gives no commands instead of an error. The key
    // "flutter:" alone on its line, spaces ignored, selects the flutter commands, while "flutter:
    // sdk" leaves the dart ones. Two Python markers yield one pytest command.
    const Caso casos[] = {
        {{{u"package.json"_s, uR"({"scripts": {"test": "x", "build": "y", "lint": "z", "start": "w"}})"_s}},
         {u"npm run lint"_s, u"npm run test"_s, u"npm run build"_s}},
        {{{u"package.json"_s, u"[1, 2]"_s}}, {}},
        {{{u"package.json"_s, u"{ quebrado"_s}}, {}},
        {{{u"pubspec.yaml"_s, u"name: app\n  flutter:  \n"_s}}, {u"flutter analyze"_s, u"flutter test"_s}},
        {{{u"pubspec.yaml"_s, u"name: app\nflutter: sdk\n"_s}}, {u"dart analyze"_s, u"dart test"_s}},
        {{{u"Cargo.toml"_s, u""_s}, {u"go.mod"_s, u""_s}},
         {u"cargo check"_s, u"cargo test"_s, u"go test ./..."_s}},
        {{{u"pyproject.toml"_s, u""_s}, {u"requirements.txt"_s, u""_s}}, {u"python -m pytest"_s}},
        {{{u"build.gradle.kts"_s, u""_s}, {u"pom.xml"_s, u""_s}, {u"composer.json"_s, u""_s}},
         {u"./gradlew test"_s, u"composer test"_s, u"mvn test"_s}},
        {{}, {}},
    };
    for (const Caso& caso : casos)
        EXPECT_EQ(comandosDe(caso.marcadores), caso.esperados)
            << caso.marcadores.keys().join(u',').toStdString();
    // Seven entries become six because make is repeated. Checks come first, then tests, then
    // builds, alphabetically within a group; make fits none of these groups and goes last,
    // although its name sorts before npm.
    EXPECT_EQ(
        ferramentas::ordenarValidadoresParaTeste({u"make"_s, u"npm run build"_s, u"cargo check"_s, u"make"_s,
                                                  u"npm run compile"_s, u"b test"_s, u"a test"_s}),
        (QStringList{u"cargo check"_s, u"a test"_s, u"b test"_s, u"npm run build"_s, u"npm run compile"_s,
                     u"make"_s}));
}

TEST_F(CorpoDeValidacao, QuickRunsTheFirstAndCompleteStopsAtTheFirstFailure) {
    apoio::escreverArquivo(raiz + u"/package.json"_s,
                           R"({"scripts": {"test": "t", "build": "b", "lint": "l"}})");
    falhar("nada\n");
    // Without "nivel" the quick run is used: lint ranks first, so it is the one command started,
    // although the file lists test first.
    Acao a = validar(Json::object());
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.rotulo, u"Projeto validado"_s);
    EXPECT_EQ(a.detalhe, u"npm run lint"_s);
    EXPECT_EQ(a.saida, u"$ npm run lint\nrodou lint"_s);
    EXPECT_EQ(falsos.vezes(u"npm"_s), 1);

    a = validar(Json{{"nivel", "completo"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.detalhe, u"npm run lint && npm run test && npm run build"_s);
    // The counter adds up over the whole test: one quick run plus three complete ones.
    EXPECT_EQ(falsos.vezes(u"npm"_s), 4);

    // lint passes and test exits with 1, so two more runs bring the counter from 4 to 6. The label
    // and detail name just the failing command, while the output keeps the earlier block too,
    // separated by a blank line.
    falhar("test\n");
    a = validar(Json{{"nivel", "completo"}});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.rotulo, u"Falhou validação: npm run test"_s);
    EXPECT_EQ(a.detalhe, u"npm run test"_s);
    EXPECT_EQ(a.saida, u"$ npm run lint\nrodou lint\n\n$ npm run test\nrodou test\nfalhou test"_s);
    EXPECT_EQ(falsos.vezes(u"npm"_s), 6); // build never ran
}

TEST_F(CorpoDeValidacao, NoMarkersAndNoProject) {
    Acao a = validar(Json::object());
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.rotulo, u"Nenhum validador encontrado"_s);
    EXPECT_EQ(a.saida,
              u"O projeto não declara um teste, lint, análise ou build conhecido. Use linguagem_diagnosticar "
              u"ou rode explicitamente o comando recomendado pelo próprio projeto."_s);
    EXPECT_EQ(a.detalhe, raiz);

    // Calls the executor directly because validar puts the fixture's project in the options, and
    // this case needs options without one.
    a = aguardar(
        apoio::executorDeTeste().executar(Zona{}, u"validar_projeto"_s, Json::object(), u"c1"_s, {}));
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.saida.contains(u"Abra um projeto antes de validar."_s));

    // The copy keeps the same existing folder and changes just where the project lives, so the
    // refusal comes from that field and not from a missing path.
    Projeto rede = projeto;
    rede.onde = u"rede"_s;
    OpcoesDaChamada o;
    o.projeto = rede;
    a = aguardar(apoio::executorDeTeste().executar(Zona{}, u"validar_projeto"_s, Json::object(), u"c1"_s, o));
    EXPECT_TRUE(a.saida.contains(u"A validação precisa rodar no Desk que compartilha esta pasta."_s));
}

TEST(ResumoDeTestes, RecognisedRunsAreSummarisedFirst) {
    const QString pasta = u"/home/ana/proj"_s;
    // pytest prints failures before passes, but the summary puts passes first: "1 failed, 1
    // passed, 2 skipped" becomes 1, 1, 2 as passed, failed, skipped. The project folder is cut
    // from the failing name, leaving tests/a.py::test_x.
    const QString pytest =
        u"$ python -m pytest\n/home/ana/proj/tests/a.py F.\nFAILED /home/ana/proj/tests/a.py::test_x - "
        u"assert\n==== 1 failed, 1 passed, 2 skipped in 0.12s ====="_s;
    QString saida = resumo_de_testes::saidaComResumoDeTestes({pytest}, pasta);
    EXPECT_TRUE(
        saida.startsWith(u"[Resumo dos testes — pytest] 1 passaram, 1 falharam, 2 pulados\nFalhas:\n- "
                         u"tests/a.py::test_x\n\n--- Saída completa ---\n$ python -m pytest"_s))
        << saida.toStdString();

    const QString cargo =
        u"$ cargo test\ntest a ... ok\ntest b ... FAILED\ntest result: FAILED. 1 passed; 1 failed; 0 "
        u"ignored; 0 measured"_s;
    // The cargo check block is not a recognised run and adds nothing to the counts. The failure b
    // comes from its own "test b ... FAILED" line; the "test result: FAILED" line adds no second
    // entry, and ignored tests count as skipped.
    saida = resumo_de_testes::saidaComResumoDeTestes({u"$ cargo check\nok"_s, cargo}, pasta);
    EXPECT_TRUE(saida.startsWith(
        u"[Resumo dos testes — cargo test: cargo test] 1 passaram, 1 falharam, 0 pulados\nFalhas:\n- b"_s))
        << saida.toStdString();

    // Nothing recognised: the blocks alone.
    EXPECT_EQ(resumo_de_testes::saidaComResumoDeTestes({u"$ a\n1"_s, u"$ b\n2"_s}, pasta),
              u"$ a\n1\n\n$ b\n2"_s);
}

// The project index finds marker files below the root too; the root-only reading of marker
// files would find none here.
TEST_F(CorpoDeValidacao, TheIndexFindsVerifiersInSubfolders) {
    // The index is built anew before the marker file is written, so it starts without knowledge
    // from an earlier project.
    refazerParteDaRaiz<InteligenciaProjeto>();
    apoio::escreverArquivo(raiz + u"/web/package.json"_s, R"({"scripts": {"build": "b", "test": "t"}})");
    falhar("nada\n");
    const Acao a = validar(Json{{"nivel", "completo"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    // build is written first in the file, yet test still runs before it: the ranking also applies
    // to verifiers found through the index.
    EXPECT_EQ(a.detalhe, u"npm run test && npm run build"_s);
}
