#pragma once

// Bracketed tag lines of background steps ("[banco] …") go to the debug output
// through here, so tests can capture them.

#include <QString>
#include <functional>

namespace depuracao {

void escrever(const QString& linha);

// Test-only: send lines to a function instead of stderr; an empty function restores stderr.
void desviarParaTeste(std::function<void(const QString&)> destino);

// The printed form of any exception, for tag lines: "Bad state: …", "FormatException: …".
QString textoDoErro(std::exception_ptr erro);

} // namespace depuracao
