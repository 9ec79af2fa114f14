#pragma once

// The conversations' terminals: the registry (where a conversation's terminal runs,
// terminals made on first use), the local interactive shell in its pseudo-terminal, the
// AI's commands run in that shell with an exit marker, an SSH connection of a terminal
// (key file or password, the host identity checked against the known keys, the failure
// kinds, its interactive shell, its own reconnection after a drop and the liveness check
// of an automatic one); the AI's commands run in the shell in either place, through the
// shell input of the safety kernel (core/nucleo/entrada_shell).

#include "core/registros/objetos_do_processo.h"
#include "core/registros/zona.h"
#include "core/ssh/chaves_conhecidas.h"
#include "core/ssh/comando_no_servidor.h"
#include "core/ssh/diario_conexoes.h"
#include "core/ssh/falha_ssh.h"
#include "core/ssh/servidor_ssh.h"
#include "core/texto/saida_de_comando.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class AnfitriaoDosTerminais;
class CheckpointsComandos;
class ClienteSsh;
class EmuladorDeTerminal;
struct TicketDeComando;
class EntregaAoTerminal;
class PtyIsolado;
class Notificacoes;
class Permissoes;
class SessaoSsh;
class Store;
class Terminais;
enum class Capacidade;

// What one command run through a terminal gave back. At most one flag is set, and none
// when a code was read.
struct SaidaDoComando {
    QString texto;
    // None when no exit code was seen.
    std::optional<int> codigo;
    // A time limit was reached and the runner interrupted the command (Ctrl-C).
    bool estourouOTempo = false;
    // The terminal stopped being open during the command.
    bool terminalCaiu = false;
    // The command went silent on what looks like a prompt and is still running.
    bool esperandoResposta = false;
    // Why the project could not be kept before the command, when the person chose to run it
    // anyway: what it changes has no undo. Empty when it was kept or needed no keeping.
    QString semCheckpoint;

    // What was typed into the shell for this run (the fixed line that sources the command's
    // private file and prints the marker, and the CR; sent as a bracketed paste where the
    // shell's line editor asks for one) and the marker's id; empty and none for a run that
    // typed nothing.
    QString digitado;
    std::optional<QString> marca;

    // The text without the runner's exit-marker lines, right-trimmed.
    QString textoLimpo() const;
    // The command's own output, as the model reads it: without the shell's echo of the
    // typed line, ending before the marker (the shell's next prompt follows it), carriage
    // returns resolved as on the screen, without escape sequences, right-trimmed.
    QString textoDoComando() const;
    // Exit code 0; without a code, neither timed out nor dropped and no "command not found".
    bool deuCerto() const;
};

