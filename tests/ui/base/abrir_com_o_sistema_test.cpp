// Every place that opens something "with the system" (a page in the browser, a file in its
// default application, a folder in the file manager) goes through the one desktop opener, which
// starts xdg-open with the kernel's runner. A stand-in xdg-open first on PATH records what it got
// and keeps running; while a connection to a real sshd on loopback is open, it holds no
// descriptor but 0, 1 and 2: neither libssh's socket nor any other of this program's.

#include "apoio/abridor_de_teste.h"
#include "apoio/executor_de_teste.h"
#include "apoio/janela_de_teste.h"
#include "apoio/permissoes_de_teste.h"
#include "apoio/raiz_nova.h"
#include "apoio/sshd_local.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/atualizacoes/updater.h"
#include "core/conta/login_social.h"
#include "core/documentos/previa.h"
#include "core/ferramentas/ferramentas.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/projeto.h"
#include "core/ssh/chaves_conhecidas.h"
#include "core/ssh/cliente_ssh.h"
#include "core/terminal/terminal.h"
#include "ia_local/catalogo.h"
#include "plataforma/abrir_externo.h"
#include "ui/ajustes/worktrees_page.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tela_no_layout.h"
#include "ui/conta/pagina_legal.h"
#include "ui/conta/provider_page.h"
#include "ui/ia_local/dialogo_de_licenca.h"
#include "ui/mensagem/links_da_conversa.h"
#include "ui/navegacao/lumora_rail.h"
#include "ui/navegacao/menu_arquivo_desktop.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>

using namespace Qt::StringLiterals;

namespace {

// An unreadable file and an empty one both come back as empty bytes. The /proc reads below lean on
// this: for a process already gone they get nothing, and the comparison simply fails.
QByteArray lido(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What the stand-in xdg-open of one opening saw: its process, the argument, its descriptors.
struct Aberto {
    // Stays 0 when the first line of the record is no number, which proximoAberto takes as no
    // opening.
    qint64 pid = 0;
    QString argumento;
    QStringList descritores;
};

class AbrirComOSistema : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(programas.isValid() && pasta.isValid());
        caminhoAntes = qgetenv("PATH");
        // Put in front of the old value, not in its place: the script still has to find mv and
        // sleep in the directories that follow.
        qputenv("PATH", QFile::encodeName(programas.path()) + ':' + caminhoAntes);
        // The script runs in another process and learns from this variable where to leave its
        // record.
        qputenv("LUMORA_TESTE_ABERTO", QFile::encodeName(pasta.filePath(u"aberto"_s)));
        // It writes its pid and its argument, then becomes a program that waits, descriptors and all.
        QFile falso(programas.filePath(u"xdg-open"_s));
        ASSERT_TRUE(falso.open(QIODevice::WriteOnly));
        // The record is written under a .tmp name and then renamed, so a reader that sees the
        // final name finds both lines complete. The exec keeps the process id, so the $$ written
        // before it is also the id of the sleep that the test inspects. The 120 seconds bound its
        // life should nobody kill it.
        falso.write("#!/bin/sh\n"
                    "printf '%s\\n%s\\n' \"$$\" \"$1\" > \"$LUMORA_TESTE_ABERTO.tmp\"\n"
                    "mv \"$LUMORA_TESTE_ABERTO.tmp\" \"$LUMORA_TESTE_ABERTO\"\n"
                    "exec sleep 120\n");
        // Closing flushes the script and must come before it is started: Linux refuses to execute
        // a file that is still open for writing.
        falso.close();
        ASSERT_TRUE(falso.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        apoio::abrirPeloDesktop();

        apoio::abrirStoreDeTeste();
        apoio::raizNova();
        apoio::refazerTelasNoLayout();
        apoio::reiniciarPermissoes();
        objetosDaRaiz().refazerProjetosParaTeste();
        apoio::reiniciarExecutorDeTeste();
        partes_da_raiz::refazerChavesConhecidas();
        // Both permissions are awaited, so they are settled before the test body connects or opens
        // anything.
        apoio::aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalSsh, Permissao::permitir));
        apoio::aguardar(servicos::permissoes().definir(Zona{}, Capacidade::aplicativos, Permissao::permitir));
        janela = std::make_unique<QWidget>();
        janela->resize(700, 500);
        janela->show();
    }
    void TearDown() override {
        // Only ids above 0 get into this list. That matters to kill, where 0 or a negative number
        // addresses a whole group of processes.
        for (qint64 pid : std::as_const(abertos))
            ::kill(pid_t(pid), SIGKILL);
        // The window goes first, with its children, and the flush after it carries out the
        // deleteLater calls still pending, so that no such widget outlives the services rebuilt
        // below.
        janela.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        apoio::aguardar(servicos::terminais().fecharTodos());
        partes_da_raiz::refazerChavesConhecidas();
        apoio::reiniciarExecutorDeTeste();
        objetosDaRaiz().refazerProjetosParaTeste();
        apoio::reiniciarPermissoes();
        apoio::refazerTelasNoLayout();
        apoio::raizNova();
        apoio::abrirPeloDesktop();
        qputenv("PATH", caminhoAntes);
        qunsetenv("LUMORA_TESTE_ABERTO");
    }

    // The stand-in's record of the next opening, once it waits as "sleep" (its own script
    // closed by the exec); none when nothing was opened.
    std::optional<Aberto> proximoAberto() {
        const QString arquivo = pasta.filePath(u"aberto"_s);
        if (!apoio::girarAte([&] { return QFile::exists(arquivo); }, 20'000)) return std::nullopt;
        // A record of 4321, newline, /tmp/a, newline splits into the id, the argument and an empty
        // tail. value() gives an empty array for a missing line, so a short record ends as id 0
        // instead of reading out of range.
        const QList<QByteArray> linhas = lido(arquivo).split('\n');
        // Removed as soon as it is read, or the next call would find this file and take it for the
        // next opening.
        QFile::remove(arquivo);
        Aberto a;
        a.pid = linhas.value(0).toLongLong();
        a.argumento = QString::fromUtf8(linhas.value(1));
        if (a.pid <= 0) return std::nullopt;
        // Noted before the wait below, so that TearDown kills the process even when it is never
        // seen asleep.
        abertos << a.pid;
        const QString proc = u"/proc/%1"_s.arg(a.pid);
        // Asleep in its wait, not only exec'd: "sleep" opens its locale files as it starts, and a
        // listing read then would count them as ours.
        const auto dormindo = [&] {
            if (lido(proc + u"/comm"_s).trimmed() != "sleep") return false;
            // The first field is the number of the system call the process is blocked in. For a
            // process on the processor the kernel writes the word "running" instead, which matches
            // neither number, so the wait goes on.
            const QByteArray chamada = lido(proc + u"/syscall"_s).split(' ').value(0);
            return chamada == "230" || chamada == "35"; // clock_nanosleep, nanosleep (x86-64)
        };
        if (!apoio::girarAte(dormindo, 20'000)) return std::nullopt;
        a.descritores = QDir(proc + u"/fd"_s).entryList(QDir::NoDotAndDotDot | QDir::AllEntries, QDir::Name);
        return a;
    }

    // Only this directory goes on PATH; the record and the project's files live in pasta, apart
    // from it.
    QTemporaryDir programas;
    QTemporaryDir pasta;
    QByteArray caminhoAntes;
    QList<qint64> abertos;
    std::unique_ptr<QWidget> janela;
    apoio::SshdLocal sshd;
};

// Callbacks that do nothing: the rail is built here just to run one admin action, with no
// navigation behind it.
ChamadasDoTrilho semChamadas() {
    ChamadasDoTrilho c;
    c.aoInicio = c.aoBiblioteca = c.aoTarefas = c.aoConexoes = c.aoPersonalizar = c.aoMensagens =
        c.aoIaLocal = c.aoAjustes = [] {};
    return c;
}

// Presses a button of the dialog of type D as soon as it shows.
template <typename D> void apertarQuandoAbrir(const QString& botao) {
    // Queued, not run: the timer fires on a later turn of the event loop, so this has to be called
    // before whatever opens the dialog. It looks once; if no D is visible at that turn, nothing is
    // pressed.
    QTimer::singleShot(0, [botao] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<D*>(w); d && d->isVisible())
                if (auto* b = d->template findChild<QPushButton*>(botao)) b->click();
    });
}

} // namespace

