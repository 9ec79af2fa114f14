#include "plataforma/abrir_externo.h"

#include <QDesktopServices>

namespace abrir_externo {

namespace {
bool peloDesktop(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}
} // namespace

std::function<bool(const QUrl&)>& abridor() {
    static std::function<bool(const QUrl&)> a = peloDesktop;
    return a;
}

bool abrir(const QUrl& url) {
    const auto& a = abridor();
    return a ? a(url) : false;
}

void reiniciarParaTeste() {
    abridor() = peloDesktop;
}

} // namespace abrir_externo
