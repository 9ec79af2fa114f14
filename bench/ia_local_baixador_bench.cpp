// Model downloads run on the interface thread: a resumed file is re-hashed from its partial
// copy in chunks between which the event loop turns, and a body is streamed to disk and
// hashed in the same pass. For both: the time it takes (throughput), and the longest the loop
// waits between two turns meanwhile (what the person would feel as a stall); for a transfer
// from a loopback HTTPS server also the notices per second and how long a pause takes to stop it.

#include "apoio/retransmissor_tls.h"
#include "core/rede/servidor_http.h"
#include "ia_local/baixador.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

void BM_RecalculoDaParte(benchmark::State& estado) {
    const qint64 mib = estado.range(0);
    QTemporaryDir pasta;
    const QString base = pasta.filePath(QStringLiteral("modelos"));
    QDir().mkpath(base + QStringLiteral("/o/r"));
    {
        QFile f(base + QStringLiteral("/o/r/f.gguf.part"));
        f.open(QIODevice::WriteOnly);
        const QByteArray bloco(1 << 20, 'x');
        for (qint64 i = 0; i < mib; ++i)
            f.write(bloco);
    }
    ModeloParaBaixar m;
    m.id = QStringLiteral("r");
    m.repo = QStringLiteral("o/r");
    // One byte more than is there: after the re-hash the request goes out, to a closed port.
    m.arquivos = {{QStringLiteral("f.gguf"), mib * (1 << 20) + 1, QString(64, QLatin1Char('0'))}};
    double maiorTravada = 0;
    for (auto _ : estado) {
        Baixador b([](const QString&) { return std::nullopt; },
                   [](const QString&, const QString&) { return QStringLiteral("https://127.0.0.1:1/f.gguf"); });
        QElapsedTimer relogio;
        relogio.start();
        qint64 ultimo = 0;
        QTimer batida;
        QObject::connect(&batida, &QTimer::timeout, [&] {
            const qint64 agora = relogio.nsecsElapsed();
            maiorTravada = std::max(maiorTravada, double(agora - ultimo) / 1e6);
            ultimo = agora;
        });
        batida.start(1);
        b.baixar(m, base);
        QEventLoop laco;
        QTimer vigia;
        QObject::connect(&vigia, &QTimer::timeout, &laco, [&] {
            if (!b.processando()) laco.quit();
        });
        vigia.start(5);
        laco.exec();
    }
    estado.SetBytesProcessed(estado.iterations() * mib * (1 << 20));
    estado.counters["maiorTravadaMs"] = maiorTravada;
}

// Every https request goes to the loopback TLS stand-in, checked against its authority.
class ClienteDoBench final : public QNetworkAccessManager {
public:
    explicit ClienteDoBench(quint16 porta) : _porta(porta) {}

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& pedido, QIODevice* dados) override {
        QNetworkRequest r = pedido;
        QUrl u = r.url();
        u.setHost(QStringLiteral("127.0.0.1"));
        u.setPort(_porta);
        r.setUrl(u);
        r.setPeerVerifyName(QString::fromLatin1(apoio::RetransmissorTls::host));
        r.setSslConfiguration(raizes_tls::contextoTlsIaLocal());
        return QNetworkAccessManager::createRequest(op, r, dados);
    }

private:
    quint16 _porta;
};

constexpr qint64 kPedacoDoServidor = 1 << 20;

// A body of `tamanho` bytes sent as fast as the connection takes it.
void servir(servidor_http::RespostaDoServidorHttp* r, qint64 tamanho) {
    static const QByteArray pedaco(kPedacoDoServidor, 'b');
    r->iniciarCorpo(200, tamanho);
    auto enviado = std::make_shared<qint64>(0);
    QPointer<servidor_http::RespostaDoServidorHttp> rr(r);
    auto encher = [rr, enviado, tamanho] {
        while (rr && *enviado < tamanho && rr->pendentes() < 4 * kPedacoDoServidor) {
            const qint64 n = std::min<qint64>(kPedacoDoServidor, tamanho - *enviado);
            rr->escrever(n == kPedacoDoServidor ? pedaco : pedaco.left(n));
            *enviado += n;
        }
        if (rr && *enviado >= tamanho) rr->terminar();
    };
    QObject::connect(r, &servidor_http::RespostaDoServidorHttp::enviou, r, encher);
    encher();
}

QString digestDe(qint64 tamanho) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    const QByteArray pedaco(kPedacoDoServidor, 'b');
    for (qint64 feito = 0; feito < tamanho; feito += kPedacoDoServidor)
        h.addData(QByteArrayView(pedaco).first(std::min<qint64>(kPedacoDoServidor, tamanho - feito)));
    return QString::fromLatin1(h.result().toHex());
}

