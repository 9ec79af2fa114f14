#pragma once

// A project on a real sshd on loopback for the benchmarks (link them with bench_apoio): the
// project's folder a temporary folder the server and the benchmark both see, and the
// terminal of the conversation "c1" connected to it with the authorised key. Started on
// first use; encerrarServidorSshDoBench stops it before the application goes.

#include "apoio/sshd_local.h"
#include "apoio/terminais_de_teste.h"
#include "core/app_state/servicos.h"
#include "core/ferramentas/ferramentas.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/projeto.h"
#include "core/terminal/terminal.h"

#include <QCoro/QCoroTask>
#include <QFileInfo>
#include <QTemporaryDir>

#include <exception>
#include <memory>

struct ServidorSshDoBench {
    apoio::SshdLocal sshd;
    QTemporaryDir pasta;
    Projeto projeto;
    std::shared_ptr<Terminal> terminal;
    // Why there is no server (empty when there is one).
    QString erro;
};

inline std::unique_ptr<ServidorSshDoBench>& servidorSshGuardado() {
    static std::unique_ptr<ServidorSshDoBench> s;
    return s;
}

// How the benchmarks connect to their loopback server: its key is trusted at its first
// contact, as a person answering the question would (a connection nobody is asked for never
// trusts a new host). encerrarServidorSshDoBench takes the answer back.
inline OpcoesDeConexao opcoesDoServidorDoBench() {
    apoio::perguntasDosTerminais().identidade = [](DesafioDeIdentidade) -> QCoro::Task<bool> {
        co_return true;
    };
    OpcoesDeConexao opcoes;
    opcoes.perguntarIdentidade = true;
    return opcoes;
}

// The server, started on first use (the settings store open with a local account). Files
// and SSH terminals are allowed in the empty zone.
inline ServidorSshDoBench& servidorSshDoBench() {
    std::unique_ptr<ServidorSshDoBench>& guardado = servidorSshGuardado();
    if (guardado) return *guardado;
    guardado = std::make_unique<ServidorSshDoBench>();
    ServidorSshDoBench& s = *guardado;
    if (!QFileInfo(QStringLiteral("/usr/sbin/sshd")).isExecutable()) {
        s.erro = QStringLiteral("/usr/sbin/sshd is not installed (Debian package openssh-server)");
        return s;
    }
    if (!s.sshd.iniciar()) {
        s.erro = QStringLiteral("sshd did not start; its log is ") + s.sshd.registro();
        return s;
    }
    s.projeto.nome = QStringLiteral("servidor");
    s.projeto.onde = QStringLiteral("ssh");
    s.projeto.host = QStringLiteral("127.0.0.1");
    s.projeto.usuario = s.sshd.usuario();
    s.projeto.porta = s.sshd.porta();
    s.projeto.caminho = QFileInfo(s.pasta.path()).canonicalFilePath();
    s.terminal = servicos::terminais().de(servicos::ferramentas().conversaDeExecucao(QStringLiteral("c1")));
    const OpcoesDeConexao opcoes = opcoesDoServidorDoBench();
    const Servidor servidor{s.projeto.host, s.projeto.usuario, s.projeto.porta, s.sshd.chaveAutorizada()};
    try {
        QCoro::waitFor(s.terminal->conectar(servidor, opcoes));
    } catch (const std::exception& e) {
        s.erro = QStringLiteral("the terminal did not connect: ") + QString::fromUtf8(e.what());
        return s;
    }
    if (!s.terminal->conectado()) s.erro = QStringLiteral("the terminal did not connect");
    QCoro::waitFor(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
    QCoro::waitFor(servicos::permissoes().definir(Zona{}, Capacidade::terminalSsh, Permissao::permitir));
    return s;
}

// Closes the terminals and stops the server, when one was started.
inline void encerrarServidorSshDoBench() {
    QCoro::waitFor(servicos::terminais().fecharTodos());
    apoio::perguntasDosTerminais().identidade = nullptr;
    servidorSshGuardado().reset();
}
