#pragma once

// A remote port forward on an SSH connection: the server listens on its own loopback
// interface (127.0.0.1, a port it chooses) and every connection made there is carried back
// over the connection to one port on this computer's loopback interface. A thread of its own
// moves the bytes, taking the session's turn for one short step at a time; at most 16
// forwarded connections are carried at once (one more is closed as it arrives), and at most
// 1 MiB waits in each direction of each before reading that side pauses. Closing cancels the
// forward on the server once, and no connection made after it reaches this computer.

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

class ClienteSsh;

namespace encaminhamento_remoto {

struct Estado;

class Encaminhamento {
public:
    static constexpr int kConexoesMaximas = 16;

    ~Encaminhamento();
    Encaminhamento(const Encaminhamento&) = delete;
    Encaminhamento& operator=(const Encaminhamento&) = delete;

    // Asks the server to listen on 127.0.0.1 and carry its connections to 127.0.0.1:`portaLocal`.
    // Fails with "O servidor recusou a ponte privada de aprovação." when the server refuses.
    static QCoro::Task<std::shared_ptr<Encaminhamento>> abrir(std::shared_ptr<ClienteSsh> cliente,
                                                              quint16 portaLocal);
    // The port the server listens on.
    quint16 portaRemota() const;
    // Stops listening on the server and drops every carried connection; does not wait.
    void fechar();

private:
    Encaminhamento() = default;
    std::shared_ptr<Estado> _estado;
};

} // namespace encaminhamento_remoto
