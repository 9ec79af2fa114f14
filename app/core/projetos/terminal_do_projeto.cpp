/*
 * Keeps one replaceable callback and passes it the server details of a project.
 */
#include "core/projetos/terminal_do_projeto.h"

namespace terminal_do_projeto {

namespace {
ClienteConectado& resposta() {
    static ClienteConectado r;
    return r;
}
} // namespace

ClienteConectado instalar(ClienteConectado nova) {
    return std::exchange(resposta(), std::move(nova));
}

std::shared_ptr<ClienteSsh> clienteConectado(const Projeto& projeto) {
    // Calling an empty std::function would throw, so a missing answer gives null here.
    if (!projeto.remoto() || !resposta()) return nullptr;
    return resposta()(projeto.host, projeto.usuario, projeto.porta);
}

} // namespace terminal_do_projeto
