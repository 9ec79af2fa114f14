// The area root: listing its folders, removing one area and cleaning up old ones. A folder
// is deleted only when its status is clean and its git folder holds the mark written when
// the area was made, so a person's own clone under the root is never touched.

#include "core/projetos/isolamento_git.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/depuracao.h"
#include "core/base/relogio.h"
#include "core/nucleo/cerca.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>

using namespace Qt::StringLiterals;

namespace {

void apagarDeVez(const QString& pasta) {
    namespace fs = std::filesystem;
    const fs::path caminho(QFile::encodeName(pasta).toStdString());
    std::error_code erro;
    // Looks at the path itself without following a link, which the choice below depends on.
    const fs::file_status st = fs::symlink_status(caminho, erro);
    if (erro || !fs::exists(st)) return;
    // A link in the area's place is removed itself; what it points at stays.
    if (fs::is_symlink(st)) {
        fs::remove(caminho, erro);
    } else {
        fs::remove_all(caminho, erro);
    }
    // Filesystem errors leave as ErroDeArquivo, the one type that the retry loop below catches.
    if (erro) throw ErroDeArquivo(QString::fromStdString(erro.message()), pasta, erro.value());
}

} // namespace

// Tries up to eight times, for a folder that cannot be deleted just now. An exception other than
// ErroDeArquivo ends the loop and reaches the caller.
QCoro::Task<bool> limparAreaAplicadaComRetentativa(QString pasta,
                                                   std::function<void(const QString&)> apagar) {
    for (int tentativa = 1; tentativa <= 8; ++tentativa) {
        try {
            apagar(pasta);
            co_return true;
        } catch (const ErroDeArquivo& e) {
            depuracao::escrever(u"[area-isolada] apagar falhou (tentativa "_s + QString::number(tentativa) +
                                u"): "_s + e.mensagem());
        }
        // The pause sits outside the handler because C++ does not allow co_await inside a catch
        // block. It grows by 160 each time, from 160 to 1120 (4480 in all), and there is none
        // after the last try.
        if (tentativa < 8) co_await relogio::esperar(tentativa * 160);
    }
    co_return false;
}

QCoro::Task<bool> limparAreaAplicadaComRetentativa(QString pasta) {
    return limparAreaAplicadaComRetentativa(std::move(pasta), apagarDeVez);
}

namespace IsolamentoGit {

// Git may answer with a path relative to the folder it ran in: for /a/x, "../p/.git" becomes
// /a/p/.git.
QString _absolutoGit(const QString& pasta, const QString& saida) {
    const QString t = saida.trimmed();
    if (QDir::isAbsolutePath(t)) return t;
    return QDir::cleanPath(pasta + u'/' + t);
}

// Tells whether the area's own git folder holds a mark that names this very folder. Comparing the
// contents, not just the file's presence, rejects a mark that was carried along to another path.
QCoro::Task<bool> _marcada(QString pasta) {
    const QStringList args{u"rev-parse"_s, u"--absolute-git-dir"_s};
    const GitResult dir = co_await _git(pasta, args);
    if (!dir.ok || dir.saida.isEmpty()) co_return false;
    const QString marca = QDir(dir.saida).filePath(QString::fromLatin1(kMarca));
    // The mark has to be a file in the git folder itself; one reached through a link proves
    // nothing about this area.
    if (QFileInfo(marca).isSymLink()) co_return false;
    QFile f(marca);
    if (!f.open(QIODevice::ReadOnly)) co_return false;
    const QString nome = QString::fromUtf8(f.read(8192)).trimmed();
    const QString esta = nucleo::caminhoReal(pasta);
    // The empty test matters: without it, an unresolved path would equal an empty mark.
    co_return !esta.isEmpty() && nome == esta;
}

QCoro::Task<QList<WorktreeGerenciada>> listar(QString raiz) {
    const QString pasta = raiz.trimmed().isEmpty() ? resolverRaiz(QString()) : resolverRaiz(raiz);
    QList<WorktreeGerenciada> r;
    const QFileInfoList entradas =
        QDir(pasta).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& e : entradas) {
        if (e.isSymLink() || !e.isDir()) continue;
        WorktreeGerenciada w;
        w.caminho = e.absoluteFilePath();
        w.modificadaEm = e.lastModified();
        const QStringList argsEstado{u"status"_s, u"--porcelain=v1"_s};
        const GitResult estado = co_await _git(w.caminho, argsEstado);
        // A folder whose status cannot be read counts as changed, which keeps limparAntigas from
        // choosing it.
        w.suja = !estado.ok || !estado.saida.isEmpty();
        const QStringList argsComum{u"rev-parse"_s, u"--git-common-dir"_s};
        const GitResult comum = co_await _git(w.caminho, argsComum);
        if (comum.ok) {
            // A linked worktree shares the git folder of its main repository, say /p/.git, while
            // an ordinary clone at /a/x answers its own /a/x/.git.
            const QString dele = nucleo::caminhoReal(_absolutoGit(w.caminho, comum.saida));
            w.ehWorktree = dele != nucleo::caminhoReal(w.caminho + u"/.git"_s);
        }
        w.daLumora = co_await _marcada(w.caminho);
        r.append(std::move(w));
    }
    // Newest first; limparAntigas relies on this order to find the oldest at the end.
    std::stable_sort(r.begin(), r.end(), [](const WorktreeGerenciada& a, const WorktreeGerenciada& b) {
        return a.modificadaEm > b.modificadaEm;
    });
    co_return r;
}

