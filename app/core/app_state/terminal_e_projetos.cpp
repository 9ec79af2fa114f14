#include "core/app_state/terminal_e_projetos.h"

#include "core/app_state/servicos.h"
#include "core/projetos/projeto.h"
#include "core/projetos/terminal_do_projeto.h"
#include "core/tarefas/tarefas_ssh.h"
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
        const Projetos& projetos = servicos::projetos();
        return projetos.pastaDeTrabalhoDe(zona, projetos.atual(zona));
    };
}

QString servidorDaConversa(const QString& conversaId, const QString& projeto) {
    if (const std::optional<Projeto> p = servicos::projetos().porNome(projeto.trimmed()); p && p->remoto())
        return tarefas_ssh::servidor(p->host, p->porta);
    if (const auto terminal = Terminais::instance().porId(conversaId); terminal && terminal->emSsh())
        return tarefas_ssh::servidor(terminal->host, terminal->porta);
    return QString();
}

} // namespace terminal_e_projetos
