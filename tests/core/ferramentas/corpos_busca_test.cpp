// The search bodies on a real temporary project: the real ripgrep, the walker when ripgrep
// cannot start, the skipped folders, the limits, and the exact commands an SSH host runs.

#include "apoio/executor_de_teste.h"
#include "core/app_state/servicos.h"
#include "core/ferramentas/corpos_busca.h"
#include "core/ferramentas/ferramentas.h"
#include "core/permissoes/permissoes_apoio.h"
#include "projeto_ssh_apoio.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace permissoes_teste;

namespace {

// Each test here runs twice: with the parameter true the real ripgrep answers, with false the
// walker does. The assertions are shared, so where the two engines print differently the test
// picks the expected text by GetParam().
class CorposDeBusca : public PermissoesTeste, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        PermissoesTeste::SetUp();
        // The executor is shared between tests, so it is restarted before the ripgrep command is
        // overridden. In the other order the restart could drop the override and the walker runs
        // would use ripgrep.
        apoio::reiniciarExecutorDeTeste();
        // With false, ripgrep "is not installed" and the walker answers.
        if (!GetParam()) apoio::executorDeTeste().comandoRg = u"rg-que-nao-existe"_s;
        // The canonical path matters on systems where the temporary folder is reached through a
        // symbolic link: the test later compares the reported folder with this string, character
        // by character.
        raiz = QFileInfo(pasta.path()).canonicalFilePath();
        projeto.nome = u"site"_s;
        projeto.caminho = raiz;
        // With the permission already granted, searches in this fixture run without a person to
        // answer a question.
        aguardar(p().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
    }
    void TearDown() override {
        // Keeps a replaced ripgrep command from reaching the next test, which may use another
        // fixture.
        apoio::reiniciarExecutorDeTeste();
        PermissoesTeste::TearDown();
    }
    // Goes through the executor by tool name, as a real call would, so argument reading,
    // permission, label and error text are tested along with the search itself.
    Acao buscar(Json argumentos) {
        OpcoesDaChamada o;
        o.projeto = projeto;
        return aguardar(
            apoio::executorDeTeste().executar(Zona{}, u"buscar_arquivos"_s, argumentos, u"c1"_s, o));
    }
    // The file is closed when f leaves scope, so its bytes are on disk before a search starts. A
    // failed ASSERT only returns from this helper; the calling test goes on, with the failure
    // recorded.
    void escrever(const QString& relativo, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(QDir(raiz).filePath(relativo)).path());
        QFile f(QDir(raiz).filePath(relativo));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir pasta;
    QString raiz;
    Projeto projeto;
};

// Ripgrep searches files in parallel, so the order of lines from different files can change
// between runs. Sorting makes the comparison stable.
QStringList ordenadas(const QString& saida) {
    QStringList l = saida.split(u'\n');
    l.sort();
    return l;
}

} // namespace

