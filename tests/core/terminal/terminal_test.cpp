/*
 * Drives SSH terminals against a real sshd running on this machine, after a few table-driven
 * checks of the helpers that classify failures, space retries and clean form fields and file
 * names. The base fixture opens a fresh store, rebuilds the parts that depend on it, grants
 * terminal permission and starts the server; the derived fixtures add a verbose log or password
 * login with a private home. A test then connects through a Terminal, answers the questions it
 * raises by installing coroutine hooks, and compares what the terminal reports with what the
 * server logged, what the store kept and what landed on disk. Stores, known hosts, pending
 * identities, hooks and the clock are shared by the whole process, so setup and teardown order
 * matters. Connection work is asynchronous, so a result that arrives later is polled for before it
 * is compared.
 */
#include "core/terminal/terminal.h"

#include "apoio/avisos_do_processo.h"
#include "apoio/cofre_na_memoria.h"
#include "apoio/conta_de_sync_de_teste.h"
#include "apoio/permissoes_de_teste.h"
#include "apoio/sshd_local.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "apoio/terminais_de_teste.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/avisos/notificacoes.h"
#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/base/sinal_de_fim.h"
#include "core/permissoes/permissoes.h"
#include "core/ssh/chaves_conhecidas.h"
#include "core/ssh/cliente_ssh.h"
#include "core/ssh/sessao_ssh.h"
#include "core/terminal/conexao_automatica.h"
#include "core/terminal/emulador.h"
#include "core/terminal/identidade_pendente.h"
#include "core/terminal/terminal_entrega.h"
#include "core/texto/redator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

// Pins the retry schedule in milliseconds. Attempt 0 gets the same wait as attempt 1, and from
// attempt 6 on the wait stays at 60'000, with 40 standing for a count far past the table. The
// waits for attempts 1 to 5 are the same 2, 5, 10, 20 and 30 seconds that
// ADroppedConnectionIsRetriedFiveTimes walks through on a manual clock, so a change here has to be
// made there too.
TEST(EsperaParaReligar, CresceAteUmMinuto) {
    const std::pair<int, qint64> casos[] = {{0, 2'000},  {1, 2'000},  {2, 5'000},  {3, 10'000},
                                            {4, 20'000}, {5, 30'000}, {6, 60'000}, {40, 60'000}};
    for (const auto& [tentativa, espera] : casos)
        EXPECT_EQ(falha_ssh::esperaParaReligar(tentativa), espera) << tentativa;
}

// The kind comes from two sources: a changed identity is recognised by its exception class, while
// plain runtime_errors are told apart by their message, so the same class gives credencial for
// "wrong passphrase" and passageira for "Connection refused". A null exception_ptr is accepted and
// falls to passageira. Rewording an authentication message can therefore change how a failure is
// treated.
TEST(TipoDaFalhaSsh, PeloErro) {
    const std::pair<std::exception_ptr, TipoDaFalhaSsh> casos[] = {
        {std::make_exception_ptr(IdentidadeDoServidorMudou(QStringLiteral("h"), 22,
                                                           QStringLiteral("ssh-ed25519"), QStringLiteral("a"),
                                                           QStringLiteral("b"))),
         TipoDaFalhaSsh::identidade},
        {std::make_exception_ptr(std::runtime_error("Authentication failed")), TipoDaFalhaSsh::credencial},
        {std::make_exception_ptr(std::runtime_error("wrong passphrase")), TipoDaFalhaSsh::credencial},
        {std::make_exception_ptr(std::runtime_error("Connection refused")), TipoDaFalhaSsh::passageira},
        {nullptr, TipoDaFalhaSsh::passageira},
    };
    for (const auto& [erro, tipo] : casos)
        EXPECT_EQ(terminal::tipoDaFalhaSsh(erro), tipo);
    // Its own text names the server, the key type and both fingerprints.
    EXPECT_STREQ(IdentidadeDoServidorMudou(QStringLiteral("srv"), 2222, QStringLiteral("ssh-ed25519"),
                                           QStringLiteral("SHA256:a"), QStringLiteral("SHA256:b"))
                     .what(),
                 "a identidade de srv:2222 mudou (ssh-ed25519: SHA256:a -> SHA256:b)");
}

// Fixes the order in which problems are reported: address, then user, then port. The row with "meu
// srv", port "x" and no user is wrong in three fields and gets the address sentence; "srv" with
// port "x" and a blank user gets the user sentence. Spaces around address and port are tolerated,
// a space inside the address is not, and an address made of spaces counts as absent. Ports 1 and
// 65535 are the accepted ends, and "+22" is refused because of its sign.
TEST(FormularioSsh, TheFirstProblemOfTheFields) {
    const QString porta = QStringLiteral("A porta precisa ser um número entre 1 e 65535.");
    const struct {
        const char* servidor;
        const char* porta;
        const char* usuario;
        std::optional<QString> problema;
    } casos[] = {
        {"srv", "22", "ana", std::nullopt},
        {" srv ", " 2222 ", "ana", std::nullopt},
        {"srv", "1", "ana", std::nullopt},
        {"srv", "65535", "ana", std::nullopt},
        {"srv", "0", "ana", porta},
        {"srv", "65536", "ana", porta},
        {"srv", "2a", "ana", porta},
        {"srv", "+22", "ana", porta},
        {"srv", "", "ana", porta},
        {"  ", "22", "ana", QStringLiteral("Falta o endereço do servidor.")},
        {"meu srv", "x", "", QStringLiteral("O endereço não pode ter espaço.")},
        {"srv", "x", " ", QStringLiteral("Falta o usuário.")},
    };
    for (const auto& c : casos)
        EXPECT_EQ(terminal::conferirFormulario(QString::fromUtf8(c.servidor), QString::fromUtf8(c.porta),
                                               QString::fromUtf8(c.usuario)),
                  c.problema)
            << c.servidor << "|" << c.porta << "|" << c.usuario;
}

// A character outside ASCII letters, digits, dot, dash and underscore becomes one underscore, so
// the length is kept: the two accented letters of the fourth row give "__" before the "o", and
// "$(" gives the next "__". Names that would mean a folder or nothing at all ("..", "." and the
// empty name) get an underscore in front, which turns them into ordinary file names.
TEST(ArquivoDeConversaNoServidor, TheFileNameStaysInsideTheChatsFolder) {
    const std::pair<const char16_t*, const char16_t*> casos[] = {
        {u"c-1_a.md", u"c-1_a.md"},
        {u"../../fora md", u".._.._fora_md"},
        {u"a/b;rm -rf ~", u"a_b_rm_-rf__"},
        {u"ção$(id)`x`", u"__o__id__x_"},
        {u"..", u"_.."},
        {u".", u"_."},
        {u"", u"_"},
    };
    // The command check below relies on this cleaning: the name goes into the shell line without
    // quotes, and the tilde must stay unquoted to expand to the home folder. The steps are joined
    // by "&&", so a folder that can't be made stops the append, and ">>" adds to an earlier
    // conversation instead of replacing it.
    for (const auto& [nome, esperado] : casos)
        EXPECT_EQ(Terminal::nomeDoArquivoDeConversa(QString::fromUtf16(nome)), QString::fromUtf16(esperado))
            << QString::fromUtf16(nome).toStdString();
    // The command names only the file: the text goes on its standard input.
    EXPECT_EQ(
        Terminal::comandoDoArquivo(QStringLiteral("a/b;rm -rf ~")),
        QStringLiteral("umask 077 && mkdir -p ~/.lumora/chats && cat >> ~/.lumora/chats/a_b_rm_-rf__ && "
                       "chmod 600 ~/.lumora/chats/a_b_rm_-rf__"));
}

