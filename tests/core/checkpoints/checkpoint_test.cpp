// The turn checkpoint on real files: the vault's owner-only modes, its stored form, and
// undoing that never overwrites a file the person changed after the turn.

#include "core/checkpoints/revisao_do_checkpoint.h"
#include "core/checkpoints/checkpoint.h"

#include "core/base/erros.h"

#include "apoio/acesso_do_processo.h"
#include "apoio/repositorio_git.h"
#include "apoio/tarefa.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>
#include <sys/time.h>

using namespace Qt::StringLiterals;

namespace {

QString sha256De(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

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
    ASSERT_EQ(c.arquivos[0].hashAntes, digest);
    EXPECT_EQ(modo(Checkpoints::pastaDoCofre()), 0700);
    const QFileInfoList guardados =
        QDir(Checkpoints::pastaDoCofre()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    bool achou = false;
    for (const QFileInfo& p : guardados) {
        const QString copia = Checkpoints::pastaDoCofre() + u'/' + c.arquivos[0].referencia;
        if (!copia.startsWith(p.filePath() + u'/')) continue;
        if (!QFile::exists(copia)) continue;
        achou = true;
        EXPECT_EQ(modo(p.filePath()), 0700);
        EXPECT_EQ(modo(copia), 0600);
        EXPECT_EQ(ler(copia), "original\n");
    }
    EXPECT_TRUE(achou);
    // The copy is named by the turn and the path: "<sha256(turn)>/<sha256(path)>.bin".
    EXPECT_EQ(c.arquivos[0].referencia, sha256De("turno-1") + u'/' + sha256De(a.toUtf8()) + u".bin"_s);
    EXPECT_EQ(Checkpoints::antes(c.arquivos[0]), "original\n");

    // Read back from the message's record the checkpoint has no bytes, yet undoes.
    auto lido = CheckpointDoTurno::deJson(c.paraJson());
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->paraJson(), c.paraJson());
    const ResultadoDeRestauracao r = Checkpoints::restaurar(apoio::acessoDoProcesso(), *lido);
    EXPECT_EQ(r.restaurados, QStringList{a});
    EXPECT_EQ(ler(a), "original\n");
    EXPECT_FALSE(lido->podeDesfazer());
    EXPECT_TRUE(lido->arquivos[0].restaurado);
    EXPECT_EQ(lido->arquivos[0].revisao, u"rejeitada"_s);
    EXPECT_EQ(lido->estado, u"restaurado"_s);
    EXPECT_GT(lido->restauradoEm, 0);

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

    ResultadoDeRestauracao r = Checkpoints::restaurar(apoio::acessoDoProcesso(), c, QStringList{editado});
    EXPECT_EQ(r.restaurados, QStringList{editado});
    EXPECT_TRUE(r.concluiu());
    EXPECT_TRUE(c.podeDesfazer());

    // The rest: two of them changed since the turn, so nothing at all is written (the one
    // planned first, the last touched, is reported first).
    r = Checkpoints::restaurar(apoio::acessoDoProcesso(), c);
    EXPECT_TRUE(r.restaurados.isEmpty());
    EXPECT_EQ(r.conflitos, (QStringList{recriado, mexido}));
    EXPECT_FALSE(r.concluiu());
    EXPECT_EQ(c.estado, u"conflito"_s);
    EXPECT_EQ(ler(editado), "e0");
    EXPECT_EQ(ler(criado), "c1");
    EXPECT_FALSE(QFile::exists(removido));
    EXPECT_EQ(ler(mexido), "da pessoa");
    EXPECT_EQ(ler(recriado), "também da pessoa");
    EXPECT_TRUE(c.podeDesfazer());

    // What the person changed since cannot be accepted as the turn's.
    QString falha;
    try {
        apoio::aguardar(RevisaoDoCheckpoint::aceitar(AcessoAosArquivos::local(apoio::acessoDoProcesso()),
                                                     *c.arquivo(mexido)));
    } catch (const ErroDeEstado& e) {
        falha = e.mensagem();
    }
    EXPECT_EQ(falha, u"O arquivo mudou depois deste turno. Revise novamente."_s);

    // Without the files the person changed, the others go back; a second undo restores
    // nothing already restored.
    r = Checkpoints::restaurar(apoio::acessoDoProcesso(), c, QStringList{criado, removido});
    EXPECT_EQ(r.restaurados, (QStringList{criado, removido}));
    EXPECT_FALSE(QFile::exists(criado));
    EXPECT_EQ(ler(removido), "r0");
    EXPECT_EQ(c.estado, u"ativo"_s);
    r = Checkpoints::restaurar(apoio::acessoDoProcesso(), c, QStringList{criado, removido});
    EXPECT_TRUE(r.restaurados.isEmpty());
    EXPECT_TRUE(r.concluiu());
}

namespace {

// The error text of recording `bytes` under `chave` in a new turn; empty when it went through.
QString falhaAoGuardar(const QByteArray& bytes, const QString& chave, const QString& turno) {
    try {
        Checkpoints::guardarAntes(std::nullopt, bytes, chave, true, turno);
    } catch (const ErroDeEstado& e) {
        return e.mensagem();
    }
    return {};
}

// The vault folder of a turn as the store names it.
QString pastaDoTurno(const QString& turno) {
    return Checkpoints::pastaDoCofre() + u'/' + sha256De(turno.toUtf8());
}

void envelhecer(const QString& caminho, qint64 segundosAtras) {
    const qint64 quando = QDateTime::currentSecsSinceEpoch() - segundosAtras;
    struct timeval tempos[2] {{time_t(quando), 0}, {time_t(quando), 0}};
    ASSERT_EQ(utimes(caminho.toUtf8().constData(), tempos), 0) << caminho.toStdString();
}

} // namespace

TEST(CofreDoCheckpoint, OversizedFilesAndLinksInTheStoreAreRefusedAndNothingIsWritten) {
    QDir(Checkpoints::pastaDoCofre()).removeRecursively();
    QTemporaryDir pasta;
    const QString a = pasta.filePath(u"a.bin"_s);

    EXPECT_EQ(falhaAoGuardar(QByteArray(8'388'609, 'x'), a, u"grande"_s),
              u"O arquivo tem 8388609 bytes e passa do limite seguro de 8388608 bytes para desfazer. "
              u"Nada foi alterado."_s);
    EXPECT_FALSE(QFileInfo::exists(pastaDoTurno(u"grande"_s)));
    EXPECT_EQ(falhaAoGuardar(QByteArray(8'388'608, 'x'), a, u"no-limite"_s), QString());
    EXPECT_EQ(modo(pastaDoTurno(u"no-limite"_s) + u'/' + sha256De(a.toUtf8()) + u".bin"_s), 0600);

    // The same path spelled with "." and a doubled separator keeps the first before-state,
    // also past the size limit (no size check for a path already recorded).
    CheckpointDoTurno c = Checkpoints::guardarAntes(std::nullopt, "um", a, true, u"duplo"_s);
    c = Checkpoints::guardarAntes(c, QByteArray(8'388'609, 'y'), pasta.path() + u"/.//a.bin"_s, true,
                                  u"duplo"_s);
    ASSERT_EQ(c.arquivos.size(), 1);
    EXPECT_EQ(c.arquivos[0].hashAntes, sha256De("um"));

    // A link where the store's root, a turn's folder or a copy would be: refused, and the
    // link's target gets nothing.
    const QString alvo = pasta.filePath(u"alvo"_s);
    QDir().mkpath(alvo);
    const QString bloqueado = u"Checkpoint bloqueado: caminho com link simbólico."_s;
    ASSERT_TRUE(QFile::link(alvo, pastaDoTurno(u"turno-elo"_s)));
    EXPECT_EQ(falhaAoGuardar("segredo", a, u"turno-elo"_s), bloqueado);
    ASSERT_TRUE(QDir().mkpath(pastaDoTurno(u"copia-elo"_s)));
    const QString copia = pastaDoTurno(u"copia-elo"_s) + u'/' + sha256De(a.toUtf8()) + u".bin"_s;
    ASSERT_TRUE(QFile::link(pasta.filePath(u"alvo/fora.txt"_s), copia));
    EXPECT_EQ(falhaAoGuardar("segredo", a, u"copia-elo"_s), bloqueado);
    EXPECT_EQ(QDir(pastaDoTurno(u"copia-elo"_s))
                  .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{sha256De(a.toUtf8()) + u".bin"_s})
        << "no temporary copy is left";
    EXPECT_FALSE(QFileInfo::exists(pasta.filePath(u"alvo/fora.txt"_s)));
    ASSERT_TRUE(QDir(Checkpoints::pastaDoCofre()).removeRecursively());
    ASSERT_TRUE(QFile::link(alvo, Checkpoints::pastaDoCofre()));
    EXPECT_EQ(falhaAoGuardar("segredo", a, u"raiz-elo"_s), bloqueado);
    EXPECT_TRUE(QDir(alvo).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    ASSERT_TRUE(QFile::remove(Checkpoints::pastaDoCofre()));

    // A store folder someone opened to others is closed again to 0700.
    EXPECT_EQ(falhaAoGuardar("x", a, u"modos"_s), QString());
    QFile::setPermissions(Checkpoints::pastaDoCofre(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                           QFile::ReadOther | QFile::ExeOther);
    EXPECT_EQ(falhaAoGuardar("y", a, u"modos-2"_s), QString());
    EXPECT_EQ(modo(Checkpoints::pastaDoCofre()), 0700);
    EXPECT_EQ(modo(pastaDoTurno(u"modos-2"_s)), 0700);
}

TEST(CofreDoCheckpoint, RecordingATurnKeepsTheNewestFortyTurnFolders) {
    QDir(Checkpoints::pastaDoCofre()).removeRecursively();
    QTemporaryDir pasta;
    const QString a = pasta.filePath(u"a.txt"_s);
    // 40 turns recorded earlier, turn 0 the oldest; a file and a link in the root do not count.
    for (int i = 0; i < 40; ++i) {
        Checkpoints::guardarAntes(std::nullopt, "antes", a, true, u"velho-"_s + QString::number(i));
        envelhecer(pastaDoTurno(u"velho-"_s + QString::number(i)), 10'000 - i);
    }
    apoio::escreverArquivo(Checkpoints::pastaDoCofre() + u"/solto"_s, "x");
    ASSERT_TRUE(QFile::link(pasta.path(), Checkpoints::pastaDoCofre() + u"/elo"_s));

    Checkpoints::guardarAntes(std::nullopt, "antes", a, true, u"novo"_s);
    EXPECT_FALSE(QFileInfo::exists(pastaDoTurno(u"velho-0"_s)));
    EXPECT_TRUE(QFileInfo::exists(pastaDoTurno(u"velho-1"_s)));
    EXPECT_TRUE(QFileInfo::exists(pastaDoTurno(u"novo"_s)));
    EXPECT_EQ(QDir(Checkpoints::pastaDoCofre()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 41)
        << "40 turn folders and the link";
    EXPECT_TRUE(QFileInfo::exists(Checkpoints::pastaDoCofre() + u"/solto"_s));
    EXPECT_TRUE(QDir(pasta.path()).exists());

    // A turn that only creates files has its folder too, and counts.
    QFile::remove(Checkpoints::pastaDoCofre() + u"/elo"_s);
    Checkpoints::guardarAntes(std::nullopt, "", a, false, u"recente"_s);
    EXPECT_FALSE(QFileInfo::exists(pastaDoTurno(u"velho-1"_s)));
    ASSERT_EQ(QDir(Checkpoints::pastaDoCofre()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 40);

    // When the oldest of 41 folders is the turn being recorded, nothing goes.
    ASSERT_TRUE(QDir().mkpath(Checkpoints::pastaDoCofre() + u"/outro"_s));
    envelhecer(pastaDoTurno(u"recente"_s), 20'000);
    Checkpoints::guardarAntes(std::nullopt, "", pasta.filePath(u"b.txt"_s), false, u"recente"_s);
    EXPECT_EQ(QDir(Checkpoints::pastaDoCofre()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 41);
    EXPECT_TRUE(QFileInfo::exists(pastaDoTurno(u"recente"_s)));
    EXPECT_TRUE(QFileInfo::exists(pastaDoTurno(u"velho-2"_s)));
}

TEST(CofreDoCheckpoint, EachKindHasItsOwnBudgetSoCommandsNeverTakeATurnsUndo) {
    QDir(Checkpoints::pastaDoCofre()).removeRecursively();
    QTemporaryDir pasta;
    const QString a = pasta.filePath(u"a.txt"_s);
    apoio::escreverArquivo(a, "antes");
    // The first turn of one conversation, the oldest folder of all.
    CheckpointDoTurno primeiro;
    primeiro.id = u"turno-da-outra"_s;
    primeiro = Checkpoints::guardarAntes(std::nullopt, "antes", a, true, primeiro.id);
    apoio::escreverArquivo(a, "depois");
    Checkpoints::guardarDepois(primeiro, a, "depois");
    envelhecer(pastaDoTurno(primeiro.id), 50'000);
    // A going-back backup, then 41 command captures of another conversation.
    const QString b = pasta.filePath(u"b.txt"_s);
    Checkpoints::guardarAntes(std::nullopt, "b", b, true, u"voltar-1-1"_s);
    envelhecer(pastaDoTurno(u"voltar-1-1"_s), 40'000);
    for (int i = 0; i < 41; ++i) {
        const QString id = u"comando-"_s + QString::number(i);
        Checkpoints::guardarAntes(std::nullopt, "c", pasta.filePath(u"c.txt"_s), true, id);
        envelhecer(pastaDoTurno(id), 30'000 - i);
    }
    EXPECT_FALSE(QFileInfo::exists(pastaDoTurno(u"comando-0"_s))) << "the oldest capture goes";
    EXPECT_TRUE(QFileInfo::exists(pastaDoTurno(u"comando-1"_s)));
    EXPECT_TRUE(QFileInfo::exists(pastaDoTurno(u"voltar-1-1"_s)));
    ASSERT_TRUE(QFileInfo::exists(pastaDoTurno(primeiro.id)));
    EXPECT_TRUE(primeiro.podeDesfazer());
    const ResultadoDeRestauracao r = Checkpoints::restaurar(apoio::acessoDoProcesso(), primeiro);
    EXPECT_TRUE(r.concluiu()) << r.erros.join(u" | "_s).toStdString();
    EXPECT_EQ(ler(a), "antes");
}

// One turn whose file can be undone, recorded in `conversa`'s budget.
CheckpointDoTurno turnoDe(const QString& id, const QString& conversa, const QString& arquivo) {
    CheckpointDoTurno c =
        Checkpoints::guardarAntes(std::nullopt, "antes", arquivo, true, id, std::nullopt, conversa);
    Checkpoints::guardarDepois(c, arquivo, "depois");
    return c;
}

TEST(CofreDoCheckpoint, EachConversationHasItsOwnBudgetAndKeepsItsNewestTurn) {
    QDir(Checkpoints::pastaDoCofre()).removeRecursively();
    QTemporaryDir pasta;
    const QString a = pasta.filePath(u"a.txt"_s);
    apoio::escreverArquivo(a, "depois");
    // The first turn of one conversation, the oldest folder of all.
    CheckpointDoTurno primeiro = turnoDe(u"turno-da-outra"_s, u"conversa-a"_s, a);
    envelhecer(pastaDoTurno(primeiro.id), 90'000);
    // 41 command captures, then 41 turns, of another conversation.
    const QString b = pasta.filePath(u"b.txt"_s);
    for (int i = 0; i < 41; ++i) {
        const QString id = u"comando-"_s + QString::number(i);
        Checkpoints::guardarAntes(std::nullopt, "c", b, true, id, std::nullopt, u"conversa-b"_s);
        envelhecer(pastaDoTurno(id), 80'000 - i);
    }
    for (int i = 0; i < 41; ++i) {
        const QString id = u"turno-b-"_s + QString::number(i);
        turnoDe(id, u"conversa-b"_s, b);
        envelhecer(pastaDoTurno(id), 70'000 - i);
    }
    EXPECT_FALSE(QFileInfo::exists(pastaDoTurno(u"comando-0"_s)))
        << "the oldest capture of its conversation goes";
    EXPECT_TRUE(QFileInfo::exists(pastaDoTurno(u"comando-1"_s)));
    EXPECT_FALSE(QFileInfo::exists(pastaDoTurno(u"turno-b-0"_s)))
        << "the oldest turn of its conversation goes";
    EXPECT_TRUE(QFileInfo::exists(pastaDoTurno(u"turno-b-1"_s)));
    // Turns whose conversation nobody named are a budget of their own too.
    for (int i = 0; i < 41; ++i)
        Checkpoints::guardarAntes(std::nullopt, "x", b, true, u"sem-conversa-"_s + QString::number(i));
    ASSERT_TRUE(QFileInfo::exists(pastaDoTurno(primeiro.id)));
    EXPECT_TRUE(primeiro.podeDesfazer());
    const ResultadoDeRestauracao r = Checkpoints::restaurar(apoio::acessoDoProcesso(), primeiro);
    EXPECT_TRUE(r.concluiu()) << r.erros.join(u" | "_s).toStdString();
    EXPECT_EQ(ler(a), "antes");
}

// Folders an earlier version left without a mark of their kind count as no conversation's
// turns, and their copies still undo.
TEST(CofreDoCheckpoint, FoldersOfAnEarlierVersionCountAsNoTurnsAndStillUndo) {
    QDir(Checkpoints::pastaDoCofre()).removeRecursively();
    QTemporaryDir pasta;
    const QString a = pasta.filePath(u"a.txt"_s);
    apoio::escreverArquivo(a, "depois");
    QList<CheckpointDoTurno> antigos;
    for (int i = 0; i < 5; ++i) {
        antigos << turnoDe(u"antigo-"_s + QString::number(i), QString(), a);
        ASSERT_TRUE(QFile::remove(pastaDoTurno(antigos.last().id) + u"/tipo"_s));
        envelhecer(pastaDoTurno(antigos.last().id), 1'000 - i);
    }
    const QString b = pasta.filePath(u"b.txt"_s);
    for (int i = 0; i < 40; ++i) {
        const QString id = u"turno-"_s + QString::number(i);
        turnoDe(id, u"conversa-a"_s, b);
        envelhecer(pastaDoTurno(id), 5'000 - i);
    }
    EXPECT_TRUE(QFileInfo::exists(pastaDoTurno(u"turno-0"_s))) << "40 turns of a conversation stay";
    for (const CheckpointDoTurno& c : std::as_const(antigos))
        EXPECT_TRUE(QFileInfo::exists(pastaDoTurno(c.id))) << c.id.toStdString();
    turnoDe(u"turno-40"_s, u"conversa-a"_s, b);
    EXPECT_FALSE(QFileInfo::exists(pastaDoTurno(u"turno-0"_s)));
    CheckpointDoTurno antigo = antigos.first();
    ASSERT_TRUE(antigo.podeDesfazer());
    const ResultadoDeRestauracao r = Checkpoints::restaurar(apoio::acessoDoProcesso(), antigo);
    EXPECT_TRUE(r.concluiu()) << r.erros.join(u" | "_s).toStdString();
    EXPECT_EQ(ler(a), "antes");
}

TEST(CofreDoCheckpoint, FoldersUntouchedForAMonthOrBeyondTheVaultsSizeGoButNeverAConversationsNewestTurn) {
    QDir(Checkpoints::pastaDoCofre()).removeRecursively();
    QTemporaryDir pasta;
    const QString a = pasta.filePath(u"a.txt"_s);
    apoio::escreverArquivo(a, "depois");
    constexpr qint64 dia = 86'400;
    // Conversation A: an old turn, and its newest turn, older than a month too.
    turnoDe(u"a-velho"_s, u"conversa-a"_s, a);
    envelhecer(pastaDoTurno(u"a-velho"_s), 60 * dia);
    CheckpointDoTurno aNovo = turnoDe(u"a-novo"_s, u"conversa-a"_s, a);
    envelhecer(pastaDoTurno(u"a-novo"_s), 45 * dia);
    // A capture of 31 days and a backup of 29.
    Checkpoints::guardarAntes(std::nullopt, "c", a, true, u"comando-velho"_s, std::nullopt, u"conversa-a"_s);
    envelhecer(pastaDoTurno(u"comando-velho"_s), 31 * dia);
    Checkpoints::guardarAntes(std::nullopt, "v", a, true, u"voltar-recente"_s, std::nullopt, u"conversa-a"_s);
    envelhecer(pastaDoTurno(u"voltar-recente"_s), 29 * dia);
    turnoDe(u"b-1"_s, u"conversa-b"_s, a);
    EXPECT_FALSE(QFileInfo::exists(pastaDoTurno(u"a-velho"_s)));
    EXPECT_FALSE(QFileInfo::exists(pastaDoTurno(u"comando-velho"_s)));
    EXPECT_TRUE(QFileInfo::exists(pastaDoTurno(u"voltar-recente"_s)));
    ASSERT_TRUE(QFileInfo::exists(pastaDoTurno(u"a-novo"_s))) << "a conversation's newest turn stays";
    EXPECT_TRUE(aNovo.podeDesfazer());

    // A capture whose copies pass the vault's size (a sparse file: no disk is spent), the
    // oldest folder but a conversation's newest turn, goes when the next folder is made.
    const CheckpointDoTurno grande = Checkpoints::guardarAntes(
        std::nullopt, "g", a, true, u"comando-grande"_s, std::nullopt, u"conversa-b"_s);
    {
        QFile copia(Checkpoints::pastaDoCofre() + u'/' + grande.arquivos.first().referencia);
        ASSERT_TRUE(copia.resize(Checkpoints::kBytesDoCofre + 1));
    }
    envelhecer(pastaDoTurno(u"comando-grande"_s), 29 * dia + 3'600);
    EXPECT_TRUE(QFileInfo::exists(pastaDoTurno(u"comando-grande"_s)));
    turnoDe(u"b-2"_s, u"conversa-b"_s, a);
    EXPECT_FALSE(QFileInfo::exists(pastaDoTurno(u"comando-grande"_s)));
    for (const QString& id : {u"a-novo"_s, u"voltar-recente"_s, u"b-1"_s, u"b-2"_s})
        EXPECT_TRUE(QFileInfo::exists(pastaDoTurno(id))) << id.toStdString();
    const ResultadoDeRestauracao r = Checkpoints::restaurar(apoio::acessoDoProcesso(), aNovo);
    EXPECT_TRUE(r.concluiu()) << r.erros.join(u" | "_s).toStdString();
    EXPECT_EQ(ler(a), "antes");
}

TEST(CaminhoDoCheckpoint, OneFileHasOneIdentityWhateverItsSpelling) {
    struct Caso {
        const char* a;
        const char* b;
        bool mesmo;
    };
    const Caso casos[] = {
        {"/p/a.txt", "/p/./a.txt", true},
        {"/p//a.txt", "/p/a.txt", true},
        {"/p/x/../a.txt", "/p/a.txt", true},
        {"/p/dir/", "/p/dir", true},
        {"/p/A.txt", "/p/a.txt", false},
        {"C:\\Proj\\A.txt", "c:/proj/./a.txt", true},
        {"\\\\srv\\share\\A.txt", "\\\\SRV\\share\\a.txt", true},
        {"/p/a\\b.txt", "/p/a/b.txt", false},
        {"a.txt", "/a.txt", false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(Checkpoints::mesmoCaminho(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.mesmo)
            << c.a << " vs " << c.b;
}

TEST(CofreDoCheckpoint, ATurnWhoseVaultFolderWasCleanedUpOffersNoUndo) {
    QTemporaryDir pasta;
    const QString a = pasta.filePath(u"a.txt"_s);
    const QString novo = pasta.filePath(u"novo.txt"_s);
    apoio::escreverArquivo(a, "antes");
    CheckpointDoTurno c;
    turno(c, a, QByteArray("antes"), QByteArray("depois"));
    auto lido = CheckpointDoTurno::deJson(c.paraJson());
    ASSERT_TRUE(lido);
    EXPECT_TRUE(lido->podeDesfazer());

    // A copy that no longer holds the recorded bytes is never put back.
    const QString copia = Checkpoints::pastaDoCofre() + u'/' + c.arquivos[0].referencia;
    ASSERT_EQ(ler(copia), "antes");
    apoio::escreverArquivo(copia, "trocado");
    const ResultadoDeRestauracao trocado = Checkpoints::restaurar(apoio::acessoDoProcesso(), c);
    EXPECT_EQ(trocado.restaurados, QStringList());
    EXPECT_EQ(trocado.erros, QStringList{u"O conteúdo anterior não passou na conferência."_s});
    EXPECT_EQ(ler(a), "depois");

    ASSERT_TRUE(QDir(pastaDoTurno(u"turno-1"_s)).removeRecursively());
    EXPECT_FALSE(lido->podeDesfazer()) << "the before-bytes are gone";
    EXPECT_FALSE(c.podeDesfazer()) << "the running turn keeps no copy of its own either";
    EXPECT_EQ(Checkpoints::restaurar(apoio::acessoDoProcesso(), c).restaurados, QStringList());
    EXPECT_EQ(ler(a), "depois");

    // A file the turn created needs no before-bytes: undo (removing it) stays possible.
    turno(*lido, novo, std::nullopt, QByteArray("criado"));
    EXPECT_TRUE(CheckpointDoTurno::deJson(lido->paraJson())->podeDesfazer());
}

// Where a turn ran, as its checkpoint keeps it: an SSH server's folder is one place per user,
// host, port and folder, another device's shared folder one per owner and folder, and no
// remote place is ever this computer's folder of the same path. The stored form keeps it.
TEST(LugarDoCheckpointTeste, APlaceIsTheSameOnlyWhereTheTurnRan) {
    Projeto ssh;
    ssh.onde = u"ssh"_s;
    ssh.host = u"srv.example"_s;
    ssh.usuario = u"ana"_s;
    ssh.porta = 2222;
    ssh.caminho = u"/srv/app"_s;
    Projeto rede;
    rede.onde = u"rede"_s;
    rede.dono = u"aparelho-bia"_s;
    rede.caminho = u"/home/bia/app"_s;
    const auto com = [](Projeto p, const std::function<void(Projeto&)>& mudar) {
        mudar(p);
        return p;
    };
    const LugarDoCheckpoint turnoSsh = LugarDoCheckpoint::de(ssh);
    const LugarDoCheckpoint turnoRede = LugarDoCheckpoint::de(rede);
    const struct {
        const char* nome;
        const LugarDoCheckpoint& turno;
        Projeto agora;
        bool mesmo;
    } casos[] = {
        {"the same server folder", turnoSsh, ssh, true},
        {"the host's letter case", turnoSsh, com(ssh, [](Projeto& p) { p.host = u"SRV.example"_s; }), true},
        {"another folder of the server", turnoSsh, com(ssh, [](Projeto& p) { p.caminho = u"/srv/outro"_s; }),
         false},
        {"another port", turnoSsh, com(ssh, [](Projeto& p) { p.porta = 22; }), false},
        {"another user", turnoSsh, com(ssh, [](Projeto& p) { p.usuario = u"bia"_s; }), false},
        {"another host", turnoSsh, com(ssh, [](Projeto& p) { p.host = u"outro.example"_s; }), false},
        {"this computer's folder of the same path", turnoSsh,
         com(ssh, [](Projeto& p) { p.onde = u"local"_s; }), false},
        {"the same device's folder", turnoRede, rede, true},
        {"another device's folder of the same path", turnoRede,
         com(rede, [](Projeto& p) { p.dono = u"aparelho-caio"_s; }), false},
        {"this computer's folder of the same path", turnoRede,
         com(rede, [](Projeto& p) { p.onde = u"local"_s; }), false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(c.turno.mesmo(LugarDoCheckpoint::de(c.agora)), c.mesmo);
        const std::optional<LugarDoCheckpoint> guardado = LugarDoCheckpoint::deJson(c.turno.paraJson());
        ASSERT_TRUE(guardado);
        EXPECT_EQ(guardado->mesmo(LugarDoCheckpoint::de(c.agora)), c.mesmo) << "as stored";
    }
    EXPECT_EQ(turnoSsh.descricao(), u"ana@srv.example:2222:/srv/app"_s);
}
