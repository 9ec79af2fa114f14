#pragma once

// A connected channel account of the inbox: a read-only view over the account map the
// server sent (its id, channel, nickname, origin name, hint, allowed website domains and the
// person's role on it), and the origin name of one of its conversations.

#include "core/base/json.h"

#include <QString>
#include <QStringList>

struct ContaMensageiro {
    QString id;           // channel, ":" and the rest
    QString apelido;      // the nickname the business gave the account
    QString origem_nome;  // "origem_nome" of the account map
    QString dica;         // the account's hint
    QStringList dominios; // allowed website domains (origem_mensagens::dominiosDaOrigem)
    // The whole map the server sent (empty for accounts made by hand).
    Json mapa = Json::object();

    // The account of a server map: "id", "apelido" (else "canal_nome", else the channel),
    // "origem_nome", "pista" and "dominios".
    static ContaMensageiro deMapa(const Json& mapa);

    // "canal" of the map; without one, the part of the id before the first ":" (the whole id
    // without one).
    QString canal() const;
    // The person's role: "dono", "administrar", "responder" or "ver" ("ver" when absent).
    QString papel() const;
    bool possoResponder() const;
    bool possoAdministrar() const;
    bool souDono() const;
    bool compartilhada() const;
    // A boolean member of the map that is true.
    bool sim(const char* chave) const;
    // The origin name shown beside a conversation whose site origin is `origemSite`; the
    // account's only allowed domain stands in for an empty origin.
    QString origem(const QString& origemSite) const;
};
