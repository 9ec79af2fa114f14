// Atomic writes against the real file system: temporaries, modes, check hooks,
// symbolic links and keeping unreadable files aside.

#include "apoio/tarefa.h"
#include "core/base/arquivo_atomico.h"
#include "core/base/relogio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

QByteArray ler(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

void escrever(const QString& caminho, const QByteArray& bytes) {
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

int modo(const QString& caminho) {
    struct stat s {};
    if (::lstat(QFile::encodeName(caminho).constData(), &s) != 0) return -1;
    return int(s.st_mode & 07777);
}

QStringList temporarios(const QString& pasta) {
    return QDir(pasta).entryList({QStringLiteral("*.lumora-*.tmp")},
                                 QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

class ArquivoAtomicoTeste : public ::testing::Test {
protected:
    void SetUp() override { _umask = ::umask(0); } // the widest default a new file could get
    void TearDown() override {
        ::umask(_umask);
        ArquivoAtomico::relator = {};
    }
    QTemporaryDir pasta;
    mode_t _umask = 022;
};

} // namespace

TEST_F(ArquivoAtomicoTeste, WritesCreateMissingFoldersAndReplaceTheTarget) {
    const QString alvo = pasta.filePath(QStringLiteral("a/b/c.json"));
    apoio::aguardar(ArquivoAtomico::gravarTexto(alvo, QStringLiteral("olá")));
    EXPECT_EQ(ler(alvo), QByteArray("ol\xc3\xa1")); // UTF-8, no byte-order mark
    apoio::aguardar(ArquivoAtomico::gravarBytes(alvo, QByteArray()));
    EXPECT_EQ(ler(alvo), QByteArray());
    EXPECT_TRUE(QFileInfo(alvo).isFile());
    EXPECT_TRUE(temporarios(pasta.filePath(QStringLiteral("a/b"))).isEmpty());
}

TEST_F(ArquivoAtomicoTeste, ModesOutsideZeroTo511FailBeforeTouchingTheDisk) {
    for (int m : {-1, 512}) {
        const QString alvo = pasta.filePath(QStringLiteral("m%1/x").arg(m));
        EXPECT_THROW(apoio::aguardar(ArquivoAtomico::gravarBytes(alvo, "x", {.modoPosix = m})),
                     std::invalid_argument);
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(alvo).path()));
    }
    for (int m : {0, 0640, 511}) {
        const QString alvo = pasta.filePath(QStringLiteral("ok%1").arg(m));
        apoio::aguardar(ArquivoAtomico::gravarBytes(alvo, "x", {.modoPosix = m}));
        EXPECT_EQ(modo(alvo), m);
    }
}

TEST_F(ArquivoAtomicoTeste, APrivateFileNeverExistsWithAWiderMode) {
    const QString alvo = pasta.filePath(QStringLiteral("segredo.json"));
    int modoDoTemporarioAntesDaTroca = -1;
    bool alvoExistiaAntesDaTroca = true;
    apoio::aguardar(ArquivoAtomico::gravarBytes(
        alvo, "segredo", {.modoPosix = 0600, .validarAntesDeTrocar = [&]() -> QCoro::Task<> {
                              const QStringList t = temporarios(pasta.path());
                              if (t.size() == 1)
                                  modoDoTemporarioAntesDaTroca = modo(pasta.filePath(t.first()));
                              alvoExistiaAntesDaTroca = QFileInfo::exists(alvo);
                              co_return;
                          }}));
    EXPECT_EQ(modoDoTemporarioAntesDaTroca, 0600);
    EXPECT_FALSE(alvoExistiaAntesDaTroca);
    EXPECT_EQ(modo(alvo), 0600);

    // Without a mode the new file gets the default of new files, not the old file's mode.
    apoio::aguardar(ArquivoAtomico::gravarBytes(alvo, "aberto"));
    EXPECT_EQ(modo(alvo), 0666);
}

TEST_F(ArquivoAtomicoTeste, ACheckBeforeTheReplaceThatThrowsLeavesTheOldContent) {
    const QString alvo = pasta.filePath(QStringLiteral("a.json"));
    escrever(alvo, "antigo");
    try {
        apoio::aguardar(
            ArquivoAtomico::gravarBytes(alvo, "novo", {.validarAntesDeTrocar = []() -> QCoro::Task<> {
                                            co_await relogio::esperar(0);
                                            throw std::runtime_error("o alvo mudou");
                                        }}));
        FAIL() << "the check's error must reach the caller";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "o alvo mudou");
    }
    EXPECT_EQ(ler(alvo), QByteArray("antigo"));
    EXPECT_TRUE(temporarios(pasta.path()).isEmpty());
}