namespace terminal {
// The kind of an SSH failure: a changed identity, else by its text ("auth",
// "passphrase", … mean a refused credential), else transient.
TipoDaFalhaSsh tipoDaFalhaSsh(std::exception_ptr erro);
// The sentence a person reads for a connection failure (a changed identity, a name not
// found, a refused port, silence, the key's passphrase, an unreadable key, a refused login
// by what was offered).
QString motivoDaFalha(std::exception_ptr erro, bool usouChave = false, bool usouSenha = false);
// The first problem of an SSH server typed into a form (no address, a space in it, no user,
// a port outside 1..65535), untranslated; none when it is valid.
std::optional<QString> conferirFormulario(const QString& servidor, const QString& porta,
                                          const QString& usuario);

// The host-identity decision of every connection: a known key passes; asked (`perguntar` and
// someone there to answer), the person's trust stores the key, a refusal of a changed one
// throws IdentidadeDoServidorMudou. A connection that cannot ask trusts no new key, whether
// it may not (`perguntar` false: an automatic one) or has nobody to ask (no window to ask
// in): it throws IdentidadeDesconhecida and leaves the key pending for the person
// (identidade_pendente.h). A changed key unasked throws IdentidadeDoServidorMudou.
// `depoisDaPergunta` runs after the person answered (an account check may throw there). The
// known keys, the question and the notice are those of `anfitriao`.
QCoro::Task<> conferirIdentidade(AnfitriaoDosTerminais& anfitriao, Servidor servidor, QString tipo,
                                 QString impressao, bool perguntar, std::function<void()> depoisDaPergunta);
// A throw-away connection with a form's data: the server reached, its identity checked as
// every connection does, the login made and closed again; reaching the server and the login
// each within 20 s (the time the person takes to answer a new key's question not counted). None when all of
// it worked, else the failure's sentence (untranslated), "Não achei o arquivo de chave: <path>" for a key
// file that does not exist once the server accepted the TCP connection.
QCoro::Task<std::optional<QString>> testarConexao(AnfitriaoDosTerminais& anfitriao, Servidor servidor,
                                                  std::optional<QString> senha,
                                                  std::optional<QString> senhaDaChave);

// A bare confirmation: empty, y, n, yes, no, s, sim, não, q or digits (letters in either
// case, blanks around). Only such an answer, typed to the AI's own command while it still
// holds the terminal, skips the command check.
bool ehConfirmacaoSimples(const QString& texto);

// How long a command may stay silent before the runner acts: 45 s for syntax checks,
// 300 s otherwise; the whole run may last 2,700 s.
qint64 silencioMaximoParaComandoMs(const QString& comando);
inline constexpr qint64 limiteTotalDoComandoMs = 2'700'000;

// The command followed by its exit marker: a line "[lumora id=<id> rc=<status>]" the shell
// prints after it. A command that would take the marker for its own continuation (ending in
// "\\", "|" or "&&") comes back unchanged. An id outside [A-Za-z0-9_-]{1,80} fails with
// "Identificador de comando inválido.".
QString comandoComMarca(const QString& comando, const std::optional<QString>& id, bool powershell = false);
// The status of the first marker (with that id, or with none) that starts a line.
std::optional<int> codigoDaExecucao(const QString& texto, const std::optional<QString>& id);
// The text ends at what looks like a prompt for input (a question, a colon, [Y/n], >…).
bool pareceEsperandoResposta(const QString& texto);
// The text says a command does not exist (POSIX shells, cmd, PowerShell).
bool pareceComandoInexistente(const QString& texto);

// Where the shell's echo of `digitado` (its trailing CR dropped) ends in `texto`: just after
// the line break that follows it. The echo may carry escape sequences, carriage returns,
// backspaces and blanks of the line editor, and a continuation prompt after each typed
// line break; 0 when `texto` does not start with that echo.
qsizetype fimDoEco(const QString& texto, const QString& digitado);
// What a program printed in answer to `digitado`: the echo dropped, the text cut where the
// marker with that id starts a line (what follows is the shell's prompt), carriage returns
// resolved as on the screen, escape sequences and stray controls dropped, right-trimmed.
QString saidaSemEco(const QString& texto, const QString& digitado, const std::optional<QString>& marca);
} // namespace terminal

// The output of one command run within a character budget: its first and last `teto`/2
// characters, and a recent window where the exit marker is looked for. Lengths are UTF-16
// units; no cut separates a surrogate pair.
class CapturaDeComando {
public:
    explicit CapturaDeComando(qint64 teto = 400'000) : teto(teto) {}
    void write(const QString& pedaco);
    // The last 4000 characters of the recent window.
    QString cauda() const;
    // The head, a note of the cut middle when one was cut, and the tail.
    QString toString() const;
    qint64 total() const { return _total; }
    bool cortado() const { return _cortado; }
    // Called once when a chunk holding "rc=" arrives (a marker may have come).
    std::function<void()> aoVerMarca;

    const qint64 teto;

private:
    QString _cabeca;
    std::deque<QString> _cauda;
    qint64 _tamanhoDaCauda = 0;
    qint64 _deslocamento = 0;
    std::deque<QString> _janela;
    qint64 _tamanhoDaJanela = 0;
    qint64 _total = 0;
    bool _cortado = false;
    QString _finalAnterior;
};

class Terminal {
public:
    // A terminal of `registro`: it tells the registry of its changes and reaches the rest of the
    // program through the registry's host.
    explicit Terminal(Terminais& registro);
    Terminal(const Terminal&) = default;
    Terminal& operator=(const Terminal&) = default;
    ~Terminal();

    Terminais& registro() const { return *_registro; }

    QString host; // empty: this computer
    QString usuario;
    int porta = 22;
    // The key file of the server in use; may be empty.
    QString chave;
    // The nickname the server in use was connected under; may be empty.
    QString apelido;
    // The interactive shell is running (a shell is open).
    bool shellRodando = false;
    bool aberto() const { return shellRodando; }
    // Ended by dispose: the end of its shell is ignored.
    bool descartado = false;
    // The last command line sent by rodar.
    std::optional<QString> ultimoComando;

