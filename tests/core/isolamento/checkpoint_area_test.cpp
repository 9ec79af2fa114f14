// The promotion guard of an isolated area on real folders: what it records in the turn's
// checkpoint before the area reaches the real project, what it refuses, and how a worktree
// area is pinned to the recorded after-states.

#include "core/isolamento/checkpoint_area.h"

#include "apoio/acesso_do_processo.h"
#include "apoio/repositorio_git.h"
#include "apoio/tarefa.h"
#include "core/base/erros.h"
#include "core/permissoes/permissoes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using apoio::escreverArquivo;
using apoio::sha256Hex;

// Runs f and hands back the message of the ErroDeEstado it throws. The "<sem erro>" text stands
// for a normal return, so a refusal that did not happen shows up as a mismatch in the comparison.
// An exception of another type passes through and fails the test.
QString codigoDe(const std::function<void()>& f) {
    try {
        f();
    } catch (const ErroDeEstado& e) {
        return e.mensagem();
    }
    return u"<sem erro>"_s;
}

// The bits are set with chmod because the umask does not alter them, so a later comparison with an
// exact value such as 0755 holds. The assertion ends this helper but not the test that called it.
void mudarModo(const QString& caminho, int bits) {
    ASSERT_EQ(::chmod(QFile::encodeName(caminho).constData(), mode_t(bits)), 0);
}

class GuardaDaPromocao : public ::testing::Test {
protected:
    QTemporaryDir pasta;
    QString real, area;

    void SetUp() override {
        // The temporary path may itself lead through a link, as /var does on macOS. Resolving it
        // first keeps such a link out of the paths that the guard checks for links, and lets the
        // tests compare recorded paths as plain text.
        real = QFileInfo(pasta.path()).canonicalFilePath() + u"/real"_s;
        area = QFileInfo(pasta.path()).canonicalFilePath() + u"/areas/t1-area"_s;
        QDir().mkpath(real);
        QDir().mkpath(area);
    }
    Projeto projeto() const {
        Projeto p;
        p.nome = u"app"_s;
        p.caminho = real;
        return p;
    }
    // The area is built directly over two plain folders, with no repository behind them, so these
    // tests exercise the recording and the pinning without git.
    std::shared_ptr<AreaIsoladaGit> worktree() const {
        return std::make_shared<AreaIsoladaGit>(apoio::acessoDoProcesso(), projeto(), real, area, u"base"_s);
    }
    // A copy with no initial hashes, no initial notes and no git comparison, which is enough for
    // the guard to read its files.
    std::shared_ptr<AreaIsoladaCopia> copia() const {
        return std::make_shared<AreaIsoladaCopia>(apoio::acessoDoProcesso(), projeto(), real, area,
                                                  QList<QPair<QString, QString>>{}, std::nullopt, false);
    }
    // Runs the guard to its end under the fixed id "turno-1". Without a project argument it gets
    // the same one the area was built with; passing another lets a test vary the project alone. An
    // empty conferir means no check between the steps.
    CheckpointDoTurno proteger(std::shared_ptr<AreaIsoladaDeTarefa> a, std::optional<CheckpointDoTurno> cp,
                               QList<MudancaNaAreaIsolada> mudancas, std::function<void()> conferir = {},
                               std::optional<Projeto> p = std::nullopt) {
        return apoio::aguardar(checkpoint_area::protegerPromocaoDaArea(std::move(a), std::move(cp),
                                                                       std::move(mudancas), p.value_or(projeto()),
                                                                       u"turno-1"_s, std::move(conferir)));
    }
};

