#pragma once

// The one way this program starts a child process (a task, a tool, a hook, a language
// server, an MCP server, git, an agent). Every child starts in a process group of its own,
// with every descriptor above 2 closed at exec and the environment its caller built from
// ambienteBase(); it carries a mark in its environment that its descendants inherit. The
// program is a child subreaper, so descendants that detach ( `( sleep 9 & )` ) stay under
// it. A stop finds the whole tree (the group, the descendants, the marked ones that left
// the group), signals each by a pidfd checked against its start time, never a stored pid
// alone, and says "every process ended" only after it has seen the tree gone. Nothing a
// Processo started outlives it unless its Pedido says so.

#include "core/nucleo/leitura_limitada.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>

namespace nucleo {

// The application's variables a child may see: PATH, HOME, TMP, TEMP, TMPDIR, LANG,
// LANGUAGE, TZ (any case of the name) and every LC_ one. Secrets go in only where the
// caller puts them.
QMap<QString, QString> ambienteBase();
QMap<QString, QString> ambienteBase(const QMap<QString, QString>& aplicacao);
// What a child needs of the person's desktop to open a window there: DISPLAY,
// WAYLAND_DISPLAY, XAUTHORITY, DBUS_SESSION_BUS_ADDRESS and the XDG_ ones, as the application
// has them. A caller adds them to its child's environment only where the child shows itself.
QMap<QString, QString> variaveisDaTela();
QMap<QString, QString> variaveisDaTela(const QMap<QString, QString>& aplicacao);

// The variable that marks a tree's members.
inline constexpr char16_t kVariavelDaMarca[] = u"LUMORA_ARVORE";

struct Pedido {
    QString programa;
    QStringList argumentos;
    // Empty: the program's own working folder.
    QString pasta;
    // Everything the child sees (the mark is added).
    QMap<QString, QString> ambiente = ambienteBase();
    QProcess::ProcessChannelMode canais = QProcess::SeparateChannels;
    // Standard input from /dev/null; off when the caller writes to it.
    bool entradaNula = true;
    // Both output channels to /dev/null: a child whose output no one reads never blocks on a
    // full pipe.
    bool saidasNulas = false;
    // Only a detached long task keeps running after this program ends.
    bool sobreviveASaida = false;
    // The child leads a session of its own, not only a group (a run whose end must be
    // proven as a whole: no terminal's signals reach it).
    bool novaSessao = false;
};

// One live member of a tree, as read from /proc.
struct Membro {
    qint64 pid = 0;
    quint64 inicio = 0; // start time in clock ticks since boot
    QString linhaDeComando;
};

struct ResultadoDaParada {
    // The whole tree was seen gone.
    bool todosEncerrados = false;
    // What still ran when the stop gave up.
    QList<Membro> restantes;
    // "every process ended", or which are still running, in the person's words.
    QString frase() const;
};

// An output channel of a child.
enum class CanalDoFilho { Saida, Erro };

// A started child and the tree below it. Lives on the thread that created it.
//
// A long-lived child (a server on its standard input and output, an engine, an agent) is
// talked to through this object only: its output is read in bounded pieces (ler) or cut into
// bounded lines (lerPorLinhas), its input written while it is open (escrever), its end told
// by terminou, and the whole tree killed at once (matar) or stopped (parar).
class Processo : public QObject {
    Q_OBJECT
public:
    explicit Processo(Pedido pedido, QObject* pai = nullptr);
    ~Processo() override;

    // Starts the child and awaits its start: false when it could not start (erroDeInicio()
    // says why).
    QCoro::Task<bool> iniciar();
    QString erroDeInicio() const { return _erroDeInicio; }

    // The raw child, for the kernel and its tests only (scripts/checar-nucleo fails a use
    // elsewhere). Start it only through iniciar().
    QProcess& qprocess() { return *_processo; }
    const QProcess& qprocess() const { return *_processo; }

