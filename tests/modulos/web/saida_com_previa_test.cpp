// Quitting with a preview open, end to end: a second process of this test program runs the
// real start-up and main window on a fresh home with a project, opens the project's page with
// "Abrir no Lumora" from the project panel the way a person does, and quits with Ctrl+Q. This
// process checks, on a private X server, that the program ended by itself with code 0, and that no process it
// started (the web engine's helpers) and no port it listened on is left behind. As root, the engine's start
// must not end the program either: the second process gets no engine switches at all.

#include "apoio/servidor_x.h"
#include "apoio/tarefa.h"
#include "data/store.h"
#include "main/inicio.h"
#include "main/modos.h"
#include "ui/arquivos/previa_page.h"
#include "ui/base/controles.h"
#include "ui/base/largura.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/chat/chat_page.h"
#include "ui/chat/tela_vazia.h"
#include "ui/projeto/projeto_painel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QListView>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Real time, only to catch a hang: the engine's first start is slow under the sanitizers.
constexpr int kEspera = 120'000;
constexpr char kVariavelDaCasa[] = "LUMORA_SAIDA_CASA";
constexpr char kVariavelDoProjeto[] = "LUMORA_SAIDA_PROJETO";
constexpr char kPronta[] = "[saida-com-previa] prévia aberta";
constexpr char kLacoTerminou[] = "[saida-com-previa] o laço terminou";

template <typename W> W* visivel(const QString& nome = {}) {
    for (QWidget* topo : QApplication::topLevelWidgets()) {
        if (!topo->isVisible()) continue;
        for (W* w : topo->findChildren<W*>(nome))
            if (w->isVisible()) return w;
    }
    return nullptr;
}

// The processes below `pid`, children first found through the kernel's lists.
QList<qint64> descendentes(qint64 pid) {
    QList<qint64> todos;
    QList<qint64> fila{pid};
    while (!fila.isEmpty()) {
        const qint64 atual = fila.takeFirst();
        QDirIterator tarefas(u"/proc/%1/task"_s.arg(atual), QDir::Dirs | QDir::NoDotAndDotDot);
        while (tarefas.hasNext()) {
            QFile f(tarefas.next() + u"/children"_s);
            if (!f.open(QIODevice::ReadOnly)) continue;
            for (const QByteArray& p : f.readAll().split(' ')) {
                bool ok = false;
                const qint64 filho = p.trimmed().toLongLong(&ok);
                if (ok && !todos.contains(filho)) {
                    todos << filho;
                    fila << filho;
                }
            }
        }
    }
    return todos;
}

// The socket inodes a process holds.
QSet<QString> soquetesDe(qint64 pid) {
    QSet<QString> inodes;
    QDirIterator fds(u"/proc/%1/fd"_s.arg(pid), QDir::System | QDir::NoDotAndDotDot);
    static const QRegularExpression soquete(u"^socket:\\[(\\d+)\\]$"_s);
    while (fds.hasNext()) {
        const QString alvo = QFile::symLinkTarget(fds.next());
        const QString nome = QFileInfo(alvo).fileName();
        const auto m = soquete.match(nome.isEmpty() ? alvo : nome);
        if (m.hasMatch()) inodes << m.captured(1);
    }
    // symLinkTarget resolves against the folder for a socket: read the links themselves.
    QDir pasta(u"/proc/%1/fd"_s.arg(pid));
    for (const QString& fd : pasta.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        const QByteArray destino = QFile::encodeName(pasta.filePath(fd));
        char buf[128] = {};
        const ssize_t n = ::readlink(destino.constData(), buf, sizeof(buf) - 1);
        if (n <= 0) continue;
        const auto m = soquete.match(QString::fromLatin1(buf, n));
        if (m.hasMatch()) inodes << m.captured(1);
    }
    return inodes;
}

// The TCP ports in LISTEN state, with the inode of the socket on each.
QList<std::pair<quint16, QString>> portasOuvindo(const QString& tabela) {
    QList<std::pair<quint16, QString>> portas;
    for (const QString& nome : {tabela + u"/tcp"_s, tabela + u"/tcp6"_s}) {
        QFile f(nome);
        if (!f.open(QIODevice::ReadOnly)) continue;
        f.readLine();
        while (!f.atEnd()) {
            const QStringList c = QString::fromLatin1(f.readLine()).simplified().split(u' ');
            if (c.size() < 10 || c[3] != u"0A") continue;
            bool ok = false;
            const quint16 porta = quint16(c[1].section(u':', -1).toUInt(&ok, 16));
            if (ok) portas.append({porta, c[9]});
        }
    }
    return portas;
}

bool vivo(qint64 pid) {
    QFile f(u"/proc/%1/stat"_s.arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray stat = f.readAll();
    const qsizetype fim = stat.lastIndexOf(')');
    return fim > 0 && stat.size() > fim + 2 && stat[fim + 2] != 'Z' && stat[fim + 2] != 'X';
}

} // namespace

