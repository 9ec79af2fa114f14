// The project's memory file and read-only database queries: real files in a temporary
// project, and the framework doors run in the conversation's terminal against fake "wp",
// "php" and "python3" programs that print exactly what they were given.

#include "core/ferramentas/corpos_projeto.h"
#include "core/ferramentas/ferramentas.h"
#include "core/permissoes/permissoes_apoio.h"
#include "core/tarefas/tarefas.h"
#include "core/terminal/terminal.h"

#include "apoio/programas_falsos.h"
#include "apoio/repositorio_git.h"

#include <QFile>

using namespace Qt::StringLiterals;
using namespace permissoes_teste;

namespace {

class CorposDoProjeto : public PermissoesTeste {
protected:
    void SetUp() override {
        PermissoesTeste::SetUp();
        aguardar(Terminais::instance().fecharTodos());
        Ferramentas::reiniciarParaTeste();
        Tarefas::instance().reiniciarParaTeste();
        aguardar(p().definir(Zona{}, Capacidade::terminalLocal, Permissao::permitir));
        aguardar(p().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
        caminhoOriginal = qgetenv("PATH");
        qputenv("PATH", falsos.pasta().toUtf8() + ':' + caminhoOriginal);
        // Each prints its arguments one per line, then what came on its input.
        const QByteArray eco = "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; [ -t 0 ] || cat";
        for (const QString& p : {u"wp"_s, u"php"_s, u"python3"_s})
            falsos.criar(p, eco);
        raiz = QFileInfo(pasta.path()).canonicalFilePath();
        projeto.nome = u"loja"_s;
        projeto.caminho = raiz;
    }
    void TearDown() override {
        aguardar(Terminais::instance().fecharTodos());
        qputenv("PATH", caminhoOriginal);
        Tarefas::instance().reiniciarParaTeste();
        Ferramentas::reiniciarParaTeste();
        PermissoesTeste::TearDown();
    }
    Acao chamar(const QString& ferramenta, const Json& argumentos, std::optional<Projeto> p) {
        OpcoesDaChamada o;
        o.projeto = std::move(p);
        return aguardar(Ferramentas::instance().executar(Zona{}, ferramenta, argumentos, u"c1"_s, o));
    }
    Acao memoria(const Json& argumentos) { return chamar(u"memoria_do_projeto"_s, argumentos, projeto); }
    Acao consultar(const QString& sql) { return chamar(u"consultar_banco"_s, Json{{"sql", json::utf8(sql)}}, projeto); }
    QByteArray lido() const {
        QFile f(raiz + u"/LUMORA.md"_s);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(ausente)");
    }

    QTemporaryDir pasta;
    apoio::ProgramasFalsos falsos;
    QByteArray caminhoOriginal;
    QString raiz;
    Projeto projeto;
};

} // namespace

TEST(ConsultaSomenteLeitura, OneStatementThatOnlyReads) {
    struct Caso {
        const char* sql;
        bool aceita;
        const char* checado;
    };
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
    };
    for (const Caso& c : casos) {
        QString checado;
        EXPECT_EQ(ferramentas::consultaSomenteLeitura(QString::fromUtf8(c.sql), &checado), c.aceita) << c.sql;
        if (c.aceita) EXPECT_EQ(checado, QString::fromUtf8(c.checado)) << c.sql;
    }
}

TEST_F(CorposDoProjeto, TheMemoryFileIsReadStartedAddedToAndRewritten) {
    Acao a = memoria(Json::object());
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.rotulo, u"Projeto sem memória"_s);
    EXPECT_EQ(a.saida, u"Este projeto ainda não tem LUMORA.md. Use \"acrescentar\" para começar um."_s);
    EXPECT_EQ(a.detalhe, u"LUMORA.md"_s);

    a = memoria(Json{{"acao", "acrescentar"}, {"texto", "  O banco é Postgres.  "}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.rotulo, u"Guardou na memória do projeto"_s);
    EXPECT_EQ(a.saida, u"LUMORA.md atualizado. Isto volta em toda conversa nova sobre este projeto."_s);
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
    EXPECT_EQ(lido(), "# Loja\nRegra A.\n\nRegra B.\n");
    a = memoria(Json{{"acao", "escrever"}, {"texto", "Só isto."}});
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.rotulo, u"Reescreveu a memória do projeto"_s);
    EXPECT_EQ(lido(), "Só isto.\n");

    a = chamar(u"memoria_do_projeto"_s, Json::object(), std::nullopt);
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.saida.contains(u"Abra um projeto antes."_s)) << a.saida.toStdString();
}

TEST_F(CorposDoProjeto, QueriesRunThroughTheProjectsOwnDoorOnlyWhenTheyOnlyRead) {
    Acao a = consultar(u"select 1; delete from wp_posts"_s);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.rotulo, u"Consulta recusada"_s);
    EXPECT_TRUE(a.saida.startsWith(u"Só leitura por aqui: SELECT, SHOW, DESCRIBE ou EXPLAIN"_s));
    EXPECT_EQ(a.detalhe, u"select 1; delete from wp_posts"_s);

    a = consultar(u"select 1"_s);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.rotulo, u"Não achei como falar com o banco"_s);
    EXPECT_EQ(a.detalhe, raiz);

    // WordPress wins over Django; the statement that runs is the checked one.
    apoio::escreverArquivo(raiz + u"/wp-config.php"_s, "<?php");
    apoio::escreverArquivo(raiz + u"/manage.py"_s, "");
    a = consultar(u"SELECT post_title FROM wp_posts WHERE id = 'it''s' -- note\n;"_s);
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.rotulo, u"Consultou o banco (WordPress (wp-cli))"_s);
    EXPECT_EQ(a.saida, u"[db]\n[query]\n[SELECT post_title FROM wp_posts WHERE id = 'it''s']\n[--skip-column-names]"_s);
    EXPECT_EQ(falsos.vezes(u"wp"_s), 1);
    // The database client's meta-commands never reach it.
    for (const QString& meta : {u"select 1\n\\! rm -rf ~"_s, u"select 1 \\g"_s}) {
        a = consultar(meta);
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.rotulo, u"Consulta recusada"_s);
    }
    EXPECT_EQ(falsos.vezes(u"wp"_s), 1);

    QFile::remove(raiz + u"/wp-config.php"_s);
    apoio::escreverArquivo(raiz + u"/artisan"_s, "");
    a = consultar(u"select 'a\\b'"_s);
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.rotulo, u"Consultou o banco (Laravel (artisan tinker))"_s);
    EXPECT_EQ(a.saida, u"[artisan]\n[tinker]\n[--execute=echo json_encode(DB::select('select \\'a\\\\b\\''));]"_s);

    QFile::remove(raiz + u"/artisan"_s);
    a = consultar(u"show tables"_s);
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.rotulo, u"Consultou o banco (Django (manage.py dbshell))"_s);
    EXPECT_EQ(a.saida, u"[manage.py]\n[dbshell]\nshow tables"_s);

    // A door that prints nothing.
    falsos.criar(u"python3"_s, "cat > /dev/null");
    a = consultar(u"select 1 from vazio"_s);
    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    EXPECT_EQ(a.saida, u"A consulta não devolveu linha nenhuma."_s);

    Projeto rede = projeto;
    rede.onde = u"rede"_s;
    a = chamar(u"consultar_banco"_s, Json{{"sql", "select 1"}}, rede);
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(a.saida.contains(u"Pasta em rede não tem terminal do outro lado"_s)) << a.saida.toStdString();
}
