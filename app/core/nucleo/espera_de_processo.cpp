/*
 * Turns Qt signals and pidfd readiness into one trigger object that a coroutine awaits beside a
 * time limit. The first two functions only watch processes and never stop them. The third starts a
 * program, passes its merged output through one reading lambda, and wakes on the program's end,
 * the byte ceiling or the timer. It then stops the tree, reads what is left and only then works
 * out the exit code.
 */
#include "core/nucleo/espera_de_processo.h"

#include "core/base/espera_com_prazo.h"
#include "core/base/relogio.h"
#include "core/nucleo/processo.h"

#include <QProcess>
#include <QSocketNotifier>
#include <QStringDecoder>

#include <cerrno>
#include <memory>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

using espera_com_prazo::Gatilho;

namespace nucleo {

QCoro::Task<bool> fimDoProcessoOuPrazo(QProcess* processo, qint64 ms) {
    // Already over, a start that failed inside start() included.
    if (processo->state() == QProcess::NotRunning) co_return true;
    Gatilho fim;
    QObject::connect(processo, &QProcess::finished, &fim, &Gatilho::disparou);
    // QProcess emits no finished after a failed start, so this error has to fire the trigger
    // itself. A crash is left out because finished follows it.
    QObject::connect(processo, &QProcess::errorOccurred, &fim, [&fim](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) Q_EMIT fim.disparou();
    });
    co_return co_await espera_com_prazo::sinalOuPrazo(&fim, &Gatilho::disparou, ms);
}

QCoro::Task<> esperarFimDosPids(QList<qint64> pids, qint64 ms) {
    struct Vigia {
        Gatilho gatilho;
        int restantes = 0;
        bool semDescritor = false;
        std::vector<std::unique_ptr<QSocketNotifier>> avisos;
        std::vector<int> descritores;
        // Notifiers go before their descriptors are closed, or one could go on watching a number
        // that is closed or already reused.
        ~Vigia() {
            avisos.clear();
            for (int fd : descritores)
                ::close(fd);
        }
    };
    auto vigia = std::make_shared<Vigia>();
    for (const qint64 pid : std::as_const(pids)) {
        if (pid <= 0) continue;
#ifdef SYS_pidfd_open
        const int fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
#else
        const int fd = -1;
        // Set by hand, since a stale ESRCH from an earlier call would make the pid count as gone.
        errno = ENOSYS;
#endif
        if (fd < 0) {
            // Gone already (no such process); else only the limit ends the wait.
            if (errno != ESRCH) vigia->semDescritor = true;
            continue;
        }
        vigia->descritores.push_back(fd);
        ++vigia->restantes;
        auto aviso = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QSocketNotifier* bruto = aviso.get();
        // The lambda holds plain pointers because Vigia owns the notifier; a shared_ptr in it
        // would form a cycle and the descriptors would never be closed.
        QObject::connect(bruto, &QSocketNotifier::activated, &vigia->gatilho, [v = vigia.get(), bruto] {
            // The pidfd stays readable once its process has ended, so an enabled notifier would
            // fire again and lower the count twice.
            bruto->setEnabled(false);
            if (--v->restantes == 0 && !v->semDescritor) Q_EMIT v->gatilho.disparou();
        });
        vigia->avisos.push_back(std::move(aviso));
    }
    // With pids {0, one already gone} nothing is left to watch and the wait ends here, without a
    // timer.
    if (vigia->restantes == 0 && !vigia->semDescritor) co_return;
    relogio::Temporizador prazo;
    QObject::connect(&prazo, &relogio::Temporizador::disparou, &vigia->gatilho, &Gatilho::disparou);
    prazo.iniciar(ms);
    co_await espera_com_prazo::proximo(vigia->gatilho);
}

