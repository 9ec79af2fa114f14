#pragma once

// The messages of the conversations read last, parsed. A conversation is read again after
// nearly every change to it, and parsing a row's JSON columns is the dear part of a read, so
// a row whose every column holds what it held when it was parsed gives back a copy of that
// parse. What a read returns is what a fresh parse of the same rows returns. A row is known
// by its fingerprint, not kept itself: the rows of a long conversation are as large as its
// parsed messages, and keeping both doubled what a read leaves behind.

#include "core/base/impressao.h"
#include "core/registros/linha.h"
#include "core/registros/models.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

class MensagensLidas {
public:
    // The messages of `linhas`, the rows of conversation `conversa`; from then on only the
    // parses of these rows are kept for it. Throws what Message::fromRow throws.
    QList<Message> ler(const QString& conversa, const QList<Linha>& linhas);
    // How many rows the last call parsed afresh.
    qsizetype lidasDeNovo() const { return _lidasDeNovo; }
    // Forgets every parse.
    void esquecer();

    // Conversations whose parses are kept at once, the ones read most recently.
    static constexpr qsizetype kConversasLembradas = 4;

    // Everything a row holds: names, types and values of its columns, in order.
    static Impressao impressao(const Linha& linha);

private:
    struct Lida {
        Impressao impressao;
        Message mensagem;
    };
    struct DaConversa {
        QHash<QString, Lida> porId;
        quint64 uso = 0;
    };

    QMutex _trava;
    QHash<QString, DaConversa> _conversas;
    quint64 _usos = 0;
    qsizetype _lidasDeNovo = 0;
};
