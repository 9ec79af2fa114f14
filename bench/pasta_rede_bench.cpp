// Folder sharing on loopback, the real server against the real client: a plain read of a
// 1 GiB file (throughput, and the resident memory it adds, which must stay flat: the file is
// streamed); 100 requests in flight at once; and how long the interface thread is held
// while a search walks 100,000 files (the walk runs on a worker); the remote mention map of
// a project over a real sshd (build time, which must stay under 6 s, and a cache hit).

#include "aplicacao_de_bench.h"
#include "apoio/sshd_local.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/indice/mencoes_do_projeto.h"
#include "core/pasta_rede/cliente_de_pasta.h"
#include "core/pasta_rede/servidor_de_pasta.h"
#include "core/permissoes/permissoes.h"
#include "core/rede/transport_http.h"
#include "core/ssh/chaves_conhecidas.h"
#include "core/terminal/terminal.h"
#include "data/store.h"

#include <QCoreApplication>
#include <QCoro/QCoroAsyncGenerator>
#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QUrlQuery>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// Runs a nested Qt event loop until the task ends, so timers and sockets of this thread keep being
// served during the wait. The sampling timer and the pulse timer below depend on that.
template <typename T> T esperar(QCoro::Task<T>&& t) {
    return QCoro::waitFor(std::move(t));
}

// Resident memory of this process, in KiB.
long rssKb() {
    std::ifstream f("/proc/self/status");
    // The line reads like "VmRSS:    51200 kB": substr(6) drops the label, and stol skips the
    // blanks and stops at the unit, giving 51200.
    std::string linha;
    while (std::getline(f, linha))
        if (linha.rfind("VmRSS:", 0) == 0) return std::stol(linha.substr(6));
    // No such line, or no readable /proc: callers then see 0, not an error.
    return 0;
}

// Turns the process-wide server on for a temporary folder and off again at the end of the scope,
// so two of these must not be alive at once. `pasta` is the first member and is therefore removed
// last, after the server has stopped.
struct Compartilhamento {
    QTemporaryDir pasta;
    QString raiz;
    std::unique_ptr<ClienteDePasta> cliente;
    Compartilhamento() {
        // Symbolic links are resolved once here; the server's root and the paths the benchmarks
        // build on it then share one spelling.
        raiz = QFileInfo(pasta.path()).canonicalFilePath();
        FonteDasTarefasDaPasta f;
        f.donoDasTarefas = [] { return QString(); };
        f.compartilharMetricas = [] { return false; };
        servicos::servidorDePasta().definirFonte(f);
        ServidorDePasta::Opcoes o;
        o.enderecoHttp = QHostAddress::LocalHost;
        o.enderecoProcura = QHostAddress::LocalHost;
        o.portaDaProcura = 0;
        servicos::servidorDePasta().definirOpcoes(o);
        esperar(servicos::servidorDePasta().ligar(raiz));
        // Built only after `ligar` has finished, because port, key and fingerprint are read from
        // the server at this moment.
        cliente = std::make_unique<ClienteDePasta>(u"127.0.0.1"_s, servicos::servidorDePasta().porta(),
                                                   servicos::servidorDePasta().chaveParaTeste(),
                                                   servicos::servidorDePasta().impressao());
    }
    ~Compartilhamento() {
        // Members are destroyed after this body, so without the reset the client would outlive the
        // running server.
        cliente.reset();
        esperar(servicos::servidorDePasta().desligar());
    }
};

// Reads the body piece by piece and keeps only a count, as a reader that writes to disk
// would: what stays resident is the server's.
QCoro::Task<qint64> lerContando(QString caminho) {
    auto http = transport::newClient();
    QUrl url(u"https://127.0.0.1:%1/ler"_s.arg(servicos::servidorDePasta().porta()));
    QUrlQuery q;
    // Encoded by hand because QUrlQuery would leave a '&' or '%' in the path to be read as syntax:
    // "/a&b" travels as "%2Fa%26b".
    q.addQueryItem(u"c"_s, QString::fromLatin1(QUrl::toPercentEncoding(caminho)));
    url.setQuery(q);
    transport::PedidoHttp pedido(url, "GET");
    pedido.definirCabecalho("authorization",
                            "Bearer " + servicos::servidorDePasta().chaveParaTeste().toUtf8());
    pedido.certificadoFixado = servicos::servidorDePasta().impressao();
    auto r = co_await transport::sendOrThrow(*http, std::move(pedido));
    // Client and server share this process. Without a limit the reply could pile up unread body
    // here, and that memory would be counted in the measured peak.
    if (QNetworkReply* reply = r->reply()) reply->setReadBufferSize(256 * 1024);
    qint64 n = 0;
    QCORO_FOREACH(const QByteArray& pedaco, r->pedacos()) n += pedaco.size();
    r.reset();
    co_return n;
}

