// The cloud terminal session against a loopback stand-in of the account server's terminal
// WebSocket: its address, the credentials first, input and size frames, output before
// "pronto", the red error line, the reconnection schedule on the test clock, detaching
// during a wait, the cap on refusals and the refusal to send the key in clear text.

#include "core/terminal/nuvem_terminal.h"

#include "apoio/tarefa.h"
#include "apoio/terminal_na_nuvem_simulado.h"
#include "core/base/json.h"
#include "core/base/relogio.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::girarAte;

namespace {

Json lido(const QString& quadro) {
    return json::ler(quadro);
}

class NuvemTerminalTeste : public ::testing::Test {
protected:
    void SetUp() override { relogio = &relogio::RelogioManual::instalar(); }
    void TearDown() override {
        sessao.reset();
        // The terminal's end releases the wait of an opening still in flight, which resumes on
        // the loop's next turn: it runs here, not left for a turn that never comes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        relogio::RelogioManual::desinstalar();
    }
    NuvemTerminal& abrir(const QString& base) {
        sessao = std::make_unique<NuvemTerminal>(base, u"chave-da-conta"_s, u"ssh-abc"_s);
        return *sessao;
    }
    // Starts an opening and turns the loop until it has ended, in success or failure.
    void conectarEEsperar(NuvemTerminal& n) { apoio::aguardar(n.conectar()); }
    // Output waits in the paced delivery for its 16 ms tick.
    void entregar() { relogio->avancar(EntregaAoTerminal::intervaloMs); }

