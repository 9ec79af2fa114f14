/*
 * Drives ClienteJanelaMensagens over loopback HTTP and checks the outcome, the number and the
 * traffic of each command and pulse. The other end is either Principal, which wraps the real
 * server, or Substituto, which logs requests and answers from a script; RedeDoTeste can also make
 * connections fail before they reach any server. A typical test starts a task with `comecar`,
 * turns the event loop with `apoio::girarAte` until a condition holds, moves the manual clock
 * where time matters, and then compares the filled result. Waiting for a request or a timer before
 * moving the clock is essential, because time advanced earlier would not count for it.
 */
#include "mensagens/janela/cliente_janela_mensagens.h"

#include "apoio/tarefa.h"
#include "core/base/espera_com_prazo.h"
#include "core/base/relogio.h"
#include "core/rede/servidor_http.h"
#include "core/rede/transport_http.h"
#include "mensagens/janela/janela_mensagens_protocolo.h"
#include "mensagens/janela/servidor_janela_mensagens.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;
namespace p = janela_mensagens_protocolo;
using Estado = EstadoRespostaJanelaMensagens;
using Codigo = CodigoJanelaMensagens;

namespace {

// A task started now whose outcome the test looks at later, while it turns the loop or the clock.
template <typename T> std::shared_ptr<std::optional<T>> comecar(QCoro::Task<T> tarefa) {
    // The slot is shared between the test and the running coroutine, so it outlives whichever of
    // them ends first. With `T` = bool, a finished task that returned false still has a value, so
    // tests ask `has_value()` for "done" and use a second dereference for the result.
    auto fim = std::make_shared<std::optional<T>>();
    // The lambda captures nothing on purpose. It is a temporary that dies at the end of this
    // statement, while coroutine parameters are moved into the coroutine's frame and stay valid
    // across the suspension.
    [](QCoro::Task<T> t, std::shared_ptr<std::optional<T>> f) -> QCoro::Task<> {
        f->emplace(co_await std::move(t));
    }(std::move(tarefa), fim);
    return fim;
}

Json limite(int n) {
    return Json{{"limite", n}};
}

// Builds the frame with the protocol's own type and serializer, so a script differs from a real
// answer only in the values passed. Tests pass 0 as `seq` for answers tied to no command, such as
// pulses and early refusals.
QByteArray resposta(qint64 seq, Estado estado, std::optional<Codigo> codigo = std::nullopt,
                    std::optional<Json> dados = std::nullopt) {
    return p::bytesCanonicos(RespostaJanelaMensagens(seq, estado, codigo, std::move(dados)).paraJson());
}

// A POST carries its number in the JSON body and a poll carries it in the path: "/resultado/" is
// 11 characters long, so "/resultado/1" gives 1. Other requests, such as "/pulso", give 0.
qint64 seqDe(const servidor_http::PedidoAoServidorHttp& pedido) {
    if (pedido.metodo == "POST") return json::ler(pedido.corpo)["seq"].get<qint64>();
    if (pedido.alvo.startsWith("/resultado/")) return pedido.alvo.mid(11).toLongLong();
    return 0;
}

// A scripted main process on the one HTTP server: each request is logged and answered by the
// test's handler, or held without an answer when there is none.
struct Substituto {
    servidor_http::ServidorHttp http;
    std::vector<QByteArray> pedidos;
    // QPointer turns null if the response object is destroyed while held, so a test can check it
    // before answering late.
    std::vector<QPointer<servidor_http::RespostaDoServidorHttp>> segurados;
    std::function<void(const servidor_http::PedidoAoServidorHttp&, servidor_http::RespostaDoServidorHttp*)>
        responder;

    Substituto() {
        // Port 0 lets the system pick a free port; `configuracao()` reads the chosen one back, so
        // tests do not collide on a fixed number.
        EXPECT_TRUE(http.ouvir(QHostAddress(QHostAddress::LocalHost), 0));
        // The default route receives the requests here, and each one is logged before the handler
        // runs, so `pedidos` also counts requests that are held. The callback keeps `this`, so the
        // struct must stay where it was built.
        http.rotaPadrao([this](const servidor_http::PedidoAoServidorHttp& pedido,
                               servidor_http::RespostaDoServidorHttp* r) {
            pedidos.push_back(pedido.metodo + ' ' + pedido.alvo);
            // The token must be the same 64 characters that `configuracao()` hands to the client;
            // changing one without the other fails every request.
            EXPECT_EQ(pedido.cabecalho("authorization"), "Bearer " + QByteArray(64, 'a'));
            EXPECT_EQ(pedido.cabecalho("host"), "127.0.0.1:" + QByteArray::number(http.porta()));
            // The handler is looked up for each request, so a test may set or replace `responder`
            // midway: requests already held stay held, and later ones get the new script.
            if (responder)
                responder(pedido, r);
            else
                segurados.push_back(r);
        });
    }
    ConfiguracaoJanelaMensagens configuracao() const {
        return ConfiguracaoJanelaMensagens(http.porta(), QString(64, u'a'));
    }
    // Answers with a frame as the real server would.
    static void frame(servidor_http::RespostaDoServidorHttp* r, int status, const QByteArray& corpo) {
        r->fecharAoTerminar();
        r->responder(status, corpo, "application/json; charset=utf-8");
    }
};

struct RelogioDoTeste {
    // The manual clock is in force from construction to destruction. Waits that a test wants to
    // control must therefore start while this object lives.
    relogio::RelogioManual& r = relogio::RelogioManual::instalar();
    ~RelogioDoTeste() { relogio::RelogioManual::desinstalar(); }
    // Moves the clock in small steps, letting the network answer between them.
    template <typename F> bool avancarAte(F&& pronto, qint64 passoMs, qint64 maximoMs) {
        // The bound is inclusive: with a step of 100 and a maximum of 10,000 the loop takes up to
        // 101 steps, so the clock can move 10,100 ms. Small steps matter because one big jump
        // could expire an exchange whose answer was still on its way.
        for (qint64 andado = 0; andado <= maximoMs; andado += passoMs) {
            apoio::girarAte([&] { return pronto(); }, 20);
            if (pronto()) return true;
            r.avancar(passoMs);
        }
        // The last step may have set off a request, so the loop turns once more with the clock
        // still before giving up.
        return apoio::girarAte([&] { return pronto(); }, 200);
    }
};

// The main process's real server, with an executor the test can hold.
struct Principal {
    // While true, the executor parks each command. To release them, set this to false first and
    // then emit `liberar`; emitting alone wakes the commands only for them to wait again.
    bool segurar = false;
    espera_com_prazo::Gatilho liberar;
    std::vector<Json> executados;
    std::unique_ptr<ServidorJanelaMensagens> servidor;

