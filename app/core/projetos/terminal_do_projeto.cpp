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

std::shared_ptr<ClienteSsh> clienteConectado(const Projeto& projeto) {
    if (!projeto.remoto()) return nullptr;
    const auto terminal = Terminais::instance().conectadoEm(projeto.host, projeto.usuario, projeto.porta);
    return terminal ? terminal->clienteSsh() : nullptr;
}

} // namespace terminal_do_projeto