TEST_F(GuardaDaPromocao, RecordsTheRealBeforeAndTheAreaAfterOfEveryKindOfChange) {
    // One file per kind of change: m.c is on both sides with other bytes and other bits,
    // novo/a.txt is in the area alone, and velho.txt is in the real project alone.
    escreverArquivo(real + u"/m.c"_s, "antes");
    mudarModo(real + u"/m.c"_s, 0644);
    escreverArquivo(area + u"/m.c"_s, "depois");
    mudarModo(area + u"/m.c"_s, 0755);
    escreverArquivo(area + u"/novo/a.txt"_s, "novo");
    mudarModo(area + u"/novo/a.txt"_s, 0600);
    escreverArquivo(real + u"/velho.txt"_s, "some");

    int checagens = 0;
    // The area is kept in a variable because the guard also changes it: its pinned hashes and
    // modes are read below.
    const auto g = worktree();
    const CheckpointDoTurno c =
        proteger(g, std::nullopt, {{u"M"_s, u"m.c"_s}, {u"A"_s, u"novo/a.txt"_s}, {u"D"_s, u"velho.txt"_s}},
                 [&checagens] { ++checagens; });

    EXPECT_EQ(c.id, u"turno-1"_s);
    EXPECT_EQ(c.estado, u"ativo"_s);
    EXPECT_GT(c.criadoEm, 0);
    // With three changes, more than 10 calls means that the check runs several times per file on
    // average, not once per file.
    EXPECT_GT(checagens, 10) << "the check runs between the steps";
    ASSERT_EQ(c.arquivos.size(), 3);

    // The records come in the order of the list of changes, so index 0 is m.c, 1 is novo/a.txt and
    // 2 is velho.txt.
    const ArquivoDoCheckpoint& m = c.arquivos[0];
    EXPECT_EQ(m.caminho, real + u"/m.c"_s);
    EXPECT_TRUE(m.existia);
    EXPECT_EQ(m.hashAntes, sha256Hex("antes"));
    // Fetches the stored content itself. A hash could tell that the file differs, but undoing the
    // turn needs the bytes.
    EXPECT_EQ(Checkpoints::antes(m), QByteArray("antes"));
    EXPECT_EQ(m.hashDepois, sha256Hex("depois"));
    EXPECT_EQ(m.modoAntesPosix, 0644);
    EXPECT_EQ(m.modoDepoisPosix, 0755);

    const ArquivoDoCheckpoint& a = c.arquivos[1];
    EXPECT_EQ(a.caminho, real + u"/novo/a.txt"_s);
    EXPECT_FALSE(a.existia);
    // A file that was not there has the state "-", the same mark a deletion gets as its
    // after-hash. It has no before-mode either, since there was nothing to take it from.
    EXPECT_EQ(a.estadoAntes(), u"-"_s);
    EXPECT_FALSE(a.modoAntesPosix);
    EXPECT_EQ(a.hashDepois, sha256Hex("novo"));
    EXPECT_EQ(a.modoDepoisPosix, 0600);

    // The area deleted it: "-" after, and no after-mode.
    const ArquivoDoCheckpoint& d = c.arquivos[2];
    EXPECT_TRUE(d.existia);
    EXPECT_EQ(d.hashDepois, u"-"_s);
    EXPECT_FALSE(d.modoDepoisPosix);

    // The worktree area is pinned to exactly these after-states.
    ASSERT_TRUE(g->hashesDoCheckpoint);
    // The keys are paths in the real project, although the hashes were taken from the area's
    // files. The deleted file stays in the map with "-", so its absence is pinned as well.
    EXPECT_EQ(*g->hashesDoCheckpoint, (QMap<QString, QString>{{real + u"/m.c"_s, sha256Hex("depois")},
                                                              {real + u"/novo/a.txt"_s, sha256Hex("novo")},
                                                              {real + u"/velho.txt"_s, u"-"_s}}));
    // Two modes for three changes: the deleted file has no bits to pin.
    EXPECT_EQ(g->modosDoCheckpoint,
              (QMap<QString, int>{{real + u"/m.c"_s, 0755}, {real + u"/novo/a.txt"_s, 0600}}));

    // The files themselves were only read.
    QFile f(real + u"/m.c"_s);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("antes"));
    EXPECT_TRUE(QFile::exists(real + u"/velho.txt"_s));
}

