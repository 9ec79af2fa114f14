#pragma once

// A normalised reason for a request the provider refused, from its error code and kind.

#include <QString>
#include <optional>

namespace motivo_recusa_http {

// The code is looked up first, then the kind; unknown ones give "nao_mapeado" when
// there was something to map and "nao_informado" when there was nothing.
QString motivoRecusaHttp(const std::optional<QString>& codigo, const std::optional<QString>& tipo);

} // namespace motivo_recusa_http
