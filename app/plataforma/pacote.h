#pragma once

// The package information of this build: its version text and build number text, as
// the build stamps them.

#include <QString>
#include <optional>

namespace plataforma {

struct InformacaoDoPacote {
    QString versao;
    QString build;
};

InformacaoDoPacote informacaoDoPacote();

// Test-only: answer these values instead of the build's; none restores them.
void definirPacoteParaTeste(std::optional<InformacaoDoPacote> pacote);

} // namespace plataforma
