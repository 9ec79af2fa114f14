#pragma once

// What a terminal and its copies share: the screen, the shell (local or SSH), the command
// being captured, the listeners and the reconnection. Private to core/terminal.

#include "core/base/fila_serial.h"
#include "core/base/relogio.h"
#include "core/base/sinal_de_fim.h"
#include "core/checkpoints/ticket_de_comando.h"
#include "core/ssh/sessao_ssh.h"
#include "core/terminal/emulador.h"
#include "core/terminal/pty_isolado.h"
#include "core/terminal/terminal.h"
#include "core/terminal/terminal_entrega.h"

#include <QList>
#include <functional>
#include <memory>
#include <optional>

// What keeping the project before a run gave: the command checkpoint's ticket (none outside
// a checkpoint scope or a git project), or why no snapshot could be taken when the person
// chose to run the command without one.
struct Terminal::AntesDoComando {
    std::optional<TicketDeComando> ticket;
    QString semCheckpoint;
};

struct Terminal::Estado {
    // The terminal these belong to; copies of it share them but do not own them.
    Terminal* dono = nullptr;
    std::unique_ptr<EmuladorDeTerminal> emulador;
    std::unique_ptr<EntregaAoTerminal> entrega;
    std::shared_ptr<PtyIsolado> pty;
    std::shared_ptr<CapturaDeComando> captura;
    // The opening in flight, completed when it ends.
    std::shared_ptr<SinalDeFim> abrindo;
    // A closed shell kept until its end arrives, so that its end is told.
    std::shared_ptr<PtyIsolado> fechando;
    // The SSH shell, and a closed one kept until its end arrives.
    std::shared_ptr<SessaoSsh> sessaoSsh;
    std::shared_ptr<SessaoSsh> fechandoSsh;
    // Reconnection after a dropped connection: attempts made, the one scheduled.
    int tentativas = 0;
    std::shared_ptr<relogio::Temporizador> religamento;
    // The liveness check of an automatic terminal, and the client it is checking.
    std::shared_ptr<relogio::Temporizador> vigia;
    std::shared_ptr<ClienteSsh> clienteEmVerificacao;
    // The marker id of the AI's run that went silent waiting for an answer: until that
    // marker shows or the next run starts, the shell is busy with that command.
    std::optional<QString> marcaPendente;
    // The foreground process group of the shell's terminal when that run went waiting (none
    // when it could not be read), what the shell printed since, and whether that marker has
    // shown in it: the command then ended and no longer reads what is typed.
    std::optional<qint64> frenteDaPendente;
    std::shared_ptr<CapturaDeComando> vigiaDaPendente;
    bool pendenteAcabou = false;
    // The SSH shell's process id on the server, found when it opened; none when it could not
    // be told (the AI's runs are then refused: who holds the terminal cannot be read).
    std::optional<qint64> pidRemoto;
    // The command checkpoint of the AI's last run, until its exit code is read, and the marker
    // id of that run (never the snapshot's id: the snapshot is in the project's refs, where the
    // command could read it and print its marker).
    std::optional<TicketDeComando> ticketPendente;
    std::optional<QString> marcaDoTicket;
    // Completed by the next chunk of output.
    std::shared_ptr<SinalDeFim> aoChegar;
    // Chunks of output received from the current shell.
    qint64 pedacos = 0;
    // The AI's runs in this shell, one after another: two typed at once would read each
    // other's output and markers.
    FilaSerial comandos;
    // The shell's line editor asked for bracketed paste (it takes pasted text literally:
    // tabs are no completion and line breaks wait for the end of the paste). Only the editor
    // decides: the mode is taken from the first ESC[?2004h or ESC[?2004l seen while
    // `colagemAberta`, that is while the shell draws a prompt nothing was typed at yet (its
    // first one, the one after a run's marker); what programs print at other times is not
    // the editor's.
    bool colagemProtegida = false;
    bool colagemAberta = false;
    // The "blocked" notices written on the screen since it last held anything else.
    QStringList avisosDeBloqueio;
    // Who listens to this terminal's changes, by the id `ouvir` gave.
    QList<std::pair<int, std::function<void()>>> ouvintes;
    int proximoOuvinte = 1;
};
