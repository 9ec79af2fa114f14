// Black-box: the real Chat_Lumora_IA in each process mode, with a temporary HOME.

#include "apoio/servidor_simulado.h"
#include "apoio/servidor_x.h"
#include "apoio/tarefa.h"
#include "core/base/json.h"
#include "core/registros/models_provedor.h"
#include "core/tarefas/retomada_duravel.h"
#include "data/store_cofre.h"
#include "mensagens/janela/janela_mensagens_codec.h"
#include "mensagens/janela/janela_mensagens_protocolo.h"
#include "mensagens/janela/servidor_janela_mensagens.h"
#include "plataforma/argumentos_herdados.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

QString programa() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(u"../Chat_Lumora_IA"_qs);
}

struct Execucao {
    int codigo = -1;
    QByteArray erro;
};

class ProgramaTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QFile::exists(programa())) << programa().toStdString();
        ASSERT_TRUE(casa.isValid());
        QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
        amb.insert(u"HOME"_qs, casa.path());
        amb.insert(u"XDG_CONFIG_HOME"_qs, casa.filePath(u".config"_qs));
        amb.insert(u"XDG_DATA_HOME"_qs, casa.filePath(u".local/share"_qs));
        amb.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
        p.setProcessEnvironment(amb);
        p.setProgram(programa());
    }
    void TearDown() override {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5'000);
        }
    }
    Execucao rodarAteOFim(const QStringList& args) {
        p.setArguments(args);
        p.start();
        EXPECT_TRUE(apoio::girarAte([&] { return p.state() == QProcess::NotRunning; }, 60'000));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardError()};
    }

    QTemporaryDir casa;
    QProcess p;
};

// The main process's end of one window: the real window server, whose commands a script answers
// as the relay would (a snapshot of an empty conversation for every "ler").
struct PrincipalDaJanela {
    bool valida = true;
    QList<ComandoJanelaMensagens> comandos;
    // When each "ler" came, in ms of `desde`.
    QElapsedTimer desde;
    QList<qint64> leituras;
    std::unique_ptr<ServidorJanelaMensagens> servidor;

    PrincipalDaJanela() {
        desde.start();
        servidor = apoio::aguardar(ServidorJanelaMensagens::abrir(
            [this] { return valida; }, [] { return false; },
            [this](ComandoJanelaMensagens c, Json) -> QCoro::Task<Json> {
                comandos << c;
                if (c == ComandoJanelaMensagens::ler) leituras << desde.elapsed();
                const AlvoConversaMensagens alvo{u"ana"_qs, u"whatsapp:1"_qs, u"5511"_qs};
                co_return CodecJanelaConversa::retrato(
                    alvo, AparenciaJanelaConversa{},
                    ContaMensageiro::deMapa(
                        Json{{"id", "whatsapp:1"}, {"canal", "whatsapp"}, {"papel", "dono"}}),
                    LeituraConversaMensagens{}, EstadoOperacionalConversa{});
            }));
    }
    const ConfiguracaoJanelaMensagens& configuracao() const { return servidor->configuracao(); }
};

} // namespace

TEST_F(ProgramaTest, MalformedMessagesSwitchesExit64WithoutAWord) {
    const Execucao e = rodarAteOFim({u"--lumora-mensagens-window=1"_qs, u"--lumora-mensagens-port=0"_qs,
                                     u"--lumora-mensagens-token=abc"_qs});
    EXPECT_EQ(e.codigo, 64);
    // A token in capital hex digits is as malformed as a bad port, and ends the child the same
    // way before any window.
    EXPECT_EQ(
        rodarAteOFim(
            {u"--lumora-mensagens-window=1"_qs, u"--lumora-mensagens-port=4711"_qs,
             u"--lumora-mensagens-token=0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF"_qs})
            .codigo,
        64);
}

TEST_F(ProgramaTest, AMessagesWindowWhoseMainProcessIsGoneExits70) {
    const quint16 livre = [] {
        apoio::ServidorSimulado s;
        return s.porta();
    }();
    const Execucao e = rodarAteOFim(
        {u"--lumora-mensagens-window=1"_qs, u"--lumora-mensagens-port="_qs + QString::number(livre),
         u"--lumora-mensagens-token=0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"_qs});
    EXPECT_EQ(e.codigo, 70);
    EXPECT_TRUE(e.erro.contains("Não foi possível abrir a janela de Mensagens.")) << e.erro.toStdString();
}