// The program's process: only run by the test below, in a process of its own.
TEST(SaidaComPrevia, DISABLED_TheProgramWithAPreviewUntilItQuits) {
    const QString casa = qEnvironmentVariable(kVariavelDaCasa);
    const QString projeto = qEnvironmentVariable(kVariavelDoProjeto);
    ASSERT_FALSE(casa.isEmpty() || projeto.isEmpty());
    const QByteArray raiz = QFile::encodeName(casa);
    qputenv("HOME", raiz);
    qputenv("XDG_CONFIG_HOME", raiz + "/.config");
    qputenv("XDG_DATA_HOME", raiz + "/.local/share");
    qputenv("XDG_CACHE_HOME", raiz + "/.cache");
    qputenv("XDG_STATE_HOME", raiz + "/.local/state");
    // A fresh home with a provider of the person's own, past the welcome, and the project known.
    {
        const QString arquivo = Store::caminhoDasPreferencias();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(arquivo).path()));
        const Json lugar{{"nome", "site"}, {"caminho", projeto.toStdString()}, {"onde", "local"}};
        const Json projetos{
            {"atual", lugar}, {"recentes", Json::array({lugar})}, {"conhecidos", Json::array()}};
        const Json provedores = Json::array(
            {Json{{"id", "p1"}, {"name", "Local"}, {"baseUrl", "http://127.0.0.1:9/v1"}, {"models", {"m"}}}});
        const Json preferencias{
            {"providers", provedores.dump()}, {"pula_boasvindas", true}, {"projetos", projetos.dump()}};
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(preferencias.dump()));
    }
    QPointer<QWidget> janela = apoio::aguardar(inicio::iniciarJanelas(modos::escolher({})), kEspera);
    ASSERT_TRUE(janela);
    QApplication::setActiveWindow(janela);
    ASSERT_TRUE(apoio::girarAte([] { return visivel<ChatPage>() != nullptr; }, kEspera));

    // "Vou codar", the project in the chooser, then the project panel.
    EscolhaDeModo* codar = nullptr;
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            for (QWidget* topo : QApplication::topLevelWidgets())
                for (EscolhaDeModo* e : topo->findChildren<EscolhaDeModo*>())
                    if (e->isVisible() && e->property("modo") == u"codar"_s) codar = e;
            return codar != nullptr;
        },
        kEspera));
    QTest::mouseClick(codar, Qt::LeftButton, {}, codar->rect().center());
    Tocavel* escolhido = nullptr;
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            largura::Dropdown* d = largura::dropdownAberto(janela);
            escolhido = d ? d->findChild<Tocavel*>(u"projeto-site"_s) : nullptr;
            return escolhido && escolhido->isVisible();
        },
        kEspera));
    QTest::mouseClick(escolhido, Qt::LeftButton, {}, escolhido->rect().center());
    QAbstractButton* botaoDoProjeto = nullptr;
    ASSERT_TRUE(apoio::girarAte(
        [&] { return (botaoDoProjeto = visivel<QAbstractButton>(u"painel-projeto"_s)); }, kEspera));
    QTest::mouseClick(botaoDoProjeto, Qt::LeftButton, {}, botaoDoProjeto->rect().center());
    ProjetoPainel* painel = nullptr;
    QModelIndex pagina;
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            painel = visivel<ProjetoPainel>();
            if (!painel || painel->carregando()) return false;
            const QAbstractItemModel* linhas = painel->lista()->model();
            for (int i = 0; i < linhas->rowCount(); ++i)
                if (linhas->index(i, 0).data(Qt::UserRole).toString() == u"index.html"_s)
                    pagina = linhas->index(i, 0);
            return pagina.isValid();
        },
        kEspera));
    // A right click on the row.
    QWidget* visor = painel->lista()->viewport();
    const QPoint ponto = painel->lista()->visualRect(pagina).center();
    QContextMenuEvent clique(QContextMenuEvent::Mouse, ponto, visor->mapToGlobal(ponto));
    QApplication::sendEvent(visor, &clique);
    QWidget* noLumora = nullptr;
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            MenuAberto* menu = janela->findChild<MenuAberto*>();
            noLumora = menu ? menu->cartao()->findChild<QWidget*>(u"item-abrir-no-lumora"_s) : nullptr;
            return noLumora && noLumora->isVisible();
        },
        kEspera));
    QTest::mouseClick(noLumora, Qt::LeftButton, {}, noLumora->rect().center());
    PreviaPage* previa = nullptr;
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            previa = visivel<PreviaPage>();
            return previa && previa->estado() != PreviaPage::Estado::carregando;
        },
        kEspera));
    ASSERT_EQ(previa->estado(), PreviaPage::Estado::pronta) << previa->erro().toStdString();
    std::printf("%s\n", kPronta);
    std::fflush(stdout);
    // The other process reads what runs and listens now; it says when it has.
    char vez = 0;
    ASSERT_EQ(::read(STDIN_FILENO, &vez, 1), 1);

    // Ctrl+Q from the window; the loop must end by itself.
    QTimer::singleShot(0, janela, [janela] {
        // The X server has no window manager to give the window back its focus.
        QApplication::setActiveWindow(janela);
        QTest::keyClick(janela, Qt::Key_Q, Qt::ControlModifier);
    });
    QTimer vigia;
    vigia.setSingleShot(true);
    QObject::connect(&vigia, &QTimer::timeout, [] { QCoreApplication::exit(3); });
    vigia.start(kEspera);
    const int codigo = QApplication::exec();
    EXPECT_EQ(codigo, 0) << "the quit never ended the loop";
    std::printf("%s\n", kLacoTerminou);
    std::fflush(stdout);
    inicio::depoisDoLaco();
}

