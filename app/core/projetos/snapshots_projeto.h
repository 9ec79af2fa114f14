#pragma once

// Snapshots a project's working tree gets before a shell command runs. So far only the
// question the command tools ask: whether a folder is one that no snapshot protects.

#include <QString>
#include <optional>

class SnapshotsProjeto {
public:
    // True for a local folder outside any git work tree: what a command changes there
    // cannot be undone. False for none or an empty path.
    static bool semDesfazerDeComando(const std::optional<QString>& pasta);
};
