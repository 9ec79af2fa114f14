#pragma once

// How an SSH connection failed, as far as retrying is concerned, and the wait before
// the next reconnection. So far only what the automatic connections need: the failure
// explanations of the terminals are still missing.

#include <QtGlobal>

namespace falha_ssh {

enum class TipoDaFalhaSsh {
    credencial, // the credential was refused
    identidade, // the host's identity check failed
    passageira, // anything else: worth retrying
};

// Milliseconds before attempt n: 2, 5, 10, 20, 30 s for attempts 1 to 5 (0 counts as
// 1), 60 s from the sixth on.
qint64 esperaParaReligar(int tentativa);

} // namespace falha_ssh

using falha_ssh::TipoDaFalhaSsh;