    // What the channel holds now, at most `teto` bytes: a piece of a binary stream, or of a
    // framing the caller does itself. Empty when it holds nothing (or its lines are read by
    // lerPorLinhas).
    QByteArray ler(CanalDoFilho canal, qint64 teto);
    // Reads and drops whatever the channel holds now.
    void descartar(CanalDoFilho canal);
    // How many bytes the channel holds now.
    qint64 disponivel(CanalDoFilho canal) const;
    // From now on the channel is cut into lines as it comes, each handed to `aoLinha` (see
    // LeitorDeLinhas for a line past its ceiling). At the child's end, before terminou, what
    // is left is read and its last bytes without an end of line come flagged semFim. Past the
    // total ceiling the whole tree is killed, linhasExcedidas is emitted once and nothing more
    // is delivered. The channel's own signal (saidaPronta, erroPronto) still fires.
    void lerPorLinhas(CanalDoFilho canal, LimitesDeLinha limites, std::function<void(const Linha&)> aoLinha);
    bool linhasExcederam(CanalDoFilho canal) const;

    // Writes to the child's standard input (a Pedido with entradaNula off). False, writing
    // nothing, when the child is not running or its input was closed.
    bool escrever(QByteArrayView bytes);
    // The line and its end.
    bool escreverLinha(QByteArrayView linha);
    // The end of the child's input (a server's sign to leave); later writes are refused.
    void fecharEntrada();
    bool entradaAberta() const;

    // How the child ended: its code when it exited (or the signal that ended it), and whether
    // it exited on its own. Meaningful once it ended.
    int codigoDeSaida() const { return _processo->exitCode(); }
    bool saiuNormalmente() const { return _processo->exitStatus() == QProcess::NormalExit; }

    qint64 pid() const { return _pid; }
    quint64 inicio() const { return _inicio; }
    QString marca() const { return _marca; }
    bool rodando() const { return _processo->state() != QProcess::NotRunning; }

    // True when the child ends (or was never running) before `ms` pass.
    QCoro::Task<bool> esperarFim(qint64 ms);
    // The same, holding this thread (for destructors and test resets).
    bool esperarFimAqui(qint64 ms);

    // The tree's members alive now (zombies are gone), the child first when it lives.
    QList<Membro> membrosVivos() const;

    // SIGTERM (and SIGCONT) to every member, SIGKILL to what is left after `gracaMs`, then
    // waits up to `prazoMs` for the tree to be gone.
    QCoro::Task<ResultadoDaParada> parar(qint64 gracaMs, qint64 prazoMs);
    QCoro::Task<ResultadoDaParada> parar() { return parar(600, 3000); }
    // SIGKILL to the whole tree at once, waiting at most `prazoMs` on this thread (for
    // exits and destructors).
    ResultadoDaParada pararJa(qint64 prazoMs = 1000);
    // SIGKILL to the whole tree now, without waiting: the end comes as terminou.
    void matar();
    // Keeps a process object its holders let go of alive until its child has ended: the
    // object's deletion would kill a child still running (QProcess does).
    static void guardarAteOFim(std::shared_ptr<Processo> processo);

Q_SIGNALS:
    // The channel has bytes to read (with merged channels, all of them come as the output's).
    void saidaPronta();
    void erroPronto();
    void terminou(int codigo, QProcess::ExitStatus status);
    // A channel read by lines passed its total ceiling: the tree was killed.
    void linhasExcedidas(CanalDoFilho canal);

private:
    struct PorLinhas {
        LeitorDeLinhas leitor;
        std::function<void(const Linha&)> aoLinha;
    };
    // Reads what the channel holds into its lines; false once past their ceiling.
    void _lerLinhas(CanalDoFilho canal);
    void _terminarLinhas(CanalDoFilho canal);
    std::unique_ptr<PorLinhas>& _linhas(CanalDoFilho canal) {
        return canal == CanalDoFilho::Saida ? _linhasDaSaida : _linhasDoErro;
    }

