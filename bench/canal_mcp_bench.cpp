// The MCP channels under load, against the tests' real servers: a Python process on its
// standard streams and a loopback HTTP server. Round trips of tools/call with about 100
// calls in flight on one channel, the memory of several 4 MiB answers in flight at once,
// and a connection that lists 20 pages of 100 tools.

#include "apoio/mcp_de_teste.h"
#include "core/mcp/canal_mcp.h"
#include "core/mcp/estado_mcp.h"
#include "core/mcp/mcp.h"

#include "core/mcp/servidor_mcp_apoio.h"
#include "medidas_do_processo.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace {

template <class T> T aguardar(QCoro::Task<T>&& t) {
    return QCoro::waitFor(std::move(t));
}
void aguardar(QCoro::Task<>&& t) {
    QCoro::waitFor(std::move(t));
}

// One call timed from its sending to its answer, in microseconds.
QCoro::Task<qint64> cronometrada(CanalMcp& canal, Json params) {
    QElapsedTimer relogio;
    relogio.start();
    const Json resultado = co_await canal.chamar(QStringLiteral("tools/call"), std::move(params));
    benchmark::DoNotOptimize(resultado);
    co_return relogio.nsecsElapsed() / 1000;
}

// `emVoo` calls sent together; every answer waited for. Counters: mean and worst round trip.
void rajada(benchmark::State& estado, CanalMcp& canal, const Json& params) {
    const int emVoo = int(estado.range(0));
    qint64 soma = 0;
    qint64 pior = 0;
    qint64 chamadas = 0;
    for (auto _ : estado) {
        std::vector<QCoro::Task<qint64>> tarefas;
        tarefas.reserve(emVoo);
        for (int i = 0; i < emVoo; ++i)
            tarefas.push_back(cronometrada(canal, params));
        for (auto& t : tarefas) {
            const qint64 us = aguardar(std::move(t));
            soma += us;
            pior = std::max(pior, us);
            ++chamadas;
        }
    }
    estado.SetItemsProcessed(chamadas);
    estado.counters["ida_e_volta_media_us"] = chamadas ? double(soma) / double(chamadas) : 0.0;
    estado.counters["ida_e_volta_pior_us"] = double(pior);
}

void BM_ChamadasPorStdio(benchmark::State& estado) {
    QTemporaryDir pasta;
    ServidorMcp servidor;
    servidor.nome = QStringLiteral("Bancada");
    servidor.comando = apoio_mcp::comandoStdio(pasta.path());
    CanalProcessoMcp canal(servidor);
    aguardar(canal.abrir());
    rajada(estado, canal, Json{{"name", "eco"}, {"arguments", {{"q", "x"}}}});
    aguardar(canal.fechar());
}
BENCHMARK(BM_ChamadasPorStdio)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChamadasPorHttp(benchmark::State& estado) {
    apoio_mcp::ServidorHttpMcp http;
    const Json resultado = Json{{"content", Json::array({Json{{"type", "text"}, {"text", "x"}}})}};
    http.responder = [&](const Json& m, servidor_http::RespostaDoServidorHttp* r) {
        apoio_mcp::ServidorHttpMcp::padrao(m, r, resultado);
    };
    ServidorMcp servidor;
    servidor.nome = QStringLiteral("Bancada");
    servidor.url = http.url();
    CanalHttpMcp canal(servidor);
    aguardar(canal.abrir());
    rajada(estado, canal, Json{{"name", "eco"}, {"arguments", {{"q", "x"}}}});
    aguardar(canal.fechar());
}
BENCHMARK(BM_ChamadasPorHttp)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

