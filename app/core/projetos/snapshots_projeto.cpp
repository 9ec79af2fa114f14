/*
 * Records a project's work tree as a git commit under a ref of its own before a command runs,
 * through a chain of git calls on this computer or one shell script on a server. Both ways find
 * the repository's top folder, write the whole tree through a copy of the index so that the
 * person's staging area stays untouched, commit it on top of HEAD if there is one, and point a new
 * ref at the commit. No repository gives none, while a failed add, tree, commit or ref step
 * throws, so a caller can tell "nothing to keep" from "could not keep it".
 */
#include "core/projetos/snapshots_projeto.h"

#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/projetos/git_paralelo.h"
#include "core/terminal/terminal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

// Looks for ".git" in the folder and then in each parent, without running git. With /a/p/.git, the
// folder /a/p/src gives false on the second round; the answer is true only once the root has been
// passed without a find. A folder that does not exist gives false too.
bool SnapshotsProjeto::semDesfazerDeComando(const std::optional<QString>& pasta) {
    if (!pasta || pasta->trimmed().isEmpty()) return false;
    QDir dir(pasta->trimmed());
    if (!dir.exists()) return false;
    // A ".git" folder, or the ".git" file of a worktree, anywhere up the tree.
    for (;;) {
        if (QFileInfo::exists(dir.filePath(QStringLiteral(".git")))) return false;
        if (!dir.cdUp()) return true;
    }
}

namespace {

// Goes into the remote script without quotes, so it must stay free of blanks and shell characters.
// The ".invalid" ending is reserved and never reaches a real mailbox.
constexpr char16_t kEmailDoCheckpoint[] = u"checkpoints@lumora.invalid";
// The project trash (".lumora-trash" of a project at any depth of the work tree) is never
// part of a snapshot: what was thrown away, secrets too, is not copied into git.
constexpr char16_t kForaDaLixeira[] = u":(exclude,glob)**/.lumora-trash/**";

// An id nobody can guess: it also names the exit marker of the command it protects.
QString idNovo() {
    // Four 32-bit numbers in base 36, joined without padding: 4 to 28 characters, all digits or
    // lower-case letters, which suits both a ref name and a shell word.
    QString id;
    for (int i = 0; i < 4; ++i)
        id += QString::number(QRandomGenerator::system()->generate(), 36);
    return id;
}

// Given as environment variables, which win over the git configuration: commit-tree would
// otherwise fail where the person has set no name or e-mail.
QHash<QString, QString> identidade() {
    const QString email = QString::fromUtf16(kEmailDoCheckpoint);
    return {{u"GIT_AUTHOR_NAME"_s, u"Lumora"_s},
            {u"GIT_AUTHOR_EMAIL"_s, email},
            {u"GIT_COMMITTER_NAME"_s, u"Lumora"_s},
            {u"GIT_COMMITTER_EMAIL"_s, email}};
}

QString linha(const QByteArray& saida) {
    return QString::fromUtf8(saida).trimmed();
}

// The shell steps, run at a repository's top folder on a server, that leave the id of the
// work tree's tree (written through a private index) in "$t".
QString passosDaArvore() {
    // The trap removes the private folder however the shell ends, and each exit code names the
    // step that failed. GIT_INDEX_FILE must be exported before the add, or it would stage
    // everything in the person's own index. Hooks and the file-system monitor are switched off so
    // that the add does not start them.
    return u"d=$(mktemp -d) || exit 5; trap 'rm -rf \"$d\"' EXIT; "
           u"i=$(git rev-parse --git-path index); [ -f \"$i\" ] && cp -- \"$i\" \"$d/index\"; "
           u"export GIT_INDEX_FILE=\"$d/index\"; "
           u"git -c core.hooksPath=/dev/null -c core.fsmonitor=false add --all -- . '"_s +
           QString::fromUtf16(kForaDaLixeira) +
           u"' >/dev/null || exit 6; "
           u"t=$(git write-tree) || exit 7; "_s;
}

} // namespace

// Outside refs/heads and refs/tags, so a snapshot shows up as neither branch nor tag, yet the ref
// keeps its commit from git's garbage collection.
QString SnapshotsProjeto::referenciaDe(const QString& id) {
    return u"refs/lumora/checkpoints/"_s + id;
}

