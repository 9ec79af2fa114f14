#pragma once

// The team server's room attachments on a loopback stand-in of the account server:
// GET /zu/equipe/sala/<room>/anexo?id=<hash> answers the bytes kept under that room and
// hash, to a request whose Authorization is "Bearer " and one of the keys let in (403 for
// any other, 404 for an attachment it does not keep). Every other path is left to the
// server's own routes.

#include "apoio/servidor_simulado.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <memory>

namespace apoio {

class AnexosDaSala {
public:
    explicit AnexosDaSala(ServidorSimulado& servidor);

    // Keeps the bytes in the room; gives their reference "/zu/equipe/sala/<room>/anexo?id=<sha256>".
    QString guardar(const QString& sala, const QByteArray& bytes);
    // Answers other bytes under an existing reference (a server that lies about the content).
    void trocar(const QString& referencia, const QByteArray& bytes);

    // The keys let in.
    QSet<QByteArray> chaves{"chave-da-ana"};
    // When set, the next answer sends the first half of its body and holds the rest until
    // the gate opens (only that answer; later ones go whole).
    std::shared_ptr<Comporta> segurarProxima;
    // Say the length in the head (else the body goes in chunks without it).
    bool dizerTamanho = true;

private:
    QHash<QString, QByteArray> _anexos; // "<room>|<hash>" -> bytes
};

} // namespace apoio
