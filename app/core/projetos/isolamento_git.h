#pragma once

// Isolated work areas: a code turn in safe mode works in a detached git worktree of the
// project's HEAD, so nothing in the person's folder changes until the work is applied.
// So far a worktree area of a clean repository whose top level is the project folder;
// the copy area (any other local folder), the alignment of the worktree's bytes with
// the disk, fetching remotes, cleaning old areas, inspection and application are still
// missing (a project that would need a copy area gets no area). The parallel areas of
// worker tasks are in core/projetos/git_paralelo.h.

#include "core/projetos/git_paralelo.h"
#include "core/projetos/projeto.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>

// An isolated work area of one turn.
class AreaIsoladaDeTarefa {
public:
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
};

// A detached git worktree of the project's HEAD.
class AreaIsoladaGit : public AreaIsoladaDeTarefa {
public:
    AreaIsoladaGit(Projeto projetoReal, QString raiz, QString caminho, QString commitBase);

    QString caminho() const override { return _caminho; }
    Projeto projeto() const override;
    QString tipo() const override { return QStringLiteral("worktree"); }
    QString destino() const override { return _projeto.nome; }
    QString noProjetoReal(const QString& texto) const override;

    // Canonical path of the real project folder.
    const QString& raiz() const { return _raiz; }
    // The HEAD commit the worktree was created from.
    const QString& commitBase() const { return _commitBase; }
    bool aplicada = false;

private:
    Projeto _projeto;
    QString _raiz;
    QString _caminho;
    QString _commitBase;
};

// One git run: `ok` for exit code 0; `saida` is standard output then standard error,
// trimmed (or the failure's text when git could not run, `codigo` then absent).
struct GitResult {
    bool ok = false;
    QString saida;
    std::optional<int> codigo;
};

namespace IsolamentoGit {

// The configured root in canonical form when not blank, else "areas_de_tarefa" in
// Application Support.
QString resolverRaiz(const QString& raizWorktrees);

// The area folder's name for a task: the safe id, the project hash and the time in µs.
QString nomeDaArea(const QString& raizCanonica, const QString& tarefaId, qint64 agoraUs, bool copia = false);

// Prepares the turn's area, or none when the project cannot be isolated. Throws when
// git refuses to add the worktree.
QCoro::Task<std::shared_ptr<AreaIsoladaDeTarefa>> preparar(Projeto projeto, QString tarefaId,
                                                           bool buscarUpstream, qint64 limite,
                                                           bool limpezaAutomatica, QString raizWorktrees);

// Runs git with the arguments in the folder through the hardened runner (a long deadline:
// a worktree of a large project takes long); never throws.
QCoro::Task<GitResult> _git(QString pasta, QStringList argumentos);

} // namespace IsolamentoGit