TEST_F(ProgramaTest, AMessagesWindowLivesWhileTheMainProcessKeepsItValid) {
    PrincipalDaJanela principal;
    const ConfiguracaoJanelaMensagens& c = principal.configuracao();
    // The switches in another order than the opener writes them.
    p.setArguments({u"--lumora-mensagens-token="_qs + c.token(),
                    u"--lumora-mensagens-port="_qs + QString::number(c.porta()),
                    u"--lumora-mensagens-window=1"_qs});
    p.start();
    // Connected: the window read its conversation (only its token lets it in), and stays: its
    // next pulse, which reads it again a pulse later, finds it still open.
    ASSERT_TRUE(
        apoio::girarAte([&] { return principal.comandos.contains(ComandoJanelaMensagens::ler); }, 60'000));
    const qint64 primeira = principal.leituras.first();
    ASSERT_TRUE(apoio::girarAte([&] { return principal.leituras.last() - primeira >= 1'000; }, 60'000));
    EXPECT_EQ(p.state(), QProcess::Running);
    principal.valida = false; // the main process drops the window: it closes itself
    ASSERT_TRUE(apoio::girarAte([&] { return p.state() == QProcess::NotRunning; }, 60'000));
    EXPECT_TRUE(principal.servidor->revogado());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
}

TEST_F(ProgramaTest, AMessagesWindowTakesItsTokenOffItsStandardInputNotItsCommandLine) {
    PrincipalDaJanela principal;
    const ConfiguracaoJanelaMensagens& c = principal.configuracao();
    QMap<QString, QString> herdado;
    argumentos_herdados::marcar(herdado);
    QProcessEnvironment amb = p.processEnvironment();
    for (auto it = herdado.cbegin(); it != herdado.cend(); ++it)
        amb.insert(it.key(), it.value());
    p.setProcessEnvironment(amb);
    p.setArguments(c.argumentosPublicos());
    p.start();
    ASSERT_TRUE(p.waitForStarted(10'000));
    p.write(argumentos_herdados::carga({c.argumentoSecreto()}));
    p.closeWriteChannel();
    ASSERT_TRUE(
        apoio::girarAte([&] { return principal.comandos.contains(ComandoJanelaMensagens::ler); }, 60'000));
    // What every local user can read of the child holds no token.
    QFile linha(u"/proc/%1/cmdline"_qs.arg(p.processId()));
    ASSERT_TRUE(linha.open(QIODevice::ReadOnly));
    EXPECT_FALSE(linha.readAll().contains(c.token().toLatin1()));
    EXPECT_EQ(p.state(), QProcess::Running);
}

// A messages window ends with the process that started it: once that parent is gone another
// program may bind its port, and must get neither the token nor any command. The window waits for
// its token when its parent is killed; the token reaches it afterwards, and the port holds an
// impostor.
TEST_F(ProgramaTest, AMessagesWindowEndsWithItsParentAndNoImpostorGetsItsToken) {
    QTcpServer impostor;
    ASSERT_TRUE(impostor.listen(QHostAddress::LocalHost, 0));
    QByteArray recebido;
    QObject::connect(&impostor, &QTcpServer::newConnection, &impostor, [&] {
        while (QTcpSocket* s = impostor.nextPendingConnection())
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, &recebido] { recebido += s->readAll(); });
    });
    const ConfiguracaoJanelaMensagens c = ConfiguracaoJanelaMensagens::nova(impostor.serverPort());
    // The window's standard input: a FIFO held open here, so it outlives the window's parent.
    const QString fifo = casa.filePath(u"entrada"_qs);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const int escrita = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(escrita, 0);
    QMap<QString, QString> herdado;
    argumentos_herdados::marcar(herdado);
    QProcessEnvironment amb = p.processEnvironment();
    for (auto it = herdado.cbegin(); it != herdado.cend(); ++it)
        amb.insert(it.key(), it.value());
    p.setProcessEnvironment(amb);
    // The parent: a shell that starts the window and waits.
    p.setProgram(u"/bin/sh"_qs);
    p.setArguments(QStringList{u"-c"_qs, u"f=$1; shift; \"$@\" < \"$f\" & echo $!; wait"_qs, u"sh"_qs, fifo,
                               programa()} +
                   c.argumentosPublicos());
    p.start();
    ASSERT_TRUE(apoio::girarAte([&] { return p.canReadLine(); }, 30'000));
    const pid_t janela = pid_t(p.readLine().trimmed().toLongLong());
    ASSERT_GT(janela, 0);
    const auto estado = [janela]() -> QByteArray {
        QFile f(u"/proc/%1/stat"_qs.arg(janela));
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QByteArray linha = f.readAll();
        const qsizetype fim = linha.lastIndexOf(')');
        return fim < 0 ? QByteArray() : linha.mid(fim + 2, 1);
    };
    const auto esperando = [janela] {
        QFile f(u"/proc/%1/wchan"_qs.arg(janela));
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("pipe_read");
    };
    // Started, and blocked reading its token.
    ASSERT_TRUE(apoio::girarAte(esperando, 60'000));
    ::kill(pid_t(p.processId()), SIGKILL);
    ASSERT_TRUE(apoio::girarAte([&] { return p.state() == QProcess::NotRunning; }, 30'000));
    const QByteArray carga = argumentos_herdados::carga({c.argumentoSecreto()});
    EXPECT_EQ(::write(escrita, carga.constData(), size_t(carga.size())), carga.size());
    ::close(escrita);
    // Orphaned, the window would be this program's (a child subreaper): it ended, killed at once.
    const bool terminou =
        apoio::girarAte([&] { return estado().isEmpty() || estado() == "Z" || !recebido.isEmpty(); }, 20'000);
    int status = 0;
    const bool colhida = ::waitpid(janela, &status, WNOHANG) == janela;
    if (!colhida && !estado().isEmpty()) {
        ::kill(janela, SIGKILL);
        ::waitpid(janela, nullptr, 0);
    }
    EXPECT_TRUE(terminou);
    EXPECT_TRUE(recebido.isEmpty()) << recebido.left(200).toStdString();
    EXPECT_FALSE(recebido.contains(c.token().toLatin1()));
    if (colhida) {
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGKILL);
    }
}

// Any local process can reach the window's port (it stands in /proc): connections that never show
// the window's token (opened and silent, or sending a head without it and a body that crawls,
// each reopened as soon as the server cuts it) never take the place of the child's own, which
// keeps its window open.
TEST_F(ProgramaTest, AMessagesWindowOutlivesConnectionsThatNeverShowItsToken) {
    PrincipalDaJanela principal;
    const ConfiguracaoJanelaMensagens& c = principal.configuracao();
    p.setArguments(c.argumentos());
    p.start();
    ASSERT_TRUE(
        apoio::girarAte([&] { return principal.comandos.contains(ComandoJanelaMensagens::ler); }, 60'000));
    // Another process: 24 silent connections and 12 that send a head without the token, then a
    // body one byte a second, all reopened the moment they are cut.
    static const char kOcupante[] = R"PY(
import socket, sys, time
porta = int(sys.argv[1])
def abrir(lenta):
    # A connection the server cuts at once (or before the head is sent) is simply opened again.
    while True:
        s = socket.socket()
        try:
            s.connect(("127.0.0.1", porta))
            if lenta:
                s.sendall(("POST /comando HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nContent-Type: application/json\r\n"
                           "Content-Length: 200000\r\n\r\n" % porta).encode())
            s.setblocking(False)
            return [s, lenta]
        except OSError:
            s.close()
            time.sleep(0.02)
abertas = [abrir(i >= 24) for i in range(36)]
print("prontas", flush=True)
ultimo = time.time()
while True:
    agora = time.time()
    for a in abertas:
        try:
            if a[0].recv(65536, socket.MSG_PEEK) == b"":
                raise OSError()
            a[0].recv(65536)
        except BlockingIOError:
            pass
        except OSError:
            a[0].close()
            a[:] = abrir(a[1])
        if a[1] and agora - ultimo >= 1:
            try:
                a[0].send(b" ")
            except OSError:
                pass
    if agora - ultimo >= 1:
        ultimo = agora
    time.sleep(0.02)
)PY";
    QProcess ocupante;
    ocupante.setProgram(u"python3"_qs);
    ocupante.setArguments({u"-c"_qs, QString::fromLatin1(kOcupante), QString::number(c.porta())});
    ocupante.start();
    ASSERT_TRUE(apoio::girarAte([&] { return ocupante.canReadLine(); }, 30'000));
    EXPECT_EQ(ocupante.readLine().trimmed(), "prontas");
    // The child reads its conversation on each of its pulses, every 2 s: seven of its pulses go
    // through under the load. The reads of its opening come together and count as one.
    const qint64 desde = principal.desde.elapsed();
    const auto pulsos = [&] {
        int n = 0;
        qint64 ultima = -1'000'000;
        for (const qint64 em : principal.leituras)
            if (em >= desde && em - ultima >= 1'000) {
                ++n;
                ultima = em;
            }
        return n;
    };
    EXPECT_TRUE(apoio::girarAte([&] { return pulsos() >= 7; }, 60'000)) << pulsos() << " pulses under the load";
    EXPECT_EQ(ocupante.state(), QProcess::Running);
    EXPECT_EQ(p.state(), QProcess::Running) << p.exitCode() << " " << p.readAllStandardError().toStdString()
                                            << ocupante.readAllStandardError().toStdString();
    ocupante.kill();
    ocupante.waitForFinished(5'000);
    principal.valida = false;
    ASSERT_TRUE(apoio::girarAte([&] { return p.state() == QProcess::NotRunning; }, 60'000));
    EXPECT_EQ(p.exitCode(), 0);
}

TEST_F(ProgramaTest, AMascotWithAnUnreadableStateAndNoParentEndsItselfWithCode0) {
    // An unreadable state is an empty one; with no heartbeat beside it the parent counts as
    // gone, and the mascot leaves quietly.
    const Execucao e = rodarAteOFim({u"--lumora-mascote="_qs + casa.filePath(u"nao-existe.json"_qs)});
    EXPECT_EQ(e.codigo, 0) << e.erro.toStdString();
    EXPECT_FALSE(e.erro.contains("[sinapse-mascote]")) << e.erro.toStdString();
}

TEST_F(ProgramaTest, AMascotShowsItsFigureInAPanelThePointerPassesThroughElsewhere) {
    if (!apoio::ServidorX::disponivel()) GTEST_SKIP() << "Xvfb missing";
    apoio::ServidorX servidor(QSize(800, 600));
    ASSERT_TRUE(servidor.ok()) << "Xvfb did not start";
    QFile estado(casa.filePath(u"mascote.json"_qs));
    ASSERT_TRUE(estado.open(QIODevice::WriteOnly));
    estado.write("{}");
    estado.close();
    // The parent's heartbeat, which the mascot needs to stay.
    const auto bater = [&estado] {
        QFile pulso(estado.fileName() + u".pulso"_qs);
        if (pulso.open(QIODevice::WriteOnly | QIODevice::Truncate))
            pulso.write(QByteArray::number(QDateTime::currentMSecsSinceEpoch()));
    };
    bater();
    QTimer batidas;
    QObject::connect(&batidas, &QTimer::timeout, bater);
    batidas.start(500);
    QProcessEnvironment amb = p.processEnvironment();
    amb.insert(u"DISPLAY"_qs, servidor.display());
    amb.insert(u"QT_QPA_PLATFORM"_qs, u"xcb"_qs);
    // The X11 platform's libraries keep caches to the end; the process is stopped anyway.
    amb.insert(u"ASAN_OPTIONS"_qs, amb.value(u"ASAN_OPTIONS"_qs) + u":detect_leaks=0"_qs);
    p.setProcessEnvironment(amb);
    p.setArguments({u"--lumora-mascote="_qs + estado.fileName()});
    p.start();
    ASSERT_TRUE(p.waitForStarted(30'000));

    apoio::ClienteX x(servidor.display());
    ASSERT_TRUE(x.ok());
    QList<xcb_window_t> janelas;
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            janelas = x.janelasDoProcesso(p.processId());
            return janelas.size() == 1 && x.tamanho(janelas[0]) == QSize(168, 280);
        },
        60'000))
        << p.readAllStandardError().toStdString();
    // The figure (96 px, centred at the bottom) takes the pointer; the empty top does not.
    EXPECT_TRUE(apoio::girarAte([&] { return x.recebe(janelas[0], 84, 232); }, 30'000));
    EXPECT_FALSE(x.recebe(janelas[0], 84, 10));
    // Only the pointer is cut to the figure: the panel's drawing is not clipped.
    EXPECT_FALSE(x.desenhoRecortado(janelas[0]));
    EXPECT_EQ(x.propriedade(janelas[0], "WM_HINTS").value(1, 1), 0u) << "takes the keyboard";
}

TEST_F(ProgramaTest, TheMainWindowRunsUntilTheTrayQuits) {
    p.setArguments({});
    p.start();
    ASSERT_TRUE(p.waitForStarted(30'000));
    // Still running: the main window waits for its person (a quit comes from the tray).
    EXPECT_FALSE(apoio::girarAte([&] { return p.state() == QProcess::NotRunning; }, 1'500));
    // The whole start ran: its first line, then the ready line after the first frame.
    QByteArray log;
    EXPECT_TRUE(apoio::girarAte(
        [&] {
            // The log sits under XDG_DATA_HOME, a hidden folder of the home.
            QDirIterator it(casa.path(), {u"lumora.jsonl"_qs}, QDir::Files | QDir::Hidden,
                            QDirIterator::Subdirectories);
            if (!it.hasNext()) return false;
            QFile f(it.next());
            log = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            return log.contains("\"aplicativo_pronto\"");
        },
        30'000));
    const qsizetype inicio = log.indexOf("\"aplicativo_inicio\"");
    EXPECT_GE(inicio, 0);
    EXPECT_GT(log.indexOf("\"aplicativo_pronto\""), inicio);
}

// Two starts on one home, the second while the first still boots: one main window runs, the
// other start hands over to it and exits 0, whichever of them won the socket. A later start
// with a link does the same.
TEST_F(ProgramaTest, ASecondStartDuringTheFirstsBootHandsOverAndExits) {
    QTemporaryDir execucao;
    ASSERT_TRUE(execucao.isValid());
    QProcessEnvironment amb = p.processEnvironment();
    amb.insert(u"XDG_RUNTIME_DIR"_qs, execucao.path());
    p.setProcessEnvironment(amb);
    QProcess segundo;
    segundo.setProcessEnvironment(amb);
    segundo.setProgram(programa());
    p.setArguments({});
    p.start();
    ASSERT_TRUE(p.waitForStarted(30'000));
    segundo.start();
    ASSERT_TRUE(segundo.waitForStarted(30'000));
    const auto terminou = [](const QProcess& q) { return q.state() == QProcess::NotRunning; };
    ASSERT_TRUE(apoio::girarAte([&] { return terminou(p) || terminou(segundo); }, 60'000));
    QProcess& saiu = terminou(p) ? p : segundo;
    QProcess& ficou = terminou(p) ? segundo : p;
    EXPECT_EQ(saiu.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(saiu.exitCode(), 0) << saiu.readAllStandardError().toStdString();
    // The one that stays is the main window, and stays.
    EXPECT_FALSE(apoio::girarAte([&] { return terminou(ficou); }, 2'000));

    QProcess terceiro;
    terceiro.setProcessEnvironment(amb);
    terceiro.start(programa(), {u"lumora://atualizar"_qs});
    ASSERT_TRUE(apoio::girarAte([&] { return terminou(terceiro); }, 60'000));
    EXPECT_EQ(terceiro.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(terceiro.exitCode(), 0) << terceiro.readAllStandardError().toStdString();
    EXPECT_FALSE(terminou(ficou));
    if (&ficou == &segundo) {
        segundo.kill();
        segundo.waitForFinished(5'000);
    }
}

// A settings file that cannot be read stops the start like any other failure of it: on the
// failure screen, which stays for the person to read, not with a line on stderr and an exit.
TEST_F(ProgramaTest, AnUnreadableSettingsFileShowsTheFailureScreen) {
    // A folder stands where the preferences file should be: it cannot be opened.
    ASSERT_TRUE(QDir().mkpath(casa.filePath(u".local/share/Lumora/preferencias.json/x"_qs)));
    p.setArguments({});
    p.start();
    ASSERT_TRUE(p.waitForStarted(30'000));
    QByteArray erro;
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            erro += p.readAllStandardError();
            return erro.contains("[inicio] o app não conseguiu abrir: ") || p.state() == QProcess::NotRunning;
        },
        30'000))
        << erro.toStdString();
    EXPECT_EQ(p.state(), QProcess::Running) << "exit code " << p.exitCode() << ": " << erro.toStdString();
    EXPECT_TRUE(erro.contains("preferencias.json")) << erro.toStdString();
    // The start reached its protected block (its first log line) and no further.
    QDirIterator it(casa.path(), {u"lumora.jsonl"_qs}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    ASSERT_TRUE(it.hasNext());
    QFile f(it.next());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray log = f.readAll();
    EXPECT_TRUE(log.contains("\"aplicativo_inicio\""));
    EXPECT_FALSE(log.contains("\"aplicativo_pronto\""));
}

namespace {

const QString kPromptDoCorte = u"Conte a historia do farol"_qs;
const QString kInicioDoCorte = u"Era uma vez um farol no fim do mundo."_qs;

QByteArray eventoDeTexto(const QString& texto) {
    Json delta = Json::object();
    delta["content"] = json::js(texto);
    return "data: " +
           json::bytes(Json{{"id", "corte"},
                            {"object", "chat.completion.chunk"},
                            {"choices", Json::array({Json{{"index", 0}, {"delta", delta}}})}}) +
           "\n\n";
}

// The answers on disk, read as another program would (read-only, beside the running one).
struct RespostaGuardada {
    QString status;
    QString erro;
    QString conteudo;
};

QList<RespostaGuardada> respostasGuardadas(const QString& banco) {
    QList<RespostaGuardada> r;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(banco).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return r;
    }
    sqlite3_busy_timeout(db, 5'000);
    sqlite3_stmt* consulta = nullptr;
    if (sqlite3_prepare_v2(db,
                           "select status, coalesce(error, ''), coalesce(content_json, '') from messages "
                           "where role = 'assistant'",
                           -1, &consulta, nullptr) == SQLITE_OK) {
        const auto coluna = [&](int i) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(consulta, i)));
        };
        while (sqlite3_step(consulta) == SQLITE_ROW)
            r << RespostaGuardada{coluna(0), coluna(1), coluna(2)};
    }
    sqlite3_finalize(consulta);
    sqlite3_close(db);
    return r;
}

// The log lines written so far (under XDG_DATA_HOME, a hidden folder of the home).
QByteArray logDaCasa(const QString& casa) {
    QDirIterator it(casa, {u"lumora.jsonl"_qs}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    if (!it.hasNext()) return {};
    QFile f(it.next());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Keys typed into the X server as a person types them (XTEST, through xdotool).
bool xdotool(const QString& display, const QStringList& argumentos) {
    QProcess x;
    QProcessEnvironment amb = QProcessEnvironment::systemEnvironment();
    amb.insert(u"DISPLAY"_qs, display);
    x.setProcessEnvironment(amb);
    x.start(u"xdotool"_qs, argumentos);
    return x.waitForFinished(60'000) && x.exitStatus() == QProcess::NormalExit && x.exitCode() == 0;
}

// Its own suite: three starts of the real program take the time of a whole suite.
class ProgramaCortado : public ProgramaTest {};

} // namespace

// A start that serves the single-instance socket before its boot is no other main window: an
// answer a kill cut while it streamed is closed at the next clean start, its text kept, and
// the home's lock is taken; while another process holds that lock, the answer is left alone.
TEST_F(ProgramaCortado, AnAnswerCutByAKillIsClosedAtTheNextStartUnlessTheHomeIsHeld) {
    if (!apoio::ServidorX::disponivel()) GTEST_SKIP() << "Xvfb missing";
    ASSERT_FALSE(QStandardPaths::findExecutable(u"xdotool"_qs).isEmpty()) << "xdotool missing";
    auto comporta = std::make_shared<apoio::Comporta>();
    apoio::ServidorSimulado provedor;
    provedor.roteirizar("GET", u"/v1/models"_qs, [](const apoio::PedidoGravado&) {
        return apoio::Roteiro::json(200,
                                    R"({"object":"list","data":[{"id":"modelo-corte","object":"model"}]})");
    });
    provedor.roteirizar("POST", u"/v1/chat/completions"_qs, [comporta](const apoio::PedidoGravado& g) {
        apoio::Roteiro r;
        r.tipo = "text/event-stream";
        if (g.corpo.contains(kPromptDoCorte.toUtf8()) && !g.corpo.contains("Você nomeia conversas"))
            // The first piece at once; the rest waits at the gate until the kill.
            r.pedacos = {apoio::Pedaco{0, eventoDeTexto(kInicioDoCorte), {}},
                         apoio::Pedaco{0, eventoDeTexto(u" Fim."_qs), comporta},
                         apoio::Pedaco{0, "data: [DONE]\n\n", {}}};
        else
            r.pedacos = {apoio::Pedaco{0, eventoDeTexto(u"Farol"_qs), {}},
                         apoio::Pedaco{0, "data: [DONE]\n\n", {}}};
        return r;
    });

    // ---- The home: one provider of the person's own, its key in the desktop's vault.
    const QString id = u"corte-"_qs + QUuid::createUuid().toString(QUuid::Id128).left(12);
    ProviderProfile perfil;
    perfil.id = id;
    perfil.name = u"Servidor do farol"_qs;
    perfil.kind = ProviderKind::openai;
    perfil.baseUrl = provedor.url() + u"/v1"_qs;
    perfil.model = u"modelo-corte"_qs;
    perfil.models = {perfil.model};
    const QString dados = casa.filePath(u".local/share/Lumora"_qs);
    ASSERT_TRUE(QDir().mkpath(dados));
    {
        QFile preferencias(dados + u"/preferencias.json"_qs);
        ASSERT_TRUE(preferencias.open(QIODevice::WriteOnly));
        preferencias.write(
            json::bytes(Json{{"providers", json::utf8(json::texto(Json::array({perfil.toJson()})))},
                             {"active_provider", json::utf8(id)}}));
    }
    CofreKeychain cofre;
    apoio::aguardar(cofre.gravar(u"apikey_"_qs + id, u"sk-corte-7781"_qs));
    const auto apagarChave = qScopeGuard([&] {
        try {
            apoio::aguardar(cofre.apagar(u"apikey_"_qs + id));
        } catch (...) {
        }
    });

    apoio::ServidorX servidor(QSize(1280, 800));
    ASSERT_TRUE(servidor.ok()) << "Xvfb did not start";
    QTemporaryDir execucao;
    ASSERT_TRUE(execucao.isValid());
    QProcessEnvironment amb = p.processEnvironment();
    amb.insert(u"DISPLAY"_qs, servidor.display());
    amb.insert(u"QT_QPA_PLATFORM"_qs, u"xcb"_qs);
    amb.insert(u"XDG_RUNTIME_DIR"_qs, execucao.path());
    // The X11 platform's libraries keep caches to the end; the process is killed anyway.
    amb.insert(u"ASAN_OPTIONS"_qs, amb.value(u"ASAN_OPTIONS"_qs) + u":detect_leaks=0"_qs);
    p.setProcessEnvironment(amb);
    p.setArguments({});
    const auto iniciar = [&](QProcess& q) {
        q.setProcessEnvironment(amb);
        q.setProgram(programa());
        q.start();
        return q.waitForStarted(30'000);
    };
    // The start is over once its ready line follows the last start line.
    const auto pronto = [&](qsizetype inicios) {
        return apoio::girarAte(
            [&] {
                const QByteArray log = logDaCasa(casa.path());
                return log.count("\"aplicativo_pronto\"") >= inicios &&
                       log.count("\"aplicativo_inicio\"") == inicios;
            },
            120'000);
    };
    const QString banco = dados + u"/parlatro_zu.db"_qs;

    // ---- The first start: the prompt typed, killed while the answer streams.
    ASSERT_TRUE(iniciar(p));
    ASSERT_TRUE(pronto(1)) << p.readAllStandardError().toStdString();
    apoio::ClienteX x(servidor.display());
    ASSERT_TRUE(x.ok());
    QList<xcb_window_t> janelas;
    ASSERT_TRUE(
        apoio::girarAte([&] { return !(janelas = x.janelasDoProcesso(p.processId())).isEmpty(); }, 60'000));
    const QString janela = QString::number(janelas.first());
    ASSERT_TRUE(xdotool(servidor.display(), {u"windowfocus"_qs, u"--sync"_qs, janela}));
    // As a person does: "just chat" (the left card of a fresh home's fork), then the composer
    // at the chat's foot, the prompt and Return. A click the screen was not ready for yet is
    // simply repeated: the text typed replaces whatever an earlier try left.
    const auto pedido = [&] {
        for (const apoio::PedidoGravado& g : provedor.pedidosEm(u"/v1/chat/completions"_qs))
            if (g.corpo.contains(kPromptDoCorte.toUtf8())) return true;
        return false;
    };
    for (int tentativa = 0; tentativa < 5 && !pedido(); ++tentativa) {
        ASSERT_TRUE(
            xdotool(servidor.display(),
                    {u"mousemove"_qs, u"--window"_qs, janela, u"564"_qs, u"440"_qs, u"click"_qs, u"1"_qs,
                     u"mousemove"_qs, u"--window"_qs, janela, u"728"_qs, u"616"_qs, u"click"_qs, u"1"_qs}));
        ASSERT_TRUE(xdotool(servidor.display(), {u"key"_qs, u"ctrl+a"_qs}));
        ASSERT_TRUE(xdotool(servidor.display(), {u"type"_qs, u"--delay"_qs, u"20"_qs, kPromptDoCorte}));
        ASSERT_TRUE(xdotool(servidor.display(), {u"key"_qs, u"Return"_qs}));
        apoio::girarAte(pedido, 20'000);
    }
    ASSERT_TRUE(pedido()) << "the prompt never reached the provider";
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            for (const RespostaGuardada& r : respostasGuardadas(banco))
                if (r.status == u"streaming" && r.conteudo.contains(kInicioDoCorte)) return true;
            return false;
        },
        120'000))
        << "the answer never reached the database";
    p.kill(); // SIGKILL: no quit routine, no last save
    ASSERT_TRUE(p.waitForFinished(30'000));
    ASSERT_FALSE(comporta->aberta());

    // ---- Another process holds the home's lock: a start there leaves the answer alone.
    QProcess dono;
    // flock itself holds the lock (no child of its own that would outlive it).
    dono.start(u"flock"_qs,
               {u"--shared"_qs, u"--no-fork"_qs, dados + u"/lumora.trava"_qs, u"sleep"_qs, u"600"_qs});
    ASSERT_TRUE(dono.waitForStarted(10'000));
    ASSERT_TRUE(apoio::girarAte([&] { return QFileInfo::exists(dados + u"/lumora.trava"_qs); }, 10'000));
    QProcess segundo;
    ASSERT_TRUE(iniciar(segundo));
    ASSERT_TRUE(pronto(2)) << segundo.readAllStandardError().toStdString();
    {
        const QList<RespostaGuardada> r = respostasGuardadas(banco);
        ASSERT_EQ(r.size(), 1);
        EXPECT_EQ(r.first().status, u"streaming") << "closed while another process held the home";
    }
    segundo.kill();
    ASSERT_TRUE(segundo.waitForFinished(30'000));
    dono.kill();
    ASSERT_TRUE(dono.waitForFinished(10'000));
    // flock made the lock's file: without it, the next start must make its own.
    ASSERT_TRUE(QFile::remove(dados + u"/lumora.trava"_qs));

    // ---- A clean start: the answer is closed as interrupted, its text kept.
    QProcess terceiro;
    ASSERT_TRUE(iniciar(terceiro));
    ASSERT_TRUE(pronto(3)) << terceiro.readAllStandardError().toStdString();
    const QList<RespostaGuardada> r = respostasGuardadas(banco);
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r.first().status, u"blocked");
    EXPECT_EQ(r.first().erro, QString::fromUtf16(retomada_duravel::kErroInterrompida));
    EXPECT_TRUE(r.first().conteudo.contains(kInicioDoCorte)) << r.first().conteudo.toStdString();
    EXPECT_TRUE(QFileInfo::exists(dados + u"/lumora.trava"_qs)) << "the home's lock is taken";
    terceiro.kill();
    terceiro.waitForFinished(30'000);
}
