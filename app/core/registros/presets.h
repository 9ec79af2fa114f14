#pragma once

// The built-in presets new provider profiles are made from, and the house server's
// address. Presets are constants, listed in the order the pickers show them.

#include "core/registros/models_provedor.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct Preset {
    QString id;
    QString name;
    ProviderKind kind;
    QString baseUrl;
    QString defaultModel;
    std::optional<QString> keyUrl;
    QString description; // shown after translation; may be empty
    bool daCasa = false;
    ProviderAccess access = ProviderAccess::api;
    QString runtimeId;
    QStringList models;

    // A new profile from this preset under the given id.
    ProviderProfile toProfile(const QString& id) const;
};

namespace presets {

// The house model service's API root and the account server's domain.
inline constexpr char16_t kBaseUrlDaCasa[] = u"https://api.lumora.talvex.app/v1";
inline constexpr char16_t kDominioDaCasaPadrao[] = u"lumora.talvex.app";

// The configured house domain (the account server's domain).
QString dominioDaCasa();
// The two host names of the house's own hosted MCP service, under the house domain.
QStringList hostsDoMcpDaCasa();
// Test-only: point the house domain elsewhere (empty text restores the default).
void definirDominioDaCasaParaTeste(const QString& dominio);
// The account server's API root the sessions sign in at.
QString baseUrlDaCasa();
// Test-only: point the account server elsewhere (empty text restores the default).
void definirBaseUrlDaCasaParaTeste(const QString& base);

const QList<Preset>& todos();
// The preset with exactly this id; none for none or an unknown id.
const Preset* presetById(const std::optional<QString>& id);

} // namespace presets
