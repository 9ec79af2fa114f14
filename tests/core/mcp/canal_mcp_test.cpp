#include "core/mcp/canal_mcp.h"

#include "apoio/tarefa.h"
#include "apoio/vigia_da_interface.h"
#include "core/base/depuracao.h"
#include "core/base/relogio.h"
#include "core/nucleo/processo.h"
#include "servidor_mcp_apoio.h"

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <string>
#include <sys/ptrace.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;
using apoio::aguardar;
using apoio_mcp::ServidorHttpMcp;

namespace {

QString falhaDe(QCoro::Task<Json>&& t) {
    try {
        aguardar(std::move(t));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return u"(sem falha)"_s;
}

QString falhaDe(QCoro::Task<>&& t) {
    try {
        aguardar(std::move(t));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return u"(sem falha)"_s;
}

const QString kRespostaGrandeDemais =
    u"A resposta do servidor MCP passou do limite de 4 MB e foi recusada."_s;

// "inicio", x's and "fim": `n` characters.
std::string textoMedido(qint64 n) {
    return "inicio" + std::string(std::size_t(n - 9), 'x') + "fim";
}

// The first text of a tools/call answer is exactly textoMedido(n); compared without printing
// megabytes when it is not.
::testing::AssertionResult textoInteiro(const Json& resultado, qint64 n) {
    const Json* t = resultado.contains("content") ? &resultado["content"][0]["text"] : nullptr;
    if (!t || !t->is_string())
        return ::testing::AssertionFailure() << "sem texto: " << resultado.dump().substr(0, 200);
    const std::string& texto = t->get_ref<const std::string&>();
    if (texto == textoMedido(n)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "texto de " << texto.size() << " bytes, esperado " << n << "; começa " << texto.substr(0, 12)
           << ", termina " << texto.substr(texto.size() - std::min<std::size_t>(texto.size(), 12));
}

class CanalMcpTeste : public ::testing::Test {
protected:
    void SetUp() override { relogio::RelogioManual::instalar(); }
    void TearDown() override { relogio::RelogioManual::desinstalar(); }
    static ServidorMcp processo(const QString& comando) {
        ServidorMcp s;
        s.nome = u"Teste"_s;
        s.comando = comando;
        return s;
    }
    static ServidorMcp http(const QString& url) {
        ServidorMcp s;
        s.nome = u"Remoto"_s;
        s.url = url;
        return s;
    }
    QTemporaryDir pasta;
};

TEST(TempoDoMcp, ToolCallsReadsAndPromptsFollowTheServerWithinBoundsEverythingElseWaits30s) {
    struct Caso {
        const char* metodo;
        int segundos;
        qint64 ms;
    };
    const Caso casos[] = {{"tools/call", 5, 30'000},        {"tools/call", 5'000, 1'800'000},
                          {"resources/read", 120, 120'000}, {"prompts/get", 45, 45'000},
                          {"tools/list", 5'000, 30'000},    {"initialize", 900, 30'000}};
    for (const Caso& c : casos)
        EXPECT_EQ(mcp::timeoutMcpPara(QString::fromLatin1(c.metodo), c.segundos), c.ms) << c.metodo;
    EXPECT_TRUE(mcp::recusouVersaoParaTeste(u"Unsupported PROTOCOL"_s));
    EXPECT_TRUE(mcp::recusouVersaoParaTeste(u"bad Version"_s));
    EXPECT_FALSE(mcp::recusouVersaoParaTeste(u"HTTP 500: boom"_s));
}

// ---- Process channel

TEST_F(CanalMcpTeste, AShellServerWithABannerGreetsAnswersPingsAndRefusesOtherRequests) {
    CanalProcessoMcp canal(processo(apoio_mcp::comandoStdio(pasta.path())));
    aguardar(canal.abrir());
    EXPECT_TRUE(canal.capacidades.contains("resources"));
    EXPECT_EQ(canal.versaoProtocolo, u"2025-06-18"_s);

    const Json r = aguardar(canal.chamar(u"tools/call"_s, Json{{"name", "pingar"}, {"arguments", Json::object()}}));
    EXPECT_EQ(r["content"][0]["text"], "pingado");
    const QList<Json> vistas = apoio_mcp::recebidas(pasta.path());
    ASSERT_GE(vistas.size(), 5);
    EXPECT_EQ(vistas[0]["id"], 1);
    EXPECT_EQ(vistas[0]["method"], "initialize");
    EXPECT_EQ(vistas[0]["params"]["clientInfo"]["name"], "Chat Lumora IA");
    EXPECT_EQ(vistas[1], Json({{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}}));
    EXPECT_EQ(vistas[2]["id"], 2);
    EXPECT_EQ(vistas[3], Json({{"jsonrpc", "2.0"}, {"id", "s1"}, {"result", Json::object()}}));
    EXPECT_EQ(vistas[4]["id"], "s2");
    EXPECT_EQ(vistas[4]["error"]["code"], -32601);
    EXPECT_EQ(vistas[4]["error"]["message"], "Método não suportado por este cliente: sampling/createMessage");
    aguardar(canal.fechar());
}

// An id must be a text or an integer: a message with a null (or any other) id is no request,
// and nothing answers it.
TEST_F(CanalMcpTeste, RequestsWithoutAValidIdAreNeverAnswered) {
    CanalProcessoMcp canal(processo(apoio_mcp::comandoStdio(pasta.path())));
    aguardar(canal.abrir());
    EXPECT_EQ(aguardar(canal.chamar(u"tools/call"_s, Json{{"name", "id_nulo"}}))["content"][0]["text"],
              "nulos enviados");
    // The server reads its input in order: once this answer is here it has seen any reply.
    EXPECT_EQ(aguardar(canal.chamar(u"tools/call"_s, Json{{"name", "a__b"}}))["content"][0]["text"], "ab");
    for (const Json& m : apoio_mcp::recebidas(pasta.path()))
        EXPECT_FALSE(m.contains("result") || m.contains("error")) << m.dump();
    aguardar(canal.fechar());
}

TEST_F(CanalMcpTeste, MalformedJsonAndOverlappingCallsStillMatchTheirAnswers) {
    CanalProcessoMcp canal(processo(apoio_mcp::comandoStdio(pasta.path())));
    aguardar(canal.abrir());
    // Started together: each answer reaches its own request.
    auto lixo = canal.chamar(u"tools/call"_s, Json{{"name", "lixo"}});
    auto eco = canal.chamar(u"tools/call"_s, Json{{"name", "eco"}, {"arguments", {{"x", 1}}}});
    EXPECT_EQ(aguardar(std::move(eco))["content"][0]["text"], "<b>{\"x\": 1}</b>");
    EXPECT_EQ(aguardar(std::move(lixo))["content"][0]["text"], "depois do lixo");
    aguardar(canal.fechar());
}

TEST_F(CanalMcpTeste, ALineOverTheCeilingCutsTheServerOffWithItsReason) {
    // "enorme" writes 20 MB and then answers; "sem_fim" never ends its line.
    for (const char* ferramenta : {"enorme", "sem_fim"}) {
        SCOPED_TRACE(ferramenta);
        QStringList log;
        depuracao::desviarParaTeste([&](const QString& l) { log << l; });
        CanalProcessoMcp canal(processo(apoio_mcp::comandoStdio(pasta.path())));
        aguardar(canal.abrir());
        const qint64 pid = canal.pid();
        auto longa = canal.chamar(u"tools/call"_s, Json{{"name", ferramenta}});
        auto depois = canal.chamar(u"tools/call"_s, Json{{"name", "eco"}});
        const QString esperado = u"O servidor MCP mandou uma linha maior que o limite de 8 MB; a sessão foi encerrada."_s;
        EXPECT_EQ(falhaDe(std::move(longa)), esperado);
        EXPECT_EQ(falhaDe(std::move(depois)), esperado);
        EXPECT_EQ(falhaDe(canal.chamar(u"tools/list"_s, Json::object())), u"O processo MCP terminou."_s);
        // Cut there: the server's whole tree goes, not left writing into a pipe nobody reads.
        EXPECT_TRUE(apoio::girarAte([&] { return canal.processo()->membrosVivos().isEmpty(); }, 10'000));
        EXPECT_TRUE(apoio::girarAte([&] { return ::kill(pid_t(pid), 0) != 0; }, 10'000));
        depuracao::desviarParaTeste(nullptr);
        EXPECT_TRUE(log.join(u'\n').contains(esperado)) << log.join(u'\n').toStdString();
        aguardar(canal.fechar());
    }
}

// Answers of 4 MiB and more, several in flight at once, arrive whole and each to its own
// request; a line of exactly the ceiling still arrives, one byte more ends the session with
// its reason.
TEST_F(CanalMcpTeste, AnswersUpToTheLineCeilingArriveWholeAndOneByteMoreEndsTheSession) {
    CanalProcessoMcp canal(processo(apoio_mcp::comandoStdio(pasta.path())));
    aguardar(canal.abrir());
    const qint64 quatroMiB = 4 * 1024 * 1024;
    const qint64 tamanhos[] = {quatroMiB, quatroMiB - 1, quatroMiB + 1, 2 * quatroMiB - 4096};
    std::vector<QCoro::Task<Json>> emVoo;
    for (const qint64 n : tamanhos)
        emVoo.push_back(
            canal.chamar(u"tools/call"_s, Json{{"name", "medida"}, {"arguments", {{"texto", n}}}}));
    for (std::size_t i = 0; i < emVoo.size(); ++i)
        EXPECT_TRUE(textoInteiro(aguardar(std::move(emVoo[i])), tamanhos[i])) << tamanhos[i];

    const Json noTeto = aguardar(canal.chamar(
        u"tools/call"_s, Json{{"name", "medida"}, {"arguments", {{"linha", mcp::kTetoDaLinha}}}}));
    const std::string& texto = noTeto["content"][0]["text"].get_ref<const std::string&>();
    EXPECT_GT(qint64(texto.size()), mcp::kTetoDaLinha - 200);
    EXPECT_TRUE(textoInteiro(noTeto, qint64(texto.size())));

    const QString esperado =
        u"O servidor MCP mandou uma linha maior que o limite de 8 MB; a sessão foi encerrada."_s;
    EXPECT_EQ(falhaDe(canal.chamar(u"tools/call"_s, Json{{"name", "medida"},
                                                         {"arguments", {{"linha", mcp::kTetoDaLinha + 1}}}})),
              esperado);
    EXPECT_EQ(falhaDe(canal.chamar(u"tools/call"_s, Json{{"name", "eco"}})), u"O processo MCP terminou."_s);
    aguardar(canal.fechar());
}

TEST_F(CanalMcpTeste, TheServerSeesTheBaseEnvironmentNotThisProgramsSecrets) {
    qputenv("LUMORA_TESTE_SEGREDO", "segredo-do-processo-de-teste");
    CanalProcessoMcp canal(processo(apoio_mcp::comandoStdio(pasta.path())));
    aguardar(canal.abrir());
    const Json r = aguardar(canal.chamar(u"tools/call"_s, Json{{"name", "ambiente"}}));
    aguardar(canal.fechar());
    qunsetenv("LUMORA_TESTE_SEGREDO");
    const Json ambiente = Json::parse(r["content"][0]["text"].get<std::string>());
    EXPECT_FALSE(ambiente.contains("LUMORA_TESTE_SEGREDO"));
    EXPECT_EQ(ambiente.value("PATH", ""), qgetenv("PATH").toStdString());
    EXPECT_TRUE(ambiente.contains("LUMORA_ARVORE"));
}

TEST_F(CanalMcpTeste, DeathErrorsSilenceAndSecretsInDiagnostics) {
    QStringList log;
    depuracao::desviarParaTeste([&](const QString& l) { log << l; });
    {
        CanalProcessoMcp canal(processo(apoio_mcp::comandoStdio(pasta.path())));
        aguardar(canal.abrir());
        const QString erro = falhaDe(canal.chamar(u"tools/call"_s, Json{{"name", "segredo"}}));
        EXPECT_TRUE(erro.startsWith(u"falhou com "_s)) << erro.toStdString();
        EXPECT_FALSE(erro.contains(u"sk-segredo"_s)) << erro.toStdString();
        // A call that is never answered fails at its limit, and the channel still serves.
        auto nunca = canal.chamar(u"tools/call"_s, Json{{"name", "nunca"}});
        relogio::RelogioManual::atual()->avancar(300'000);
        EXPECT_EQ(falhaDe(std::move(nunca)), u"A ferramenta MCP excedeu 300 segundos."_s);
        EXPECT_EQ(aguardar(canal.chamar(u"tools/call"_s, Json{{"name", "a__b"}}))["content"][0]["text"], "ab");
        EXPECT_EQ(falhaDe(canal.chamar(u"tools/call"_s, Json{{"name", "morrer"}})), u"O processo MCP terminou."_s);
        EXPECT_EQ(falhaDe(canal.chamar(u"tools/list"_s, Json::object())), u"O processo MCP terminou."_s);
    }
    apoio::girarAte([&] { return log.join(u'\n').contains(u"[mcp teste]"_s); }, 5'000);
    depuracao::desviarParaTeste(nullptr);
    const QString tudo = log.join(u'\n');
    EXPECT_TRUE(tudo.contains(u"[mcp teste] "_s)) << tudo.toStdString();
    EXPECT_FALSE(tudo.contains(u"sk-segredo"_s)) << tudo.toStdString();

    CanalProcessoMcp sai(processo(apoio_mcp::comandoStdio(pasta.path(), u"sair_no_aperto"_s)));
    EXPECT_EQ(falhaDe(sai.abrir()), u"O processo MCP terminou."_s);
}

TEST_F(CanalMcpTeste, ClosingEndsTheWholeProcessGroup) {
    CanalProcessoMcp canal(processo(apoio_mcp::comandoStdio(pasta.path())));
    aguardar(canal.abrir());
    const qint64 grupo = canal.pid();
    ASSERT_GT(grupo, 0);
    EXPECT_EQ(::kill(pid_t(-grupo), 0), 0);
    aguardar(canal.fechar());
    // The Python server under "cd … &&" is gone with the shell.
    EXPECT_TRUE(apoio::girarAte([&] { return ::kill(pid_t(-grupo), 0) != 0; }, 10'000));
}

// On the real clock: the stop of a tree that does not leave on its own waits between signals.
TEST(CanalMcpArvore, AGrandchildThatLeftTheGroupEndsWithTheSessionClosedOrDropped) {
    for (const bool fechando : {true, false}) {
        SCOPED_TRACE(fechando ? "fechar" : "destruir");
        QTemporaryDir pasta;
        ServidorMcp s;
        s.nome = u"Teste"_s;
        s.comando = apoio_mcp::comandoStdio(pasta.path());
        auto canal = std::make_unique<CanalProcessoMcp>(s);
        aguardar(canal->abrir());
        const Json r = aguardar(canal->chamar(u"tools/call"_s, Json{{"name", "neto"}}));
        const qint64 neto = QString::fromStdString(r["content"][0]["text"].get<std::string>()).toLongLong();
        ASSERT_GT(neto, 0);
        ASSERT_TRUE(QFile::exists(u"/proc/"_s + QString::number(neto)));
        EXPECT_NE(::getpgid(pid_t(neto)), pid_t(canal->pid()));
        if (fechando) aguardar(canal->fechar());
        canal.reset();
        // Reaped too: nothing of it is left in /proc.
        EXPECT_TRUE(apoio::girarAte([&] { return !QFile::exists(u"/proc/"_s + QString::number(neto)); }, 10'000));
    }
}

// A process held at its exit: a thread of the test traces it and asks for the exit stop, so a
// SIGKILL leaves it alive, stopped in the kernel, until `soltar` (the tracer's end lets it go).
class SaidaPresa {
public:
    explicit SaidaPresa(qint64 pid)
        : _linha([this, pid] {
              const bool ok = ::ptrace(PTRACE_SEIZE, pid_t(pid), nullptr, PTRACE_O_TRACEEXIT) == 0;
              std::unique_lock l(_trava);
              _presa = ok;
              _pronta = true;
              _sinal.notify_all();
              _sinal.wait(l, [this] { return _solta; });
          }) {
        std::unique_lock l(_trava);
        _sinal.wait(l, [this] { return _pronta; });
    }
    ~SaidaPresa() { soltar(); }
    bool presa() {
        const std::lock_guard l(_trava);
        return _presa;
    }
    void soltar() {
        {
            const std::lock_guard l(_trava);
            _solta = true;
        }
        _sinal.notify_all();
        if (_linha.joinable()) _linha.join();
    }

private:
    std::mutex _trava;
    std::condition_variable _sinal;
    bool _pronta = false;
    bool _presa = false;
    bool _solta = false;
    std::thread _linha;
};

// The server process under the channel's shell (the shell itself when it ran the server in
// its place).
qint64 servidorSobOShell(qint64 shell) {
    QFile f(u"/proc/%1/task/%1/children"_s.arg(shell));
    if (!f.open(QIODevice::ReadOnly)) return shell;
    const qint64 filho = f.read(4096).trimmed().split(' ').value(0).toLongLong();
    return filho > 0 ? filho : shell;
}

// However the session ends (closed, dropped, or cut for a line past the ceiling), a server
// whose death takes long never holds the interface thread: the tree is killed there and seen
// gone from the event loop.
// Its own suite, run alone: it measures how long the interface thread is held.
TEST(CanalMcpArvoreSemTravar, AServerSlowToDieNeverHoldsTheInterfaceThread) {
    enum class Fim { Fechar, Destruir, Cortar };
    for (const Fim fim : {Fim::Fechar, Fim::Destruir, Fim::Cortar}) {
        SCOPED_TRACE(fim == Fim::Fechar ? "fechar" : fim == Fim::Destruir ? "destruir" : "cortar");
        QTemporaryDir pasta;
        ServidorMcp s;
        s.nome = u"Teste"_s;
        s.comando = apoio_mcp::comandoStdio(pasta.path());
        auto canal = std::make_unique<CanalProcessoMcp>(s);
        aguardar(canal->abrir());
        const qint64 servidor = servidorSobOShell(canal->pid());
        SaidaPresa presa(servidor);
        ASSERT_TRUE(presa.presa());
        {
            apoio::VigiaDaInterface vigia;
            if (fim == Fim::Fechar) aguardar(canal->fechar());
            if (fim == Fim::Cortar) {
                EXPECT_EQ(
                    falhaDe(canal->chamar(u"tools/call"_s, Json{{"name", "enorme"}})),
                    u"O servidor MCP mandou uma linha maior que o limite de 8 MB; a sessão foi encerrada."_s);
            }
            canal.reset();
            EXPECT_LE(vigia.maiorRetencaoMs(), apoio::VigiaDaInterface::kRetencaoAceitaMs) << vigia.resumo();
        }
        // Killed but held: the stop is still waiting for it.
        EXPECT_TRUE(QFile::exists(u"/proc/"_s + QString::number(servidor)));
        presa.soltar();
        EXPECT_TRUE(
            apoio::girarAte([&] { return !QFile::exists(u"/proc/"_s + QString::number(servidor)); }, 20'000));
    }
}

// ---- HTTP channel

TEST_F(CanalMcpTeste, AVersionRefusalFallsBackOnceAndDropsTheVersionHeader) {
    ServidorHttpMcp s;
    s.responder = [](const Json& m, servidor_http::RespostaDoServidorHttp* r) {
        if (m.value("method", "") == "initialize" && m["params"]["protocolVersion"] == "2025-06-18") {
            r->definirCabecalho("mcp-session-id", "velha");
            r->responder(400, R"({"error":"Unsupported protocol version"})");
            return;
        }
        ServidorHttpMcp::padrao(m, r, Json{{"tools", Json::array()}});
    };
    CanalHttpMcp canal(http(s.url()));
    aguardar(canal.abrir());
    aguardar(canal.chamar(u"tools/list"_s, Json::object()));
    ASSERT_EQ(s.recebidos.size(), 4);
    EXPECT_EQ(s.recebidos[1].corpo["params"]["protocolVersion"], "2024-11-05");
    EXPECT_FALSE(s.recebidos[1].tem("mcp-session-id"));
    EXPECT_EQ(s.recebidos[2].corpo["method"], "notifications/initialized");
    for (const auto& r : s.recebidos)
        EXPECT_FALSE(r.tem("mcp-protocol-version"));
}

TEST_F(CanalMcpTeste, TheNegotiatedVersionSessionAndTokenTravelOnEveryLaterMessage) {
    ServidorHttpMcp s;
    s.responder = [](const Json& m, servidor_http::RespostaDoServidorHttp* r) {
        r->definirCabecalho("mcp-session-id", "sessao-1");
        ServidorHttpMcp::padrao(m, r);
    };
    ServidorMcp servidor = http(s.url());
    servidor.token = u"t"_s;
    CanalHttpMcp canal(servidor);
    aguardar(canal.abrir());
    aguardar(canal.chamar(u"tools/list"_s, Json::object()));
    ASSERT_EQ(s.recebidos.size(), 3);
    EXPECT_FALSE(s.recebidos[0].tem("mcp-protocol-version"));
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(s.recebidos[i].cabecalho("mcp-protocol-version"), "2025-06-18") << i;
        EXPECT_EQ(s.recebidos[i].cabecalho("mcp-session-id"), "sessao-1") << i;
    }
    EXPECT_EQ(s.recebidos[1].corpo["method"], "notifications/initialized");
    EXPECT_EQ(s.recebidos[2].cabecalho("authorization"), "Bearer t");
    EXPECT_EQ(s.recebidos[2].cabecalho("accept"), "application/json, text/event-stream");
    EXPECT_EQ(s.recebidos[2].corpo["id"], 2);
}

TEST_F(CanalMcpTeste, SizeCapErrorBodiesNonServersAndStalls) {
    ServidorHttpMcp s;
    qint64 tamanho = 0;
    qint64 miolo = 0;
    int status = 200;
    QByteArray corpoDoErro;
    bool calar = false;
    s.responder = [&](const Json& m, servidor_http::RespostaDoServidorHttp* r) {
        if (m.value("method", "") != "tools/call") return ServidorHttpMcp::padrao(m, r);
        if (calar) return; // never answers
        if (status != 200) return r->responder(status, corpoDoErro, "text/plain");
        const QByteArray inicio = R"({"jsonrpc":"2.0","id":)" + QByteArray::number(m["id"].get<qint64>()) +
                                  R"(,"result":{"p":")";
        const QByteArray fim = R"("}})";
        miolo = tamanho - inicio.size() - fim.size();
        r->responder(200, inicio + QByteArray(miolo, 'x') + fim);
    };
    ServidorMcp curto = http(s.url());
    // Below the floor: a tool call still waits 30 s.
    curto.timeoutFerramentaSegundos = 5;
    CanalHttpMcp canal(curto);
    aguardar(canal.abrir());
    tamanho = mcp::kTetoDaResposta;
    const Json cheio = aguardar(canal.chamar(u"tools/call"_s, Json::object()));
    EXPECT_EQ(cheio["p"].get<std::string>().size(), std::size_t(miolo));
    tamanho = mcp::kTetoDaResposta + 1;
    EXPECT_EQ(falhaDe(canal.chamar(u"tools/call"_s, Json::object())), kRespostaGrandeDemais);

    status = 500;
    corpoDoErro = QByteArray(200, 'a') + 'b';
    EXPECT_EQ(falhaDe(canal.chamar(u"tools/call"_s, Json::object())),
              u"HTTP 500: "_s + QString(200, u'a'));
    corpoDoErro.chop(1);
    EXPECT_EQ(falhaDe(canal.chamar(u"tools/call"_s, Json::object())),
              u"HTTP 500: "_s + QString(200, u'a'));

    calar = true;
    const qsizetype antes = s.recebidos.size();
    auto parada = canal.chamar(u"tools/call"_s, Json::object());
    ASSERT_TRUE(apoio::girarAte([&] { return s.recebidos.size() > antes; }, 10'000));
    relogio::RelogioManual::atual()->avancar(30'000);
    EXPECT_EQ(falhaDe(std::move(parada)), u"A ferramenta MCP excedeu 30 segundos."_s);

    ServidorHttpMcp estranho;
    estranho.responder = [](const Json& m, servidor_http::RespostaDoServidorHttp* r) {
        if (!m.contains("id")) return r->responder(202, {});
        r->responder(200, json::bytes(Json{{"jsonrpc", "2.0"}, {"id", m["id"]}, {"result", {{"ola", 1}}}}));
    };
    CanalHttpMcp outro(http(estranho.url()));
    EXPECT_EQ(falhaDe(outro.abrir()), u"Isto não parece um servidor MCP."_s);
}

// Answers whose bodies are exactly the cap, plain or as an event stream and several in flight
// at once, arrive whole; a body one byte over it (an event whose line alone passes it) is
// refused with the channel's error, and the channel serves on.
TEST_F(CanalMcpTeste, BodiesOfExactlyTheCapArriveWholeAndOneByteMoreIsRefused) {
    auto vazia = [](const Json& id) {
        return json::bytes(
            Json{{"jsonrpc", "2.0"},
                 {"id", id},
                 {"result", {{"content", Json::array({Json{{"type", "text"}, {"text", ""}}})}}}});
    };
    // A JSON-RPC answer of exactly `tamanho` bytes whose one text is textoMedido(…).
    auto respostaDe = [&](const Json& id, qint64 tamanho) -> QByteArray {
        const QByteArray v = vazia(id);
        const qsizetype onde = v.indexOf(R"("text":"")") + 8;
        return v.left(onde) + QByteArray::fromStdString(textoMedido(tamanho - v.size())) + v.mid(onde);
    };
    // The text of an answer of `tamanho` bytes: each channel below numbers its few requests
    // with one digit.
    auto textoPara = [&](qint64 tamanho) { return tamanho - vazia(Json(7)).size(); };
    ServidorHttpMcp s;
    s.responder = [&](const Json& m, servidor_http::RespostaDoServidorHttp* r) {
        if (m.value("method", "") != "tools/call") return ServidorHttpMcp::padrao(m, r);
        const Json& a = m["params"]["arguments"];
        const qint64 corpo = a["corpo"].get<qint64>();
        if (!a.value("eventos", false)) return r->responder(200, respostaDe(m["id"], corpo));
        // One event: "data: ", the answer, and the two line ends that close it.
        r->iniciarEventos();
        r->enviarEvento(respostaDe(m["id"], corpo - 8));
        r->terminar();
    };
    const qint64 teto = mcp::kTetoDaResposta;
    for (const bool eventos : {false, true}) {
        SCOPED_TRACE(eventos ? "event stream" : "plain body");
        const qint64 moldura = eventos ? 8 : 0;
        CanalHttpMcp canal(http(s.url()));
        aguardar(canal.abrir());
        auto chamar = [&](qint64 corpo) {
            return canal.chamar(
                u"tools/call"_s,
                Json{{"name", "grande"}, {"arguments", {{"eventos", eventos}, {"corpo", corpo}}}});
        };
        std::vector<QCoro::Task<Json>> emVoo;
        for (int i = 0; i < 4; ++i)
            emVoo.push_back(chamar(teto));
        for (auto& t : emVoo)
            EXPECT_TRUE(textoInteiro(aguardar(std::move(t)), textoPara(teto - moldura)));
        // A plain body one byte over; an event whose line alone, with its end, is one over.
        EXPECT_EQ(falhaDe(chamar(teto + 1 + (eventos ? 1 : 0))), kRespostaGrandeDemais);
        EXPECT_TRUE(textoInteiro(aguardar(chamar(200)), textoPara(200 - moldura)));
        aguardar(canal.fechar());
    }
}

// A body without end, plain or as an event stream that never carries the answer: the call
// stops at the cap and drops the connection instead of reading on.
TEST_F(CanalMcpTeste, ABodyWithoutEndStopsAtTheCapAndDropsTheConnection) {
    for (const bool eventos : {false, true}) {
        SCOPED_TRACE(eventos ? "event stream" : "plain body");
        ServidorHttpMcp s;
        QPointer<servidor_http::RespostaDoServidorHttp> aberta;
        bool saiu = false;
        qint64 enviados = 0;
        QTimer bomba;
        s.responder = [&](const Json& m, servidor_http::RespostaDoServidorHttp* r) {
            if (m.value("method", "") != "tools/call") return ServidorHttpMcp::padrao(m, r);
            aberta = r;
            QObject::connect(r, &servidor_http::RespostaDoServidorHttp::clienteSaiu, [&] { saiu = true; });
            if (eventos) {
                r->iniciarEventos();
            } else {
                r->iniciarFluxo(200, "application/json");
                r->escrever(R"({"jsonrpc":"2.0","id":)" + QByteArray::number(m["id"].get<qint64>()) +
                            R"(,"result":{"p":")");
            }
            bomba.start(0);
        };
        const QByteArray pedaco(256 * 1024, 'x');
        QObject::connect(&bomba, &QTimer::timeout, [&] {
            if (!aberta || saiu) return bomba.stop();
            if (eventos) aberta->enviarEvento(pedaco);
            else aberta->escrever(pedaco);
            enviados += pedaco.size();
        });
        CanalHttpMcp canal(http(s.url()));
        aguardar(canal.abrir());
        EXPECT_EQ(falhaDe(canal.chamar(u"tools/call"_s, Json::object())), kRespostaGrandeDemais);
        EXPECT_TRUE(apoio::girarAte([&] { return saiu; }, 30'000));
        // The server stops being read soon after the cap; what was sent stays near it.
        EXPECT_LT(enviados, 4 * mcp::kTetoDaResposta);
    }
}

TEST_F(CanalMcpTeste, AnEventStreamLeftOpenEndsAtItsAnswerAfterNotifications) {
    ServidorHttpMcp s;
    QList<QPointer<servidor_http::RespostaDoServidorHttp>> abertas;
    s.responder = [&](const Json& m, servidor_http::RespostaDoServidorHttp* r) {
        if (m.value("method", "") != "tools/list") return ServidorHttpMcp::padrao(m, r);
        r->iniciarEventos();
        r->enviarEvento(R"({"jsonrpc":"2.0","method":"notifications/tools/list_changed"})");
        r->enviarEvento("não é json");
        r->enviarEvento(json::bytes(Json{{"jsonrpc", "2.0"}, {"id", m["id"]}, {"result", {{"tools", Json::array()}}}}));
        abertas << r; // the stream stays open
    };
    CanalHttpMcp canal(http(s.url()));
    QStringList avisos;
    canal.aoNotificar = [&](const QString& m) { avisos << m; };
    aguardar(canal.abrir());
    EXPECT_EQ(aguardar(canal.chamar(u"tools/list"_s, Json::object())), Json({{"tools", Json::array()}}));
    EXPECT_EQ(avisos, QStringList{u"notifications/tools/list_changed"_s});
}

} // namespace
