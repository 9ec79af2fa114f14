#pragma once

// SSH failures: the three kinds that decide whether retrying can help, and the waits
// between reconnection attempts.

#include <QtGlobal>
#include <exception>

enum class TipoDaFalhaSsh {
    passageira, // network, time-out, anything else: retrying may help
    credencial, // the key, its passphrase or the authentication was refused
    identidade, // the server's host identity changed
};

namespace falha_ssh {

// Milliseconds before attempt `tentativa`: 2, 5, 10, 20, 30 s for attempts 1 to 5
// (0 counts as 1), 60 s from the sixth on.
qint64 esperaParaReligar(int tentativa);

} // namespace falha_ssh
