#pragma once

// A program of the person's own that this program only opens and never follows: their
// browser, their editor, a terminal window, a client's own sign-in. It starts in a session
// of its own with standard input and output on /dev/null and no descriptor of ours above 2
// (a terminal's PTY master, an SSH socket), so it can neither hold them open nor read them;
// it outlives this program, and when it ends the orphan reaper collects it.

#include <QMap>
#include <QString>
#include <QStringList>

namespace nucleo {

// The person's whole environment (their display, their session), without the marks of this
// program's trees.
QMap<QString, QString> ambienteDaPessoa();

// Starts `programa` (looked up on PATH when it has no slash). False when it could not be
// started; `erro` then says why.
bool abrirSolto(const QString& programa, const QStringList& argumentos, QString* erro = nullptr,
                const QMap<QString, QString>& ambiente = ambienteDaPessoa());

} // namespace nucleo
