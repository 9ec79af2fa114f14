// The project's memory file and read-only database queries: real files in a temporary
// project, and the framework doors run in the conversation's terminal against fake "wp",
// "php" and "python3" programs that print exactly what they were given.

#include "apoio/executor_de_teste.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/ferramentas/corpos_projeto.h"
#include "core/ferramentas/ferramentas.h"
#include "core/permissoes/permissoes_apoio.h"
#include "core/tarefas/tarefas.h"
#include "core/terminal/terminal.h"

#include "apoio/programas_falsos.h"
#include "apoio/repositorio_git.h"
#include "core/app_state/servicos.h"

#include <QFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;
using namespace permissoes_teste;

namespace {

// Fixture for the tools that read and write LUMORA.md and query the project's database. A query
// goes from the executor to a terminal, where the fake programs echo their arguments and input, so
// a test can compare the exact command that was built. Terminals, tasks and the executor are
// shared services, so SetUp and TearDown both reset them around the change of PATH.
class CorposDoProjeto : public PermissoesTeste {
protected:
    void SetUp() override {
        PermissoesTeste::SetUp();
        // Terminals left by another test are closed first, since a running process keeps the PATH
        // it was started with and would not see the fakes.
        aguardar(servicos::terminais().fecharTodos());
        apoio::reiniciarExecutorDeTeste();
        partes_da_raiz::refazerTarefas();
        aguardar(p().definir(Zona{}, Capacidade::terminalLocal, Permissao::permitir));
        aguardar(p().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
        caminhoOriginal = qgetenv("PATH");
        qputenv("PATH", falsos.pasta().toUtf8() + ':' + caminhoOriginal);
        // Each fake wraps its arguments in brackets, which shows where one ends and the next
        // begins. It copies its input only when that is not a terminal; otherwise cat would wait
        // for typing that never comes.
        for (const QString& p : {u"wp"_s, u"php"_s, u"python3"_s})
            falsos.criar(p, eco);
        raiz = QFileInfo(pasta.path()).canonicalFilePath();
        projeto.nome = u"loja"_s;
        projeto.caminho = raiz;
    }
    void TearDown() override {
        // Closes the terminals while the fake programs still exist, before PATH goes back.
        aguardar(servicos::terminais().fecharTodos());
        qputenv("PATH", caminhoOriginal);
        partes_da_raiz::refazerTarefas();
        apoio::reiniciarExecutorDeTeste();
        PermissoesTeste::TearDown();
    }
    // Takes the project as an optional, so a test can send a call with none or with an altered
    // copy.
    Acao chamar(const QString& ferramenta, const Json& argumentos, std::optional<Projeto> p) {
        OpcoesDaChamada o;
        o.projeto = std::move(p);
        return aguardar(apoio::executorDeTeste().executar(Zona{}, ferramenta, argumentos, u"c1"_s, o));
    }
    Acao memoria(const Json& argumentos) { return chamar(u"memoria_do_projeto"_s, argumentos, projeto); }
    Acao consultar(const QString& sql) { return chamar(u"consultar_banco"_s, Json{{"sql", json::utf8(sql)}}, projeto); }
    // A missing file gives a marker text, which keeps it apart from a file that exists and is
    // empty.
    QByteArray lido() const {
        QFile f(raiz + u"/LUMORA.md"_s);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(ausente)");
    }

    // Prints its arguments one per line, then what came on its input.
    const QByteArray eco = "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; [ -t 0 ] || cat";
    QTemporaryDir pasta;
    apoio::ProgramasFalsos falsos;
    QByteArray caminhoOriginal;
    QString raiz;
    Projeto projeto;
};

} // namespace

TEST(ConsultaSomenteLeitura, OneStatementThatOnlyReads) {
    // checado is the statement as it should run after cleaning; it is compared just for accepted
    // cases, so refused rows leave it empty.
    struct Caso {
        const char* sql;
        bool aceita;
        const char* checado;
    };
    // Each comment becomes one space and the ends are trimmed, with a final semicolon dropped. So
    // "select 1 -- the total" followed by a line break keeps two spaces after the 1: its own and
    // the comment's. A semicolon inside a comment does not split the statement, but one outside
    // with text after it does. Forbidden words match whole, so updated_at and readfiles pass while
    // "for update" and a quoted "WriteFile" do not. A dot that opens a line is refused; the one in
    // 1.5 is not.
    const Caso casos[] = {
        {"SELECT * FROM wp_posts", true, "SELECT * FROM wp_posts"},
        {"  select 1; ", true, "select 1"},
        {"show tables", true, "show tables"},
        {"DESC wp_users", true, "DESC wp_users"},
        {"explain select 1", true, "explain select 1"},
        {"select 1 -- the total\n from t /* all\nrows */", true, "select 1  \n from t"},
        {"select 1; delete from t", false, ""},
        {"select 1 /* ; */", true, "select 1"},
        {"select 1 -- ;\n; drop table t", false, ""},
        {"WITH x AS (SELECT 1) DELETE FROM t", false, ""},
        {"select * into outfile '/tmp/x' from t", false, ""},
        {"select * into \n dumpfile '/tmp/x' from t", false, ""},
        {"select updated_at from t", true, "select updated_at from t"},
        {"update t set a=1", false, ""},
        {"select 1 for update", false, ""},
        {"", false, ""},
        {"-- nothing", false, ""},
        {"pragma table_info(t)", false, ""},
        // Functions with effects.
        {"select load_file('/etc/passwd')", false, ""},
        {"SELECT pg_read_file('postgresql.conf')", false, ""},
        {"select lo_export(1, '/tmp/x')", false, ""},
        {"select lo_unlink(1)", false, ""},
        {"select set_config('role', 'admin', false)", false, ""},
        {"select nextval('pedidos_id_seq')", false, ""},
        {"select * from dblink('host=x', 'delete from t') as r(a int)", false, ""},
        {"select loaded_files, settings from t", true, "select loaded_files, settings from t"},
        // SQLite's shell: files, the editor, extensions and its own commands.
        {"SELECT writefile('/tmp/pwned.txt', 'x')", false, ""},
        {"SELECT readfile('/home/eu/.ssh/id_ed25519')", false, ""},
        {"select edit('x', 'vi')", false, ""},
        {"select load_extension('/tmp/none')", false, ""},
        {"select \"WriteFile\"('/tmp/x', 'y')", false, ""},
        {"select name, data from fsdir('/etc')", false, ""},
        {"select data from zipfile('/tmp/a.zip')", false, ""},
        {"select fts3_tokenizer('simple')", false, ""},
        {"select 1\n.shell touch /tmp/x", false, ""},
        {"select 1\n  .output /tmp/x", false, ""},
        {"select 1\n.load /tmp/none", false, ""},
        {"select edited, readfiles, 1.5 from t", true, "select edited, readfiles, 1.5 from t"},
    };
    for (const Caso& c : casos) {
        QString checado;
        EXPECT_EQ(ferramentas::consultaSomenteLeitura(QString::fromUtf8(c.sql), &checado), c.aceita) << c.sql;
        if (c.aceita) EXPECT_EQ(checado, QString::fromUtf8(c.checado)) << c.sql;
    }
}

TEST_F(CorposDoProjeto, TheMemoryFileIsReadStartedAddedToAndRewritten) {
    // No action means reading, and a project without the file is a successful answer, not a
    // failure.
    Acao a = memoria(Json::object());
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.rotulo, u"Projeto sem memória"_s);
    EXPECT_EQ(a.saida, u"Este projeto ainda não tem LUMORA.md. Use \"acrescentar\" para começar um."_s);
    EXPECT_EQ(a.detalhe, u"LUMORA.md"_s);

