#pragma once

// Isolated work areas: a code turn in safe mode works in an area instead of the person's
// folder, so nothing there changes until the work is applied. A clean repository whose top
// level is the project folder gets a detached worktree of its HEAD, whose tracked files are
// then aligned byte for byte with the disk; any other local folder gets a plain copy with a
// private snapshot repository. The area root also lists, removes and cleans up old areas;
// only a folder that carries the mark written when the area was made is ever deleted.
// Inspecting an area tells what changed in it and whether that still fits the real project;
// applying carries the changes over (core/isolamento/isolamento_git_inspecao.cpp). The parallel
// areas of worker tasks are in core/git/git_paralelo.h.
//
// Not yet: exact-bytes application records nothing in the permission history; the worktree's file
// listing runs on the general git runner (no output cap of its own); areas are listed and removed
// (`listar`, `remover`) by no screen, only cleaned up by each preparation.

#include "core/checkpoints/aplicacao_bytes_exatos.h"
#include "core/checkpoints/foto_arquivos_runtime.h"
#include "core/git/git_paralelo.h"
#include "core/projetos/projeto.h"
#include "core/registros/zona.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// One change of an isolated area: "A" added, "M" modified or "D" deleted, and the path
// relative to the area folder.
struct MudancaNaAreaIsolada {
    QString status;
    QString caminho;
    // The status, a tab and the path: the form the execution record keeps.
    QString serializada() const { return status + QLatin1Char('\t') + caminho; }
    bool operator==(const MudancaNaAreaIsolada&) const = default;
};

// What an inspection found: the changes, and whether they can still be applied (`motivo`
// says why not; empty when they can).
struct InspecaoDaAreaIsolada {
    QList<MudancaNaAreaIsolada> mudancas;
    bool aplicavel = true;
    QString motivo;
};

struct CheckpointDoTurno;

// An isolated work area of one turn. Its changes reach the real project through what
// `anfitriao` answers (the permission doors that prove every write).
class AreaIsoladaDeTarefa {
public:
    explicit AreaIsoladaDeTarefa(AnfitriaoDoAcessoAosArquivos& anfitriao) : _anfitriao(anfitriao) {}
    virtual ~AreaIsoladaDeTarefa() = default;

    // Absolute path of the area folder.
    virtual QString caminho() const = 0;
    // The real project with the area as its folder and no alias; the turn's tools use it.
    virtual Projeto projeto() const = 0;
    // "worktree" or "cofre".
    virtual QString tipo() const = 0;
    // The base name of the area folder.
    QString rotulo() const;
    // The real project's name.
    virtual QString destino() const = 0;
    // The text with every occurrence of the area path replaced by the real project path.
    virtual QString noProjetoReal(const QString& texto) const = 0;

    // The area's changes. With `validarDestino`, also whether they still fit the real
    // project as the person has it now. `zona`'s edit context is checked between steps.
    virtual QCoro::Task<InspecaoDaAreaIsolada> inspecionar(bool validarDestino = false, Zona zona = {}) = 0;
    // Carries the changes into the real project; the absolute real paths touched, in change
    // order; empty, doing nothing, once the area was applied. Throws when the changes cannot
    // be applied; the area then stays in place.
    virtual QCoro::Task<QStringList> aplicar(Zona zona = {}) = 0;

    // Why the area is still on disk once applied (its private repository holds commits the
    // task made); empty when it went.
    QString motivoDaPreservacao;

protected:
    static Projeto projetoNaArea(const Projeto& real, const QString& caminho);
    static QString trocarCaminho(const QString& texto, const QString& area, const QString& raiz);

    AnfitriaoDoAcessoAosArquivos& _anfitriao;
};

// A detached git worktree of the project's HEAD.
class AreaIsoladaGit : public AreaIsoladaDeTarefa {
public:
    AreaIsoladaGit(AnfitriaoDoAcessoAosArquivos& anfitriao, Projeto projetoReal, QString raiz,
                   QString caminho, QString commitBase, FotoArquivosRuntime fotoDoProjeto = {},
                   FotoArquivosRuntime fotoDaArea = {}, QMap<QString, int> modosDoProjeto = {});

