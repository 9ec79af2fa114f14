// SSH on the interface thread: 50 file reads of 1 MiB each, all started at once over one
// connection's file channel to a real sshd on loopback (throughput, how long starting them
// held the interface thread, and the longest stall of the event loop while they run); and a
// burst of 200 command events into the connection log, each of which rewrites the account's
// whole log in the settings store (time held on the calling thread, time until the last
// write ended, writes made and whether they ended in the order they were asked for).

#include "apoio/conta_de_sync_de_teste.h"
#include "core/app_state/servicos.h"
#include "core/ssh/canal_sftp.h"
#include "core/ssh/diario_conexoes.h"
#include "data/store.h"
#include "medir_bloqueio.h"
#include "projeto_de_bench.h"
#include "servidor_ssh_de_bench.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

template <typename T> T esperar(QCoro::Task<T>&& t) {
    return QCoro::waitFor(std::move(t));
}

constexpr int kLeituras = 50;
constexpr qint64 kTamanho = 1'048'576;

// The loopback server with 50 files of 1 MiB of random bytes in its folder.
struct LeiturasDoBench {
    QStringList arquivos;
    QString erro;
};

const LeiturasDoBench& leiturasDoBench() {
    static const LeiturasDoBench l = [] {
        LeiturasDoBench r;
        ServidorSshDoBench& s = servidorSshDoBench();
        r.erro = s.erro;
        if (!r.erro.isEmpty()) return r;
        for (int i = 0; i < kLeituras; ++i) {
            QByteArray bytes(kTamanho, Qt::Uninitialized);
            for (qint64 j = 0; j < kTamanho; j += 4)
                *reinterpret_cast<quint32*>(bytes.data() + j) = QRandomGenerator::global()->generate();
            const QString caminho = s.projeto.caminho + u"/f%1.bin"_s.arg(i);
            QFile f(caminho);
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
            r.arquivos << caminho;
        }
        return r;
    }();
    return l;
}

// 50 reads of 1 MiB started together on one connection, awaited together.
void BM_SftpCinquentaLeiturasDe1MiB(benchmark::State& estado) {
    const LeiturasDoBench& l = leiturasDoBench();
    if (!l.erro.isEmpty()) {
        estado.SkipWithError(l.erro.toStdString().c_str());
        return;
    }
    const std::shared_ptr<ClienteSsh> cliente = servidorSshDoBench().terminal->clienteSsh();
    BloqueioDaTarefa maior;
    qint64 lidos = 0;
    double segundos = 0;
    for (auto _ : estado) {
        qint64 bytes = 0;
        auto uma = [&bytes, cliente](QString caminho) -> QCoro::Task<> {
            const std::optional<QByteArray> r = co_await canal_sftp::ler(cliente, caminho, kTamanho);
            bytes += r ? r->size() : 0;
        };
        auto todas = [&]() -> QCoro::Task<> {
            std::vector<QCoro::Task<>> tarefas;
            tarefas.reserve(kLeituras);
            for (const QString& caminho : std::as_const(l.arquivos))
                tarefas.push_back(uma(caminho));
            for (QCoro::Task<>& t : tarefas)
                co_await std::move(t);
        };
        QElapsedTimer t;
        t.start();
        const BloqueioDaTarefa b = rodarMedindoBloqueio(todas);
        segundos += t.nsecsElapsed() / 1e9;
        maior.chamadaMs = std::max(maior.chamadaMs, b.chamadaMs);
        maior.paradaMs = std::max(maior.paradaMs, b.paradaMs);
        lidos += bytes;
        if (bytes != kLeituras * kTamanho) estado.SkipWithError("a read came back short");
    }
    estado.counters["MiB_por_s"] = benchmark::Counter(double(lidos) / 1'048'576.0 / std::max(segundos, 1e-9));
    // The 50 reads' start, up to the return of the last; then the longest turn of the event
    // loop until the last read ended.
    estado.counters["inicio_ms"] = maior.chamadaMs;
    estado.counters["maior_parada_ms"] = maior.paradaMs;
}
BENCHMARK(BM_SftpCinquentaLeiturasDe1MiB)->Unit(benchmark::kMillisecond)->Iterations(5);

// 200 command events of one destination in a burst, on a log already holding 800 records
// of other destinations (a write takes the whole log as it is when its turn comes, so a
// burst costs a write or two, not one per event).
void BM_DiarioRajadaDe200Comandos(benchmark::State& estado) {
    // A log of the bench's own, on the settings store of the moment, new at each pass.
    struct LojaDoDiario final : AnfitriaoDoSsh {
        Store& store() override { return servicos::store(); }
    } loja;
    std::optional<DiarioDeConexoes> atual;
    // The signed-in account the log is kept for, while the burst runs.
    const apoio::ContaDeSyncDeTeste porta{u"conta-do-bench"_s};
    int escritas = 0;
    qsizetype ultimoTamanho = -1;
    bool emOrdem = true;
    bool medindo = false;
    const auto escritor = [&](QString conta, QString texto) -> QCoro::Task<bool> {
        // During the burst no write carries fewer records than the one before it.
        if (medindo) {
            ++escritas;
            const qsizetype tamanho = texto.count(u"\"evento\""_s);
            if (ultimoTamanho >= 0 && tamanho < ultimoTamanho) emOrdem = false;
            ultimoTamanho = tamanho;
        }
        co_return co_await servicos::store().gravarDiarioConexoes(std::move(conta), std::move(texto));
    };
    double seguradoMs = 0, totalMs = 0;
    for (auto _ : estado) {
        estado.PauseTiming();
        DiarioDeConexoes& diario = atual.emplace(loja);
        diario.escritor = escritor;
        esperar(servicos::store().gravarDiarioConexoes(u"conta-do-bench"_s, u"[]"_s));
        for (int i = 0; i < 800; ++i) {
            RegistroDeConexao r;
            r.destino = u"ssh:ana@outro%1:22"_s.arg(i % 4);
            r.evento = EventoDeConexao::conectou;
            r.em = QDateTime::currentDateTime();
            diario.anotar(std::move(r), u"conta-do-bench"_s);
        }
        esperar(diario.gravacoesFeitas());
        escritas = 0;
        ultimoTamanho = -1;
        medindo = true;
        estado.ResumeTiming();
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 200; ++i) {
            RegistroDeConexao r;
            r.destino = u"ssh:ana@servidor:22"_s;
            r.evento = EventoDeConexao::comando;
            r.em = QDateTime::currentDateTime();
            r.duracao = i;
            r.codigo = 0;
            diario.anotar(std::move(r), u"conta-do-bench"_s);
        }
        seguradoMs += t.nsecsElapsed() / 1e6;
        esperar(diario.gravacoesFeitas());
        totalMs += t.nsecsElapsed() / 1e6;
        medindo = false;
        if (diario.registros(u"ssh:ana@servidor:22"_s, 200).size() != 200)
            estado.SkipWithError("events were lost");
    }
    const double n = double(estado.iterations());
    estado.counters["segurado_ms"] = seguradoMs / n;
    estado.counters["ate_a_ultima_escrita_ms"] = totalMs / n;
    estado.counters["escritas"] = escritas;
    estado.counters["em_ordem"] = emOrdem ? 1 : 0;
}
BENCHMARK(BM_DiarioRajadaDe200Comandos)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    return rodarNumaCasaTemporaria(
        argc, argv,
        [] {
            esperar(servicos::store().init());
            esperar(servicos::store().setContaLocal(u"eu"_s));
        },
        [] { encerrarServidorSshDoBench(); });
}
