#pragma once

// The social sign-in providers by their ids ("google", "facebook", "apple"): their
// display names, shared by the sign-in service and the screens that list them.

#include <QString>

namespace provedores_sociais {

// "Google", "Facebook", "Apple"; any other id as it is.
QString nome(const QString& provedor);

} // namespace provedores_sociais