// Needs the repository's top folder, since "add ." covers only the folder it runs in. None means
// the private index could not be prepared; a failing add or write-tree throws.
QCoro::Task<std::optional<QString>> SnapshotsProjeto::arvoreAtual(QString raiz) {
    QTemporaryDir privada;
    if (!privada.isValid()) co_return std::nullopt;
    const QString indice = privada.filePath(u"index"_s);
    // The person's index copied first: its file stamps spare hashing unchanged files.
    const QStringList args1{u"rev-parse"_s, u"--git-path"_s, u"index"_s};
    // Git is asked for the path because in a worktree the index does not lie in ".git/index" of
    // the folder.
    const auto caminho = co_await git_paralelo::executarGitBruto(args1, raiz);
    if (caminho.codigo != 0) co_return std::nullopt;
    // A relative answer is resolved against the top folder (".git/index" in /p gives
    // /p/.git/index); an absolute one stays as it is. A new repository has no index yet, and git
    // then starts an empty one.
    const QString doRepositorio = QDir(raiz).absoluteFilePath(linha(caminho.saida));
    if (QFileInfo(doRepositorio).isFile()) QFile::copy(doRepositorio, indice);
    const QHash<QString, QString> ambiente{{u"GIT_INDEX_FILE"_s, indice}};
    // "--all" takes in new, changed and deleted files; untracked files that git ignores stay out.
    const QStringList args2{u"add"_s, u"--all"_s, u"--"_s, u"."_s, QString::fromUtf16(kForaDaLixeira)};
    const auto adicionado = co_await git_paralelo::executarGitBruto(args2, raiz, ambiente);
    if (adicionado.codigo != 0) throw ErroDeEstado(adicionado.erro.trimmed());
    const QStringList args3{u"write-tree"_s};
    const auto arvore = co_await git_paralelo::executarGitBruto(args3, raiz, ambiente);
    if (arvore.codigo != 0) throw ErroDeEstado(arvore.erro.trimmed());
    co_return linha(arvore.saida);
}

