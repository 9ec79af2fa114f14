#pragma once

// A real sshd on 127.0.0.1 for SSH tests: its own host key, one authorized client
// key and one key it does not know, all in a private folder; a free port above 1024.
// Key logins only, unless a password is allowed. Stopped by the pid in its pid file.
//
// With a password or a private home it runs in a mount namespace of its own (unshare -m):
// there a private copy of /etc/shadow holding the password's hash and a private folder
// stand over the system's files, for the server and its sessions only; the system's
// accounts and the user's real home are never touched.
//
// While it lives, a connection that asks about this server's identity asks a person who trusts
// a first contact and refuses a changed key (the identity question hook), unless one was set
// before it was made; a test sets its own (or none) to see the question or its absence.

#include "core/ssh/servidor_ssh.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

namespace apoio {

class SshdLocal {
public:
    SshdLocal();
    ~SshdLocal();
    SshdLocal(const SshdLocal&) = delete;
    SshdLocal& operator=(const SshdLocal&) = delete;

    // Starts it and waits until the port accepts connections; false on failure.
    bool iniciar();
    void parar();
    // A new host key; takes effect at the next start.
    void trocarChaveDoHost();
    // Files the server writes stop at this many KiB (its file-size limit; a file session that
    // writes past it is ended by the system); takes effect at the next start.
    void limitarArquivosEmKib(int kib) { _limiteKib = kib; }
    // One more line of sshd_config (e.g. "SetEnv PATH=…"); takes effect at the next start.
    void acrescentarAoConfig(const QString& linha);
    // The file sessions are served by OpenSSH's sftp-server program, which writes each request
    // (an open with its flags, a rename, a removal) to registroDeArquivos(); takes effect at
    // the next start.
    void registrarPedidosDeArquivos() { _pedidosNoRegistro = true; }
    QString registroDeArquivos() const { return _pasta.filePath(QStringLiteral("sftp.log")); }
    // Each file session's server starts only this many seconds after it is asked for (a
    // slow server: the opening waits that long for its answer); takes effect at the next start.
    void atrasarArquivosEmSeg(int segundos) { _atrasoDosArquivosSeg = segundos; }
    // The file sessions refuse these SFTP requests (sftp-server's -P list, e.g.
    // "setstat,fsetstat": a server that will not change a file's mode); takes effect at the
    // next start.
    void negarPedidosDeArquivos(const QString& pedidos) { _pedidosNegados = pedidos; }
    // Password logins for the test user with this password; takes effect at the next start.
    void permitirSenha(const QString& senha) { _senha = senha; }
    // The sessions' home folder is a private folder (casa()), seen only by this server,
    // instead of the user's own: what a test writes in the server's home stays in the test,
    // and a login runs none of the account's shell start-up (which took a lock and spawned a
    // dozen programs at every command). It holds only the account's git identity. Always so;
    // kept for the tests that name it.
    void usarCasaPrivada() { _casaPrivada = true; }
    QString casa() const { return _pasta.filePath(QStringLiteral("casa")); }

    int porta() const { return _porta; }
    QString usuario() const;
    QString chaveAutorizada() const { return _pasta.filePath(QStringLiteral("cliente")); }
    QString chaveDesconhecida() const { return _pasta.filePath(QStringLiteral("estranho")); }
    QString registro() const;
    // The processes named `nome` (their /proc comm) this server runs now, found by their
    // ancestors; none when it is not running.
    QList<qint64> processos(const QByteArray& nome) const;

private:
    QTemporaryDir _pasta;
    std::function<QCoro::Task<bool>(DesafioDeIdentidade)> _perguntaAntes;
    int _porta = 0;
    int _limiteKib = 0;
    QString _senha;
    bool _casaPrivada = true;
    bool _pedidosNoRegistro = false;
    int _atrasoDosArquivosSeg = 0;
    QString _pedidosNegados;
    QStringList _extras;
    enum class Inicio { pronto, portaTomada, falhou };
    Inicio _iniciarUmaVez();
    void _escreverConfig();
};

} // namespace apoio