// The server and its TLS relay run on a thread of their own, so what the loop measures is
// the downloader's work, not the stand-in's encryption of the same bytes.
struct Cenario {
    QThread hilo;
    QObject* contexto = nullptr;
    servidor_http::ServidorHttp* http = nullptr;
    apoio::RetransmissorTls* tls = nullptr;
    qint64 tamanho;
    explicit Cenario(qint64 t) : tamanho(t) {
        hilo.start();
        contexto = new QObject;
        contexto->moveToThread(&hilo);
        quint16 porta = 0;
        QMetaObject::invokeMethod(
            contexto,
            [this, &porta] {
                http = new servidor_http::ServidorHttp;
                http->rotaPadrao([this](const servidor_http::PedidoAoServidorHttp&,
                                        servidor_http::RespostaDoServidorHttp* r) { servir(r, tamanho); });
                http->ouvir();
                tls = new apoio::RetransmissorTls(http->porta());
                porta = tls->porta();
            },
            Qt::BlockingQueuedConnection);
        raizes_tls::raizesExtras() = {apoio::RetransmissorTls::certificado()};
        raizes_tls::fabricaIaLocal() = [porta] {
            return std::unique_ptr<QNetworkAccessManager>(new ClienteDoBench(porta));
        };
    }
    ~Cenario() {
        QMetaObject::invokeMethod(
            contexto,
            [this] {
                delete tls;
                delete http;
                delete contexto;
            },
            Qt::BlockingQueuedConnection);
        hilo.quit();
        hilo.wait();
    }
};

void BM_TransferenciaPorHttps(benchmark::State& estado) {
    const qint64 tamanho = estado.range(0) << 20;
    Cenario c(tamanho);
    ModeloParaBaixar m;
    m.id = QStringLiteral("r");
    m.repo = QStringLiteral("o/r");
    m.arquivos = {{QStringLiteral("f.gguf"), tamanho, digestDe(tamanho)}};
    double maiorTravada = 0, avisosPorSegundo = 0, ondeMiB = 0;
    for (auto _ : estado) {
        // LUMORA_BENCH_PASTA puts the models elsewhere (a memory file system tells the disk's
        // share of the waits from the downloader's own).
        QTemporaryDir pasta(qEnvironmentVariableIsEmpty("LUMORA_BENCH_PASTA")
                                ? QDir::tempPath() + QStringLiteral("/bench-XXXXXX")
                                : qEnvironmentVariable("LUMORA_BENCH_PASTA") +
                                      QStringLiteral("/bench-XXXXXX"));
        Baixador b([](const QString&) { return std::nullopt; },
                   [](const QString&, const QString&) {
                       return QStringLiteral("https://imagens.lumora.teste/f.gguf");
                   });
        int avisos = 0;
        QObject::connect(&b, &Baixador::mudou, [&] { ++avisos; });
        QObject::connect(&b, &Baixador::progresso, [&] { ++avisos; });
        QElapsedTimer relogio;
        relogio.start();
        qint64 ultimo = 0;
        QTimer batida;
        DownloadPtr d;
        QObject::connect(&batida, &QTimer::timeout, [&] {
            const qint64 agora = relogio.nsecsElapsed();
            const double travada = double(agora - ultimo) / 1e6;
            if (travada > maiorTravada) {
                maiorTravada = travada;
                // Where in the transfer the longest wait ended.
                ondeMiB = d ? double(d->baixados) / (1 << 20) : -1;
            }
            ultimo = agora;
        });
        batida.start(1);
        d = b.baixar(m, pasta.path());
        QEventLoop laco;
        QTimer vigia;
        QObject::connect(&vigia, &QTimer::timeout, &laco, [&] {
            if (!b.processando()) laco.quit();
        });
        vigia.start(5);
        laco.exec();
        if (d->estado != EstadoDoDownload::concluido) estado.SkipWithError(d->erro.toStdString().c_str());
        avisosPorSegundo = std::max(avisosPorSegundo, avisos * 1e9 / double(relogio.nsecsElapsed()));
    }
    estado.SetBytesProcessed(estado.iterations() * tamanho);
    estado.counters["maiorTravadaMs"] = maiorTravada;
    estado.counters["avisosPorSegundo"] = avisosPorSegundo;
    estado.counters["travadaEmMiB"] = ondeMiB;
}

// From the pause request to the queue standing still, with the body still streaming.
void BM_LatenciaDaPausa(benchmark::State& estado) {
    const qint64 tamanho = qint64(2048) << 20;
    Cenario c(tamanho);
    ModeloParaBaixar m;
    m.id = QStringLiteral("r");
    m.repo = QStringLiteral("o/r");
    m.arquivos = {{QStringLiteral("f.gguf"), tamanho, QString(64, QLatin1Char('0'))}};
    double maiorMs = 0;
    for (auto _ : estado) {
        QTemporaryDir pasta;
        Baixador b([](const QString&) { return std::nullopt; },
                   [](const QString&, const QString&) {
                       return QStringLiteral("https://imagens.lumora.teste/f.gguf");
                   });
        const DownloadPtr d = b.baixar(m, pasta.path());
        QEventLoop laco;
        QElapsedTimer relogio;
        QTimer vigia;
        bool pediu = false;
        QObject::connect(&vigia, &QTimer::timeout, &laco, [&] {
            if (!pediu && d->baixados >= (qint64(64) << 20)) {
                pediu = true;
                relogio.start();
                b.pausar(QStringLiteral("r"));
            }
            if (pediu && !b.processando()) laco.quit();
        });
        vigia.start(1);
        laco.exec();
        maiorMs = std::max(maiorMs, double(relogio.nsecsElapsed()) / 1e6);
        estado.SetIterationTime(double(relogio.nsecsElapsed()) / 1e9);
    }
    estado.counters["maiorLatenciaMs"] = maiorMs;
}

BENCHMARK(BM_TransferenciaPorHttps)->Arg(512)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LatenciaDaPausa)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RecalculoDaParte)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