    // The screen model (80 x 24, 8000 lines of scroll-back) and the paced delivery into it.
    EmuladorDeTerminal& emulador() const;
    EntregaAoTerminal& entrega() const;
    // The local shell's pseudo-terminal; none while closed or on SSH.
    std::shared_ptr<PtyIsolado> pty() const;
    // "bash" on this computer (whatever shell runs), else user@host.
    QString titulo() const;
    // The permission door of this terminal's destination.
    Capacidade capacidade() const;
    // Opens the shell (on this computer: $SHELL, else /bin/bash, with the runner's clean
    // environment (nucleo::ambienteBase) and TERM xterm-256color and SHELL, in `pasta` or the
    // working folder of the current project); true when one is open
    // afterwards. Concurrent calls share one opening. A terminal set to "negar" opens
    // nothing, says so on the screen and in the permission history.
    QCoro::Task<bool> abrir(Zona zona, std::optional<QString> pasta);
    QCoro::Task<bool> abrir() { return abrir(Zona{}, std::nullopt); }
    // Closes the shell (it ends with "[sessão encerrada]"); an SSH client stays connected.
    QCoro::Task<> fechar();
    // Clears the screen and what waits to reach it.
    void limpar();
    // Ends the terminal's life; callers close it first.
    void dispose();
    void limparFalha();
    // The terminal's door is open again: the "blocked" failure goes, and so do the blocked
    // notices on the screen when they are all it holds (nothing else is lost).
    void esquecerBloqueio();
    // A notice framed by CR LF in an SGR colour (31 red, 33 yellow, 36 cyan, 90 grey), after
    // everything the shell printed before it; its control characters (escape sequences'
    // ESC among them) are dropped, so outside text in it stays plain.
    void escreverNaTela(const QString& texto, int sgr);
    // A connection to the server is being made.
    bool conectando = false;
    // Kept up by the automatic-connection service, which reconnects it.
    bool automatico = false;
    // The last connection failure and its kind; none after a success.
    std::optional<TipoDaFalhaSsh> tipoDaFalha;
    QString falha;
    // The account whose connection log gets this terminal's events (the one signed in when
    // its connection began), and the key of its last successful connection.
    std::optional<QString> contaDoDiario;
    std::optional<QString> ultimaConexao;
    // Writes one event of this terminal's SSH destination to the connection log; nothing
    // without a server or a log account, nor a command event on this computer.
    void anotarConexao(EventoDeConexao evento, std::optional<FalhaDeConexao> falha = std::nullopt,
                       std::optional<qint64> duracaoMs = std::nullopt,
                       std::optional<int> codigo = std::nullopt);

    bool emSsh() const { return !host.isEmpty(); }
    // The SSH client is open.
    bool conectado() const;
    // The SSH client; none when not connected.
    std::shared_ptr<ClienteSsh> clienteSsh() const { return _cliente; }
    // Connects to the server (its key file, else the one stored for it; the password given,
    // else the one kept for this run, else the stored one), checks its host identity, opens
    // the shell and watches the connection; fails with the library's error (or
    // IdentidadeDoServidorMudou) after showing its sentence in red and recording its kind.
    QCoro::Task<> conectar(Servidor servidor, OpcoesDeConexao opcoes);
    QCoro::Task<> conectar(Servidor servidor, std::optional<QString> senha = std::nullopt);
    // Whether Lumora may keep its folder on the server (~/.lumora/chats, ~/.lumora/logs) and
    // note each connection in ~/.lumora/logs/conexoes.log is asked of the person
    // (PerguntasDosTerminais::permitirCasa). The answer is kept per server and owner; a server
    // never answered for, or reached by a connection that may not ask, gets nothing written.
    // The command that prepares the home folder on the server: creates ~/.lumora/chats and
    // ~/.lumora/logs and appends "<server's date and time> conectado por <this computer>
    // (<user>@<host>)" to ~/.lumora/logs/conexoes.log; every outside text one shell word.
    static QString comandoDaCasa(const QString& computador, const QString& usuario, const QString& host);
    // The archive's file name: every character outside letters, digits, ".", "_" and "-"
    // becomes "_"; a name of dots only gets a leading "_".
    static QString nomeDoArquivoDeConversa(const QString& nome);
    // The command that appends its standard input to ~/.lumora/chats/<nome>; the folder and
    // the file only ever readable by their owner. The text goes on the standard input: a
    // command line is readable by every user of the server.
    static QString comandoDoArquivo(const QString& nome);
    // Appends `texto`, with its secrets redacted, to the named file of ~/.lumora/chats on the
    // server, when the person allowed it (asking once when `podePerguntar`). False when nothing
    // was written: no live client, not allowed, or the connection changed meanwhile. Throws when
    // the server refused the write; what was already written stays.
    QCoro::Task<bool> arquivarChat(QString nome, QString texto, bool podePerguntar = true);
    // When the last connection was made (ms since the epoch) and how long it took.
    std::optional<qint64> conectadoDesde;
    std::optional<qint64> duracaoDaConexaoMs;
    std::optional<QString> senhaDaChave;
    // Reconnect attempts made since the connection dropped.
    int tentativas() const;
    // Whether an attempt is scheduled.
    bool religando() const;
    // The terminal reconnects by itself after a drop: an attempt is scheduled, or one of
    // its attempts is connecting now.
    bool reconectando() const;
    // The liveness check of an automatic terminal's connection (every 30 s): a command
    // that does not end within 8 s counts as a dropped connection.
    QCoro::Task<> verificarConexaoSsh();
    // Closes the shell and the client and forgets the server: the terminal is local again.
    QCoro::Task<> desconectar();

