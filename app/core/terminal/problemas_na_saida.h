#pragma once

// The problems a compiler, linter, analyser or test runner reports in terminal output at a
// position of a file ("src/a.c:10:5: error: boom", "lib/a.dart:3:7 • message • rule"): path,
// line, column, severity, message and rule code, in the order of the lines. No state.

#include "core/terminal/resumo_de_testes.h"

#include <QList>
#include <QString>

namespace ProblemMatcherLumora {

// Escape sequences are dropped first; lines without a column, or whose message is empty, are
// skipped. A path with a drive letter ("C:\x\a.c") stays whole. Never fails.
QList<ProblemaCodigo> analisar(const QString& texto);

} // namespace ProblemMatcherLumora
