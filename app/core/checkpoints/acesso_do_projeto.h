#pragma once

// How undo and review reach a checkpoint's files in the project the turn ran in: this
// computer's files, an SSH server's over SFTP, or a paired device's shared folder. Built on
// what the project registry knows of where its files live; nothing is ever restored anywhere
// else.

#include "core/checkpoints/checkpoint.h"
#include "core/projetos/projeto.h"
#include "core/registros/zona.h"

#include <memory>
#include <optional>

class ClienteSsh;

namespace acesso_do_projeto {

// This computer's files for a local project (or none), the server's over SFTP for an SSH one
// (a path through a link there is refused), the device's for a paired device's folder. A
// paired device's folder without its client, or an SSH project without a live connection,
// throws a sentence for the person: nothing is restored elsewhere.
AcessoAosArquivos paraDesfazer(AnfitriaoDoAcessoAosArquivos& anfitriao, const Zona& zona,
                               const std::optional<Projeto>& projeto);
// The files of an SSH project over `cliente` (none: every step fails "Sem conexão com o
// servidor.").
AcessoAosArquivos porSftp(AnfitriaoDoAcessoAosArquivos& anfitriao, const Zona& zona, const Projeto& projeto,
                          std::shared_ptr<ClienteSsh> cliente);

} // namespace acesso_do_projeto
