#pragma once

// Folding the models an updated official client newly offers into its profiles.

#include "core/models_provedor.h"

#include <QString>
#include <QStringList>

namespace atualizacao_provedores {

// Models of `depois` that `antes` lacks, in the order of `depois`, without "auto".
QStringList modelosNovos(const QStringList& antes, const QStringList& depois);
// Adds the new models to the profile's visible-models filter; a profile without a
// filter already shows every model and is left as it is.
void incorporarModelosNovos(ProviderProfile& perfil, const QStringList& novos);
// Display name of an official client by its runtime id.
QString nomeDoClienteOficial(const QString& runtimeId);

} // namespace atualizacao_provedores
