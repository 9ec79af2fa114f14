#include "core/terminal/pty_isolado.h"

#include "core/base/relogio.h"
#include "core/base/sinal_de_fim.h"
#include "core/nucleo/pty.h"

#include <QCoro/QCoroSignal>
#include <QFile>
#include <QMetaMethod>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using Relogio = std::chrono::steady_clock;

// A request from the interface side: ["escrever", bytes], ["tamanho", rows, columns], ["matar"].
struct Pedido {
    enum Tipo { escrever, tamanho, matar } tipo;
    QByteArray bytes;
    int linhas = 0, colunas = 0;
};

} // namespace

struct PtyIsolado::Trabalhador {
    // Set by the interface side; read by the worker.
    std::mutex trava;
    std::deque<Pedido> pedidos;
    int acordar[2] = {-1, -1}; // a pipe that wakes the worker's poll
    std::atomic<bool> parar{false};
    std::atomic<bool> entradaOculta{false};
    std::thread fio;
    // Bytes sent to the interface side and not yet handled there. Above the limit the worker
    // stops reading (the shell then waits on its full terminal), so a flood never piles up
    // in the interface thread's queue.
    std::atomic<qint64> emTransito{0};
    static constexpr qint64 maiorEmTransito = PtyIsolado::maiorEmTransito;
    void entregue(qint64 n) {
        if (emTransito.fetch_sub(n) >= maiorEmTransito) {
            const char c = 1;
            if (acordar[1] >= 0) (void)!::write(acordar[1], &c, 1);
        }
    }

    // Where the worker's messages go (the interface thread); cleared when the handle goes.
    std::mutex travaDoDestino;
    QPointer<QObject> destino;
    std::function<void(QByteArray)> aoChegar;
    std::function<void(int)> aoTerminar;
    std::function<void(qint64)> aoFicarPronto;
    std::function<void(QString)> aoFalhar;

    void enviar(std::function<void()> f) {
        std::lock_guard g(travaDoDestino);
        if (destino) QMetaObject::invokeMethod(destino, std::move(f), Qt::QueuedConnection);
    }
    void pedir(Pedido p) {
        {
            std::lock_guard g(trava);
            pedidos.push_back(std::move(p));
        }
        const char c = 1;
        if (acordar[1] >= 0) (void)!::write(acordar[1], &c, 1);
    }

    void trabalhar(nucleo::PedidoDePty pedido);
};