    // Blocks until the server has opened, so `servidor` can be used as soon as the constructor
    // returns. The executor callback keeps `this`, which ties the server's life to this struct.
    Principal() {
        servidor = apoio::aguardar(
            ServidorJanelaMensagens::abrir([] { return true; }, [] { return false; },
                                           [this](ComandoJanelaMensagens c, Json a) -> QCoro::Task<Json> {
                                               return executar(c, std::move(a));
                                           }));
    }
    // The order matters. The server goes first, then the flag is cleared before the signal so that
    // parked executors leave their loop, and the final turn of the event loop lets them finish
    // while the members they use still exist.
    ~Principal() {
        servidor.reset();
        segurar = false;
        Q_EMIT liberar.disparou();
        apoio::girarAte([] { return false; }, 30);
    }
    QCoro::Task<Json> executar(ComandoJanelaMensagens c, Json a) {
        // Recorded before the hold, so a test can see that a command has reached the executor
        // while it is still parked there.
        executados.push_back(a);
        while (segurar)
            co_await espera_com_prazo::proximo(liberar);
        // Echoing the arguments lets a test prove which command an answer belongs to, beyond its
        // number.
        co_return Json{{"comando", p::nome(c).toStdString()}, {"eco", a}};
    }
};

// States and codes are compared by their protocol names, so a failure prints readable text. A
// missing code compares as an empty string, which means that expecting `std::nullopt` also checks
// that no code came.
void esperaResposta(const RespostaJanelaMensagens& r, qint64 seq, Estado estado, std::optional<Codigo> codigo,
                    const char* caso = "") {
    EXPECT_EQ(r.seq(), seq) << caso;
    EXPECT_EQ(p::nome(r.estado()), p::nome(estado)) << caso;
    EXPECT_EQ(r.codigo() ? p::nome(*r.codigo()) : QString(), codigo ? p::nome(*codigo) : QString()) << caso;
}

// The client's own side of a connection the server cut: the failure comes before the request
// was written whole, or after (`escrita`), with the socket's error.
struct Corte {
    bool escrita;
    QNetworkReply::NetworkError erro;
};

// A reply that fails without touching the network, which makes the moment of the cut exact instead
// of a race with a real socket.
class RespostaCortada : public QNetworkReply {
public:
    RespostaCortada(const QNetworkRequest& pedido, QNetworkAccessManager::Operation op, Corte corte, QObject* pai)
        : QNetworkReply(pai) {
        setRequest(pedido);
        setOperation(op);
        setUrl(pedido.url());
        open(QIODevice::ReadOnly);
        // The failure is queued because the client receives the reply only after `createRequest`
        // returns and can connect to its signals only then. Using `this` as the context drops the
        // call if the reply is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this, corte] {
                // `requestSent` is the only difference between a cut before and a cut after the
                // request left. It has to come ahead of the error, or the client would judge the
                // failure without knowing that the request was gone.
                if (corte.escrita) Q_EMIT requestSent();
                setError(corte.erro, u"cortada"_s);
                Q_EMIT errorOccurred(corte.erro);
                // The error and the finished flag are both set before `finished()` is emitted, so
                // a slot on that signal sees the reply in its final state.
                setFinished(true);
                Q_EMIT finished();
            },
            Qt::QueuedConnection);
    }
    // Pure virtual in QNetworkReply, so it needs a body; there is no connection here to stop.
    void abort() override {}

protected:
    qint64 readData(char*, qint64) override { return -1; }
};

// The client's HTTP client: its next connections end as `cortes` says, the later ones reach
// the real network.
class RedeQueCorta : public QNetworkAccessManager {
public:
    std::deque<Corte> cortes;
    int conexoes = 0;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& pedido, QIODevice* dados) override {
        // Counts scripted failures and real connections alike, so a list with one cut followed by
        // a success gives 2.
        ++conexoes;
        if (cortes.empty()) return QNetworkAccessManager::createRequest(op, pedido, dados);
        const Corte c = cortes.front();
        cortes.pop_front();
        // The manager is the parent, so a reply that nobody deletes goes away with it.
        return new RespostaCortada(pedido, op, c, this);
    }
};