    QString caminho() const override { return _caminho; }
    Projeto projeto() const override { return projetoNaArea(_projeto, _caminho); }
    QString tipo() const override { return QStringLiteral("worktree"); }
    QString destino() const override { return _projeto.nome; }
    QString noProjetoReal(const QString& texto) const override { return trocarCaminho(texto, _caminho, _raiz); }

    QCoro::Task<InspecaoDaAreaIsolada> inspecionar(bool validarDestino = false, Zona zona = {}) override;
    QCoro::Task<QStringList> aplicar(Zona zona = {}) override;

    // The exact-bytes swaps that carry the changes into the real project.
    QCoro::Task<QList<TrocaDeBytesExatos>> trocasParaTeste(QList<MudancaNaAreaIsolada> mudancas,
                                                           Zona zona) const;

    // Canonical path of the real project folder.
    const QString& raiz() const { return _raiz; }
    // The HEAD commit the worktree was created from.
    const QString& commitBase() const { return _commitBase; }
    // The real project before the worktree was added, and the worktree once prepared.
    const FotoArquivosRuntime& fotoDoProjeto() const { return _fotoDoProjeto; }
    const FotoArquivosRuntime& fotoDaArea() const { return _fotoDaArea; }
    // Permission bits of the real project's files at preparation, by absolute path.
    const QMap<QString, int>& modosDoProjeto() const { return _modosDoProjeto; }
    bool aplicada = false;
    // The promotion checkpoint's after-states by canonical real path (Permissoes::canonico),
    // once linked.
    std::optional<QMap<QString, QString>> hashesDoCheckpoint;
    QMap<QString, int> modosDoCheckpoint;
    // Pins the area to the promotion checkpoint: each file's after-hash and after-mode by its
    // canonical real path (a path inside the area is mapped to the real project), replacing
    // the earlier ones. Two files of one real path that disagree raise
    // "checkpoint_duplicate_path". Defined in core/isolamento/checkpoint_area.cpp.
    void vincularCheckpoint(const CheckpointDoTurno& checkpoint);

private:
    Projeto _projeto;
    QString _raiz;
    QString _caminho;
    QString _commitBase;
    FotoArquivosRuntime _fotoDoProjeto;
    FotoArquivosRuntime _fotoDaArea;
    QMap<QString, int> _modosDoProjeto;

    // Whether a path relative to the area counts as the person's file: not in a skipped
    // folder and, under ".lumora", only the notes file.
    static bool _arquivoDaPessoa(const QString& relativo);
};

// A plain copy of a project folder, with a private snapshot repository when git could make one.
class AreaIsoladaCopia : public AreaIsoladaDeTarefa {
public:
    static constexpr qint64 kLimiteDeBytes = 805'306'368;
    static constexpr int kLimiteDeArquivos = 30'000;

    // `commitDoSnapshot`: the private repository's commit made at preparation (empty without
    // one: the changes are then found by the hashes alone).
    AreaIsoladaCopia(AnfitriaoDoAcessoAosArquivos& anfitriao, Projeto projetoReal, QString raiz,
                     QString caminho, QList<QPair<QString, QString>> hashesIniciais,
                     std::optional<QString> notasIniciais, bool comGit, QString commitDoSnapshot = {});

    QString caminho() const override { return _caminho; }
    Projeto projeto() const override { return projetoNaArea(_projeto, _caminho); }
    QString tipo() const override { return QStringLiteral("cofre"); }
    QString destino() const override { return _projeto.nome; }
    QString noProjetoReal(const QString& texto) const override { return trocarCaminho(texto, _caminho, _raiz); }

    QCoro::Task<InspecaoDaAreaIsolada> inspecionar(bool validarDestino = false, Zona zona = {}) override;
    QCoro::Task<QStringList> aplicar(Zona zona = {}) override;

    // One change as the comparison found it: for git, the whole status field it printed.
    struct _MudancaCofre {
        QString status;
        QString caminho;
    };