TEST(SaidaComPrevia, QuittingWithAPreviewOpenEndsTheProgramItsEngineAndItsPorts) {
    QTemporaryDir casa;
    QTemporaryDir projeto;
    QTemporaryDir temporaria;
    ASSERT_TRUE(casa.isValid() && projeto.isValid() && temporaria.isValid());
    {
        QFile f(projeto.filePath(u"index.html"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html><head><title>Site</title></head><body><h1>Site</h1></body></html>");
    }
    // On a real X server, where the web view gives the window a new native handle (the
    // offscreen screen does not), as on a person's desktop.
    if (!apoio::ServidorX::disponivel()) GTEST_SKIP() << "Xvfb missing";
    apoio::ServidorX servidor(QSize(1280, 800));
    ASSERT_TRUE(servidor.ok()) << "Xvfb did not start";
    QProcess filho;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(u"DISPLAY"_s, servidor.display());
    ambiente.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    // The X11 platform's libraries keep caches to the end of the process.
    ambiente.insert(u"ASAN_OPTIONS"_s, ambiente.value(u"ASAN_OPTIONS"_s) + u":detect_leaks=0"_s);
    ambiente.insert(QString::fromLatin1(kVariavelDaCasa), casa.path());
    ambiente.insert(QString::fromLatin1(kVariavelDoProjeto), QFileInfo(projeto.path()).canonicalFilePath());
    ambiente.insert(u"TMPDIR"_s, temporaria.path());
    // The program as a person starts it: no switches for the engine (this machine may be root).
    ambiente.remove(u"QTWEBENGINE_CHROMIUM_FLAGS"_s);
    ambiente.remove(u"QTWEBENGINE_DISABLE_SANDBOX"_s);
    filho.setProcessEnvironment(ambiente);
    filho.setProcessChannelMode(QProcess::MergedChannels);
    filho.start(QCoreApplication::applicationFilePath(),
                {u"--gtest_filter=SaidaComPrevia.DISABLED_TheProgramWithAPreviewUntilItQuits"_s,
                 u"--gtest_also_run_disabled_tests"_s});
    ASSERT_TRUE(filho.waitForStarted(30'000));
    QByteArray saida;
    const auto ler = [&] { saida += filho.readAll(); };
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            ler();
            return saida.contains(kPronta) || filho.state() == QProcess::NotRunning;
        },
        kEspera));
    ASSERT_TRUE(saida.contains(kPronta))
        << "exit " << filho.exitCode() << ": " << saida.right(6'000).toStdString();
    // What the program runs and listens on while the preview is open.
    const qint64 pid = filho.processId();
    const QList<qint64> seus = descendentes(pid);
    QSet<QString> inodes = soquetesDe(pid);
    for (const qint64 p : seus)
        inodes += soquetesDe(p);
    QList<std::pair<quint16, QString>> portas;
    for (const auto& [porta, inode] : portasOuvindo(u"/proc/%1/net"_s.arg(pid)))
        if (inodes.contains(inode)) portas.append({porta, inode});
    EXPECT_FALSE(seus.isEmpty()) << "the engine's helpers run while the preview is open";
    EXPECT_FALSE(portas.isEmpty()) << "the preview server listens while the preview is open";
    // Only now may it quit: what it runs and listens on was read with the preview open.
    filho.write("\n");
    ASSERT_TRUE(filho.waitForBytesWritten(30'000));

    ASSERT_TRUE(apoio::girarAte(
        [&] {
            ler();
            return filho.state() == QProcess::NotRunning;
        },
        kEspera))
        << "the program did not end after Ctrl+Q: " << saida.right(4'000).toStdString();
    ler();
    EXPECT_TRUE(saida.contains(kLacoTerminou)) << saida.right(4'000).toStdString();
    EXPECT_EQ(filho.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(filho.exitCode(), 0) << saida.right(4'000).toStdString();
    // Nothing it started outlives it (this test program is the subreaper its orphans would come
    // to), and nothing listens on its ports any more.
    EXPECT_TRUE(apoio::girarAte(
        [&] {
            for (const qint64 p : seus)
                if (vivo(p)) return false;
            return true;
        },
        20'000));
    for (const qint64 p : seus)
        EXPECT_FALSE(vivo(p)) << "process " << p << " is still running";
    for (const qint64 p : seus)
        ::waitpid(pid_t(p), nullptr, WNOHANG);
    // Its own sockets, not their numbers: another program on this machine may take the same
    // port once it is free (every instance tries the browser bridge's fixed port first).
    const QList<std::pair<quint16, QString>> agora = portasOuvindo(u"/proc/net"_s);
    for (const auto& porta : portas)
        EXPECT_FALSE(agora.contains(porta)) << "port " << porta.first << " still listens";
}