// Makes the next client's HTTP client a RedeQueCorta while it lives.
struct RedeDoTeste {
    // Keeps the factory found at construction so that the destructor can put it back; otherwise
    // later tests would build their clients through a lambda whose `this` is gone.
    transport::FabricaDeClientes anterior = transport::clienteHttp();
    RedeQueCorta* rede = nullptr;
    explicit RedeDoTeste(std::deque<Corte> cortes) {
        // Each client built gets its own full copy of the list. `rede` is a plain pointer to a
        // manager owned by the client, so it is null before a client exists and must not be used
        // after that client is destroyed.
        transport::clienteHttp() = [this, cortes] {
            auto c = std::make_unique<RedeQueCorta>();
            c->cortes = cortes;
            rede = c.get();
            return std::unique_ptr<QNetworkAccessManager>(std::move(c));
        };
    }
    ~RedeDoTeste() { transport::clienteHttp() = anterior; }
};

} // namespace

// Another process crowding the port can get the client's new connection pushed out before
// the request is written, again and again while it reopens its own: that request reached no
// one and goes again, after a short pause, for as long as the exchange has time. A cut after
// the request left, or a refused connection, closes the client at once, and nothing is sent
// twice.
TEST(ClienteJanelaMensagens, ARequestCutBeforeItLeftGoesAgainAndOneCutAfterClosesTheClient) {
    constexpr auto fechada = QNetworkReply::RemoteHostClosedError;
    const Corte antes{false, fechada};
    // `conexoesAteFechar` is read only for the failing cases. There, the extra `antes` at the end
    // of the list is a lure: a client that wrongly tried again would consume it and show 2
    // connections instead of 1. The refused and reset cases have `escrita` false too, so they show
    // that an unsent request alone does not earn a new attempt; the kind of error counts as well.
    const struct Caso {
        const char* nome;
        std::deque<Corte> cortes;
        bool ok;
        int conexoesAteFechar; // when the client closes; -1: once the exchange's time is over
    } casos[] = {
        {"one cut before the request left", {antes}, true, 0},
        {"two cuts before", {antes, antes}, true, 0},
        {"six cuts before, in a row", std::deque<Corte>(6, antes), true, 0},
        {"cuts before for longer than the exchange", std::deque<Corte>(1'000, antes), false, -1},
        {"a cut after the request left", {{true, fechada}, antes}, false, 1},
        {"a refused connection", {{false, QNetworkReply::ConnectionRefusedError}, antes}, false, 1},
        {"a reset", {{false, QNetworkReply::UnknownNetworkError}, antes}, false, 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Principal principal;
        RedeDoTeste rede(c.cortes);
        ClienteJanelaMensagens cliente(principal.servidor->configuracao());
        ASSERT_TRUE(rede.rede);
        // The case that outlasts the exchange runs on the manual clock, one pause at a time:
        // each step waits for the attempt to have failed and its pause to be armed.
        std::optional<RelogioDoTeste> relogio;
        // Installed before the command starts, so that both the exchange's time limit and the
        // pauses between attempts run on the manual clock.
        if (c.conexoesAteFechar < 0) relogio.emplace();
        const auto fim = comecar(cliente.executar(ComandoJanelaMensagens::ler, limite(1)));
        const qint64 pausa = ClienteJanelaMensagens::pausaSemEnvioMs;
        while (!fim->has_value()) {
            // Without a manual clock this wait can succeed only when the task has finished, so the
            // line below never dereferences an empty `relogio`.
            ASSERT_TRUE(apoio::girarAte([&] { return fim->has_value() || (relogio && relogio->r.venceEm(pausa)); }));
            if (!fim->has_value()) relogio->r.avancar(pausa);
        }
        const RespostaJanelaMensagens r = **fim;
        if (c.ok) {
            // Every cut was met, then the command went through once.
            esperaResposta(r, 1, Estado::ok, std::nullopt, c.nome);
            EXPECT_FALSE(cliente.fechado());
            EXPECT_TRUE(rede.rede->cortes.empty());
            EXPECT_EQ(principal.executados.size(), 1u);
            // A pulse after the command shows that the client is still usable, not merely unmarked
            // as closed.
            EXPECT_TRUE(apoio::aguardar(cliente.pulso()));
        } else {
            esperaResposta(r, 1, Estado::incerta, Codigo::prazo, c.nome);
            EXPECT_TRUE(cliente.fechado());
            if (c.conexoesAteFechar >= 0) {
                EXPECT_EQ(rede.rede->conexoes, c.conexoesAteFechar);
            } else {
                // Tried for the whole exchange, a pause apart: not a flood of connections.
                const qint64 ritmo = ClienteJanelaMensagens::trocaMs / ClienteJanelaMensagens::pausaSemEnvioMs;
                EXPECT_GT(rede.rede->conexoes, 6);
                // N pauses separate N + 1 attempts, hence the extra one for the attempt made
                // before any pause. The lower bound of 6 above goes past the longest run of cuts
                // that still succeeds.
                EXPECT_LE(rede.rede->conexoes, ritmo + 1);
            }
            // Holds even for the cut after sending, because a scripted reply never passes the
            // request on to the real server.
            EXPECT_TRUE(principal.executados.empty());
        }
    }
    // A pulse is tried again the same way.
    Principal principal;
    RedeDoTeste rede({antes});
    ClienteJanelaMensagens cliente(principal.servidor->configuracao());
    EXPECT_TRUE(apoio::aguardar(cliente.pulso()));
    EXPECT_FALSE(cliente.fechado());
    // One scripted cut plus the real connection that succeeded.
    EXPECT_EQ(rede.rede->conexoes, 2);
}

TEST(ClienteJanelaMensagens, RunsCommandsOnTheRealServerInOrderAndNumbersThemFromOne) {
    Principal principal;
    ClienteJanelaMensagens cliente(principal.servidor->configuracao());
    // The pulse comes first to show that it takes no number: the command after it is still number
    // 1.
    EXPECT_TRUE(apoio::aguardar(cliente.pulso()));

    const RespostaJanelaMensagens primeira =
        apoio::aguardar(cliente.executar(ComandoJanelaMensagens::ler, limite(3)));
    esperaResposta(primeira, 1, Estado::ok, std::nullopt);
    ASSERT_TRUE(primeira.dados());
    EXPECT_EQ(*primeira.dados(), (Json{{"comando", "ler"}, {"eco", limite(3)}}));

    // Arguments against the command's rules fail before anything is sent, and use up their number.
    try {
        (void)cliente.executar(ComandoJanelaMensagens::ler, Json{{"limite", 2.0}});
        // Reached only if the call returned. `executar` throws from the call itself, not through
        // the task, so there is nothing to await. The value 2.0 is whole but has a floating-point
        // type, and that is enough for the refusal.
        ADD_FAILURE() << "a fractional page size is refused";
    } catch (const ErroProtocoloJanelaMensagens& e) {
        EXPECT_EQ(e.codigo(), Codigo::protocolo);
    }
    // So does a frame above 256 KiB.
    const QString grande(65'536, u'é');
    // Each text is 65,536 characters of two UTF-8 bytes, or 128 KiB, so the two together fill 256
    // KiB exactly and the keys and punctuation around them push the frame over.
    EXPECT_THROW(
        (void)cliente.executar(ComandoJanelaMensagens::guardarRascunho,
                               Json{{"texto", json::js(grande)}, {"textoEsperado", json::js(grande)}}),
        ErroProtocoloJanelaMensagens);
    // The first command took 1, and the two that threw used up 2 and 3, so the next batch starts
    // at 4.
    EXPECT_EQ(cliente.ultimaSeq(), 3);

    // Several handed over at once go one at a time and come back in the order handed over.
    principal.segurar = true;
    auto a = comecar(cliente.executar(ComandoJanelaMensagens::ler, limite(10)));
    auto b = comecar(cliente.executar(ComandoJanelaMensagens::fixar, Json{{"mensagemId", "m1"}}));
    auto c = comecar(cliente.executar(ComandoJanelaMensagens::ler, limite(11)));
    EXPECT_EQ(cliente.pendentes(), 3);
    // The two are the very first command of this test and the one now held. The extra turn below
    // gives a wrongly sent third command time to show up.
    ASSERT_TRUE(apoio::girarAte([&] { return principal.executados.size() == 2; }));
    apoio::girarAte([] { return false; }, 100);
    EXPECT_EQ(principal.executados.size(), 2u) << "the next command waits for the one before";
    principal.segurar = false;
    // The flag is already false here, so the held command finishes and the two behind it pass
    // through the executor without stopping.
    Q_EMIT principal.liberar.disparou();
    ASSERT_TRUE(apoio::girarAte([&] { return *a && *b && *c; }));
    esperaResposta(**a, 4, Estado::ok, std::nullopt);
    esperaResposta(**b, 5, Estado::ok, std::nullopt);
    esperaResposta(**c, 6, Estado::ok, std::nullopt);
    EXPECT_EQ(principal.executados.back(), limite(11));
    EXPECT_EQ(cliente.pendentes(), 0);
    EXPECT_FALSE(cliente.fechado());
}

// With no handler set, the substitute holds the first command unanswered, which keeps the other
// seven waiting behind it and the queue full.
TEST(ClienteJanelaMensagens, ANinthPendingCommandIsRefusedWithoutTraffic) {
    Substituto s;
    ClienteJanelaMensagens cliente(s.configuracao());
    std::vector<std::shared_ptr<std::optional<RespostaJanelaMensagens>>> pendentes;
    for (int i = 0; i < ClienteJanelaMensagens::pendentesMaximos; ++i)
        pendentes.push_back(comecar(cliente.executar(ComandoJanelaMensagens::ler, limite(1))));
    ASSERT_TRUE(apoio::girarAte([&] { return s.pedidos.size() == 1; }));
    const RespostaJanelaMensagens nona =
        apoio::aguardar(cliente.executar(ComandoJanelaMensagens::ler, limite(1)));
    // A refusal on a full queue carries the last number given out, 8, rather than a new one. The
    // caller therefore gets the same number as the eighth pending command and must tell them apart
    // by state.
    esperaResposta(nona, 8, Estado::rejeitada, Codigo::filaCheia);
    apoio::girarAte([] { return false; }, 50);
    EXPECT_EQ(s.pedidos.size(), 1u) << "only the first command is on the wire";
    EXPECT_EQ(cliente.ultimaSeq(), 8) << "the refused command took no number";

    // Closing: the command on the wire may have run, the waiting ones were never sent.
    int fechamentos = 0;
    QObject::connect(&cliente, &ClienteJanelaMensagens::fechou, [&] { ++fechamentos; });
    cliente.fechar();
    // Closing twice must be harmless: `fechou` is counted below and has to fire once.
    cliente.fechar();
    ASSERT_TRUE(apoio::girarAte([&] {
        return std::all_of(pendentes.begin(), pendentes.end(), [](const auto& r) { return r->has_value(); });
    }));
    EXPECT_EQ(fechamentos, 1);
    esperaResposta(**pendentes[0], 1, Estado::incerta, Codigo::prazo);
    // Index i holds number i + 1, so this covers numbers 2 to 8. They are rejected, not uncertain,
    // because it is known that they never left.
    for (int i = 1; i < 8; ++i)
        esperaResposta(**pendentes[i], i + 1, Estado::rejeitada, Codigo::clienteFechado);
    esperaResposta(apoio::aguardar(cliente.executar(ComandoJanelaMensagens::ler, limite(1))), 8,
                   Estado::rejeitada, Codigo::clienteFechado);
    EXPECT_FALSE(apoio::aguardar(cliente.pulso()));
    EXPECT_EQ(s.pedidos.size(), 1u);
}

TEST(ClienteJanelaMensagens, APostWithNoAnswerInFiveSecondsIsUncertainAndClosesTheClient) {
    RelogioDoTeste relogio;
    Substituto s;
    ClienteJanelaMensagens cliente(s.configuracao());
    auto r = comecar(cliente.executar(ComandoJanelaMensagens::sugerir, Json::object()));
    // The request must be at the server before the clock moves, so that the whole limit is
    // measured with the exchange under way.
    ASSERT_TRUE(apoio::girarAte([&] { return s.segurados.size() == 1; }));
    // Stops one millisecond short to show that nothing ends early; the single millisecond added
    // below reaches the limit exactly.
    relogio.r.avancar(ClienteJanelaMensagens::trocaMs - 1);
    apoio::girarAte([] { return false; }, 50);
    EXPECT_FALSE(*r);
    relogio.r.avancar(1);
    ASSERT_TRUE(apoio::girarAte([&] { return r->has_value(); }));
    esperaResposta(**r, 1, Estado::incerta, Codigo::prazo);
    EXPECT_TRUE(cliente.fechado());
    // The number is 1 again: a closed client repeats the last number it gave out instead of taking
    // a new one.
    esperaResposta(apoio::aguardar(cliente.executar(ComandoJanelaMensagens::ler, limite(1))), 1,
                   Estado::rejeitada, Codigo::clienteFechado);
    EXPECT_EQ(s.pedidos.size(), 1u) << "no traffic once closed";
}

TEST(ClienteJanelaMensagens, PollsAtOnceAfterTheAcceptanceThenEveryHalfSecond) {
    RelogioDoTeste relogio;
    Substituto s;
    std::vector<qint64> quando; // the clock at each request
    s.responder = [&](const servidor_http::PedidoAoServidorHttp& pedido,
                      servidor_http::RespostaDoServidorHttp* r) {
        quando.push_back(relogio::agoraMs());
        const qint64 seq = seqDe(pedido);
        // The current request is already in `quando`, so the acceptance and the first two polls
        // (sizes 1 to 3) are told to wait, and the fourth request gets the result.
        if (quando.size() < 4) return Substituto::frame(r, 202, resposta(seq, Estado::emCurso));
        Substituto::frame(r, 200, resposta(seq, Estado::ok, std::nullopt, Json{{"pronto", true}}));
    };
    ClienteJanelaMensagens cliente(s.configuracao());
    auto r = comecar(cliente.executar(ComandoJanelaMensagens::ler, limite(1)));
    // The first poll comes with the clock standing still.
    ASSERT_TRUE(apoio::girarAte([&] { return quando.size() >= 2; }, 5'000));
    // Then each pause: the clock stands still until the client waits on it, and the poll comes
    // when the pause is over, not a moment before.
    constexpr qint64 pausa = ClienteJanelaMensagens::pausaEntreConsultasMs;
    // Runs twice, for the third and fourth requests. Each round first waits for the pause to be
    // armed, since advancing the clock before that would not shorten it.
    while (quando.size() < 4) {
        const size_t vistos = quando.size();
        ASSERT_TRUE(apoio::girarAte([&] { return relogio.r.venceEm(pausa); }, 5'000)) << vistos;
        relogio.r.avancar(pausa - 1);
        apoio::girarAte([&] { return quando.size() > vistos; }, 20);
        EXPECT_EQ(quando.size(), vistos) << "a poll before its pause was over";
        relogio.r.avancar(1);
        ASSERT_TRUE(apoio::girarAte([&] { return quando.size() > vistos; }, 5'000)) << vistos;
    }
    ASSERT_TRUE(apoio::girarAte([&] { return r->has_value(); }, 5'000));
    esperaResposta(**r, 1, Estado::ok, std::nullopt);
    ASSERT_EQ(s.pedidos, (std::vector<QByteArray>{"POST /comando", "GET /resultado/1", "GET /resultado/1",
                                                  "GET /resultado/1"}));
    EXPECT_EQ(quando[1], quando[0]) << "the first poll follows the acceptance without a pause";
    // Starts at 2 because the gap between requests 0 and 1 is the immediate first poll, checked
    // above.
    for (size_t i = 2; i < quando.size(); ++i)
        EXPECT_EQ(quando[i] - quando[i - 1], pausa) << i;
    EXPECT_FALSE(cliente.fechado());
}

TEST(ClienteJanelaMensagens, AReadThatStaysInProgressRunsOutOfItsSevenSecondsAndTheClientStaysOpen) {
    RelogioDoTeste relogio;
    Principal principal;
    principal.segurar = true;
    ClienteJanelaMensagens cliente(principal.servidor->configuracao());
    auto r = comecar(cliente.executar(ComandoJanelaMensagens::ler, limite(1)));
    // Read after the command started, but the manual clock has not moved in between, so the
    // measured time is not short of the real wait.
    const qint64 inicio = relogio::agoraMs();
    ASSERT_TRUE(relogio.avancarAte([&] { return r->has_value(); }, 100, 10'000));
    // Uncertain and not rejected: the server accepted the command and its executor still holds it,
    // so it may yet run. Every poll was answered, and for that reason the client stays open.
    esperaResposta(**r, 1, Estado::incerta, Codigo::prazo);
    EXPECT_GE(relogio::agoraMs() - inicio,
              p::limiteEsperaComandoJanelaMensagens(ComandoJanelaMensagens::ler).count());
    EXPECT_FALSE(cliente.fechado());
    // The connection is still trusted: the next command goes through.
    principal.segurar = false;
    Q_EMIT principal.liberar.disparou();
    auto seguinte = comecar(cliente.executar(ComandoJanelaMensagens::ler, limite(2)));
    ASSERT_TRUE(relogio.avancarAte([&] { return seguinte->has_value(); }, 100, 10'000));
    esperaResposta(**seguinte, 2, Estado::ok, std::nullopt);
}

TEST(ClienteJanelaMensagens, ACommandWhoseWaitLimitPassesBeforeItsTurnIsNeverSent) {
    RelogioDoTeste relogio;
    Substituto s;
    bool terminar = false;
    s.responder = [&](const servidor_http::PedidoAoServidorHttp& pedido,
                      servidor_http::RespostaDoServidorHttp* r) {
        const qint64 seq = seqDe(pedido);
        // Only polls can finish a command; a POST still gets an acceptance. If the second command
        // were wrongly sent, it would therefore go on to poll and be caught by the check on "GET
        // /resultado/2".
        if (terminar && pedido.metodo == "GET")
            return Substituto::frame(r, 200, resposta(seq, Estado::ok, std::nullopt, Json::object()));
        Substituto::frame(r, 202, resposta(seq, Estado::emCurso));
    };
    ClienteJanelaMensagens cliente(s.configuracao());
    // "sugerir" may take 122 s; the "ler" behind it waits 7 s at most.
    auto lento = comecar(cliente.executar(ComandoJanelaMensagens::sugerir, Json::object()));
    auto atras = comecar(cliente.executar(ComandoJanelaMensagens::ler, limite(1)));
    const qint64 limiteLer = p::limiteEsperaComandoJanelaMensagens(ComandoJanelaMensagens::ler).count();
    const qint64 inicio = relogio::agoraMs();
    // The comparison is strict, so the limit of the waiting command has truly passed before the
    // slow one is allowed to finish and free the connection.
    ASSERT_TRUE(relogio.avancarAte([&] { return relogio::agoraMs() - inicio > limiteLer; }, 100, 10'000));
    terminar = true;
    ASSERT_TRUE(relogio.avancarAte([&] { return lento->has_value() && atras->has_value(); }, 100, 2'000));
    esperaResposta(**lento, 1, Estado::ok, std::nullopt);
    // Rejected with `prazo`, where a command already sent would be uncertain with the same code:
    // the state tells the caller whether it may have run.
    esperaResposta(**atras, 2, Estado::rejeitada, Codigo::prazo);
    for (const QByteArray& pedido : s.pedidos)
        EXPECT_NE(pedido, "GET /resultado/2");
    EXPECT_EQ(std::count(s.pedidos.begin(), s.pedidos.end(), QByteArray("POST /comando")), 1);
    EXPECT_FALSE(cliente.fechado());
}

TEST(ClienteJanelaMensagens, AnAnswerThatCannotBeTrustedClosesTheClient) {
    // `fecha` says whether the client must end up closed. `umaVez` is false only where the number
    // of requests the server sees is not fixed.
    struct Caso {
        const char* nome;
        std::function<void(qint64 seq, servidor_http::RespostaDoServidorHttp*)> responder;
        bool fecha;
        Estado estado;
        Codigo codigo;
        bool umaVez = true;
    };
    const std::vector<Caso> casos = {
        {"a text content type",
         [](qint64 seq, servidor_http::RespostaDoServidorHttp* r) {
             // The body is a valid frame with the right number, so the content type alone causes
             // the distrust.
             r->responder(200, resposta(seq, Estado::ok), "text/plain");
         },
         true, Estado::incerta, Codigo::prazo},
        {"a body above 1 MiB",
         [](qint64 seq, servidor_http::RespostaDoServidorHttp* r) {
             // The text inside is already as long as the limit, so the frame around it goes over.
             Substituto::frame(
                 r, 200, resposta(seq, Estado::ok, std::nullopt, Json(std::string(p::maiorResposta, 'x'))));
         },
         true, Estado::incerta, Codigo::prazo},
        {"an undeclared body above 1 MiB",
         [](qint64, servidor_http::RespostaDoServidorHttp* r) {
             r->fecharAoTerminar();
             r->iniciarFluxo(200, "application/json");
             // One byte over the limit and sent as a stream, so the client has to count what
             // arrives instead of relying on a declared length.
             r->escrever(QByteArray(p::maiorResposta + 1, ' '));
             r->terminar();
         },
         true, Estado::incerta, Codigo::prazo},
        {"a redirect",
         [](qint64 seq, servidor_http::RespostaDoServidorHttp* r) {
             // The single logged request and the uncertain outcome show that the client does not
             // follow the redirect, even though the body holds a valid frame.
             r->definirCabecalho("Location", "http://127.0.0.1:1/comando");
             Substituto::frame(r, 302, resposta(seq, Estado::ok));
         },
         true, Estado::incerta, Codigo::prazo},
        {"another request's number",
         [](qint64 seq, servidor_http::RespostaDoServidorHttp* r) {
             Substituto::frame(r, 200, resposta(seq + 1, Estado::ok));
         },
         true, Estado::incerta, Codigo::prazo},
        {"a malformed frame",
         [](qint64, servidor_http::RespostaDoServidorHttp* r) {
             Substituto::frame(r, 200, R"({"versao":1,"seq":1,"seq":1})");
         },
         true, Estado::incerta, Codigo::prazo},
        // Qt's client sends a request again, by itself, when its connection closes before any
        // byte of an answer; the server answers such a repeat from its table, so it never runs
        // twice there.
        {"a connection cut without a reply",
         [](qint64, servidor_http::RespostaDoServidorHttp* r) { r->fecharSemResposta(); }, true,
         Estado::incerta, Codigo::prazo, false},
        {"an early refusal of the token",
         [](qint64, servidor_http::RespostaDoServidorHttp* r) {
             // Number 0 is accepted here because this refusal is not tied to a command's number.
             // The caller still gets its own number, 1, and the client stays open.
             Substituto::frame(r, 403, resposta(0, Estado::rejeitada, Codigo::autorizacao));
         },
         false, Estado::rejeitada, Codigo::autorizacao},
        {"an early refusal of the size, whatever the HTTP status",
         [](qint64, servidor_http::RespostaDoServidorHttp* r) {
             Substituto::frame(r, 200, resposta(0, Estado::rejeitada, Codigo::tamanho));
         },
         false, Estado::rejeitada, Codigo::tamanho},
        {"a conflict without its number is no early refusal",
         [](qint64, servidor_http::RespostaDoServidorHttp* r) {
             // The same shape as the two refusals above, but `conflito` is not among the codes
             // accepted with number 0, so the answer counts as belonging to someone else.
             Substituto::frame(r, 409, resposta(0, Estado::rejeitada, Codigo::conflito));
         },
         true, Estado::incerta, Codigo::prazo},
        {"a revoked window",
         [](qint64 seq, servidor_http::RespostaDoServidorHttp* r) {
             // The one closing case whose state and code reach the caller as the server sent them,
             // instead of becoming uncertain.
             Substituto::frame(r, 403, resposta(seq, Estado::revogada, Codigo::sessaoRevogada));
         },
         true, Estado::revogada, Codigo::sessaoRevogada},
    };
    for (const Caso& c : casos) {
        // Each case gets a new server and client, because a closed client stays closed and the log
        // must start empty.
        Substituto s;
        s.responder = [&c](const servidor_http::PedidoAoServidorHttp& pedido,
                           servidor_http::RespostaDoServidorHttp* r) { c.responder(seqDe(pedido), r); };
        ClienteJanelaMensagens cliente(s.configuracao());
        const RespostaJanelaMensagens r =
            apoio::aguardar(cliente.executar(ComandoJanelaMensagens::ler, limite(1)));
        esperaResposta(r, 1, c.estado, c.codigo, c.nome);
        EXPECT_EQ(cliente.fechado(), c.fecha) << c.nome;
        if (c.umaVez) EXPECT_EQ(s.pedidos.size(), 1u) << c.nome << ": a POST is never sent again";
    }
}

TEST(ClienteJanelaMensagens, APulseCountsOnlyAValidAnswerAndOnlyAFailedExchangeCloses) {
    struct Caso {
        const char* nome;
        std::optional<Json> dados;
        bool esperado;
    };
    const std::vector<Caso> casos = {
        {"valid", Json{{"revisao", 3}, {"valida", true}}, true},
        {"a third key", Json{{"revisao", 3}, {"valida", true}, {"x", 1}}, false},
        {"not valid", Json{{"revisao", 3}, {"valida", false}}, false},
        {"a fractional revision", Json{{"revisao", 3.5}, {"valida", true}}, false},
        {"no data", Json(), false},
    };
    for (const Caso& c : casos) {
        Substituto s;
        s.responder = [&c](const servidor_http::PedidoAoServidorHttp&,
                           servidor_http::RespostaDoServidorHttp* r) {
            // Every case is a well-formed answer with state ok; only the data varies. A wrong
            // shape makes the pulse false but leaves the client open, because the exchange itself
            // worked.
            Substituto::frame(r, 200, resposta(0, Estado::ok, std::nullopt, c.dados));
        };
        ClienteJanelaMensagens cliente(s.configuracao());
        EXPECT_EQ(apoio::aguardar(cliente.pulso()), c.esperado) << c.nome;
        EXPECT_FALSE(cliente.fechado()) << c.nome;
        EXPECT_EQ(s.pedidos, std::vector<QByteArray>{"GET /pulso"}) << c.nome;
    }
    // A pulse that gets no answer in 5 s closes the client.
    RelogioDoTeste relogio;
    // No handler is set, so the pulse is held without an answer, and the manual clock installed
    // just above decides when its time is over.
    Substituto mudo;
    ClienteJanelaMensagens cliente(mudo.configuracao());
    auto pulso = comecar(cliente.pulso());
    ASSERT_TRUE(apoio::girarAte([&] { return mudo.segurados.size() == 1; }));
    relogio.r.avancar(ClienteJanelaMensagens::trocaMs);
    ASSERT_TRUE(apoio::girarAte([&] { return pulso->has_value(); }));
    EXPECT_FALSE(**pulso);
    EXPECT_TRUE(cliente.fechado());
}

TEST(ClienteJanelaMensagens, APulseTakesTurnsWithACommandOnTheOneConnection) {
    Substituto s;
    ClienteJanelaMensagens cliente(s.configuracao());
    auto comando = comecar(cliente.executar(ComandoJanelaMensagens::ler, limite(1)));
    ASSERT_TRUE(apoio::girarAte([&] { return s.segurados.size() == 1; }));
    auto pulso = comecar(cliente.pulso());
    apoio::girarAte([] { return false; }, 100);
    EXPECT_EQ(s.pedidos, std::vector<QByteArray>{"POST /comando"}) << "the pulse waits for the wire";
    // Set only after the POST is already held, so it can serve nothing but the pulse. The POST is
    // answered by hand below, and that frees the connection.
    s.responder = [](const servidor_http::PedidoAoServidorHttp& pedido,
                     servidor_http::RespostaDoServidorHttp* r) {
        Substituto::frame(r, 200,
                          resposta(0, Estado::ok, std::nullopt, Json{{"revisao", 1}, {"valida", true}}));
        Q_UNUSED(pedido);
    };
    ASSERT_TRUE(s.segurados.front());
    Substituto::frame(s.segurados.front(), 200, resposta(1, Estado::ok, std::nullopt, Json::object()));
    ASSERT_TRUE(apoio::girarAte([&] { return comando->has_value() && pulso->has_value(); }));
    esperaResposta(**comando, 1, Estado::ok, std::nullopt);
    EXPECT_TRUE(**pulso);
    EXPECT_EQ(s.pedidos, (std::vector<QByteArray>{"POST /comando", "GET /pulso"}));
}

TEST(ClienteJanelaMensagens, AClientDestroyedMidCommandStillEndsEveryCommand) {
    Substituto s;
    auto cliente = std::make_unique<ClienteJanelaMensagens>(s.configuracao());
    auto noFio = comecar(cliente->executar(ComandoJanelaMensagens::ler, limite(1)));
    auto naFila = comecar(cliente->executar(ComandoJanelaMensagens::ler, limite(2)));
    auto pulso = comecar(cliente->pulso());
    // The first command must be on the wire before the client is destroyed, since that is what
    // makes it uncertain while the queued one is rejected.
    ASSERT_TRUE(apoio::girarAte([&] { return s.segurados.size() == 1; }));
    // The results live in the shared slots, not in the client, so they can still be read after
    // this.
    cliente.reset();
    ASSERT_TRUE(
        apoio::girarAte([&] { return noFio->has_value() && naFila->has_value() && pulso->has_value(); }));
    esperaResposta(**noFio, 1, Estado::incerta, Codigo::prazo);
    esperaResposta(**naFila, 2, Estado::rejeitada, Codigo::clienteFechado);
    EXPECT_FALSE(**pulso);
    EXPECT_EQ(s.pedidos.size(), 1u);
}

TEST(ClienteJanelaMensagens, AMainProcessThatIsGoneClosesTheClientAtTheFirstCommand) {
    quint16 porta = 0;
    {
        Principal principal;
        // Taken from a real server that closes at the end of this block, so the port is one where
        // nothing should be listening any more and the connection is refused.
        porta = quint16(principal.servidor->configuracao().porta());
    }
    ClienteJanelaMensagens cliente(ConfiguracaoJanelaMensagens(porta, QString(64, u'b')));
    esperaResposta(apoio::aguardar(cliente.executar(ComandoJanelaMensagens::ler, limite(1))), 1,
                   Estado::incerta, Codigo::prazo);
    EXPECT_TRUE(cliente.fechado());
}

TEST(ClienteJanelaMensagens, ARevokedServerEndsTheWindowsCommands) {
    Principal principal;
    principal.segurar = true;
    ClienteJanelaMensagens cliente(principal.servidor->configuracao());
    auto r = comecar(cliente.executar(ComandoJanelaMensagens::ler, limite(1)));
    // Waits until the command is inside the executor, so that the revocation hits one that is
    // running and not one still on its way.
    ASSERT_TRUE(apoio::girarAte([&] { return principal.executados.size() == 1; }));
    apoio::aguardar(principal.servidor->revogar());
    ASSERT_TRUE(apoio::girarAte([&] { return r->has_value(); }));
    // The poll after revocation finds the port closed: the outcome is uncertain and the
    // client gives up.
    EXPECT_EQ((*r)->estado(), Estado::incerta);
    EXPECT_TRUE(cliente.fechado());
    // The closed client answers false at once, without trying the port again.
    EXPECT_FALSE(apoio::aguardar(cliente.pulso()));
}
