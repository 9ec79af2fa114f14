#include "plataforma/cofre_do_sistema.h"

#if defined(Q_OS_LINUX) || defined(__linux__)
#include <dlfcn.h>
#endif

namespace plataforma {

void reabrirCofreDoSistema() {
#if defined(Q_OS_LINUX) || defined(__linux__)
    // The vault library loads libsecret itself; RTLD_NOLOAD finds that same copy (and
    // never loads one just to drop nothing).
    void* biblioteca = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (!biblioteca) return;
    using Desconectar = void (*)();
    if (auto desconectar = reinterpret_cast<Desconectar>(dlsym(biblioteca, "secret_service_disconnect")))
        desconectar();
    dlclose(biblioteca);
#endif
}

} // namespace plataforma
