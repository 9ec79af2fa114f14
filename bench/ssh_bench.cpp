// SSH on the interface thread: 50 file reads of 1 MiB each, all started at once over one
// connection's file channel to a real sshd on loopback (throughput and the longest stall
// of the event loop while they run); and a burst of 200 command events into the connection
// log, each of which rewrites the account's whole log in the settings store (time held on
// the calling thread, time until the last write ended, writes made and whether they ended
// in the order they were asked for).

#include "apoio/sshd_local.h"
#include "core/terminal/canal_sftp.h"
#include "core/terminal/diario_conexoes.h"
#include "core/terminal/terminal.h"
#include "data/store.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

template <typename T> T esperar(QCoro::Task<T>&& t) {
    return QCoro::waitFor(std::move(t));
}

// The longest gap between two turns of the event loop while `feito()` does not hold.
double maiorParadaMs(const std::function<bool()>& feito) {
    QElapsedTimer relogio;
    relogio.start();
    qint64 ultimo = relogio.nsecsElapsed();
    double maior = 0;
    QTimer batida;
    batida.setInterval(0);
    QObject::connect(&batida, &QTimer::timeout, [&] {
        const qint64 agora = relogio.nsecsElapsed();
        maior = std::max(maior, double(agora - ultimo) / 1e6);
        ultimo = agora;
    });
    batida.start();
    while (!feito())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return maior;
}

struct ServidorDoBench {
    apoio::SshdLocal sshd;
    QTemporaryDir pasta;
    std::shared_ptr<Terminal> terminal;
    QStringList arquivos;
    QString erro;
};
std::unique_ptr<ServidorDoBench> servidor;

constexpr int kLeituras = 50;
constexpr qint64 kTamanho = 1'048'576;

ServidorDoBench& servidorDoBench() {
    if (servidor) return *servidor;
    servidor = std::make_unique<ServidorDoBench>();
    ServidorDoBench& s = *servidor;
    if (!QFileInfo(u"/usr/sbin/sshd"_s).isExecutable()) {
        s.erro = u"/usr/sbin/sshd is not installed (Debian package openssh-server)"_s;
        return s;
    }
    if (!s.sshd.iniciar()) {
        s.erro = u"sshd did not start; its log is "_s + s.sshd.registro();
        return s;
    }
    for (int i = 0; i < kLeituras; ++i) {
        QByteArray bytes(kTamanho, Qt::Uninitialized);
        for (qint64 j = 0; j < kTamanho; j += 4)
            *reinterpret_cast<quint32*>(bytes.data() + j) = QRandomGenerator::global()->generate();
        const QString caminho = s.pasta.filePath(u"f%1.bin"_s.arg(i));
        QFile f(caminho);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        s.arquivos << QFileInfo(caminho).canonicalFilePath();
    }
    s.terminal = Terminais::instance().de(u"bench"_s);
    OpcoesDeConexao opcoes;
    opcoes.perguntarIdentidade = false;
    esperar(s.terminal->conectar(Servidor{u"127.0.0.1"_s, s.sshd.usuario(), s.sshd.porta(), s.sshd.chaveAutorizada()},
                                 opcoes));
    if (!s.terminal->conectado()) s.erro = u"the terminal did not connect"_s;
    return s;
}

// 50 reads of 1 MiB started together on one connection, awaited together.
void BM_SftpCinquentaLeiturasDe1MiB(benchmark::State& estado) {
    ServidorDoBench& s = servidorDoBench();
    if (!s.erro.isEmpty()) {
        estado.SkipWithError(s.erro.toStdString().c_str());
        return;
    }
    double parada = 0;
    qint64 lidos = 0;
    double segundos = 0;
    for (auto _ : estado) {
        int prontas = 0;
        qint64 bytes = 0;
        auto uma = [&](QString caminho) -> QCoro::Task<> {
            const std::optional<QByteArray> r = co_await canal_sftp::ler(s.terminal->clienteSsh(), caminho, -1);
            bytes += r ? r->size() : 0;
            ++prontas;
        };
        QElapsedTimer t;
        t.start();
        std::vector<QCoro::Task<>> tarefas;
        tarefas.reserve(kLeituras);
        for (const QString& caminho : std::as_const(s.arquivos))
            tarefas.push_back(uma(caminho));
        parada = std::max(parada, maiorParadaMs([&] { return prontas == kLeituras; }));
        segundos += t.nsecsElapsed() / 1e9;
        lidos += bytes;
        if (bytes != kLeituras * kTamanho) estado.SkipWithError("a read came back short");
    }
    estado.counters["MiB_por_s"] = benchmark::Counter(double(lidos) / 1'048'576.0 / std::max(segundos, 1e-9));
    estado.counters["maior_parada_ms"] = parada;
}
BENCHMARK(BM_SftpCinquentaLeiturasDe1MiB)->Unit(benchmark::kMillisecond)->Iterations(5);

// 200 command events of one destination in a burst, on a log already holding 800 records
// of other destinations (the whole log is written again for each event).
void BM_DiarioRajadaDe200Comandos(benchmark::State& estado) {
    DiarioDeConexoes& diario = DiarioDeConexoes::instance();
    diario.fonteDaConta = [] { return std::optional<QString>(u"conta-do-bench"_s); };
    int escritas = 0;
    qsizetype ultimoTamanho = -1;
    bool emOrdem = true;
    bool medindo = false;
    diario.escritor = [&](QString conta, QString texto) -> QCoro::Task<bool> {
        // During the burst each write carries one record more than the one asked for before it.
        if (medindo) {
            ++escritas;
            const qsizetype tamanho = texto.count(u"\"evento\""_s);
            if (ultimoTamanho >= 0 && tamanho != ultimoTamanho + 1) emOrdem = false;
            ultimoTamanho = tamanho;
        }
        co_return co_await Store::instance().gravarDiarioConexoes(std::move(conta), std::move(texto));
    };
    double seguradoMs = 0, totalMs = 0;
    for (auto _ : estado) {
        estado.PauseTiming();
        diario.reiniciarParaTeste();
        esperar(Store::instance().gravarDiarioConexoes(u"conta-do-bench"_s, u"[]"_s));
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
        if (diario.registros(u"ssh:ana@servidor:22"_s, 200).size() != 200) estado.SkipWithError("events were lost");
    }
    const double n = double(estado.iterations());
    estado.counters["segurado_ms"] = seguradoMs / n;
    estado.counters["ate_a_ultima_escrita_ms"] = totalMs / n;
    estado.counters["escritas"] = escritas;
    estado.counters["em_ordem"] = emOrdem ? 1 : 0;
    diario.escritor = [](QString conta, QString texto) {
        return Store::instance().gravarDiarioConexoes(std::move(conta), std::move(texto));
    };
}
BENCHMARK(BM_DiarioRajadaDe200Comandos)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir casa;
    qputenv("HOME", casa.path().toUtf8());
    qputenv("XDG_DATA_HOME", (casa.path() + u"/.local/share"_s).toUtf8());
    esperar(Store::instance().init());
    esperar(Store::instance().setContaLocal(u"eu"_s));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    esperar(Terminais::instance().fecharTodos());
    servidor.reset();
    return 0;
}
