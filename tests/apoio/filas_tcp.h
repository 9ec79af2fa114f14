#pragma once

// What the system holds in the queues of TCP connections on this machine, read from
// /proc/net/tcp and tcp6: bytes a socket was given and its peer has not acknowledged
// (tx_queue), and bytes that came in and nobody read yet (rx_queue). Both ends of a loopback
// connection are listed, so a connection between two local ports counts both its halves.

#include <QList>
#include <QtGlobal>

namespace apoio {

// Over every connection with one end on one of these ports.
qint64 filasDoSistema(const QList<quint16>& portas);

// Over the one connection between these two local ports, both its ends.
qint64 filasDaConexao(quint16 umaPorta, quint16 outraPorta);

} // namespace apoio