TEST_P(CorposDeBusca, FindsLinesAndNeverEntersDependencyFolders) {
    escrever(u"src/app.js"_s, "const alvo = 1;\nnada\nALVO grande\n");
    escrever(u"node_modules/pacote/index.js"_s, "alvo escondido\n");
    escrever(u"lib/deep/node_modules/x.js"_s, "alvo escondido\n");
    escrever(u"README.md"_s, "um alvo aqui\n");

    // Ripgrep's lines come as it prints them ("./" and no blank after the column).
    const QString s = GetParam() ? u":"_s : u": "_s;
    const QString d = GetParam() ? u"./"_s : QString();
    // Without further arguments the search is case-sensitive and literal, so "ALVO grande" is not
    // among the results.
    Acao a = buscar(Json{{"texto", "alvo"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.rotulo, u"Buscou por alvo"_s);
    EXPECT_EQ(a.detalhe, raiz);
    // Places are path:line:column, counted from 1. In "const alvo = 1;" the word starts after six
    // characters, hence column 7; in "um alvo aqui" after three, hence 4.
    EXPECT_EQ(ordenadas(a.saida), (QStringList{d + u"README.md:1:4"_s + s + u"um alvo aqui"_s,
                                               d + u"src/app.js:1:7"_s + s + u"const alvo = 1;"_s}))
        << a.saida.toStdString();

    // "false" as a text keeps the search case-sensitive; the boolean false does not.
    EXPECT_EQ(buscar(Json{{"texto", "alvo"}, {"diferenciar_maiusculas", "false"}}).saida.split(u'\n').size(),
              2);
    // The third line is "ALVO grande", which only a search that ignores case finds.
    EXPECT_EQ(buscar(Json{{"texto", "alvo"}, {"diferenciar_maiusculas", false}}).saida.split(u'\n').size(),
              3);
    // A file pattern; "regex" as the text "true" stays plain.
    EXPECT_EQ(buscar(Json{{"texto", "alvo"}, {"padrao_arquivo", "**/*.md"}}).saida,
              d + u"README.md:1:4"_s + s + u"um alvo aqui"_s);
    // As a regular expression "a.vo" would match "alvo" in two files, so finding nothing proves
    // the dot was taken literally.
    EXPECT_EQ(buscar(Json{{"texto", "a.vo"}, {"regex", "true"}}).saida, u"Nada encontrado."_s);
    EXPECT_EQ(buscar(Json{{"texto", "a.vo = 1"}, {"regex", true}}).saida,
              d + u"src/app.js:1:7"_s + s + u"const alvo = 1;"_s);

    EXPECT_EQ(buscar(Json{{"texto", "inexistente"}}).saida, u"Nada encontrado."_s);
    // Empty text is refused with an error and is not treated as a search that matches every line.
    EXPECT_EQ(buscar(Json{{"texto", ""}}).saida,
              u"Erro em buscar_arquivos: Bad state: Informe o texto da busca."_s);
    // An unclosed group is invalid in both engines, but each words its complaint differently, so
    // only the common prefix is checked.
    EXPECT_TRUE(
        buscar(Json{{"texto", "("}, {"regex", true}}).saida.startsWith(u"Erro em buscar_arquivos: "_s));
}

TEST_P(CorposDeBusca, TheLimitIsClampedAndLongLinesAreCut) {
    QByteArray muitas;
    // 600 matching lines are more than the highest limit of 500, so each expected count below
    // comes from the limit and not from running out of matches.
    for (int i = 0; i < 600; ++i)
        muitas += "achar " + QByteArray::number(i) + '\n';
    escrever(u"muitas.txt"_s, muitas);
    escrever(u"longa.txt"_s, "procura " + QByteArray(700, 'x') + '\n');
    struct Caso {
        Json limite;
        int linhas;
    };
    // Above the range becomes 500, below it becomes 1, a fraction is cut (7.9 gives 7), a number
    // written as text is read, and text that is no number falls back to the default of 100.
    const Caso casos[] = {
        {Json(10'000), 500}, {Json("abc"), 100}, {Json(0), 1}, {Json(7.9), 7}, {Json("20"), 20}};
    for (const Caso& c : casos)
        EXPECT_EQ(buscar(Json{{"texto", "achar"}, {"limite", c.limite}}).saida.split(u'\n').size(), c.linhas)
            << json::texto(c.limite).toStdString();
    const QString longa = buscar(Json{{"texto", "procura"}}).saida;
    EXPECT_TRUE(longa.endsWith(u"…"_s));
    // Ripgrep's whole line is cut; the walker cuts the line's text after its place.
    EXPECT_EQ(longa.size(), GetParam() ? 601 : 616) << longa.left(40).toStdString();
}

// The name generator gives the runs readable endings, so one engine can be chosen with a test
// filter.
INSTANTIATE_TEST_SUITE_P(RgEAndarilho, CorposDeBusca, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Ripgrep" : "Andarilho"; });

TEST(ComandosNoServidor, AreBuiltWithQuotedArgumentsAndTheSkipSet) {
    // The arguments are case sensitivity, limit, file pattern, regex and text. Literal search
    // gives -F; the second command below, a regex that ignores case, gives -E and -i.
    const QString busca = ferramentas::comandoDeBuscaNoServidor(true, 100, QString(), false, u"abc"_s);
    EXPECT_TRUE(busca.startsWith(u"timeout 60 grep -rnIF --exclude-dir='.git' --exclude-dir='.dart_tool' "_s))
        << busca.toStdString();
    // The "--" ends grep's options, so a searched text that begins with a dash is still read as
    // text.
    EXPECT_TRUE(busca.endsWith(u"--exclude-dir='site-packages' -- 'abc' . 2>/dev/null | head -n 100"_s))
        << busca.toStdString();
    // Fails when a folder is added to or removed from the skip set, so this number must change
    // with it.
    EXPECT_EQ(busca.count(u"--exclude-dir="_s), 26);
    const QString outra = ferramentas::comandoDeBuscaNoServidor(false, 9'999, u"*.c"_s, true, u"it's"_s);
    EXPECT_TRUE(outra.startsWith(u"timeout 60 grep -rnIEi --exclude-dir="_s));
    // A single quote cannot be escaped inside single quotes, so it's becomes 'it' then \' then
    // 's'. The limit 9'999 is clamped to 500 here too.
    EXPECT_TRUE(outra.endsWith(u" --include='*.c' -- 'it'\\''s' . 2>/dev/null | head -n 500"_s))
        << outra.toStdString();

    struct Caso {
        const char16_t* padrao;
        const char16_t* pasta;
        const char16_t* nome;
        bool caminho;
    };
    const Caso casos[] = {
        {u"src/**/*.dart", u"./src", u"*.dart", false},
        {u"**/test/*_test.dart", u".", u"*/test/*_test.dart", true},
        {u"./lib/src/*.dart", u"./lib/src", u"*.dart", false},
        {u"*.md", u".", u"*.md", false},
    };
    for (const Caso& c : casos) {
        const auto g = ferramentas::traduzirGlobParaFind(QString::fromUtf16(c.padrao));
        EXPECT_EQ(g.pasta, QString::fromUtf16(c.pasta));
        EXPECT_EQ(g.padrao, QString::fromUtf16(c.nome));
        EXPECT_EQ(g.caminhoInteiro, c.caminho);
    }
    const QString find = ferramentas::comandoDeEncontrarNoServidor(u"./lib/src/*.dart"_s);
    EXPECT_TRUE(find.startsWith(u"timeout 60 find './lib/src' \\( -name '.git' -o -name '.dart_tool' -o "_s));
    // -prune stands before -o, so find does not descend into a skipped folder; only what is left
    // reaches the name test.
    EXPECT_TRUE(find.endsWith(u" \\) -prune -o -type f -name '*.dart' -print 2>/dev/null | head -n 200"_s));
    EXPECT_EQ(ferramentas::relativoNaBuscaParaTeste(u"C:\\p\\a\\b.c"_s, u"C:\\p\\"_s), u"a/b.c"_s);
    // A path outside the root is returned whole.
    EXPECT_EQ(ferramentas::relativoNaBuscaParaTeste(u"/x/b.c"_s, u"/p"_s), u"/x/b.c"_s);
}

TEST_F(PermissoesTeste, FindingFilesByNameSkipsDependencyFolders) {
    QTemporaryDir pasta;
    const QString raiz = QFileInfo(pasta.path()).canonicalFilePath();
    for (const char* c : {"a.md", "docs/b.md", "node_modules/c.md", "docs/d.txt"}) {
        QDir().mkpath(QFileInfo(raiz + u'/' + QString::fromUtf8(c)).path());
        QFile f(raiz + u'/' + QString::fromUtf8(c));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    apoio::reiniciarExecutorDeTeste();
    aguardar(p().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
    OpcoesDaChamada o;
    // The project is optional, so it needs a value before its fields are set through the arrow.
    o.projeto = Projeto{};
    o.projeto->nome = u"p"_s;
    o.projeto->caminho = raiz;
    Acao a = aguardar(apoio::executorDeTeste().executar(Zona{}, u"encontrar_arquivos"_s,
                                                        Json{{"padrao", "*.md"}}, u"c1"_s, o));
    EXPECT_EQ(a.rotulo, u"Encontrou 2 para *.md"_s);
    // Compared without sorting: the tool itself must return a fixed order.
    EXPECT_EQ(a.saida, u"a.md\ndocs/b.md"_s);
    a = aguardar(apoio::executorDeTeste().executar(Zona{}, u"encontrar_arquivos"_s,
                                                   Json{{"padrao", "docs/*.txt"}}, u"c1"_s, o));
    EXPECT_EQ(a.saida, u"docs/d.txt"_s);
    a = aguardar(apoio::executorDeTeste().executar(Zona{}, u"encontrar_arquivos"_s, Json{{"padrao", "*.zip"}},
                                                   u"c1"_s, o));
    EXPECT_EQ(a.saida, u"Nenhum arquivo casa com \"*.zip\""_s);
    apoio::reiniciarExecutorDeTeste();
}

namespace {
using BuscaEmSsh = projeto_ssh_teste::ProjetoEmSsh;
} // namespace

// On a real server the exact grep and find commands run over the connection.
TEST_F(BuscaEmSsh, GrepAndFindRunOnTheServer) {
    escrever(u"src/app.js"_s, "const alvo = 1;\nnada\n");
    escrever(u"src/it's.txt"_s, "o alvo com aspas\n");
    escrever(u"node_modules/pacote/index.js"_s, "alvo escondido\n");
    escrever(u".git/config"_s, "alvo no git\n");

    Acao a = rodar(u"buscar_arquivos"_s, Json{{"texto", "alvo"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    QStringList linhas = a.saida.split(u'\n');
    linhas.sort();
    // Grep reports no column, so these lines are path:line:text, unlike the local results.
    EXPECT_EQ(linhas,
              (QStringList{u"./src/app.js:1:const alvo = 1;"_s, u"./src/it's.txt:1:o alvo com aspas"_s}));

    // A quote in the searched text reaches grep as text, never as shell syntax.
    a = rodar(u"buscar_arquivos"_s, Json{{"texto", "'; touch quebrou; echo '"}});
    EXPECT_EQ(a.saida, u"Nada encontrado."_s);
    // If the quote ended the argument early, the shell would run touch and leave this file behind.
    EXPECT_FALSE(QFileInfo::exists(QDir(raiz).filePath(u"quebrou"_s)));

    a = rodar(u"buscar_arquivos"_s,
              Json{{"texto", "ALVO"}, {"diferenciar_maiusculas", false}, {"padrao_arquivo", "*.js"}});
    EXPECT_EQ(a.saida, u"./src/app.js:1:const alvo = 1;"_s);

    a = rodar(u"encontrar_arquivos"_s, Json{{"padrao", "*.js"}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.saida, u"./src/app.js"_s);
    EXPECT_EQ(a.rotulo, u"Encontrou 1 para *.js"_s);
}

// Name search and the content walker stay inside the project: a start folder elsewhere is
// refused before anything is asked; the person is asked once per search, with the folder.
TEST_F(PermissoesTeste, SearchesStayInsideTheProjectAndAskOncePerSearch) {
    QTemporaryDir pasta, fora;
    const QString raiz = QFileInfo(pasta.path()).canonicalFilePath();
    const QString foraReal = QFileInfo(fora.path()).canonicalFilePath();
    for (const QString& c : {raiz + u"/a.md"_s, raiz + u"/docs/b.md"_s, raiz + u"/docs/sub/c.md"_s,
                             raiz + u"/docs/sub/d.txt"_s, foraReal + u"/x.md"_s}) {
        QDir().mkpath(QFileInfo(c).path());
        QFile f(c);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("alvo aqui\n");
    }
    // The link sits inside the project but its target is outside. Name search lists it, since it
    // reads no content; the content search below must leave it out.
    ASSERT_TRUE(QFile::link(foraReal + u"/x.md"_s, raiz + u"/docs/ligado.md"_s));
    apoio::reiniciarExecutorDeTeste();
    servicos::projetos().fechar();
    Pessoa pessoa;
    pessoa.instalar();
    aguardar(p().definir(Zona{}, Capacidade::arquivos, Permissao::perguntar));
    OpcoesDaChamada o;
    o.projeto = Projeto{};
    o.projeto->nome = u"p"_s;
    o.projeto->caminho = raiz;
    auto rodar = [&](const QString& nome, const Json& argumentos, const OpcoesDaChamada& opcoes) {
        return aguardar(apoio::executorDeTeste().executar(Zona{}, nome, argumentos, u"c1"_s, opcoes));
    };

    pessoa.respostas = {true};
    Acao a = rodar(u"encontrar_arquivos"_s, Json{{"padrao", "*.md"}}, o);
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.saida, u"a.md\ndocs/b.md\ndocs/ligado.md\ndocs/sub/c.md"_s);
    ASSERT_EQ(pessoa.perguntas.size(), 1);
    EXPECT_EQ(pessoa.perguntas.first().texto, raiz + u" (encontrar *.md)"_s);

    const QString dentro = u"A operação precisa ficar dentro do projeto."_s;
    for (const QString& inicio : {u"/"_s, u".."_s, foraReal}) {
        SCOPED_TRACE(inicio.toStdString());
        a = rodar(u"encontrar_arquivos"_s, Json{{"padrao", "*.md"}, {"caminho", json::utf8(inicio)}}, o);
        EXPECT_FALSE(a.ok);
        EXPECT_TRUE(a.saida.contains(dentro)) << a.saida.toStdString();
    }
    // Without a project there is nowhere to search (the home folder is not a project).
    a = rodar(u"encontrar_arquivos"_s, Json{{"padrao", "*.md"}}, OpcoesDaChamada{});
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.saida.contains(u"Abra um projeto primeiro."_s)) << a.saida.toStdString();
    // Still the one question from the first search: the three start folders and the call without a
    // project added none.
    EXPECT_EQ(pessoa.perguntas.size(), 1) << "a refused search asks nothing";

    // Without ripgrep the walker reads every folder and file, and asks once for the root;
    // the link that leads out is not read.
    apoio::executorDeTeste().comandoRg = u"rg-que-nao-existe"_s;
    pessoa.perguntas.clear();
    pessoa.respostas = {true};
    a = rodar(u"buscar_arquivos"_s, Json{{"texto", "alvo"}}, o);
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    QStringList achados = a.saida.split(u'\n');
    achados.sort();
    EXPECT_EQ(achados, (QStringList{u"a.md:1:1: alvo aqui"_s, u"docs/b.md:1:1: alvo aqui"_s,
                                    u"docs/sub/c.md:1:1: alvo aqui"_s, u"docs/sub/d.txt:1:1: alvo aqui"_s}));
    ASSERT_EQ(pessoa.perguntas.size(), 1);
    EXPECT_EQ(pessoa.perguntas.first().texto, raiz);
    apoio::reiniciarExecutorDeTeste();
}