    a = memoria(Json{{"acao", "acrescentar"}, {"texto", "  O banco é Postgres.  "}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.rotulo, u"Guardou na memória do projeto"_s);
    EXPECT_EQ(a.saida, u"LUMORA.md atualizado. Isto volta em toda conversa nova sobre este projeto."_s);
    // The text was trimmed and closed with one line break, and a new file gets no blank line
    // before it.
    EXPECT_EQ(lido(), "O banco é Postgres.\n");

    // Trailing blank lines: the addition comes after exactly one blank line.
    apoio::escreverArquivo(raiz + u"/LUMORA.md"_s, "# Loja\nRegra A.\n\n\n  \n");
    a = memoria(Json{{"acao", "acrescentar"}, {"texto", "Regra B."}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(lido(), "# Loja\nRegra A.\n\nRegra B.\n");
    EXPECT_TRUE(a.diff.contains(u"Regra B."_s));

    a = memoria(Json{{"acao", "ler"}});
    EXPECT_EQ(a.rotulo, u"Leu a memória do projeto"_s);
    EXPECT_EQ(a.saida, u"# Loja\nRegra A.\n\nRegra B.\n"_s);

    a = memoria(Json{{"acao", "escrever"}, {"texto", "  "}});
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.saida.contains(u"Diga o que gravar em \"texto\"."_s)) << a.saida.toStdString();
    // The blank text was refused before anything was written, so the earlier content is intact.
    EXPECT_EQ(lido(), "# Loja\nRegra A.\n\nRegra B.\n");
    a = memoria(Json{{"acao", "escrever"}, {"texto", "Só isto."}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.rotulo, u"Reescreveu a memória do projeto"_s);
    EXPECT_EQ(lido(), "Só isto.\n");

    // Bypasses the memoria helper, which would supply the fixture's project.
    a = chamar(u"memoria_do_projeto"_s, Json::object(), std::nullopt);
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.saida.contains(u"Abra um projeto antes."_s)) << a.saida.toStdString();
}

TEST_F(CorposDoProjeto, QueriesRunThroughTheProjectsOwnDoorOnlyWhenTheyOnlyRead) {
    // No framework file exists yet, and still the answer is about the statement: the check on the
    // SQL comes before the search for a way to the database.
    Acao a = consultar(u"select 1; delete from wp_posts"_s);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.rotulo, u"Consulta recusada"_s);
    EXPECT_TRUE(a.saida.startsWith(u"Só leitura por aqui: SELECT, SHOW, DESCRIBE ou EXPLAIN"_s));
    EXPECT_EQ(a.detalhe, u"select 1; delete from wp_posts"_s);

    // The same empty project with an acceptable statement gets past that check and fails at the
    // next step.
    a = consultar(u"select 1"_s);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.rotulo, u"Não achei como falar com o banco"_s);
    EXPECT_EQ(a.detalhe, raiz);