void lerUmGiB(benchmark::State& estado) {
    Compartilhamento c;
    const QString arquivo = c.raiz + u"/grande.bin"_s;
    {
        // The inner block closes the file, flushing it, before the first read.
        QFile f(arquivo);
        f.open(QIODevice::WriteOnly);
        const QByteArray bloco(1 << 20, 'x');
        // 1024 blocks of 1 MiB make the 1 << 30 bytes that the throughput below is computed from;
        // change both together.
        for (int i = 0; i < 1024; ++i)
            f.write(bloco);
    }
    // Largest rise over all iterations, each measured from its own starting point; it stays 0 if
    // memory only falls.
    long pico = 0;
    for (auto _ : estado) {
        const long antes = rssKb();
        // Sample the resident memory while the read runs.
        QTimer amostra;
        // Fires on this thread while `esperar` turns the loop. A rise shorter than the 20 ms
        // between samples can be missed.
        QObject::connect(&amostra, &QTimer::timeout, [&] { pico = std::max(pico, rssKb() - antes); });
        amostra.start(20);
        const qint64 n = esperar(lerContando(arquivo));
        amostra.stop();
        benchmark::DoNotOptimize(n);
    }
    estado.SetBytesProcessed(estado.iterations() * (1LL << 30));
    estado.counters["pico_rss_mais_MiB"] = double(pico) / 1024;
}
BENCHMARK(lerUmGiB)->Unit(benchmark::kMillisecond)->Iterations(2);

// QCoro tasks start when called, not when awaited, so the first loop puts all 100 reads under way
// before the second waits for one. With i % 10, each of the ten files is asked for ten times.
QCoro::Task<int> cemDeUmaVez(ClienteDePasta& cliente, QString raiz) {
    std::vector<QCoro::Task<QByteArray>> tarefas;
    for (int i = 0; i < 100; ++i)
        tarefas.push_back(cliente.lerBytes(raiz + u"/f%1.txt"_s.arg(i % 10)));
    int total = 0;
    // Awaiting in order does not serialize the reads: the later ones go on meanwhile. If all
    // succeed the total is 100 x 4096 = 409,600 bytes.
    for (auto& t : tarefas)
        total += int((co_await std::move(t)).size());
    co_return total;
}

void cemPedidos(benchmark::State& estado) {
    Compartilhamento c;
    for (int i = 0; i < 10; ++i) {
        QFile f(c.raiz + u"/f%1.txt"_s.arg(i));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(4096, 'a'));
    }
    for (auto _ : estado)
        benchmark::DoNotOptimize(esperar(cemDeUmaVez(*c.cliente, c.raiz)));
    estado.SetItemsProcessed(estado.iterations() * 100);
}
BENCHMARK(cemPedidos)->Unit(benchmark::kMillisecond);

