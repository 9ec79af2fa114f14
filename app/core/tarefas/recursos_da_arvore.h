#pragma once

// What a long command task's process tree uses, read from a process listing: the tree is
// the root and every descendant found through parent ids. Values only; running "ps" is
// the task service's.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

namespace tarefas {

// How many processes the root's tree holds in the text of "ps -axo pid=,ppid=": lines need a
// pid above 0 and a parent id (headers, blanks and non-numeric pids are skipped, extra columns
// ignored). The root counts even when the listing lacks it, so the answer is at least 1.
int processosArvoreUnix(const QString& listagem, qint64 raiz);
// The same count from a map of pid to parent pid. Each pid counts once (a cycle cannot loop).
int _contarArvore(const QHash<qint64, qint64>& pais, qint64 raiz);
// The CPU of the root's tree in the text of "ps -axo pid=,ppid=,%cpu=", as a share of the whole
// machine: the sum of the members' percents (a comma read as a decimal point, a negative value
// as 0) divided by `processadores` (1 when not above 0), held to 0..100.
double cpuArvorePercentual(const QString& listagem, qint64 raiz, int processadores);
// The CPU time in clock ticks one line of /proc/<pid>/stat records: user and system time, the
// process's own and that of the children it waited for. None for a line that cannot be read
// (no closing parenthesis after the name, too few fields, a field that is no number).
std::optional<quint64> tempoDeCpuDoStat(const QByteArray& linha);
// The share of the whole machine a tree used between two readings: `ticks` of CPU time spent
// over `ms` of real time, divided by `processadores` (1 when not above 0), held to 0..100.
// None without an interval or a tick rate.
std::optional<double> cpuEntreLeituras(qint64 ticks, qint64 ms, long ticksPorSegundo, int processadores);
// The resident memory in bytes of the root's tree in the text of "ps -axo pid=,ppid=,rss=":
// lines need a pid above 0, a parent id and a resident size in KiB (a negative size counts as
// 0); other lines (headers, blanks, non-numeric pids) are skipped, extra columns ignored.
qint64 memoriaArvoreUnixBytes(const QString& listagem, qint64 raiz);
// The sum of `bytes` over the root's tree (a pid missing from `bytes` adds 0). Each pid
// counts once, so a cycle in the parent links cannot loop.
qint64 somarMemoriaArvore(const QHash<qint64, qint64>& bytes, const QHash<qint64, qint64>& pais, qint64 raiz);

} // namespace tarefas
