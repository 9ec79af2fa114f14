// The SSH servers of the connections page against a real sshd on loopback: each SSH place
// with its server and the state of the terminal aimed at it, the test of its stored
// credentials, its terminal in a panel, the form filled with it, and its removal after a
// question. Names and servers show as plain text.

#include "ui/ajustes/conexoes_ssh.h"
#include "ui/ajustes/conexoes_page.h"

#include "apoio/captura.h"
#include "apoio/sshd_local.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/integracao_navegador/integracao_navegador.h"
#include "core/obsidian/cofre_obsidian.h"
#include "core/terminal/chaves_conhecidas.h"
#include "data/store.h"
#include "ui/base/tema.h"
#include "ui/mensagem/aviso_no_topo.h"
#include "ui/navegacao/largura.h"
#include "ui/terminal_view/formulario_ssh.h"
#include "ui/terminal_view/terminal_view.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;
using apoio::girarAte;

namespace {

void guardarParaVer(const QString& captura, const QString& nome) {
    const QString destino = u"/tmp/shots/s81/"_s + nome + u".png"_s;
    QDir().mkpath(u"/tmp/shots/s81"_s);
    QFile::remove(destino);
    QFile::copy(captura, destino);
}

class ConexoesSshTeste : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        ChavesConhecidas::reiniciarParaTeste();
        tema::aplicar(tema::Modo::claro, 1.0);
        ASSERT_TRUE(sshd.iniciar());
        p.nome = u"<b>web</b>"_s;
        p.onde = u"ssh"_s;
        p.host = u"127.0.0.1"_s;
        p.usuario = sshd.usuario();
        p.porta = sshd.porta();
        p.caminho = u"/srv/<i>app</i>"_s;
        Projetos::instance().registrar(p);
        ASSERT_TRUE(aguardar(Store::instance().writeSshKeyPath(p.host, p.porta, p.usuario, sshd.chaveAutorizada())));
        janela.resize(1200, 800);
        janela.show();
    }
    void TearDown() override {
        aguardar(Terminais::instance().fecharTodos());
        Projetos::instance().esquecerTudo();
        ChavesConhecidas::reiniciarParaTeste();
        AvisoNoTopo::esconderAvisos();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    QWidget* linha(ConexoesSsh& lista) const { return lista.findChild<QWidget*>(u"conexao-ssh-"_s + p.nome); }
    QString estado(ConexoesSsh& lista) const {
        QWidget* l = linha(lista);
        return l ? l->findChild<QLabel*>(u"estado"_s)->text().remove(u"● "_s) : u"(sem linha)"_s;
    }
    QPushButton* botao(ConexoesSsh& lista, const char* nome) const {
        QWidget* l = linha(lista);
        return l ? l->findChild<QPushButton*>(QString::fromLatin1(nome)) : nullptr;
    }
    largura::Painel* painel() { return largura::painelAberto(&janela); }
    apoio::SshdLocal sshd;
    Projeto p;
    QWidget janela;
};

