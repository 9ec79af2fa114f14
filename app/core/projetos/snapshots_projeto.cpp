#include "core/projetos/snapshots_projeto.h"

#include <QDir>
#include <QFileInfo>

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
