#pragma once

// Launch arguments that must not be seen by other local users (tokens): instead of the
// command line, which /proc shows to everyone, they travel through a pipe the child
// inherits. The child appends them to its own arguments before choosing its mode, so
// the argument parsers see the same list as if they had come on the command line.

#include <QStringList>

class QProcess;

namespace argumentos_herdados {

// Prepares `processo` (before start) to hand `secretos` to the child. The returned
// descriptor must be closed after start with `fecharNoPai`. Throws std::runtime_error.
int anexar(QProcess& processo, const QStringList& secretos);
void fecharNoPai(int descritor);

// In the child: the arguments handed over this way (empty when none were); read once.
QStringList ler();

} // namespace argumentos_herdados