TEST_F(ConexoesSshTeste, AConnectionShowsItsStateTestsOpensItsTerminalAndIsRemovedAfterAQuestion) {
    ConexoesSsh lista(servicos::sessaoDaConta(), servicos::lista(), &janela);
    lista.setGeometry(0, 0, 800, 400);
    lista.show();
    ASSERT_TRUE(linha(lista));
    auto* nome = linha(lista)->findChild<QLabel*>(u"nome"_s);
    EXPECT_EQ(nome->text(), u"<b>web</b>"_s);
    EXPECT_EQ(nome->textFormat(), Qt::PlainText);
    auto* servidor = linha(lista)->findChild<QLabel*>(u"servidor"_s);
    EXPECT_EQ(servidor->text(), sshd.usuario() + u"@127.0.0.1:"_s + QString::number(sshd.porta()) +
                                    u"  ·  /srv/<i>app</i>"_s);
    EXPECT_EQ(servidor->textFormat(), Qt::PlainText);
    EXPECT_EQ(estado(lista), u"Desconectado"_s);
    EXPECT_TRUE(botao(lista, "conectar"));
    EXPECT_FALSE(botao(lista, "terminal")) << "no terminal to open yet";

    // The stored key passes the test; the connection stays closed.
    QSignalSpy testes(&lista, &ConexoesSsh::testado);
    QTest::mouseClick(botao(lista, "testar"), Qt::LeftButton);
    ASSERT_TRUE(girarAte([&] { return !testes.isEmpty(); }, 30'000));
    EXPECT_EQ(linha(lista)->findChild<QLabel*>(u"teste"_s)->text(), u"✓ Conexão certa. Pode conectar."_s);
    EXPECT_EQ(estado(lista), u"Desconectado"_s);

    // "Conectar" opens the form at the side filled with the server; cancelled, nothing connects.
    QTest::mouseClick(botao(lista, "conectar"), Qt::LeftButton);
    ASSERT_TRUE(girarAte([&] { return painel() && painel()->findChild<terminal_view::FormularioSsh*>(); }, 10'000));
    auto* f = painel()->findChild<terminal_view::FormularioSsh*>();
    EXPECT_EQ(f->campoServidor->text(), u"127.0.0.1"_s);
    EXPECT_EQ(f->campoUsuario->text(), sshd.usuario());
    EXPECT_EQ(f->campoPorta->text(), QString::number(sshd.porta()));
    QTest::mouseClick(f->botaoCancelar, Qt::LeftButton);
    ASSERT_TRUE(girarAte([&] { return painel() == nullptr; }, 10'000));
    EXPECT_FALSE(Terminais::instance().de()->conectado());

    // A terminal aimed at it: its state follows the connection, and its view opens.
    const std::shared_ptr<Terminal> t = Terminais::instance().de();
    aguardar(t->conectar(ConexoesSsh::servidorDe(p)));
    ASSERT_TRUE(girarAte([&] { return estado(lista) == u"Conectado"_s; }, 10'000)) << estado(lista).toStdString();
    EXPECT_FALSE(botao(lista, "conectar"));
    ASSERT_TRUE(botao(lista, "terminal"));
    QTest::mouseClick(botao(lista, "terminal"), Qt::LeftButton);
    ASSERT_TRUE(girarAte([&] { return painel() && painel()->findChild<terminal_view::TerminalView*>(); }, 10'000));
    EXPECT_EQ(painel()->findChild<terminal_view::TerminalView*>()->terminal(), t);
    painel()->fechar();
    ASSERT_TRUE(girarAte([&] { return painel() == nullptr; }, 10'000));
    // Dropped by a server that went away: the failure is the state, in the error colour.
    sshd.parar();
    try {
        aguardar(t->conectar(ConexoesSsh::servidorDe(p)));
    } catch (...) {
    }
    ASSERT_FALSE(t->falha.isEmpty());
    ASSERT_TRUE(girarAte([&] { return estado(lista) == t->falha; }, 10'000)) << estado(lista).toStdString();
    EXPECT_EQ(linha(lista)->findChild<QLabel*>(u"estado"_s)->textFormat(), Qt::PlainText);

    // Removing asks first; "Cancelar" keeps it, "Excluir" forgets the place and its credentials.
    for (const char* escolha : {"cancelar", "excluir"}) {
        QTest::mouseClick(botao(lista, "excluir"), Qt::LeftButton);
        ASSERT_TRUE(girarAte([&] { return painel() != nullptr; }, 10'000));
        auto* b = painel()->findChild<QPushButton*>(QString::fromLatin1(escolha));
        ASSERT_TRUE(b) << escolha;
        QTest::mouseClick(b, Qt::LeftButton);
        ASSERT_TRUE(girarAte([&] { return painel() == nullptr; }, 10'000));
        if (QByteArray(escolha) == "cancelar") {
            girarAte([] { return false; }, 200);
            EXPECT_TRUE(Projetos::instance().porNome(p.nome));
            EXPECT_TRUE(Store::instance().readSshKeyPath(p.host, p.porta, p.usuario));
        }
    }
    ASSERT_TRUE(girarAte([&] { return !Projetos::instance().porNome(p.nome); }, 10'000));
    EXPECT_FALSE(Store::instance().readSshKeyPath(p.host, p.porta, p.usuario));
    ASSERT_TRUE(girarAte([&] { return !linha(lista); }, 10'000));
    EXPECT_TRUE(lista.findChild<QLabel*>(u"conexoes-ssh-vazio"_s));
}

TEST_F(ConexoesSshTeste, ANewConnectionNeedsATestAndAsksBeforeReplacingTheStandaloneSession) {
    ConexoesSsh lista(servicos::sessaoDaConta(), servicos::lista(), &janela);
    lista.show();
    QTest::mouseClick(lista.findChild<QPushButton*>(u"conexoes-ssh-nova"_s), Qt::LeftButton);
    ASSERT_TRUE(girarAte([&] { return painel() && painel()->findChild<terminal_view::FormularioSsh*>(); }, 10'000));
    auto* f = painel()->findChild<terminal_view::FormularioSsh*>();
    EXPECT_TRUE(f->campoServidor->text().isEmpty());
    QTest::keyClicks(f->campoServidor, u"127.0.0.1"_s);
    QTest::keyClicks(f->campoUsuario, sshd.usuario());
    EXPECT_FALSE(f->botaoConectar->isEnabled()) << "a new connection is tested first";
    QTest::mouseClick(f->botaoCancelar, Qt::LeftButton);
    ASSERT_TRUE(girarAte([&] { return painel() == nullptr; }, 10'000));

    // With the standalone terminal connected, the question comes first; "Cancelar" stops.
    aguardar(Terminais::instance().de()->conectar(ConexoesSsh::servidorDe(p)));
    ASSERT_TRUE(Terminais::instance().de()->conectado());
    QTest::mouseClick(botao(lista, "editar"), Qt::LeftButton);
    ASSERT_TRUE(girarAte([&] { return painel() != nullptr; }, 10'000));
    EXPECT_FALSE(painel()->findChild<terminal_view::FormularioSsh*>());
    QTest::mouseClick(painel()->findChild<QPushButton*>(u"cancelar"_s), Qt::LeftButton);
    ASSERT_TRUE(girarAte([&] { return painel() == nullptr; }, 10'000));
    EXPECT_TRUE(Terminais::instance().de()->conectado());
    // "Continuar" opens the form filled with the connection.
    QTest::mouseClick(botao(lista, "editar"), Qt::LeftButton);
    ASSERT_TRUE(girarAte([&] { return painel() != nullptr; }, 10'000));
    QTest::mouseClick(painel()->findChild<QPushButton*>(u"continuar"_s), Qt::LeftButton);
    ASSERT_TRUE(girarAte([&] { return painel() && painel()->findChild<terminal_view::FormularioSsh*>(); }, 10'000));
    f = painel()->findChild<terminal_view::FormularioSsh*>();
    EXPECT_EQ(f->campoServidor->text(), u"127.0.0.1"_s);
    EXPECT_FALSE(f->botaoConectar->isEnabled());
    QTest::mouseClick(f->botaoCancelar, Qt::LeftButton);
    ASSERT_TRUE(girarAte([&] { return painel() == nullptr; }, 10'000));
}

TEST_F(ConexoesSshTeste, WhatAPersonSees) {
    CofreObsidian::reiniciarParaTeste();
    IntegracaoNavegador::reiniciarParaTeste();
    IntegracaoNavegador::instance().porta = 0;
    Projeto outro = p;
    outro.nome = u"banco"_s;
    outro.porta = 1;
    Projetos::instance().registrar(outro);
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        ConexoesPage pagina(CofreObsidian::instance(), IntegracaoNavegador::instance());
        pagina.resize(900, 760);
        pagina.show();
        aguardar(Terminais::instance().de()->conectar(ConexoesSsh::servidorDe(p)));
        girarAte([] { return false; }, 300);
        ASSERT_TRUE(pagina.ssh());
        EXPECT_TRUE(apoio::cortados(pagina.ssh()).isEmpty()) << apoio::cortados(pagina.ssh()).join(u", "_s).toStdString();
        const QString nome = u"conexoes-ssh-"_s + (escuro ? u"escuro"_s : u"claro"_s);
        guardarParaVer(apoio::salvarCaptura(&pagina, nome), nome);
        aguardar(Terminais::instance().de()->desconectar());
    }
    aguardar(IntegracaoNavegador::instance().parar());
    IntegracaoNavegador::reiniciarParaTeste();
    CofreObsidian::reiniciarParaTeste();
}

} // namespace
