#pragma once

// One command run on an SSH server through a terminal's client, on a worker thread, its whole
// output brought back at the end.

#include "core/ssh/servidor_ssh.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>

class ClienteSsh;

namespace terminal {

// The client's transport has finished (the server closed it, or it was never opened).
bool conexaoEncerrada(const ClienteSsh& cliente);
// Runs one command on the server on a worker thread; `limiteMs` bounds the socket wait
// so the worker always comes back. Never throws: failures come back in `erro`.
QCoro::Task<SaidaRemota> executarNoServidor(std::shared_ptr<ClienteSsh> cliente, QString comando,
                                            qint64 limiteMs);
// The same with each output stream kept up to `teto` bytes (one byte more stops the command
// and sets `excedeu`); its standard input is closed at once.
QCoro::Task<SaidaRemota> executarNoServidorLimitado(std::shared_ptr<ClienteSsh> cliente, QString comando,
                                                    qint64 limiteMs, qint64 teto);

} // namespace terminal
