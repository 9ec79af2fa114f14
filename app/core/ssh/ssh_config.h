#pragma once

// What this computer's SSH folder already holds: the hosts of the person's ~/.ssh/config and
// the private key files of ~/.ssh. Nothing here connects or stores anything; the connection
// form offers both to fill its fields.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One host of the SSH configuration file.
struct HostSsh {
    // One pattern of a host line (no wildcard, no negation).
    QString alias;
    // The block's host name, else the alias.
    QString hostName;
    int porta = 22;
    QString usuario;
    // The block's first identity file, as an absolute path.
    std::optional<QString> arquivoDeIdentidade;

    // Empty alias, host name and user, port 22: a key file alone.
    bool soAChave() const { return alias.isEmpty() && hostName.isEmpty() && usuario.isEmpty() && porta == 22; }
    bool operator==(const HostSsh&) const = default;
};

namespace ssh_config {

// HOME, else USERPROFILE; none without either.
std::optional<QString> pastaDoUsuario();
// The hosts of ".ssh/config" under the user folder, in file order; empty when there is no
// folder or file or it cannot be read. Other files are never included.
QCoro::Task<QList<HostSsh>> hostsDoSsh();
// The parser: keywords in any letter case, "=" or blanks between a keyword and its values,
// "#" starts a comment anywhere. Host blocks only ("Match" blocks and wildcard patterns are
// dropped); within a block the first HostName, Port, User and IdentityFile count, as for ssh
// itself.
QList<HostSsh> lerConfigSsh(const QString& texto, const QString& pastaDoUsuario);
// A path of the config with its quotes dropped and a leading "~", "$HOME", "%HOME%" or
// "%USERPROFILE%" made the user folder.
QString expandirTil(const QString& caminho, const QString& pastaDoUsuario);
// The private key files of ".ssh" (not its subfolders, never through a link), by path:
// names beginning with "id_" or ending in ".pem" or ".key", and any other small file whose
// text starts a PEM block; never ".pub" files, config, known hosts or authorized keys.
QCoro::Task<QStringList> chavesDoSsh();
// The same, for a folder given.
QStringList chavesNaPasta(const QString& pasta);

} // namespace ssh_config
