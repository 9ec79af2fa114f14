#pragma once

// Hands an address or a file to the desktop (the default browser or application). Tests
// put their own opener in place, so nothing leaves the test run.

#include <QUrl>
#include <functional>

namespace abrir_externo {

// Whether the desktop took the address.
bool abrir(const QUrl& url);

// The opener in use; by default the desktop's.
std::function<bool(const QUrl&)>& abridor();
// Test-only: puts the desktop's opener back.
void reiniciarParaTeste();

} // namespace abrir_externo