// Here every failure gives none, unlike the local way, and the folder must already be the top one.
QCoro::Task<std::optional<QString>> SnapshotsProjeto::arvoreAtualRemota(std::shared_ptr<ClienteSsh> cliente,
                                                                       QString raiz) {
    if (!cliente || raiz.trimmed().isEmpty()) co_return std::nullopt;
    const QString script = u"{ cd -- "_s + terminal::aspasDeShell(raiz.trimmed()) + u" || exit 3; "_s +
                           passosDaArvore() + u"echo \"arvore $t\"; } 2>&1"_s;
    const terminal::SaidaRemota r = co_await terminal::executarNoServidor(cliente, script, 120'000);
    const QString saida = QString::fromUtf8(r.saida).trimmed();
    // The error stream is mixed into the output, so the id counts only on a last line marked
    // "arvore ": 40 hex digits for SHA-1, 64 for SHA-256.
    static const QRegularExpression arvore(u"(?:^|\n)arvore ([0-9a-f]{40}|[0-9a-f]{64})$"_s);
    const QRegularExpressionMatch m = arvore.match(saida);
    if (!r.erro.isEmpty() || r.codigo != 0 || !m.hasMatch()) co_return std::nullopt;
    co_return m.captured(1);
}

QCoro::Task<std::optional<SnapshotDoProjeto>> SnapshotsProjeto::antesDeComandoLocal(QString pasta) {
    pasta = pasta.trimmed();
    if (pasta.isEmpty()) co_return std::nullopt;
    if (!QFileInfo(pasta).isDir()) throw ErroDeEstado(u"A pasta do projeto nao existe: "_s + pasta);
    git_paralelo::ResultadoBrutoDeGit topo;
    bool semGit = false;
    try {
        const QStringList args4{u"rev-parse"_s, u"--show-toplevel"_s};
        topo = co_await git_paralelo::executarGitBruto(args4, pasta);
    } catch (...) {
        // No git on this computer: nothing can be kept.
        semGit = true;
    }
    if (semGit || topo.codigo != 0) co_return std::nullopt;
    // From here on the whole repository is kept, even when the project is just one of its
    // subfolders.
    const QString raiz = linha(topo.saida);
    const std::optional<QString> arvore = co_await arvoreAtual(raiz);
    if (!arvore) co_return std::nullopt;
    // Never signed: signing would start the repository's signing program.
    QStringList argumentos{u"commit-tree"_s, u"--no-gpg-sign"_s};
    // Fails quietly in a repository without commits; the snapshot then has no parent.
    const QStringList args5{u"rev-parse"_s, u"-q"_s, u"--verify"_s, u"HEAD^{commit}"_s};
    const auto head = co_await git_paralelo::executarGitBruto(args5, raiz);
    if (head.codigo == 0) argumentos << u"-p"_s << linha(head.saida);
    argumentos << u"-m"_s << u"Lumora: antes do comando"_s << *arvore;
    // commit-tree only writes an object: HEAD, the branch and the files stay where they are.
    const auto commit = co_await git_paralelo::executarGitBruto(argumentos, raiz, identidade());
    if (commit.codigo != 0) throw ErroDeEstado(commit.erro.trimmed());
    SnapshotDoProjeto s{idNovo(), u"git"_s, QString()};
    s.referencia = referenciaDe(s.id);
    const QStringList args6{u"update-ref"_s, s.referencia, linha(commit.saida)};
    const auto ref = co_await git_paralelo::executarGitBruto(args6, raiz);
    if (ref.codigo != 0) throw ErroDeEstado(ref.erro.trimmed());
    co_return s;
}

QCoro::Task<std::optional<SnapshotDoProjeto>> SnapshotsProjeto::antesDeComandoRemoto(std::shared_ptr<ClienteSsh> cliente,
                                                                                    QString pasta) {
    pasta = pasta.trimmed();
    if (!cliente || pasta.isEmpty()) co_return std::nullopt;
    // The id is drawn here, not on the server, because the script must already carry the ref's
    // name.
    SnapshotDoProjeto s{idNovo(), u"git"_s, QString()};
    s.referencia = referenciaDe(s.id);
    const QString email = QString::fromUtf16(kEmailDoCheckpoint);
    // The same steps as on this computer, in one shell run; what git says on its error
    // stream comes back on the output.
    const QString script =
        u"{ cd -- "_s + terminal::aspasDeShell(pasta) +
        u" || exit 3; "
        u"git rev-parse --is-inside-work-tree >/dev/null 2>&1 || { echo sem_git; exit 0; }; "
        u"cd \"$(git rev-parse --show-toplevel)\" || exit 4; "_s + passosDaArvore() +
        u"p=$(git rev-parse -q --verify 'HEAD^{commit}') && p=\"-p $p\"; "
        u"c=$(GIT_AUTHOR_NAME=Lumora GIT_AUTHOR_EMAIL="_s +
        email + u" GIT_COMMITTER_NAME=Lumora GIT_COMMITTER_EMAIL="_s + email +
        u" git commit-tree --no-gpg-sign $p -m 'Lumora: antes do comando' \"$t\") || exit 8; "
        u"git update-ref "_s +
        terminal::aspasDeShell(s.referencia) + u" \"$c\" || exit 9; echo ok; } 2>&1"_s;
    const terminal::SaidaRemota r = co_await terminal::executarNoServidor(cliente, script, 120'000);
    const QString saida = QString::fromUtf8(r.saida).trimmed();
    // "sem_git" leaves with code 0 and has to be tested first, or the check below would report it
    // as a failure. Only the end is compared, as other output may come before it.
    if (r.erro.isEmpty() && r.codigo == 0 && saida.endsWith(u"sem_git"_s)) {
        depuracao::escrever(u"[snapshot] sem git em "_s + pasta);
        co_return std::nullopt;
    }
    if (!r.erro.isEmpty() || r.codigo != 0 || !saida.endsWith(u"ok"_s))
        throw ErroDeEstado(u"Nao consegui proteger o projeto remoto: "_s + (saida.isEmpty() ? r.erro : saida));
    co_return s;
}
