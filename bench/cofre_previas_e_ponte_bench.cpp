// The note vault's search over 4,000 notes of 20 KB (first search, a repeat that reads only
// what the text cache does not hold, and what the cache keeps), page text of 2 MB bodies
// (the unclosed-script page that a backtracking pattern made quadratic), the preview server
// (a 100 MB file, a page with 50 pictures, a small request while a large file streams) and
// the browser bridge (a 9 MiB screenshot through a real WebSocket, commands waiting at once).

#include "apoio/banco_de_teste.h"
#include "apoio/cofre_na_memoria.h"
#include "apoio/store_de_teste.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/documentos/leitura_pagina.h"
#include "core/documentos/servidor_previa.h"
#include "core/integracao_navegador/integracao_navegador.h"
#include "core/obsidian/cofre_obsidian.h"
#include "data/db.h"
#include "data/store.h"
#include "medidas_do_processo.h"

#include <QApplication>
#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWebSocket>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// QCoro::waitFor turns a nested event loop until the task ends, so sockets, timers and network
// replies of this thread keep moving while a plain function waits for a coroutine's result.
template <typename T> T esperar(QCoro::Task<T>&& t) {
    return QCoro::waitFor(std::move(t));
}
void esperar(QCoro::Task<>&& t) {
    QCoro::waitFor(std::move(t));
}

// A figure of /proc/self/status in KiB ("VmRSS", "VmHWM").
// Starts the peak over from the memory in use now.
QTemporaryDir* g_pasta = nullptr;

// ---- Note vault

