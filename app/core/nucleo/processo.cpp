#include "core/nucleo/processo.h"

#include "core/base/espera_com_prazo.h"
#include "core/base/relogio.h"
#include "core/nucleo/espera_de_processo.h"
#include "core/texto/idioma.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <linux/close_range.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace nucleo {

namespace {

constexpr qint64 kPassoMs = 20;
// What is read of a member's command line to name it.
constexpr qsizetype kLinhaDeComando = 300;
// How often the orphan reaper looks for adopted children that ended.
constexpr int kColheitaMs = 500;
// The largest piece a reading by lines takes from a channel at once.
constexpr qint64 kPedacoDasLinhas = 1 << 16;

QProcess::ProcessChannel canalDoQt(CanalDoFilho canal) {
    return canal == CanalDoFilho::Saida ? QProcess::StandardOutput : QProcess::StandardError;
}

// What the channel holds now, at most `teto`, the device's current channel left as it was.
QByteArray lerCanal(QProcess& q, CanalDoFilho canal, qint64 teto) {
    // Closed once the child ended and every byte of it was read.
    if (!q.isOpen()) return {};
    const QProcess::ProcessChannel antes = q.readChannel();
    q.setReadChannel(canalDoQt(canal));
    QByteArray r = lerPedaco(q, teto);
    q.setReadChannel(antes);
    return r;
}

int pidfdAbrir(qint64 pid) {
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
#else
    errno = ENOSYS;
    return -1;
#endif
}

bool pidfdSinalizar(int fd, int sinal) {
#ifdef SYS_pidfd_send_signal
    return ::syscall(SYS_pidfd_send_signal, fd, sinal, nullptr, 0) == 0;
#else
    errno = ENOSYS;
    return false;
#endif
}

// What /proc/<pid>/stat says of a process.
struct Estado {
    qint64 pid = 0;
    qint64 ppid = 0;
    qint64 grupo = 0;
    qint64 sessao = 0;
    quint64 inicio = 0;
    char estado = '?';
};

// Reads at most `teto` bytes of a file of /proc into `destino` (its files say size 0: they
// are written as they are read). False when it cannot be opened. The tree walks read every
// process's files after each run, so this stays on plain calls and a stack buffer.
bool lerDoProc(const char* caminho, QByteArray& destino, qsizetype teto) {
    destino.clear();
    const int fd = ::open(caminho, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    char pedaco[4096];
    while (destino.size() < teto) {
        const ssize_t n = ::read(fd, pedaco, size_t(qMin<qsizetype>(sizeof pedaco, teto - destino.size())));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        destino.append(pedaco, n);
    }
    ::close(fd);
    return true;
}

// A pid's file of /proc as a C path.
void caminhoNoProc(char (&destino)[64], qint64 pid, const char* arquivo) {
    std::snprintf(destino, sizeof destino, "/proc/%lld/%s", static_cast<long long>(pid), arquivo);
}

std::optional<Estado> lerEstado(qint64 pid) {
    char caminho[64];
    caminhoNoProc(caminho, pid, "stat");
    const int fd = ::open(caminho, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char linha[4096];
    ssize_t n;
    do {
        n = ::read(fd, linha, sizeof linha - 1);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0) return std::nullopt;
    linha[n] = 0;
    // The command name between parentheses may hold anything, ')' included: the fields
    // start after the last one.
    const char* fim = std::strrchr(linha, ')');
    if (!fim || fim[1] != ' ') return std::nullopt;
    // state(3) ppid(4) pgrp(5) session(6) ... starttime(22), counted from the state.
    const char* campo = fim + 2;
    Estado e;
    e.pid = pid;
    e.estado = *campo ? *campo : '?';
    for (int i = 0; i < 20; ++i) {
        const char* espaco = std::strchr(campo, ' ');
        if (i == 1) e.ppid = std::strtoll(campo, nullptr, 10);
        if (i == 2) e.grupo = std::strtoll(campo, nullptr, 10);
        if (i == 3) e.sessao = std::strtoll(campo, nullptr, 10);
        if (i == 19) {
            e.inicio = std::strtoull(campo, nullptr, 10);
            return e;
        }
        if (!espaco) return std::nullopt;
        campo = espaco + 1;
    }
    return std::nullopt;
}

QList<Estado> todosOsProcessos() {
    QList<Estado> lista;
    DIR* proc = ::opendir("/proc");
    if (!proc) return lista;
    while (const dirent* d = ::readdir(proc)) {
        char* fim = nullptr;
        const long long pid = std::strtoll(d->d_name, &fim, 10);
        if (pid <= 0 || !fim || *fim) continue;
        if (auto e = lerEstado(pid)) lista << *e;
    }
    ::closedir(proc);
    return lista;
}

// The pids every thread of `pid` lists as its children, appended to `destino`; false when the
// process is gone or the kernel keeps no such lists. A thread that ends hands its children to
// another thread of its process: when the set of threads changed during the reading, it is
// read again, so a child is not lost between two threads' lists.
bool filhosDe(qint64 pid, QList<qint64>& destino) {
    char pasta[64];
    caminhoNoProc(pasta, pid, "task");
    const auto tarefas = [&pasta](QList<qint64>& tids) {
        tids.clear();
        DIR* d = ::opendir(pasta);
        if (!d) return false;
        while (const dirent* t = ::readdir(d))
            if (const long long tid = std::strtoll(t->d_name, nullptr, 10); tid > 0) tids << tid;
        ::closedir(d);
        std::sort(tids.begin(), tids.end());
        return true;
    };
    QList<qint64> antes, depois, achados;
    if (!tarefas(antes)) return false;
    QByteArray lidos;
    for (int tentativa = 0; tentativa < 3; ++tentativa) {
        achados.clear();
        bool algum = false;
        for (const qint64 tid : std::as_const(antes)) {
            char caminho[96];
            std::snprintf(caminho, sizeof caminho, "%s/%lld/children", pasta, static_cast<long long>(tid));
            if (!lerDoProc(caminho, lidos, 1 << 20)) continue;
            algum = true;
            for (const char* c = lidos.constData(); *c;) {
                char* fim = nullptr;
                const long long filho = std::strtoll(c, &fim, 10);
                if (fim == c) break;
                if (filho > 0) achados << filho;
                c = fim;
            }
        }
        if (!algum) return false;
        if (!tarefas(depois)) return false;
        if (depois == antes) break;
        antes = depois;
    }
    destino << achados;
    return true;
}

// The state of `raiz` and of every descendant of it alive now (zombies included), walked down
// the children lists instead of the whole machine's /proc; false when the lists cannot be read.
bool descendentes(qint64 raiz, QHash<qint64, Estado>& destino) {
    const auto e = lerEstado(raiz);
    if (!e) return false;
    QList<qint64> aVisitar{raiz};
    destino.insert(raiz, *e);
    for (qsizetype i = 0; i < aVisitar.size(); ++i) {
        QList<qint64> filhos;
        if (!filhosDe(aVisitar[i], filhos)) {
            // One that ended meanwhile has no list; only the root's tells that there are none.
            if (i == 0) return false;
            continue;
        }
        for (const qint64 f : std::as_const(filhos)) {
            if (destino.contains(f)) continue;
            const auto ef = lerEstado(f);
            if (!ef) continue;
            destino.insert(f, *ef);
            aVisitar << f;
        }
    }
    return true;
}

QString linhaDeComando(qint64 pid) {
    char caminho[64];
    caminhoNoProc(caminho, pid, "cmdline");
    QByteArray b;
    if (!lerDoProc(caminho, b, kLinhaDeComando)) return {};
    while (b.endsWith('\0'))
        b.chop(1);
    b.replace('\0', ' ');
    return QString::fromUtf8(b);
}

bool temMarca(qint64 pid, const QByteArray& marca) {
    char caminho[64];
    caminhoNoProc(caminho, pid, "environ");
    // The environment is small; a ceiling keeps a hostile one from costing more.
    QByteArray env;
    if (!lerDoProc(caminho, env, 1 << 20)) return false;
    for (qsizetype i = 0; i < env.size();) {
        qsizetype fim = env.indexOf('\0', i);
        if (fim < 0) fim = env.size();
        if (QByteArrayView(env).sliced(i, fim - i) == marca) return true;
        i = fim + 1;
    }
    return false;
}

bool vivo(const Estado& e) {
    return e.estado != 'Z' && e.estado != 'X' && e.estado != 'x';
}

// The process-wide registry: the children this program started itself (their exits are
// theirs to collect) and the live trees that must not outlive the program.
struct Registro {
    QMutex trava;
    QSet<qint64> filhosDiretos;
    QHash<Processo*, bool> vivos;
    QSet<qint64> zumbisVistos;
    // The roots this program's runners started, by pid and start time, while their runner
    // lives: once such a root is gone its group can hold only its own descendants, which stay
    // under this program (a subreaper).
    QSet<std::pair<qint64, quint64>> raizes;
    // Starts under way on their own threads: a child of theirs may exist before it is
    // registered as direct.
    int iniciando = 0;
    bool colhedor = false;
};

Registro& registro() {
    static Registro* r = new Registro; // never destroyed: reached from exit handlers
    return *r;
}

// Reaps adopted orphans that ended: a zombie child of ours that no one here started, seen
// on two passes in a row (a direct child that Qt collects is gone by the second).
void colher() {
    Registro& r = registro();
    // While no child of ours has ended there is nothing to look for (the common case, twice a
    // second for the program's whole life): asked without collecting (WNOWAIT), so an exit
    // that belongs to whoever started that child stays theirs.
    siginfo_t fim{};
    if (::waitid(P_ALL, 0, &fim, WEXITED | WNOHANG | WNOWAIT) != 0 || fim.si_pid == 0) {
        QMutexLocker l(&r.trava);
        r.zumbisVistos.clear();
        return;
    }
    QSet<qint64> filhos;
    const QStringList tarefas = QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QByteArray lidos;
    for (const QString& t : tarefas) {
        const QByteArray caminho = QByteArrayLiteral("/proc/self/task/") + t.toLatin1() + "/children";
        if (!lerDoProc(caminho.constData(), lidos, 1 << 16)) continue;
        for (const QByteArray& p : lidos.split(' '))
            if (const qint64 pid = p.trimmed().toLongLong(); pid > 0) filhos.insert(pid);
    }
    QSet<qint64> zumbis;
    {
        QMutexLocker l(&r.trava);
        // A zombie seen during a start may be the new child, not yet registered: the pass is
        // skipped, and a zombie counts as seen twice only over two passes with no start.
        if (r.iniciando > 0) {
            r.zumbisVistos.clear();
            return;
        }
        for (const qint64 pid : std::as_const(filhos)) {
            if (r.filhosDiretos.contains(pid)) continue;
            const auto e = lerEstado(pid);
            if (!e || e->estado != 'Z') continue;
            if (r.zumbisVistos.contains(pid)) {
                ::waitpid(pid_t(pid), nullptr, WNOHANG);
            } else {
                zumbis.insert(pid);
            }
        }
        r.zumbisVistos = zumbis;
    }
}

// Reaps, right away, members of a stopped tree that became our zombies after their parent
// died: they were adopted, so only the reaper would collect them.
void colherAdotados(const QList<qint64>& pids) {
    Registro& r = registro();
    QMutexLocker l(&r.trava);
    const qint64 eu = ::getpid();
    for (const qint64 pid : pids) {
        if (r.filhosDiretos.contains(pid)) continue;
        const auto e = lerEstado(pid);
        if (e && e->ppid == eu && e->estado == 'Z') ::waitpid(pid_t(pid), nullptr, WNOHANG);
    }
}

// Whether this program is a child subreaper now: then an orphan of its tree is adopted by it,
// never by a process above it.
bool somosColhedor() {
    int ligado = 0;
    return ::prctl(PR_GET_CHILD_SUBREAPER, &ligado, 0, 0, 0) == 0 && ligado != 0;
}

// The processes a tree's members are looked for among. Its members are the root, its group, the
// marked ones and their descendants: all under this program, while it is a subreaper and the
// root is its own (alive under it, or one its runners started), so only this program's
// descendants are read (the root's too, when it lives elsewhere). Every process of the machine
// is read when the root's group still has a member that may be elsewhere (a root this program
// did not start, or no subreaper), or when the kernel keeps no lists of children.
QList<Estado> processosDaArvore(qint64 raiz, quint64 inicio) {
    QHash<qint64, Estado> nossos;
    if (!descendentes(::getpid(), nossos)) return todosOsProcessos();
    const bool raizSobNos = nossos.contains(raiz);
    if (raiz > 1 && !raizSobNos) descendentes(raiz, nossos);
    const auto grupoSoAqui = [&] {
        if (raiz <= 1) return true;
        // Another process under the root's pid: the group is not looked at.
        if (const auto r = nossos.constFind(raiz); r != nossos.cend() && r->inicio != inicio) return true;
        if (::kill(pid_t(-raiz), 0) != 0 && errno == ESRCH) return true;
        if (!somosColhedor()) return false;
        if (raizSobNos) return true;
        Registro& reg = registro();
        QMutexLocker l(&reg.trava);
        return reg.raizes.contains({raiz, inicio});
    };
    if (!grupoSoAqui()) return todosOsProcessos();
    return QList<Estado>(nossos.cbegin(), nossos.cend());
}

QList<Membro> membrosDaArvore(qint64 raiz, quint64 inicio, const QByteArray& marca) {
    const QList<Estado> todos = processosDaArvore(raiz, inicio);
    QHash<qint64, QList<qint64>> filhos;
    QHash<qint64, const Estado*> porPid;
    for (const Estado& e : todos) {
        filhos[e.ppid] << e.pid;
        porPid.insert(e.pid, &e);
    }
    QSet<qint64> membros;
    // The child itself, when it is still the one that was started.
    // No root (0 or less): only the marked ones; group 0 is the kernel's own threads.
    const Estado* r = raiz > 0 ? porPid.value(raiz) : nullptr;
    const bool raizPropria = r && r->inicio == inicio;
    QList<qint64> aVisitar;
    if (raizPropria) aVisitar << raiz;
    // Its group: a group id is not given to a new process while the group has members.
    if (raiz > 0 && (raizPropria || !r))
        for (const Estado& e : todos)
            if (e.grupo == raiz) aVisitar << e.pid;
    // The marked descendants of this program: those that left the group and were adopted.
    if (!marca.isEmpty()) {
        QList<qint64> nossos = filhos.value(::getpid());
        for (qsizetype i = 0; i < nossos.size(); ++i) {
            const qint64 p = nossos[i];
            nossos << filhos.value(p);
            if (temMarca(p, marca)) aVisitar << p;
        }
    }
    for (qsizetype i = 0; i < aVisitar.size(); ++i) {
        const qint64 p = aVisitar[i];
        if (membros.contains(p)) continue;
        membros.insert(p);
        aVisitar << filhos.value(p);
    }
    QList<Membro> lista;
    auto juntar = [&](qint64 p) {
        const Estado* e = porPid.value(p);
        if (!e || !vivo(*e) || p == ::getpid()) return;
        lista << Membro{p, e->inicio, linhaDeComando(p)};
    };
    if (membros.contains(raiz)) juntar(raiz);
    for (const qint64 p : std::as_const(membros))
        if (p != raiz) juntar(p);
    return lista;
}

void sinalizarTodos(const QList<Membro>& membros, int sinal) {
    for (const Membro& m : membros)
        sinalizarSeMesmo(m.pid, m.inicio, sinal);
}

QList<qint64> pidsDe(const QList<Membro>& membros) {
    QList<qint64> pids;
    for (const Membro& m : membros)
        pids << m.pid;
    return pids;
}

QString novaMarca() {
    const quint64 a = QRandomGenerator::system()->generate64();
    return QString::number(::getpid()) + u'-' + QString::number(a, 16);
}

} // namespace

QMap<QString, QString> ambienteBase() {
    QMap<QString, QString> m;
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& nome : env.keys())
        m.insert(nome, env.value(nome));
    return ambienteBase(m);
}

QMap<QString, QString> ambienteBase(const QMap<QString, QString>& aplicacao) {
    static const QSet<QString> permitidas{u"PATH"_s,   u"HOME"_s, u"TMP"_s,      u"TEMP"_s,
                                          u"TMPDIR"_s, u"LANG"_s, u"LANGUAGE"_s, u"TZ"_s};
    QMap<QString, QString> base;
    for (auto i = aplicacao.cbegin(); i != aplicacao.cend(); ++i) {
        const QString maiusculo = i.key().toUpper();
        if (permitidas.contains(maiusculo) || i.key().startsWith(u"LC_"_s)) base.insert(i.key(), i.value());
    }
    return base;
}

QMap<QString, QString> variaveisDaTela() {
    QMap<QString, QString> m;
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& nome : env.keys())
        m.insert(nome, env.value(nome));
    return variaveisDaTela(m);
}

