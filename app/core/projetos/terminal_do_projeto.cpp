#include "core/projetos/terminal_do_projeto.h"

#include "core/projetos/projeto.h"
#include "core/terminal/terminal.h"

namespace terminal_do_projeto {

void ligar() {
    Terminal::ganchoPastaDoShell() = [](const Zona& zona) {
        const Projetos& projetos = Projetos::instance();
        return projetos.pastaDeTrabalhoDe(zona, projetos.atual(zona));
    };
}

} // namespace terminal_do_projeto
