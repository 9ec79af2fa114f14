/*
 * Builds the isolated area for a turn and supplies the git, naming and path helpers it rests on.
 * Control runs through `preparar`: it turns away projects that are not local, hands anything but a
 * clean top-level repository to `AreaIsoladaCopia::preparar`, and otherwise adds a detached
 * worktree. The order matters there: the project is photographed first, the worktree is added,
 * marked and aligned with that photo, and a second photo must match the first before an area is
 * returned. Git runs through `_git` report failure in their result, so each caller decides whether
 * it means no area, a copy or an exception.
 */
#include "core/isolamento/isolamento_git.h"
#include "core/nucleo/cerca.h"
#include "core/isolamento/isolamento_git_privado.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/nucleo/trabalho.h"
#include "core/permissoes/contexto_de_edicao.h"
#include "plataforma/pastas.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

QString AreaIsoladaDeTarefa::rotulo() const {
    return QFileInfo(caminho()).fileName();
}

Projeto AreaIsoladaDeTarefa::projetoNaArea(const Projeto& real, const QString& caminho) {
    // Starts from a full copy, so everything not reset below still matches the real project.
    Projeto p = real;
    p.caminho = caminho;
    p.apelido.clear();
    p.pastaEstado.reset();
    return p;
}

QString AreaIsoladaDeTarefa::trocarCaminho(const QString& texto, const QString& area, const QString& raiz) {
    if (texto.isEmpty()) return texto;
    // `replace` edits in place, hence the copy. With area "/areas/t1" and root "/home/p", "see
    // /areas/t1/a.c" becomes "see /home/p/a.c".
    QString r = texto;
    return r.replace(area, raiz);
}

AreaIsoladaGit::AreaIsoladaGit(AnfitriaoDoAcessoAosArquivos& anfitriao, Projeto projetoReal, QString raiz,
                               QString caminho, QString commitBase, FotoArquivosRuntime fotoDoProjeto,
                               FotoArquivosRuntime fotoDaArea, QMap<QString, int> modosDoProjeto)
    : AreaIsoladaDeTarefa(anfitriao), _projeto(std::move(projetoReal)), _raiz(std::move(raiz)),
      _caminho(std::move(caminho)), _commitBase(std::move(commitBase)),
      _fotoDoProjeto(std::move(fotoDoProjeto)), _fotoDaArea(std::move(fotoDaArea)),
      _modosDoProjeto(std::move(modosDoProjeto)) {}