QMap<QString, QString> variaveisDaTela(const QMap<QString, QString>& aplicacao) {
    static const QSet<QString> daTela{u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"XAUTHORITY"_s,
                                      u"DBUS_SESSION_BUS_ADDRESS"_s};
    QMap<QString, QString> r;
    for (auto i = aplicacao.cbegin(); i != aplicacao.cend(); ++i)
        if (daTela.contains(i.key()) || i.key().startsWith(u"XDG_"_s)) r.insert(i.key(), i.value());
    return r;
}

QString ResultadoDaParada::frase() const {
    if (todosEncerrados) return idioma::t(u"O processo e todos os filhos foram encerrados."_s);
    QStringList nomes;
    for (const Membro& m : restantes)
        nomes << QString::number(m.pid) + u' ' + m.linhaDeComando;
    return idioma::t(u"Ainda rodando: %1"_s).arg(nomes.join(u"; "_s));
}

Processo::Processo(Pedido pedido, QObject* pai)
    : QObject(pai), _pedido(std::move(pedido)), _processo(std::make_unique<QProcess>()), _marca(novaMarca()) {
    QProcessEnvironment env;
    for (auto i = _pedido.ambiente.cbegin(); i != _pedido.ambiente.cend(); ++i)
        env.insert(i.key(), i.value());
    env.insert(QString::fromUtf16(kVariavelDaMarca), _marca);
    _processo->setProcessEnvironment(env);
    _processo->setProgram(_pedido.programa);
    _processo->setArguments(_pedido.argumentos);
    if (!_pedido.pasta.isEmpty()) _processo->setWorkingDirectory(_pedido.pasta);
    _processo->setProcessChannelMode(_pedido.canais);
    if (_pedido.entradaNula) _processo->setStandardInputFile(QProcess::nullDevice());
    if (_pedido.saidasNulas) {
        _processo->setStandardOutputFile(QProcess::nullDevice());
        _processo->setStandardErrorFile(QProcess::nullDevice());
    }
    // Runs in the child between fork and exec: only async-signal-safe calls.
    _processo->setChildProcessModifier([sessao = _pedido.novaSessao] {
        // A session leader leads its own group as well.
        if (!sessao || ::setsid() < 0) ::setpgid(0, 0);
        // Every descriptor above 2 closes at exec (Qt's own start pipe is already
        // close-on-exec, so it still reports a failed exec).
        if (::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) != 0) {
            for (int fd = 3; fd < 65536; ++fd) {
                const int f = ::fcntl(fd, F_GETFD);
                if (f >= 0) ::fcntl(fd, F_SETFD, f | FD_CLOEXEC);
            }
        }
        // The child does not inherit ignored or blocked signals from this program.
        ::signal(SIGPIPE, SIG_DFL);
        sigset_t vazio;
        sigemptyset(&vazio);
        ::sigprocmask(SIG_SETMASK, &vazio, nullptr);
    });
    connect(_processo.get(), &QProcess::readyReadStandardOutput, this, [this] {
        if (_linhasDaSaida) _lerLinhas(CanalDoFilho::Saida);
        Q_EMIT saidaPronta();
    });
    connect(_processo.get(), &QProcess::readyReadStandardError, this, [this] {
        if (_linhasDoErro) _lerLinhas(CanalDoFilho::Erro);
        Q_EMIT erroPronto();
    });
    connect(_processo.get(), &QProcess::finished, this, [this](int codigo, QProcess::ExitStatus status) {
        {
            Registro& r = registro();
            QMutexLocker l(&r.trava);
            r.filhosDiretos.remove(_pid);
        }
        const QPointer<Processo> eu(this);
        _terminarLinhas(CanalDoFilho::Saida);
        if (eu) _terminarLinhas(CanalDoFilho::Erro);
        if (eu) Q_EMIT terminou(codigo, status);
    });
}

