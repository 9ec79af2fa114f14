#pragma once

// The receipt of a command checkpoint taken before a command runs: what the terminal keeps
// while the command runs, until its exit code closes the checkpoint.

#include <QString>

// A command that waits for its exit code: the key `CheckpointsComandos::finalizarComando`
// takes and the id its exit marker carries.
struct TicketDeComando {
    QString chave;
    QString id;
};
