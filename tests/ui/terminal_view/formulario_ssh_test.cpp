// The SSH connection form on screen: its checks, the password it offers, "Conectar" waiting
// for a test of the very fields, the ~/.ssh picker, an account change that closes it; the
// test button runs against a real sshd on loopback.

#include "ui/terminal_view/formulario_ssh.h"

#include "apoio/captura.h"
#include "apoio/sshd_local.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/ssh/chaves_conhecidas.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/selo/selo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;
using terminal_view::FormularioSsh;
using terminal_view::OpcoesDoFormularioSsh;

namespace {

// A copy for the person reviewing the screens, replacing an older one.
void guardarParaVer(const QString& captura, const QString& nome) {
    const QString destino = u"/tmp/shots/s81/"_s + nome + u".png"_s;
    QDir().mkpath(u"/tmp/shots/s81"_s);
    QFile::remove(destino);
    QFile::copy(captura, destino);
}

class FormularioSshTela : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        partes_da_raiz::refazerChavesConhecidas();
        tema::aplicar(tema::Modo::claro, 1.0);
        janela.resize(1200, 800);
        janela.show();
    }
    void TearDown() override {
        aguardar(servicos::terminais().fecharTodos());
        partes_da_raiz::refazerChavesConhecidas();
        AvisoNoTopo::esconderAvisos();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    std::unique_ptr<FormularioSsh> formulario(OpcoesDoFormularioSsh opcoes = {},
                                              std::optional<QString> salva = std::nullopt) {
        auto f = std::make_unique<FormularioSsh>(std::move(opcoes), std::move(salva), [this] { return contaValida; });
        f->resize(480, 560);
        f->show();
        return f;
    }
    static void digitar(QLineEdit* campo, const QString& texto) {
        campo->selectAll();
        QTest::keyClicks(campo, texto);
        if (texto.isEmpty()) QTest::keyClick(campo, Qt::Key_Backspace);
    }
    largura::Painel* painel() { return largura::painelAberto(&janela); }
    bool contaValida = true;
    QWidget janela;
};

TEST_F(FormularioSshTela, InvalidDataNeverLeaves) {
    auto f = formulario();
    EXPECT_EQ(f->campoPorta->text(), u"22"_s);
    EXPECT_FALSE(f->findChild<QWidget*>(u"status"_s)->isVisible());
    QSignalSpy respostas(f.get(), &FormularioSsh::respondeu);
    digitar(f->campoServidor, u"srv"_s);
    digitar(f->campoUsuario, u"ana"_s);
    for (const QString& porta : {u"0"_s, u"65536"_s, u"2a"_s}) {
        digitar(f->campoPorta, porta);
        QTest::mouseClick(f->botaoConectar, Qt::LeftButton);
        EXPECT_EQ(f->status(), u"A porta precisa ser um número entre 1 e 65535."_s) << porta.toStdString();
        QTest::mouseClick(f->botaoTestar, Qt::LeftButton);
        EXPECT_FALSE(f->testando()) << "nothing is tested";
    }
    EXPECT_TRUE(respostas.isEmpty());
    // Editing the port clears the message.
    digitar(f->campoPorta, u" 2222 "_s);
    EXPECT_TRUE(f->status().isEmpty());
    EXPECT_EQ(f->montar().porta, 2222);
    digitar(f->campoServidor, u"meu srv"_s);
    digitar(f->campoUsuario, QString());
    QTest::mouseClick(f->botaoConectar, Qt::LeftButton);
    EXPECT_EQ(f->status(), u"O endereço não pode ter espaço."_s);
    digitar(f->campoServidor, u"srv"_s);
    digitar(f->campoUsuario, u"ana"_s);
    QTest::mouseClick(f->botaoConectar, Qt::LeftButton);
    ASSERT_EQ(respostas.size(), 1);
    EXPECT_TRUE(respostas.first().first().toBool());
    // An account that changed stops every action.
    contaValida = false;
    QTest::mouseClick(f->botaoConectar, Qt::LeftButton);
    EXPECT_EQ(respostas.size(), 1);
}