    relogio::RelogioManual* relogio = nullptr;
    apoio::TerminalNaNuvemSimulado nuvem;
    std::unique_ptr<NuvemTerminal> sessao;
};

TEST(NuvemTerminalEndereco, SchemeHostPortAndFixedPath) {
    struct Caso {
        QString base, esperado;
    };
    const Caso casos[] = {
        {u"https://h:8443/api"_s, u"wss://h:8443/ssh-nuvem/ws"_s},
        {u"https://h:8443/api/v1?x=1#f"_s, u"wss://h:8443/ssh-nuvem/ws"_s},
        {u"http://h/api"_s, u"ws://h/ssh-nuvem/ws"_s},
        {u"  HTTPS://Conta.Exemplo  "_s, u"wss://conta.exemplo/ssh-nuvem/ws"_s},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(NuvemTerminal::wsUriParaTeste(c.base).toString(), c.esperado) << c.base.toStdString();
}

TEST(NuvemTerminalEndereco, KeyTravelsOnlyEncryptedOrToThisComputer) {
    struct Caso {
        QString endereco;
        bool pode;
    };
    const Caso casos[] = {
        {u"wss://h:8443/ssh-nuvem/ws"_s, true},
        {u"ws://127.0.0.1:9/ssh-nuvem/ws"_s, true},
        {u"ws://localhost/ssh-nuvem/ws"_s, true},
        {u"ws://[::1]:9/ssh-nuvem/ws"_s, true},
        {u"ws://h:8443/ssh-nuvem/ws"_s, false},
        {u"ws://192.168.0.5/ssh-nuvem/ws"_s, false},
        {u"ws://127.0.0.1.exemplo.com/ssh-nuvem/ws"_s, false},
        {u"ws:///ssh-nuvem/ws"_s, false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(NuvemTerminal::chavePodeIr(QUrl(c.endereco)), c.pode) << c.endereco.toStdString();
}

TEST_F(NuvemTerminalTeste, CredentialsFirstThenInputAndSize) {
    NuvemTerminal& n = abrir(nuvem.base());
    // Typed before any connection: dropped, never sent ahead of the credentials.
    n.emulador().digitar(u"cedo demais"_s);
    conectarEEsperar(n);
    ASSERT_TRUE(
        girarAte([&] { return nuvem.conexoes().size() == 1 && !nuvem.conexoes()[0].quadros.isEmpty(); }));
    EXPECT_EQ(nuvem.conexoes()[0].caminho, u"/ssh-nuvem/ws"_s);
    EXPECT_EQ(nuvem.conexoes()[0].quadros[0],
              u"{\"api_key\":\"chave-da-conta\",\"conexao_id\":\"ssh-abc\"}"_s);
    EXPECT_EQ(n.estado(), u"conectando"_s);
    EXPECT_EQ(n.tentativas(), 0);

    // Output before "pronto" already means the session is there.
    nuvem.enviar(u"{\"tipo\":\"saida\",\"dados\":\"ola do servidor\\r\\n$ \"}"_s);
    ASSERT_TRUE(girarAte([&] { return n.estado() == u"ligado"; }));
    entregar();
    EXPECT_TRUE(n.emulador().texto().contains(u"ola do servidor"_s));

    n.emulador().digitar(u"ls -la\r"_s);
    n.emulador().redimensionar(100, 30);
    ASSERT_TRUE(girarAte([&] { return nuvem.conexoes()[0].quadros.size() == 3; }));
    const QStringList& q = nuvem.conexoes()[0].quadros;
    EXPECT_EQ(lido(q[1]), (Json{{"tipo", "entrada"}, {"dados", "ls -la\r"}}));
    const Json tamanho = lido(q[2]);
    EXPECT_EQ(tamanho, (Json{{"tipo", "tamanho"}, {"cols", 100}, {"rows", 30}}));
    EXPECT_TRUE(tamanho["cols"].is_number_integer());
    EXPECT_FALSE(q.join(u'\n').contains(u"cedo demais"_s));
}

TEST_F(NuvemTerminalTeste, ReadyStateAndIgnoredMessages) {
    NuvemTerminal& n = abrir(nuvem.base());
    conectarEEsperar(n);
    ASSERT_TRUE(
        girarAte([&] { return nuvem.conexoes().size() == 1 && !nuvem.conexoes()[0].quadros.isEmpty(); }));
    int avisos = 0;
    QObject::connect(&n, &NuvemTerminal::mudou, [&] { ++avisos; });
    for (const QString& lixo : {u"não é json"_s, u"[1,2]"_s, u"\"saida\""_s, u"{\"tipo\":\"outra\"}"_s,
                                u"{\"tipo\":\"estado\",\"estado\":\"preparando\"}"_s})
        nuvem.enviar(lixo);
    nuvem.enviar(u"{\"tipo\":\"estado\",\"estado\":\"pronto\"}"_s);
    ASSERT_TRUE(girarAte([&] { return n.estado() == u"ligado"; }));
    EXPECT_EQ(avisos, 1);
    entregar();
    EXPECT_TRUE(n.emulador().texto().trimmed().isEmpty());
    // A value of another type is written by its text form.
    nuvem.enviar(u"{\"tipo\":\"saida\",\"dados\":42}"_s);
    ASSERT_TRUE(girarAte([&] { return n.entrega().pendentes() > 0; }));
    entregar();
    EXPECT_TRUE(n.emulador().texto().contains(u"42"_s));
}

TEST_F(NuvemTerminalTeste, ErrorWritesRedLineAfterPendingOutputThenReconnects) {
    NuvemTerminal& n = abrir(nuvem.base());
    conectarEEsperar(n);
    ASSERT_TRUE(
        girarAte([&] { return nuvem.conexoes().size() == 1 && !nuvem.conexoes()[0].quadros.isEmpty(); }));
    nuvem.enviar(u"{\"tipo\":\"saida\",\"dados\":\"antes do erro\"}"_s);
    // The error's own control characters cannot recolour what follows.
    nuvem.enviar(u"{\"tipo\":\"erro\",\"texto\":\"sessão \\u001b[32mexpirou\"}"_s);
    ASSERT_TRUE(girarAte([&] { return n.estado() == u"caido"; }));
    // The error line waits for the output that came before it, drawn at its pace.
    EXPECT_TRUE(n.emulador().linhasDeTexto().filter(u"expirou"_s).isEmpty());
    entregar();
    const QStringList linhas = n.emulador().linhasDeTexto();
    const qsizetype antes = linhas.indexOf(u"antes do erro"_s);
    const qsizetype erro = linhas.indexOf(u"sessão [32mexpirou"_s);
    ASSERT_GE(antes, 0) << linhas.join(u'|').toStdString();
    ASSERT_GT(erro, antes);
    EXPECT_EQ(n.emulador().corDe(u"sessão"_s), 1);
    EXPECT_EQ(n.emulador().corDe(u"expirou"_s), 1);
    EXPECT_EQ(n.erro(), u"sessão \x1b[32mexpirou"_s);
    // The error alone schedules nothing; the close that follows does.
    EXPECT_FALSE(n.reconexaoAgendada());
    nuvem.fechar();
    ASSERT_TRUE(girarAte([&] { return n.reconexaoAgendada(); }));
    relogio->avancar(1'999);
    EXPECT_EQ(nuvem.conexoes().size(), 1);
    relogio->avancar(1);
    ASSERT_TRUE(
        girarAte([&] { return nuvem.conexoes().size() == 2 && !nuvem.conexoes()[1].quadros.isEmpty(); }));
    EXPECT_EQ(lido(nuvem.conexoes()[1].quadros[0])["conexao_id"], "ssh-abc");
    // Output after the reset sequence has the default colour; what came before stays on screen.
    nuvem.enviar(u"{\"tipo\":\"saida\",\"dados\":\"depois\"}"_s);
    ASSERT_TRUE(girarAte([&] { return n.estado() == u"ligado"; }));
    entregar();
    EXPECT_EQ(n.emulador().corDe(u"depois"_s), std::nullopt);
    EXPECT_TRUE(n.emulador().texto().contains(u"antes do erro"_s));
}

// A message above the ceiling (Qt's own would take about 2 GiB, 4 once it is text) closes the
// session before it is held, with the red line; one below it is ordinary output.
TEST_F(NuvemTerminalTeste, AMessageAboveTheCeilingClosesTheSessionWithItsError) {
    const QString kGrandeDemais =
        u"O terminal na nuvem mandou uma mensagem grande demais; a sessão foi fechada."_s;
    NuvemTerminal& n = abrir(nuvem.base());
    conectarEEsperar(n);
    ASSERT_TRUE(
        girarAte([&] { return nuvem.conexoes().size() == 1 && !nuvem.conexoes()[0].quadros.isEmpty(); }));
    // Ordinary traffic, a large piece of output among it, passes.
    const QString pedaco(256 * 1024, u'x');
    nuvem.enviar(u"{\"tipo\":\"saida\",\"dados\":\""_s + pedaco + u"\"}"_s);
    ASSERT_TRUE(girarAte([&] { return n.estado() == u"ligado" && n.entrega().pendentes() > 0; }));
    EXPECT_TRUE(n.erro().isEmpty());

    const struct {
        const char* nome;
        qsizetype bytes;
    } casos[] = {{"64 MiB", qsizetype(64) * 1024 * 1024}, {"200 MiB", qsizetype(200) * 1024 * 1024}};
    qsizetype conexoes = 1;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        {
            QString enorme = u"{\"tipo\":\"saida\",\"dados\":\""_s;
            enorme += QString(c.bytes, u'y');
            enorme += u"\"}"_s;
            nuvem.enviar(enorme);
        }
        ASSERT_TRUE(girarAte([&] { return n.estado() == u"caido"; }, 120'000)) << n.estado().toStdString();
        EXPECT_EQ(n.erro(), kGrandeDemais);
        entregar();
        EXPECT_FALSE(n.emulador().linhasDeTexto().filter(u"grande demais"_s).isEmpty());
        EXPECT_EQ(n.emulador().corDe(u"grande demais"_s), 1);
        // Reconnected as after any drop, the next session works.
        ASSERT_TRUE(girarAte([&] { return n.reconexaoAgendada(); }));
        relogio->avancar(NuvemTerminal::tetoDeTentativas * NuvemTerminal::passoDaEsperaMs);
        ++conexoes;
        ASSERT_TRUE(girarAte([&] {
            return nuvem.conexoes().size() == conexoes && !nuvem.conexoes().last().quadros.isEmpty();
        }));
        nuvem.enviar(u"{\"tipo\":\"estado\",\"estado\":\"pronto\"}"_s);
        ASSERT_TRUE(girarAte([&] { return n.estado() == u"ligado"; }));
    }
}

TEST_F(NuvemTerminalTeste, RefusedOpeningsWaitTwoToTwelveSeconds) {
    nuvem.recusarAberturas();
    NuvemTerminal& n = abrir(nuvem.base());
    conectarEEsperar(n);
    ASSERT_EQ(n.estado(), u"caido"_s);
    EXPECT_FALSE(n.erro().isEmpty());
    for (const qint64 segundos : {2, 4, 6, 8, 10, 12, 12, 12}) {
        ASSERT_TRUE(n.reconexaoAgendada());
        relogio->avancar(segundos * 1'000 - 1);
        EXPECT_EQ(n.estado(), u"caido"_s) << segundos;
        relogio->avancar(1);
        EXPECT_EQ(n.estado(), u"conectando"_s) << segundos;
        ASSERT_TRUE(girarAte([&] { return n.estado() == u"caido"; }));
    }
    EXPECT_EQ(n.tentativas(), NuvemTerminal::tetoDeTentativas);
}

TEST_F(NuvemTerminalTeste, AcceptedAndClosedAtOnceIsRetriedEveryTwoSeconds) {
    nuvem.aoPrimeiro = [](QWebSocket* ws, const QString&) { ws->close(); };
    NuvemTerminal& n = abrir(nuvem.base());
    conectarEEsperar(n);
    for (int i = 1; i <= 4; ++i) {
        ASSERT_TRUE(girarAte([&] { return n.reconexaoAgendada(); })) << i;
        EXPECT_EQ(n.tentativas(), 1);
        relogio->avancar(2'000);
        ASSERT_TRUE(girarAte([&] { return nuvem.conexoes().size() == i + 1; })) << i;
    }
}

TEST_F(NuvemTerminalTeste, AnOpeningThatNeverCompletesFailsAfterItsLimit) {
    // A server that takes the connection and never answers the WebSocket handshake.
    QTcpServer mudo;
    ASSERT_TRUE(mudo.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket*> aceitos;
    QObject::connect(&mudo, &QTcpServer::newConnection, [&] { aceitos << mudo.nextPendingConnection(); });
    NuvemTerminal& n = abrir(u"http://127.0.0.1:%1/api"_s.arg(mudo.serverPort()));
    QCoro::Task<> abrindo = n.conectar();
    ASSERT_TRUE(girarAte([&] { return !aceitos.isEmpty(); }));
    relogio->avancar(NuvemTerminal::prazoDaAberturaMs - 1);
    EXPECT_EQ(n.estado(), u"conectando"_s);
    relogio->avancar(1);
    apoio::aguardar(std::move(abrindo));
    EXPECT_EQ(n.estado(), u"caido"_s);
    EXPECT_TRUE(n.reconexaoAgendada());
    EXPECT_EQ(n.tentativas(), 1);
}

TEST_F(NuvemTerminalTeste, DetachingDuringTheWaitStopsEveryAttempt) {
    nuvem.recusarAberturas();
    NuvemTerminal& n = abrir(nuvem.base());
    conectarEEsperar(n);
    ASSERT_TRUE(n.reconexaoAgendada());
    n.desanexar();
    EXPECT_TRUE(n.desanexado());
    EXPECT_FALSE(n.reconexaoAgendada());
    int avisos = 0;
    QObject::connect(&n, &NuvemTerminal::mudou, [&] { ++avisos; });
    relogio->avancar(120'000);
    EXPECT_EQ(avisos, 0);
    EXPECT_EQ(n.estado(), u"caido"_s);
}

TEST_F(NuvemTerminalTeste, DetachingAnOpenSessionClosesItWithoutReconnecting) {
    NuvemTerminal& n = abrir(nuvem.base());
    conectarEEsperar(n);
    ASSERT_TRUE(
        girarAte([&] { return nuvem.conexoes().size() == 1 && !nuvem.conexoes()[0].quadros.isEmpty(); }));
    QPointer<QWebSocket> doServidor = nuvem.conexoes()[0].ws;
    n.dispose();
    ASSERT_TRUE(
        girarAte([&] { return !doServidor || doServidor->state() == QAbstractSocket::UnconnectedState; }));
    n.emulador().digitar(u"depois de fechar"_s);
    relogio->avancar(60'000);
    EXPECT_FALSE(n.reconexaoAgendada());
    EXPECT_EQ(nuvem.conexoes().size(), 1);
    EXPECT_EQ(nuvem.conexoes()[0].quadros.size(), 1);
}

TEST_F(NuvemTerminalTeste, PermanentRefusalStopsResendingTheKey) {
    nuvem.aoPrimeiro = [](QWebSocket* ws, const QString&) {
        ws->sendTextMessage(u"{\"tipo\":\"erro\",\"texto\":\"conexão desconhecida\"}"_s);
        ws->close();
    };
    NuvemTerminal& n = abrir(nuvem.base());
    conectarEEsperar(n);
    for (int i = 1; i < NuvemTerminal::recusasAteDesistir; ++i) {
        ASSERT_TRUE(girarAte([&] { return n.reconexaoAgendada(); })) << i;
        relogio->avancar(2'000);
        ASSERT_TRUE(girarAte([&] { return nuvem.conexoes().size() == i + 1; })) << i;
    }
    ASSERT_TRUE(girarAte([&] { return n.estado() == u"recusado"; }));
    EXPECT_FALSE(n.reconexaoAgendada());
    relogio->avancar(300'000);
    EXPECT_EQ(nuvem.conexoes().size(), NuvemTerminal::recusasAteDesistir);
    EXPECT_EQ(n.emulador().linhasDeTexto().count(u"conexão desconhecida"_s),
              NuvemTerminal::recusasAteDesistir);
    // The person asking again tries once more, with a fresh count.
    conectarEEsperar(n);
    ASSERT_TRUE(girarAte([&] { return nuvem.conexoes().size() == NuvemTerminal::recusasAteDesistir + 1; }));
    ASSERT_TRUE(girarAte([&] { return n.reconexaoAgendada(); }));
    EXPECT_EQ(n.recusasSeguidas(), 1);
}

TEST_F(NuvemTerminalTeste, ARefusalAfterAWorkingSessionDoesNotCount) {
    int vez = 0;
    nuvem.aoPrimeiro = [&vez](QWebSocket* ws, const QString&) {
        // Every other opening works for a while before the server ends it.
        if (++vez % 2 == 0) ws->sendTextMessage(u"{\"tipo\":\"estado\",\"estado\":\"pronto\"}"_s);
        ws->sendTextMessage(u"{\"tipo\":\"erro\",\"texto\":\"fim\"}"_s);
        ws->close();
    };
    NuvemTerminal& n = abrir(nuvem.base());
    conectarEEsperar(n);
    for (int i = 1; i <= 6; ++i) {
        ASSERT_TRUE(girarAte([&] { return n.reconexaoAgendada(); })) << i;
        EXPECT_LT(n.recusasSeguidas(), NuvemTerminal::recusasAteDesistir);
        relogio->avancar(2'000);
        ASSERT_TRUE(girarAte([&] { return nuvem.conexoes().size() == i + 1; })) << i;
    }
}

TEST_F(NuvemTerminalTeste, ClearTextToAnotherHostNeverSendsTheKey) {
    NuvemTerminal& n = abrir(u"http://conta.exemplo:8080/api"_s);
    conectarEEsperar(n);
    EXPECT_EQ(n.estado(), u"recusado"_s);
    EXPECT_FALSE(n.reconexaoAgendada());
    EXPECT_TRUE(n.erro().contains(u"https"_s));
    EXPECT_EQ(n.emulador().corDe(u"https"_s), 1);
    relogio->avancar(60'000);
    EXPECT_EQ(n.estado(), u"recusado"_s);
}

} // namespace
