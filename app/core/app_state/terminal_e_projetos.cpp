#include "core/app_state/terminal_e_projetos.h"

#include "core/projetos/projeto.h"
#include "core/projetos/terminal_do_projeto.h"
#include "core/terminal/terminal.h"

namespace terminal_e_projetos {

void ligar() {
    terminal_do_projeto::instalar([](const QString& host, const QString& usuario, int porta) {
        const auto terminal = Terminais::instance().conectadoEm(host, usuario, porta);
        return terminal ? terminal->clienteSsh() : nullptr;
    });
}

void ligarPastaDoShell() {
    Terminal::ganchoPastaDoShell() = [](const Zona& zona) {
        const Projetos& projetos = Projetos::instance();
        return projetos.pastaDeTrabalhoDe(zona, projetos.atual(zona));
    };
}

} // namespace terminal_e_projetos
