#pragma once

// What the central state's services read of the provider profiles and the account's keys: the
// list, the profile that carries account sync, the active one and a profile's key. One port for
// every host that needs it; the root answers it once.

#include "core/registros/models_provedor.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>

class LeituraDosProvedores {
public:
    virtual ~LeituraDosProvedores() = default;
    // Every configured profile, in the list's order.
    virtual QList<ProviderProfile> provedores() const = 0;
    // The first profile carrying account sync; none when signed out.
    virtual std::optional<ProviderProfile> provedorDaSincronia() const = 0;
    // The open conversation's profile, else the chosen one, else the first; none without profiles.
    virtual std::optional<ProviderProfile> provedorAtivo() const = 0;
    // The in-memory session key, else the stored key, else the empty text; a vault that cannot
    // be read raises CofreIndisponivel.
    virtual QCoro::Task<QString> chaveDoPerfil(QString idDoPerfil) = 0;
};
