#pragma once

// A local shell in a pseudo-terminal owned by a worker thread of its own, so reading its
// output never blocks the interface thread. The worker batches output for 8 ms and sends
// it over as byte blocks; this handle decodes them (a character split between blocks is
// decoded whole) and reports the shell's end once, after all of its output. The shell starts
// through the safety kernel (core/nucleo/pty.h): its own session, descriptors 0-2 only.

#include "core/nucleo/pty.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringDecoder>

#include <memory>
#include <optional>

class PtyIsolado : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 maiorEmTransito = nucleo::maiorSaidaDeShellEmTransito;

    // Starts `shell` without arguments in `pasta` with exactly `ambiente`. Fails with the
    // worker's error text (a missing program or folder), or "o shell não abriu" when the
    // worker ends before the shell is ready; nothing is left running then.
    static QCoro::Task<std::shared_ptr<PtyIsolado>> iniciar(QString shell, QHash<QString, QString> ambiente,
                                                            int colunas, int linhas, QString pasta);
    ~PtyIsolado() override;

    qint64 pid() const { return _pid; }
    // The exit code once the shell ended (-1 when the worker died first).
    std::optional<int> codigoDeSaida() const { return _codigo; }
    bool terminou() const { return _codigo.has_value(); }

    void write(const QByteArray& bytes);
    void resize(int linhas, int colunas);
    // What is typed is not shown and is read a line at a time (echo off, canonical mode): a
    // prompt for a password. Read from the terminal's modes every 50 ms at most.
    bool entradaOculta() const;
    // Ends the shell and everything it started in its terminal: the hang-up a closing
    // terminal sends to its process group, then KILL when the shell is still there 0.5 s
    // later, to every process of its terminal's session (its jobs run in groups of their own).
    // The worker looks for them while its own child is unreaped, and signals each by a pidfd,
    // so the signal never reaches another process. Dropping the handle KILLs the same at once.
    void kill();

    struct Trabalhador;

Q_SIGNALS:
    // Decoded output; never empty. What the shell writes before anything listens (its first
    // prompt may come before the start's caller resumes) is held and delivered, in order,
    // right after the first connection.
    void saida(const QString& texto);
    // Once, after the last output.
    void terminouCom(int codigo);
    // Internal: the start's outcome arrived.
    void _inicio();

protected:
    void connectNotify(const QMetaMethod& sinal) override;

private:
    PtyIsolado() = default;
    void _chegou(const QByteArray& bytes);
    void _terminou(int codigo);
    void _entregarGuardada();

    std::shared_ptr<Trabalhador> _trabalhador;
    qint64 _pid = 0;
    std::optional<int> _codigo;
    QStringDecoder _decodificador{QStringDecoder::Utf8};
    // Output that came before anything listened to `saida`.
    QString _guardada;
    bool _ouvida = false;
};
