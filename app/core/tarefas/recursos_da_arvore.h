#pragma once

// What a long command task's process tree uses, read from a process listing: the tree is
// the root and every descendant found through parent ids. Values only; running "ps" is
// the task service's.

#include <QHash>
#include <QString>

namespace tarefas {

// The resident memory in bytes of the root's tree in the text of "ps -axo pid=,ppid=,rss=":
// lines need a pid above 0, a parent id and a resident size in KiB (a negative size counts as
// 0); other lines (headers, blanks, non-numeric pids) are skipped, extra columns ignored.
qint64 memoriaArvoreUnixBytes(const QString& listagem, qint64 raiz);
// The sum of `bytes` over the root's tree (a pid missing from `bytes` adds 0). Each pid
// counts once, so a cycle in the parent links cannot loop.
qint64 _somarMemoriaArvore(const QHash<qint64, qint64>& bytes, const QHash<qint64, qint64>& pais, qint64 raiz);

} // namespace tarefas
