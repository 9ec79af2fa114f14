#pragma once

// The desktop's secret store as the vault reaches it. On Linux the vault library talks to
// the Secret Service through one shared connection that keeps its encryption session for
// the life of the process: when the service was replaced or first had no usable keyring,
// every later call fails on that stale session. Dropping the connection makes the next
// call open a new one.

namespace plataforma {

// Drops the shared Secret Service connection, when the library that holds it is loaded;
// does nothing elsewhere. Interface thread only (the vault's jobs run there).
void reabrirCofreDoSistema();

} // namespace plataforma
