#pragma once

// Launch arguments that must not be seen by other local users (tokens): instead of the
// command line, which /proc shows to everyone, they travel on the child's standard input,
// which its starter writes once and closes. The child appends them to its own arguments
// before choosing its mode, so the argument parsers see the same list as if they had come
// on the command line. Only arguments are handled here: the start is the runner's.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace argumentos_herdados {

// What the child's standard input carries for `secretos`. Throws std::runtime_error when
// they do not fit.
QByteArray carga(const QStringList& secretos);
// Marks, in the environment a child is started with, that its standard input carries them.
void marcar(QMap<QString, QString>& ambiente);

// In the child: the arguments handed over this way (empty when none were); read once.
QStringList ler();

} // namespace argumentos_herdados
