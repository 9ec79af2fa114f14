#include "apoio/chamadas_lentas.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <sys/prctl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace apoio {

namespace {

QByteArray lerDoProc(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.read(1 << 16) : QByteArray();
}

} // namespace

qint64 ChamadasLentas::rastreador() {
    for (const QByteArray& linha : lerDoProc(u"/proc/self/status"_s).split('\n'))
        if (linha.startsWith("TracerPid:")) return linha.mid(10).trimmed().toLongLong();
    return 0;
}

bool ChamadasLentas::algumaThreadNaChamada(int numero) {
    const QByteArray prefixo = QByteArray::number(numero) + ' ';
    const QStringList tarefas = QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& t : tarefas)
        if (lerDoProc(u"/proc/self/task/"_s + t + u"/syscall"_s).startsWith(prefixo)) return true;
    return false;
}

ChamadasLentas::ChamadasLentas(const QString& chamada, qint64 atrasoUs, const QString& caminho) {
    // Where only a process's ancestors may trace it, this one lets its own child do so.
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    // Every system call of this process stops until strace has looked at it: strace runs at
    // the highest priority it may take, so a loaded machine does not make those stops long
    // (where it may not raise it, nice only says so and runs it as it is).
    QStringList argumentos{u"-n"_s,
                           u"-19"_s,
                           u"/usr/bin/strace"_s,
                           u"-f"_s,
                           u"-qq"_s,
                           u"-o"_s,
                           u"/dev/null"_s,
                           u"-e"_s,
                           u"trace="_s + chamada,
                           u"-e"_s,
                           u"inject="_s + chamada + u":delay_enter="_s + QString::number(atrasoUs)};
    if (!caminho.isEmpty()) argumentos << u"-P"_s << caminho;
    argumentos << u"-p"_s << QString::number(::getpid());
    _strace.setProcessChannelMode(QProcess::MergedChannels);
    // By their paths: a test may have left only its own programs on PATH.
    _strace.start(u"/usr/bin/nice"_s, argumentos);
    if (!_strace.waitForStarted(10'000)) {
        erro = u"strace did not start: "_s + _strace.errorString();
        return;
    }
    // Attached once the kernel names it this process's tracer.
    QElapsedTimer espera;
    espera.start();
    while (rastreador() != _strace.processId() && espera.elapsed() < 10'000 && _strace.state() == QProcess::Running)
        ::usleep(10'000);
    if (rastreador() != _strace.processId()) {
        _strace.waitForFinished(1'000);
        erro = u"strace could not attach: "_s + QString::fromLocal8Bit(_strace.readAll());
        soltar();
    }
}

ChamadasLentas::~ChamadasLentas() {
    soltar();
}

bool ChamadasLentas::ativa() const {
    return erro.isEmpty() && _strace.state() == QProcess::Running;
}

void ChamadasLentas::soltar() {
    if (_strace.state() == QProcess::NotRunning) return;
    // Killed, not asked to stop: its own detaching waits on tracees this process holds. The
    // kernel detaches every tracee of a tracer that dies, and lets it go on.
    _strace.kill();
    _strace.waitForFinished(10'000);
    QElapsedTimer espera;
    espera.start();
    while (rastreador() != 0 && espera.elapsed() < 10'000)
        ::usleep(10'000);
}

} // namespace apoio