QCoro::Task<SaidaPorLinhas> rodarPorLinhas(QString caminho, QStringList argumentos, qint64 ms,
                                           std::function<void(QString)> aoLinha,
                                           std::function<void(QProcess*)> registrar) {
    SaidaPorLinhas s;
    Pedido pedido;
    pedido.programa = caminho;
    pedido.argumentos = argumentos;
    pedido.canais = QProcess::MergedChannels;
    // Released from the event loop: this coroutine may end inside one of its signals.
    std::shared_ptr<Processo> p(new Processo(std::move(pedido)), [](Processo* x) { x->deleteLater(); });
    QProcess& q = p->qprocess();
    QString pendente;
    qint64 lidos = 0;
    QStringDecoder utf8(QStringDecoder::Utf8);
    Gatilho excedeu;
    auto ler = [&] {
        while (!s.excedeu) {
            const qint64 cabe = kTetoPorLinhas - lidos;
            // Asks for one byte past the room left, which is how an overflow shows. With 8 bytes
            // of room it asks for 9; if 9 come, 8 are kept and excedeu is set.
            const QByteArray pedaco = q.read(qMax<qint64>(1, qMin<qint64>(cabe + 1, 65536)));
            if (pedaco.isEmpty()) break;
            const QByteArray aceito = pedaco.left(cabe);
            lidos += aceito.size();
            // The decoder keeps state between calls, so a character split across two pieces still
            // decodes whole.
            pendente += utf8.decode(aceito);
            if (pedaco.size() > cabe) {
                s.excedeu = true;
                Q_EMIT excedeu.disparou();
            }
        }
        qsizetype i;
        // From "a\r\n\nb", texto gets "a\n\n" while aoLinha gets only "a"; "b" waits in pendente
        // for its newline or for the end.
        while ((i = pendente.indexOf(u'\n')) >= 0) {
            const QString linha = pendente.left(i).trimmed();
            pendente.remove(0, i + 1);
            s.texto += linha + u'\n';
            if (aoLinha && !linha.isEmpty()) aoLinha(linha);
        }
    };
    QObject::connect(&q, &QProcess::readyRead, &excedeu, ler);
    s.iniciou = co_await p->iniciar();
    if (!s.iniciou) {
        s.noPrazo = true;
        co_return s;
    }
    if (registrar) registrar(&q);
    // Ends on the first of: the program's end, the ceiling, the limit of time.
    Gatilho fim;
    QObject::connect(&q, &QProcess::finished, &fim, &Gatilho::disparou);
    QObject::connect(&excedeu, &Gatilho::disparou, &fim, &Gatilho::disparou);
    relogio::Temporizador prazo;
    bool esgotou = false;
    QObject::connect(&prazo, &relogio::Temporizador::disparou, &fim, [&] {
        esgotou = true;
        Q_EMIT fim.disparou();
    });
    // A program that ended while its start was awaited has already emitted finished, and waiting
    // for it now would last until the limit.
    if (q.state() != QProcess::NotRunning) {
        prazo.iniciar(ms);
        co_await espera_com_prazo::proximo(fim);
        prazo.parar();
    }
    if (registrar) registrar(nullptr);
    // The timer alone does not make the run late: the process must also still be running. Read
    // before the stop below, which would change the state.
    s.noPrazo = !(esgotou && q.state() != QProcess::NotRunning);
    // A program that ran out of time or past the ceiling is stopped with its tree; detached
    // descendants of one that ended do not outlive it either.
    QObject::disconnect(&q, nullptr, &excedeu, nullptr);
    co_await p->parar(300, 3000);
    if (q.state() != QProcess::NotRunning) q.waitForFinished(1000);
    // Collects output that came after the disconnect. Past the ceiling it reads nothing more and
    // only splits what is pending.
    ler();
    if (const QString resto = pendente.trimmed(); !resto.isEmpty()) {
        s.texto += resto;
        if (aoLinha) aoLinha(resto);
    }
    // The exit status alone is not enough, since a program that handles the stop signal can still
    // exit normally.
    s.terminouSozinho = s.noPrazo && !s.excedeu && q.exitStatus() == QProcess::NormalExit;
    s.codigo = s.terminouSozinho ? q.exitCode() : -1;
    co_return s;
}

} // namespace nucleo
