/*
 * Exercises the database's backups, their retention and the restore of a damaged file, on real
 * files in a temporary folder under a manual clock. Opening the database arms a 90-second and a
 * 6-hour timer; advancing the clock fires them, and the event loop then has to turn until the
 * backup has ended. Closing can make a backup too. Results are read from file names, file contents
 * and the local log's events. Ages are judged by the manual clock while the disk stamps real time,
 * so the tests date the copies themselves.
 */
#include "apoio/banco_de_teste.h"
#include "core/app_state/servicos.h"
#include "data/db.h"
#include "data/db_backup_retencao.h"

#include "core/base/erros.h"
#include "db_apoio.h"

#include <QDateTime>

#include <gmock/gmock.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace banco_teste;
using relogio::RelogioManual;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

constexpr qint64 kInicio = 1'700'000'000'000; // 2023-11-14 22:13:20 UTC
constexpr qint64 kHora = 3'600'000;

// A missing file and an empty one both give empty bytes, so a comparison proves something just
// when the expected bytes are not empty.
QByteArray ler(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The parent folder must exist, and former content is cut off. A failed ASSERT ends this helper,
// not the calling test.
void escrever(const QString& caminho, const QByteArray& bytes) {
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Garbage over the schema's page: SQLite can no longer read the file.
QByteArray danificado(QByteArray bytes) {
    // The first 100 bytes are SQLite's file header and stay intact, so the file still looks like a
    // database while its schema cannot be read. The bound keeps the loop inside files shorter than
    // 8,192 bytes. `bytes` is a copy, so the caller's good version survives.
    for (qsizetype i = 100; i < std::min<qsizetype>(bytes.size(), 8192); ++i)
        bytes[i] = char(0xA5);
    return bytes;
}

// lstat reports on a symbolic link itself, not on its target. The -1 of a failed call equals no
// mode, so a missing file fails the comparison instead of passing it.
int modoDe(const QString& caminho) {
    struct stat st {};
    if (::lstat(QFile::encodeName(caminho).constData(), &st) != 0) return -1;
    return int(st.st_mode & 07777);
}

} // namespace

class DbBackup : public BancoTeste {
protected:
    void SetUp() override {
        // The clock has to be in place before the base SetUp builds the Db, so that its times and
        // timers come from it. The base TearDown uninstalls it.
        _relogio = &RelogioManual::instalar(kInicio);
        BancoTeste::SetUp();
    }

    QStringList backups() const {
        // The names carry date and time from the largest unit to the smallest, so name order is
        // age order. Folders are left out, which matters to the test that puts a folder under a
        // backup's name.
        QStringList nomes = QDir(pastaDeBackups()).entryList(QDir::Files, QDir::Name);
        return nomes;
    }

    // Advances the clock and waits for the backup a timer may have started; the new
    // file gets the clock's time as its modification time, as a real file would.
    void avancar(qint64 ms) {
        const QStringList antes = backups();
        _relogio->avancar(ms);
        // Advancing the clock merely starts the backup; the copy ends later, and listing the
        // folder before that could miss it.
        ASSERT_TRUE(apoio::girarAte([&] { return !db().backupEmAndamento(); }));
        for (const QString& nome : backups())
            if (!antes.contains(nome)) datar(nome, relogio::agoraMs());
    }

    void datar(const QString& nome, qint64 ms) {
        // Setting a file time needs an open file, and ReadWrite opens it without cutting its
        // content.
        QFile f(QDir(pastaDeBackups()).filePath(nome));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            f.setFileTime(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC), QFileDevice::FileModificationTime));
    }

    // A good database file with one conversation titled `titulo`, made by the Db itself.
    QByteArray bancoBom(const QString& titulo) {
        Conexao c = abrir();
        apoio::aguardar(
            c.executar("INSERT INTO conversations (id, title, created_at, updated_at) VALUES ('c', ?, 1, 1)",
                       Parametros{titulo}));
        // Closing comes before the bytes are read, because SQLite moves what is still in the
        // write-ahead log into the main file when the last connection closes; an earlier read
        // could miss the row.
        fechar();
        // Closing may have made a backup and logged it. Both are wiped, after the queued log lines
        // are written, so that the test's own counts start from nothing.
        QDir(pastaDeBackups()).removeRecursively();
        servicos::log().esperarTudoParaTeste();
        QFile::remove(arquivoDoLog());
        const QByteArray bytes = ler(arquivo());
        // The test starts without a database file and decides itself which bytes to put there,
        // before the new Db opens anything.
        QFile::remove(arquivo());
        reiniciarDb();
        return bytes;
    }

    // Not owned: it points to the installed clock and is not to be used after TearDown.
    RelogioManual* _relogio = nullptr;
};