TEST_F(GuardaDaPromocao, AFileTheTurnAlreadyRecordedThroughTheAreaIsNotRecordedAgain) {
    // An earlier tool call edited both files through the area: recorded under their area
    // paths, one with a before-mode, one without any mode.
    escreverArquivo(real + u"/com-modo.sh"_s, "v0");
    escreverArquivo(real + u"/sem-modo.txt"_s, "v0");
    // The first call gets no checkpoint and starts one; the second gets that one and adds to it.
    // The turn id must be the one proteger passes, so that the guard continues this checkpoint.
    std::optional<CheckpointDoTurno> antes =
        Checkpoints::guardarAntes(std::nullopt, "v0", area + u"/com-modo.sh"_s, true, u"turno-1"_s, 0644);
    antes = Checkpoints::guardarAntes(antes, "v0", area + u"/sem-modo.txt"_s, true, u"turno-1"_s);
    Checkpoints::guardarDepois(*antes, area + u"/com-modo.sh"_s, "v1");
    Checkpoints::guardarDepois(*antes, area + u"/sem-modo.txt"_s, "v1");
    // The turn then wrote again, and made the script executable.
    escreverArquivo(area + u"/com-modo.sh"_s, "v2");
    mudarModo(area + u"/com-modo.sh"_s, 0755);
    escreverArquivo(area + u"/sem-modo.txt"_s, "v2");
    // The file now has bits of its own, 0640, so an after-mode added to a record that was made
    // without modes would be visible below.
    mudarModo(area + u"/sem-modo.txt"_s, 0640);

    const CheckpointDoTurno c =
        proteger(copia(), antes, {{u"M"_s, u"com-modo.sh"_s}, {u"M"_s, u"sem-modo.txt"_s}});
    ASSERT_EQ(c.arquivos.size(), 2) << "nothing is recorded twice";
    EXPECT_EQ(c.arquivos[0].caminho, area + u"/com-modo.sh"_s);
    // The before-state stays at v0, the content from before the turn's first edit, while the
    // after-state moves from v1 to v2. Undoing the turn has to lead back to v0.
    EXPECT_EQ(c.arquivos[0].hashAntes, sha256Hex("v0"));
    EXPECT_EQ(c.arquivos[0].hashDepois, sha256Hex("v2"));
    EXPECT_EQ(c.arquivos[0].modoDepoisPosix, 0755);
    EXPECT_EQ(c.arquivos[1].caminho, area + u"/sem-modo.txt"_s);
    EXPECT_EQ(c.arquivos[1].hashDepois, sha256Hex("v2"));
    EXPECT_FALSE(c.arquivos[1].modoDepoisPosix) << "a record without modes keeps none";

    // A file recorded with the real project as its destination is found by it too.
    CheckpointDoTurno comDestino = c;
    // The record's own path now matches neither folder, so the destination is what can identify
    // it. If it were missed, the result would have three records instead of two.
    comDestino.arquivos[1].caminho = u"/outro/lugar/sem-modo.txt"_s;
    comDestino.arquivos[1].caminhoDestino = real + u"/sem-modo.txt"_s;
    const CheckpointDoTurno d = proteger(copia(), comDestino, {{u"M"_s, u"sem-modo.txt"_s}});
    EXPECT_EQ(d.arquivos.size(), 2);
}