    // Runs one shell command for the AI in `pasta` after the terminal door's check of the
    // command line (`Permissoes::exigirComando`, with `escopo`). Inside a companion's fence
    // only local folders of the fence serve. It runs in the terminal's own interactive shell
    // (opened on demand, in `pasta`; on a server, the connection's shell): "cd -- '<pasta>' &&
    // <comando>" goes byte for byte into a private file on the shell's side (the private
    // run folder here, /tmp on a server), the person's screen shows it in grey, and a fixed
    // line sources it and prints an exit marker under an id nobody can guess; neither lands
    // in the shell's history (see entrada_shell). It ends at the marker, when the shell
    // ends, or by the silence rule (Ctrl-C, or a wait for an answer at what looks like a
    // prompt). A shell whose terminal another program holds is not typed into: the AI's own
    // earlier command still waiting gets Ctrl-C first, anything else fails the run. On a
    // server the holder is read before each run on a command channel of the same connection
    // (the shell's process id found when it opened); one that cannot be read fails it too. None for
    // an empty command or when the terminal cannot be opened; a file that cannot be made
    // fails the run (EntradaRecusada).
    QCoro::Task<std::optional<SaidaDoComando>> rodar(Zona zona, QString comando, std::optional<QString> pasta,
                                                     QString escopo = {});
    // Types into the shell and answers what it printed next, without the echo of the typed
    // text (after 0.9 s of quiet, at most 20 s and 40,000 characters; at once when the AI's
    // command that waited for the answer reaches its marker). Text holding a control
    // character is refused (EntradaRecusada) and nothing is typed; so is every answer to a
    // password prompt (ErroDeEstado). Every answer passes the terminal door's command check
    // first, the program that will read it named under it ("# digitado em <program>") unless
    // the shell's prompt reads it; only a bare confirmation (terminal::ehConfirmacaoSimples)
    // to the AI's own command that waits, while that command still holds the terminal (the
    // same foreground process group, its marker not shown), skips it. An approved answer is
    // not typed when another program took the terminal meanwhile (ErroDeEstado). On a server
    // the terminal's holder is read over the connection. "O terminal não está aberto." when
    // no shell is open.
    QCoro::Task<QString> responder(Zona zona, QString texto, bool enter, QString escopo);
    // The shell on this computer holds its own terminal (no program it started is in the
    // foreground); false on an SSH terminal, whose holder is read on the server.
    bool shellNaFrente() const;

    // Listens to this terminal's changes (its shell opened or ended, a connection made,
    // dropped or closed, a failure set or cleared, the screen cleared); the answer stops it
    // with `deixarDeOuvir`. Listeners are told after the change, then the registry.
    int ouvir(std::function<void()> ouvinte);
    void deixarDeOuvir(int id);
    // Tells this terminal's listeners and the registry that it changed.
    void avisarMudanca();

