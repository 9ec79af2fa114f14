#include "plataforma/abrir_externo.h"

#include "core/nucleo/processo_solto.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace abrir_externo {

namespace {
AbridorDoProcesso*& instalada() {
    static AbridorDoProcesso* porta = nullptr;
    return porta;
}
} // namespace

// xdg-open through the kernel's runner: the desktop's opener starts in a session of its own
// with none of this program's descriptors (an SSH socket, a terminal's PTY) and the person's
// environment. A file goes as its absolute path; an address whole, encoded (it begins with its
// scheme, so it can never read as an option).
bool AbridorDoDesktop::abrir(const QUrl& url) {
    if (!url.isValid() || url.isEmpty()) return false;
    const QString alvo = url.isLocalFile() ? QFileInfo(url.toLocalFile()).absoluteFilePath()
                                           : url.toString(QUrl::FullyEncoded);
    if (alvo.isEmpty() || alvo.startsWith(u'-')) return false;
    return nucleo::abrirSolto(u"xdg-open"_s, {alvo});
}

void instalar(AbridorDoProcesso* porta) {
    instalada() = porta;
}

bool abrir(const QUrl& url) {
    if (AbridorDoProcesso* porta = instalada()) return porta->abridor().abrir(url);
    AbridorDoDesktop desktop;
    return desktop.abrir(url);
}

std::optional<QUrl> paginaHttps(const QString& url) {
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid() || u.scheme() != u"https" || u.host().isEmpty() || !u.userInfo().isEmpty())
        return std::nullopt;
    return u;
}

} // namespace abrir_externo
