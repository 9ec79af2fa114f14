#pragma once

// The host identities automatic connections stopped at. A connection that may not ask (an
// automatic one) never trusts a first contact: DNS or a network position would be enough to
// stand in for the server. It stops after the key exchange, before any credential, notes
// nothing, and leaves the identity here with a notice that puts it to the person; once they
// trust it, the next automatic connection proceeds.

#include "core/ssh/servidor_ssh.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <stdexcept>

class AnfitriaoDosTerminais;

// The server presented a key this device does not know to a connection that may not ask:
// nothing was offered to it and nothing trusted.
class IdentidadeDesconhecida : public std::runtime_error {
public:
    IdentidadeDesconhecida(const QString& host, int porta);
    const QString host;
    const int porta;
};

namespace terminal {

// The pending identities, oldest first: one per host and port, with the key last presented.
QList<DesafioDeIdentidade> identidadesPendentes();
// Puts the pending identity of host:port to the person (whoever `anfitriao` names to answer
// it), as the notice left for it does when touched. A yes trusts the key and it is pending no
// more; a no leaves it pending. False when none is pending, nobody can be asked or the person
// declined.
QCoro::Task<bool> conferirIdentidadePendente(AnfitriaoDosTerminais& anfitriao, QString host, int porta);
// Keeps `desafio` for the person and leaves the notice through `anfitriao`
// (conferirIdentidade calls it).
void deixarIdentidadePendente(AnfitriaoDosTerminais& anfitriao, const DesafioDeIdentidade& desafio);
// Test-only: nothing pending.
void esquecerIdentidadesPendentes();

} // namespace terminal
