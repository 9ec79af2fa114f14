#pragma once

// The promotion guard of an isolated work area: before a finished task's area is carried into
// the real project, every file the area will change is recorded in the turn's checkpoint (its
// state in the real project before, the area's bytes and mode after), the same record a
// direct edit leaves, so the promotion can be reviewed and undone file by file. A worktree
// area is then pinned to that checkpoint: its application writes exactly the recorded bytes
// and modes, or nothing.

#include "core/checkpoints/checkpoint.h"
#include "core/isolamento/isolamento_git.h"
#include "core/projetos/projeto.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace checkpoint_area {

// More changes than this are not guarded ("checkpoint_area_limit").
inline constexpr int kLimiteDeMudancas = 100;

// The bytes of `relativo` under `raiz`, or none when it does not exist. The path is split at
// "/" (a "\" counts as one); an absolute path or an empty, "." or ".." segment raises
// "checkpoint_path_outside_project"; every entry on the way is looked at without following
// links, and a link raises "checkpoint_symlink"; anything but a regular file, or more than
// 8,388,608 bytes, raises "checkpoint_file_limit". `conferir` runs before and after each step.
std::optional<QByteArray> lerProtegido(const QString& raiz, const QString& relativo,
                                       const std::function<void()>& conferir);

// Records the area's changes in the turn's checkpoint (started with id `turnoId` when there
// is none) and links a worktree area to it; answers the checkpoint. A file the checkpoint
// already holds, under its real path or its path in the area, keeps its before-state. A
// project on an SSH server or a paired device, or more than 100 changes, raise
// "checkpoint_area_limit" before anything is recorded. `conferir` runs between the steps and
// stops the guard by throwing.
QCoro::Task<CheckpointDoTurno> protegerPromocaoDaArea(std::shared_ptr<AreaIsoladaDeTarefa> area,
                                                      std::optional<CheckpointDoTurno> checkpoint,
                                                      QList<MudancaNaAreaIsolada> mudancas, Projeto projeto,
                                                      QString turnoId, std::function<void()> conferir);

} // namespace checkpoint_area