    Pedido _pedido;
    std::unique_ptr<QProcess> _processo;
    std::unique_ptr<PorLinhas> _linhasDaSaida;
    std::unique_ptr<PorLinhas> _linhasDoErro;
    bool _entradaFechada = false;
    QString _marca;
    QString _erroDeInicio;
    qint64 _pid = 0;
    quint64 _inicio = 0;
    int _pidfd = -1;
    // The thread the child is forked from while a start is under way.
    QPointer<QThread> _lancador;
    // A stop saw the whole tree gone and the child collected: nothing of it can start again,
    // so the destructor does not walk the process table once more.
    bool _arvoreVistaVazia = false;
};

// Limits of a collected run: both must be given.
struct Limites {
    qint64 tetoDeBytes; // of each output channel
    qint64 prazoMs;
    // Of standard error when it differs (a run whose errors are only looked at); -1: the same.
    qint64 tetoDoErro = -1;
};

struct Resultado {
    bool iniciou = false;
    // The child's pid once it started.
    qint64 pid = 0;
    QString erroDeInicio;
    int codigo = -1;
    bool saiuNormalmente = false;
    QByteArray saida;
    QByteArray erro;
    // A channel passed the ceiling: the run was stopped there and the output is not whole.
    bool saidaExcedeu = false;
    // The limit of time ran out: the run was stopped.
    bool prazoEsgotado = false;
    // How the tree ended when it had to be stopped.
    ResultadoDaParada parada;
    bool completo() const { return iniciou && !saidaExcedeu && !prazoEsgotado; }
};

// Runs the request to its end, collecting both channels up to the ceiling. `entrada` is
// written to its standard input (then closed) when given; `aoPedaco` sees the standard
// output's pieces as they come.
QCoro::Task<Resultado> executar(Pedido pedido, Limites limites, QByteArray entrada,
                                std::function<void(const QByteArray&)> aoPedaco);
inline QCoro::Task<Resultado> executar(Pedido pedido, Limites limites) {
    return executar(std::move(pedido), limites, {}, {});
}

// The program `nome` on this process's PATH: the first regular, executable file of that name
// in an absolute PATH entry (a relative one, "." among them, would resolve against whatever
// folder the program runs in); none when there is no such file.
std::optional<QString> acharNoPath(const QString& nome);

// The start time of a live process (clock ticks since boot), none when it is gone.
std::optional<quint64> inicioDoProcesso(qint64 pid);
// The start time of a child of this process not yet collected, running or already ended (a
// zombie keeps its pid and its start time until it is collected); none when there is none.
std::optional<quint64> inicioDoFilho(qint64 pid);
// Signals `pid` only when it is still the process that started at `inicio` (through a
// pidfd, so a reused pid is never signalled). False when it is gone or another process.
bool sinalizarSeMesmo(qint64 pid, quint64 inicio, int sinal);
// The members alive now of the tree a stored identity names: the process itself (when it
// is still the one), its group and its descendants, and the processes that carry `marca`.
QList<Membro> membrosDe(qint64 pid, quint64 inicio, const QString& marca);
// The processes alive now whose session is `sessao`, its leader among them. Asked only of a
// session whose leader is a child of this program not yet collected: until then no other
// session can take that number.
QList<Membro> membrosDaSessao(qint64 sessao);
// The processes this program adopted as orphans that still run and started at or after
// `desde` (clock ticks since boot), with their descendants: what a tree that left its group
// and dropped its mark ( `(setsid env -i cmd &)` ) leaves behind, which no stop of the tree
// can tell as its own. Never a child this program started itself.
QList<Membro> adotadosDesde(quint64 desde);
// Stops such a tree as Processo::parar does.
QCoro::Task<ResultadoDaParada> pararArvore(qint64 pid, quint64 inicio, QString marca, qint64 gracaMs,
                                           qint64 prazoMs);

// Makes this program a child subreaper and reaps the orphans it adopts; at the end of the
// application, stops every tree still running that may not outlive it. Idempotent; call
// at start (the program's entry and the test programs' main).
void tornarColhedor();
// Stops, at once, every tree still running that may not outlive the program.
void encerrarTodos();
// A direct child started elsewhere (the terminal's forkpty): its exit is its starter's to
// collect, not the orphan reaper's.
void registrarFilhoDireto(qint64 pid);
void esquecerFilhoDireto(qint64 pid);

} // namespace nucleo
