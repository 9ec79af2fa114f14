#pragma once

// What the central state object tells the services outside it about the signed-in
// account and the providers that reach its servers: the provider profile that carries
// account sync, the house profile, the active one, the key of a profile, the account's id,
// this device's id, whether an account is signed in and when the session changes. The central
// state object installs itself here at boot; until then, and after it leaves, nobody is signed in
// and no provider is configured.

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QString>
#include <functional>
#include <optional>

namespace app_state {

// The parts of a provider profile that build a client of its server.
struct PerfilDeSync {
    QString id;
    QString baseUrl;
    // The profile carries account sync ("zu_sync").
    bool zuSync = false;
    // A guest's access to someone else's server ("guest_access").
    bool acessoConvidado = false;
};

class ContaDeSync {
public:
    virtual ~ContaDeSync() = default;
    // The first provider profile marked as the carrier of account sync, or none when
    // no account is signed in.
    virtual std::optional<PerfilDeSync> provedorDaSincronia() const = 0;
    // The house provider profile (preset "lumora"); none when not configured.
    virtual std::optional<PerfilDeSync> provedorDaCasa() const { return std::nullopt; }
    // The open conversation's profile, else the chosen one, else the first; none without profiles.
    virtual std::optional<PerfilDeSync> provedorAtivo() const { return std::nullopt; }
    // The in-memory session key, else the stored key, else the empty text; a vault that
    // cannot be read raises CofreIndisponivel.
    virtual QCoro::Task<QString> chaveDoPerfil(QString idDoPerfil) = 0;
    // The signed-in account's id; "" when none.
    virtual QString idDaConta() const { return {}; }
    // The signed-in account's display name; empty when signed out.
    virtual QString nomeDaConta() const { return {}; }
    // This device's stable id, made and stored on first use; concurrent callers share one
    // creation. Throws when it cannot be stored.
    virtual QCoro::Task<QString> garantirIdAparelho() { co_return QString(); }
    // An account is signed in.
    virtual bool contaConectada() const { return false; }
    // How many times the local account changed: a read that started under one value and ends
    // under another was for an account that is gone. 0 until the central state installs itself.
    virtual qint64 geracaoDaContaLocal() const { return 0; }
    // The person lets this device's coding diagnostics go with its problem reports.
    virtual bool metricasCodingSincronizadas() const { return false; }
    // The account's sync of the MCP server list: whether one runs, its last failure ("" when
    // none), and one now (nothing without an account).
    virtual bool sincronizandoMcps() const { return false; }
    virtual QString erroDosMcps() const { return {}; }
    virtual QCoro::Task<> sincronizarMcps() { co_return; }
    // Calls `aoMudar` after every change of the account session, until the connection it returns is cut.
    virtual QMetaObject::Connection aoMudarConta(std::function<void()> aoMudar) {
        (void)aoMudar;
        return {};
    }
};

// None until installed.
ContaDeSync* contaDeSync();
void instalarContaDeSync(ContaDeSync* conta);

} // namespace app_state