    const QString& raiz() const { return _raiz; }
    // SHA-256 of every copied file by path relative to the project folder, in copy order.
    const QList<QPair<QString, QString>>& hashesIniciais() const { return _hashesIniciais; }
    // The project notes (".lumora/notas.md") at preparation, when there were any.
    const std::optional<QString>& notasIniciais() const { return _notasIniciais; }
    bool comGit() const { return _comGit; }
    const QString& commitDoSnapshot() const { return _commitDoSnapshot; }
    bool aplicada = false;

    // Copies the project folder under the area root (links and generated folders left out)
    // and records the copy in a private repository. None for a project not on this computer
    // or a missing folder. Throws the limit error or the snapshot repository's failure, and
    // then leaves no folder behind.
    static QCoro::Task<std::shared_ptr<AreaIsoladaCopia>> preparar(AnfitriaoDoAcessoAosArquivos& anfitriao,
                                                                   Projeto projeto, QString tarefaId,
                                                                   QString raizWorktrees, Zona zona);

    // Whether a path relative to the project folder stays out of the copy.
    static bool ignorarParaTeste(const QString& relativo);
    // Test-only: called on the copy's worker with each entry's relative path between the look
    // at what it is and its open (where something else could swap it for a link or a FIFO).
    static void entreOlharEAbrirParaTeste(std::function<void(const QString& relativo)> gancho);

private:
    Projeto _projeto;
    QString _raiz;
    QString _caminho;
    QList<QPair<QString, QString>> _hashesIniciais;
    std::optional<QString> _notasIniciais;
    bool _comGit = false;
    QString _commitDoSnapshot;

    // The changes against what was copied. With the snapshot repository: its comparison with
    // the snapshot commit (so a commit the task made there hides nothing), completed by the
    // initial hashes for every file git does not see (ignored ones: .env, local settings).
    // Throws when a change cannot be listed (a file of the copy that cannot be read).
    QCoro::Task<QList<_MudancaCofre>> _mudancas(Zona zona) const;
    QCoro::Task<QList<_MudancaCofre>> _mudancasComGit() const;
    QList<_MudancaCofre> _mudancasPorHashes(const Zona& zona) const;

    // The initial hashes of the files these changes touch: only they must still be as they
    // were in the real project for the changes to apply.
    QList<QPair<QString, QString>> _hashesDasMudancas(const QList<_MudancaCofre>& mudancas) const;

    // Whether the private repository's HEAD is no longer the snapshot commit (the task made
    // commits there, or its answer cannot be read).
    QCoro::Task<bool> _headMudou() const;
};

// One git run: `ok` for exit code 0; `saida` is standard output then standard error,
// trimmed (or the failure's text when git could not run, `codigo` then absent).
struct GitResult {
    bool ok = false;
    QString saida;
    std::optional<int> codigo;
};

// One folder under the area root, as the worktrees screen lists it.
struct WorktreeGerenciada {
    QString caminho;
    QDateTime modificadaEm;
    // What removing it would lose (perdas is empty when nothing): changes its status shows,
    // commits made in it since it was made, a task kept for resumption, or a status that
    // could not be read.
    bool suja = true;
    QStringList perdas;
    // Its common git folder is not its own ".git": a linked worktree of another repository.
    bool ehWorktree = false;
    // It carries the mark written when the area was made; nothing else is ever deleted.
    bool daLumora = false;
};

// Deletes a folder recursively (links removed, never followed), up to 8 attempts: a
// file-system failure on attempt k < 8 waits k × 160 ms. False when the 8th fails. `apagar`
// replaces the deletion (it throws ErroDeArquivo for a file-system failure).
QCoro::Task<bool> limparAreaAplicadaComRetentativa(QString pasta);
QCoro::Task<bool> limparAreaAplicadaComRetentativa(QString pasta, std::function<void(const QString&)> apagar);

