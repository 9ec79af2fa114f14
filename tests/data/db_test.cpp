/*
 * Checks how the database behind db() opens, migrates, repairs itself, waits out a lock, closes
 * and works as a reader. Many tests first write a file with script(), using the oldest tables plus
 * a chosen user_version, then call abrir() and compare what the file holds afterwards. Results are
 * read either through the opened connection or by path with colunas() and valor(), which need only
 * the file. The lock tests hold the file with a second connection and move a manual clock by hand,
 * so the retry waits take no real time. The reader tests call usarEscritorRemoto() before the
 * first opening, since that choice is refused later.
 */
#include "apoio/banco_de_teste.h"
#include "data/db.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "db_apoio.h"

#include <QCoro/QCoroFuture>

#include <gmock/gmock.h>

using namespace banco_teste;
using relogio::RelogioManual;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// The order matters here: a newly created file is compared with this list as it stands, while
// migrated files are compared after sorting. A column added to the schema has to be added here at
// the same position.
const QStringList kColunasDeConversas = {"id",
                                         "remote_id",
                                         "title",
                                         "provider_id",
                                         "model",
                                         "system_prompt",
                                         "temperature",
                                         "revision",
                                         "pinned",
                                         "sync_state",
                                         "thinking",
                                         "web",
                                         "web_mode",
                                         "vision",
                                         "zu",
                                         "codigo",
                                         "titulada_ia",
                                         "projeto",
                                         "conta",
                                         "sincroniza",
                                         "segundo_plano",
                                         "origem",
                                         "origem_remota",
                                         "conversa_pai_id",
                                         "estado_segundo_plano",
                                         "created_at",
                                         "updated_at"};
const QStringList kColunasDeMensagens = {
    "id",        "conversation_id", "parent_id",  "role",       "content_json", "reasoning",  "status",
    "model",     "error",           "tokens_in",  "tokens_out", "sources_json", "acoes_json", "execucao_json",
    "compacted", "duracao_ms",      "created_at", "updated_at", "sync_state"};
const QStringList kColunasDeMemorias = {"id",    "texto",      "remote_id",       "origem",
                                        "ativa", "automatica", "remote_revision", "sync_state",
                                        "conta", "created_at", "updated_at"};

// The oldest layout: what a file of version 1 holds.
const QString kEsquemaVersao1 = QStringLiteral(R"(
CREATE TABLE conversations (id TEXT PRIMARY KEY, remote_id TEXT, title TEXT NOT NULL DEFAULT '',
  provider_id TEXT NOT NULL DEFAULT '', model TEXT NOT NULL DEFAULT '', system_prompt TEXT NOT NULL DEFAULT '',
  temperature REAL, revision INTEGER NOT NULL DEFAULT 0, pinned INTEGER NOT NULL DEFAULT 0,
  sync_state TEXT NOT NULL DEFAULT 'local', created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL);
CREATE TABLE messages (id TEXT PRIMARY KEY, conversation_id TEXT NOT NULL, parent_id TEXT, role TEXT NOT NULL,
  content_json TEXT NOT NULL DEFAULT '[]', reasoning TEXT NOT NULL DEFAULT '', status TEXT NOT NULL DEFAULT 'completed',
  model TEXT NOT NULL DEFAULT '', error TEXT, tokens_in INTEGER, tokens_out INTEGER,
  created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL, sync_state TEXT NOT NULL DEFAULT 'local',
  FOREIGN KEY (conversation_id) REFERENCES conversations(id) ON DELETE CASCADE);
)");

// Takes its list by value, so sorting leaves the shared constants in schema order. Sorting is
// needed for migrated files because ALTER TABLE ADD COLUMN puts a column at the end of the table,
// not where the full schema has it.
QStringList semOrdem(QStringList l) {
    l.sort();
    return l;
}

} // namespace

class DbAbertura : public BancoTeste {};

