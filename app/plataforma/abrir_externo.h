#pragma once

// Hands an address or a file to the desktop (the default browser or application): the one way
// this program opens anything "with the system", through the desktop's xdg-open started by the
// kernel's runner (no descriptor of ours reaches it). The opener in use is the root's, which a
// test replaces with its own through the root's seam, so nothing leaves the test run.

#include <QString>
#include <QUrl>
#include <optional>

namespace abrir_externo {

// What takes an address to open.
class Abridor {
public:
    virtual ~Abridor() = default;
    // Whether the opener started with the address.
    virtual bool abrir(const QUrl& url) = 0;
};

// The desktop's own opener.
class AbridorDoDesktop final : public Abridor {
public:
    bool abrir(const QUrl& url) override;
};

// The opener in use, as the process has it at the moment of the call; the root answers it,
// installing itself when it is made.
class AbridorDoProcesso {
public:
    virtual ~AbridorDoProcesso() = default;
    virtual Abridor& abridor() = 0;
};
void instalar(AbridorDoProcesso* porta);

// Whether the opener in use started with the address; the desktop's while no port is installed.
bool abrir(const QUrl& url);

// A page a server sent for the person to open (a consent page, say): only an https address with
// a host and no user info; anything else is never handed to the browser.
std::optional<QUrl> paginaHttps(const QString& url);

} // namespace abrir_externo