TEST_F(GuardaDaPromocao, TooManyChangesOrAProjectElsewhereAreRefusedBeforeAnythingIsRecorded) {
    escreverArquivo(area + u"/a.txt"_s, "a");
    // The same path 101 times: the limit counts the changes in the list, not the distinct files.
    QList<MudancaNaAreaIsolada> muitas;
    for (int i = 0; i < 101; ++i)
        muitas << MudancaNaAreaIsolada{u"M"_s, u"a.txt"_s};
    const QString pastaDoTurno = Checkpoints::pastaDoCofre() + u"/turno-1"_s;
    // Other tests here use the same turn id. Whatever they left in the vault has to go first, or
    // the check for an absent folder below would prove nothing.
    QDir(pastaDoTurno).removeRecursively();

    int checagens = 0;
    const auto contar = [&checagens] { ++checagens; };
    EXPECT_EQ(codigoDe([&] { proteger(worktree(), std::nullopt, muitas, contar); }), u"checkpoint_area_limit"_s);
    // The area is still built from the local project; what differs is the project given to the
    // guard.
    Projeto ssh = projeto();
    ssh.onde = u"ssh"_s;
    EXPECT_EQ(codigoDe([&] { proteger(worktree(), std::nullopt, {{u"M"_s, u"a.txt"_s}}, contar, ssh); }),
              u"checkpoint_area_limit"_s);
    Projeto rede = projeto();
    rede.onde = u"rede"_s;
    EXPECT_EQ(codigoDe([&] { proteger(worktree(), std::nullopt, {{u"M"_s, u"a.txt"_s}}, contar, rede); }),
              u"checkpoint_area_limit"_s);
    // One counter serves the three refused calls, so zero means that each was refused before its
    // first check.
    EXPECT_EQ(checagens, 0);
    EXPECT_FALSE(QFileInfo::exists(pastaDoTurno)) << "the vault holds nothing of the turn";

    // Exactly 100 go through.
    muitas.removeLast();
    // The 100 changes name one file, and a file already in the checkpoint is not added again,
    // which leaves a single record.
    EXPECT_EQ(proteger(worktree(), std::nullopt, muitas).arquivos.size(), 1);
}

