#pragma once

// The interactive shell of an SSH terminal: one channel of the terminal's SSH client with a
// pseudo-terminal ("xterm-256color") and a shell, read by a thread of its own. Its output
// (standard output and error, decoded as UTF-8 across reads) comes as `saida` on the
// interface thread; `terminou` comes once when the channel ends or fails. Writes, resizes
// and the kill signal go through the same thread, taking turns with the client's other
// channels.

#include <QObject>
#include <QString>

#include <memory>

class ClienteSsh;

class SessaoSsh : public QObject {
    Q_OBJECT
public:
    // Opens the channel, its pseudo-terminal and the shell; throws with the library's error.
    // Blocks: call it off the interface thread.
    static std::shared_ptr<SessaoSsh> abrir(std::shared_ptr<ClienteSsh> cliente, int colunas, int linhas);
    ~SessaoSsh() override;

    // Starts reading; output and the end arrive from here on.
    void iniciar();
    void write(const QByteArray& bytes);
    void resize(int colunas, int linhas);
    // Sends the KILL signal to the shell and closes the channel.
    void kill();
    bool terminou() const;

Q_SIGNALS:
    void saida(const QString& texto);
    void terminouSessao();

public:
    struct Compartilhado;

private:
    SessaoSsh() = default;
    // What the reading thread shares with this object; the thread may outlive it (a long
    // command of another channel can hold the client) and closes the channel itself.
    std::shared_ptr<Compartilhado> _c;
};
