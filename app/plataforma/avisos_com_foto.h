#pragma once

// The host side of the photo notices on Linux: serves the method channel
// "lumora/avisos_com_foto" ("mostrar", "limpar", "limparConta") with freedesktop
// notifications that carry the sender's picture, and reports a click on one back to the
// application as "abrir" with its id and mark.

namespace avisos_com_foto {

// Installs the host's handler on the channel (once; later calls do nothing).
void registrar();

// Test-only: forgets the delivered notices and the registration.
void reiniciarParaTeste();

} // namespace avisos_com_foto