TEST_F(ArquivoAtomicoTeste, TheSynchronousCheckAbortsAtEveryStep) {
    // Calls: before the folder, after it, after the temporary, after the mode, then
    // twice around the asynchronous check.
    for (int falharNa = 1; falharNa <= 6; ++falharNa) {
        SCOPED_TRACE(falharNa);
        const QString alvo = pasta.filePath(QStringLiteral("passo%1/a.json").arg(falharNa));
        QDir().mkpath(QFileInfo(alvo).path());
        escrever(alvo, "antigo");
        int chamadas = 0;
        EXPECT_THROW(apoio::aguardar(ArquivoAtomico::gravarBytes(
                         alvo, "novo",
                         {.modoPosix = 0600,
                          .validar =
                              [&] {
                                  if (++chamadas == falharNa) throw std::runtime_error("cancelado");
                              },
                          .validarAntesDeTrocar = []() -> QCoro::Task<> { co_return; }})),
                     std::runtime_error);
        EXPECT_EQ(ler(alvo), QByteArray("antigo"));
        EXPECT_TRUE(temporarios(QFileInfo(alvo).path()).isEmpty());
    }
}

TEST_F(ArquivoAtomicoTeste, AFailedRenameDiscardsTheTemporaryAndReportsTheFailure) {
    const QString alvo = pasta.filePath(QStringLiteral("ocupado"));
    ASSERT_TRUE(QDir().mkpath(alvo + QStringLiteral("/dentro")));
    EXPECT_THROW(apoio::aguardar(ArquivoAtomico::gravarBytes(alvo, "x")), ErroDeArquivo);
    EXPECT_TRUE(temporarios(pasta.path()).isEmpty());
    EXPECT_TRUE(QFileInfo(alvo).isDir());
}

TEST_F(ArquivoAtomicoTeste, ATemporaryThatCannotBeDeletedIsReportedAndTheWriteErrorStillReachesTheCaller) {
    const QString alvo = pasta.filePath(QStringLiteral("a.json"));
    QString evento;
    Json dados;
    ArquivoAtomico::relator = [&](const QString& e, const Json& d) {
        evento = e;
        dados = d;
        throw std::runtime_error("o relator também falha"); // swallowed
    };
    int chamadas = 0;
    EXPECT_THROW(apoio::aguardar(ArquivoAtomico::gravarBytes(
                     alvo, "x",
                     {.validar =
                          [&] {
                              if (++chamadas < 3) return;
                              // The temporary becomes a folder with content: it cannot be unlinked.
                              const QString t = pasta.filePath(temporarios(pasta.path()).value(0));
                              QFile::remove(t);
                              QDir().mkpath(t + QStringLiteral("/preso"));
                              throw std::runtime_error("cancelado");
                          }})),
                 std::runtime_error);
    EXPECT_EQ(evento, QStringLiteral("arquivo_atomico.temporario_orfao"));
    EXPECT_EQ(dados["alvo"], json::utf8(alvo));
    EXPECT_EQ(dados["tentativas"], 1);
    EXPECT_TRUE(dados["codigo"].is_number_integer());
    EXPECT_TRUE(
        QString::fromStdString(dados["temporario"].get<std::string>()).endsWith(QStringLiteral(".tmp")));
}

TEST_F(ArquivoAtomicoTeste, SettingAModeRefusesASymbolicLink) {
    const QString alvo = pasta.filePath(QStringLiteral("alvo"));
    const QString elo = pasta.filePath(QStringLiteral("elo"));
    escrever(alvo, "x");
    ASSERT_EQ(::chmod(QFile::encodeName(alvo).constData(), 0644), 0);
    ASSERT_TRUE(QFile::link(alvo, elo));
    try {
        ArquivoAtomico::definirModoPosix(elo, 0600);
        FAIL() << "a link must not be followed";
    } catch (const ErroDeArquivo& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("atomic_mode_open_failed"));
        EXPECT_EQ(e.caminho(), elo);
    }
    EXPECT_EQ(modo(alvo), 0644);
    EXPECT_THROW(ArquivoAtomico::definirModoPosix(alvo, 01000), std::invalid_argument);
}

TEST_F(ArquivoAtomicoTeste, KeepingAnUnreadableFileAsideCopiesItUnderTheTime) {
    relogio::RelogioManual::instalar(1'700'000'000'123);
    const QString arquivo = pasta.filePath(QStringLiteral("a.json"));
    escrever(arquivo, "{quebrado");
    const QString copia = apoio::aguardar(ArquivoAtomico::preservarInvalido(arquivo));
    relogio::RelogioManual::desinstalar();
    EXPECT_EQ(copia, arquivo + QStringLiteral(".corrupt-1700000000123000"));
    EXPECT_EQ(ler(copia), QByteArray("{quebrado"));
    EXPECT_EQ(ler(arquivo), QByteArray("{quebrado"));
    EXPECT_THROW(apoio::aguardar(ArquivoAtomico::preservarInvalido(pasta.filePath(QStringLiteral("nada")))),
                 ErroDeArquivo);
}
