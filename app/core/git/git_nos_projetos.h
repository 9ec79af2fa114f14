#pragma once

// The git answers of the projects wing (core/projetos/git_do_projeto.h), which sits below git
// and so asks through the answers this installs: the trash kept out of commits and the count of
// a folder's local changes, here or on an SSH host.

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

class ClienteSsh;

namespace git_nos_projetos {

// Installs the answers. Called once at start-up, before any project opens.
void ligar();

// The lines of the git porcelain status of a local folder (the hardened runner: the
// repository's own programs never run); none outside a work tree or when git fails.
QCoro::Task<std::optional<qint64>> mudancasLocais(QString caminho);
// The same of a folder on an SSH host over `cliente`, through the project runner (the
// repository's own programs switched off); none outside a work tree or on any failure.
QCoro::Task<std::optional<qint64>> mudancasNoServidor(std::shared_ptr<ClienteSsh> cliente, QString pasta);

} // namespace git_nos_projetos