    // WordPress wins over Django; the statement that runs is the checked one.
    apoio::escreverArquivo(raiz + u"/wp-config.php"_s, "<?php");
    apoio::escreverArquivo(raiz + u"/manage.py"_s, "");
    // The doubled quote has to survive both the check and the shell's quoting, while the comment
    // and the semicolon after it are dropped.
    a = consultar(u"SELECT post_title FROM wp_posts WHERE id = 'it''s' -- note\n;"_s);
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.rotulo, u"Consultou o banco (WordPress (wp-cli))"_s);
    // The whole transaction travels as one argument, line breaks included, which is why a single
    // pair of brackets encloses it.
    EXPECT_EQ(a.saida,
              u"[db]\n[query]\n[START TRANSACTION READ ONLY;\nSELECT post_title FROM wp_posts WHERE id = "
              u"'it''s';\nROLLBACK;\n]\n[--skip-column-names]"_s);
    EXPECT_EQ(falsos.vezes(u"wp"_s), 1);
    // The database client's meta-commands never reach it.
    for (const QString& meta : {u"select 1\n\\! rm -rf ~"_s, u"select 1 \\g"_s}) {
        a = consultar(meta);
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.rotulo, u"Consulta recusada"_s);
    }
    // Still 1 after both refusals, so neither statement started the program.
    EXPECT_EQ(falsos.vezes(u"wp"_s), 1);

    QFile::remove(raiz + u"/wp-config.php"_s);
    // manage.py is still in place, so this half also shows that Laravel is chosen ahead of Django.
    apoio::escreverArquivo(raiz + u"/artisan"_s, "");
    // The SQL holds one backslash and two quotes, the characters that need escaping inside PHP's
    // single-quoted string.
    a = consultar(u"select 'a\\b'"_s);
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.rotulo, u"Consultou o banco (Laravel (artisan tinker))"_s);
    // The PHP code picks the read-only setting by driver before the select runs and throws for a
    // driver it does not list. The rollback sits in finally, so it runs even when the select
    // fails; SQLite, which opened no transaction, is left out of it. In the embedded query each
    // quote gets a backslash and the backslash is doubled, so PHP reads back the original SQL.
    EXPECT_EQ(a.saida,
              u"[artisan]\n[tinker]\n[--execute=$c = DB::connection(); $d = $c->getDriverName(); if ($d === "
              u"'mysql' || "
              u"$d === 'mariadb') $c->statement('START TRANSACTION READ ONLY'); elseif ($d === 'pgsql') "
              u"$c->statement('BEGIN READ ONLY'); elseif ($d === 'sqlite') $c->statement('PRAGMA query_only "
              u"= ON'); "
              u"else throw new Exception('consulta somente leitura indisponível para ' . $d); try { echo "
              u"json_encode($c->select('select \\'a\\\\b\\'')); } finally { if ($d !== 'sqlite') "
              u"$c->statement('ROLLBACK'); }]"_s);

    // Django: the probe names the engine, and each engine gets its own read-only client.
    QFile::remove(raiz + u"/artisan"_s);
    // The statement reaches these clients on standard input, so it appears without brackets after
    // the arguments. MySQL and PostgreSQL get a read-only transaction around it; the SQLite shell
    // gets its limits from options, and the statement goes in alone.
    const struct {
        const char* motor;
        QString saida;
    } motores[] = {
        {"mysql", u"[manage.py]\n[dbshell]\nSTART TRANSACTION READ ONLY;\nshow tables;\nROLLBACK;"_s},
        {"postgresql",
         u"[manage.py]\n[dbshell]\n[--]\n[-q]\n[-v]\n[ON_ERROR_STOP=1]\nBEGIN READ ONLY;\nshow tables;\nROLLBACK;"_s},
        {"sqlite", u"[manage.py]\n[dbshell]\n[--]\n[-readonly]\n[-safe]\nshow tables"_s},
    };
    for (const auto& m : motores) {
        // The fake answers the probe when its second argument is "shell" and echoes otherwise. It
        // prints "aviso" before the engine, so the name has to be found even after other output.
        falsos.criar(u"python3"_s, "if [ \"$2\" = shell ]; then echo aviso; echo " + QByteArray(m.motor) +
                                       "; else " + eco + "; fi");
        a = consultar(u"show tables"_s);
        ASSERT_TRUE(a.ok) << m.motor << a.saida.toStdString();
        EXPECT_EQ(a.rotulo, u"Consultou o banco (Django (manage.py dbshell))"_s);
        EXPECT_EQ(a.saida, m.saida) << m.motor;
    }
    // An engine it cannot hold to reading is not asked at all.
    for (const QByteArray& sonda : {QByteArray("echo oracle"), QByteArray("exit 1")}) {
        // One probe names an engine with no read-only form here, the other fails outright. Any
        // call other than the probe would create the file "rodou", which proves a run even if its
        // output were lost.
        falsos.criar(u"python3"_s, "if [ \"$2\" = shell ]; then " + sonda + "; else echo rodou >> '" +
                                       raiz.toUtf8() + "/rodou'; fi");
        a = consultar(u"show tables"_s);
        EXPECT_FALSE(a.ok) << sonda.constData();
        EXPECT_EQ(a.rotulo, u"Não achei como falar com o banco"_s);
        EXPECT_FALSE(QFile::exists(raiz + u"/rodou"_s)) << sonda.constData();
    }

    // A door that prints nothing.
    falsos.criar(u"python3"_s, "if [ \"$2\" = shell ]; then echo sqlite; else cat > /dev/null; fi");
    a = consultar(u"select 1 from vazio"_s);
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.saida, u"A consulta não devolveu linha nenhuma."_s);

    // The folder and its manage.py are unchanged; the value of onde alone causes the refusal.
    Projeto rede = projeto;
    rede.onde = u"rede"_s;
    a = chamar(u"consultar_banco"_s, Json{{"sql", "select 1"}}, rede);
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.saida.contains(u"Pasta em rede não tem terminal do outro lado"_s)) << a.saida.toStdString();
}