// Asks for the status and the mark again instead of using the fields of `area`, because the folder
// may have changed since it was listed.
QCoro::Task<bool> remover(WorktreeGerenciada area) {
    const QStringList argsEstado{u"status"_s, u"--porcelain=v1"_s};
    const GitResult estado = co_await _git(area.caminho, argsEstado);
    // An area with changes is never removed, nor a folder the system did not make.
    if (!estado.ok || !estado.saida.isEmpty()) co_return false;
    if (!co_await _marcada(area.caminho)) {
        depuracao::escrever(u"[area-isolada] pasta sem a marca de área, mantida: "_s + area.caminho);
        co_return false;
    }
    if (!area.ehWorktree) co_return co_await limparAreaAplicadaComRetentativa(area.caminho);
    const QStringList argsComum{u"rev-parse"_s, u"--git-common-dir"_s};
    const GitResult comum = co_await _git(area.caminho, argsComum);
    if (!comum.ok || comum.saida.isEmpty()) co_return false;
    const QString dir = _absolutoGit(area.caminho, comum.saida);
    // The run is not placed in the area, which it deletes. Git therefore gets the repository by
    // the absolute path worked out above, as a relative one would have lost its base.
    const QStringList argsRemocao{u"--git-dir"_s, dir,          u"worktree"_s,
                                  u"remove"_s,    u"--force"_s, area.caminho};
    const QString semPasta;
    const GitResult remocao = co_await _git(semPasta, argsRemocao);
    // No exit code means that git did not run to an end.
    if (!remocao.codigo) co_return false;
    // A non-zero exit still counts as removed when the folder is gone.
    co_return *remocao.codigo == 0 || !QFileInfo::exists(area.caminho);
}

int quantasManter(qint64 limite) {
    // Zero and negative values mean the default of 15; others are held between 1 and 100, so 500
    // gives 100.
    if (limite <= 0) return 15;
    return int(std::clamp<qint64>(limite, 1, 100));
}

QCoro::Task<int> limparAntigas(QString raiz, qint64 limite) {
    const int manter = quantasManter(limite);
    const QList<WorktreeGerenciada> todas = co_await listar(raiz);
    QList<WorktreeGerenciada> limpas;
    // Changed folders and those without the mark are left out before counting, so they use up none
    // of the places to keep.
    for (const WorktreeGerenciada& w : todas)
        if (!w.suja && w.daLumora) limpas.append(w);
    if (limpas.size() <= manter) co_return 0;
    int removidas = 0;
    // Walks from the oldest towards the newest: with 18 candidates and 15 to keep, it tries
    // indexes 17, 16 and 15. An area that remover refuses is not counted, and no newer one is
    // taken in its stead.
    for (qsizetype i = limpas.size() - 1; i >= manter; --i)
        if (co_await remover(limpas.at(i))) ++removidas;
    co_return removidas;
}

} // namespace IsolamentoGit
