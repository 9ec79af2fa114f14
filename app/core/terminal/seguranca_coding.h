#pragma once

// Safety warnings about the AI's commands. The secret redactor is core/texto/redator.

#include <QString>
#include <optional>

namespace seguranca_coding {

// A warning when the command searches or lists (find, grep, rg, ag, du, ls, fd) from a root
// folder of the disk; none otherwise.
std::optional<QString> varreduraDoDiscoInteiro(const QString& comando);

} // namespace seguranca_coding
