/*
 * Lends the terminals' live SSH clients to the projects' files through an installed callback, and
 * works out which SSH server a conversation belongs to. The callback looks the terminal up at each
 * call, so connections opened or closed after ligar() count.
 */
#include "core/app_state/terminal_e_projetos.h"

#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/projetos/projeto.h"
#include "core/projetos/terminal_do_projeto.h"
#include "core/tarefas/tarefas_ssh.h"
#include "core/terminal/terminal.h"
#include "core/app_state/servicos.h"

namespace terminal_e_projetos {

void ligar() {
    terminal_do_projeto::instalar([](const QString& host, const QString& usuario, int porta) {
        const auto terminal = servicos::terminais().conectadoEm(host, usuario, porta);
        return terminal ? terminal->clienteSsh() : nullptr;
    });
}

void ligarPastaDoShell(bool ligada) {
    objetosDaRaiz().ligarPastaDoShell(ligada);
}

QString servidorDaConversa(const QString& conversaId, const QString& projeto) {
    // An unknown project or one that is not remote falls through to the terminal, so the project's
    // server wins when both are on SSH.
    if (const std::optional<Projeto> p = servicos::projetos().porNome(projeto.trimmed()); p && p->remoto())
        return tarefas_ssh::servidor(p->host, p->porta);
    if (const auto terminal = servicos::terminais().porId(conversaId); terminal && terminal->emSsh())
        return tarefas_ssh::servidor(terminal->host, terminal->porta);
    return QString();
}

} // namespace terminal_e_projetos