// The Django door on SQLite against a stand-in manage.py that hands dbshell to the real sqlite3
// shell: what would write a file, read one outside, load a library or run a shell command
// never reaches it; a query runs in the shell's read-only, safe mode, and a failing one runs once.
TEST_F(CorposDoProjeto, TheDjangoDoorOnSqliteWritesReadsAndLoadsNothingAndRunsAFailingQueryOnce) {
    // Searches the PATH saved before the fakes were added. The current one would find the fake
    // python3, and the wrapper written below would then run itself without end.
    const QStringList caminho = QString::fromUtf8(caminhoOriginal).split(u':');
    const QString python = QStandardPaths::findExecutable(u"python3"_s, caminho);
    ASSERT_FALSE(python.isEmpty());
    ASSERT_FALSE(QStandardPaths::findExecutable(u"sqlite3"_s, caminho).isEmpty());
    // Both interpreter names lead to the real one: a second run by either would be counted.
    for (const QString& nome : {u"python3"_s, u"python"_s})
        falsos.criar(nome, "exec '" + python.toUtf8() + "' \"$@\"");
    apoio::escreverArquivo(raiz + u"/manage.py"_s, R"(import os, sqlite3, sys
a = sys.argv[1:]
if not os.path.exists('db.sqlite3'):
    banco = sqlite3.connect('db.sqlite3')
    banco.executescript('create table t(a); insert into t values (1), (2);')
    banco.close()
if a[:1] == ['shell']:
    print('sqlite')
elif a[:1] == ['dbshell']:
    extra = a[2:] if a[1:2] == ['--'] else a[1:]
    with open('dbshell.log', 'a') as f:
        f.write(' '.join(extra) + '\n')
    os.execvp('sqlite3', ['sqlite3', 'db.sqlite3'] + extra)
)");
    // A second temporary folder, outside the project, whose contents show whether a statement
    // reached beyond it.
    QTemporaryDir fora;
    const QString t = QFileInfo(fora.path()).canonicalFilePath();
    apoio::escreverArquivo(t + u"/segredo.txt"_s, "segredo-de-fora");
    // Empty when the log does not exist, which means dbshell has not run.
    auto log = [this] {
        QFile f(raiz + u"/dbshell.log"_s);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    // The first four call functions that touch files or libraries from within a select; the last
    // three put one of the shell's own commands at the start of a second line.
    const QString ataques[] = {
        u"SELECT writefile('"_s + t + u"/pwned.txt', 'x')"_s,
        u"SELECT readfile('"_s + t + u"/segredo.txt')"_s,
        u"select load_extension('"_s + t + u"/none')"_s,
        u"select name, data from fsdir('"_s + t + u"')"_s,
        u"select 1\n.shell touch "_s + t + u"/shell.txt"_s,
        u"select 1\n.output "_s + t + u"/saida.txt"_s,
        u"select 1\n.load "_s + t + u"/none"_s,
    };
    for (const QString& sql : ataques) {
        const Acao a = consultar(sql);
        EXPECT_FALSE(a.ok) << sql.toStdString();
        EXPECT_EQ(a.rotulo, u"Consulta recusada"_s) << sql.toStdString();
        EXPECT_FALSE(a.saida.contains(u"segredo-de-fora"_s)) << sql.toStdString();
    }
    // The list must hold just the file placed there beforehand, so a write under any name would
    // show.
    EXPECT_EQ(QDir(t).entryList(QDir::Files), QStringList{u"segredo.txt"_s}) << "nothing written outside";
    EXPECT_EQ(log(), QByteArray()) << "no statement reached the shell";

    Acao a = consultar(u"select count(*) from t"_s);
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.saida, u"2"_s);
    EXPECT_EQ(log(), "-readonly -safe\n");

    // Adds the calls under both interpreter names, since a retry through the other name would
    // otherwise go unnoticed.
    const int antes = falsos.vezes(u"python3"_s) + falsos.vezes(u"python"_s);
    a = consultar(u"select * from tabela_que_nao_existe"_s);
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.saida.contains(u"no such table"_s)) << a.saida.toStdString();
    // The first line belongs to the count query and the second to the failed one; a retry would
    // have left a third.
    EXPECT_EQ(log(), "-readonly -safe\n-readonly -safe\n") << "the failed query ran once";
    // The probe runs again for this query although the engine was already found for the previous
    // one, hence two calls and not one.
    EXPECT_EQ(falsos.vezes(u"python3"_s) + falsos.vezes(u"python"_s), antes + 2) << "the probe and the query";
}
