#include "core/nucleo/pty.h"

#include "core/nucleo/processo.h"

#include <QFile>
#include <QSet>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/close_range.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace nucleo {

namespace {

std::runtime_error falhaDoSistema(int numero) {
    return std::runtime_error(std::strerror(numero));
}

// In the child: every descriptor above 2 but `manter` closed. Only async-signal-safe calls.
void fecharDescritoresNoFilho(int manter) {
    bool feito = true;
    if (manter > 3) feito = ::syscall(SYS_close_range, 3u, unsigned(manter - 1), 0u) == 0;
    if (feito) feito = ::syscall(SYS_close_range, unsigned(manter + 1), ~0u, 0u) == 0;
    if (feito) return;
    // A kernel without close_range: each one closes at exec instead (`manter` already does).
    for (int fd = 3; fd < 65536; ++fd) {
        const int f = ::fcntl(fd, F_GETFD);
        if (f >= 0) ::fcntl(fd, F_SETFD, f | FD_CLOEXEC);
    }
}

// What the child writes to its starter when it could not run the program: the step (0 the
// folder, 1 the program) and errno.
[[noreturn]] void falharNoFilho(int canal, int passo) {
    const int e[2] = {passo, errno};
    (void)!::write(canal, e, sizeof e);
    ::_exit(127);
}

} // namespace

FilhoEmPty iniciarEmPty(const PedidoDePty& pedido) {
    // Everything the child needs is made before the fork: it may not allocate.
    QByteArray programa = QFile::encodeName(pedido.programa);
    const QByteArray pasta = QFile::encodeName(pedido.pasta);
    std::vector<QByteArray> variaveis;
    for (auto i = pedido.ambiente.cbegin(); i != pedido.ambiente.cend(); ++i)
        variaveis.push_back(QFile::encodeName(i.key()) + '=' + QFile::encodeName(i.value()));
    std::vector<char*> env;
    for (QByteArray& v : variaveis)
        env.push_back(v.data());
    env.push_back(nullptr);
    char* argv[] = {programa.data(), nullptr};

    // Both sides close-on-exec from their birth, so no child another thread starts meanwhile
    // ever holds this terminal.
    const int mestre = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (mestre < 0) throw falhaDoSistema(errno);
    char nomeDoEscravo[128];
    if (::grantpt(mestre) != 0 || ::unlockpt(mestre) != 0 || ::ptsname_r(mestre, nomeDoEscravo, sizeof nomeDoEscravo) != 0) {
        const int numero = errno;
        ::close(mestre);
        throw falhaDoSistema(numero);
    }
    const int escravo = ::open(nomeDoEscravo, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (escravo < 0) {
        const int numero = errno;
        ::close(mestre);
        throw falhaDoSistema(numero);
    }
    winsize tamanho{};
    tamanho.ws_row = ushort(pedido.linhas);
    tamanho.ws_col = ushort(pedido.colunas);
    ::ioctl(mestre, TIOCSWINSZ, &tamanho);
    // Closed by the exec: the child writes there when it could not run the program.
    int erroDoFilho[2];
    if (::pipe2(erroDoFilho, O_CLOEXEC) != 0) {
        const int numero = errno;
        ::close(escravo);
        ::close(mestre);
        throw falhaDoSistema(numero);
    }

    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child: only async-signal-safe calls from here on.
        ::setsid();
        ::ioctl(escravo, TIOCSCTTY, 0);
        for (int fd = 0; fd <= 2; ++fd)
            if (::dup2(escravo, fd) < 0) falharNoFilho(erroDoFilho[1], 1);
        if (::chdir(pasta.constData()) != 0) falharNoFilho(erroDoFilho[1], 0);
        // The child does not inherit ignored or blocked signals from this program.
        ::signal(SIGPIPE, SIG_DFL);
        sigset_t vazio;
        sigemptyset(&vazio);
        ::sigprocmask(SIG_SETMASK, &vazio, nullptr);
        fecharDescritoresNoFilho(erroDoFilho[1]);
        ::execve(programa.constData(), argv, env.data());
        falharNoFilho(erroDoFilho[1], 1);
    }
    const int erroDoFork = errno;
    ::close(escravo);
    ::close(erroDoFilho[1]);
    if (pid < 0) {
        ::close(erroDoFilho[0]);
        ::close(mestre);
        throw falhaDoSistema(erroDoFork);
    }
    // Its end is this starter's to collect, never the orphan reaper's.
    registrarFilhoDireto(pid);
    int erro[2] = {0, 0};
    ssize_t lido;
    do {
        lido = ::read(erroDoFilho[0], erro, sizeof erro);
    } while (lido < 0 && errno == EINTR);
    ::close(erroDoFilho[0]);
    if (lido == ssize_t(sizeof erro)) {
        colherFilhoEmPty(pid, true);
        ::close(mestre);
        throw std::runtime_error(std::string(std::strerror(erro[1])) + ": " +
                                 (erro[0] == 0 ? pasta : programa).toStdString());
    }
    ::fcntl(mestre, F_SETFL, ::fcntl(mestre, F_GETFL) | O_NONBLOCK);
    return FilhoEmPty{pid, mestre};
}

std::optional<int> colherFilhoEmPty(pid_t pid, bool esperar) {
    int estado = 0;
    pid_t r;
    do {
        r = ::waitpid(pid, &estado, esperar ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return std::nullopt;
    esquecerFilhoDireto(pid);
    // Collected elsewhere: it ended all the same, with a status nobody kept.
    if (r < 0) return -1;
    return estado;
}

void matarSessaoDoFilhoEmPty(pid_t pid) {
    if (pid <= 1) return;
    // The child and its group first: its pid names nobody else while it is not collected.
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    // Signalled by pidfd against the start time, so a member that ended between the look
    // and the signal never lends its pid to another process's KILL.
    QSet<qint64> vistos;
    for (int passo = 0; passo < 16; ++passo) {
        bool algum = false;
        for (const Membro& m : membrosDaSessao(pid)) {
            if (vistos.contains(m.pid)) continue;
            vistos.insert(m.pid);
            sinalizarSeMesmo(m.pid, m.inicio, SIGKILL);
            algum = true;
        }
        if (!algum) break;
    }
}

} // namespace nucleo
