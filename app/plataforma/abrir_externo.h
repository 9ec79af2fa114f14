#pragma once

// Hands an address or a file to the desktop (the default browser or application): the one way
// this program opens anything "with the system", through the desktop's xdg-open started by the
// kernel's runner (no descriptor of ours reaches it). Tests put their own opener in place, so
// nothing leaves the test run.

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace abrir_externo {

// Whether the desktop's opener started with the address.
bool abrir(const QUrl& url);

// A page a server sent for the person to open (a consent page, say): only an https address with
// a host and no user info; anything else is never handed to the browser.
std::optional<QUrl> paginaHttps(const QString& url);

// The opener in use; by default the desktop's.
std::function<bool(const QUrl&)>& abridor();
// Test-only: puts the desktop's opener back.
void reiniciarParaTeste();

} // namespace abrir_externo
