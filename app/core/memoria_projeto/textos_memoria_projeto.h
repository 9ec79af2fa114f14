#pragma once

// The texts of the project memory screens (the memory page and its indicator), the warning
// of a failed memory update, the command-checkpoint entries and the mark of a compacted
// conversation: their own small table, keyed by the Portuguese text. A text that is no key
// (one built at run time) comes back as it is; placeholders in braces stay for the caller.

#include <QString>

namespace textos_memoria_projeto {

QString textoMemoriaProjeto(const QString& portugues);

} // namespace textos_memoria_projeto