    struct Estado;

private:
    QCoro::Task<bool> _abrir(Zona zona, std::optional<QString> pasta);
    QCoro::Task<std::optional<SaidaDoComando>> _rodarNoShell(Zona zona, QString linha, QString comando,
                                                             std::optional<QString> pasta, QString escopo);
    QCoro::Task<std::optional<SaidaDoComando>> _rodarNoShellAgora(Zona zona, QString linha, QString comando,
                                                                  std::optional<QString> pasta,
                                                                  QString escopo);
    // What keeping the project before a run gave: the command checkpoint's ticket (none
    // outside a checkpoint scope or a git project), or why no snapshot could be taken.
    struct AntesDoComando;
    // The project's snapshot and the command checkpoint's ticket before a run of `linha` in
    // `pasta`. A snapshot that fails, in a turn that keeps command checkpoints, asks the
    // person whether to run without it (the reason shown); refused, the run fails with that
    // reason. A failing ticket fails the run.
    QCoro::Task<AntesDoComando> _checkpointAntes(Zona zona, QString pasta, QString escopo, QString linha);
    // Drops the ticket of an earlier run that never showed its exit code.
    void _esquecerTicket();
    QCoro::Task<QString> _responderNoShell(Zona zona, QString texto, bool enter, QString escopo);
    // The shell asks for a password: its terminal hides what is typed (this computer), or
    // the screen's last line asks for one.
    QCoro::Task<bool> _pedeSenha();
    QCoro::Task<> _liberarShell();
    void _morreu(const std::shared_ptr<PtyIsolado>& qual);
    void _morreuSsh(const std::shared_ptr<SessaoSsh>& qual);
    QCoro::Task<> _abrirSsh();
    void _caiuAConexao();
    QCoro::Task<> _religarSePossivel();
    void _agendarReligamento();
    QCoro::Task<> _tentarReligar(int tentativa);
    void _pararReligamento();
    void _vigiar();
    void _pararVigia();
    // Prepares the home folder on the connected server when the person allowed it (asking
    // when `podePerguntar` and never answered); a failure is a debug line.
    QCoro::Task<> _prepararCasa(Servidor servidor, bool podePerguntar);
    // Stops the reconnection and fails with "A conta mudou durante a conexão. …" when the
    // account is no longer the one the connection began with.
    void _conferirConta(const QString& doInicio);
    // The registry's host; a coroutine takes it before its first wait.
    AnfitriaoDosTerminais& _anfitriao() const;

    Terminais* _registro;
    std::shared_ptr<Estado> _e;
    std::shared_ptr<ClienteSsh> _cliente;
};

// Which question the terminals put to the person.
enum class PerguntaDoTerminal {
    // An unknown or changed host identity: trusted or not.
    identidade,
    // Lumora's folder on the server (~/.lumora) and its connection log there.
    casa,
    // The answers of the conversations that work on the server, appended to ~/.lumora/chats.
    arquivo,
};

// Who answers the terminals' questions for the person (the window's start names its own, a
// test its answers). A question nobody is there to answer is not asked: it is no refusal (a
// new identity is left pending, the home folder and the archive are not written).
class PerguntasDosTerminais {
public:
    virtual ~PerguntasDosTerminais() = default;
    // Someone can answer this question.
    virtual bool responde(PerguntaDoTerminal pergunta) const = 0;
    // True trusts the identity.
    virtual QCoro::Task<bool> confiarNaIdentidade(DesafioDeIdentidade desafio) = 0;
    // True allows Lumora's folder and connection log on the server.
    virtual QCoro::Task<bool> permitirCasa(Servidor servidor) = 0;
    // True allows the conversations' archive on the server.
    virtual QCoro::Task<bool> permitirArquivo(Servidor servidor) = 0;
};

// What the terminals use of the rest of the program: the preferences (the local account, the
// servers' stored logins), the permission doors, the commands' checkpoints, the connections'
// journal, the known server identities, the notices and the local log (a command's project
// snapshot leaves a line there); and what the central state, the project registry, the
// reconnection service and the window answer for them. The root answers it with its process
// objects as they are at each call (a test that replaces one is seen at once).
class AnfitriaoDosTerminais : public virtual StoreDoProcesso,
                              public virtual PermissoesDoProcesso,
                              public virtual LogDoProcesso,
                              public virtual NotificacoesDoProcesso {
public:
    virtual ~AnfitriaoDosTerminais() = default;
    virtual CheckpointsComandos& checkpoints() = 0;
    virtual DiarioDeConexoes& diario() = 0;
    virtual ChavesConhecidas& chavesConhecidas() = 0;
    // The open conversation's id; none while none is open or before the central state started.
    virtual std::optional<QString> conversaDosTerminais() = 0;
    // The folder a local shell opens in when none is given (the current project's working
    // folder); none before the central state started (the fence's first folder or the home
    // folder then).
    virtual std::optional<QString> pastaDoShell(const Zona& zona) = 0;
    // Reconnects a dropped terminal with credentials from the account's vault: whether it did;
    // none while no reconnection service is there to ask the vault.
    virtual QCoro::Task<std::optional<bool>> religarPeloCofre(std::shared_ptr<Terminal> terminal,
                                                              Servidor servidor) = 0;
    // Who answers the person's questions; none while nobody can be asked (no window).
    virtual PerguntasDosTerminais* perguntasDosTerminais() = 0;
};

// Notifies (`mudou`) when a terminal is made or removed and when one starts or ends a
// connection or its shell. Terminals are kept in the order they were made.
class Terminais : public QObject {
    Q_OBJECT
public:
    // The program's registry is the root's, made on the root's host
    // (core/app_state/raiz/objetos_das_tarefas.cpp): the wings reach it through their hosts,
    // the central state and the screens through servicos.h.
    explicit Terminais(AnfitriaoDosTerminais& anfitriao) : _anfitriao(anfitriao) {}
    // What this registry's terminals use of the rest of the program.
    AnfitriaoDosTerminais& anfitriao() const { return _anfitriao; }
    // Called by a terminal whose state changed.
    void avisar() { Q_EMIT mudou(); }

