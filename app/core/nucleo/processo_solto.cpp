/*
 * Launches a program and lets go of it: the request is flattened into C arrays, the child's
 * descriptors, session and signals are described up front, and a single spawn call applies them.
 * The child's pid is not kept, so success only means that the program was started.
 */
#include "core/nucleo/processo_solto.h"

#include "core/nucleo/processo.h"

#include <QProcessEnvironment>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace nucleo {

// Dropping the mark matters because a stop finds a tree's members by it, and a program opened with
// an inherited one would be counted among them.
QMap<QString, QString> ambienteDaPessoa() {
    QMap<QString, QString> r;
    const QProcessEnvironment sistema = QProcessEnvironment::systemEnvironment();
    for (const QString& nome : sistema.keys())
        if (nome != QString::fromUtf16(kVariavelDaMarca)) r.insert(nome, sistema.value(nome));
    return r;
}

bool abrirSolto(const QString& programa, const QStringList& argumentos, QString* erro,
                const QMap<QString, QString>& ambiente) {
    std::vector<QByteArray> textos;
    textos.reserve(argumentos.size() + ambiente.size() + 1);
    std::vector<char*> argv, envp;
    textos.push_back(programa.toLocal8Bit());
    for (const QString& a : argumentos)
        textos.push_back(a.toLocal8Bit());
    // Splits the shared list: with two arguments this is 3, so entries 0 to 2 go to argv and the
    // rest to envp.
    const size_t nArgs = textos.size();
    for (auto i = ambiente.cbegin(); i != ambiente.cend(); ++i)
        textos.push_back((i.key() + u'=' + i.value()).toLocal8Bit());
    // Pointers are taken only once the list is complete; they borrow from `textos`, which must
    // outlive the spawn.
    for (size_t i = 0; i < textos.size(); ++i)
        (i < nArgs ? argv : envp).push_back(textos[i].data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t acoes;
    posix_spawnattr_t atributos;
    posix_spawn_file_actions_init(&acoes);
    posix_spawnattr_init(&atributos);
    posix_spawn_file_actions_addopen(&acoes, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&acoes, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&acoes, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&acoes, 3);
    sigset_t vazio, padrao;
    sigemptyset(&vazio);
    sigemptyset(&padrao);
    sigaddset(&padrao, SIGPIPE);
    // Blocked and ignored signals survive an exec, hence the empty mask and the default SIGPIPE.
    posix_spawnattr_setsigmask(&atributos, &vazio);
    posix_spawnattr_setsigdefault(&atributos, &padrao);
    posix_spawnattr_setflags(&atributos, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    // The error comes back as the return value, not through errno.
    const int falha = ::posix_spawnp(&pid, argv[0], &acoes, &atributos, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&acoes);
    posix_spawnattr_destroy(&atributos);
    if (falha != 0) {
        if (erro) *erro = QString::fromLocal8Bit(std::strerror(falha));
        return false;
    }
    return true;
}

} // namespace nucleo