// Several answers of 4 MiB (the cap) in flight on one HTTP channel. The server runs in this
// process, so the peak counts its copy of every body in flight too.
void BM_RespostasDe4MiB(benchmark::State& estado) {
    const int emVoo = int(estado.range(0));
    apoio_mcp::ServidorHttpMcp http;
    // Each answer carries its own id, so each body is built for it: a text that makes the whole
    // body exactly the cap.
    // The return type is spelled out: deduced, it would be a string builder that refers to the
    // lambda's locals after they are gone.
    auto corpoPara = [](const Json& id) -> QByteArray {
        const QByteArray cabeca = json::bytes(
            Json{{"jsonrpc", "2.0"},
                 {"id", id},
                 {"result", {{"content", Json::array({Json{{"type", "text"}, {"text", ""}}})}}}});
        const qsizetype onde = cabeca.indexOf("\"text\":\"\"") + 8; // between the quotes
        return cabeca.left(onde) + QByteArray(mcp::kTetoDaResposta - cabeca.size(), 'a') + cabeca.mid(onde);
    };
    http.responder = [&](const Json& m, servidor_http::RespostaDoServidorHttp* r) {
        if (m.value("method", "") != "tools/call") return apoio_mcp::ServidorHttpMcp::padrao(m, r);
        r->responder(200, corpoPara(m["id"]));
    };
    ServidorMcp servidor;
    servidor.nome = QStringLiteral("Bancada");
    servidor.url = http.url();
    CanalHttpMcp canal(servidor);
    aguardar(canal.abrir());
    const Json params{{"name", "grande"}, {"arguments", Json::object()}};
    // Every answer is checked whole (its text is all of the body but the few bytes around it):
    // a figure of cut or empty answers would measure nothing.
    bool inteiras = true;
    auto conferir = [&inteiras](const Json& r) {
        const Json* texto = r.contains("content") ? &r["content"][0]["text"] : nullptr;
        inteiras = inteiras && texto && texto->is_string() &&
                   qint64(texto->get_ref<const std::string&>().size()) > mcp::kTetoDaResposta - 128;
    };
    // A first round so that the allocator's pools are in place before the measure.
    for (int i = 0; i < emVoo; ++i)
        conferir(aguardar(canal.chamar(QStringLiteral("tools/call"), params)));
    const qint64 antes = memoriaKiB("VmRSS");
    zerarPico();
    qint64 pico = 0;
    for (auto _ : estado) {
        std::vector<QCoro::Task<Json>> tarefas;
        for (int i = 0; i < emVoo; ++i)
            tarefas.push_back(canal.chamar(QStringLiteral("tools/call"), params));
        for (auto& t : tarefas)
            conferir(aguardar(std::move(t)));
        pico = std::max(pico, memoriaKiB("VmHWM"));
    }
    if (!inteiras) estado.SkipWithError("uma resposta não chegou inteira");
    estado.SetBytesProcessed(estado.iterations() * emVoo * mcp::kTetoDaResposta);
    estado.counters["pico_acima_do_inicio_MiB"] = double(std::max<qint64>(0, pico - antes)) / 1024.0;
    estado.counters["por_resposta_MiB"] = double(std::max<qint64>(0, pico - antes)) / 1024.0 / emVoo;
    aguardar(canal.fechar());
}
BENCHMARK(BM_RespostasDe4MiB)->Arg(1)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// A connection through the registry that lists 20 pages of 100 tools (the most it reads).
void BM_ListarVintePaginas(benchmark::State& estado) {
    apoio_mcp::ServidorHttpMcp http;
    std::vector<Json> paginas;
    for (int p = 0; p < 20; ++p) {
        Json tools = Json::array();
        for (int f = 0; f < 100; ++f)
            tools.push_back(Json{{"name", "ferramenta_" + std::to_string(p * 100 + f)},
                                 {"description", "Faz a coisa número " + std::to_string(f)},
                                 {"inputSchema",
                                  {{"type", "object"},
                                   {"properties", {{"q", {{"type", "string"}}}, {"n", {{"type", "integer"}}}}}}}});
        Json pagina{{"tools", std::move(tools)}};
        if (p < 19) pagina["nextCursor"] = "p" + std::to_string(p + 1);
        paginas.push_back(std::move(pagina));
    }
    http.responder = [&](const Json& m, servidor_http::RespostaDoServidorHttp* r) {
        if (m.value("method", "") != "tools/list") return apoio_mcp::ServidorHttpMcp::padrao(m, r);
        const std::string cursor = m["params"].value("cursor", "p0");
        apoio_mcp::ServidorHttpMcp::padrao(m, r, paginas.at(std::stoul(cursor.substr(1))));
    };
    apoio::reiniciarMcpDeTeste();
    Mcp& mcp = apoio::mcpDeTeste().mcp;
    ServidorMcp servidor;
    servidor.nome = QStringLiteral("Bancada");
    servidor.url = http.url();
    mcp.registrar(servidor);
    for (auto _ : estado) {
        aguardar(mcp.conectar(servidor));
        if (mcp.ferramentasDe(servidor).size() != 2000) {
            estado.SkipWithError("a listagem não trouxe as 2000 ferramentas");
            break;
        }
    }
    estado.SetItemsProcessed(estado.iterations() * 2000);
    aguardar(mcp.fecharTodos());
    apoio::reiniciarMcpDeTeste();
}
BENCHMARK(BM_ListarVintePaginas)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