    // The terminal of the open conversation (made on first use), as the host names it; none
    // while no conversation is open or before the central state's start.
    std::shared_ptr<Terminal> daConversaAberta();
    // This device can log in to the server without asking: a key file (the server's, else
    // the stored one) that exists, a password that worked during this run, or a stored
    // password.
    QCoro::Task<bool> temCredencialLocal(Servidor servidor);
    // Forgets the server's password kept for this run and deletes the stored password and
    // key path of the signed-in owner.
    QCoro::Task<> esquecerSenha(Servidor servidor);
    // The signed-in account and the local account, as one text: whose connection this is.
    QString contaDaConexao() const;

    // The terminal registered under an id; creates nothing.
    std::optional<Terminal> registrado(const QString& id) const;
    void registrar(const QString& id, Terminal terminal);
    // The terminal with that id, made when missing.
    // An empty id (or none) is "_avulsa", the terminal used without a conversation.
    std::shared_ptr<Terminal> de(const QString& id);
    std::shared_ptr<Terminal> de() { return de(QString()); }
    // The registered terminal at that address, or none.
    std::shared_ptr<Terminal> deEndereco(const Terminal* terminal) const;
    // The terminal registered under exactly that id, or none; creates nothing.
    std::shared_ptr<Terminal> porId(const QString& id) const;
    // Every terminal, in the order they were made.
    QList<std::shared_ptr<Terminal>> todos() const;
    // The terminal whose SSH connection to that host, user and port is live.
    std::shared_ptr<Terminal> conectadoEm(const QString& host, const QString& usuario, int porta) const;
    // Among the terminals aimed at that host, user and port: the first with a live
    // connection, else the last one connecting, else the last one.
    std::shared_ptr<Terminal> terminalEm(const QString& host, const QString& usuario, int porta) const;
    // None for a terminal not registered, and for "_avulsa".
    std::optional<QString> idDe(const std::shared_ptr<Terminal>& terminal) const;
    QStringList ids() const;
    // Empties the registry, then closes, disconnects and disposes of every terminal it held.
    // A terminal that fails to close is disposed of too and the others are still closed;
    // the first failure is raised at the end.
    QCoro::Task<> fecharTodos();
    // Removes the terminal under exactly that id ("_avulsa" is not implied), then closes,
    // disconnects and disposes of it; nothing when there is none.
    QCoro::Task<> descartar(QString id);
    // Reconnects the SSH terminals whose connection dropped (back in the foreground): not
    // those watched by the automatic connections nor those connecting; with the key file or
    // password kept on this device, else through the account's vault (the host's
    // religarPeloCofre). Each failure is a debug
    // line per host.
    QCoro::Task<> religarCaidos();

Q_SIGNALS:
    void mudou();

private:
    AnfitriaoDosTerminais& _anfitriao;
    QList<std::pair<QString, std::shared_ptr<Terminal>>> _terminais;
};