// 4,000 notes of about 20 KB in 40 folders; one in ten names the searched terms.
const QString& cofreGrande() {
    // The static's initialiser writes the notes on the first call and later calls reuse them. It
    // reads `g_pasta`, so main must have set that first. Callers ask for the vault before their
    // timed loop, which keeps the writing out of the figures.
    static const QString raiz = [] {
        const QString r = g_pasta->filePath(QStringLiteral("cofre"));
        QDir().mkpath(r + QStringLiteral("/.obsidian"));
        QByteArray paragrafo;
        while (paragrafo.size() < 20'000)
            paragrafo += "Anotações do dia sobre o andamento das tarefas, com ideias soltas e links. ";
        for (int i = 0; i < 4'000; ++i) {
            const QString pasta = r + QStringLiteral("/Pasta %1").arg(i % 40);
            QDir().mkpath(pasta);
            QFile f(pasta + QStringLiteral("/Nota %1.md").arg(i));
            f.open(QIODevice::WriteOnly);
            f.write(paragrafo);
            // Gives 400 matching notes. Since 40 is a multiple of 10, they all fall in the folders
            // 0, 10, 20 and 30: note 50 goes to folder 10 and matches, note 51 goes to folder 11
            // and does not.
            if (i % 10 == 0) f.write("\nReunião do projeto Lumora: decisões.\n");
        }
        return r;
    }();
    return raiz;
}

CofreObsidian::Resultado buscar(CofreObsidian& cofre) {
    // The query is written without the accent that the notes have in "Reunião". The limit of 30 is
    // far below the 400 notes that hold the searched line.
    return esperar(cofre.executar(Zona{}, QStringLiteral("obsidian_buscar"),
                                  Json{{"consulta", "reuniao projeto"}, {"limite", 30}}));
}

void BM_CofrePrimeiraBusca(benchmark::State& estado) {
    const QString raiz = cofreGrande();
    qint64 antes = 0, depois = 0;
    int noCache = 0;
    std::unique_ptr<CofreObsidian> cofre;
    for (auto _ : estado) {
        estado.PauseTiming();
        // Each search on a vault of its own, on the root's host, with nothing in its cache.
        cofre.reset();
        // The reset above frees the former vault and its cache before this one is built, so two
        // caches are never held at once and `antes` does not count the old one as live.
        cofre = std::make_unique<CofreObsidian>(objetosDaRaiz());
        esperar(cofre->definir(QStringLiteral("cofre"), raiz));
        antes = memoriaKiB("VmRSS");
        estado.ResumeTiming();
        const auto r = buscar(*cofre);
        if (!r.ok) estado.SkipWithError(r.saida.toStdString().c_str());
        depois = memoriaKiB("VmRSS");
        noCache = cofre->notasNoCacheParaTeste();
    }
    // `noCache`, `antes` and `depois` are overwritten in each round, so both counters describe the
    // last search and are not averages.
    estado.counters["notas_no_cache"] = noCache;
    estado.counters["MiB_a_mais"] = double(depois - antes) / 1024.0;
}
BENCHMARK(BM_CofrePrimeiraBusca)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CofreBuscaRepetida(benchmark::State& estado) {
    const QString raiz = cofreGrande();
    CofreObsidian cofre(objetosDaRaiz());
    esperar(cofre.definir(QStringLiteral("cofre"), raiz));
    // This untimed search fills the cache; without it the first timed round would pay for a first
    // search.
    buscar(cofre);
    for (auto _ : estado)
        benchmark::DoNotOptimize(buscar(cofre));
    estado.counters["notas_no_cache"] = cofre.notasNoCacheParaTeste();
}
BENCHMARK(BM_CofreBuscaRepetida)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- Page text

void BM_TextoDeScriptsSemFim(benchmark::State& estado) {
    // No script is closed, so a search for the closing tag can run to the end of the page from
    // each opening. At 21 characters a piece, the loop stops after 99,865 openings.
    QString html;
    while (html.size() < 2'097'152)
        html += QStringLiteral("<script type=x>texto ");
    for (auto _ : estado)
        benchmark::DoNotOptimize(leitura_pagina::_texto(html));
    // `html.size()` counts UTF-16 units, so the rate is in characters, each counted as one byte
    // although it takes two in memory.
    estado.SetBytesProcessed(qint64(estado.iterations()) * html.size());
}
BENCHMARK(BM_TextoDeScriptsSemFim)->Unit(benchmark::kMillisecond);

void BM_TextoDePagina2MB(benchmark::State& estado) {
    // The ordinary counterpart of the page above: its scripts and comments are closed, and the
    // blocks mix nested tags, entities and accented text.
    QString html = QStringLiteral("<html><head><style>p{color:red}</style></head><body>");
    while (html.size() < 2'097'152)
        html += QStringLiteral("<div class=\"c\"><p>Parágrafo com <b>negrito</b> &amp; entidades &lt;x&gt;.</p>"
                               "<script>var x = 1;</script><!-- nota --><br></div>\n");
    for (auto _ : estado)
        benchmark::DoNotOptimize(leitura_pagina::_texto(html));
    estado.SetBytesProcessed(qint64(estado.iterations()) * html.size());
}
BENCHMARK(BM_TextoDePagina2MB)->Unit(benchmark::kMillisecond);

// ---- Preview server

const QString& siteDaPrevia() {
    static const QString raiz = [] {
        const QString r = g_pasta->filePath(QStringLiteral("site"));
        QDir().mkpath(r + QStringLiteral("/img"));
        QByteArray pagina = "<html><body>";
        // Filler bytes, not a real picture: the benchmarks only transfer these files and never
        // decode them.
        const QByteArray figura(20'000, 'p');
        for (int i = 0; i < 50; ++i) {
            QFile f(r + QStringLiteral("/img/%1.png").arg(i));
            f.open(QIODevice::WriteOnly);
            f.write(figura);
            pagina += "<img src=\"img/" + QByteArray::number(i) + ".png\">";
        }
        QFile index(r + QStringLiteral("/index.html"));
        index.open(QIODevice::WriteOnly);
        index.write(pagina + "</body></html>");
        QFile grande(r + QStringLiteral("/grande.bin"));
        grande.open(QIODevice::WriteOnly);
        // One block written 100 times makes 104,857,600 bytes on disk with just 1 MiB held in
        // memory.
        const QByteArray mega(1024 * 1024, 'g');
        for (int i = 0; i < 100; ++i)
            grande.write(mega);
        return r;
    }();
    return raiz;
}

// The first call also builds the site. The preview benchmarks call this before their loops, so
// neither that nor opening the address is timed.
QUrl enderecoDe(const QString& relativo) {
    return esperar(servicos::servidorPrevia().abrir(siteDaPrevia() + u'/' + relativo, siteDaPrevia())).url;
}

// Fetches `url` with `rede` and answers the bytes received (read as they arrive, not kept).
QCoro::Task<qint64> baixar(QNetworkAccessManager& rede, QUrl url) {
    // `url` is a copy in the coroutine's frame, so a temporary may be passed, as the picture loop
    // does. `rede` is only a reference and must outlive the task.
    std::unique_ptr<QNetworkReply> r(rede.get(QNetworkRequest(url)));
    qint64 total = 0;
    // Emptying the reply at each signal keeps a 100 MB body from piling up in its buffer. The read
    // after the wait adds whatever was still left there, often nothing.
    QObject::connect(r.get(), &QNetworkReply::readyRead, r.get(), [&total, p = r.get()] { total += p->readAll().size(); });
    // The wait ends when the reply finishes or after 120 s; either way the caller gets the count
    // of bytes received so far.
    co_await qCoro(r.get()).waitForFinished(std::chrono::seconds(120));
    total += r->readAll().size();
    co_return total;
}

void BM_PreviaArquivoDe100MB(benchmark::State& estado) {
    const QUrl url = enderecoDe(QStringLiteral("grande.bin"));
    QNetworkAccessManager rede;
    qint64 bytes = 0;
    for (auto _ : estado)
        bytes += esperar(baixar(rede, url));
    estado.SetBytesProcessed(bytes);
}
BENCHMARK(BM_PreviaArquivoDe100MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PreviaPaginaCom50Figuras(benchmark::State& estado) {
    const QUrl pagina = enderecoDe(QStringLiteral("index.html"));
    for (auto _ : estado) {
        QNetworkAccessManager rede; // a fresh browser: the token address first, then the cookie
        // The lambda takes parameters instead of captures because a coroutine's parameters live in
        // its frame, while captures stay in the closure object.
        esperar([](QNetworkAccessManager& rede, QUrl pagina) -> QCoro::Task<> {
            co_await baixar(rede, pagina);
            // A QCoro task starts running when it is created, so filling the vector puts all 50
            // requests under way together. The awaits afterwards only collect them; awaiting each
            // one inside the first loop would fetch them one by one.
            std::vector<QCoro::Task<qint64>> figuras;
            for (int i = 0; i < 50; ++i)
                figuras.push_back(baixar(rede, pagina.resolved(QUrl(QStringLiteral("img/%1.png").arg(i)))));
            for (auto& f : figuras)
                co_await std::move(f);
        }(rede, pagina));
    }
}
BENCHMARK(BM_PreviaPaginaCom50Figuras)->Unit(benchmark::kMillisecond)->Iterations(10);

// How long a small page waits while another connection streams the 100 MB file.
void BM_PreviaPedidoDuranteArquivoGrande(benchmark::State& estado) {
    const QUrl grande = enderecoDe(QStringLiteral("grande.bin"));
    const QUrl pagina = enderecoDe(QStringLiteral("index.html"));
    double espera = 0;
    for (auto _ : estado) {
        QNetworkAccessManager rede;
        espera += esperar([](QNetworkAccessManager& rede, QUrl grande, QUrl pagina) -> QCoro::Task<double> {
            // The large download is requested here, before the clock starts, because the task runs
            // up to its first suspension at once.
            auto longa = baixar(rede, grande);
            QElapsedTimer relogio;
            relogio.start();
            co_await baixar(rede, pagina);
            const double ms = relogio.nsecsElapsed() / 1e6;
            // The small page's time is already taken. The large download must still end here,
            // since its reply belongs to `rede`, which is destroyed at the end of the round.
            co_await std::move(longa);
            co_return ms;
        }(rede, grande, pagina));
    }
    // The benchmark's own time covers the whole large download; this counter holds the mean wait
    // for the small page alone.
    estado.counters["ms_do_pedido_pequeno"] = espera / double(estado.iterations());
}
BENCHMARK(BM_PreviaPedidoDuranteArquivoGrande)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- Browser bridge

// A paired extension on a real WebSocket that answers every command with `resposta`.
struct Extensao {
    QWebSocket ws{QStringLiteral("chrome-extension://bench")};
    QByteArray resposta;
    // Set once the bridge answers the hello. It stays false if the constructor's 10 s run out, so
    // users of the struct check it before sending commands.
    bool pronta = false;
    explicit Extensao(quint16 porta) {
        // The handshake is a chain of messages: on connection a pairing code is sent,
        // `pair_result` brings a token, the token goes back in a hello, and `hello_result` ends
        // it. Commands are answered under the id they came with.
        QObject::connect(&ws, &QWebSocket::textMessageReceived, &ws, [this](const QString& t) {
            const Json m = json::ler(t);
            const std::string tipo = m.value("type", "");
            if (tipo == "pair_result") {
                ws.sendTextMessage(QString::fromStdString(
                    json::compacto(Json{{"type", "hello"}, {"token", m.value("token", "")}, {"browser", "Chrome"}})));
            } else if (tipo == "hello_result") {
                pronta = true;
            } else if (tipo == "command") {
                // `resposta` is spliced in as bare JSON members without braces:
                // `"message":"feito"` gives an object with type, id, ok and message. It must be
                // set before the first command, as an empty one would leave a comma before the
                // closing brace.
                ws.sendTextMessage(QStringLiteral("{\"type\":\"result\",\"id\":\"") +
                                   QString::fromStdString(m.value("id", "")) + QStringLiteral("\",\"ok\":true,") +
                                   QString::fromLatin1(resposta) + u'}');
            }
        });
        QObject::connect(&ws, &QWebSocket::connected, &ws, [this] {
            const QString codigo = servicos::integracaoNavegador().novoCodigoPareamento();
            ws.sendTextMessage(QString::fromStdString(
                json::compacto(Json{{"type", "pair"}, {"code", codigo.toStdString()}, {"browser", "Chrome"}})));
        });
        ws.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(porta)));
        QElapsedTimer t;
        t.start();
        // The socket's signals arrive only while events are processed, so the constructor turns
        // the loop itself until the pairing is done.
        while (!pronta && t.elapsed() < 10'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
};

void BM_PonteCapturaDe9MiB(benchmark::State& estado) {
    QByteArray png(IntegracaoNavegador::kMaximoDaCaptura, '\0');
    // As 131 is odd, the bytes run through all 256 values before repeating: 0, 131, 6, 137 and so
    // on.
    for (qsizetype i = 0; i < png.size(); ++i)
        png[i] = char((i * 131) & 0xff);
    Extensao e(servicos::integracaoNavegador().portaAtual());
    if (!e.pronta) {
        estado.SkipWithError("a extensão não pareou");
        return;
    }
    // Base64 makes four characters of three bytes, so 9 MiB of picture travel as 12 MiB of text.
    e.resposta = "\"dataUrl\":\"data:image/png;base64," + png.toBase64() + '"';
    double pico = 0;
    for (auto _ : estado) {
        estado.PauseTiming();
        // Without this the peak would still hold the highest memory of earlier benchmarks or
        // rounds. The baseline is read after it, and both stay outside the timing.
        zerarPico();
        const qint64 antes = memoriaKiB("VmRSS");
        estado.ResumeTiming();
        const auto bytes = esperar(servicos::integracaoNavegador().capturarAbaAtiva());
        if (!bytes || bytes->size() != png.size()) estado.SkipWithError("a captura não chegou inteira");
        pico = std::max(pico, double(memoriaKiB("VmHWM") - antes) / 1024.0);
    }
    // The simulated extension lives in this same process, so the peak includes its copies of the
    // message as well as the bridge's.
    estado.counters["MiB_de_pico"] = pico;
}
BENCHMARK(BM_PonteCapturaDe9MiB)->Unit(benchmark::kMillisecond)->Iterations(5);

// Twenty commands waiting at once, answered as they come: the time for all of them.
void BM_PonteVinteComandosEmEspera(benchmark::State& estado) {
    Extensao e(servicos::integracaoNavegador().portaAtual());
    if (!e.pronta) {
        estado.SkipWithError("a extensão não pareou");
        return;
    }
    e.resposta = "\"message\":\"feito\"";
    for (auto _ : estado) {
        esperar([]() -> QCoro::Task<> {
            // Creating the tasks starts them, so the twenty commands wait together, and the awaits
            // below merely gather the answers in order.
            std::vector<QCoro::Task<QString>> pedidos;
            for (int i = 0; i < 20; ++i)
                pedidos.push_back(servicos::integracaoNavegador().agir(QStringLiteral("scroll"), Json{{"y", i}}));
            for (auto& p : pedidos)
                co_await std::move(p);
        }());
    }
}
BENCHMARK(BM_PonteVinteComandosEmEspera)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir pasta;
    g_pasta = &pasta;
    // Set before the store and the services start, so that paths they take from the home folder
    // fall in the temporary one.
    qputenv("HOME", pasta.path().toUtf8());
    apoio::reiniciarStore(std::make_unique<apoio::CofreNaMemoria>());
    apoio::reiniciarBanco({pasta.path(), 5000});
    esperar(servicos::store().init());
    esperar(servicos::store().setContaLocal(QStringLiteral("eu")));
    // Port 0 lets the system pick a free port, which `portaAtual` tells afterwards; it has to be
    // set before `iniciar`.
    servicos::integracaoNavegador().porta = 0;
    esperar(servicos::integracaoNavegador().iniciar());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The bridge, the preview server and the database are wound up before `pasta` goes out of
    // scope and deletes the folder.
    esperar(servicos::integracaoNavegador().parar());
    esperar(servicos::servidorPrevia().encerrar());
    apoio::reiniciarBanco();
    return 0;
}
