#pragma once

// A project on a real sshd on loopback: the conversation "c1"'s terminal connected to it
// with the authorised key, the project's folder a temporary folder that the server and the
// test both see. Skips only when sshd is not installed.

#include "apoio/executor_de_teste.h"
#include "apoio/sshd_local.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/ferramentas/ferramentas.h"
#include "core/permissoes/permissoes_apoio.h"
#include "core/ssh/chaves_conhecidas.h"
#include "core/terminal/terminal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace projeto_ssh_teste {

using apoio::aguardar;

class ProjetoEmSsh : public permissoes_teste::PermissoesTeste {
protected:
    void SetUp() override {
        permissoes_teste::PermissoesTeste::SetUp();
        apoio::reiniciarExecutorDeTeste();
        partes_da_raiz::refazerChavesConhecidas();
        if (!QFileInfo(QStringLiteral("/usr/sbin/sshd")).isExecutable())
            GTEST_SKIP() << "/usr/sbin/sshd is not installed (Debian package openssh-server)";
        antesDeIniciarOServidor();
        ASSERT_TRUE(sshd.iniciar()) << "sshd did not start; its log is " << sshd.registro().toStdString();
        raiz = QFileInfo(pasta.path()).canonicalFilePath();
        projeto.nome = QStringLiteral("servidor");
        projeto.onde = QStringLiteral("ssh");
        projeto.host = QStringLiteral("127.0.0.1");
        projeto.usuario = sshd.usuario();
        projeto.porta = sshd.porta();
        projeto.caminho = raiz;
        terminal =
            servicos::terminais().de(apoio::executorDeTeste().conversaDeExecucao(QStringLiteral("c1")));
        const Servidor servidor{projeto.host, projeto.usuario, projeto.porta, sshd.chaveAutorizada()};
        aguardar(terminal->conectar(servidor));
        ASSERT_TRUE(terminal->conectado());
        aguardar(p().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
        aguardar(p().definir(Zona{}, Capacidade::terminalSsh, Permissao::permitir));
    }
    void TearDown() override {
        aguardar(servicos::terminais().fecharTodos());
        terminal.reset();
        // The sessions' own ends arrive from their reader threads: let them land before the
        // server goes, so nothing of a session is left waiting when the program ends.
        apoio::girarAte([] { return false; }, 300);
        partes_da_raiz::refazerChavesConhecidas();
        sshd.parar();
        apoio::reiniciarExecutorDeTeste();
        permissoes_teste::PermissoesTeste::TearDown();
    }
    // A fixture's own server options (a private home, say), set before the server starts.
    virtual void antesDeIniciarOServidor() {}
    Acao rodar(const QString& nome, const Json& argumentos, const QString& turno = {}) {
        OpcoesDaChamada o;
        o.projeto = projeto;
        o.turnoId = turno;
        return aguardar(apoio::executorDeTeste().executar(Zona{}, nome, argumentos, QStringLiteral("c1"), o));
    }
    void escrever(const QString& relativo, const QByteArray& bytes) const {
        const QString c = QDir(raiz).filePath(relativo);
        QDir().mkpath(QFileInfo(c).path());
        QFile f(c);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray ler(const QString& relativo) const {
        QFile f(QDir(raiz).filePath(relativo));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
    }

    apoio::SshdLocal sshd;
    QTemporaryDir pasta;
    QString raiz;
    Projeto projeto;
    std::shared_ptr<Terminal> terminal;
};

} // namespace projeto_ssh_teste
