#include "plataforma/pacote.h"

// Stamped by the build (app/CMakeLists.txt) on this file only.
#ifndef LUMORA_VERSAO
#define LUMORA_VERSAO ""
#endif
#ifndef LUMORA_BUILD
#define LUMORA_BUILD ""
#endif

namespace plataforma {

namespace {
std::optional<InformacaoDoPacote>& deTeste() {
    static std::optional<InformacaoDoPacote> p;
    return p;
}
} // namespace

InformacaoDoPacote informacaoDoPacote() {
    if (deTeste()) return *deTeste();
    return {QStringLiteral(LUMORA_VERSAO), QStringLiteral(LUMORA_BUILD)};
}

void definirPacoteParaTeste(std::optional<InformacaoDoPacote> pacote) {
    deTeste() = std::move(pacote);
}

} // namespace plataforma
