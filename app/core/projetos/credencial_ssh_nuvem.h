#pragma once

// Where the private key of an SSH project comes from when this device holds no password for
// it: a key file on this computer, else the account's vault on the account server, where a
// cloud-hosted server keeps the key the service generated for it.

#include "core/base/json.h"
#include "core/projetos/projeto.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

class Store;

enum class OrigemCredencialSsh { arquivoLocal, cofreDaConta, ausente };

struct CredencialSshNuvem {
    OrigemCredencialSsh origem = OrigemCredencialSsh::ausente;
    // The PEM private key text, trimmed; empty when absent.
    QString chave;
    // Its passphrase; empty when none.
    QString senhaDaChave;

    // The key text opens a PEM block.
    bool pronta() const;
};

namespace credencial_ssh_nuvem {

// Asks the account's vault for a connection id; answers its JSON body.
using Buscador = std::function<QCoro::Task<Json>(QString)>;

// A PEM marker line opens the text (leading blanks aside).
bool abrePem(const QString& texto);

// The project's key file (its own path, else the one `store` keeps for its server, read before
// anything is awaited), when it exists,
// is below 65,536 bytes and holds a PEM key, with `senhaLocal`; else the vault under
// "ssh-" + the stable identity, then under the project's name (each id once; an answer
// without a PEM key, or naming another server, is skipped; a fetcher error skips to the
// next id); else the absent credential. Never throws.
QCoro::Task<CredencialSshNuvem> localizarCredencialSshNuvem(Store& store, Buscador buscador, Projeto projeto,
                                                            QString senhaLocal);

} // namespace credencial_ssh_nuvem