namespace IsolamentoGit {

namespace {
// Adding a worktree of a large project takes long.
constexpr qint64 kPrazoDoGitMs = 30 * 60 * 1000;
// The whole alignment of a worktree with the disk.
constexpr qint64 kPrazoDoPreparoMs = 45'000;
// One staging command line stays under this many characters.

QByteArray sha256(const QByteArray& b) {
    // The raw 32-byte digest, not hex: it only serves to compare two contents in memory.
    return QCryptographicHash::hash(b, QCryptographicHash::Sha256);
}

} // namespace

QString resolverRaiz(const QString& raizWorktrees) {
    const QString raiz = raizWorktrees.trimmed();
    if (raiz.isEmpty()) return pastas::noSuporte(QStringLiteral("areas_de_tarefa"));
    // A folder that does not exist yet has no canonical form: keep it absolute and clean.
    const QString canonica = nucleo::caminhoReal(raiz);
    return canonica.isEmpty() ? QDir::cleanPath(QFileInfo(raiz).absoluteFilePath()) : canonica;
}

QString nomeDaArea(const QString& raizCanonica, const QString& tarefaId, qint64 agoraUs, bool copia) {
    static const QRegularExpression inseguro(QStringLiteral("[^a-zA-Z0-9_-]"));
    // Each character outside the set becomes its own "-", so "a/b" gives "a-b". Cutting to 32
    // characters bounds the readable part of the folder name.
    QString seguro = tarefaId;
    seguro.replace(inseguro, QStringLiteral("-"));
    seguro = seguro.left(32);
    if (seguro.isEmpty()) seguro = QStringLiteral("tarefa");
    // The hash takes the original id, not the cleaned one: "a/b" and "a-b" share the readable part
    // "a-b" but still get different hashes. The root is included too, so equal ids in two projects
    // stay apart, and the suffix separates a copy from a worktree of the same task.
    QString base = raizCanonica + QLatin1Char('|') + tarefaId;
    if (copia) base += QStringLiteral("|copia");
    const QByteArray hash = QCryptographicHash::hash(base.toUtf8(), QCryptographicHash::Sha256).toHex();
    // 16 hex digits keep 64 bits of the hash; the trailing time tells apart repeated preparations
    // of one task, whose first two parts are equal.
    return seguro + QLatin1Char('-') + QString::fromLatin1(hash.left(16)) + QLatin1Char('-') +
           QString::number(agoraUs);
}

QCoro::Task<GitResult> _git(QString pasta, QStringList argumentos) {
    const QMap<QString, QString> nada;
    co_return co_await _git(std::move(pasta), std::move(argumentos), nada);
}

QCoro::Task<GitResult> _git(QString pasta, QStringList argumentos, QMap<QString, QString> ambiente) {
    // Starts out as a failure, so when the runner throws only the text has to be filled in. A git
    // that ran and exited non-zero is different: `codigo` is set and `saida` holds what it
    // printed.
    GitResult r;
    try {
        const ResultadoDeProcesso p = co_await git_paralelo::executarGitLocalCom(
            QStringLiteral("git"), argumentos, pasta, ambiente, kPrazoDoGitMs);
        r.codigo = p.codigo;
        r.ok = p.codigo == 0;
        r.saida = QString(p.saida + p.erro).trimmed();
    } catch (const std::exception& e) {
        r.saida = QString::fromUtf8(e.what());
    }
    co_return r;
}

QCoro::Task<> _buscarUpstreamSemBloquear(QString raiz) {
    const QStringList argsRemotos{u"remote"_s};
    const GitResult remotos = co_await _git(raiz, argsRemotos);
    // A repository without remotes prints nothing, and there is then nothing to fetch.
    if (!remotos.ok || remotos.saida.isEmpty()) co_return;
    try {
        // The runner kills a fetch that outlives its deadline.
        const QStringList argsBusca{u"fetch"_s, u"--all"_s, u"--prune"_s};
        const QMap<QString, QString> nada;
        const QString git = u"git"_s;
        // The result is dropped on purpose of the flow: preparation continues from the local HEAD
        // whether or not the fetch worked.
        co_await git_paralelo::executarGitLocalCom(git, argsBusca, raiz, nada, 12'000);
    } catch (...) {
        depuracao::escrever(u"[area-isolada] busca dos remotos abandonada: "_s +
                            depuracao::textoDoErro(std::current_exception()));
    }
}

QCoro::Task<bool> marcarAreaParaTeste(QString area, QString base) {
    const QStringList args{u"rev-parse"_s, u"--absolute-git-dir"_s};
    const GitResult dir = co_await _git(area, args);
    if (!dir.ok || dir.saida.isEmpty()) co_return false;
    try {
        // For a linked worktree git answers its private folder inside the main repository's
        // ".git", so the mark is not among the project's files and does not show up as a change in
        // the area.
        const QString marca = QDir(dir.saida).filePath(QString::fromLatin1(kMarca));
        QString nome = nucleo::caminhoReal(area);
        if (!base.trimmed().isEmpty()) nome += u'\n' + base.trimmed();
        // On a worker: right after a copy or a commit of a large project, the flush of even this
        // small file waits for the disk to take what they wrote.
        co_await nucleo::executar([marca, bytes = nome.toUtf8()](nucleo::Andamento&) {
            ArquivoAtomico::gravarBytesAgora(marca, bytes);
        });
        co_return true;
    } catch (...) {
        depuracao::escrever(u"[area-isolada] marca não gravada: "_s +
                            depuracao::textoDoErro(std::current_exception()));
        co_return false;
    }
}

QCoro::Task<std::shared_ptr<AreaIsoladaDeTarefa>>
preparar(AnfitriaoDoAcessoAosArquivos& anfitriao, Projeto projeto, QString tarefaId, bool buscarUpstream,
         qint64 limite, bool limpezaAutomatica, QString raizWorktrees, Zona zona) {
    if (projeto.remoto() || projeto.naRede()) co_return {};
    const QString raiz = nucleo::caminhoReal(projeto.caminho);
    if (raiz.isEmpty() || !QFileInfo(raiz).isDir()) co_return {};
    const QString raizDasAreas = resolverRaiz(raizWorktrees);
    // Runs before the new area exists, so the clean-up cannot count or take the one being
    // prepared.
    if (limpezaAutomatica) co_await limparAntigas(raizDasAreas, limite);

    // Only the top level of a repository with a clean working tree gets a worktree;
    // anything else gets a copy.
    const QStringList argsTopo{QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")};
    const GitResult topo = co_await _git(raiz, argsTopo);
    // Both sides are canonical, so a link in the path does not cause a false mismatch. A project
    // at /r/sub inside a repository at /r gets the answer /r, differs, and is copied.
    if (!topo.ok || nucleo::caminhoReal(topo.saida) != raiz) {
        std::shared_ptr<AreaIsoladaDeTarefa> copia =
            co_await AreaIsoladaCopia::preparar(anfitriao, std::move(projeto), tarefaId, raizWorktrees, zona);
        co_return copia;
    }
    const QStringList argsEstado{QStringLiteral("status"), QStringLiteral("--porcelain=v1")};
    const GitResult estado = co_await _git(raiz, argsEstado);
    // Any output counts as not clean, including a single untracked file. Ignored files are not
    // printed, so they do not rule out a worktree.
    if (!estado.ok || !estado.saida.isEmpty()) {
        std::shared_ptr<AreaIsoladaDeTarefa> copia =
            co_await AreaIsoladaCopia::preparar(anfitriao, std::move(projeto), tarefaId, raizWorktrees, zona);
        co_return copia;
    }

    // Taken before the fetch and the worktree, this photo is both the source of the bytes written
    // into the area and the reference for detecting edits made meanwhile.
    const FotoArquivosRuntime fotoDoProjeto = co_await FotoArquivosRuntime::capturar(raiz);
    ContextoDeEdicao::conferir(zona);
    if (buscarUpstream) co_await _buscarUpstreamSemBloquear(raiz);
    const QStringList argsHead{QStringLiteral("rev-parse"), QStringLiteral("HEAD")};
    const GitResult head = co_await _git(raiz, argsHead);
    // A repository with no commit yet can pass the status check but has no HEAD to resolve, so it
    // ends here without an area.
    if (!head.ok || head.saida.isEmpty()) co_return {};

    const QString area = QDir(raizDasAreas).filePath(nomeDaArea(raiz, tarefaId, relogio::agoraUs()));
    if (!QDir().mkpath(raizDasAreas)) co_return {};
    // `--detach` checks out the commit without creating or occupying a branch, so the person's
    // branches stay as they are.
    const QStringList argsAdicao{QStringLiteral("worktree"), QStringLiteral("add"),
                                 QStringLiteral("--detach"), area, head.saida};
    const GitResult adicao = co_await _git(raiz, argsAdicao);
    if (!adicao.ok)
        throw ErroDeEstado(QStringLiteral("Não foi possível criar a área isolada: ") + adicao.saida);
    // The answer is not checked: a mark that could not be written does not stop the preparation.
    co_await marcarAreaParaTeste(area, head.saida);

    // The clock starts after the worktree was added, so a slow checkout does not use up the
    // alignment's 45 seconds.
    const qint64 prazo = relogio::agoraMs() + kPrazoDoPreparoMs;
    // Throws once the edit context no longer holds or the deadline has passed. It is repeated
    // between the steps below and handed to the writer and the restaging, so a long alignment can
    // stop partway.
    const auto validar = [zona, prazo] {
        ContextoDeEdicao::conferir(zona);
        if (relogio::agoraMs() > prazo) throw ErroDeEstado(u"checkpoint_setup_timeout"_s);
    };

    // The tracked files as the person has them: a checkout may write other bytes (line
    // endings, filters) than the disk holds.
    // Listed by the bounded runner (its output cap, the preparation's deadline), with the
    // repository's file monitor off.
    const QStringList argsLista{u"-c"_s, u"core.fsmonitor=false"_s, u"ls-files"_s, u"-z"_s};
    GitResult lista;
    try {
        lista = co_await IsolamentoGit::_gitPrivadoLimitado(raiz, argsLista, prazo);
    } catch (...) {
        // Whatever the runner threw becomes the same refusal as a failed listing; an incomplete
        // list would leave files unaligned.
        lista.ok = false;
    }
    if (!lista.ok) throw ErroDeEstado(u"checkpoint_inventory_unavailable"_s);
    validar();

    QMap<QString, int> modos = fotoDoProjeto.modos;
    // A minimal local project rooted at the area, so the link check on area paths is made against
    // the area and not the real folder.
    Projeto daArea;
    daArea.nome = projeto.nome;
    daArea.caminho = area;
    daArea.porta = 22;
    QStringList alinhadas;
    // With `-z` git separates paths by NUL and does not quote them, so names with spaces, accents
    // or line breaks arrive intact.
    for (const QString& entrada : lista.saida.split(QChar(0), Qt::SkipEmptyParts)) {
        validar();
        const QString noProjeto = QDir::cleanPath(raiz + u'/' + entrada);
        const QString naArea = QDir::cleanPath(area + u'/' + entrada);
        // The paths were cleaned first, so ".." is already resolved: an entry "../x" would land
        // beside the root and is refused before anything is read or written.
        if (!nucleo::Cerca::sobEstrito(raiz, noProjeto) || !nucleo::Cerca::sobEstrito(area, naArea))
            throw ErroDeEstado(u"checkpoint_path_outside_project"_s);
        const auto bytes = fotoDoProjeto.conteudos.constFind(noProjeto);
        // A tracked path with no bytes in the photo is left as the checkout wrote it.
        if (bytes == fotoDoProjeto.conteudos.cend()) continue;
        validar();
        projeto::conferirCaminhoSemLinks(noProjeto, projeto);
        validar();
        projeto::conferirCaminhoSemLinks(naArea, daArea);
        validar();
        // Without a recorded mode, any mode in the area is accepted below and the writer is given
        // none to set.
        const std::optional<int> bits =
            modos.contains(noProjeto) ? std::optional<int>(modos.value(noProjeto)) : std::nullopt;
        struct stat st {};
        const QByteArray nativo = QFile::encodeName(naArea);
        // `lstat` describes a link itself instead of its target, so a link fails the regular-file
        // test. Type, size and mode are compared first because they spare reading a file that
        // already differs.
        const bool existe = ::lstat(nativo.constData(), &st) == 0;
        validar();
        if (existe && S_ISREG(st.st_mode) && st.st_size == bytes->size() &&
            (!bits || int(st.st_mode & 0777) == *bits)) {
            projeto::conferirCaminhoSemLinks(naArea, daArea);
            QFile f(naArea);
            // Reads one byte more than expected: if 10 bytes are due and the file has grown since
            // `lstat`, 11 come back and the sizes differ.
            const QByteArray lido = f.open(QIODevice::ReadOnly) ? f.read(bytes->size() + 1) : QByteArray();
            projeto::conferirCaminhoSemLinks(naArea, daArea);
            validar();
            if (lido.size() == bytes->size() && sha256(lido) == sha256(*bytes)) continue;
        }
        // Reached when the area's file is missing or differs in type, size, mode or content. For
        // example, a disk file "a\r\n" (3 bytes) checked out as "a\n" (2 bytes) fails on size and
        // is rewritten from the photo.
        ArquivoAtomico::Opcoes opcoes;
        opcoes.modoPosix = bits;
        opcoes.validar = validar;
        co_await ArquivoAtomico::gravarBytes(naArea, *bytes, opcoes);
        // Only rewritten paths are collected, so the restaging leaves out files that already
        // matched.
        alinhadas << entrada;
    }
    // Restaged under the preparation's deadline with the repository's own programs off.
    co_await IsolamentoGit::refrescarIndicePrivado(area, alinhadas, validar, prazo);

    const FotoArquivosRuntime depois = co_await FotoArquivosRuntime::capturar(raiz);
    // Links and modes are compared first; contents only if those agree. A file saved in the
    // project during the setup makes the photos differ, and the area is refused because it would
    // start from an outdated state.
    bool mudou = fotoDoProjeto.links != depois.links || fotoDoProjeto.modos != depois.modos;
    if (!mudou) mudou = !FotoArquivosRuntime::diferencas(fotoDoProjeto, depois).isEmpty();
    if (mudou) throw ErroDeEstado(u"checkpoint_project_changed_during_setup"_s);
    // Taken after the alignment and restaging, so this photo shows the area as the turn receives
    // it, before any work is done there.
    FotoArquivosRuntime fotoDaArea = co_await FotoArquivosRuntime::capturar(area);
    ContextoDeEdicao::conferir(zona);
    co_return std::make_shared<AreaIsoladaGit>(anfitriao, std::move(projeto), raiz, area, head.saida,
                                               fotoDoProjeto, std::move(fotoDaArea), std::move(modos));
}

QCoro::Task<std::shared_ptr<AreaIsoladaDeTarefa>> preparar(AnfitriaoDoAcessoAosArquivos& anfitriao,
                                                           Projeto projeto, QString tarefaId,
                                                           bool buscarUpstream, qint64 limite,
                                                           bool limpezaAutomatica, QString raizWorktrees) {
    return preparar(anfitriao, std::move(projeto), std::move(tarefaId), buscarUpstream, limite,
                    limpezaAutomatica, std::move(raizWorktrees), Zona{});
}

std::optional<QString> destinoRealLegado(const QString& caminho, const QString& raizDaArea,
                                         const QString& raizReal) {
    const QString c = caminho.trimmed(), a = raizDaArea.trimmed(), r = raizReal.trimmed();
    if (c.isEmpty() || a.isEmpty() || r.isEmpty()) return std::nullopt;
    const QString absR = QDir::cleanPath(QDir(r).absolutePath());
    // Works on absolute path text without resolving links, so the file need not exist.
    const std::optional<QString> relativo =
        nucleo::Cerca::abaixo(QDir(a).absolutePath(), QDir(c).absolutePath());
    // "." is the area folder itself, which maps to no file. With area /areas/t1 and project
    // /home/p, /areas/t1/src/a.c gives "src/a.c" and then /home/p/src/a.c.
    if (!relativo || *relativo == u".") return std::nullopt;
    const QString destino = QDir::cleanPath(absR + u'/' + *relativo);
    // Checked again on the joined, cleaned path, so the answer is strictly below the real root or
    // there is none.
    if (!nucleo::Cerca::sobEstrito(absR, destino)) return std::nullopt;
    return destino;
}

} // namespace IsolamentoGit
