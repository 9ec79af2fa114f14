#pragma once

// An account door for tests of the services that read the signed-in account through
// app_state::contaDeSync(): `conta` is the signed-in account's id, none when nobody is signed
// in. Installed while it lives; the door installed before it comes back after.

#include "core/portas/conta_de_sync.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace apoio {

class ContaDeSyncDeTeste : public app_state::ContaDeSync {
public:
    explicit ContaDeSyncDeTeste(std::optional<QString> inicial = std::nullopt)
        : conta(std::move(inicial)), _anterior(app_state::contaDeSync()) {
        app_state::instalarContaDeSync(this);
    }
    ~ContaDeSyncDeTeste() override { app_state::instalarContaDeSync(_anterior); }
    ContaDeSyncDeTeste(const ContaDeSyncDeTeste&) = delete;
    ContaDeSyncDeTeste& operator=(const ContaDeSyncDeTeste&) = delete;

    std::optional<app_state::PerfilDeSync> provedorDaSincronia() const override { return std::nullopt; }
    QCoro::Task<QString> chaveDoPerfil(QString) override { co_return QString(); }
    QString idDaConta() const override { return conta.value_or(QString()); }
    bool contaConectada() const override { return conta.has_value(); }

    std::optional<QString> conta;

private:
    app_state::ContaDeSync* _anterior;
};

} // namespace apoio
