// The project chooser's "Nova conexão SSH": the SSH form connects a terminal to a real sshd
// on loopback, then the folder picked on that server (the picker starting at the user's home)
// becomes the current SSH project; a cancelled form or picker opens nothing.

#include "ui/projeto/projeto_painel.h"

#include "apoio/captura.h"
#include "apoio/sshd_local.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/base/assincrono.h"
#include "core/ssh/chaves_conhecidas.h"
#include "core/terminal/terminal.h"
#include "data/store.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/controles.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/pasta_remota/pasta_remota.h"
#include "ui/terminal_view/formulario_ssh.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;
using apoio::girarAte;

namespace {

// Copies a capture into a fixed folder. QFile::copy does not write over an existing file, so the
// old one is removed first. The results are ignored, so a failed copy does not fail the test.
void guardarParaVer(const QString& captura, const QString& nome) {
    const QString destino = u"/tmp/shots/v83/"_s + nome + u".png"_s;
    QDir().mkpath(u"/tmp/shots/v83"_s);
    QFile::remove(destino);
    QFile::copy(captura, destino);
}

// Runs the chooser against an SSH server on loopback, through a real window. A test opens the
// chooser with abrirFormulario, drives the form with keys and clicks, and then finds the folder
// panels with painel(). The end of the whole choice is seen in the flag given to abrirFormulario.
class ProjetoSeletorSsh : public ::testing::Test {
protected:
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        partes_da_raiz::refazerChavesConhecidas();
        // Tests read an empty atual() as "nothing was opened", so no project may be left from
        // before.
        servicos::projetos().esquecerTudo();
        tema::aplicar(tema::Modo::claro, 1.0);
        // The server must be up before its port and user are asked for below. A failure here skips
        // the test body, but TearDown still runs.
        ASSERT_TRUE(sshd.iniciar());
        // Stores the key for this host, port and user. The test types only those three into the
        // form, so the login relies on this entry.
        ASSERT_TRUE(aguardar(servicos::store().writeSshKeyPath(u"127.0.0.1"_s, sshd.porta(), sshd.usuario(),
                                                               sshd.chaveAutorizada())));
        janela.resize(1200, 800);
        ancora = new QPushButton(u"Projeto"_s, &janela);
        janela.show();
    }
    void TearDown() override {
        // The terminals close while the server still runs, since sshd is a member and is destroyed
        // only after TearDown.
        aguardar(servicos::terminais().fecharTodos());
        servicos::projetos().esquecerTudo();
        partes_da_raiz::refazerChavesConhecidas();
        AvisoNoTopo::esconderAvisos();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    // Opens the chooser and presses "Nova conexão SSH"; the form of the SSH connection opens.
    terminal_view::FormularioSsh* abrirFormulario(bool& fim) {
        // Reset here because a test passes the same flag for several openings.
        fim = false;
        // The coroutine lambda captures nothing and takes pointers as parameters: parameters are
        // kept in the coroutine's frame, while captures would die with the lambda when this method
        // returns. The flag itself belongs to the caller and must live until the choice ends.
        auto escolher = [](QWidget* a, bool* fim) -> QCoro::Task<> {
            co_await projeto_painel::escolherProjeto(a);
            *fim = true;
        };
        // Started without being awaited, because it ends only when the choice is made or
        // cancelled, which the test does later.
        assincrono::soltar(escolher(ancora, &fim), u"[teste] "_s);
        EXPECT_TRUE(girarAte([&] { return largura::dropdownAberto(&janela) != nullptr; }, 10'000));
        auto* linha = largura::dropdownAberto(&janela)->findChild<Tocavel*>(u"nova-conexao-ssh"_s);
        EXPECT_TRUE(linha);
        // ASSERT macros need a void function, so the failure is recorded above and null is
        // returned for the caller to assert on.
        if (!linha) return nullptr;
        linha->tocar();
        terminal_view::FormularioSsh* f = nullptr;
        // The condition also stores the form it finds; one that exists but is not yet visible
        // keeps the wait going.
        EXPECT_TRUE(girarAte([&] { return (f = janela.findChild<terminal_view::FormularioSsh*>()) && f->isVisible(); },
                             10'000));
        return f;
    }
    // Looks the open panel up at each call, since it changes as panels open and close. The waits
    // treat null as "none open yet" and test it before use.
    largura::Painel* painel() { return largura::painelAberto(&janela); }
    apoio::SshdLocal sshd;
    QWidget janela;
    QPushButton* ancora = nullptr;
};

// A local project of this computer chosen in the chooser: its folder is looked at first, and
// one that is gone, or cannot be reached (a loop of links), stays closed with its notice.
TEST(ProjetoSeletorLocal, AFolderThatIsGoneOrCannotBeReachedStaysClosedWithItsNotice) {
    // This test uses no fixture, so it clears the shared projects, notices and theme itself, at
    // the start and again at the end.
    apoio::abrirStoreDeTeste();
    servicos::projetos().esquecerTudo();
    AvisoNoTopo::esconderAvisos();
    tema::aplicar(tema::Modo::claro, 1.0);
    QWidget janela;
    janela.resize(1200, 800);
    auto* ancora = new QPushButton(u"Projeto"_s, &janela);
    janela.show();
    QTemporaryDir pasta;
    const QString raiz = QFileInfo(pasta.path()).canonicalFilePath();
    ASSERT_TRUE(QDir(raiz).mkpath(u"presente"_s));
    // The link points at itself, so its entry exists in the folder but can never be resolved. That
    // gives an access error, which is not the same as a plain missing folder.
    ASSERT_TRUE(QFile::link(raiz + u"/laco"_s, raiz + u"/laco"_s));
    for (const QString& nome : {u"sumiu"_s, u"laco"_s, u"presente"_s}) {
        Projeto p;
        p.nome = nome;
        p.caminho = raiz + u'/' + nome;
        p.onde = u"local"_s;
        // Registers without making any of them current, so atual() stays empty until a row is
        // tapped.
        aguardar(servicos::projetos().registrarSemAbrir(p));
    }
    // The folder of "sumiu" is there when the list is drawn and gone when its row is tapped
    // (a folder the check already found missing is not opened by a tap at all).
    auto escolher = [&](const QString& nome) {
        // Made again at each call, because the previous round removed it before tapping.
        if (nome == u"sumiu") ASSERT_TRUE(QDir(raiz).mkpath(nome));
        bool fim = false;
        auto rodar = [](QWidget* a, bool* fim) -> QCoro::Task<> {
            co_await projeto_painel::escolherProjeto(a);
            *fim = true;
        };
        assincrono::soltar(rodar(ancora, &fim), u"[teste] "_s);
        ASSERT_TRUE(girarAte([&] { return largura::dropdownAberto(&janela) != nullptr; }, 10'000));
        auto* linha = largura::dropdownAberto(&janela)->findChild<Tocavel*>(u"projeto-"_s + nome);
        ASSERT_TRUE(linha) << nome.toStdString();
        if (nome == u"sumiu") ASSERT_TRUE(QDir(raiz + u'/' + nome).removeRecursively());
        linha->tocar();
        // Waits for the whole choice to end, so atual() is final when the caller checks it.
        ASSERT_TRUE(girarAte([&] { return fim; }, 10'000));
    };
    const struct {
        QString nome;
        QString aviso;
    } casos[] = {
        {u"sumiu"_s, u"Pasta não encontrada"_s},
        {u"laco"_s, u"Não foi possível acessar a pasta."_s},
    };
    for (const auto& caso : casos)
        for (const bool escuro : {false, true}) {
            SCOPED_TRACE(caso.nome.toStdString() + (escuro ? " dark" : " light"));
            tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
            // Clears the notice of the round before; otherwise the same text, left over from the
            // light theme, could satisfy the dark round.
            AvisoNoTopo::esconderAvisos();
            escolher(caso.nome);
            EXPECT_FALSE(servicos::projetos().atual());
            EXPECT_TRUE(girarAte([&] { return AvisoNoTopo::avisosVisiveis().contains(caso.aviso); }, 5'000))
                << AvisoNoTopo::avisosVisiveis().join(u" | "_s).toStdString();
            girarAte([] { return false; }, 300);
            const QString captura = u"seletor-pasta-"_s + caso.nome + (escuro ? u"-escuro"_s : u"-claro"_s);
            guardarParaVer(apoio::salvarCaptura(janela.window(), captura), captura);
        }
    tema::aplicar(tema::Modo::claro, 1.0);
    AvisoNoTopo::esconderAvisos();
    // The folder that opens goes last: once it is current, the checks above for an empty atual()
    // would fail.
    escolher(u"presente"_s);
    ASSERT_TRUE(servicos::projetos().atual());
    EXPECT_EQ(servicos::projetos().atual()->nome, u"presente"_s);
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().isEmpty())
        << AvisoNoTopo::avisosVisiveis().join(u" | "_s).toStdString();
    servicos::projetos().esquecerTudo();
    AvisoNoTopo::esconderAvisos();
}

// The chooser's rows never lie over each other: anchored at something as tall as the window
// (no room above or below it), in a normal and a maximised window, the chooser takes a place
// that holds all its rows; anchored at a button low in the window it opens above it, whole.
TEST(ProjetoSeletorLocal, TheChooserHoldsAllItsRowsWhereverItsAnchorIs) {
    apoio::abrirStoreDeTeste();
    servicos::projetos().esquecerTudo();
    QTemporaryDir pasta;
    for (const QString& nome : {u"site"_s, u"api"_s, u"painel"_s}) {
        Projeto p;
        p.nome = nome;
        p.caminho = pasta.path() + u'/' + nome;
        p.onde = u"local"_s;
        servicos::projetos().registrar(p);
    }
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        for (const QSize tamanho : {QSize(1100, 720), QSize(1920, 1040)}) {
            for (const bool telaInteira : {true, false}) {
                SCOPED_TRACE(std::to_string(tamanho.width()) +
                             (telaInteira ? " whole screen" : " low button") + (escuro ? " dark" : " light"));
                QWidget janela;
                janela.resize(tamanho);
                auto* ancora = new QPushButton(u"Escolher pasta"_s, &janela);
                // In the 720 high window the tall anchor covers y 150 down to the bottom edge, at
                // full width. The low button starts at 500 and ends at 532, which leaves 188 below
                // it.
                if (telaInteira)
                    ancora->setGeometry(0, 150, tamanho.width(), tamanho.height() - 150);
                else
                    ancora->setGeometry(400, tamanho.height() - 220, 140, 32);
                janela.show();
                auto escolher = [](QWidget* a) -> QCoro::Task<> {
                    co_await projeto_painel::escolherProjeto(a);
                };
                assincrono::soltar(escolher(ancora), u"[teste] "_s);
                ASSERT_TRUE(girarAte([&] { return largura::dropdownAberto(&janela) != nullptr; }, 10'000));
                girarAte([] { return false; }, 250);
                QWidget* corpo =
                    largura::dropdownAberto(&janela)->findChild<QWidget*>(u"seletor-de-projeto"_s);
                ASSERT_TRUE(corpo);
                EXPECT_GE(corpo->height(), corpo->minimumSizeHint().height()) << "squeezed";
                // Direct children only: a nested Tocavel would lie inside its own row, and
                // geometry() is relative to the parent, so only siblings can be compared.
                QList<Tocavel*> linhas = corpo->findChildren<Tocavel*>(QString(), Qt::FindDirectChildrenOnly);
                ASSERT_GE(linhas.size(), 6);
                for (Tocavel* a : linhas)
                    for (Tocavel* b : linhas)
                        if (a != b)
                            EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                                << a->objectName().toStdString() << " over " << b->objectName().toStdString();
                // Brings the body into window coordinates, the same ones as the geometry of the
                // anchor, which is a direct child of janela.
                const QRect naJanela(corpo->mapTo(&janela, QPoint(0, 0)), corpo->size());
                EXPECT_TRUE(janela.rect().contains(naJanela));
                if (!telaInteira)
                    EXPECT_LE(naJanela.bottom(), ancora->geometry().top()) << "above the low button";
                const QString nome = u"seletor-de-projeto-ancora-"_s +
                                     (telaInteira ? u"tela-"_s : u"botao-"_s) +
                                     QString::number(tamanho.width()) + (escuro ? u"-escuro"_s : u"-claro"_s);
                guardarParaVer(apoio::salvarCaptura(&janela, nome), nome);
                largura::dropdownAberto(&janela)->fechar();
                // The chooser must be closed before janela, and the anchor inside it, are
                // destroyed at the end of this round.
                ASSERT_TRUE(girarAte([&] { return largura::dropdownAberto(&janela) == nullptr; }, 10'000));
            }
        }
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    servicos::projetos().esquecerTudo();
}

TEST_F(ProjetoSeletorSsh, ANewSshConnectionOpensTheFolderPickedOnThatServer) {
    // The server is this same computer, so a folder made here can be browsed through SSH under the
    // same path.
    QTemporaryDir pasta;
    const QString raiz = QFileInfo(pasta.path()).canonicalFilePath();
    ASSERT_TRUE(QDir(raiz).mkpath(u"loja/src"_s));
    // The chooser's rows, light and dark.
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        auto escolher = [](QWidget* a) -> QCoro::Task<> { co_await projeto_painel::escolherProjeto(a); };
        assincrono::soltar(escolher(ancora), u"[teste] "_s);
        ASSERT_TRUE(girarAte([&] { return largura::dropdownAberto(&janela) != nullptr; }, 10'000));
        girarAte([] { return false; }, 300);
        QWidget* corpo = largura::dropdownAberto(&janela)->findChild<QWidget*>(u"seletor-de-projeto"_s);
        ASSERT_TRUE(corpo);
        EXPECT_TRUE(apoio::cortados(corpo).isEmpty()) << apoio::cortados(corpo).join(u", "_s).toStdString();
        const QString nome = u"seletor-de-projeto-"_s + (escuro ? u"escuro"_s : u"claro"_s);
        guardarParaVer(apoio::salvarCaptura(corpo, nome), nome);
        largura::dropdownAberto(&janela)->fechar();
        ASSERT_TRUE(girarAte([&] { return largura::dropdownAberto(&janela) == nullptr; }, 10'000));
    }
    tema::aplicar(tema::Modo::claro, 1.0);

    // A cancelled form opens nothing.
    bool fim = false;
    terminal_view::FormularioSsh* f = abrirFormulario(fim);
    ASSERT_TRUE(f);
    QTest::mouseClick(f->botaoCancelar, Qt::LeftButton);
    ASSERT_TRUE(girarAte([&] { return fim; }, 10'000));
    EXPECT_FALSE(servicos::projetos().atual());

    // Connected: the folder is asked in a panel that offers the user's home; cancelling it
    // opens nothing; its button picks the folder on the server itself.
    for (const bool abrir : {false, true}) {
        // The cancelled round comes first, while no project is current; the second round leaves
        // one open for the checks at the end.
        f = abrirFormulario(fim);
        ASSERT_TRUE(f);
        QTest::keyClicks(f->campoServidor, u"127.0.0.1"_s);
        // Selects what the port field already holds, so the typed digits replace it instead of
        // being added to it.
        f->campoPorta->selectAll();
        QTest::keyClicks(f->campoPorta, QString::number(sshd.porta()));
        QTest::keyClicks(f->campoUsuario, sshd.usuario());
        QTest::mouseClick(f->botaoConectar, Qt::LeftButton);
        QLineEdit* caminho = nullptr;
        // This wait covers the whole SSH login, hence the longer limit. The order of the condition
        // keeps findChild from being called while no panel is open.
        ASSERT_TRUE(girarAte(
            [&] { return painel() && (caminho = painel()->findChild<QLineEdit*>(u"caminho-da-pasta"_s)); },
            30'000));
        EXPECT_EQ(caminho->text(), u"/home/"_s + sshd.usuario());
        EXPECT_EQ(painel()->findChild<QLabel*>(u"titulo"_s)->text(),
                  u"Abrir projeto em "_s + sshd.usuario() + u"@127.0.0.1"_s);
        EXPECT_TRUE(servicos::terminais().de()->conectado());
        if (!abrir) {
            const QString captura = apoio::salvarCaptura(painel(), u"seletor-ssh-caminho-claro"_s);
            guardarParaVer(captura, u"seletor-ssh-caminho-claro"_s);
            EXPECT_TRUE(apoio::cortados(painel()).isEmpty())
                << apoio::cortados(painel()).join(u", "_s).toStdString();
            QTest::mouseClick(painel()->findChild<QPushButton*>(u"cancelar"_s), Qt::LeftButton);
            ASSERT_TRUE(girarAte([&] { return fim; }, 10'000));
            EXPECT_FALSE(servicos::projetos().atual());
            continue;
        }
        // The folder is picked on the server, starting at the typed path.
        caminho->setText(raiz);
        // Kept because painel() will soon return the server browser; comparing against this
        // pointer tells the two panels apart and shows later that the first one came back.
        largura::Painel* doCaminho = painel();
        painel()->findChild<QToolButton*>(u"procurar-no-servidor"_s)->click();
        pasta_remota::NavegadorRemoto* navegador = nullptr;
        // All three must hold: a different panel, a browser inside it, and its loading finished.
        // Reading aqui() or the list earlier could see an unfinished state.
        ASSERT_TRUE(girarAte(
            [&] {
                return painel() && painel() != doCaminho &&
                       (navegador = painel()->findChild<pasta_remota::NavegadorRemoto*>()) &&
                       !navegador->carregando();
            },
            30'000));
        EXPECT_EQ(navegador->aqui(), raiz);
        EXPECT_EQ(navegador->findChild<QLabel*>(u"titulo"_s)->text(), u"Pasta em 127.0.0.1"_s);
        const QList<QListWidgetItem*> loja = navegador->lista()->findItems(u"loja"_s, Qt::MatchExactly);
        ASSERT_EQ(loja.size(), 1);
        // Item views take mouse events on their viewport, and visualItemRect gives coordinates in
        // it.
        QTest::mouseClick(navegador->lista()->viewport(), Qt::LeftButton, {},
                          navegador->lista()->visualItemRect(loja.first()).center());
        // One click enters the folder. Both parts are checked, since the path and the end of
        // loading need not change together.
        ASSERT_TRUE(girarAte([&] { return !navegador->carregando() && navegador->aqui() == raiz + u"/loja"_s; }, 20'000));
        QTest::mouseClick(navegador->botaoUsar(), Qt::LeftButton);
        ASSERT_TRUE(
            girarAte([&] { return painel() == doCaminho && caminho->text() == raiz + u"/loja"_s; }, 10'000));
        EXPECT_FALSE(fim) << "the project opens only with Abrir";
        // A trailing slash still names the project after its folder.
        caminho->setText(u"  "_s + raiz + u"/loja/ "_s);
        QTest::mouseClick(doCaminho->findChild<QPushButton*>(u"abrir"_s), Qt::LeftButton);
        ASSERT_TRUE(girarAte([&] { return fim; }, 10'000));
    }
    const std::optional<Projeto> atual = servicos::projetos().atual();
    ASSERT_TRUE(atual);
    EXPECT_EQ(atual->nome, u"loja"_s);
    EXPECT_EQ(atual->caminho, raiz + u"/loja/"_s);
    EXPECT_EQ(atual->onde, u"ssh"_s);
    EXPECT_EQ(atual->host, u"127.0.0.1"_s);
    EXPECT_EQ(atual->porta, sshd.porta());
    EXPECT_EQ(atual->usuario, sshd.usuario());
    EXPECT_EQ(atual->dono, QSysInfo::machineHostName());
}

} // namespace