void PtyIsolado::Trabalhador::trabalhar(nucleo::PedidoDePty pedido) {
    auto falhar = [this](const QString& texto) { enviar([f = aoFalhar, texto] { f(texto); }); };
    nucleo::FilhoEmPty filho;
    try {
        filho = nucleo::iniciarEmPty(pedido);
    } catch (const std::exception& e) {
        return falhar(QString::fromLocal8Bit(e.what()));
    }
    const pid_t pid = filho.pid;
    const int mestre = filho.mestre;
    // The wait status as the exit code a shell reports.
    auto codigoDe = [](int estado) {
        return estado < 0 ? -1 : WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
    };
    enviar([f = aoFicarPronto, pid] { f(pid); });

    QByteArray acumulado;
    QByteArray aEscrever;
    std::optional<Relogio::time_point> lote;        // the pending 8 ms batch
    std::optional<Relogio::time_point> matarEm;     // KILL when the hang-up was not enough
    std::optional<Relogio::time_point> esperaDoFim; // at most 1 s for the output's end
    std::optional<int> codigo;
    bool saidaAcabou = false;
    auto mandarLote = [&] {
        lote.reset();
        if (acumulado.isEmpty()) return;
        emTransito += acumulado.size();
        enviar([this, f = aoChegar, b = std::move(acumulado)] {
            f(b);
            entregue(b.size());
        });
        acumulado = QByteArray();
    };
    auto cheio = [&] { return emTransito.load() + acumulado.size() >= maiorEmTransito; };
    while (true) {
        const auto agora = Relogio::now();
        if (lote && agora >= *lote) mandarLote();
        if (matarEm && agora >= *matarEm && !codigo) {
            nucleo::matarSessaoDoFilhoEmPty(pid);
            matarEm.reset();
        }
        if (!codigo) {
            if (const std::optional<int> estado = nucleo::colherFilhoEmPty(pid, false)) {
                codigo = codigoDe(*estado);
                esperaDoFim = agora + std::chrono::seconds(1);
            }
        }
        // Output held back for the interface side is not lost to the end's limit.
        if (codigo && !saidaAcabou && cheio()) esperaDoFim = agora + std::chrono::seconds(1);
        if (codigo && (saidaAcabou || agora >= *esperaDoFim)) break;
        if (termios modos{}; ::tcgetattr(mestre, &modos) == 0)
            entradaOculta = !(modos.c_lflag & ECHO) && (modos.c_lflag & ICANON);
        if (parar) {
            if (!codigo) {
                nucleo::matarSessaoDoFilhoEmPty(pid);
                nucleo::colherFilhoEmPty(pid, true);
            }
            ::close(mestre);
            return;
        }
        // Wake for the batch, the kill, the exit poll (every 50 ms) or the end's limit.
        auto prazo = agora + std::chrono::milliseconds(50);
        for (const auto& t : {lote, matarEm, esperaDoFim})
            if (t && *t < prazo) prazo = *t;
        const int ms = int(std::max<qint64>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(prazo - agora).count()));
        const bool ler = !saidaAcabou && !cheio();
        const short eventos = short((ler ? POLLIN : 0) | (saidaAcabou || aEscrever.isEmpty() ? 0 : POLLOUT));
        // Not watched at all when nothing is asked of it: a hang-up would wake poll at once.
        pollfd fds[2] = {{eventos ? mestre : -1, eventos, 0}, {acordar[0], POLLIN, 0}};
        ::poll(fds, 2, ms);
        if (fds[1].revents & POLLIN) {
            char lixo[64];
            while (::read(acordar[0], lixo, sizeof lixo) > 0) {
            }
            std::deque<Pedido> lista;
            {
                std::lock_guard g(trava);
                lista.swap(pedidos);
            }
            for (Pedido& p : lista) {
                if (p.tipo == Pedido::escrever) {
                    aEscrever += p.bytes;
                } else if (p.tipo == Pedido::tamanho) {
                    winsize w{};
                    w.ws_row = ushort(p.linhas);
                    w.ws_col = ushort(p.colunas);
                    ::ioctl(mestre, TIOCSWINSZ, &w);
                } else if (!codigo && !parar) {
                    // What a closing terminal sends; an interactive shell ignores TERM. Not when
                    // the handle is dropped: the KILL above comes at once, while the shell is
                    // still there to tell its session (one that ended on the hang-up would be
                    // collected first, and what it left in its terminal kept running).
                    ::kill(-pid, SIGHUP);
                    ::kill(pid, SIGHUP);
                    ::kill(pid, SIGCONT);
                    if (!matarEm) matarEm = Relogio::now() + std::chrono::milliseconds(500);
                }
            }
        }
        if (!aEscrever.isEmpty() && !saidaAcabou) {
            const ssize_t n = ::write(mestre, aEscrever.constData(), size_t(aEscrever.size()));
            if (n > 0) aEscrever.remove(0, n);
        }
        if (ler && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            char bloco[65536];
            while (true) {
                const ssize_t n = ::read(mestre, bloco, sizeof bloco);
                if (n > 0) {
                    acumulado.append(bloco, n);
                    if (!lote) lote = Relogio::now() + std::chrono::milliseconds(8);
                    // A shell that never stops printing still gets its batch sent every 8 ms.
                    if (Relogio::now() >= *lote || cheio()) break;
                    continue;
                }
                if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
                saidaAcabou = true; // EIO: every slave side is closed
                break;
            }
        }
    }
    mandarLote();
    ::close(mestre);
    enviar([f = aoTerminar, c = *codigo] { f(c); });
}

