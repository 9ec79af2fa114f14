#pragma once

// The rate-limit windows the vendors' clients report in their output, per client, as last
// seen in a turn; forgotten when the client's account signs out, so the next account never
// shows the last one's figures.

#include "core/base/json.h"

#include <QHash>
#include <QString>
#include <optional>

class UsoContaOficial {
public:
    // The program's figures are the root's, made on the root's host
    // (core/app_state/raiz/objetos_das_integracoes.cpp): the official clients' turns reach them
    // through their host, the provider screens through servicos.h.

    // One output line of a client: for "claude" and "codex", a JSON object holding
    // "rate_limit" replaces what is kept for the client (codex's plan with it); every other
    // line and client is passed over. Never fails.
    void observarLinha(const QString& runtimeId, const QString& linha);
    // The same with the line's JSON object already read (a long line is read once).
    void observarObjeto(const QString& runtimeId, const QString& linha, const Json& objeto);
    // The client's last reported windows, none before any or after the account left.
    std::optional<Json> janelas(const QString& runtimeId) const;
    void esquecer(const QString& runtimeId);

private:
    QHash<QString, Json> _janelas;
};
