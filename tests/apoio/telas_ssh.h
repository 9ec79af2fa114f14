#pragma once

// The fixture of the SSH screens' tests: a test store, the light theme, the known host keys
// forgotten and a shown 1200 × 800 window; on demand a real sshd on loopback with an SSH
// connection aimed at it (its key path stored), and the account server's loopback
// stand-in signed in as the sync provider. Everything is undone after each test
// (terminals closed, connections forgotten, notices hidden, the provider removed).

#include "apoio/conta_simulada.h"
#include "apoio/sshd_local.h"
#include "core/projetos/projeto.h"

#include <QString>
#include <QWidget>
#include <memory>

#include <gtest/gtest.h>

namespace largura {
class Painel;
}

namespace apoio {

class TelasSsh : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Whether this machine can run the loopback sshd (Debian package openssh-server).
    static bool sshdInstalado();
    // Starts the sshd; false (with its log in the test's output) when it did not start.
    bool ligarSshd();
    // An SSH connection named `nome` aimed at the running sshd, registered, with the
    // authorised key's path stored for its server.
    Projeto conexaoNoSshd(const QString& nome, const QString& caminho);

    // The account server's stand-in, made on first use.
    ContaSimulada& conta();
    // Signs in: a sync provider "p1" on the stand-in with the key "chave-da-conta".
    void entrar();

    // The panel open over the window, or none.
    largura::Painel* painel();
    // Keeps a capture where a person looks at it: /tmp/shots/<pasta>/<nome>.png.
    static void guardarParaVer(QWidget* tela, const QString& pasta, const QString& nome);

    SshdLocal sshd;
    QWidget janela;

private:
    std::unique_ptr<ContaSimulada> _conta;
};

} // namespace apoio