// The sites run one after another beside a single connection. Each one's record is read before the
// next site starts, so an argument cannot be credited to the wrong site.
TEST_F(AbrirComOSistema, EverySiteOpensThroughTheRunnerWithOnlyTheStandardDescriptors) {
    // A connection to a real server stays open all along; its socket is close-on-exec.
    ASSERT_TRUE(sshd.iniciar());
    const auto t = servicos::terminais().de(u"aberta"_s);
    apoio::aguardar(
        t->conectar(Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()}));
    ASSERT_TRUE(t->conectado());
    const int soquete = ssh_get_fd(t->clienteSsh()->sessao);
    // Without this guard a failed lookup would pass the next check: fcntl on descriptor -1 returns
    // -1, whose bits are all set, FD_CLOEXEC among them.
    ASSERT_GE(soquete, 0);
    EXPECT_TRUE(::fcntl(soquete, F_GETFD) & FD_CLOEXEC)
        << "libssh's socket would reach every program started";

    // The file menus get this path as it stands, while the project's path below is canonical. The
    // two differ where the temporary directory sits behind a symbolic link, so each expected
    // argument is built from the path its site was given.
    const QString documento = pasta.filePath(u"projeto/notas.pdf"_s);
    ASSERT_TRUE(QDir().mkpath(pasta.filePath(u"projeto"_s)));
    {
        QFile f(documento);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4");
    }
    Projeto projeto;
    projeto.nome = u"projeto"_s;
    // canonicalFilePath gives an empty string for a path that does not exist, so the folder has to
    // be made before this.
    projeto.caminho = QFileInfo(pasta.filePath(u"projeto"_s)).canonicalFilePath();
    // The .invalid domain is reserved and never resolves, so the address leads to no real site.
    const QString web = u"https://exemplo.invalid/pagina"_s;

    // One row for each way of opening: a name for the failure message, the action, and the exact
    // argument xdg-open must get. Files and folders are expected as plain paths, with no file:
    // scheme. Actions capture this function's locals by reference, which holds because they run in
    // the loop below, within the same scope.
    const struct {
        const char* nome;
        std::function<void()> abrir;
        QString esperado;
    } sitios[] = {
        {"the desktop opener", [&] { abrir_externo::abrir(QUrl(web)); }, web},
        {"the model's abrir_no_aparelho",
         [&] {
             // The call names the file relative to the project, so the options must carry the
             // project; the expected argument is projeto.caminho with /notas.pdf joined to it.
             OpcoesDaChamada o;
             o.projeto = projeto;
             const Acao a = apoio::aguardar(apoio::executorDeTeste().executar(
                 Zona{}, u"abrir_no_aparelho"_s, Json{{"alvo", "notas.pdf"}}, u"c1"_s, o));
             EXPECT_TRUE(a.ok) << a.saida.toStdString();
         },
         projeto.caminho + u"/notas.pdf"_s},
        {"a preview in the default browser", [&] { Previa::abridor()(QString(), {}, QUrl(web)); }, web},
        {"a link of the conversation",
         [&] {
             // Queued before the call, since the dialog it presses in comes up while that call is
             // being awaited.
             apertarQuandoAbrir<DialogoDoLink>(u"link-acoes-abrir"_s);
             apoio::aguardar(
                 links_da_conversa::abrirLinkDaConversa(janela.get(), web, std::nullopt, QString()));
         },
         web},
        {"the update's page",
         [&] {
             servicos::updater().abrirNoNavegador = nullptr;
             apoio::aguardar(servicos::updater().abrirPaginaDaVersao());
         },
         Updater::paginaDeDownload().toString(QUrl::FullyEncoded)},
        {"the social sign-in", [&] { LoginSocial::abrirNavegador()(QUrl(web)); }, web},
        {"a work area's folder",
         [&] {
             // The page is destroyed when this lambda returns, before the record is read, so the
             // opening must not depend on it staying alive.
             WorktreesPage pagina(janela.get());
             pagina.abrirPasta(projeto.caminho);
         },
         projeto.caminho},
        {"the legal pages", [&] { pagina_legal::abridor()(QUrl(web)); }, web},
        {"a provider's page", [&] { ProviderPage::abridorDeEnderecos()(QUrl(web)); }, web},
        {"a model's licence",
         [&] {
             ModeloParaBaixar m;
             m.nome = u"Modelo"_s;
             m.licenca = u"mit"_s;
             m.licencaUrl = web;
             DialogoDeLicenca dialogo(m, janela.get());
             auto* ler = dialogo.findChild<QPushButton*>(u"ia-local-ler-licenca"_s);
             // A fatal failure here returns from the lambda alone. The loop goes on, waits for a
             // record that never comes and reports this site as not opened.
             ASSERT_TRUE(ler);
             ler->click();
         },
         web},
        {"an admin page of the rail",
         [&] {
             AppState& e = AppState::instance();
             LumoraRail trilho(DestinoDoTrilho::inicio, false, semChamadas(), e.sessaoDaConta(),
                               e.provedores(), janela.get());
             apoio::aguardar(
                 trilho.executarAcaoAdmin(AcaoDoMenuAdmin{u"Painel"_s, QString(), QString(), {}, web}));
         },
         web},
        {"a file's menu: open",
         [&] {
             QMenu* menu = menu_arquivo_desktop::menuArquivoDesktop(
                 janela.get(), janela->mapToGlobal(QPoint(20, 20)), u"notas.pdf"_s,
                 [documento]() -> QCoro::Task<QString> { co_return documento; });
             // trigger() runs the action without a mouse. The path comes from a coroutine, so the
             // opening may finish only while proximoAberto turns the event loop.
             menu->findChild<QAction*>(u"arquivo-abrir"_s)->trigger();
         },
         documento},
        {"a file's menu: show in its folder",
         [&] {
             QMenu* menu = menu_arquivo_desktop::menuArquivoDesktop(
                 janela.get(), janela->mapToGlobal(QPoint(20, 20)), u"notas.pdf"_s,
                 [documento]() -> QCoro::Task<QString> { co_return documento; });
             // The folder itself is handed over, not the file: for projeto/notas.pdf the argument
             // ends in projeto.
             menu->findChild<QAction*>(u"arquivo-mostrar"_s)->trigger();
         },
         QFileInfo(documento).absolutePath()},
    };
    for (const auto& s : sitios) {
        SCOPED_TRACE(s.nome);
        s.abrir();
        const std::optional<Aberto> a = proximoAberto();
        if (!a) {
            // Not fatal, so one site that opens nothing does not hide the results of those after
            // it.
            ADD_FAILURE() << "nothing was opened";
            continue;
        }
        EXPECT_EQ(a->argumento, s.esperado);
        EXPECT_EQ(a->descritores, (QStringList{u"0"_s, u"1"_s, u"2"_s}));
    }
    // Had the connection dropped on the way, the later sites would have been checked without it.
    EXPECT_TRUE(t->conectado());
}