TEST_F(FormularioSshTela, TheSavedPasswordServesOnlyItsServer) {
    OpcoesDoFormularioSsh o;
    o.pre = Servidor{u"Casa.Local"_s, u"ana"_s, 2200, QString()};
    auto f = formulario(o, u"guardada"_s);
    EXPECT_EQ(f->findChild<QLabel*>(u"rotulo-senha"_s)->text(), u"Senha salva neste aparelho"_s);
    EXPECT_EQ(f->campoSenha->placeholderText(), u"Digite somente para substituir"_s);
    EXPECT_TRUE(f->campoSenha->text().isEmpty()) << "never pre-filled";
    EXPECT_TRUE(f->campoChave->isVisible()) << "the key field is always there to choose one";
    EXPECT_FALSE(f->campoSenhaDaChave->isVisible()) << "no key, no passphrase";
    EXPECT_EQ(f->senhaEscolhida(), u"guardada"_s);
    digitar(f->campoServidor, u"casa.local"_s);
    EXPECT_EQ(f->senhaEscolhida(), u"guardada"_s) << "the host's letter case does not matter";
    digitar(f->campoServidor, u"outra.local"_s);
    EXPECT_EQ(f->senhaEscolhida(), std::nullopt);
    digitar(f->campoSenha, u"nova"_s);
    EXPECT_EQ(f->senhaEscolhida(), u"nova"_s);

    // A key only from the picker's key section: empty server and user, port 22.
    HostSsh chave;
    chave.arquivoDeIdentidade = u"/home/ana/.ssh/id_x"_s;
    f->preencher(chave);
    EXPECT_TRUE(f->campoServidor->text().isEmpty());
    EXPECT_TRUE(f->campoUsuario->text().isEmpty());
    EXPECT_EQ(f->campoPorta->text(), u"22"_s);
    EXPECT_TRUE(f->campoSenhaDaChave->isVisible());
    EXPECT_EQ(f->montar().chave, u"/home/ana/.ssh/id_x"_s);
    QTest::mouseClick(f->findChild<QWidget*>(u"sem-chave"_s), Qt::LeftButton);
    EXPECT_TRUE(f->campoChave->text().isEmpty());
    EXPECT_FALSE(f->campoSenhaDaChave->isVisible());
    EXPECT_FALSE(f->findChild<QWidget*>(u"sem-chave"_s)->isVisible());

    f->morrer();
    EXPECT_EQ(f->senhaEscolhida(), std::nullopt);
    EXPECT_TRUE(f->assinatura().remove(QChar(0)).isEmpty());
}

TEST_F(FormularioSshTela, TheServerKeepsTheNicknameOnlyWhileTheFieldsNameItsServer) {
    OpcoesDoFormularioSsh o;
    o.pre = Servidor{u"Casa.Local"_s, u"ana"_s, 2200, QString(), u"Servidor de casa"_s};
    auto f = formulario(o);
    EXPECT_EQ(f->montar().apelido, u"Servidor de casa"_s);
    digitar(f->campoServidor, u"casa.local"_s);
    EXPECT_EQ(f->montar().apelido, u"Servidor de casa"_s) << "the host's letter case does not matter";
    // Another server typed: it is no longer that one.
    digitar(f->campoPorta, u"22"_s);
    EXPECT_TRUE(f->montar().apelido.isEmpty());

    // An ~/.ssh alias names the host it was picked for, until another server is typed.
    HostSsh escolha;
    escolha.alias = u"banco"_s;
    escolha.hostName = u"10.0.0.5"_s;
    escolha.usuario = u"deploy"_s;
    escolha.porta = 2222;
    f->preencher(escolha);
    EXPECT_EQ(f->montar().apelido, u"banco"_s);
    digitar(f->campoUsuario, u"root"_s);
    EXPECT_TRUE(f->montar().apelido.isEmpty());
    digitar(f->campoUsuario, u"deploy"_s);
    EXPECT_EQ(f->montar().apelido, u"banco"_s);
    f->morrer();
    EXPECT_TRUE(f->montar().apelido.isEmpty());
}

