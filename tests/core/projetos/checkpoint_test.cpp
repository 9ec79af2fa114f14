// The turn checkpoint on real files: the vault's owner-only modes, its stored form, and
// undoing that never overwrites a file the person changed after the turn.

#include "core/projetos/checkpoint.h"

#include "core/base/erros.h"

#include "apoio/repositorio_git.h"
#include "apoio/tarefa.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

int modo(const QString& caminho) {
    struct stat s {};
    if (lstat(caminho.toUtf8().constData(), &s) != 0) return -1;
    return int(s.st_mode & 07777);
}

QByteArray ler(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

// A turn that changed `caminho` from `antes` (none: it did not exist) to `depois` (none:
// removed), with the files on disk as the turn left them.
void turno(CheckpointDoTurno& c, const QString& caminho, std::optional<QByteArray> antes,
           std::optional<QByteArray> depois) {
    c = Checkpoints::guardarAntes(c.id.isEmpty() ? std::nullopt : std::optional(c),
                                  antes.value_or(QByteArray()), caminho, antes.has_value(), u"turno-1"_s);
    if (depois) {
        apoio::escreverArquivo(caminho, *depois);
        Checkpoints::guardarDepois(c, caminho, *depois);
    } else {
        QFile::remove(caminho);
        Checkpoints::guardarAusenciaDepois(c, caminho);
    }
}

} // namespace

TEST(CofreDoCheckpoint, OwnerOnlyModesNeverThroughALink) {
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(u"a.txt"_s);
    const QString sub = pasta.filePath(u"sub"_s);
    apoio::escreverArquivo(arquivo, "x");
    QDir().mkpath(sub);
    QFile::setPermissions(arquivo,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    QFile::setPermissions(sub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                   QFile::ExeOther);

    EXPECT_TRUE(PermissoesPosixDoCofre::proteger(arquivo, false));
    EXPECT_EQ(modo(arquivo), 0600);
    EXPECT_TRUE(PermissoesPosixDoCofre::proteger(sub, true));
    EXPECT_EQ(modo(sub), 0700);

    // A link answers false and its target keeps its mode; a file is not a folder.
    QFile::setPermissions(arquivo, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    const QString elo = pasta.filePath(u"elo"_s);
    ASSERT_TRUE(QFile::link(arquivo, elo));
    EXPECT_FALSE(PermissoesPosixDoCofre::proteger(elo, false));
    EXPECT_EQ(modo(arquivo), 0604);
    EXPECT_FALSE(PermissoesPosixDoCofre::proteger(arquivo, true));
    EXPECT_FALSE(PermissoesPosixDoCofre::proteger(pasta.filePath(u"nada"_s), false));
}

TEST(CofreDoCheckpoint, BeforeStatesAreKeptPrivatelyAndSurviveTheStoredForm) {
    QTemporaryDir pasta;
    const QString a = pasta.filePath(u"a.txt"_s);
    apoio::escreverArquivo(a, "original\n");
    CheckpointDoTurno c;
    turno(c, a, QByteArray("original\n"), QByteArray("do turno\n"));

    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash("original\n", QCryptographicHash::Sha256).toHex());
    ASSERT_EQ(c.arquivos[0].sha256Antes, digest);
    EXPECT_EQ(modo(Checkpoints::pastaDoCofre()), 0700);
    const QFileInfoList guardados =
        QDir(Checkpoints::pastaDoCofre()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    bool achou = false;
    for (const QFileInfo& p : guardados) {
        const QString copia = p.filePath() + u'/' + digest;
        if (!QFile::exists(copia)) continue;
        achou = true;
        EXPECT_EQ(modo(p.filePath()), 0700);
        EXPECT_EQ(modo(copia), 0600);
        EXPECT_EQ(ler(copia), "original\n");
    }
    EXPECT_TRUE(achou);

    // Read back from the message's record the checkpoint has no bytes, yet undoes.
    auto lido = CheckpointDoTurno::deJson(c.paraJson());
    ASSERT_TRUE(lido);
    EXPECT_TRUE(lido->arquivos[0].antes.isEmpty());
    EXPECT_EQ(lido->paraJson(), c.paraJson());
    const ResultadoDeRestauracao r = Checkpoints::restaurar(*lido);
    EXPECT_EQ(r.restaurados, QStringList{a});
    EXPECT_EQ(ler(a), "original\n");
    EXPECT_FALSE(lido->podeDesfazer());
    EXPECT_EQ(lido->arquivos[0].estado, u"restaurado"_s);

    EXPECT_FALSE(CheckpointDoTurno::deJson(Json("x")));
    EXPECT_FALSE(CheckpointDoTurno::deJson(Json{{"arquivos", Json::array()}}));
}

TEST(RestaurarCheckpoint, NeverOverwritesWhatThePersonChanged) {
    QTemporaryDir pasta;
    const QString editado = pasta.filePath(u"editado.txt"_s);
    const QString criado = pasta.filePath(u"criado.txt"_s);
    const QString removido = pasta.filePath(u"removido.txt"_s);
    const QString mexido = pasta.filePath(u"mexido.txt"_s);
    const QString recriado = pasta.filePath(u"recriado.txt"_s);
    apoio::escreverArquivo(editado, "e0");
    apoio::escreverArquivo(removido, "r0");
    apoio::escreverArquivo(mexido, "m0");
    apoio::escreverArquivo(recriado, "x0");
    CheckpointDoTurno c;
    turno(c, editado, QByteArray("e0"), QByteArray("e1"));
    turno(c, criado, std::nullopt, QByteArray("c1"));
    turno(c, removido, QByteArray("r0"), std::nullopt);
    turno(c, mexido, QByteArray("m0"), QByteArray("m1"));
    turno(c, recriado, QByteArray("x0"), std::nullopt);
    // After the turn the person edits one file and writes another where the turn removed one.
    apoio::escreverArquivo(mexido, "da pessoa");
    apoio::escreverArquivo(recriado, "também da pessoa");

    ResultadoDeRestauracao r = Checkpoints::restaurar(c, QStringList{editado});
    EXPECT_EQ(r.restaurados, QStringList{editado});
    EXPECT_TRUE(r.concluiu());
    EXPECT_TRUE(c.podeDesfazer());

    // The rest: a file already restored is left alone.
    r = Checkpoints::restaurar(c);
    EXPECT_EQ(r.restaurados, (QStringList{criado, removido}));
    EXPECT_EQ(r.naoSobrescritos, (QStringList{mexido, recriado}));
    EXPECT_FALSE(r.concluiu());
    EXPECT_EQ(ler(editado), "e0");
    EXPECT_FALSE(QFile::exists(criado));
    EXPECT_EQ(ler(removido), "r0");
    EXPECT_EQ(ler(mexido), "da pessoa");
    EXPECT_EQ(ler(recriado), "também da pessoa");
    EXPECT_TRUE(c.podeDesfazer());

    // What the person changed since cannot be accepted as the turn's; a second undo
    // restores nothing already restored.
    EXPECT_THROW(Checkpoints::aceitar(c, mexido), ErroDeEstado);
    EXPECT_THROW(Checkpoints::aceitar(c, pasta.filePath(u"outro"_s)), ErroDeEstado);
    r = Checkpoints::restaurar(c);
    EXPECT_TRUE(r.restaurados.isEmpty());
}
