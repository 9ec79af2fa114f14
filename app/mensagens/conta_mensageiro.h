#pragma once

// A connected channel account of the inbox, as far as the records need it: its id, its
// nickname, origin name, hint and allowed website domains, and the origin name of one of
// its conversations. Loading accounts from the server and the person's role are not here.

#include <QString>
#include <QStringList>

struct ContaMensageiro {
    QString id;           // channel, ":" and the rest
    QString apelido;      // the nickname the business gave the account
    QString origem_nome;  // "origem_nome" of the account map
    QString dica;         // the account's hint
    QStringList dominios; // allowed website domains (origem_mensagens::dominiosDaOrigem)

    // The part of the id before the first ":" (the whole id without one).
    QString canal() const;
    // The origin name shown beside a conversation whose site origin is `origemSite`; the
    // account's only allowed domain stands in for an empty origin.
    QString origem(const QString& origemSite) const;
};