// The key file can be chosen at any time, by its own button; a dismissed chooser changes
// nothing. Every label sits the same small gap above its field.
TEST_F(FormularioSshTela, AKeyFileIsChosenAtAnyTimeAndEveryLabelSitsOnItsField) {
    auto f = formulario();
    ASSERT_TRUE(f->botaoEscolherChave);
    EXPECT_TRUE(f->botaoEscolherChave->isVisible());
    EXPECT_TRUE(f->campoChave->text().isEmpty());
    QString resposta;
    int perguntas = 0;
    f->seletorDeArquivo = [&](QWidget*) {
        ++perguntas;
        return resposta;
    };
    QTest::mouseClick(f->botaoEscolherChave, Qt::LeftButton);
    EXPECT_EQ(perguntas, 1);
    EXPECT_TRUE(f->campoChave->text().isEmpty()) << "dismissed: nothing changes";
    EXPECT_FALSE(f->campoSenhaDaChave->isVisible());
    resposta = u"/home/ana/.ssh/trabalho"_s;
    QTest::mouseClick(f->botaoEscolherChave, Qt::LeftButton);
    EXPECT_EQ(f->campoChave->text(), u"/home/ana/.ssh/trabalho"_s);
    EXPECT_EQ(f->montar().chave, u"/home/ana/.ssh/trabalho"_s);
    EXPECT_TRUE(f->campoSenhaDaChave->isVisible());
    EXPECT_TRUE(f->botaoEscolherChave->isVisible()) << "another file can still be chosen";
    // After an account change the chooser is not asked.
    contaValida = false;
    QTest::mouseClick(f->botaoEscolherChave, Qt::LeftButton);
    EXPECT_EQ(perguntas, 2);
    contaValida = true;

    QCoreApplication::processEvents();
    QList<int> vaos;
    for (const QString& nome :
         {u"servidor"_s, u"porta"_s, u"usuario"_s, u"senha"_s, u"chave"_s, u"senha-da-chave"_s}) {
        auto* rotulo = f->findChild<QLabel*>(u"rotulo-"_s + nome);
        auto* campo = f->findChild<QLineEdit*>(nome);
        ASSERT_TRUE(rotulo && campo) << nome.toStdString();
        vaos << campo->mapTo(f.get(), QPoint(0, 0)).y() -
                    rotulo->mapTo(f.get(), QPoint(0, rotulo->height())).y();
    }
    for (int v : vaos)
        EXPECT_EQ(v, vaos.first()) << "gaps: "
                                   << QStringList([&] {
                                          QStringList t;
                                          for (int x : vaos)
                                              t << QString::number(x);
                                          return t;
                                      }())
                                          .join(u' ')
                                          .toStdString();
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        auto g = formulario();
        g->campoServidor->setText(u"127.0.0.1"_s);
        g->campoUsuario->setText(u"ana"_s);
        QCoreApplication::processEvents();
        apoio::salvarCaptura(g.get(),
                             escuro ? u"formulario-ssh-vazio-escuro"_s : u"formulario-ssh-vazio-claro"_s);
        EXPECT_TRUE(apoio::cortados(g.get()).isEmpty())
            << apoio::cortados(g.get()).join(u", "_s).toStdString();
    }
}

// An ~/.ssh block that names no user still names the server once the person types one.
TEST_F(FormularioSshTela, AConfigAliasWithoutAUserStaysWhenTheUserIsTyped) {
    auto f = formulario();
    HostSsh escolha;
    escolha.alias = u"casa"_s;
    escolha.hostName = u"127.0.0.1"_s;
    escolha.porta = 2222;
    f->preencher(escolha);
    EXPECT_TRUE(f->campoUsuario->text().isEmpty());
    digitar(f->campoUsuario, u"ana"_s);
    EXPECT_EQ(f->montar().apelido, u"casa"_s);
    EXPECT_EQ(f->montar().host, u"127.0.0.1"_s);
    digitar(f->campoServidor, u"127.0.0.2"_s);
    EXPECT_TRUE(f->montar().apelido.isEmpty()) << "another server";
}

