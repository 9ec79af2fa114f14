/*
 * Chooses the platform's name at compile time; targets besides macOS and Windows answer "linux".
 */
#include "plataforma/plataforma.h"

namespace plataforma {

QString nome() {
#if defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#elif defined(Q_OS_WIN)
    return QStringLiteral("windows");
#else
    return QStringLiteral("linux");
#endif
}

} // namespace plataforma