namespace IsolamentoGit {

// The name of the mark file kept in an area's git folder.
inline constexpr const char* kMarca = "lumora-area";
// Beside it, the file that keeps an area for its task's resumption.
inline constexpr const char* kMarcaDeRetomada = "lumora-retomada";

// The configured root in canonical form when not blank, else "areas_de_tarefa" in
// Application Support.
QString resolverRaiz(const QString& raizWorktrees);

// The area folder's name for a task: the safe id, the project hash and the time in µs.
QString nomeDaArea(const QString& raizCanonica, const QString& tarefaId, qint64 agoraUs, bool copia = false);

// Prepares the turn's area, or none when the project cannot be isolated. `zona`'s edit
// context is checked between steps. Throws what the preparation refuses with. The area's
// changes reach the real project through `anfitriao`.
QCoro::Task<std::shared_ptr<AreaIsoladaDeTarefa>>
preparar(AnfitriaoDoAcessoAosArquivos& anfitriao, Projeto projeto, QString tarefaId, bool buscarUpstream,
         qint64 limite, bool limpezaAutomatica, QString raizWorktrees, Zona zona);
// The same outside an edit context.
QCoro::Task<std::shared_ptr<AreaIsoladaDeTarefa>> preparar(AnfitriaoDoAcessoAosArquivos& anfitriao,
                                                           Projeto projeto, QString tarefaId,
                                                           bool buscarUpstream, qint64 limite,
                                                           bool limpezaAutomatica, QString raizWorktrees);

// The folders directly under the root (blank: the default root), newest first.
QCoro::Task<QList<WorktreeGerenciada>> listar(QString raiz);
// Removes one marked area; true when it is gone. An area that would lose something (its
// perdas, read again here) goes only with `aceitarPerdas`, once the person saw that list.
QCoro::Task<bool> remover(WorktreeGerenciada area, bool aceitarPerdas = false);
// Marks an area as kept for the resumption of the task `tarefaId` (the answer whose record can
// be resumed): no clean-up takes it. False when the mark could not be written.
QCoro::Task<bool> guardarParaRetomada(QString area, QString tarefaId);
// The task's record can no longer be resumed: the marks that kept areas under the root (blank:
// the default root) for it go, so a clean-up weighs those areas by what they hold. How many went.
QCoro::Task<int> soltarDaRetomada(QString raiz, QString tarefaId);
// Removes the oldest clean areas beyond the limit (≤0: 15; else 1..100); how many went.
QCoro::Task<int> limparAntigas(QString raiz, qint64 limite);
// How many clean areas a clean-up keeps for a stored limit.
int quantasManter(qint64 limite);

// The real project path of a path inside an area, or none.
std::optional<QString> destinoRealLegado(const QString& caminho, const QString& raizDaArea, const QString& raizReal);

// A git folder path as git printed it, made absolute against `pasta`.
QString _absolutoGit(const QString& pasta, const QString& saida);

// Fetches every remote of the repository when it has any, for at most 12 seconds; failures
// are ignored.
QCoro::Task<> _buscarUpstreamSemBloquear(QString raiz);

// Runs git with the arguments in the folder through the hardened runner (a long deadline:
// a worktree of a large project takes long); never throws.
QCoro::Task<GitResult> _git(QString pasta, QStringList argumentos);
// The same with variables laid over the runner's base environment.
QCoro::Task<GitResult> _git(QString pasta, QStringList argumentos, QMap<QString, QString> ambiente);

// The environment of a copy's snapshot repository: none of the person's global or system
// git configuration is read.
QMap<QString, QString> _ambienteDoCofre();

// Writes the mark into the area's git folder: the area's canonical path, then on a line of
// its own the commit the area started from (a worktree's base, a copy's snapshot) when
// given. False when the folder has no git folder or the write failed.
QCoro::Task<bool> marcarAreaParaTeste(QString area, QString base = {});
// Whether the folder's git folder holds the mark naming this very folder.
QCoro::Task<bool> _marcada(QString pasta);
// The folder as the root's listing sees it (path, whether it is a worktree, its mark, what
// removing it would lose); its time is left to the caller.
QCoro::Task<WorktreeGerenciada> _lerArea(QString pasta);

} // namespace IsolamentoGit