void Processo::guardarAteOFim(std::shared_ptr<Processo> processo) {
    if (!processo || !processo->rodando()) return;
    auto guardado = std::make_shared<std::shared_ptr<Processo>>(processo);
    QObject::connect(processo.get(), &Processo::terminou, processo.get(), [guardado] { guardado->reset(); });
}

Processo::~Processo() {
    // A start under way still uses the QProcess on its thread.
    if (_lancador) _lancador->wait();
    if (!_pedido.sobreviveASaida && _pid > 0 && !_arvoreVistaVazia) pararJa();
    {
        Registro& r = registro();
        QMutexLocker l(&r.trava);
        r.vivos.remove(this);
        r.raizes.remove({_pid, _inicio});
    }
    if (_pidfd >= 0) ::close(_pidfd);
    // QProcess's own destructor kills and waits for a child still running.
}

QCoro::Task<bool> Processo::iniciar() {
    // Qt starts a child with vfork's semantics: the starting thread is held until the child
    // has exec'd, and an exec can take long (a program on a slow or hung disk, a loaded
    // machine). The fork runs on a thread of its own, so this one (the interface's) goes on;
    // the QProcess goes there for the start and comes back before anything here touches it.
    QThread* casa = _processo->thread();
    const bool sobrevive = _pedido.sobreviveASaida;
    auto lancar = [this, casa, sobrevive] {
        Registro& r = registro();
        {
            QMutexLocker l(&r.trava);
            ++r.iniciando;
        }
        _processo->start();
        const qint64 pid = _processo->processId();
        int pidfd = -1;
        quint64 inicio = 0;
        if (pid > 0) {
            // Not yet collected (Qt collects it from the event loop), so the pid is still it,
            // running or already ended: a command that ended at once keeps its start time too.
            pidfd = pidfdAbrir(pid);
            inicio = inicioDoFilho(pid).value_or(0);
        }
        {
            QMutexLocker l(&r.trava);
            _pid = pid;
            _pidfd = pidfd;
            _inicio = inicio;
            if (pid > 0) {
                r.filhosDiretos.insert(pid);
                r.vivos.insert(this, sobrevive);
                r.raizes.insert({pid, inicio});
            }
            --r.iniciando;
        }
        _processo->moveToThread(casa);
    };
    // Deleted here once ended, not later from an event loop: the caller's thread may have none
    // to come back to.
    QThread* lancador = QThread::create(std::move(lancar));
    _lancador = lancador;
    const QPointer<Processo> eu(this);
    {
        espera_com_prazo::Gatilho lancou;
        connect(lancador, &QThread::finished, &lancou, &espera_com_prazo::Gatilho::disparou);
        _processo->moveToThread(lancador);
        lancador->start();
        co_await espera_com_prazo::proximo(lancou);
    }
    lancador->wait();
    delete lancador;
    if (!eu) co_return false;
    if (_processo->state() == QProcess::Starting) {
        espera_com_prazo::Gatilho pronto;
        connect(_processo.get(), &QProcess::started, &pronto, &espera_com_prazo::Gatilho::disparou);
        connect(_processo.get(), &QProcess::errorOccurred, &pronto, &espera_com_prazo::Gatilho::disparou);
        connect(_processo.get(), &QProcess::finished, &pronto, &espera_com_prazo::Gatilho::disparou);
        co_await espera_com_prazo::proximo(pronto);
        if (!eu) co_return false;
    }
    if (_processo->error() == QProcess::FailedToStart || (_pid <= 0)) {
        _erroDeInicio = _processo->errorString();
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> Processo::esperarFim(qint64 ms) {
    co_return co_await fimDoProcessoOuPrazo(_processo.get(), ms);
}

bool Processo::esperarFimAqui(qint64 ms) {
    if (!rodando()) return true;
    return _processo->waitForFinished(int(qBound<qint64>(0, ms, qint64(std::numeric_limits<int>::max()))));
}

QByteArray Processo::ler(CanalDoFilho canal, qint64 teto) {
    if (_linhas(canal)) return {};
    return lerCanal(*_processo, canal, teto);
}

void Processo::descartar(CanalDoFilho canal) {
    while (!lerCanal(*_processo, canal, kPedacoDasLinhas).isEmpty()) {
    }
}

qint64 Processo::disponivel(CanalDoFilho canal) const {
    // The device answers for its current channel only.
    QProcess& q = *_processo;
    const QProcess::ProcessChannel antes = q.readChannel();
    q.setReadChannel(canalDoQt(canal));
    const qint64 n = q.bytesAvailable();
    q.setReadChannel(antes);
    return n;
}

void Processo::lerPorLinhas(CanalDoFilho canal, LimitesDeLinha limites,
                            std::function<void(const Linha&)> aoLinha) {
    _linhas(canal) = std::make_unique<PorLinhas>(PorLinhas{LeitorDeLinhas(limites), std::move(aoLinha)});
    // What arrived before is read at once: nothing waits for the next signal.
    _lerLinhas(canal);
}

bool Processo::linhasExcederam(CanalDoFilho canal) const {
    const std::unique_ptr<PorLinhas>& l = canal == CanalDoFilho::Saida ? _linhasDaSaida : _linhasDoErro;
    return l && l->leitor.excedeu();
}

void Processo::_lerLinhas(CanalDoFilho canal) {
    const QPointer<Processo> eu(this);
    while (eu && _linhas(canal)) {
        PorLinhas& l = *_linhas(canal);
        if (l.leitor.excedeu()) {
            // Past the ceiling nothing is kept: what still comes is dropped as it arrives.
            descartar(canal);
            return;
        }
        const QByteArray pedaco = lerCanal(*_processo, canal, kPedacoDasLinhas);
        if (pedaco.isEmpty()) return;
        // Handed over once the piece is cut: a receiver may end this object.
        QList<Linha> prontas;
        const bool coube =
            l.leitor.acrescentar(pedaco, [&prontas](Linha linha) { prontas << std::move(linha); });
        const std::function<void(const Linha&)> aoLinha = l.aoLinha;
        for (const Linha& linha : std::as_const(prontas)) {
            if (!eu) return;
            if (aoLinha) aoLinha(linha);
        }
        if (!eu) return;
        if (!coube) {
            descartar(canal);
            matar();
            Q_EMIT linhasExcedidas(canal);
            return;
        }
    }
}

void Processo::_terminarLinhas(CanalDoFilho canal) {
    if (!_linhas(canal)) return;
    const QPointer<Processo> eu(this);
    _lerLinhas(canal);
    if (!eu || !_linhas(canal)) return;
    QList<Linha> prontas;
    _linhas(canal)->leitor.terminar([&prontas](Linha linha) { prontas << std::move(linha); });
    const std::function<void(const Linha&)> aoLinha = _linhas(canal)->aoLinha;
    for (const Linha& linha : std::as_const(prontas)) {
        if (!eu) return;
        if (aoLinha) aoLinha(linha);
    }
}

bool Processo::escrever(QByteArrayView bytes) {
    if (_pedido.entradaNula || _entradaFechada || !rodando()) return false;
    if (bytes.isEmpty()) return true;
    return _processo->write(bytes.data(), bytes.size()) == bytes.size();
}

bool Processo::escreverLinha(QByteArrayView linha) {
    QByteArray b;
    b.reserve(linha.size() + 1);
    b.append(linha);
    b.append('\n');
    return escrever(b);
}

void Processo::fecharEntrada() {
    const bool jaFechada = std::exchange(_entradaFechada, true);
    if (!jaFechada && !_pedido.entradaNula && rodando()) _processo->closeWriteChannel();
}

bool Processo::entradaAberta() const {
    return !_pedido.entradaNula && !_entradaFechada && rodando();
}

QList<Membro> Processo::membrosVivos() const {
    if (_pid <= 0) return {};
    return membrosDaArvore(_pid, _inicio, _marca.toUtf8().prepend(QByteArray("LUMORA_ARVORE=")));
}

QCoro::Task<ResultadoDaParada> Processo::parar(qint64 gracaMs, qint64 prazoMs) {
    if (_pid <= 0) co_return ResultadoDaParada{true, {}};
    const qint64 desde = relogio::agoraMs();
    ResultadoDaParada r = co_await pararArvore(_pid, _inicio, _marca, gracaMs, prazoMs);
    // The child itself is gone once it is collected: until then its pid still names it (a
    // zombie), and its end has not been told. Qt collects it from the event loop.
    if (r.todosEncerrados && rodando())
        co_await esperarFim(qMax<qint64>(kPassoMs, gracaMs + prazoMs - (relogio::agoraMs() - desde)));
    _arvoreVistaVazia = r.todosEncerrados && !rodando();
    co_return r;
}

ResultadoDaParada Processo::pararJa(qint64 prazoMs) {
    ResultadoDaParada r;
    if (_pid <= 0) {
        r.todosEncerrados = true;
        return r;
    }
    QElapsedTimer relogioLocal;
    relogioLocal.start();
    QList<Membro> membros = membrosVivos();
    while (!membros.isEmpty()) {
        sinalizarTodos(membros, SIGKILL);
        colherAdotados(pidsDe(membros));
        if (relogioLocal.elapsed() >= prazoMs) break;
        ::usleep(kPassoMs * 1000);
        membros = membrosVivos();
    }
    if (_processo->state() != QProcess::NotRunning)
        _processo->waitForFinished(int(qMax<qint64>(0, prazoMs - relogioLocal.elapsed())));
    membros = membrosVivos();
    r.todosEncerrados = membros.isEmpty();
    r.restantes = membros;
    return r;
}

void Processo::matar() {
    if (_pid <= 0) return;
    const QList<Membro> membros = membrosVivos();
    sinalizarTodos(membros, SIGKILL);
    colherAdotados(pidsDe(membros));
}

QCoro::Task<Resultado> executar(Pedido pedido, Limites limites, QByteArray entrada,
                                std::function<void(const QByteArray&)> aoPedaco) {
    Resultado r;
    pedido.entradaNula = entrada.isNull();
    // Released from the event loop: the coroutine may end inside one of its signals.
    std::shared_ptr<Processo> p(new Processo(std::move(pedido)), [](Processo* x) { x->deleteLater(); });
    QProcess& q = p->qprocess();
    espera_com_prazo::Gatilho excedeu;
    auto receber = [&](QByteArray& destino, QProcess::ProcessChannel canal) {
        q.setReadChannel(canal);
        while (true) {
            const qint64 teto = canal == QProcess::StandardError && limites.tetoDoErro >= 0
                                    ? limites.tetoDoErro
                                    : limites.tetoDeBytes;
            const qint64 cabe = teto - destino.size();
            const QByteArray pedaco = q.read(qMax<qint64>(1, qMin<qint64>(cabe + 1, 65536)));
            if (pedaco.isEmpty()) break;
            if (pedaco.size() > cabe) {
                destino.append(pedaco.left(cabe));
                if (!r.saidaExcedeu) {
                    r.saidaExcedeu = true;
                    Q_EMIT excedeu.disparou();
                }
                break;
            }
            destino.append(pedaco);
            if (canal == QProcess::StandardOutput && aoPedaco) aoPedaco(pedaco);
        }
    };
    QObject::connect(&q, &QProcess::readyReadStandardOutput, &excedeu, [&] {
        if (!r.saidaExcedeu) receber(r.saida, QProcess::StandardOutput);
    });
    QObject::connect(&q, &QProcess::readyReadStandardError, &excedeu, [&] {
        if (!r.saidaExcedeu) receber(r.erro, QProcess::StandardError);
    });
    // Ends on the first of: the child's end, the ceiling, the limit of time. The limit counts
    // from before the start: the start's own wait is part of the run, and a clock moved
    // while the child already runs must find the limit armed.
    espera_com_prazo::Gatilho fim;
    QObject::connect(&q, &QProcess::finished, &fim, &espera_com_prazo::Gatilho::disparou);
    QObject::connect(&excedeu, &espera_com_prazo::Gatilho::disparou, &fim,
                     &espera_com_prazo::Gatilho::disparou);
    relogio::Temporizador prazo;
    bool esgotou = false;
    QObject::connect(&prazo, &relogio::Temporizador::disparou, &fim, [&] {
        esgotou = true;
        Q_EMIT fim.disparou();
    });
    prazo.iniciar(limites.prazoMs);
    r.iniciou = co_await p->iniciar();
    r.pid = p->pid();
    if (!r.iniciou) {
        prazo.parar();
        r.erroDeInicio = p->erroDeInicio();
        co_return r;
    }
    if (!entrada.isNull()) {
        q.write(entrada);
        q.closeWriteChannel();
    }
    // The trigger only sees what fires while it waits: a limit or a ceiling already passed
    // during the start ends the wait before it begins.
    if (q.state() != QProcess::NotRunning && !esgotou && !r.saidaExcedeu)
        co_await espera_com_prazo::proximo(fim);
    prazo.parar();
    r.prazoEsgotado = esgotou && q.state() != QProcess::NotRunning;
    if (r.prazoEsgotado || r.saidaExcedeu) {
        QObject::disconnect(&q, nullptr, &excedeu, nullptr);
        r.parada = co_await p->parar(300, 3000);
    } else {
        // Detached descendants of a run that ended do not outlive it either.
        r.parada = co_await p->parar(300, 3000);
        if (!r.saidaExcedeu) {
            receber(r.saida, QProcess::StandardOutput);
            receber(r.erro, QProcess::StandardError);
        }
    }
    if (q.state() != QProcess::NotRunning) q.waitForFinished(1000);
    r.saiuNormalmente = !r.prazoEsgotado && !r.saidaExcedeu && q.exitStatus() == QProcess::NormalExit;
    r.codigo = r.saiuNormalmente ? q.exitCode() : -1;
    co_return r;
}

std::optional<QString> acharNoPath(const QString& nome) {
    if (nome.isEmpty() || nome.contains(u'/')) return std::nullopt;
    for (const QString& entrada : qEnvironmentVariable("PATH").split(u':')) {
        if (entrada.trimmed().isEmpty() || !QDir::isAbsolutePath(entrada)) continue;
        const QFileInfo f(QDir(entrada).filePath(nome));
        // A non-executable file of that name does not shadow a real program further on.
        if (f.isFile() && f.isExecutable()) return QDir::cleanPath(f.absoluteFilePath());
    }
    return std::nullopt;
}

std::optional<quint64> inicioDoProcesso(qint64 pid) {
    const auto e = lerEstado(pid);
    if (!e || !vivo(*e)) return std::nullopt;
    return e->inicio;
}

std::optional<quint64> inicioDoFilho(qint64 pid) {
    const auto e = lerEstado(pid);
    if (!e || e->ppid != ::getpid()) return std::nullopt;
    return e->inicio;
}

bool sinalizarSeMesmo(qint64 pid, quint64 inicio, int sinal) {
    if (pid <= 1 || pid == ::getpid()) return false;
    const int fd = pidfdAbrir(pid);
    if (fd < 0) return false;
    // Checked after the pidfd is held: from here the pid cannot name another process.
    const auto e = lerEstado(pid);
    const bool mesmo = e && e->inicio == inicio;
    const bool ok = mesmo && pidfdSinalizar(fd, sinal);
    ::close(fd);
    return ok;
}

QList<Membro> membrosDe(qint64 pid, quint64 inicio, const QString& marca) {
    QByteArray m;
    if (!marca.isEmpty()) m = QByteArray("LUMORA_ARVORE=") + marca.toUtf8();
    return membrosDaArvore(pid, inicio, m);
}

QList<Membro> membrosDaSessao(qint64 sessao) {
    QList<Membro> lista;
    if (sessao <= 1) return lista;
    // The whole table: a member that left its parent's tree is adopted wherever the kernel
    // puts it, under this program only while it is a subreaper.
    for (const Estado& e : todosOsProcessos())
        if (e.sessao == sessao && vivo(e)) lista << Membro{e.pid, e.inicio, QString()};
    return lista;
}

QList<Membro> adotadosDesde(quint64 desde) {
    // Only this program's descendants can be its adopted ones' tree.
    QHash<qint64, Estado> nossos;
    const QList<Estado> todos =
        descendentes(::getpid(), nossos) ? QList<Estado>(nossos.cbegin(), nossos.cend()) : todosOsProcessos();
    QHash<qint64, QList<const Estado*>> filhos;
    for (const Estado& e : todos)
        filhos[e.ppid] << &e;
    QSet<qint64> diretos;
    {
        Registro& r = registro();
        QMutexLocker l(&r.trava);
        diretos = r.filhosDiretos;
    }
    QList<const Estado*> aVisitar;
    for (const Estado* e : filhos.value(::getpid()))
        if (!diretos.contains(e->pid) && e->inicio >= desde) aVisitar << e;
    QList<Membro> lista;
    QSet<qint64> vistos;
    for (qsizetype i = 0; i < aVisitar.size(); ++i) {
        const Estado* e = aVisitar[i];
        if (vistos.contains(e->pid)) continue;
        vistos.insert(e->pid);
        if (vivo(*e)) lista << Membro{e->pid, e->inicio, linhaDeComando(e->pid)};
        aVisitar << filhos.value(e->pid);
    }
    return lista;
}

QCoro::Task<ResultadoDaParada> pararArvore(qint64 pid, quint64 inicio, QString marca, qint64 gracaMs,
                                           qint64 prazoMs) {
    ResultadoDaParada r;
    QList<Membro> membros = membrosDe(pid, inicio, marca);
    // Every member seen during the stop: those that died as adopted orphans are our zombies
    // until collected, and a tree is over only once they are.
    QSet<qint64> vistos;
    const auto anotar = [&] {
        for (const Membro& m : std::as_const(membros))
            vistos.insert(m.pid);
    };
    anotar();
    if (!membros.isEmpty()) {
        sinalizarTodos(membros, SIGTERM);
        sinalizarTodos(membros, SIGCONT);
        // Each step ends as soon as the members seen last are gone (their pidfds), so a tree
        // that obeys ends the stop at once, whatever the clock.
        const qint64 desde = relogio::agoraMs();
        while (relogio::agoraMs() - desde < gracaMs) {
            co_await esperarFimDosPids(pidsDe(membros), kPassoMs);
            colherAdotados(pidsDe(membros));
            membros = membrosDe(pid, inicio, marca);
            // One born since the signals went out (a member forked it before it ended) is
            // asked to end as well: the next step waits for it too.
            QList<Membro> novos;
            for (const Membro& m : std::as_const(membros))
                if (!vistos.contains(m.pid)) novos << m;
            sinalizarTodos(novos, SIGTERM);
            sinalizarTodos(novos, SIGCONT);
            anotar();
            if (membros.isEmpty()) break;
        }
        const qint64 desdeKill = relogio::agoraMs();
        while (!membros.isEmpty() && relogio::agoraMs() - desdeKill < prazoMs) {
            sinalizarTodos(membros, SIGKILL);
            co_await esperarFimDosPids(pidsDe(membros), kPassoMs);
            colherAdotados(pidsDe(membros));
            membros = membrosDe(pid, inicio, marca);
            anotar();
        }
    }
    // No member is alive: the adopted ones that died after the last collection are zombies now.
    if (membros.isEmpty()) colherAdotados(QList<qint64>(vistos.cbegin(), vistos.cend()));
    r.todosEncerrados = membros.isEmpty();
    r.restantes = membros;
    co_return r;
}

void tornarColhedor() {
    Registro& r = registro();
    {
        QMutexLocker l(&r.trava);
        if (r.colhedor) return;
        r.colhedor = true;
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
    if (auto* app = QCoreApplication::instance()) {
        auto* vez = new QTimer(app);
        QObject::connect(vez, &QTimer::timeout, app, colher);
        vez->start(kColheitaMs);
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, encerrarTodos);
    }
    std::atexit(encerrarTodos);
}

void encerrarTodos() {
    // The trees are taken by their identities while the registry is held (an object leaves it
    // only under the same lock), and killed through those, never through the objects: a
    // runner on another thread may end and destroy its own meanwhile.
    struct Arvore {
        qint64 pid;
        quint64 inicio;
        QString marca;
    };
    Registro& r = registro();
    QList<Arvore> arvores;
    {
        QMutexLocker l(&r.trava);
        for (auto i = r.vivos.cbegin(); i != r.vivos.cend(); ++i)
            if (!i.value() && i.key()->pid() > 0)
                arvores << Arvore{i.key()->pid(), i.key()->inicio(), i.key()->marca()};
    }
    QElapsedTimer relogioLocal;
    relogioLocal.start();
    for (const Arvore& a : std::as_const(arvores)) {
        QList<Membro> membros = membrosDe(a.pid, a.inicio, a.marca);
        while (!membros.isEmpty()) {
            sinalizarTodos(membros, SIGKILL);
            colherAdotados(pidsDe(membros));
            if (relogioLocal.elapsed() >= 500) break;
            ::usleep(kPassoMs * 1000);
            membros = membrosDe(a.pid, a.inicio, a.marca);
        }
    }
}

void registrarFilhoDireto(qint64 pid) {
    Registro& r = registro();
    QMutexLocker l(&r.trava);
    r.filhosDiretos.insert(pid);
}

void esquecerFilhoDireto(qint64 pid) {
    Registro& r = registro();
    QMutexLocker l(&r.trava);
    r.filhosDiretos.remove(pid);
}

} // namespace nucleo
