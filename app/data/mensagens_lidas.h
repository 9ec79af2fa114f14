#pragma once

// A conversation's rows parsed again after a read: a row whose every column holds what the row
// an earlier parse was made from held gives that parse back. A conversation is read again after
// nearly every change to it, and parsing a row's JSON columns is the dear part of a read. What a
// read returns is what a fresh parse of the same rows returns. A row is known by its
// fingerprint, not kept itself, and the earlier parses are the caller's own messages (the kept
// history's): a second parsed copy of every row doubled what a long conversation left behind.

#include "core/base/impressao.h"
#include "core/registros/linha.h"
#include "core/registros/models.h"

#include <QHash>
#include <QList>
#include <QString>

namespace mensagens_lidas {

// Everything a row holds: names, types and values of its columns, in order.
Impressao impressao(const Linha& linha);

struct Leitura {
    QList<Message> mensagens;
    // By message id, the fingerprint of the row each message was parsed from.
    QHash<QString, Impressao> impressoes;
    // How many rows were parsed afresh.
    qsizetype lidasDeNovo = 0;
};

// The messages of `linhas`: the message of `anteriores` with a row's id, when `impressoes` gives
// that row's fingerprint for the id, else the row parsed. Throws what Message::fromRow throws.
Leitura ler(const QList<Linha>& linhas, const QList<Message>& anteriores,
            const QHash<QString, Impressao>& impressoes);

} // namespace mensagens_lidas