// The longest the event loop went without turning while a search walked 100,000 files.
void buscaEmCemMil(benchmark::State& estado) {
    // The 100 x 1000 files are empty and the searched text is in none of their names, so no match
    // can cut the walk short.
    Compartilhamento c;
    for (int p = 0; p < 100; ++p) {
        const QString pasta = c.raiz + u"/p%1"_s.arg(p);
        QDir().mkpath(pasta);
        for (int a = 0; a < 1000; ++a) {
            QFile f(pasta + u"/a%1.txt"_s.arg(a));
            f.open(QIODevice::WriteOnly);
        }
    }
    double maiorParada = 0;
    for (auto _ : estado) {
        QElapsedTimer ultimo;
        // Started before the search is called, so time the call itself holds this thread counts
        // towards the first gap.
        ultimo.start();
        QTimer pulso;
        // Each tick measures the time since the previous one. An idle loop gives about 1 ms, the
        // timer's own interval; a thread held for 40 ms shows up as a gap of at least that.
        QObject::connect(&pulso, &QTimer::timeout, [&] {
            maiorParada = std::max(maiorParada, double(ultimo.nsecsElapsed()) / 1e6);
            ultimo.restart();
        });
        pulso.start(1);
        benchmark::DoNotOptimize(esperar(c.cliente->buscar(c.raiz, u"nao-existe-nada"_s)));
        pulso.stop();
    }
    estado.counters["maior_parada_ms"] = maiorParada;
}
BENCHMARK(buscaEmCemMil)->Unit(benchmark::kMillisecond)->Iterations(3);

// The remote mention map over a real sshd on loopback: 30 folders of 10 small source files.
void mapaPorSsh(benchmark::State& estado) {
    if (!QFileInfo(u"/usr/sbin/sshd"_s).isExecutable()) {
        estado.SkipWithError("no /usr/sbin/sshd");
        return;
    }
    partes_da_raiz::refazerChavesConhecidas();
    apoio::SshdLocal sshd;
    if (!sshd.iniciar()) {
        estado.SkipWithError("sshd did not start");
        return;
    }
    QTemporaryDir pasta;
    const QString raiz = QFileInfo(pasta.path()).canonicalFilePath();
    // Writes 30 x 10 = 300 files, the figure to compare the `arquivos` counter with.
    for (int p = 0; p < 30; ++p)
        for (int a = 0; a < 10; ++a) {
            const QString c = raiz + u"/p%1/a%2.py"_s.arg(p).arg(a);
            QDir().mkpath(QFileInfo(c).path());
            QFile f(c);
            f.open(QIODevice::WriteOnly);
            f.write("class Coisa:\n    def fazer(self):\n        return 1\n");
        }
    esperar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
    const QString conversa = u"bench-mapa"_s;
    // The conversation id ties the steps together: the terminal connected under it is the one
    // discarded at the end, and `mapear` receives the same id.
    auto terminal = servicos::terminais().de(conversa);
    esperar(terminal->conectar(Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()}));
    Projeto p;
    p.nome = u"remoto"_s;
    p.onde = u"ssh"_s;
    p.host = u"127.0.0.1"_s;
    p.usuario = sshd.usuario();
    p.porta = sshd.porta();
    p.caminho = raiz;
    double arquivos = 0;
    for (auto _ : estado) {
        // Forgetting the maps makes every iteration build one; the map left by the last iteration
        // serves the cache hits timed below.
        MencoesDoProjeto::esquecerMapasParaTeste();
        const std::optional<MapaDoProjeto> m =
            esperar(MencoesDoProjeto::mapear(servicos::mencoes(), p, conversa));
        // -1 tells "no map" apart from a map with 0 files. Only the last iteration's value is
        // reported.
        arquivos = m ? double(m->arquivos.size()) : -1;
    }
    estado.counters["arquivos"] = arquivos;
    // Timed by hand outside the loop, so hits do not enter the build time. 5,000,000 ns for the
    // 1000 calls would be 5000 us in total, reported as 5 us each.
    QElapsedTimer acerto;
    acerto.start();
    for (int i = 0; i < 1000; ++i)
        benchmark::DoNotOptimize(esperar(MencoesDoProjeto::mapear(servicos::mencoes(), p, conversa)));
    estado.counters["acerto_do_cache_us"] = double(acerto.nsecsElapsed()) / 1e3 / 1000;
    // The terminal is let go while its sshd still runs.
    esperar(servicos::terminais().descartar(conversa));
    sshd.parar();
}
BENCHMARK(mapaPorSsh)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    AplicacaoDeBench app(argc, argv);
    QTemporaryDir casa;
    // Both variables must be set before the store is initialised, so that paths derived from them
    // fall inside the temporary home.
    qputenv("HOME", casa.path().toUtf8());
    qputenv("XDG_DATA_HOME", (casa.path() + u"/dados"_s).toUtf8());
    esperar(servicos::store().init());
    esperar(servicos::store().setContaLocal(u"eu"_s));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