TEST_F(FormularioSshTela, ConnectFollowsTheTestedFields) {
    apoio::SshdLocal sshd;
    if (!QFileInfo(u"/usr/sbin/sshd"_s).isExecutable()) GTEST_SKIP() << "no /usr/sbin/sshd";
    ASSERT_TRUE(sshd.iniciar());
    OpcoesDoFormularioSsh o;
    o.exigirTeste = true;
    o.pre = Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()};
    auto f = formulario(o);
    EXPECT_TRUE(f->findChild<QWidget*>(u"exigir-teste"_s)->isVisible());
    EXPECT_FALSE(f->botaoConectar->isEnabled()) << "not tested yet";
    QTest::mouseClick(f->botaoTestar, Qt::LeftButton);
    EXPECT_TRUE(f->testando());
    EXPECT_FALSE(f->botaoTestar->isEnabled());
    EXPECT_FALSE(f->botaoConectar->isEnabled());
    ASSERT_TRUE(apoio::girarAte([&] { return !f->testando(); }, 30'000));
    EXPECT_EQ(f->status(), u"✓ Conexão certa. Pode conectar."_s);
    // Beside the box's own check icon the text carries no second mark.
    auto* caixa = f->findChild<CaixaDeAviso*>(u"status"_s);
    ASSERT_TRUE(caixa);
    EXPECT_EQ(caixa->texto(), u"Conexão certa. Pode conectar."_s);
    EXPECT_TRUE(f->botaoConectar->isEnabled());
    apoio::salvarCaptura(f.get(), u"formulario-ssh-testado"_s);
    digitar(f->campoUsuario, u"outro"_s);
    EXPECT_FALSE(f->botaoConectar->isEnabled()) << "a field differs from the tested texts";
    digitar(f->campoUsuario, sshd.usuario());
    EXPECT_TRUE(f->botaoConectar->isEnabled()) << "back to the tested texts";

    // A failed test names the reason and keeps Conectar closed.
    HostSsh errada;
    errada.hostName = u"127.0.0.1"_s;
    errada.usuario = sshd.usuario();
    errada.porta = sshd.porta();
    errada.arquivoDeIdentidade = sshd.chaveDesconhecida();
    f->preencher(errada);
    QTest::mouseClick(f->botaoTestar, Qt::LeftButton);
    ASSERT_TRUE(apoio::girarAte([&] { return !f->testando(); }, 30'000));
    EXPECT_EQ(f->status(), u"O servidor recusou a chave SSH configurada."_s);
    EXPECT_FALSE(f->botaoConectar->isEnabled());
}

// The whole call: the form opens over the window, connects the terminal, and an account
// change closes it with false.
TEST_F(FormularioSshTela, TheCallConnectsOrAnswersFalse) {
    apoio::SshdLocal sshd;
    if (!QFileInfo(u"/usr/sbin/sshd"_s).isExecutable()) GTEST_SKIP() << "no /usr/sbin/sshd";
    ASSERT_TRUE(sshd.iniciar());
    SessaoDaConta& sessao = servicos::sessaoDaConta();
    const std::shared_ptr<Terminal> terminal = servicos::terminais().de(u"c1"_s);
    OpcoesDoFormularioSsh o;
    o.pre = Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()};

    auto chamar = [&](OpcoesDoFormularioSsh opcoes, std::function<void(FormularioSsh*)> agir) {
        std::optional<bool> resposta;
        auto rodar = [&]() -> QCoro::Task<> {
            QCoro::Task<bool> t = terminal_view::conectarSsh(&janela, terminal, opcoes, sessao);
            resposta = co_await std::move(t);
        };
        QCoro::Task<> emCurso = rodar();
        EXPECT_TRUE(apoio::girarAte([&] { return painel() && painel()->findChild<FormularioSsh*>(); }, 10'000));
        if (auto* f = painel() ? painel()->findChild<FormularioSsh*>() : nullptr) agir(f);
        EXPECT_TRUE(apoio::girarAte([&] { return resposta.has_value(); }, 30'000));
        return resposta.value_or(true);
    };
    // Cancelled: nothing connects.
    EXPECT_FALSE(chamar(o, [](FormularioSsh* f) { QTest::mouseClick(f->botaoCancelar, Qt::LeftButton); }));
    EXPECT_FALSE(terminal->conectado());
    // Dismissed with Escape: false too.
    EXPECT_FALSE(chamar(o, [](FormularioSsh* f) { QTest::keyClick(largura::painelAberto(f), Qt::Key_Escape); }));
    // Connected.
    EXPECT_TRUE(chamar(o, [](FormularioSsh* f) { QTest::mouseClick(f->botaoConectar, Qt::LeftButton); }));
    EXPECT_TRUE(terminal->conectado());
    aguardar(terminal->desconectar());
    // A failed connection: false and one top notice with the terminal's reason.
    OpcoesDoFormularioSsh errada = o;
    errada.pre->chave = sshd.chaveDesconhecida();
    EXPECT_FALSE(chamar(errada, [](FormularioSsh* f) { QTest::mouseClick(f->botaoConectar, Qt::LeftButton); }));
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"O servidor recusou a chave SSH configurada."_s});
    // The local account changes while the form is open: it closes, blank, and answers false.
    QPointer<FormularioSsh> aberto;
    EXPECT_FALSE(chamar(o, [&](FormularioSsh* f) {
        aberto = f;
        digitar(f->campoSenha, u"segredo"_s);
        ASSERT_TRUE(aguardar(servicos::store().setContaLocal(u"outra-conta"_s)));
        Q_EMIT sessao.mudou();
    }));
    EXPECT_TRUE(!aberto || aberto->campoSenha->text().isEmpty());
    EXPECT_FALSE(terminal->conectado());
    EXPECT_TRUE(apoio::girarAte([&] { return painel() == nullptr; }, 5'000));
}

// The form as a side panel: at the window's right edge, as high as the window, over a
// dimmed barrier whose tap answers false without connecting anything.
TEST_F(FormularioSshTela, TheSidePanelFormStandsAtTheRightEdgeAndItsBarrierCancels) {
    SessaoDaConta& sessao = servicos::sessaoDaConta();
    const std::shared_ptr<Terminal> terminal = servicos::terminais().de(u"lateral"_s);
    OpcoesDoFormularioSsh o;
    o.lateral = true;
    o.pre = Servidor{u"prod.exemplo"_s, u"ana"_s, 2222, QString(), QString()};
    std::optional<bool> resposta;
    auto rodar = [&]() -> QCoro::Task<> {
        QCoro::Task<bool> t = terminal_view::conectarSsh(&janela, terminal, o, sessao);
        resposta = co_await std::move(t);
    };
    QCoro::Task<> emCurso = rodar();
    ASSERT_TRUE(apoio::girarAte([&] { return painel() && painel()->findChild<FormularioSsh*>(); }, 10'000));
    largura::Painel* p = painel();
    EXPECT_TRUE(p->opcoes().lateral);
    ASSERT_TRUE(apoio::girarAte([&] { return !p->deslizando(); }, 5'000));
    EXPECT_EQ(p->moldura()->geometry(), QRect(1200 - 480, 0, 480, 800));
    EXPECT_EQ(p->findChild<FormularioSsh*>()->campoServidor->text(), u"prod.exemplo"_s);
    for (const QString& tom : {u"claro"_s, u"escuro"_s}) {
        tema::aplicar(tom == u"escuro" ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        apoio::girarAte([] { return false; }, 30);
        guardarParaVer(apoio::salvarCaptura(&janela, u"formulario-ssh-lateral-"_s + tom),
                       u"formulario-ssh-lateral-"_s + tom);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    QTest::mouseClick(p, Qt::LeftButton, {}, QPoint(300, 400));
    ASSERT_TRUE(apoio::girarAte([&] { return resposta.has_value(); }, 5'000));
    EXPECT_FALSE(*resposta);
    EXPECT_FALSE(terminal->conectado());
    EXPECT_EQ(painel(), nullptr);
}

// The picker of a real home's ~/.ssh, and what a person sees of the form and the picker.
TEST_F(FormularioSshTela, ThePickerOffersHostsAndKeys) {
    QTemporaryDir casa;
    QDir().mkpath(casa.filePath(u".ssh"_s));
    auto escrever = [&](const QString& nome, const QByteArray& bytes) {
        QFile f(casa.filePath(u".ssh/"_s + nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    escrever(u"config"_s, "Host web\n  HostName 192.0.2.7\n  User ana\n  IdentityFile ~/.ssh/id_web\n"
                          "Host banco-de-dados-da-empresa-com-um-nome-longo\n  HostName db.exemplo.com\n  Port 2222\n");
    escrever(u"id_web"_s, "-----BEGIN OPENSSH PRIVATE KEY-----\n");
    const QByteArray casaDoProcesso = qgetenv("HOME");
    qputenv("HOME", casa.path().toUtf8());
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        const QString tom = escuro ? u"escuro"_s : u"claro"_s;
        std::optional<std::optional<HostSsh>> escolha;
        auto rodar = [&]() -> QCoro::Task<> {
            QCoro::Task<std::optional<HostSsh>> t = terminal_view::escolherDoSsh(&janela);
            escolha = co_await std::move(t);
        };
        QCoro::Task<> emCurso = rodar();
        ASSERT_TRUE(apoio::girarAte([&] { return painel() != nullptr; }, 10'000));
        QList<QPushButton*> hosts = painel()->findChildren<QPushButton*>(u"host"_s);
        ASSERT_EQ(hosts.size(), 2);
        const QList<SeloLumora*> selos = painel()->findChildren<SeloLumora*>();
        ASSERT_EQ(selos.size(), 2);
        EXPECT_EQ(selos[0]->dados().rotulo, u"chave"_s);
        EXPECT_EQ(selos[1]->dados().rotulo, u"senha"_s);
        EXPECT_EQ(selos[1]->focusPolicy(), Qt::NoFocus) << "a badge without an action is no button";
        EXPECT_EQ(painel()->findChildren<QLabel*>(u"endereco"_s)[0]->text(), u"ana@192.0.2.7"_s);
        EXPECT_EQ(painel()->findChildren<QLabel*>(u"endereco"_s)[1]->text(), u"db.exemplo.com:2222"_s);
        EXPECT_EQ(painel()->findChildren<QPushButton*>(u"chave-solta"_s).size(), 1);
        apoio::girarAte([] { return false; }, 300);
        const QString captura = apoio::salvarCaptura(painel()->moldura(), u"escolher-do-ssh-"_s + tom);
        guardarParaVer(captura, u"escolher-do-ssh-"_s + tom);
        QTest::mouseClick(painel()->findChild<QPushButton*>(u"chave-solta"_s), Qt::LeftButton);
        ASSERT_TRUE(apoio::girarAte([&] { return escolha.has_value(); }, 5'000));
        ASSERT_TRUE(*escolha);
        EXPECT_TRUE((*escolha)->soAChave());
        EXPECT_EQ((*escolha)->arquivoDeIdentidade, casa.filePath(u".ssh/id_web"_s));

        // The form, wide (a dialog) and with a key and a message.
        OpcoesDoFormularioSsh o;
        o.exigirTeste = true;
        o.pre = Servidor{u"192.0.2.7"_s, u"ana"_s, 22, casa.filePath(u".ssh/id_web"_s)};
        auto f = formulario(o, u"guardada"_s);
        digitar(f->campoPorta, u"0"_s);
        QTest::mouseClick(f->botaoTestar, Qt::LeftButton);
        EXPECT_TRUE(f->findChild<QWidget*>(u"status"_s)->isVisible());
        f->resize(480, f->sizeHint().height());
        EXPECT_TRUE(apoio::cortados(f.get()).isEmpty()) << apoio::cortados(f.get()).join(u", "_s).toStdString();
        const QString doFormulario = apoio::salvarCaptura(f.get(), u"formulario-ssh-"_s + tom);
        guardarParaVer(doFormulario, u"formulario-ssh-"_s + tom);
        f->resize(360, f->sizeHint().height());
        const QString estreito = apoio::salvarCaptura(f.get(), u"formulario-ssh-estreito-"_s + tom);
        guardarParaVer(estreito, u"formulario-ssh-estreito-"_s + tom);
    }
    qputenv("HOME", casaDoProcesso);

    // Nothing in ~/.ssh: a notice, no panel.
    QTemporaryDir vazia;
    qputenv("HOME", vazia.path().toUtf8());
    EXPECT_EQ(aguardar(terminal_view::escolherDoSsh(&janela)), std::nullopt);
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"Não achei nada em ~/.ssh nesta máquina."_s});
    qputenv("HOME", casaDoProcesso);
}

} // namespace
