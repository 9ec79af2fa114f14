#pragma once

// A child in a pseudo-terminal of its own: the person's interactive shell. It starts as the
// runner's children do (processo.h), in a session and process group of its own, with every
// descriptor above 2 closed, no signal ignored or blocked, and exactly the environment the
// caller built (from ambienteBase() plus the terminal's own variables); what differs is its
// standard channels, the terminal's slave side. The program's reaper leaves it to its
// starter, who collects its end with colherFilhoEmPty.
//
// Blocking calls, for the thread that owns the terminal's master side.

#include <QMap>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace nucleo {

// Output bytes read from an interactive shell (a local pseudo-terminal or an SSH one) and not
// yet handled on the interface thread: past this the reader stops reading and the shell waits.
inline constexpr qint64 maiorSaidaDeShellEmTransito = 4 * 1024 * 1024;

struct PedidoDePty {
    // An absolute path; the child gets no arguments but its name.
    QString programa;
    QString pasta;
    QMap<QString, QString> ambiente;
    int colunas = 80;
    int linhas = 24;
};

struct FilhoEmPty {
    pid_t pid = -1;
    // The master side, close-on-exec and non-blocking; the caller closes it.
    int mestre = -1;
};

// Starts the child and returns once it runs the program. Throws std::runtime_error
// "<system error>: <folder or program>" when the folder or the program fails (the child is
// reaped then), or the system's error when no terminal or process could be made.
FilhoEmPty iniciarEmPty(const PedidoDePty& pedido);

// The child's wait status once it ended (reaped, and no longer held back from the reaper),
// -1 when it was collected elsewhere; none while it runs, unless `esperar` blocks until it
// ends.
std::optional<int> colherFilhoEmPty(pid_t pid, bool esperar);

// KILLs the child and every process of its terminal's session: its own group, and its jobs,
// which a shell with job control runs in groups of their own, so a KILL of the child's group
// never reaches them, and what they left in the session when their parent ended. Those born
// while the signals go out are looked for again. Only before the child is collected.
void matarSessaoDoFilhoEmPty(pid_t pid);

} // namespace nucleo