// The test server's own start: a port another program takes between the pick and sshd's
// bind must not pass for the server's (sshd then exits 0 and only its log says why).
TEST(SshdDeTeste, APortTakenBeforeTheServerBindsItIsLeftForAnother) {
    // The port is already chosen when the object is built, before the server is started, which is
    // what gives the intruder a moment to take it.
    apoio::SshdLocal sshd;
    const int tomada = sshd.porta();
    QTcpServer intruso;
    ASSERT_TRUE(intruso.listen(QHostAddress::LocalHost, quint16(tomada)));
    ASSERT_TRUE(sshd.iniciar());
    EXPECT_NE(sshd.porta(), tomada);
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), quint16(sshd.porta()));
    ASSERT_TRUE(s.waitForConnected(2'000));
    // An SSH server sends its identification line first, so the socket can wait for data without
    // writing. Reading that line is what tells the real server from some other program that merely
    // accepts connections.
    ASSERT_TRUE(s.waitForReadyRead(5'000));
    EXPECT_TRUE(s.readAll().startsWith("SSH-2.0-")) << "the server itself answers on its new port";
    // A connection made to the intruder during the start would still be queued on its listening
    // socket, so a check with zero wait is enough to find it.
    EXPECT_FALSE(intruso.waitForNewConnection(0))
        << "the start never took the program holding the old port for the server";
}

// Stopping the test server leaves no process of it behind, not even one that ended and was
// never collected (sshd leaves its starter and ends as this program's child).
TEST(SshdDeTeste, StoppingLeavesNoProcessOfTheServerBehind) {
    apoio::SshdLocal sshd;
    ASSERT_TRUE(sshd.iniciar());
    // The pid file sits in the same folder as the server's log. It is read while the server is
    // still running, because the process number is needed after the stop.
    QFile arquivo(QFileInfo(sshd.registro()).path() + QStringLiteral("/sshd.pid"));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QString proc = QStringLiteral("/proc/") + QString::fromLatin1(arquivo.readAll().trimmed());
    // Without this check a wrong or empty pid would give a path that doesn't exist, and the last
    // expectation would pass without having tested anything. An ended process that nobody
    // collected still has its /proc entry, so the entry's absence after the stop proves both that
    // it ended and that it was reaped.
    ASSERT_TRUE(QFileInfo::exists(proc));
    sshd.parar();
    EXPECT_FALSE(QFileInfo::exists(proc)) << "the stopped server is gone, collected";
}

// Common ground for the tests that need a live server. GoogleTest builds a new fixture object per
// test, so the server, its keys and its log are not carried over from one test to the next; what
// does carry over is the process-wide services, which SetUp and TearDown rebuild.
class TerminalSsh : public ::testing::Test {
public:
    // The store is opened first because the known hosts and permissions rebuilt after it have to
    // belong to this test's store. The permission is granted for the empty Zona, the same one the
    // tests pass to rodar. The server starts last, and the fatal assertion keeps the test body
    // from running when it can't start.
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        partes_da_raiz::refazerChavesConhecidas();
        apoio::reiniciarPermissoes();
        apoio::aguardar(servicos::permissoes().definir(Zona{}, Capacidade::terminalSsh, Permissao::permitir));
        ASSERT_TRUE(sshd.iniciar());
    }
    // The real clock comes back first, since a test that stopped at a failed assertion may have
    // left the manual one installed. The call also runs when no manual clock is in place, so
    // desinstalar has to tolerate that. Terminals are closed before the known hosts and
    // permissions are rebuilt, so that no live connection works across the change.
    void TearDown() override {
        relogio::RelogioManual::desinstalar();
        apoio::aguardar(servicos::terminais().fecharTodos());
        // A switch a test changed is read again from the next test's store.
        servicos::conexaoAutomatica().pararTudo();
        partes_da_raiz::refazerChavesConhecidas();
        apoio::reiniciarPermissoes();
    }
    // The port is read from the server on each call, so a description made after a restart follows
    // the server if it moved. An empty key path means that no key is offered.
    Servidor servidor(const QString& chave) const {
        return Servidor{QStringLiteral("127.0.0.1"), sshd.usuario(), sshd.porta(), chave};
    }
    // Connects and answers the failure kind, none when it connected.
    std::optional<TipoDaFalhaSsh> conectar(Terminal& t, const QString& chave) {
        // Waiting on the task rethrows its failure here. The kind returned is worked out again
        // from that exception and not copied from the terminal, whose own field is only required
        // to be filled in. In the callers, EXPECT_FALSE on the returned optional therefore means
        // "it connected".
        try {
            apoio::aguardar(t.conectar(servidor(chave)));
        } catch (...) {
            EXPECT_TRUE(t.tipoDaFalha);
            return terminal::tipoDaFalhaSsh(std::current_exception());
        }
        return std::nullopt;
    }
    // A plain member that the derived fixtures can configure before they call this SetUp: password
    // login and the private home are set that way.
    apoio::SshdLocal sshd;
};

// The plain successful path: look up a terminal by id, connect with the authorised key, find the
// host key stored under address, port and key type, and disconnect. The other tests assume these
// steps work.
TEST_F(TerminalSsh, PrimeiraConexaoConfiaNaChaveDoServidor) {
    const std::shared_ptr<Terminal> t = servicos::terminais().de(QStringLiteral("c1"));
    EXPECT_EQ(servicos::terminais().de(QStringLiteral("c1")), t) << "one terminal per id";
    EXPECT_FALSE(conectar(*t, sshd.chaveAutorizada()));
    EXPECT_TRUE(t->conectado());
    EXPECT_FALSE(t->tipoDaFalha);
    EXPECT_EQ(t->host, QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(servicos::chavesConhecidas().guardada(QStringLiteral("127.0.0.1"), sshd.porta(),
                                                      QStringLiteral("ssh-ed25519")))
        << "a new host key is trusted";
    apoio::aguardar(t->desconectar());
    EXPECT_FALSE(t->conectado());
}

// Walks one terminal through the three failure kinds, in an order that matters. The two refused
// logins come first. The successful login then leaves the host key stored, and without it the new
// key at the end would be a first contact instead of a changed identity.
TEST_F(TerminalSsh, FalhasPorTipo) {
    Terminal t{servicos::terminais()};
    // A key the server does not know: the login is refused.
    EXPECT_EQ(conectar(t, sshd.chaveDesconhecida()), TipoDaFalhaSsh::credencial);
    EXPECT_FALSE(t.conectado());
    // No key and no password.
    EXPECT_EQ(conectar(t, QString()), TipoDaFalhaSsh::credencial);

    // The server answers with another identity than the one trusted.
    EXPECT_FALSE(conectar(t, sshd.chaveAutorizada()));
    apoio::aguardar(t.desconectar());
    // With the server down the failure is passageira, although the host is known and the key is
    // right. The host key is then swapped while nothing is running, because sshd loads its keys
    // when it starts.
    sshd.parar();
    EXPECT_EQ(conectar(t, sshd.chaveAutorizada()), TipoDaFalhaSsh::passageira) << "nobody listens";
    sshd.trocarChaveDoHost();
    ASSERT_TRUE(sshd.iniciar());
    EXPECT_EQ(conectar(t, sshd.chaveAutorizada()), TipoDaFalhaSsh::identidade);
    EXPECT_FALSE(t.conectado());
    EXPECT_TRUE(t.falha.contains(QStringLiteral("127.0.0.1")));
}

// What sshd logged since `desde` bytes into its log.
QString registroDesde(const apoio::SshdLocal& sshd, qint64 desde) {
    // Reads at most 1 MiB (1 << 20 bytes) after the given offset. A log that can't be opened gives
    // an empty text, which looks the same as "nothing logged"; a caller that wants to prove an
    // absence must first wait for a line it knows will come.
    QFile f(sshd.registro());
    if (!f.open(QIODevice::ReadOnly) || !f.seek(desde)) return {};
    return QString::fromUtf8(f.read(1 << 20));
}

// The offset to hand to registroDesde. It has to be taken before the attempt being examined, or
// that attempt's first lines fall outside the part that is read.
qint64 tamanhoDoRegistro(const apoio::SshdLocal& sshd) {
    return QFileInfo(sshd.registro()).size();
}

// The connections sshd saw end since `desde`, and whether any of them offered a credential.
void esperarFimNoRegistro(const apoio::SshdLocal& sshd, qint64 desde) {
    // The client's exception can arrive before sshd has written its last line about the
    // connection, so the log is read repeatedly until the closing line shows. This wait is what
    // gives meaning to the checks that find no authentication afterwards. The predicate runs on
    // each turn and the log is read once more for the failure message.
    EXPECT_TRUE(apoio::girarAte([&] {
        return registroDesde(sshd, desde).contains(QStringLiteral("Connection closed"));
    })) << registroDesde(sshd, desde).toStdString();
}

// Deliberately broad: one of these words anywhere in the text, in either case, counts as an
// attempt. A client that leaves after the key exchange gives "Connection closed by" and an
// address, which matches none of them; one that leaves during the login gives "Connection closed
// by authenticating user", which matches the first. The server must log at VERBOSE for a negative
// answer to be worth anything.
bool houveAutenticacao(const QString& registro) {
    for (const char* marca :
         {"authenticating user", "Accepted", "Failed", "publickey", "password", "userauth"})
        if (registro.contains(QLatin1String(marca), Qt::CaseInsensitive)) return true;
    return false;
}

// Adds a log detailed enough to prove that no credential was offered, and starts with no pending
// identities and a fresh set of notifications, which the tests count or inspect.
class TerminalSshVerboso : public TerminalSsh {
public:
    void SetUp() override {
        TerminalSsh::SetUp();
        // Each authentication attempt and its method in the log.
        sshd.parar();
        // sshd reads its configuration at start, so the server that the base fixture started is
        // stopped, given the extra line and started again.
        sshd.acrescentarAoConfig(QStringLiteral("LogLevel VERBOSE"));
        ASSERT_TRUE(sshd.iniciar());
        terminal::esquecerIdentidadesPendentes();
        apoio::refazerNotificacoes();
    }
    // The hooks capture locals of the test body by reference. They are removed before the base
    // teardown closes the terminals, so that nothing can call into variables that are already
    // gone, including after a test that returned early on a failed assertion.
    void TearDown() override {
        apoio::perguntasDosTerminais().identidade = nullptr;
        terminal::esquecerIdentidadesPendentes();
        TerminalSsh::TearDown();
    }
};

// An automatic connection (one that may not ask) never trusts a first contact: it stops after
// the key exchange, offers the server no credential, notes nothing, and leaves the identity
// to the person, whose yes lets the next automatic connection through.
TEST_F(TerminalSshVerboso, AnAutomaticConnectionStopsAtAnUnknownHostBeforeAnyCredential) {
    const QString host = QStringLiteral("127.0.0.1");
    const std::shared_ptr<Terminal> t = servicos::terminais().de(QStringLiteral("c1"));
    // With perguntarIdentidade off, the connection behaves as one made without a person at hand.
    // The same options object serves the four automatic attempts of this test.
    OpcoesDeConexao semPerguntar;
    semPerguntar.perguntarIdentidade = false;
    // A hook set changes nothing: the automatic connection does not ask by itself.
    int perguntas = 0;
    bool resposta = false;
    std::optional<DesafioDeIdentidade> perguntado;
    // This first hook counts its calls and records what was asked. The answer stays false for as
    // long as it is installed, so it plays the person who says no.
    apoio::perguntasDosTerminais().identidade = [&](DesafioDeIdentidade d) -> QCoro::Task<bool> {
        ++perguntas;
        perguntado = d;
        co_return resposta;
    };
    // The whole known-hosts store is kept as text, so the later comparisons catch an added,
    // removed or altered entry and not just one for this host.
    const QString antes = servicos::chavesConhecidas().paraJson();
    qint64 desde = tamanhoDoRegistro(sshd);
    EXPECT_THROW(apoio::aguardar(t->conectar(servidor(sshd.chaveAutorizada()), semPerguntar)),
                 IdentidadeDesconhecida);
    EXPECT_FALSE(t->conectado());
    EXPECT_EQ(t->tipoDaFalha, TipoDaFalhaSsh::identidade);
    EXPECT_FALSE(t->religando()) << "no retry";
    EXPECT_EQ(perguntas, 0);
    EXPECT_EQ(servicos::chavesConhecidas().paraJson(), antes) << "the known hosts are unchanged";
    EXPECT_FALSE(t->emulador().texto().contains(QStringLiteral("Identidade anotada")));
    EXPECT_TRUE(
        t->falha.startsWith(QStringLiteral("Este aparelho ainda não conhece a identidade de 127.0.0.1")))
        << t->falha.toStdString();
    // The order of these two lines matters: once the connection's end is in the log, whatever it
    // offered has been logged too, and the search for authentication can be trusted to see it.
    esperarFimNoRegistro(sshd, desde);
    EXPECT_FALSE(houveAutenticacao(registroDesde(sshd, desde))) << registroDesde(sshd, desde).toStdString();

    // The identity waits with a notice that puts it to the person.
    QList<DesafioDeIdentidade> pendentes = terminal::identidadesPendentes();
    // Fatal, because the lines after it index the first entry. The pending identity carries what a
    // person needs to decide: address, port, key type, and the fact that the host is new and not
    // changed.
    ASSERT_EQ(pendentes.size(), 1);
    EXPECT_EQ(pendentes[0].host, host);
    EXPECT_EQ(pendentes[0].porta, sshd.porta());
    EXPECT_EQ(pendentes[0].tipo, QStringLiteral("ssh-ed25519"));
    EXPECT_EQ(pendentes[0].reconhecimento, Reconhecimento::novo);
    // The notice is published some time after the failed connection returns, so it is waited for.
    // The assertion is fatal because last() may not be called on an empty list.
    ASSERT_TRUE(apoio::girarAte([] { return !servicos::notificacoes().pedidosParaTeste().isEmpty(); }));
    EXPECT_TRUE(servicos::notificacoes().pedidosParaTeste().last().texto.contains(
        host + u':' + QString::number(sshd.porta())));

    // Another attempt stops the same way; the person's no leaves it pending and untrusted.
    EXPECT_THROW(apoio::aguardar(t->conectar(servidor(sshd.chaveAutorizada()), semPerguntar)),
                 IdentidadeDesconhecida);
    // A second refusal for the same server leaves one entry, not two. Then the pending identity is
    // put to the hook directly: the count goes to 1, the answer is no, and both the known hosts
    // and the pending list stay as they were.
    EXPECT_EQ(terminal::identidadesPendentes().size(), 1);
    EXPECT_FALSE(apoio::aguardar(
        terminal::conferirIdentidadePendente(servicos::terminais().anfitriao(), host, sshd.porta())));
    EXPECT_EQ(perguntas, 1);
    EXPECT_EQ(servicos::chavesConhecidas().paraJson(), antes);
    EXPECT_EQ(terminal::identidadesPendentes().size(), 1);

    // Without a hook nothing can be asked: still refused, still pending.
    apoio::perguntasDosTerminais().identidade = nullptr;
    // With no hook installed the check answers false by itself; it neither waits for someone to
    // answer nor takes the silence as consent.
    EXPECT_FALSE(apoio::aguardar(
        terminal::conferirIdentidadePendente(servicos::terminais().anfitriao(), host, sshd.porta())));
    EXPECT_THROW(apoio::aguardar(t->conectar(servidor(sshd.chaveAutorizada()), semPerguntar)),
                 IdentidadeDesconhecida);

    // Yes: the key shown is trusted and the automatic connection goes through.
    apoio::perguntasDosTerminais().identidade = [&](DesafioDeIdentidade d) -> QCoro::Task<bool> {
        ++perguntas;
        perguntado = d;
        co_return true;
    };
    // A yes does two things that the following lines verify: it stores the fingerprint that was
    // shown, compared here with the one the hook received, and it takes the entry off the pending
    // list.
    EXPECT_TRUE(apoio::aguardar(
        terminal::conferirIdentidadePendente(servicos::terminais().anfitriao(), host, sshd.porta())));
    ASSERT_TRUE(perguntado);
    EXPECT_EQ(servicos::chavesConhecidas().guardada(host, sshd.porta(), QStringLiteral("ssh-ed25519")),
              perguntado->impressao);
    EXPECT_TRUE(terminal::identidadesPendentes().isEmpty());
    // The offset moves forward so that the login line searched for below can only come from the
    // connection that follows.
    desde = tamanhoDoRegistro(sshd);
    apoio::aguardar(t->conectar(servidor(sshd.chaveAutorizada()), semPerguntar));
    EXPECT_TRUE(t->conectado());
    // The counterpart of the earlier negative checks: with this log level a real login does leave
    // a line. If it did not, finding no authentication after the refusals would prove nothing.
    EXPECT_TRUE(apoio::girarAte([&] {
        return registroDesde(sshd, desde).contains(QStringLiteral("Accepted publickey"));
    })) << "the log shows the logins it sees";
    apoio::aguardar(t->desconectar());
    // Two questions in total, the no and the yes, both from conferirIdentidadePendente. The four
    // automatic connection attempts added none.
    EXPECT_EQ(perguntas, 2);
}

// Follows one server through its life: trusted by a person, passed automatically, refused once its
// key changes, and finally trusted again on request. The middle steps depend on the first, since
// an identity can only count as changed when an earlier one is stored.
TEST_F(TerminalSshVerboso, AChangedIdentityIsRefusedBeforeAnyCredential) {
    const std::shared_ptr<Terminal> t = servicos::terminais().de(QStringLiteral("c1"));
    // Asked once: a first contact a person saw is trusted and noted.
    apoio::perguntasDosTerminais().identidade = [&](DesafioDeIdentidade) -> QCoro::Task<bool> {
        co_return true;
    };
    // Connects without options, which leaves asking allowed, so the hook above is what accepts
    // this first contact.
    apoio::aguardar(t->conectar(servidor(sshd.chaveAutorizada())));
    const QString tela = t->emulador().texto();
    const QString conectando = QStringLiteral("Conectando em ") + sshd.usuario() +
                               QStringLiteral("@127.0.0.1:") + QString::number(sshd.porta()) +
                               QStringLiteral("...");
    EXPECT_TRUE(tela.contains(conectando)) << tela.toStdString();
    // The emulator reports the ANSI colour index, which is the notice's colour code minus 30: cyan
    // is 36, hence 6. The red of the refusal further down is 31, hence 1.
    EXPECT_EQ(t->emulador().corDe(QStringLiteral("Conectando em")), 6);
    const std::optional<QString> impressao = servicos::chavesConhecidas().guardada(
        QStringLiteral("127.0.0.1"), sshd.porta(), QStringLiteral("ssh-ed25519"));
    ASSERT_TRUE(impressao);
    // The fingerprint has the form OpenSSH prints: the digest's name, then Base64 without padding.
    // A 32-byte digest takes 44 Base64 characters, the last of them "=", so 43 remain once the
    // padding is dropped. A padded value would not compare equal to what ssh-keygen shows.
    EXPECT_TRUE(impressao->startsWith(QStringLiteral("SHA256:")));
    EXPECT_FALSE(impressao->contains(u'='));
    // Entries are keyed by address and port together, so two servers on the same address but
    // different ports do not share an identity.
    EXPECT_TRUE(servicos::chavesConhecidas().paraJson().contains(QStringLiteral("\"127.0.0.1:") +
                                                                 QString::number(sshd.porta()) + u'"'));
    EXPECT_TRUE(t->aberto()) << "the shell session is open";
    apoio::perguntasDosTerminais().identidade = nullptr;

    // Known now: an automatic connection passes, nothing noted.
    OpcoesDeConexao semPerguntar;
    semPerguntar.perguntarIdentidade = false;
    apoio::aguardar(t->conectar(servidor(sshd.chaveAutorizada()), semPerguntar));
    EXPECT_TRUE(t->conectado());
    EXPECT_FALSE(t->emulador().texto().contains(QStringLiteral("Identidade anotada")));

    // The connection is closed and the server stopped before the key is swapped, and the new key
    // takes effect with the restart.
    apoio::aguardar(t->desconectar());
    sshd.parar();
    sshd.trocarChaveDoHost();
    ASSERT_TRUE(sshd.iniciar());
    // A second terminal has an empty screen and no earlier failure, so the text, colour and
    // failure kind checked below come from this attempt. It also shows that the stored identity
    // belongs to the process and not to the terminal that first saw it.
    const std::shared_ptr<Terminal> outro = servicos::terminais().de(QStringLiteral("c2"));
    const qint64 desde = tamanhoDoRegistro(sshd);
    EXPECT_THROW(apoio::aguardar(outro->conectar(servidor(sshd.chaveAutorizada()), semPerguntar)),
                 IdentidadeDoServidorMudou);
    EXPECT_EQ(outro->tipoDaFalha, TipoDaFalhaSsh::identidade);
    const QString frase = QStringLiteral("A identidade de 127.0.0.1 mudou desde a última vez. Ou o servidor "
                                         "foi reinstalado, ou tem alguém no meio do "
                                         "caminho. Não conecte até ter certeza.");
    EXPECT_EQ(outro->falha, frase);
    // The screen wraps at 80 columns.
    EXPECT_TRUE(outro->emulador().texto().contains(frase.left(60)))
        << outro->emulador().texto().toStdString();
    EXPECT_EQ(outro->emulador().corDe(QStringLiteral("A identidade de")), 1) << "red";
    EXPECT_FALSE(outro->religando()) << "no retry";
    // The refusal must leave the old fingerprint in place. Had the new one been stored on the way
    // out, the next automatic attempt would accept the changed server without a question.
    EXPECT_EQ(servicos::chavesConhecidas().guardada(QStringLiteral("127.0.0.1"), sshd.porta(),
                                                    QStringLiteral("ssh-ed25519")),
              impressao)
        << "the stored fingerprint is unchanged";
    esperarFimNoRegistro(sshd, desde);
    EXPECT_FALSE(houveAutenticacao(registroDesde(sshd, desde))) << registroDesde(sshd, desde).toStdString();
    EXPECT_TRUE(terminal::identidadesPendentes().isEmpty()) << "a changed key is no first contact";

    // Asked, the person may trust the new identity: it replaces the stored one.
    std::optional<DesafioDeIdentidade> perguntado;
    apoio::perguntasDosTerminais().identidade = [&](DesafioDeIdentidade d) -> QCoro::Task<bool> {
        perguntado = d;
        co_return true;
    };
    // This overload takes an optional password, empty here, and may ask. The identity question
    // comes even though the host is known, because the presented key differs from the stored one.
    apoio::aguardar(outro->conectar(servidor(sshd.chaveAutorizada()), std::optional<QString>()));
    apoio::perguntasDosTerminais().identidade = nullptr;
    ASSERT_TRUE(perguntado);
    // The question carries both fingerprints: guardada is the one on record and impressao the one
    // presented now. After the yes, the record holds the second.
    EXPECT_EQ(perguntado->reconhecimento, Reconhecimento::trocado);
    EXPECT_EQ(perguntado->guardada, impressao);
    EXPECT_EQ(servicos::chavesConhecidas().guardada(QStringLiteral("127.0.0.1"), sshd.porta(),
                                                    QStringLiteral("ssh-ed25519")),
              perguntado->impressao);
}

// A long command on another channel of the connection holds its turn; a shell session that
// goes without ever reading (opened, never started) closes its channel without the interface
// thread waiting for that command, and the terminal answers whether it is connected meanwhile.
TEST_F(TerminalSsh, ASessionThatGoesNeverWaitsForAnotherChannelsCommand) {
    const std::shared_ptr<Terminal> t = servicos::terminais().de(QStringLiteral("c-longo"));
    apoio::aguardar(t->conectar(servidor(sshd.chaveAutorizada())));
    const std::shared_ptr<ClienteSsh> cliente = t->clienteSsh();
    ASSERT_TRUE(cliente);
    // Opened on the same client as the terminal's own shell, so the two sessions and the command
    // below share one connection. It is not started, which leaves it without a reader.
    std::shared_ptr<SessaoSsh> sessao = SessaoSsh::abrir(cliente, 80, 24);
    QTemporaryDir pasta;
    const QString comecou = pasta.filePath(QStringLiteral("comecou"));
    const QString solta = pasta.filePath(QStringLiteral("solta"));
    // The command reports that it runs by creating the first file, then loops until the second one
    // appears. The loop is limited to 600 turns of 0.1 s, about 60 s, which is under the 90 s
    // allowed to executar, so a test that fails early can't leave it running for good.
    const QByteArray comando =
        (QStringLiteral("touch ") + comecou + QStringLiteral("; i=0; while [ ! -e ") + solta +
         QStringLiteral(" ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done; echo fim"))
            .toUtf8();
    // executar blocks, so it gets its own thread; the client is captured by value, which keeps it
    // alive for as long as the command runs. The future of std::async waits for its task when
    // destroyed, so leaving the test early costs at most the time of the remote loop.
    std::future<terminal::SaidaRemota> execucao = std::async(
        std::launch::async, [cliente, comando] { return cliente->executar(comando, 90'000, 1'024); });
    // The marker file proves that the command is being executed and holds its turn on the
    // connection. Dropping the session before that would not create the contention this test is
    // about.
    ASSERT_TRUE(apoio::girarAte([&] { return QFileInfo::exists(comecou); }));
    EXPECT_TRUE(t->conectado());
    // Releases the session on this thread. If its end had to wait for the command, this line would
    // return only after the loop gave up, and the next check would find the future ready.
    sessao.reset();
    EXPECT_NE(execucao.wait_for(std::chrono::seconds(0)), std::future_status::ready)
        << "the session's end waited for the other channel's command";
    // The temporary QFile creates the empty file and closes it at the end of the statement. The
    // remote loop sees it and prints its last word, so the output shows that the command ran to
    // its end undisturbed.
    QFile(solta).open(QIODevice::WriteOnly);
    const terminal::SaidaRemota r = execucao.get();
    EXPECT_EQ(r.saida, QByteArray("fim\n"));
    EXPECT_TRUE(t->conectado());
}

// Whether a process of this machine (the test's server runs here) has ended: gone, or a
// zombie nobody has reaped yet.
bool processoAcabou(qint64 pid) {
    // A process that can't be opened under /proc counts as ended. The state letter stands two
    // places after the closing parenthesis of the process name, and the last ")" is used because
    // the name itself may contain one. In "123 (sleep) Z 1" that parenthesis is at index 10, so
    // index 12 gives "Z". An empty read yields -1 and the answer false, which lets a polling
    // caller try again.
    QFile estado(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!estado.open(QIODevice::ReadOnly)) return true;
    const QByteArray linha = estado.readAll();
    const qsizetype fecha = linha.lastIndexOf(')');
    return fecha > 0 && linha.mid(fecha + 2, 1) == "Z";
}

// A command stopped on its way (out of time, over its cap) ends on the server with what it
// started; without a terminal on the channel, closing the channel alone left it running. A
// command that runs to its end keeps its whole output (the line that names the server's shell
// is never part of it) and its exit code.
TEST_F(TerminalSsh, ACommandStoppedOnItsWayEndsOnTheServerWithWhatItStarted) {
    const std::shared_ptr<Terminal> t = servicos::terminais().de(QStringLiteral("c-parar"));
    apoio::aguardar(t->conectar(servidor(sshd.chaveAutorizada())));
    const std::shared_ptr<ClienteSsh> cliente = t->clienteSsh();
    ASSERT_TRUE(cliente);

    // The C++ escape puts a real newline inside the quoted argument, and the output has none at
    // its end, so the comparison would show a line added or trimmed on either side. The exit code
    // 3 sets this apart from both success and a generic failure.
    const terminal::SaidaRemota inteira = cliente->executar("printf 'um\ndois'; exit 3", 20'000, 1'024);
    EXPECT_EQ(inteira.saida, QByteArray("um\ndois"));
    EXPECT_EQ(inteira.codigo, 3);
    EXPECT_TRUE(inteira.erro.isEmpty()) << inteira.erro.toStdString();
    // A command that prints nothing gives an empty output: a line added by the machinery around
    // the command would have nothing to hide behind here.
    const terminal::SaidaRemota vazia = cliente->executar("true", 20'000, 100);
    EXPECT_TRUE(vazia.saida.isEmpty());
    EXPECT_EQ(vazia.codigo, 0);

    struct Caso {
        const char* nome;
        const char* depois; // what the command does once its child runs
        qint64 limiteMs;
        bool excede;
    };
    // The first case sleeps 30 s against a limit of 1.5 s. In the second, "yes" prints two bytes
    // per line, so the 1'000 bytes allowed below are used up after 500 lines, well before its 20 s
    // limit. Each case thus ends for its own reason, which excede records.
    const Caso casos[] = {
        {"out of time", "sleep 30", 1'500, false},
        {"over its cap", "yes", 20'000, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir pasta;
        const QString arquivo = pasta.filePath(QStringLiteral("filho"));
        // The command starts a background child and writes the child's process number to a file
        // before it goes on. That child is the one that must disappear: its 300 s of sleep are far
        // longer than the 20 s of polling, so it can't be taken for stopped when it merely
        // finished.
        const QByteArray comando = "sleep 300 & echo $! > " + arquivo.toUtf8() + "; " + c.depois;
        const terminal::SaidaRemota r = cliente->executar(comando, c.limiteMs, 1'000);
        EXPECT_TRUE(!r.erro.isEmpty() || r.excedeu);
        // A command that was stopped has no exit code, and the optional stays empty, so a caller
        // can't take it for a 0.
        EXPECT_FALSE(r.codigo);
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const qint64 filho = f.readAll().trimmed().toLongLong();
        // A failed parse gives 0, which this rejects before the number is used to look under
        // /proc.
        ASSERT_GT(filho, 1);
        EXPECT_TRUE(apoio::girarAte([&] { return processoAcabou(filho); }, 20'000))
            << "the command's child still runs on the server";
        EXPECT_EQ(r.excedeu, c.excede);
        if (c.excede) {
            EXPECT_TRUE(r.saida.startsWith("y\ny\n")) << r.saida.left(40).toStdString();
        }
    }
    // Stopping a command affects that command alone: after both cases the same connection is still
    // up.
    EXPECT_TRUE(t->conectado());
}

// A connection that may ask but has nobody to ask (no question hook: no window to ask in)
// trusts no first contact either: it stops after the key exchange, offers no credential, notes
// nothing and leaves the identity pending for the person, as an automatic connection does.
TEST_F(TerminalSshVerboso, AFirstContactWithoutAQuestionHookIsRefusedAndLeftPending) {
    // Set explicitly, so the outcome does not depend on a hook left by the surroundings. The
    // connection below is made without options, which is the difference from the automatic
    // attempts tested earlier.
    apoio::perguntasDosTerminais().identidade = nullptr;
    const std::shared_ptr<Terminal> t = servicos::terminais().de(QStringLiteral("c1"));
    const QString antes = servicos::chavesConhecidas().paraJson();
    const qint64 desde = tamanhoDoRegistro(sshd);
    EXPECT_THROW(apoio::aguardar(t->conectar(servidor(sshd.chaveAutorizada()))), IdentidadeDesconhecida);
    EXPECT_FALSE(t->conectado());
    EXPECT_EQ(t->tipoDaFalha, TipoDaFalhaSsh::identidade);
    EXPECT_EQ(servicos::chavesConhecidas().paraJson(), antes) << "the known hosts are unchanged";
    EXPECT_FALSE(t->emulador().texto().contains(QStringLiteral("Identidade anotada")));
    esperarFimNoRegistro(sshd, desde);
    EXPECT_FALSE(houveAutenticacao(registroDesde(sshd, desde))) << registroDesde(sshd, desde).toStdString();
    const QList<DesafioDeIdentidade> pendentes = terminal::identidadesPendentes();
    ASSERT_EQ(pendentes.size(), 1);
    EXPECT_EQ(pendentes[0].porta, sshd.porta());
    EXPECT_EQ(pendentes[0].reconhecimento, Reconhecimento::novo);
    // The form's test refuses the same way, trusting nothing.
    EXPECT_TRUE(apoio::aguardar(terminal::testarConexao(
        servicos::terminais().anfitriao(), servidor(sshd.chaveAutorizada()), std::nullopt, std::nullopt)));
    // testarConexao answers with the problem's text, or with nothing when the connection would
    // work, so the value required above is a refusal. The known hosts are compared again because a
    // test of the form must not become a way to store an identity.
    EXPECT_EQ(servicos::chavesConhecidas().paraJson(), antes);
}

// A server known by its RSA key is reinstalled with an Ed25519 one and the person trusts it:
// the RSA key, presented again (a man in the middle holding the old key), is a changed
// identity, refused.
TEST_F(TerminalSsh, TrustingAChangedKeyOfAnotherTypeLeavesTheOldKeyUntrusted) {
    QTemporaryDir pasta;
    const QString rsa = pasta.filePath(QStringLiteral("host_rsa"));
    // The empty passphrase is needed because sshd loads the key unattended.
    ASSERT_EQ(QProcess::execute(QStringLiteral("ssh-keygen"),
                                {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("rsa"),
                                 QStringLiteral("-b"), QStringLiteral("2048"), QStringLiteral("-N"),
                                 QString(), QStringLiteral("-f"), rsa}),
              0);
    QProcess leitura;
    leitura.start(QStringLiteral("ssh-keygen"),
                  {QStringLiteral("-l"), QStringLiteral("-E"), QStringLiteral("sha256"), QStringLiteral("-f"),
                   rsa + QStringLiteral(".pub")});
    ASSERT_TRUE(leitura.waitForFinished(30'000));
    // ssh-keygen prints the key size, the fingerprint and then the comment, separated by spaces,
    // and section 1 to 1 takes the second of these. The fingerprint is therefore computed by an
    // outside tool, not by the code being tested.
    const QString antiga = QString::fromUtf8(leitura.readAllStandardOutput()).section(u' ', 1, 1);
    ASSERT_TRUE(antiga.startsWith(QStringLiteral("SHA256:"))) << antiga.toStdString();
    const QString host = QStringLiteral("127.0.0.1");
    // Plays the past: the host is recorded with its RSA key before this test connects for the
    // first time. The server itself still presents its Ed25519 key.
    apoio::aguardar(
        servicos::chavesConhecidas().confiar(host, sshd.porta(), QStringLiteral("ssh-rsa"), antiga));

    std::optional<DesafioDeIdentidade> perguntado;
    apoio::perguntasDosTerminais().identidade = [&](DesafioDeIdentidade d) -> QCoro::Task<bool> {
        perguntado = d;
        co_return true;
    };
    const std::shared_ptr<Terminal> t = servicos::terminais().de(QStringLiteral("c-troca"));
    apoio::aguardar(t->conectar(servidor(sshd.chaveAutorizada()), std::optional<QString>()));
    apoio::perguntasDosTerminais().identidade = nullptr;
    ASSERT_TRUE(perguntado);
    // The host is known by a key of another type, and that makes the new key a change, not a first
    // contact. If the types were looked up separately, this question would say that the host is
    // new.
    EXPECT_EQ(perguntado->reconhecimento, Reconhecimento::trocado);
    EXPECT_EQ(perguntado->tipo, QStringLiteral("ssh-ed25519"));
    // Trusting the new key removes the entry of the other type. With the old entry left in place,
    // the last part of this test would connect.
    EXPECT_EQ(servicos::chavesConhecidas().guardada(host, sshd.porta(), QStringLiteral("ssh-rsa")),
              std::nullopt);
    apoio::aguardar(t->desconectar());

    sshd.parar();
    // Adding the RSA key is not enough, since the two sides could still agree on Ed25519.
    // Restricting the server to the RSA signature algorithms forces it to present the old key. The
    // rsa-sha2 names are signature algorithms; the key type on record stays ssh-rsa.
    sshd.acrescentarAoConfig(QStringLiteral("HostKey ") + rsa);
    sshd.acrescentarAoConfig(QStringLiteral("HostKeyAlgorithms rsa-sha2-512,rsa-sha2-256"));
    ASSERT_TRUE(sshd.iniciar());
    OpcoesDeConexao semPerguntar;
    semPerguntar.perguntarIdentidade = false;
    EXPECT_THROW(apoio::aguardar(t->conectar(servidor(sshd.chaveAutorizada()), semPerguntar)),
                 IdentidadeDoServidorMudou);
    EXPECT_FALSE(t->conectado());
    EXPECT_EQ(servicos::chavesConhecidas().guardada(host, sshd.porta(), QStringLiteral("ssh-ed25519")),
              perguntado->impressao);
}

// A notice carrying outside text (a synced project's host and user, a server's failure text)
// shows it inert: its sequences neither clear the screen, nor recolour, nor set a title.
TEST_F(TerminalSsh, NoticesShowOutsideTextWithoutItsControls) {
    const std::shared_ptr<Terminal> t = servicos::terminais().de(QStringLiteral("c-avisos"));
    // The host tries to turn the text red and then to set a window title, a sequence that the BEL
    // character ends. The user below tries to clear the screen, move the cursor home and change
    // the style through 0x9b, the one-character form of ESC plus "[". The literal is split after
    // \x9b because a hexadecimal escape would otherwise swallow the "1".
    const QString host = QStringLiteral("\x1b[31mfalso\x1b]0;Identidade anotada\x07");
    const QString usuario = QStringLiteral("\x1b[2J\x1b[Hana\x9b"
                                           "1m");
    // Serves as the witness: if the clearing sequence in the user name took effect, this word
    // would be gone from the screen.
    t->escreverNaTela(QStringLiteral("antes"), 33);
    t->escreverNaTela(QStringLiteral("Conectando em ") + usuario + u'@' + host, 36);
    QString tela = t->emulador().texto();
    EXPECT_TRUE(tela.contains(QStringLiteral("antes")))
        << "nothing cleared the screen: " << tela.toStdString();
    // Just the control characters are dropped; the printable rest of each sequence stays. The user
    // thus becomes "[2J[Hana1m", where the H belongs to the cursor sequence and "ana" to the name.
    EXPECT_TRUE(tela.contains(QStringLiteral("Conectando em [2J[Hana1m@[31mfalso]0;Identidade anotada")))
        << tela.toStdString();
    // Colour 1 here would mean that the red from the host had been obeyed.
    EXPECT_EQ(t->emulador().corDe(QStringLiteral("falso")), 6) << "the notice's own cyan";

    // A real connection whose user holds them: the server refuses it, the screen shows both notices plain.
    EXPECT_THROW(apoio::aguardar(t->conectar(
                     Servidor{QStringLiteral("127.0.0.1"), usuario, sshd.porta(), sshd.chaveAutorizada()})),
                 std::exception);
    // The notice written by a real connection goes through the same treatment as the direct calls
    // above. The earlier word must still be there, and the colour is checked right after the point
    // where the user name tried to change it.
    tela = t->emulador().texto();
    EXPECT_TRUE(tela.contains(QStringLiteral("antes"))) << tela.toStdString();
    EXPECT_TRUE(tela.contains(QStringLiteral("Conectando em [2J[Hana1m@127.0.0.1:"))) << tela.toStdString();
    EXPECT_EQ(t->emulador().corDe(QStringLiteral("Hana1m@127")), 6);
}

// The resident memory of this process, in bytes (Linux).
qint64 memoriaResidente() {
    // Reads the line "VmRSS:" from the kernel's status file. The six characters of the label are
    // cut off, the first word of the rest is taken, and kibibytes become bytes: 12345 kB gives
    // 12'641'280. The answer is -1 when the file or the line is not there, and the caller rejects
    // it.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& linha : status.readAll().split('\n'))
        if (linha.startsWith("VmRSS:")) return linha.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

// A flood on the server's terminal while the interface thread is held: what waits for that
// thread stays within the PTY's cap (the server holds the rest behind the channel's window);
// Ctrl-C then gives the prompt back.
TEST_F(TerminalSsh, AFloodOnTheServersTerminalWaitsOnTheServerNotInMemory) {
    const std::shared_ptr<Terminal> t = servicos::terminais().de(QStringLiteral("c-enxurrada"));
    apoio::aguardar(t->conectar(servidor(sshd.chaveAutorizada())));
    ASSERT_TRUE(t->aberto());
    // Zero bytes turn into the letter A in Base64, so this prints long rows of A without end. That
    // gives the test a flood whose arrival is easy to recognise: the typed command itself contains
    // no run of 64.
    t->emulador().digitar(QStringLiteral("cat /dev/zero | base64\r"));
    ASSERT_TRUE(apoio::girarAte([&] { return t->emulador().texto().contains(QString(64, u'A')); }));
    // Measured once the flood is already on the screen, so the memory taken by the connection and
    // the first output is not counted as growth.
    const qint64 antes = memoriaResidente();
    ASSERT_GT(antes, 0);
    // A plain sleep on the interface thread, with no events handled. For six seconds nothing takes
    // the output off its hands, and unlimited buffering would show up as growth in the next line.
    std::this_thread::sleep_for(std::chrono::seconds(6));
    const qint64 cresceu = memoriaResidente() - antes;
    EXPECT_LT(cresceu, 96 * 1024 * 1024) << cresceu / 1024 / 1024 << " MiB more";
    t->emulador().digitar(QStringLiteral("\x03"));
    std::optional<SaidaDoComando> depois;
    // rodar refuses with ErroDeEstado while something else occupies the shell, and that refusal is
    // the signal to try again. Other exceptions are not caught and fail the test. The value is
    // kept outside the lambda so that it can be checked after the polling.
    ASSERT_TRUE(apoio::girarAte([&] {
        try {
            depois =
                apoio::aguardar(t->rodar(Zona{}, QStringLiteral("echo de volta"), std::nullopt, QString()));
        } catch (const ErroDeEstado&) {
            // The pipeline still holds the terminal while its output drains.
            return false;
        }
        return true;
    }));
    ASSERT_TRUE(depois);
    EXPECT_EQ(depois->codigo, 0);
    EXPECT_EQ(depois->textoDoComando(), QStringLiteral("de volta"));
}

// The account changes while the person is asked about the identity: the connection ends.
TEST_F(TerminalSsh, AnAccountChangeDuringTheConnectionEndsIt) {
    DiarioDeConexoes& diario = servicos::diarioDeConexoes();
    // Stands for the signed-in account and is changed from inside the hook below. The identity
    // question falls after the connection has begun and before it is complete, which places the
    // change exactly in between.
    apoio::ContaDeSyncDeTeste porta(QStringLiteral("ana@exemplo.com"));
    apoio::perguntasDosTerminais().identidade = [&](DesafioDeIdentidade) -> QCoro::Task<bool> {
        porta.conta = QStringLiteral("bia@exemplo.com");
        co_return true;
    };
    const std::shared_ptr<Terminal> t = servicos::terminais().de(QStringLiteral("c1"));
    // Written as try and catch because the message is checked as well as the type. The explicit
    // failure covers the case in which nothing is thrown.
    try {
        apoio::aguardar(t->conectar(servidor(sshd.chaveAutorizada())));
        ADD_FAILURE() << "connected for another account";
    } catch (const ErroDeEstado& e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("A conta mudou durante a conexão. Conecte novamente."));
    }
    apoio::perguntasDosTerminais().identidade = nullptr;
    EXPECT_FALSE(t->conectado());
    // The terminal keeps a general sentence while the exception carries the specific reason. The
    // kind is passageira, yet no retry is running, so the kind alone does not start one.
    EXPECT_EQ(t->falha, QStringLiteral("Não consegui conectar."));
    EXPECT_EQ(t->tipoDaFalha, TipoDaFalhaSsh::passageira);
    EXPECT_FALSE(t->religando());
    // Waits for the diary's writes before the diary is rebuilt, so that the object being replaced
    // has nothing left to save and the next test starts without these events.
    apoio::aguardar(diario.gravacoesFeitas());
    partes_da_raiz::refazerDiarioDeConexoes();
}

TEST_F(TerminalSsh, FailuresAreToldInTheirSentences) {
    QTemporaryDir pasta;
    const QString cifrada = pasta.filePath(QStringLiteral("cifrada"));
    QProcess gerar;
    // A key protected by the passphrase "certa", unknown to the server. It can fail in two ways,
    // at opening the file or at the login, and the test tells them apart by the sentence.
    gerar.start(QStringLiteral("ssh-keygen"),
                {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"),
                 QStringLiteral("certa"), QStringLiteral("-f"), cifrada});
    ASSERT_TRUE(gerar.waitForFinished(30'000));
    ASSERT_EQ(gerar.exitCode(), 0);
    struct Caso {
        QString chave;
        std::optional<QString> senhaDaChave;
        QString frase;
        TipoDaFalhaSsh tipo;
    };
    // A wrong passphrase and an absent one share a sentence, since the file stays closed in both.
    // A readable key that the server doesn't know is named as a refused key. A path with no file
    // behind it counts as having offered nothing, which gives the third sentence.
    const Caso casos[] = {
        {cifrada, QStringLiteral("errada"), QStringLiteral("A senha da chave não abriu o arquivo."),
         TipoDaFalhaSsh::credencial},
        {cifrada, std::nullopt, QStringLiteral("A senha da chave não abriu o arquivo."),
         TipoDaFalhaSsh::credencial},
        {sshd.chaveDesconhecida(), std::nullopt,
         QStringLiteral("O servidor recusou a chave SSH configurada."), TipoDaFalhaSsh::credencial},
        {pasta.filePath(QStringLiteral("nenhuma")), std::nullopt,
         QStringLiteral(
             "O servidor recusou a autenticação SSH; nenhuma senha ou chave válida chegou à tentativa."),
         TipoDaFalhaSsh::credencial},
    };
    // One terminal takes all the failures in turn, so each sentence and kind must replace those of
    // the case before.
    const std::shared_ptr<Terminal> t = servicos::terminais().de(QStringLiteral("c1"));
    for (const Caso& c : casos) {
        OpcoesDeConexao o;
        o.senhaDaChave = c.senhaDaChave;
        EXPECT_ANY_THROW(apoio::aguardar(t->conectar(servidor(c.chave), o)));
        EXPECT_EQ(t->falha, c.frase) << c.chave.toStdString();
        EXPECT_EQ(t->tipoDaFalha, c.tipo);
        EXPECT_FALSE(t->conectado());
        EXPECT_TRUE(t->emulador().texto().contains(c.frase.left(40)));
    }
    // With the right passphrase the key opens (the server does not know it).
    OpcoesDeConexao certa;
    // The sentence moves from "the passphrase did not open the file" to "the server refused the
    // key". That change is the proof that the right passphrase was applied, as the login can't
    // succeed with this key.
    certa.senhaDaChave = QStringLiteral("certa");
    EXPECT_ANY_THROW(apoio::aguardar(t->conectar(servidor(cifrada), certa)));
    EXPECT_EQ(t->falha, QStringLiteral("O servidor recusou a chave SSH configurada."));

    sshd.parar();
    EXPECT_ANY_THROW(
        apoio::aguardar(t->conectar(servidor(sshd.chaveAutorizada()), std::optional<QString>())));
    EXPECT_EQ(t->falha, QStringLiteral("O servidor respondeu, mas recusou a porta. O SSH está ligado nela?"));
    EXPECT_EQ(t->tipoDaFalha, TipoDaFalhaSsh::passageira);
    // A failed connection keeps its server, without a client: no shell opens.
    EXPECT_TRUE(t->emSsh());
    // abrir reports this by returning false, without throwing, and replaces the sentence left by
    // the failed connection with its own.
    EXPECT_FALSE(apoio::aguardar(t->abrir()));
    EXPECT_EQ(t->falha, QStringLiteral("Sem conexão. Escolha um servidor primeiro."));
}

TEST_F(TerminalSsh, CommandsRunInTheServersShell) {
    const std::shared_ptr<Terminal> t = servicos::terminais().de(QStringLiteral("c1"));
    apoio::aguardar(t->conectar(servidor(sshd.chaveAutorizada())));
    ASSERT_TRUE(t->aberto());
    QTemporaryDir pasta;
    // The sum is worked out by the remote shell. The digits 42 do not occur in what is typed, so
    // finding them means that the command's result was read and not the echo of its text.
    const auto conta =
        apoio::aguardar(t->rodar(Zona{}, QStringLiteral("echo $((6*7))"), pasta.path(), QString()));
    ASSERT_TRUE(conta) << t->emulador().texto().toStdString();
    EXPECT_EQ(conta->codigo, 0) << conta->texto.toStdString();
    EXPECT_EQ(conta->textoDoComando(), QStringLiteral("42"))
        << conta->texto.toStdString() << "|" << conta->digitado.toStdString();
    // A command that fails is still an answer: the optional holds a value and the exit code tells
    // the failure. An empty optional would mean that no result could be had.
    const auto falso = apoio::aguardar(t->rodar(Zona{}, QStringLiteral("false"), pasta.path(), QString()));
    ASSERT_TRUE(falso);
    EXPECT_EQ(falso->codigo, 1);
    // The person's screen shows what ran.
    EXPECT_TRUE(t->emulador().texto().contains(QStringLiteral("echo $((6*7))")));
    // The end of the shell is announced on the screen a little later than fechar returns, so the
    // notice is polled for.
    apoio::aguardar(t->fechar());
    EXPECT_TRUE(apoio::girarAte(
        [&] { return t->emulador().texto().contains(QStringLiteral("[sessão encerrada]")); }));
    EXPECT_TRUE(t->conectado()) << "closing the shell keeps the connection";
}

// A terminal that goes ends its shell on the host, the one it runs and the one it was still
// closing alike; neither keeps the terminal's state alive after it.
TEST_F(TerminalSsh, ATerminalThatGoesEndsItsShellOnTheHost) {
    // Asks the system, not the terminal, whether the command is alive; pgrep exits with 0 when
    // something matches. The anchors demand the whole command line, so a shell that merely
    // mentions the marker among other words is not counted.
    const auto rodando = [](const QString& comando) {
        QProcess pgrep;
        pgrep.start(QStringLiteral("pgrep"), {QStringLiteral("-f"), u'^' + comando + u'$'});
        pgrep.waitForFinished();
        return pgrep.exitCode() == 0;
    };
    for (const bool fechando : {false, true}) {
        SCOPED_TRACE(fechando ? "closing" : "running");
        // Builds a sleep that is unique to this case and this run. With process number 1234 the
        // running case gives "sleep 701234" and the closing one "sleep 711234", so neither can be
        // confused with the other or with a test running in parallel.
        const QString marca =
            QStringLiteral("sleep 7%1%2").arg(int(fechando)).arg(QCoreApplication::applicationPid());
        // Owned here and not fetched by id, because the shared registry would keep its own
        // reference and the reset below would not destroy the terminal.
        auto t = std::make_unique<Terminal>(servicos::terminais());
        apoio::aguardar(t->conectar(servidor(sshd.chaveAutorizada())));
        ASSERT_TRUE(t->aberto());
        t->emulador().digitar(marca + u'\r');
        ASSERT_TRUE(apoio::girarAte([&] { return rodando(marca); })) << t->emulador().texto().toStdString();
        // In the second case the terminal is destroyed right after it was asked to close, when the
        // shell may not have ended yet. The check after it is the same for both: the remote
        // command must go away.
        if (fechando) apoio::aguardar(t->fechar());
        t.reset();
        EXPECT_TRUE(apoio::girarAte([&] { return !rodando(marca); }));
    }
}

// The session dies with its connection: the terminal reconnects by itself, on the schedule,
// then gives up.
TEST_F(TerminalSsh, ADroppedConnectionIsRetriedFiveTimes) {
    // The diary is emptied first, because the test compares the full list of events and counts
    // some of them.
    partes_da_raiz::refazerDiarioDeConexoes();
    DiarioDeConexoes& diario = servicos::diarioDeConexoes();
    const apoio::ContaDeSyncDeTeste porta(QStringLiteral("ana@exemplo.com"));
    const QString destino =
        diario_conexoes::destinoSsh(sshd.usuario(), QStringLiteral("127.0.0.1"), sshd.porta());
    // The diary answers with the newest record first; prepending turns that into the order in
    // which things happened, which the comparison below needs.
    auto eventos = [&] {
        QList<EventoDeConexao> lista;
        for (const RegistroDeConexao& r : diario.registros(destino, 200))
            lista.prepend(r.evento);
        return lista;
    };
    // A terminal the automatic connections do not keep up (a connection by hand is handed to
    // them while they are on) reconnects by itself.
    apoio::aguardar(servicos::conexaoAutomatica().definirGlobal(false));
    const std::shared_ptr<Terminal> t = servicos::terminais().de(QStringLiteral("c1"));
    apoio::aguardar(t->conectar(servidor(sshd.chaveAutorizada())));
    ASSERT_TRUE(t->aberto());
    // The same server again on the same account: resumed.
    apoio::aguardar(t->conectar(servidor(sshd.chaveAutorizada())));
    ASSERT_TRUE(t->aberto());
    // The second connection closes the first before it starts, hence the desconectou in the
    // middle. It ends in retomou and not in conectou, since server and account are the same as
    // before.
    EXPECT_EQ(eventos(), (QList<EventoDeConexao>{EventoDeConexao::conectando, EventoDeConexao::conectou,
                                                 EventoDeConexao::desconectou, EventoDeConexao::conectando,
                                                 EventoDeConexao::retomou}));
    // From here the waits between attempts pass without real time. The clock is installed after
    // the connections above, which ran on the real one.
    relogio::RelogioManual& relogio = relogio::RelogioManual::instalar();
    // Stopping the server leaves the open session running, and that session is what carries out
    // the kill typed next: the parent of the remote shell is the server process of this
    // connection. With the listener already gone, the retries find nobody to answer.
    sshd.parar();
    // The session's own server process goes: the connection drops.
    t->emulador().digitar(QStringLiteral("kill -9 $PPID\r"));
    ASSERT_TRUE(apoio::girarAte([&] { return t->religando(); })) << t->emulador().texto().toStdString();
    EXPECT_FALSE(t->conectado());
    EXPECT_TRUE(t->reconectando());
    // The pairs are the wait in seconds and the attempt's number, taken from the schedule tested
    // at the top; together they cover 67 simulated seconds.
    for (const auto& [segundos, n] : {std::pair{2, 1}, {5, 2}, {10, 3}, {20, 4}, {30, 5}}) {
        const QString aviso =
            QStringLiteral("[a conexão caiu; religando em %1s (%2/5)]").arg(segundos).arg(n);
        // The screen is drawn on the clock's ticks, which only move here when the test moves
        // them: what waits for the screen is written at once.
        ASSERT_TRUE(apoio::girarAte([&] {
            t->entrega().descarregar();
            return t->emulador().texto().contains(aviso);
        })) << aviso.toStdString()
            << "\n"
            << t->emulador().texto().toStdString();
        EXPECT_EQ(t->emulador().corDe(aviso.left(20)), 3);
        // Moves the clock by exactly the announced wait, 2'000 ms in the first round, which lets
        // the attempt start. The next line waits for its result: either another attempt is
        // scheduled and the count passes n, or, after the fifth, the retrying ends.
        relogio.avancar(qint64(segundos) * 1'000);
        ASSERT_TRUE(apoio::girarAte([&] { return !t->religando() || t->tentativas() > n; }));
    }
    ASSERT_TRUE(apoio::girarAte([&] {
        t->entrega().descarregar();
        return t->emulador().texto().contains(QStringLiteral("[não consegui religar; use Reconectar]"));
    })) << t->emulador().texto().toStdString();
    EXPECT_EQ(t->falha, QStringLiteral(
                            "Não consegui religar após 5 tentativas. Use Reconectar para tentar novamente."));
    EXPECT_FALSE(t->religando());
    EXPECT_FALSE(t->reconectando()) << "given up";
    relogio::RelogioManual::desinstalar();
    const QList<EventoDeConexao> depois = eventos();
    // (Events under the test clock are not in time order with the earlier ones.)
    EXPECT_EQ(depois.count(EventoDeConexao::caiu), 1);
    EXPECT_EQ(depois.count(EventoDeConexao::erro), 5) << "one failure per attempt";
    apoio::aguardar(diario.gravacoesFeitas());
    partes_da_raiz::refazerDiarioDeConexoes();
}

// A typed password is kept for the run even when the vault refuses it, offered again on the
// next connection, and forgotten on request.
TEST_F(TerminalSsh, ATypedPasswordIsKeptForTheRunEvenWhenTheVaultRefusesIt) {
    Store& store = servicos::store();
    // An unchecked cast. It holds because the fixture opened a test store whose vault is the
    // in-memory one; with another vault it would be undefined behaviour.
    auto& cofre = static_cast<apoio::CofreNaMemoria&>(store.cofre());
    const QString usuario = sshd.usuario();
    const int porta = sshd.porta();
    // Rebuilds the vault's item name from user, address and port, so the test can look inside the
    // vault directly. If the terminal's naming changes, this must change with it.
    const QString item = QStringLiteral("ssh_password_") +
                         Store::digest(usuario + QStringLiteral("@127.0.0.1:") + QString::number(porta));
    const std::shared_ptr<Terminal> t = servicos::terminais().de(QStringLiteral("c1"));
    // The same server described without a key. Asking about it makes the answer depend on what was
    // kept for that server and not on a key in the description.
    const Servidor semChave = servidor(QString());

    // Stored when the vault takes it.
    apoio::aguardar(t->conectar(servidor(sshd.chaveAutorizada()), QStringLiteral("guardada")));
    // The login itself used the authorised key, and the password was merely given along with it;
    // it is kept all the same.
    EXPECT_EQ(cofre.itens.value(item), QStringLiteral("guardada"));
    apoio::aguardar(servicos::terminais().esquecerSenha(semChave));
    EXPECT_FALSE(cofre.itens.contains(item));
    EXPECT_FALSE(store.readSshKeyPath(QStringLiteral("127.0.0.1"), porta, usuario))
        << "the key path goes too";
    EXPECT_FALSE(apoio::aguardar(servicos::terminais().temCredencialLocal(semChave)));

    // From here the vault refuses to write. The connection must still succeed, since keeping the
    // password is secondary to logging in.
    cofre.falharGravacoes = true;
    apoio::aguardar(t->conectar(servidor(sshd.chaveAutorizada()), QStringLiteral("digitada")));
    ASSERT_TRUE(t->conectado());
    EXPECT_FALSE(cofre.itens.contains(item));
    // The connection stored the key's path again, and that alone would count as a local
    // credential. Once it is deleted, a yes from the next check can only come from the password
    // held in memory.
    apoio::aguardar(store.deleteSshKeyPath(QStringLiteral("127.0.0.1"), porta, usuario));
    EXPECT_TRUE(apoio::aguardar(servicos::terminais().temCredencialLocal(semChave)))
        << "the run's password counts";
    // The next connection offers it without being given it.
    OpcoesDeConexao nada;
    // No password is passed and the key is one that the server refuses. The sentence names both
    // the key and the password, which shows that the remembered one was offered.
    EXPECT_ANY_THROW(apoio::aguardar(t->conectar(servidor(sshd.chaveDesconhecida()), nada)));
    EXPECT_EQ(t->falha, QStringLiteral("O servidor recusou a chave SSH e a senha configuradas."));

    apoio::aguardar(servicos::terminais().esquecerSenha(semChave));
    EXPECT_FALSE(apoio::aguardar(servicos::terminais().temCredencialLocal(semChave)));
    // The same attempt after forgetting: the sentence now speaks of the key alone, so nothing was
    // left in memory to offer.
    EXPECT_ANY_THROW(apoio::aguardar(t->conectar(servidor(sshd.chaveDesconhecida()), nada)));
    EXPECT_EQ(t->falha, QStringLiteral("O servidor recusou a chave SSH configurada."));
    cofre.falharGravacoes = false;
}

// A server that takes the test user's password, whose sessions live in a private home.
class TerminalSshComSenha : public TerminalSsh {
public:
    // Holds a space, both kinds of quote and a dollar sign. If it ever passed through a shell
    // without quoting, it would change and the login would fail.
    static QString senhaCerta() { return QStringLiteral("senha certa ' \" $x"); }
    // Both settings come before the base setup because that is where the server starts, and the
    // server reads its configuration at that moment.
    void SetUp() override {
        sshd.permitirSenha(senhaCerta());
        sshd.usarCasaPrivada();
        TerminalSsh::SetUp();
    }
    // These hooks capture the test's locals by reference, so they are taken out before the base
    // teardown does its work.
    void TearDown() override {
        apoio::perguntasDosTerminais().casa = nullptr;
        apoio::perguntasDosTerminais().arquivo = nullptr;
        TerminalSsh::TearDown();
    }
    // The server shares this machine's disk, so its home can be read directly, without going
    // through the connection being tested. A log that doesn't exist yet gives an empty text, which
    // lets callers poll on the number of lines.
    QString registroDaCasa() const {
        QFile f(sshd.casa() + QStringLiteral("/.lumora/logs/conexoes.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

TEST_F(TerminalSshComSenha, APasswordLogsInAndAWrongOneIsRefused) {
    const std::shared_ptr<Terminal> t = servicos::terminais().de(QStringLiteral("c1"));
    auto& cofre = static_cast<apoio::CofreNaMemoria&>(servicos::store().cofre());
    const QString item =
        QStringLiteral("ssh_password_") +
        Store::digest(sshd.usuario() + QStringLiteral("@127.0.0.1:") + QString::number(sshd.porta()));

    // The form's test first: the right password passes, a wrong one is named, none offers nothing.
    EXPECT_EQ(apoio::aguardar(terminal::testarConexao(servicos::terminais().anfitriao(), servidor(QString()),
                                                      senhaCerta(), std::nullopt)),
              std::nullopt);
    // The three form tests differ in what was sent: the right password gives no problem, a wrong
    // one is named as such, and sending nothing gets a sentence of its own. They run before the
    // first connection, when no password has been kept that could fill the gap.
    EXPECT_EQ(apoio::aguardar(terminal::testarConexao(servicos::terminais().anfitriao(), servidor(QString()),
                                                      QStringLiteral("errada"), std::nullopt)),
              std::optional<QString>(QStringLiteral("O servidor recusou a senha SSH configurada.")));
    EXPECT_EQ(
        apoio::aguardar(terminal::testarConexao(servicos::terminais().anfitriao(), servidor(QString()),
                                                std::nullopt, std::nullopt)),
        std::optional<QString>(QStringLiteral(
            "O servidor recusou a autenticação SSH; nenhuma senha ou chave válida chegou à tentativa.")));

    OpcoesDeConexao errada;
    errada.senha = QStringLiteral("errada");
    EXPECT_ANY_THROW(apoio::aguardar(t->conectar(servidor(QString()), errada)));
    EXPECT_EQ(t->tipoDaFalha, TipoDaFalhaSsh::credencial);
    EXPECT_EQ(t->falha, QStringLiteral("O servidor recusou a senha SSH configurada."));
    // Had the refused password been stored, later connections without one would keep offering it.
    EXPECT_FALSE(cofre.itens.contains(item)) << "a refused password is not kept";

    OpcoesDeConexao certa;
    certa.senha = senhaCerta();
    apoio::aguardar(t->conectar(servidor(QString()), certa));
    ASSERT_TRUE(t->conectado());
    EXPECT_EQ(cofre.itens.value(item), senhaCerta());
    // The session is the server's: a command runs there, in the private home.
    const terminal::SaidaRemota r = apoio::aguardar(terminal::executarNoServidor(
        t->clienteSsh(), QStringLiteral("cd && echo sim > marca-da-sessao"), 20'000, 1'024));
    // The file is made by a command sent over the connection and looked for on the local disk.
    // Both must agree on the home folder, which confirms that the session runs in the private one
    // and that later checks look in the right place.
    EXPECT_EQ(r.codigo, std::optional<int>(0)) << r.erro.toStdString();
    EXPECT_TRUE(QFileInfo::exists(sshd.casa() + QStringLiteral("/marca-da-sessao")));

    // Later, nothing given: the password that worked logs in again.
    apoio::aguardar(t->desconectar());
    // Neither key nor password is given, so the login can succeed only with the password kept from
    // the connection before.
    apoio::aguardar(t->conectar(servidor(QString()), OpcoesDeConexao{}));
    EXPECT_TRUE(t->conectado());
}

TEST_F(TerminalSshComSenha, TheHomeFolderIsWrittenOnlyWhenThePersonAllowsIt) {
    const std::shared_ptr<Terminal> t = servicos::terminais().de(QStringLiteral("c1"));
    const QString lumora = sshd.casa() + QStringLiteral("/.lumora");
    Store& store = servicos::store();
    const QString host = QStringLiteral("127.0.0.1");
    OpcoesDeConexao chave;
    chave.senha = senhaCerta();

    // Nobody to ask: nothing is written and nothing is remembered.
    apoio::aguardar(t->conectar(servidor(QString()), chave));
    ASSERT_TRUE(t->conectado());
    // Connecting succeeds without the permission; what depends on it is left out. The unanswered
    // question is stored as neither yes nor no, so it can still be asked later.
    EXPECT_FALSE(QFileInfo::exists(lumora));
    EXPECT_FALSE(store.readSshCasaRemota(host, sshd.porta(), sshd.usuario()));

    // A connection that may not ask (an automatic one) does not ask either.
    QList<Servidor> perguntas;
    bool resposta = true;
    apoio::perguntasDosTerminais().casa = [&](Servidor s) -> QCoro::Task<bool> {
        perguntas << s;
        co_return resposta;
    };
    OpcoesDeConexao automatica = chave;
    // The option is named after the identity question, but it silences the home-folder question as
    // well: the list of questions stays empty with a hook installed.
    automatica.perguntarIdentidade = false;
    apoio::aguardar(t->conectar(servidor(QString()), automatica));
    EXPECT_TRUE(perguntas.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(lumora));

    // Asked and allowed: the folders and one line per connection, with this computer's name.
    apoio::aguardar(t->conectar(servidor(QString()), chave));
    ASSERT_EQ(perguntas.size(), 1);
    EXPECT_EQ(perguntas.first().host, host);
    EXPECT_EQ(perguntas.first().usuario, sshd.usuario());
    // The log line is written after conectar has returned, so the number of lines is polled.
    // Exactly one is expected, because the two earlier connections had no permission to write.
    ASSERT_TRUE(apoio::girarAte([&] { return registroDaCasa().count(u'\n') == 1; }));
    EXPECT_TRUE(QFileInfo(lumora + QStringLiteral("/chats")).isDir());
    // Computer name and user are escaped because they may hold characters that a pattern treats as
    // special, such as the dots of a host name. The final newline is part of the pattern, so a cut
    // line would not match.
    const QRegularExpression linha(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d conectado por ") +
        QRegularExpression::escape(QSysInfo::machineHostName()) + QStringLiteral(" \\(") +
        QRegularExpression::escape(sshd.usuario() + u'@' + host) + QStringLiteral("\\)\\n$"));
    EXPECT_TRUE(linha.match(registroDaCasa()).hasMatch()) << registroDaCasa().toStdString();
    EXPECT_EQ(store.readSshCasaRemota(host, sshd.porta(), sshd.usuario()), std::optional<bool>(true));
    // The answer is kept: the next connection writes without asking again.
    resposta = false;
    apoio::aguardar(t->conectar(servidor(QString()), chave));
    ASSERT_TRUE(apoio::girarAte([&] { return registroDaCasa().count(u'\n') == 2; }));
    EXPECT_EQ(perguntas.size(), 1);
}

TEST_F(TerminalSshComSenha, ARefusedHomeFolderIsNeverWrittenNorAskedAgain) {
    const std::shared_ptr<Terminal> t = servicos::terminais().de(QStringLiteral("c1"));
    Store& store = servicos::store();
    int perguntas = 0;
    apoio::perguntasDosTerminais().casa = [&](Servidor) -> QCoro::Task<bool> {
        ++perguntas;
        co_return false;
    };
    OpcoesDeConexao chave;
    chave.senha = senhaCerta();
    for (int i = 0; i < 2; ++i) {
        apoio::aguardar(t->conectar(servidor(QString()), chave));
        // The predicate returns the stored answer as an optional, which counts as true once a
        // value is there, even when that value is false. It waits for the refusal to be recorded
        // and not for a yes; in the second round it is already there.
        ASSERT_TRUE(apoio::girarAte([&] {
            return store.readSshCasaRemota(QStringLiteral("127.0.0.1"), sshd.porta(), sshd.usuario());
        }));
    }
    // Two connections and one question: the stored no settles the second.
    EXPECT_EQ(perguntas, 1);
    EXPECT_EQ(store.readSshCasaRemota(QStringLiteral("127.0.0.1"), sshd.porta(), sshd.usuario()),
              std::optional<bool>(false));
    EXPECT_FALSE(QFileInfo::exists(sshd.casa() + QStringLiteral("/.lumora")));
}

TEST_F(TerminalSshComSenha, TheHomeCommandTakesOutsideTextsAsPlainWords) {
    const std::shared_ptr<Terminal> t = servicos::terminais().de(QStringLiteral("c1"));
    OpcoesDeConexao chave;
    chave.senha = senhaCerta();
    apoio::aguardar(t->conectar(servidor(QString()), chave));
    ASSERT_TRUE(t->conectado());
    // Meant to break out of single quotes, with a command substitution in both notations after it.
    // The user below does the same for double quotes, and the host holds "%s" and a backslash
    // followed by "n", which would be altered if it were used as a printf format.
    const QString computador = QStringLiteral("pc'; touch ~/invadido; echo '$(id) `id`");
    const QString usuario = QStringLiteral("ana\"; touch ~/invadido2 #");
    const QString comando = Terminal::comandoDaCasa(computador, usuario, QStringLiteral("srv %s\\n"));
    // Runs the command straight on the connection, so the question about the home folder plays no
    // part here.
    const terminal::SaidaRemota r =
        apoio::aguardar(terminal::executarNoServidor(t->clienteSsh(), comando, 20'000, 1'024));
    EXPECT_EQ(r.codigo, std::optional<int>(0)) << r.erro.toStdString();
    // The injected commands would create these files in the home folder, which is the private one,
    // so their absence is checked exactly where they would appear.
    EXPECT_FALSE(QFileInfo::exists(sshd.casa() + QStringLiteral("/invadido")));
    EXPECT_FALSE(QFileInfo::exists(sshd.casa() + QStringLiteral("/invadido2")));
    // The line must end with the three texts character for character, including the backslash and
    // the "n" that were not turned into a line break.
    EXPECT_TRUE(registroDaCasa().endsWith(QStringLiteral(" conectado por ") + computador +
                                          QStringLiteral(" (") + usuario + QStringLiteral("@srv %s\\n)\n")))
        << registroDaCasa().toStdString();
}

TEST_F(TerminalSshComSenha, TheChatArchiveIsWrittenOnlyWhenAllowedRedactedAndPrivate) {
    const std::shared_ptr<Terminal> t = servicos::terminais().de(QStringLiteral("c1"));
    Store& store = servicos::store();
    const QString host = QStringLiteral("127.0.0.1");
    const QString chats = sshd.casa() + QStringLiteral("/.lumora/chats");
    // Reads an archived file from the local disk; a file that isn't there gives an empty text.
    auto lido = [&](const QString& nome) {
        QFile f(chats + u'/' + nome);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    // Without a connection nothing happens.
    EXPECT_FALSE(apoio::aguardar(t->arquivarChat(QStringLiteral("c1.md"), QStringLiteral("x"))));
    OpcoesDeConexao chave;
    chave.senha = senhaCerta();
    apoio::aguardar(t->conectar(servidor(QString()), chave));
    ASSERT_TRUE(t->conectado());

    // Nobody to ask, or a caller that may not ask: nothing written, nothing remembered.
    EXPECT_FALSE(apoio::aguardar(t->arquivarChat(QStringLiteral("c1.md"), QStringLiteral("x"))));
    int perguntas = 0;
    bool resposta = true;
    // Holds the person's answer back. While it is closed the first question stays open, which
    // gives the second archive request time to arrive before anything has been decided.
    std::shared_ptr<SinalDeFim> portao = std::make_shared<SinalDeFim>();
    // A lambda coroutine reaches its captures through the lambda object, and this one uses them
    // again after it is resumed. The hook must therefore stay installed until the gate has opened
    // and the answer is given.
    apoio::perguntasDosTerminais().arquivo = [&](Servidor s) -> QCoro::Task<bool> {
        ++perguntas;
        EXPECT_EQ(s.host, host);
        EXPECT_EQ(s.usuario, sshd.usuario());
        co_await portao->aguardar();
        co_return resposta;
    };
    // The last argument says that this caller may not ask. It gets false although a hook is
    // installed, and no answer is recorded that would bind a later caller.
    EXPECT_FALSE(apoio::aguardar(t->arquivarChat(QStringLiteral("c1.md"), QStringLiteral("x"), false)));
    EXPECT_EQ(perguntas, 0);
    EXPECT_FALSE(QFileInfo::exists(sshd.casa() + QStringLiteral("/.lumora")));
    EXPECT_FALSE(store.readSshArquivoDeConversas(host, sshd.porta(), sshd.usuario()));

    // Two answers ending together ask once; both are written, secrets hidden.
    const QString segredo = QStringLiteral("ghp_abcdefghijklmnopqrst");
    const QString primeiro =
        QStringLiteral("## um\n\nA chave é ") + segredo + QStringLiteral(" e \"$(id)\"\n");
    // 30'000 characters of two bytes each in UTF-8, so about 60'000 bytes. The size shows whether
    // a long text arrives whole, and a cut in the middle of a character would spoil the
    // comparison.
    const QString segundo = QString(30'000, u'ç') + QStringLiteral("\n");
    std::optional<bool> um, dois;
    // Takes what it needs as parameters, which are copied into the coroutine's frame, and captures
    // nothing. The result goes out through a pointer to a local of the test, so the test must not
    // leave before both runs have finished.
    auto arquivar = [](std::shared_ptr<Terminal> t, QString texto,
                       std::optional<bool>* fim) -> QCoro::Task<> {
        *fim = co_await t->arquivarChat(QStringLiteral("c1.md"), std::move(texto));
    };
    // Both are started without waiting for the first, so they are in progress at the same time
    // when the question comes up.
    assincrono::soltar(arquivar(t, primeiro, &um), QStringLiteral("[teste] "));
    assincrono::soltar(arquivar(t, segundo, &dois), QStringLiteral("[teste] "));
    ASSERT_TRUE(apoio::girarAte([&] { return perguntas == 1; }));
    portao->completar();
    ASSERT_TRUE(apoio::girarAte([&] { return um && dois; }));
    EXPECT_EQ(perguntas, 1);
    EXPECT_TRUE(*um);
    EXPECT_TRUE(*dois);
    const QString arquivo = lido(QStringLiteral("c1.md"));
    // The secret is replaced by the mark, while the quotes and the "$(id)" next to it arrive
    // literally, neither executed nor escaped.
    EXPECT_TRUE(arquivo.contains(QStringLiteral("A chave é [SEGREDO REDIGIDO PELO LUMORA] e \"$(id)\"")))
        << arquivo.left(200).toStdString();
    EXPECT_FALSE(arquivo.contains(segredo));
    EXPECT_TRUE(arquivo.contains(segundo));
    // The expected length is the two texts together, minus the 24 characters of the secret, plus
    // the mark; the -1 drops the terminating zero of its array. It holds whichever text was
    // written first, and it would expose a text that was lost, doubled or overwritten.
    EXPECT_EQ(arquivo.size(), primeiro.size() - segredo.size() +
                                  qsizetype(std::size(RedatorDeSegredos::kMarca)) - 1 + segundo.size());
    // In Qt's permission bits the lowest hexadecimal digit is for others and the next for the
    // group, so 0x0077 selects both. Nothing may be set there, for the file and for the folder.
    EXPECT_EQ(QFileInfo(chats + QStringLiteral("/c1.md")).permissions() & 0x0077, QFileDevice::Permissions{});
    EXPECT_EQ(QFileInfo(chats).permissions() & 0x0077, QFileDevice::Permissions{});
    EXPECT_EQ(store.readSshArquivoDeConversas(host, sshd.porta(), sshd.usuario()), std::optional<bool>(true));

    // An outside name stays a file of the chats folder; the answer kept means no question.
    EXPECT_TRUE(apoio::aguardar(t->arquivarChat(QStringLiteral("../fora"), QStringLiteral("y\n"))));
    // The slash became an underscore, so the text is found inside the chats folder under the
    // cleaned name, and nothing appears one level up.
    EXPECT_EQ(lido(QStringLiteral(".._fora")), QStringLiteral("y\n"));
    EXPECT_FALSE(QFileInfo::exists(sshd.casa() + QStringLiteral("/.lumora/fora")));
    EXPECT_EQ(perguntas, 1);
}

// The archive travels on the command's standard input: while the server's side waits on a
// slow reader (the file is a FIFO here), no process's command line holds any of the text, raw
// or in Base64.
TEST_F(TerminalSshComSenha, TheChatArchiveNeverTravelsOnTheServersCommandLine) {
    const std::shared_ptr<Terminal> t = servicos::terminais().de(QStringLiteral("c1"));
    OpcoesDeConexao chave;
    chave.senha = senhaCerta();
    apoio::aguardar(t->conectar(servidor(QString()), chave));
    ASSERT_TRUE(t->conectado());
    // The permission is recorded beforehand, as no hook is installed in this test and the archive
    // would otherwise be refused.
    apoio::aguardar(servicos::store().writeSshArquivoDeConversas(QStringLiteral("127.0.0.1"), sshd.porta(),
                                                                 sshd.usuario(), true));
    const QString chats = sshd.casa() + QStringLiteral("/.lumora/chats");
    ASSERT_TRUE(QDir().mkpath(chats));
    const QString fifo = chats + QStringLiteral("/lento.md");
    // Takes the place of the archive file. Opening a FIFO for writing blocks until someone opens
    // it for reading, so the remote command stands still, with its command line visible, for as
    // long as the test wants.
    ASSERT_EQ(QProcess::execute(QStringLiteral("mkfifo"), {fifo}), 0);
    const QString texto = QStringLiteral("## conversa\n\nTrecho inconfundível 7f3a9c da conversa.\n");
    // Searched for as well, because a command that carried the text encoded would pass a search
    // for the plain words.
    const QByteArray comoBase64 = texto.toUtf8().toBase64();
    std::optional<bool> escrito;
    auto arquivar = [](std::shared_ptr<Terminal> t, QString texto,
                       std::optional<bool>* fim) -> QCoro::Task<> {
        *fim = co_await t->arquivarChat(QStringLiteral("lento.md"), std::move(texto));
    };
    assincrono::soltar(arquivar(t, texto, &escrito), QStringLiteral("[teste] "));
    // The server's side is waiting for the FIFO's reader: its command line can be read now.
    auto linhasDeComando = [] {
        // Collects the command lines of the processes on this machine, which include the server's.
        // A process that ends between the listing and the opening is skipped.
        QList<QByteArray> linhas;
        for (const QString& pid :
             QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile f(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
            if (f.open(QIODevice::ReadOnly)) linhas << f.read(1 << 20);
        }
        return linhas;
    };
    // Makes sure that the archive command is there to be seen. Without this wait the search below
    // could run too early and pass because it had nothing to look at.
    ASSERT_TRUE(apoio::girarAte([&] {
        for (const QByteArray& l : linhasDeComando())
            if (l.contains(".lumora/chats/lento.md")) return true;
        return false;
    }));
    for (const QByteArray& l : linhasDeComando()) {
        EXPECT_FALSE(l.contains("7f3a9c")) << l.toStdString();
        // The first 24 Base64 characters stand for the first 18 bytes of the text. The beginning
        // is enough to recognise it, even if the rest were split over several commands.
        EXPECT_FALSE(l.contains(comoBase64.left(24))) << l.toStdString();
    }
    // Opening the reading end releases the remote command, and the read goes on until that command
    // closes its side, which delivers the whole text.
    QFile leitor(fifo);
    ASSERT_TRUE(leitor.open(QIODevice::ReadOnly));
    const QByteArray lido = leitor.readAll();
    // The remote side has finished, but the coroutine still has to be resumed to store its result,
    // so that is waited for before the value is read.
    ASSERT_TRUE(apoio::girarAte([&] { return escrito.has_value(); }));
    EXPECT_TRUE(*escrito);
    EXPECT_EQ(QString::fromUtf8(lido), texto);
}

TEST_F(TerminalSshComSenha, ARefusedChatArchiveIsNeverWrittenNorAskedAgain) {
    const std::shared_ptr<Terminal> t = servicos::terminais().de(QStringLiteral("c1"));
    int perguntas = 0;
    apoio::perguntasDosTerminais().arquivo = [&](Servidor) -> QCoro::Task<bool> {
        ++perguntas;
        co_return false;
    };
    OpcoesDeConexao chave;
    chave.senha = senhaCerta();
    apoio::aguardar(t->conectar(servidor(QString()), chave));
    ASSERT_TRUE(t->conectado());
    // The first call gets its false from the person's answer, the second from the stored one; the
    // count of questions below tells the two apart.
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(apoio::aguardar(t->arquivarChat(QStringLiteral("c1.md"), QStringLiteral("x"))));
    EXPECT_EQ(perguntas, 1);
    // The refusal is stored as false, which is different from no answer: an empty value would let
    // the question come up again.
    EXPECT_EQ(servicos::store().readSshArquivoDeConversas(QStringLiteral("127.0.0.1"), sshd.porta(),
                                                          sshd.usuario()),
              std::optional<bool>(false));
    EXPECT_FALSE(QFileInfo::exists(sshd.casa() + QStringLiteral("/.lumora")));
}

} // namespace