TEST_F(DbAbertura, MissingFileIsCreatedWithTheWholeSchemaInWalMode) {
    ASSERT_FALSE(QFileInfo::exists(arquivo()));
    Conexao c = abrir();
    EXPECT_TRUE(QFileInfo::exists(arquivo()));
    EXPECT_EQ(apoio::aguardar(c.valor("PRAGMA user_version")), 15);
    EXPECT_EQ(apoio::aguardar(c.valor("PRAGMA journal_mode")), "wal");
    // Foreign key enforcement and the busy timeout belong to a connection and are not stored in
    // the file, so they have to be asked on c itself. WAL mode and user_version do persist in the
    // file.
    EXPECT_EQ(apoio::aguardar(c.valor("PRAGMA foreign_keys")), 1);
    EXPECT_EQ(apoio::aguardar(c.valor("PRAGMA busy_timeout")), 5000);
    EXPECT_EQ(apoio::aguardar(c.valor("PRAGMA quick_check(1)")), "ok");

    EXPECT_EQ(colunas(arquivo(), "conversations"), kColunasDeConversas);
    EXPECT_EQ(colunas(arquivo(), "messages"), kColunasDeMensagens);
    EXPECT_EQ(colunas(arquivo(), "memories"), kColunasDeMemorias);

    // SQLite's automatic indexes, such as those behind the TEXT primary keys, have a NULL sql and
    // are filtered out. Sorting by name lets row i be matched with esperados[i].
    const Linhas indices = apoio::aguardar(
        c.consultar("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                    "ORDER BY name"));
    // Name and what its statement holds, in name order.
    const std::pair<const char*, std::vector<const char*>> esperados[] = {
        {"idx_conv_lista", {"(pinned, updated_at)"}},
        {"idx_conv_remote", {"UNIQUE", "WHERE remote_id IS NOT NULL"}},
        {"idx_conv_segundo_plano", {"(updated_at)", "WHERE segundo_plano = 1"}},
        {"idx_msg_conv", {"(conversation_id, created_at)"}},
        {"idx_msg_em_andamento", {"WHERE role = 'assistant' AND status = 'streaming'"}},
    };
    // A fatal check, because the loop below runs over the rows found and would read past the end
    // of esperados if there were more of them.
    ASSERT_EQ(indices.size(), std::size(esperados));
    for (size_t i = 0; i < indices.size(); ++i) {
        EXPECT_EQ(indices[i].valor(u"name"), esperados[i].first);
        // Only the telling parts of each statement are compared: the key columns, UNIQUE, or the
        // WHERE of a partial index.
        for (const char* trecho : esperados[i].second)
            EXPECT_THAT(indices[i].valor(u"sql").toString().toStdString(), HasSubstr(trecho))
                << esperados[i].first;
    }
    // The journals saved in parts, and the trigger that takes them with their message.
    EXPECT_EQ(colunas(arquivo(), "diario_das_execucoes"),
              (QStringList{"mensagem_id", "posicao", "entrada", "cadeia"}));
    EXPECT_EQ(apoio::aguardar(c.valor("SELECT tbl_name FROM sqlite_master WHERE type = 'trigger'")),
              "messages");
    // Creating a file is neither a repair nor a retry, so it leaves no line of either kind.
    EXPECT_TRUE(linhasDeDepuracao("[banco]").isEmpty());
}

TEST_F(DbAbertura, SchemaEnforcesForeignKeysCascadeAndUniqueRemoteIds) {
    Conexao c = abrir();
    const QString conv =
        "INSERT INTO conversations (id, remote_id, created_at, updated_at) VALUES (?, ?, 1, 1)";
    // Two rows with a NULL remote_id may coexist, because the unique index covers only non-null
    // values. The row 'c' then takes 'r1', so 'd' with the same id is refused.
    apoio::aguardar(c.executar(conv, Parametros{"a", QVariant()}));
    apoio::aguardar(c.executar(conv, Parametros{"b", QVariant()}));
    apoio::aguardar(c.executar(conv, Parametros{"c", "r1"}));
    EXPECT_THROW(apoio::aguardar(c.executar(conv, Parametros{"d", "r1"})), db_desktop::ErroSqlite);

    const QString msg = "INSERT INTO messages (id, conversation_id, role, created_at, updated_at) VALUES (?, "
                        "?, 'user', 1, 1)";
    apoio::aguardar(c.executar(msg, Parametros{"m1", "a"}));
    EXPECT_THROW(apoio::aguardar(c.executar(msg, Parametros{"m2", "nao-existe"})), db_desktop::ErroSqlite);
    // m1 is the only stored message, since m2 was refused for its unknown conversation. Deleting
    // 'a' must therefore bring the count from 1 to 0 through ON DELETE CASCADE.
    apoio::aguardar(c.executar("DELETE FROM conversations WHERE id = 'a'"));
    EXPECT_EQ(apoio::aguardar(c.valor("SELECT COUNT(*) FROM messages")), 0);
}

TEST_F(DbAbertura, ConcurrentCallsShareOneOpening) {
    // Both calls are made before either is awaited, so the second arrives while the first opening
    // is still under way.
    auto primeira = db().db();
    auto segunda = db().db();
    Conexao a = apoio::aguardar(std::move(primeira));
    Conexao b = apoio::aguardar(std::move(segunda));
    // A transaction on one handle holds the other back: they are the same connection.
    QStringList ordem;
    auto transacao = a.transacao([&](db_desktop::Transacao& t) -> QCoro::Task<> {
        co_await t.executar("CREATE TABLE x (v)");
        ordem << "transacao";
    });
    // The closure outlives its coroutine: a temporary one would die at the first suspension.
    auto ler = [&]() -> QCoro::Task<> {
        // Table x exists only once the transaction has created it. A read that did not wait its
        // turn would fail for want of the table instead of merely coming first.
        co_await b.valor("SELECT COUNT(*) FROM x");
        ordem << "leitura";
    };
    // The read is started before the transaction is awaited, so the two really compete; awaiting
    // the transaction first would give the expected order on separate connections too.
    auto leitura = ler();
    apoio::aguardar(std::move(transacao));
    apoio::aguardar(std::move(leitura));
    EXPECT_EQ(ordem, (QStringList{"transacao", "leitura"}));
}

// Old files are brought to version 15 by the migration steps.
struct CasoDeMigracao {
    // Also becomes the suffix of the generated test name, so it must be unique among the cases and
    // hold only letters, digits and underscores.
    const char* nome;
    int versao;
    QString esquema;
    // GoogleTest finds this by argument-dependent lookup and prints the case name in place of a
    // dump of the object's bytes.
    friend void PrintTo(const CasoDeMigracao& c, std::ostream* os) { *os << c.nome; }
};

// BancoTeste supplies the fixture, and WithParamInterface adds GetParam() without bringing in a
// second test base class.
class DbMigracao : public BancoTeste, public ::testing::WithParamInterface<CasoDeMigracao> {};

TEST_P(DbMigracao, OldFileEndsWithEveryColumnOfTheSchema) {
    const CasoDeMigracao& caso = GetParam();
    script(arquivo(), caso.esquema + QStringLiteral("PRAGMA user_version = %1;").arg(caso.versao));
    // The returned connection is not needed: by the time abrir() returns, the migration is in the
    // file and can be read by path.
    abrir();
    EXPECT_EQ(valor(arquivo(), "PRAGMA user_version"), 15);
    EXPECT_EQ(semOrdem(colunas(arquivo(), "conversations")), semOrdem(kColunasDeConversas));
    EXPECT_EQ(semOrdem(colunas(arquivo(), "messages")), semOrdem(kColunasDeMensagens));
    EXPECT_EQ(semOrdem(colunas(arquivo(), "memories")), semOrdem(kColunasDeMemorias));
}

// The cases differ in which columns they already have. v7 lacks the vision and sources_json
// columns that v2 carries, and its memories table has only five columns, yet all three must end
// with the full set. A step must therefore cope both with columns already present and with ones an
// earlier version might be expected to have.
INSTANTIATE_TEST_SUITE_P(
    Versoes, DbMigracao,
    ::testing::Values(
        CasoDeMigracao{"v1", 1, kEsquemaVersao1},
        CasoDeMigracao{"v2", 2,
                       kEsquemaVersao1 +
                           "ALTER TABLE conversations ADD COLUMN thinking TEXT NOT NULL DEFAULT 'auto';"
                           "ALTER TABLE conversations ADD COLUMN web INTEGER NOT NULL DEFAULT 0;"
                           "ALTER TABLE conversations ADD COLUMN vision INTEGER NOT NULL DEFAULT 1;"
                           "ALTER TABLE messages ADD COLUMN sources_json TEXT;"},
        CasoDeMigracao{"v7", 7,
                       kEsquemaVersao1 +
                           "ALTER TABLE conversations ADD COLUMN thinking TEXT NOT NULL DEFAULT 'auto';"
                           "ALTER TABLE conversations ADD COLUMN web INTEGER NOT NULL DEFAULT 0;"
                           "ALTER TABLE messages ADD COLUMN acoes_json TEXT;"
                           "CREATE TABLE memories (id TEXT PRIMARY KEY, texto TEXT NOT NULL, "
                           "remote_id TEXT, created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL);"}),
    [](const auto& info) { return std::string(info.param.nome); });

// The old flag has two values but does not map to on and off: 1 becomes "on", while 0 becomes
// "auto". The two rows pin down both sides of that conversion.
TEST_F(DbAbertura, Version13WebFlagBecomesWebModeOn) {
    script(arquivo(),
           kEsquemaVersao1 +
               "ALTER TABLE conversations ADD COLUMN web INTEGER NOT NULL DEFAULT 0;"
               "INSERT INTO conversations (id, web, created_at, updated_at) VALUES ('com', 1, 1, 1);"
               "INSERT INTO conversations (id, web, created_at, updated_at) VALUES ('sem', 0, 1, 1);"
               "PRAGMA user_version = 13;");
    abrir();
    EXPECT_EQ(valor(arquivo(), "SELECT web_mode FROM conversations WHERE id = 'com'"), "on");
    EXPECT_EQ(valor(arquivo(), "SELECT web_mode FROM conversations WHERE id = 'sem'"), "auto");
}

TEST_F(DbAbertura, Version2GetsCompactedFromItsOwnStepAndKeepsItsRows) {
    script(arquivo(),
           kEsquemaVersao1 +
               "INSERT INTO conversations (id, title, created_at, updated_at) VALUES ('c', 'Oi', 1, 2);"
               "INSERT INTO messages (id, conversation_id, role, created_at, updated_at) "
               "VALUES ('m', 'c', 'user', 1, 2);"
               "PRAGMA user_version = 2;");
    abrir();
    EXPECT_TRUE(colunas(arquivo(), "messages").contains("compacted"));
    EXPECT_EQ(valor(arquivo(), "SELECT title FROM conversations WHERE id = 'c'"), "Oi");
    // The row was there before the column, so it must receive the default 0 and not NULL.
    EXPECT_EQ(valor(arquivo(), "SELECT compacted FROM messages WHERE id = 'm'"), 0);
    // Joins three added columns into one value: thinking 'auto', vision 1 and sincroniza 1 give
    // "auto/1/1". A NULL in any of them would make the whole result NULL and fail the comparison.
    EXPECT_EQ(valor(arquivo(), "SELECT thinking || '/' || vision || '/' || sincroniza FROM conversations"),
              "auto/1/1");
}

TEST_F(DbAbertura, Version15MissingAColumnIsRepairedWithItsDebugLine) {
    // The version 1 tables are marked as already current, so no migration step is due and the
    // missing columns can only come from the repair.
    script(arquivo(), kEsquemaVersao1 + "PRAGMA user_version = 15;");
    // No memories table: the repair never creates a table.
    abrir();
    EXPECT_TRUE(colunas(arquivo(), "messages").contains("duracao_ms"));
    EXPECT_TRUE(colunas(arquivo(), "memories").isEmpty());
    // contains() on a list matches a whole line, so the exact wording counts. One line is checked
    // for each of the two tables, as the repair names both the table and the column.
    EXPECT_TRUE(linhasDeDepuracao("").contains("[banco] coluna messages.duracao_ms faltava; adicionando"));
    EXPECT_TRUE(
        linhasDeDepuracao("").contains("[banco] coluna conversations.origem_remota faltava; adicionando"));
    EXPECT_EQ(semOrdem(colunas(arquivo(), "conversations")), semOrdem(kColunasDeConversas));
}

TEST_F(DbAbertura, NewerFileOpensWithoutStepsAndIsMarked15) {
    // Version 16 is above the newest known one. The extra table stands for content this code does
    // not know and must survive the opening.
    script(arquivo(), kEsquemaVersao1 + "CREATE TABLE futura (x); PRAGMA user_version = 16;");
    abrir();
    // The mark goes down from 16 to 15, so a later opening treats the file as current.
    EXPECT_EQ(valor(arquivo(), "PRAGMA user_version"), 15);
    EXPECT_FALSE(colunas(arquivo(), "futura").isEmpty());
    // Only the repair ran: the memories table of a migration step was not created.
    EXPECT_TRUE(colunas(arquivo(), "memories").isEmpty());
}

TEST_F(DbAbertura, FailedMigrationRollsBackEverythingAndTheNextOperationRetries) {
    // Version 10 without a messages table: the step for version 11 fails.
    script(arquivo(), "CREATE TABLE conversations (id TEXT PRIMARY KEY, created_at INTEGER NOT NULL, "
                      "updated_at INTEGER NOT "
                      "NULL); PRAGMA user_version = 10;");
    EXPECT_THROW(abrir(), db_desktop::ErroSqlite);
    // The version, the columns and the new tables must all be as before. Had earlier changes
    // stayed in the file, the next attempt would start from a half-migrated layout.
    EXPECT_EQ(valor(arquivo(), "PRAGMA user_version"), 10);
    EXPECT_FALSE(colunas(arquivo(), "conversations").contains("origem_remota"));
    EXPECT_TRUE(colunas(arquivo(), "memories").isEmpty());
    // A missing table is not a lock, so the error must come out at once without the busy retries.
    EXPECT_TRUE(linhasDeDepuracao("[banco] arquivo ocupado").isEmpty());

    // Cut at semicolons, the oldest layout has the conversations table as piece 0 and the messages
    // table as piece 1. section(';', 1, 1) picks the latter without its separator, hence the added
    // ";". The file still says version 10, so the next opening runs the same steps again, this
    // time with the table they need.
    script(arquivo(), kEsquemaVersao1.section(';', 1, 1) + ";");
    Conexao c = abrir();
    EXPECT_EQ(apoio::aguardar(c.valor("PRAGMA user_version")), 15);
}

TEST_F(DbAbertura, BusyFileIsRetriedAfter250And750And1500Ms) {
    auto& relogio = RelogioManual::instalar();
    reiniciarDb(0); // a busy file fails at once instead of after SQLite's own wait
    // In WAL mode an exclusive transaction still lets others read but blocks writers. Version 14
    // gives the opening something to write, which is what makes it meet the lock.
    script(arquivo(), kEsquemaVersao1 + "PRAGMA journal_mode = WAL; PRAGMA user_version = 14;");
    // Opened directly and not through db(), so it is a separate connection that can hold the lock
    // against the one under test.
    Conexao dono = apoio::aguardar(Conexao::abrir(arquivo(), false));
    apoio::aguardar(dono.executar("BEGIN EXCLUSIVE"));

    std::optional<Conexao> aberta;
    std::exception_ptr erro;
    auto abrir = [&]() -> QCoro::Task<> {
        try {
            aberta = co_await db().db();
        } catch (...) {
            // Kept instead of thrown on, so that the test can print the error's text when it
            // checks the outcome below.
            erro = std::current_exception();
        }
    };
    auto abrindo = abrir();
    for (qint64 espera : {250, 750}) {
        // The failed attempt must have armed its wait before the clock moves; time advanced
        // earlier would not count towards it. Turning the event loop lets that attempt finish.
        ASSERT_TRUE(apoio::girarAte([&] { return relogio.pendentes() == 1; }));
        // Stops 1 ms short to prove the wait is not shorter, then adds the last one. For 250 that
        // is 249 with the wait still pending, then 250, which starts the next attempt.
        relogio.avancar(espera - 1);
        EXPECT_EQ(relogio.pendentes(), 1) << "tentou antes de " << espera << " ms";
        relogio.avancar(1);
    }
    ASSERT_TRUE(apoio::girarAte([&] { return relogio.pendentes() == 1; }));
    // The lock goes only after the third attempt has failed and the third wait is armed, so the
    // fourth attempt is the first that can succeed.
    apoio::aguardar(dono.executar("ROLLBACK"));
    // 1499 ms must not open the database even though the file is already free; the last 1 ms
    // completes the wait of 1500.
    relogio.avancar(1499);
    EXPECT_FALSE(aberta);
    relogio.avancar(1);
    apoio::aguardar(std::move(abrindo));
    ASSERT_FALSE(erro) << depuracao::textoDoErro(erro).toStdString();
    ASSERT_TRUE(aberta);
    EXPECT_EQ(apoio::aguardar(aberta->valor("PRAGMA user_version")), 15);
    // Three waits give three lines, each naming the attempt about to start, which is why the
    // numbers run from 2 to 4.
    EXPECT_EQ(linhasDeDepuracao("[banco] arquivo"),
              (QStringList{"[banco] arquivo ocupado no arranque; nova tentativa 2/6",
                           "[banco] arquivo ocupado no arranque; nova tentativa 3/6",
                           "[banco] arquivo ocupado no arranque; nova tentativa 4/6"}));
    apoio::aguardar(dono.fechar());
}

TEST_F(DbAbertura, BusyOnTheSixthAttemptFailsWithTheLockError) {
    auto& relogio = RelogioManual::instalar();
    reiniciarDb(0);
    script(arquivo(), kEsquemaVersao1 + "PRAGMA journal_mode = WAL; PRAGMA user_version = 14;");
    Conexao dono = apoio::aguardar(Conexao::abrir(arquivo(), false));
    apoio::aguardar(dono.executar("BEGIN EXCLUSIVE"));
    // Stays at -1 if the opening succeeds, so a missing error cannot pass for a SQLite code.
    int codigo = -1;
    bool terminou = false;
    auto abrir = [&]() -> QCoro::Task<> {
        try {
            co_await db().db();
        } catch (const db_desktop::ErroSqlite& e) {
            // The primary code drops SQLite's extended detail: an extended busy code such as 517
            // also reduces to 5.
            codigo = e.codigoPrimario();
        }
        // Set after the catch so that the loop below ends both on success and on a SQLite error.
        terminou = true;
    };
    auto abrindo = abrir();
    while (!terminou) {
        // Advances only when a wait is pending, so each jump of 4000 ms is spent on a retry and
        // not lost while an attempt is still running.
        if (relogio.pendentes() == 1) relogio.avancar(4000);
        // Results of an attempt arrive through the event loop, so without this call the opening
        // would never move on. The 10 ms limit hands control back to check the clock again.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    apoio::aguardar(std::move(abrindo));
    EXPECT_EQ(codigo, 5); // SQLITE_BUSY
    // Six attempts have five waits between them, so there are five lines, from 2/6 to 6/6. The
    // sixth failure goes to the caller and announces no further attempt.
    EXPECT_EQ(linhasDeDepuracao("[banco] arquivo").size(), 5);
    EXPECT_EQ(linhasDeDepuracao("[banco] arquivo").last(),
              "[banco] arquivo ocupado no arranque; nova tentativa 6/6");
    apoio::aguardar(dono.executar("ROLLBACK"));
    apoio::aguardar(dono.fechar());
}

TEST_F(DbAbertura, CloseCheckpointsTheWalAndASecondCloseReturnsAtOnce) {
    Conexao c = abrir();
    apoio::aguardar(c.executar("INSERT INTO conversations (id, created_at, updated_at) VALUES ('a', 1, 1)"));
    // The insert is committed but still sits in the WAL, which gives the close something to move
    // into the main file.
    EXPECT_GT(QFileInfo(arquivo() + "-wal").size(), 0);
    fechar();
    // c was obtained before the close and shares the connection, so it must see it closed as well.
    EXPECT_FALSE(c.aberta());
    // QFileInfo reports size 0 for a missing file too, so this holds whether the close empties the
    // WAL or removes it.
    EXPECT_EQ(QFileInfo(arquivo() + "-wal").size(), 0);
    fechar();
    // A later operation opens the database again.
    EXPECT_EQ(apoio::aguardar(abrir().valor("SELECT COUNT(*) FROM conversations")), 1);
}

class DbLeitor : public BancoTeste {};

TEST_F(DbLeitor, MissingFileFailsWithoutCreatingItAndTheNextOperationRetries) {
    // Setting a remote writer is what turns this database into a reader. The function given here
    // only returns an empty value, as these tests look at the local connection.
    db().usarEscritorRemoto([](QString, Json) -> QCoro::Task<Json> { co_return Json(); });
    EXPECT_THROW(abrir(), db_desktop::ErroSqlite);
    EXPECT_FALSE(QFileInfo::exists(arquivo()));

    // No user_version is set, so it stays 0. A writer would migrate such a file, which makes the
    // unchanged 0 below proof that the reader left it alone.
    script(arquivo(), kEsquemaVersao1 + "PRAGMA journal_mode = WAL;");
    Conexao c = abrir();
    EXPECT_TRUE(c.somenteLeitura());
    EXPECT_EQ(apoio::aguardar(c.valor("SELECT COUNT(*) FROM conversations")), 0);
    // A reader neither migrates nor writes.
    EXPECT_EQ(valor(arquivo(), "PRAGMA user_version"), 0);
    EXPECT_THROW(apoio::aguardar(c.executar("DELETE FROM conversations")), db_desktop::ErroSqlite);
    // Nor does it back up, at close or by timer.
    fechar();
    EXPECT_FALSE(QFileInfo::exists(pastaDeBackups()));
}

// Waiters that join an opening each get its end on their own: the error of a failed one (and
// the next operation opens afresh), or the connection of one that worked. Also when the worker
// is done before the opening is awaited, as on a loaded machine: the opening then ends, and a
// failed one is dropped, before the call that started it awaits it.
TEST_F(DbLeitor, EveryWaiterOfAnOpeningGetsItsEnd) {
    // The outcome of one waiter: a connection or an error text. terminou is separate so that the
    // end can be awaited without knowing which of the two it will be.
    struct Espera {
        std::optional<Conexao> conexao;
        QString erro;
        bool terminou = false;
    };
    // Captures nothing, so the coroutine does not depend on the closure. Its parameters are
    // references, though, so both the database and the Espera must live until it ends.
    const auto esperar = [](Db& banco, Espera& e) -> QCoro::Task<> {
        try {
            e.conexao = co_await banco.db();
        } catch (const db_desktop::ErroSqlite& erro) {
            e.erro = erro.mensagem();
        }
        e.terminou = true;
    };
    const auto esperarTodas = [&](int quantas) {
        // Sized once and never grown while the coroutines run, because each holds a reference to
        // its own element and a reallocation would leave it dangling.
        std::vector<Espera> esperas(static_cast<size_t>(quantas));
        for (Espera& e : esperas)
            assincrono::soltar(esperar(db(), e), QStringLiteral("[teste] "));
        // Waits for all of them before the vector is handed back; the calls were released without
        // being awaited, so nothing else tells when they are done.
        EXPECT_TRUE(apoio::girarAte([&] {
            return std::all_of(esperas.begin(), esperas.end(), [](const Espera& e) { return e.terminou; });
        }));
        return esperas;
    };

    for (const bool aFrente : {false, true}) {
        SCOPED_TRACE(aFrente ? "worker ahead" : "worker behind");
        // A fresh folder for each round, so that the second round also begins without a database
        // file.
        QTemporaryDir pastaDoCaso;
        const QString arquivoDoCaso = QDir(pastaDoCaso.path()).filePath(QStringLiteral("parlatro_zu.db"));
        apoio::reiniciarBanco({pastaDoCaso.path()});
        // Optional so that the object exists only in the round that wants it; it is gone at the
        // end of that round, before the folder declared above it.
        std::optional<TrabalhadorAFrente> frente;
        if (aFrente) frente.emplace();
        db().usarEscritorRemoto([](QString, Json) -> QCoro::Task<Json> { co_return Json(); });

        // Checks that all five got the error themselves, not just the call that started the
        // opening.
        for (const Espera& e : esperarTodas(5)) {
            EXPECT_FALSE(e.conexao);
            EXPECT_FALSE(e.erro.isEmpty());
        }
        EXPECT_FALSE(QFileInfo::exists(arquivoDoCaso));

        script(arquivoDoCaso, kEsquemaVersao1 + "PRAGMA journal_mode = WAL;");
        // The same database object is used again after the failure. Five connections here show
        // that the failed opening was not kept and handed to new callers.
        for (Espera& e : esperarTodas(5)) {
            ASSERT_TRUE(e.conexao) << e.erro.toStdString();
            EXPECT_TRUE(e.conexao->somenteLeitura());
            // Runs a query on each handle, so a waiter must have received a working connection and
            // not merely a filled optional.
            EXPECT_EQ(apoio::aguardar(e.conexao->valor("SELECT COUNT(*) FROM conversations")), 0);
        }
        // Closes the database while the folder still exists, since pastaDoCaso removes it at the
        // end of the round.
        fechar();
    }
}

TEST_F(DbLeitor, RemoteWriterMustBeSetBeforeTheFirstUse) {
    // Opens as a writer first; this is the use after which the role can no longer change.
    abrir();
    try {
        db().usarEscritorRemoto([](QString, Json) -> QCoro::Task<Json> { co_return Json(); });
        FAIL() << "aceitou o escritor depois da abertura";
    } catch (const ErroDeEstado& e) {
        EXPECT_STREQ(e.what(), "Bad state: O escritor IPC precisa ser definido antes do banco.");
    }
    // The refused call must have left no trace: the database is still not a reader.
    EXPECT_FALSE(db().ehLeitor());
}
