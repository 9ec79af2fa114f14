#pragma once

// Tools that reach stores of the project rather than of the conversation: its memory file
// "LUMORA.md" at the project root (read, rewritten or added to) and one read-only SQL query
// through the project's framework command line (WordPress, Laravel or Django), so no
// database password is ever asked for.

#include <QString>

class Ferramentas;

namespace corpos_projeto {

void registrar(Ferramentas& executor);

} // namespace corpos_projeto

namespace ferramentas {

// Whether `sql` is one read-only statement (select, show, describe, desc, explain or with,
// and no word that changes data). `checado`, when given, receives the statement as it may
// run: comments removed, one trailing ";" dropped.
bool consultaSomenteLeitura(const QString& sql, QString* checado = nullptr);

} // namespace ferramentas
