#pragma once

// Which Google services the signed-in account granted (Gmail, Calendar, Drive), read from the
// account server's Google connection state: the flags the companion panel's "Contas conectadas"
// card shows and enables its ready-made routines by.

#include "sync/zu_sync.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

struct ContasConectadas {
    bool gmail = false;
    bool agenda = false;
    bool drive = false;

    bool operator==(const ContasConectadas&) const = default;

    // The granted scopes, separated by runs of white space, compared as Google's full scope
    // identifiers.
    static ContasConectadas deEscopos(const QString& escopos);

    struct Fonte {
        // The signed-in account's id; empty when nobody is signed in.
        std::function<QString()> idDaConta;
        // The account's client (20 s), or none.
        std::function<QCoro::Task<std::optional<ZuSync>>()> cliente;
    };
    // Never fails: no account, no client, a failure or an account changed meanwhile read as
    // nothing granted.
    static QCoro::Task<ContasConectadas> carregar(Fonte fonte);
};
