#pragma once

// Bracketed tag lines of background steps ("[banco] …") go to the debug output
// through here, so tests can capture them. Every line, and every message Qt itself writes,
// is redacted first by the secret redactor of the text layer (core/texto/redator), which
// hands itself in when the library loads: this layer cannot include it.

#include <QString>
#include <functional>

namespace depuracao {

void escrever(const QString& linha);

// Set once, by the redactor, before any line is written; also redacts Qt's messages on their
// way to the handler that was installed before.
void definirRedator(QString (*redator)(const QString&));

// Test-only: send lines to a function instead of stderr; an empty function restores stderr.
void desviarParaTeste(std::function<void(const QString&)> destino);

// The printed form of any exception, for tag lines: "Bad state: …", "FormatException: …".
QString textoDoErro(std::exception_ptr erro);

} // namespace depuracao
