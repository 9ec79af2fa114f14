#pragma once

// The sender drawn on the desktop notification of a finished AI answer: the provider's
// brand mark and colour, or a logo of the local AI catalogue.

#include "core/avisos/avatar_do_aviso.h"
#include "core/registros/models_provedor.h"

#include <QHash>
#include <QString>
#include <optional>

namespace remetente_ia_aviso {

// The Z.ai service's own domain; its subdomains count too.
inline constexpr char16_t kDominioZai[] = u"z.ai";
// Where the local AI catalogue's logos are published ("<base>/ia-local/<path>").
inline constexpr char16_t kBasePublica[] = u"https://lumora.app";

} // namespace remetente_ia_aviso

// `logosPorOrganizacao`: the local AI catalogue's logo of each organisation (paths under its
// folder, checked before use).
RemetenteDoAviso remetenteIaDoAviso(const QString& modelo, const std::optional<ProviderProfile>& perfil,
                                    const QHash<QString, QString>& logosPorOrganizacao);