QCoro::Task<std::shared_ptr<PtyIsolado>> PtyIsolado::iniciar(QString shell, QHash<QString, QString> ambiente,
                                                             int colunas, int linhas, QString pasta) {
    std::shared_ptr<PtyIsolado> pty(new PtyIsolado);
    auto t = std::make_shared<Trabalhador>();
    pty->_trabalhador = t;
    if (::pipe2(t->acordar, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error(std::strerror(errno));
    // The start's outcome, reported on this thread.
    struct Inicio {
        bool pronto = false;
        std::optional<QString> falha;
    };
    auto inicio = std::make_shared<Inicio>();
    t->destino = pty.get();
    PtyIsolado* p = pty.get();
    t->aoChegar = [p](QByteArray b) { p->_chegou(b); };
    t->aoTerminar = [p, inicio](int c) {
        if (!inicio->pronto && !inicio->falha) {
            inicio->falha = u"o shell não abriu"_s;
            Q_EMIT p->_inicio();
            return;
        }
        p->_terminou(c);
    };
    t->aoFicarPronto = [p, inicio](qint64 pid) {
        p->_pid = pid;
        inicio->pronto = true;
        Q_EMIT p->_inicio();
    };
    t->aoFalhar = [p, inicio](QString texto) {
        inicio->falha = texto;
        Q_EMIT p->_inicio();
    };
    nucleo::PedidoDePty pedido;
    pedido.programa = shell;
    pedido.pasta = pasta;
    for (auto it = ambiente.cbegin(); it != ambiente.cend(); ++it)
        pedido.ambiente.insert(it.key(), it.value());
    pedido.colunas = colunas;
    pedido.linhas = linhas;
    t->fio = std::thread([t, pedido = std::move(pedido)]() mutable { t->trabalhar(std::move(pedido)); });
    const auto sinal = std::make_shared<SinalDeFim>();
    QObject::connect(p, &PtyIsolado::_inicio, sinal.get(), &SinalDeFim::completar);
    if (!inicio->pronto && !inicio->falha) co_await sinal->aguardar();
    if (inicio->falha) {
        pty->_codigo = -1;
        throw std::runtime_error(inicio->falha->toStdString());
    }
    co_return pty;
}

PtyIsolado::~PtyIsolado() {
    if (!_trabalhador) return;
    {
        std::lock_guard g(_trabalhador->travaDoDestino);
        _trabalhador->destino = nullptr;
    }
    _trabalhador->parar = true;
    _trabalhador->pedir(Pedido{Pedido::matar, {}, 0, 0});
    if (_trabalhador->fio.joinable()) _trabalhador->fio.join();
    for (int fd : _trabalhador->acordar)
        if (fd >= 0) ::close(fd);
}

void PtyIsolado::write(const QByteArray& bytes) {
    if (!terminou() && !bytes.isEmpty()) _trabalhador->pedir(Pedido{Pedido::escrever, bytes, 0, 0});
}

bool PtyIsolado::entradaOculta() const {
    return !terminou() && _trabalhador->entradaOculta.load();
}

void PtyIsolado::resize(int linhas, int colunas) {
    if (!terminou()) _trabalhador->pedir(Pedido{Pedido::tamanho, {}, linhas, colunas});
}

void PtyIsolado::kill() {
    if (!terminou()) _trabalhador->pedir(Pedido{Pedido::matar, {}, 0, 0});
}

void PtyIsolado::_chegou(const QByteArray& bytes) {
    if (terminou()) return;
    const QString texto = _decodificador.decode(bytes);
    if (texto.isEmpty()) return;
    // Held while nothing listens, and behind what is still held, so the order is kept.
    if (!_ouvida || !_guardada.isEmpty()) {
        _guardada += texto;
        return;
    }
    Q_EMIT saida(texto);
}

void PtyIsolado::connectNotify(const QMetaMethod& sinal) {
    QObject::connectNotify(sinal);
    if (_ouvida || sinal != QMetaMethod::fromSignal(&PtyIsolado::saida)) return;
    _ouvida = true;
    // After the caller's connections are all made: never inside its connect.
    if (!_guardada.isEmpty())
        QMetaObject::invokeMethod(this, &PtyIsolado::_entregarGuardada, Qt::QueuedConnection);
}

void PtyIsolado::_entregarGuardada() {
    const QString texto = std::exchange(_guardada, QString());
    if (!texto.isEmpty()) Q_EMIT saida(texto);
}

void PtyIsolado::_terminou(int codigo) {
    if (terminou()) return;
    _codigo = codigo;
    // The end comes after the last output: behind a delivery still queued.
    if (_ouvida && !_guardada.isEmpty()) {
        QMetaObject::invokeMethod(this, [this, codigo] { Q_EMIT terminouCom(codigo); }, Qt::QueuedConnection);
        return;
    }
    Q_EMIT terminouCom(codigo);
}