TEST_F(GuardaDaPromocao, TheGuardedReaderRefusesLinksPathsOutsideAndLargeFiles) {
    escreverArquivo(pasta.path() + u"/fora/segredo.txt"_s, "segredo");
    // Two positions for a link: here a folder on the way to the file, and in the next line the
    // file itself.
    ASSERT_TRUE(QFile::link(pasta.path() + u"/fora"_s, area + u"/ligada"_s));
    ASSERT_TRUE(QFile::link(pasta.path() + u"/fora/segredo.txt"_s, real + u"/atalho.txt"_s));
    // The same name is a plain file in the area, so in the last check of this test the link is
    // found on the real side.
    escreverArquivo(area + u"/atalho.txt"_s, "x");
    // The limit is inclusive: kLimiteDeBytes bytes are read, one more is refused.
    escreverArquivo(area + u"/grande.bin"_s, QByteArray(Checkpoints::kLimiteDeBytes + 1, 'g'));
    escreverArquivo(area + u"/no-limite.bin"_s, QByteArray(Checkpoints::kLimiteDeBytes, 'g'));
    QDir().mkpath(area + u"/pasta"_s);

    struct Caso {
        QString raiz;
        QString relativo;
        QString codigo;
    };
    // Paths are judged by their form before the disk is asked. "a/./b" and "a//b" would stay
    // inside the area and name nothing that exists, yet they are refused for the "." and the empty
    // segment. A backslash counts as a separator too, which makes "a\..\..\x" a climb out. A
    // folder in place of a file gets the same code as a file that is too large.
    const QList<Caso> casos{
        {area, u"ligada/segredo.txt"_s, u"checkpoint_symlink"_s},
        {real, u"atalho.txt"_s, u"checkpoint_symlink"_s},
        {area, u"../real/x"_s, u"checkpoint_path_outside_project"_s},
        {area, u"a/./b"_s, u"checkpoint_path_outside_project"_s},
        {area, u"a//b"_s, u"checkpoint_path_outside_project"_s},
        {area, u"/etc/passwd"_s, u"checkpoint_path_outside_project"_s},
        {area, u"a\\..\\..\\x"_s, u"checkpoint_path_outside_project"_s},
        {area, u"grande.bin"_s, u"checkpoint_file_limit"_s},
        {area, u"pasta"_s, u"checkpoint_file_limit"_s},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(codigoDe([&] { checkpoint_area::lerProtegido(c.raiz, c.relativo, {}); }), c.codigo)
            << c.relativo.toStdString();

    EXPECT_EQ(checkpoint_area::lerProtegido(area, u"no-limite.bin"_s, {})->size(), Checkpoints::kLimiteDeBytes);
    // A missing file is an empty result and not an error, which is how the guard can tell an added
    // or deleted file from a refusal.
    EXPECT_FALSE(checkpoint_area::lerProtegido(area, u"nao/existe.txt"_s, {}));
    EXPECT_FALSE(checkpoint_area::lerProtegido(area, u"atalho.txt/dentro"_s, {})) << "a file is no folder";

    // A real project file behind a link stops the guard before it records anything.
    EXPECT_EQ(codigoDe([&] { proteger(copia(), std::nullopt, {{u"M"_s, u"atalho.txt"_s}}); }),
              u"checkpoint_symlink"_s);
}

TEST_F(GuardaDaPromocao, AChangedIdentityStopsTheGuardAtItsNextStep) {
    escreverArquivo(area + u"/a.txt"_s, "a");
    escreverArquivo(area + u"/b.txt"_s, "b");
    int checagens = 0;
    const auto conferir = [&checagens] {
        // The first three checks pass and the fourth throws, so the guard is stopped after it has
        // begun its work.
        if (++checagens > 3) throw ErroDeEstado(u"checkpoint_identity_changed"_s);
    };
    const auto g = worktree();
    EXPECT_EQ(codigoDe([&] { proteger(g, std::nullopt, {{u"A"_s, u"a.txt"_s}, {u"A"_s, u"b.txt"_s}}, conferir); }),
              u"checkpoint_identity_changed"_s);
    EXPECT_FALSE(g->hashesDoCheckpoint) << "the area is not pinned";
}

TEST_F(GuardaDaPromocao, PinningAWorktreeAreaMapsAreaPathsAndRefusesTwoAfterStatesForOneFile) {
    const auto g = worktree();
    // A leftover from an earlier pinning. It must be gone afterwards, because pinning replaces the
    // modes and does not merge them.
    g->modosDoCheckpoint = {{u"/velho"_s, 0777}};
    CheckpointDoTurno c{u"turno-1"_s, 1, u"ativo"_s, {}};
    ArquivoDoCheckpoint pelaArea{.caminho = area + u"/src/a.c"_s};
    pelaArea.hashDepois = u"h1"_s;
    pelaArea.modoDepoisPosix = 0644;
    // This path is under neither the area nor the real project, so it gets no entry in the pinned
    // maps.
    ArquivoDoCheckpoint fora{.caminho = u"/em/outro/lugar.c"_s};
    fora.hashDepois = u"h9"_s;
    c.arquivos << pelaArea << fora;
    g->vincularCheckpoint(c);
    EXPECT_EQ(*g->hashesDoCheckpoint, (QMap<QString, QString>{{real + u"/src/a.c"_s, u"h1"_s}}));
    EXPECT_EQ(g->modosDoCheckpoint, (QMap<QString, int>{{real + u"/src/a.c"_s, 0644}})) << "replaced";

    // The same file by its real path and through the area, with another after-hash or mode.
    ArquivoDoCheckpoint pelaRaiz{.caminho = real + u"/src/a.c"_s};
    pelaRaiz.hashDepois = u"h1"_s;
    pelaRaiz.modoDepoisPosix = 0644;
    // Two records now lead to one key: the area path and the real path both become real/src/a.c.
    // Since hash and mode agree, they count as one entry.
    CheckpointDoTurno igual = c;
    igual.arquivos << pelaRaiz;
    g->vincularCheckpoint(igual);
    EXPECT_EQ(g->hashesDoCheckpoint->size(), 1);

    CheckpointDoTurno outroHash = igual;
    outroHash.arquivos.last().hashDepois = u"h2"_s;
    EXPECT_EQ(codigoDe([&] { g->vincularCheckpoint(outroHash); }), u"checkpoint_duplicate_path"_s);
    // Starts again from the agreeing checkpoint, so that the mode is the one difference and the
    // hash cannot be the cause of the refusal.
    CheckpointDoTurno outroModo = igual;
    outroModo.arquivos.last().modoDepoisPosix = 0755;
    EXPECT_EQ(codigoDe([&] { g->vincularCheckpoint(outroModo); }), u"checkpoint_duplicate_path"_s);
}

} // namespace
