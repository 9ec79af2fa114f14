#pragma once

// A run that must be provably over before the system moves on: it starts as the leader of
// a new POSIX session and process group, waits at a start barrier until the group is
// admitted, and is later ended as a whole, with "ps" proving nothing of it is left. Every
// file access and control command goes through callbacks, so the same class serves this
// computer and an SSH host. Beside it, the small process utilities of long tasks.

#include "core/base/erros.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class ClienteSsh;
class SinalDeFim;

class GrupoRuntimePosix {
public:
    using Leitor = std::function<QCoro::Task<std::optional<QString>>()>;
    using Liberador = std::function<QCoro::Task<>()>;
    using Controle = std::function<QCoro::Task<QString>(QString)>;

    GrupoRuntimePosix(QString arquivoPid, QString arquivoLiberacao, Leitor lerPid, Liberador liberar,
                      Controle controlar);

    // The shell text that, run by "sh -c", starts `comando` as a group leader behind the
    // start barrier (setsid, else perl; with neither it exits 125). `jaLider`: the shell is
    // started as the leader of a session of its own (the runner's Pedido::novaSessao), so it
    // only waits at the barrier and keeps its own pid as the group's.
    QString envolver(const QString& comando, bool jaLider = false) const;
    // Waits (5 s at most) for the wrapper's pid file, checks that the pid leads its own
    // group and releases it. Throws the translated "O cliente não iniciou em um grupo de
    // processos protegido." otherwise.
    QCoro::Task<> admitir();
    // Ends the group (TERM, 0.6 s of grace, KILL, 3 s) and proves with "ps" that no live
    // process of it is left. Every call shares the first call's outcome.
    QCoro::Task<> encerrarEConferir();

    std::optional<qint64> pgid() const { return _pgid; }
    const QString& arquivoPid() const { return _arquivoPid; }
    const QString& arquivoLiberacao() const { return _arquivoLiberacao; }

    // One control command on this computer: "sh -c", standard output (each byte one
    // character), 3 s and 8,192 bytes at most; a non-zero exit throws "controle".
    static QCoro::Task<QString> controlarLocal(QString texto);
    // The same on an SSH host, over one exec channel of `cliente` run by the host's /bin/sh:
    // 3 s, 8,192 bytes of output, exit status 0 (an unknown one fails too); the channel is
    // closed in every case. A time-out throws the time-out error "controle".
    static QCoro::Task<QString> controlarSsh(std::shared_ptr<ClienteSsh> cliente, QString texto);

private:
    QCoro::Task<> _encerrar();

    QString _arquivoPid;
    QString _arquivoLiberacao;
    Leitor _lerPid;
    Liberador _liberar;
    Controle _controlar;
    std::optional<qint64> _pgid;
    // The memoised end: its completion and its failure.
    std::shared_ptr<SinalDeFim> _encerramento;
    std::exception_ptr _falhaDoEncerramento;

    // The live (non-zombie) members of the group; throws when "ps" cannot prove it.
    QCoro::Task<QList<qint64>> _membrosVivos();
};

namespace tarefas {

struct ResultadoDoGrupoDeProcessos {
    int codigo = -1;
    QString saida;
    QString erro;
};

// The text as one single-quoted shell word, each "'" written as "'\"'\"'".
QString literalShell(const QString& texto);

// The pids of the root's tree in a "pid ppid" listing: descendants before their parents,
// depth first, the root last (also when the listing lacks it); a cycle is cut.
QList<qint64> pidsParaEncerrar(const QString& listagem, qint64 raiz);

// Runs a program directly (no shell) on the process runner; none when `prazoMs` passes first
// or its output passes 16 MiB (its tree is then stopped). Throws when it cannot start.
QCoro::Task<std::optional<ResultadoDoGrupoDeProcessos>>
executarProcessoComPrazo(QString programa, QStringList argumentos, qint64 prazoMs);

// The group error texts.
QString textoGrupoNaoProtegido();
QString textoTerminoNaoComprovado();

} // namespace tarefas