TEST_F(DbBackup, FirstBackupComes90SecondsAfterOpeningAndIsLogged) {
    Conexao c = abrir();
    apoio::aguardar(
        c.executar("INSERT INTO conversations (id, title, created_at, updated_at) VALUES ('c', 'Oi', 1, 1)"));
    // One millisecond short of the 90 seconds, so the next step of 1 ms hits the limit exactly.
    avancar(89'999);
    EXPECT_TRUE(backups().isEmpty());
    avancar(1);
    // The name is the clock's UTC time: 22:13:20 plus 90 seconds is 22:14:50.
    ASSERT_EQ(backups(), QStringList{"parlatro_zu-20231114-221450.db"});
    const QString copia = QDir(pastaDeBackups()).filePath(backups().first());
    EXPECT_EQ(valor(copia, "SELECT title FROM conversations"), "Oi");
    EXPECT_EQ(valor(copia, "PRAGMA quick_check(1)"), "ok");

    const auto ok = eventosDoLog("banco_backup_ok");
    ASSERT_EQ(ok.size(), 1u);
    EXPECT_EQ(ok[0]["nivel"], "info");
    EXPECT_EQ(ok[0]["dados"], Json::parse(R"({"arquivo":"parlatro_zu-20231114-221450.db"})"));
}

TEST_F(DbBackup, SixBackupsMoreThanSixHoursApartLeaveTheFiveNewest) {
    abrir();
    avancar(90'000);
    ASSERT_EQ(backups().size(), 1);
    // The 6-hour timer meets the 90-second backup, slightly younger than 6 hours: nothing.
    avancar(6 * kHora - 90'000);
    EXPECT_EQ(backups().size(), 1);
    EXPECT_EQ(eventosDoLog("banco_backup_ok").size(), 1u);
    const QString primeiro = backups().first();
    // Each 6-hour step adds a copy: 2, 3, 4, 5. The last step makes the sixth and drops the
    // oldest, so the count stays at 5 while six successes are logged.
    for (int esperados : {2, 3, 4, 5, 5}) {
        avancar(6 * kHora);
        EXPECT_EQ(backups().size(), esperados);
    }
    const QStringList agora = backups();
    EXPECT_EQ(agora.size(), 5);
    EXPECT_FALSE(agora.contains(primeiro));
    EXPECT_EQ(eventosDoLog("banco_backup_ok").size(), 6u);
    // The kept copies run from the 15th to the 16th of November, so the prefix stops before the
    // day's last digit.
    for (const QString& nome : agora)
        EXPECT_THAT(nome.toStdString(), StartsWith("parlatro_zu-2023111"));
}

TEST_F(DbBackup, CloseBacksUpOnlyWhenTheNewestIsSixHoursOld) {
    abrir();
    avancar(90'000);
    ASSERT_EQ(backups().size(), 1);
    // A newest copy 3 hours old is recent enough, so closing adds none.
    datar(backups().first(), relogio::agoraMs() - 3 * kHora);
    fechar();
    EXPECT_EQ(backups().size(), 1);
    EXPECT_EQ(eventosDoLog("banco_backup_ok").size(), 1u);

    abrir();
    // With the second added below, the copy is 6 hours and 1 second old at closing. The reopened
    // database has not reached its 90 seconds, so the second backup can come from the closing
    // alone.
    datar(backups().first(), relogio::agoraMs() - 6 * kHora);
    _relogio->avancar(1000); // a distinct name for the new file
    fechar();
    EXPECT_EQ(backups().size(), 2);
    EXPECT_EQ(eventosDoLog("banco_backup_ok").size(), 2u);
}

TEST_F(DbBackup, PathWithASingleQuoteStillBacksUp) {
    // A single quote ends a text literal in SQL, so a path placed in a statement without escaping
    // would break it.
    const QString estranha = QDir(pasta()).filePath("pasta d'água");
    apoio::reiniciarBanco({estranha, 5000});
    abrir();
    // The clock is moved directly because `avancar` looks for new copies in the fixture's usual
    // backup folder, not in this one.
    _relogio->avancar(90'000);
    ASSERT_TRUE(apoio::girarAte([&] { return !db().backupEmAndamento(); }));
    EXPECT_EQ(QDir(QDir(estranha).filePath("db-backups")).entryList(QDir::Files),
              QStringList{"parlatro_zu-20231114-221450.db"});
    EXPECT_EQ(eventosDoLog("banco_backup_ok").size(), 1u);
    EXPECT_TRUE(eventosDoLog("banco_backup_inicial_falhou").empty());
}

TEST_F(DbBackup, FailedBackupIsLoggedAndTheDatabaseStaysOpen) {
    Conexao c = abrir();
    // The name the backup will want is taken by a folder.
    ASSERT_TRUE(QDir().mkpath(QDir(pastaDeBackups()).filePath("parlatro_zu-20231114-221450.db")));
    avancar(90'000);
    const auto falhas = eventosDoLog("banco_backup_inicial_falhou");
    ASSERT_EQ(falhas.size(), 1u);
    EXPECT_EQ(falhas[0]["nivel"], "erro");
    EXPECT_FALSE(json::qs(falhas[0]["dados"]["erro"]).isEmpty());
    EXPECT_TRUE(eventosDoLog("banco_backup_ok").empty());
    // The connection opened before the failure still answers, so a failed backup neither closes
    // nor replaces it.
    EXPECT_EQ(apoio::aguardar(c.valor("SELECT COUNT(*) FROM conversations")), 0);
}

TEST_F(DbBackup, FailureAtCloseIsLoggedAndTheConnectionStillCloses) {
    Conexao c = abrir();
    // A file where the backup folder should be: no backup can be made.
    escrever(pastaDeBackups(), "x");
    fechar();
    const auto falhas = eventosDoLog("banco_falha_ao_fechar");
    ASSERT_EQ(falhas.size(), 1u);
    EXPECT_EQ(falhas[0]["nivel"], "erro");
    // `c` refers to the connection that was open before, so this shows that it was closed although
    // the backup on the way out failed.
    EXPECT_FALSE(c.aberta());
}

class DbRestauracao : public DbBackup {};

TEST_F(DbRestauracao, DamagedFileIsReplacedByTheNewestGoodBackupAndKeptAside) {
    const QByteArray bom = bancoBom("restaurada");
    QDir().mkpath(pastaDeBackups());
    // The older copy is good and the newer one damaged, so the search has to test each candidate
    // and go on to the next, not just take the latest name.
    escrever(QDir(pastaDeBackups()).filePath("parlatro_zu-20231101-000000.db"), bom);
    escrever(QDir(pastaDeBackups()).filePath("parlatro_zu-20231102-000000.db"), danificado(bom));
    const QByteArray estragado = danificado(bom);
    escrever(arquivo(), estragado);
    // A write-ahead log belongs to its own database file. Left behind, it would lie beside the
    // restored one, so it has to move away together with the damaged file.
    escrever(arquivo() + "-wal", "wal antigo");

    Conexao c = abrir();
    EXPECT_EQ(apoio::aguardar(c.valor("SELECT title FROM conversations WHERE id = 'c'")), "restaurada");

    // The suffix is the clock's time in milliseconds; nothing has advanced it, so it is still
    // `kInicio`.
    const QString preservado = arquivo() + ".problem-" + QString::number(kInicio);
    EXPECT_EQ(ler(preservado), estragado);
    EXPECT_EQ(ler(preservado + "-wal"), "wal antigo");
    EXPECT_NE(ler(arquivo() + "-wal"), "wal antigo");

    const auto restaurado = eventosDoLog("banco_restaurado");
    ASSERT_EQ(restaurado.size(), 1u);
    EXPECT_EQ(restaurado[0]["nivel"], "aviso");
    EXPECT_EQ(restaurado[0]["dados"]["backup"], "parlatro_zu-20231101-000000.db");
    EXPECT_EQ(restaurado[0]["dados"]["preservado"], "parlatro_zu.db.problem-" + std::to_string(kInicio));
    EXPECT_FALSE(json::qs(restaurado[0]["dados"]["erro"]).isEmpty());
}

TEST_F(DbRestauracao, WithoutAGoodBackupTheOpeningFailsAndTheFileIsLeftAlone) {
    const QByteArray estragado = danificado(bancoBom("perdida"));
    QDir().mkpath(pastaDeBackups());
    escrever(QDir(pastaDeBackups()).filePath("parlatro_zu-20231102-000000.db"), estragado);
    // Neither an empty file nor a companion file beside a backup is a backup.
    escrever(QDir(pastaDeBackups()).filePath("parlatro_zu-20231103-000000.db"), "");
    escrever(QDir(pastaDeBackups()).filePath("parlatro_zu-20231102-000000.db-wal"), "");
    escrever(arquivo(), estragado);

    EXPECT_ANY_THROW(abrir());
    EXPECT_EQ(ler(arquivo()), estragado);
    // With nothing to restore from, the damaged file isn't even renamed; setting it aside takes
    // the separate call tested further down.
    EXPECT_TRUE(QDir(pasta()).entryList({"*.problem-*"}).isEmpty());
    auto semBackup = eventosDoLog("banco_corrompido_sem_backup");
    ASSERT_EQ(semBackup.size(), 1u);
    EXPECT_EQ(semBackup[0]["nivel"], "erro");
    EXPECT_FALSE(json::qs(semBackup[0]["dados"]["erro"]).isEmpty());

    // The next operation checks the file again.
    EXPECT_ANY_THROW(abrir());
    // The second failure adds its own event, so the first result was not remembered.
    EXPECT_EQ(eventosDoLog("banco_corrompido_sem_backup").size(), 2u);
}

TEST_F(DbRestauracao, FileLockedForThreeChecksPassesOnTheFourthWithoutRestore) {
    // With a busy wait of 0 a locked file answers at once. The default of 5,000 ms would be spent
    // inside SQLite in real time, which the manual clock cannot shorten.
    reiniciarDb(0);
    // In the rollback journal mode an exclusive transaction shuts out readers as well; under a
    // write-ahead log they could still read, and the check would not find the file busy.
    script(arquivo(), "PRAGMA journal_mode = DELETE; CREATE TABLE t (x);");
    Conexao dono = apoio::aguardar(Conexao::abrir(arquivo(), false));
    apoio::aguardar(dono.executar("BEGIN EXCLUSIVE"));

    bool terminou = false;
    // The lambda is kept in a variable because the coroutine uses its captures after each
    // suspension; a temporary would be gone by then.
    auto abrirDb = [&]() -> QCoro::Task<> {
        co_await db().db();
        terminou = true;
    };
    auto abrindo = abrirDb();
    for (qint64 espera : {250, 750}) {
        // The one pending timer is the pause after a failed check. Advancing before it exists
        // would move the clock past nothing, and the pause would begin afterwards and not end.
        ASSERT_TRUE(apoio::girarAte([&] { return _relogio->pendentes() == 1; }));
        _relogio->avancar(espera);
    }
    ASSERT_TRUE(apoio::girarAte([&] { return _relogio->pendentes() == 1; }));
    // The lock goes after the third failed check, during the last pause of 1,500 ms, so the fourth
    // check is the first that can pass.
    apoio::aguardar(dono.executar("ROLLBACK"));
    _relogio->avancar(1500);
    apoio::aguardar(std::move(abrindo));
    EXPECT_TRUE(terminou);
    EXPECT_TRUE(QDir(pasta()).entryList({"*.problem-*"}).isEmpty());
    // A passing lock is not damage: the log holds no event at all, neither a restore nor an error.
    EXPECT_TRUE(eventosDoLog().empty());
    EXPECT_TRUE(linhasDeDepuracao("[banco] arquivo ocupado").isEmpty());
    apoio::aguardar(dono.fechar());
}

// The database, its companions, the backups and the kept copies hold every conversation:
// only their owner may read them, whatever the umask, and an older version's wider folder and
// files are narrowed at the next opening.
TEST_F(DbBackup, TheFoldersAndEveryFileAreTheOwnersOnly) {
    struct Caso {
        const char* nome;
        bool deVersaoAntiga;
    };
    const Caso casos[] = {{"nova", false}, {"antiga", true}};
    for (const Caso& c : casos) {
        const QString suporte = QDir(pasta()).filePath(QString::fromLatin1(c.nome) + "/Lumora");
        const QString backups = QDir(suporte).filePath("db-backups");
        const QString banco = QDir(suporte).filePath("parlatro_zu.db");
        // This mask leaves new folders at 0755 and new files at 0644, so the 0700 and 0600
        // expected below cannot come from the environment. It applies to the whole process and is
        // put back after the backup.
        const mode_t mascara = ::umask(022);
        if (c.deVersaoAntiga) {
            ASSERT_TRUE(QDir().mkpath(backups));
            // Made outside the Db, as a file that already exists with wider permissions; the two
            // checks below confirm that starting point.
            script(banco, "CREATE TABLE t (x)");
            ASSERT_EQ(modoDe(suporte), 0755) << c.nome;
            ASSERT_EQ(modoDe(banco), 0644) << c.nome;
        }
        apoio::reiniciarBanco({suporte, 5000});
        Conexao conexao = abrir();
        apoio::aguardar(conexao.executar(
            "INSERT INTO conversations (id, title, created_at, updated_at) VALUES ('c', 'segredo', 1, 1)"));
        _relogio->avancar(90'000);
        ASSERT_TRUE(apoio::girarAte([&] { return !db().backupEmAndamento(); }));
        ::umask(mascara);

        EXPECT_EQ(eventosDoLog("banco_backup_ok").size(), 1u) << c.nome;
        EXPECT_EQ(modoDe(suporte), 0700) << c.nome;
        EXPECT_EQ(modoDe(backups), 0700) << c.nome;
        QStringList arquivos;
        for (const QString& pasta : {suporte, backups})
            for (const QFileInfo& f : QDir(pasta).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
                arquivos << f.absoluteFilePath();
        // The companions are looked up while the connection is open, since SQLite normally removes
        // them when the last one closes.
        for (const char* sufixo : {"", "-wal", "-shm"})
            EXPECT_TRUE(arquivos.contains(banco + sufixo)) << c.nome << " " << sufixo;
        EXPECT_EQ(QDir(backups).entryList({"parlatro_zu-*.db"}, QDir::Files).size(), 1) << c.nome;
        for (const QString& arquivo : arquivos)
            EXPECT_EQ(modoDe(arquivo), 0600) << c.nome << " " << arquivo.toStdString();
        // Closing ends this case's connection, and clearing the log lets the next case count a
        // single success again.
        fechar();
        servicos::log().esperarTudoParaTeste();
        QFile::remove(arquivoDoLog());
    }
}

// Retention is part of the backup: a copy that cannot be deleted makes it a failed one,
// logged as such, never "banco_backup_ok".
TEST_F(DbBackup, AnOldCopyThatCannotBeDeletedFailsTheBackup) {
    abrir();
    ASSERT_TRUE(QDir().mkpath(pastaDeBackups()));
    const QByteArray bytes = ler(arquivo());
    for (int dia = 1; dia <= 5; ++dia) {
        const QString nome = QStringLiteral("parlatro_zu-2023110%1-000000.db").arg(dia);
        // An empty file does not count as a backup, so "x" stands in should the database file
        // still be empty.
        escrever(QDir(pastaDeBackups()).filePath(nome), bytes.isEmpty() ? QByteArray("x") : bytes);
        // At 7 hours old even the newest copy is past the 6-hour limit, so the backup at 90
        // seconds is due.
        datar(nome, relogio::agoraMs() - 7 * kHora);
    }
    const QString velho = QDir(pastaDeBackups()).filePath("parlatro_zu-20231101-000000.db");
    // The file system refuses to delete that one copy (an ordinary user cannot make a file
    // undeletable, so the refusal is put in the deletion's place); the others go.
    db_backup::apagarCopiaParaTeste() = [velho](const QString& caminho, QString& erro) {
        if (caminho == velho) {
            erro = QStringLiteral("Operation not permitted");
            return false;
        }
        return QFile::remove(caminho);
    };
    // The replaced deletion is global. The destructor puts it back also when an ASSERT leaves the
    // test early, so later tests delete normally.
    struct Restaurar {
        ~Restaurar() { db_backup::apagarCopiaParaTeste() = nullptr; }
    } restaurar;

    avancar(90'000);

    EXPECT_TRUE(eventosDoLog("banco_backup_ok").empty());
    const auto falhas = eventosDoLog("banco_backup_inicial_falhou");
    ASSERT_EQ(falhas.size(), 1u);
    // The logged error has to name the copy as well as the reason, so that whoever reads the log
    // knows which file to deal with.
    EXPECT_THAT(falhas[0]["dados"]["erro"].get<std::string>(), HasSubstr("parlatro_zu-20231101-000000.db"));
    EXPECT_THAT(falhas[0]["dados"]["erro"].get<std::string>(), HasSubstr("Operation not permitted"));
    EXPECT_TRUE(QFileInfo::exists(velho));
    // The new copy was made; the four deletable old ones are still within the five kept.
    EXPECT_EQ(backups().size(), 6);
}

// A damaged file without any good backup is kept aside on request, and the next opening
// makes a new, empty database: nothing is deleted.
TEST_F(DbRestauracao, WithoutAGoodBackupTheDamagedFileIsSetAsideForAnEmptyDatabase) {
    const QByteArray estragado = danificado(bancoBom("perdida"));
    escrever(arquivo(), estragado);
    escrever(arquivo() + "-wal", "wal antigo");
    // A try block instead of EXPECT_THROW, because the exception's text is checked too.
    try {
        abrir();
        ADD_FAILURE() << "a damaged file opened";
    } catch (const BancoDanificado& e) {
        EXPECT_FALSE(QString::fromUtf8(e.what()).isEmpty());
    }
    EXPECT_EQ(ler(arquivo()), estragado) << "the failure itself changes nothing";

    const QString guardado = db().comecarComBancoVazio();
    EXPECT_EQ(guardado, arquivo() + ".problem-" + QString::number(kInicio));
    EXPECT_EQ(ler(guardado), estragado);
    EXPECT_EQ(ler(guardado + "-wal"), "wal antigo");
    // The damaged file was written by the test with ordinary permissions, so setting it aside also
    // has to narrow them.
    EXPECT_EQ(modoDe(guardado), 0600);

    Conexao c = abrir();
    EXPECT_EQ(apoio::aguardar(c.valor("SELECT COUNT(*) FROM conversations")), 0);
    // Writing through the Db and counting through `c` shows that the new database is usable, not
    // merely open.
    gravar(conversa("nova"));
    EXPECT_EQ(apoio::aguardar(c.valor("SELECT COUNT(*) FROM conversations")), 1);
    EXPECT_EQ(ler(guardado), estragado) << "the kept copy stays as it was";
    const auto eventos = eventosDoLog("banco_recomecado_vazio");
    ASSERT_EQ(eventos.size(), 1u);
    EXPECT_EQ(eventos[0]["dados"]["preservado"], "parlatro_zu.db.problem-" + std::to_string(kInicio));

    // Never over an open database.
    EXPECT_THROW(db().comecarComBancoVazio(), ErroDeEstado);
}
