// The history of a turn with many attachments: 50 images and 10 PDFs spread over 10
// prompts, sent to a model that sees images on the house engine (two PDFs travel whole).
// Measured: the time to build the history, the bytes it hands the transport, and the
// longest the interface thread went without turning its event loop (files are read and
// encoded on workers).

#include "apoio/banco_de_teste.h"
#include "apoio/cofre_na_memoria.h"
#include "apoio/store_de_teste.h"
#include "core/app_state/app_state.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/servicos.h"
#include "core/portas/transport_tipos.h"
#include "core/registros/ids.h"
#include "data/db.h"
#include "data/store.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

// The wait turns an event loop on this thread, which is what lets the 1 ms timer of the benchmark
// tick while the history is built.
template <typename T> T esperar(QCoro::Task<T>&& t) {
    return QCoro::waitFor(std::move(t));
}

// The file is filler of the exact size asked for, closed when `f` goes out of scope and so fully
// written before the caller uses the path.
QString gravar(const QString& pasta, const QString& nome, qsizetype tamanho) {
    const QString caminho = QDir(pasta).filePath(nome);
    QFile f(caminho);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(tamanho, 'x'));
    return caminho;
}

void BM_HistoricoComAnexos(benchmark::State& estado) {
    QTemporaryDir pasta;
    QList<Message> mensagens;
    for (int i = 0; i < 10; ++i) {
        QList<ContentPart> partes{ContentPart::text(QStringLiteral("veja estes arquivos"))};
        for (int j = 0; j < 5; ++j)
            partes << ContentPart::image(
                QStringLiteral("image/jpeg"),
                gravar(pasta.path(), QStringLiteral("img%1-%2.jpg").arg(i).arg(j), estado.range(0)));
        ContentPart::Campos doc;
        doc.type = QStringLiteral("doc");
        doc.path = gravar(pasta.path(), QStringLiteral("doc%1.pdf").arg(i), estado.range(1));
        gravar(pasta.path(), QStringLiteral("doc%1.pdf.txt").arg(i), 20'000);
        doc.mime = QStringLiteral("application/pdf");
        doc.nome = QStringLiteral("doc%1.pdf").arg(i);
        doc.tamanho = estado.range(1);
        doc.lido = true;
        partes << ContentPart(doc);
        // Prompts take the even times and replies the odd ones, which keeps the turns in order:
        // prompt 3 is at 6 and its reply at 7.
        Message m(app_state::newId(), QStringLiteral("c"), QStringLiteral("user"), partes, i * 2, i * 2);
        mensagens << m;
        mensagens << Message(app_state::newId(), QStringLiteral("c"), QStringLiteral("assistant"),
                             {ContentPart::text(QStringLiteral("ok"))}, i * 2 + 1, i * 2 + 1);
    }
    // Takes the profile main registered; `first` needs a list that is not empty, so that
    // registration has to come before the benchmarks run.
    ProviderProfile perfil = AppState::instance().provedores().provedores().first();
    const qint64 agora = app_state::nowMs();
    const Conversation c(QStringLiteral("c"), QStringLiteral("Anexos"), perfil.id, QString(), agora, agora,
                         QString());

    double bytes = 0;
    qint64 maiorParadaMs = 0;
    for (auto _ : estado) {
        // A 1 ms tick: a late tick is a stall of the interface thread.
        QElapsedTimer ultimo;
        ultimo.start();
        qint64 maior = 0;
        QTimer tique;
        // `restart` returns the time since the previous tick and starts over. Ticks normally come
        // about 1 ms apart; if the thread is held for 40 ms, the next one reads about 40, and the
        // largest is kept.
        QObject::connect(&tique, &QTimer::timeout, [&] { maior = std::max(maior, ultimo.restart()); });
        tique.start(1);
        const QList<OutMessage> h =
            esperar(AppState::instance().motor().montarContexto(perfil, c, mensagens));
        tique.stop();
        maiorParadaMs = std::max(maiorParadaMs, maior);
        // Starts over in each round, so the counter gives the size of one history and not the sum
        // of the three.
        bytes = 0;
        for (const OutMessage& o : h) {
            // Text counts two bytes per UTF-16 unit, so 1,000 characters add 2,000, while the
            // encoded attachments below count one byte per element of their `b64`.
            bytes += o.content.size() * 2;
            for (const ImagemB64& i : o.imagens)
                bytes += i.b64.size();
            for (const DocumentoB64& d : o.documentos)
                bytes += d.b64.size();
        }
    }
    estado.counters["corpo_mb"] = bytes / 1e6;
    estado.counters["maior_parada_ms"] = double(maiorParadaMs);
}
// The arguments are the bytes of each image and of each PDF. The first pair puts 10 MB of
// attachments on disk (50 × 100,000 plus 10 × 500,000), the second 90 MB.
BENCHMARK(BM_HistoricoComAnexos)
    ->Args({100'000, 500'000})
    ->Args({1'000'000, 4'000'000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir pasta;
    // Must come before the store and the database are set up, so that whatever looks for the home
    // folder finds the temporary one.
    qputenv("HOME", pasta.path().toUtf8());
    apoio::reiniciarStore(std::make_unique<apoio::CofreNaMemoria>());
    apoio::reiniciarBanco({pasta.path(), 5000});
    esperar(servicos::store().init());
    ProviderProfile perfil;
    perfil.id = QStringLiteral("p1");
    perfil.name = QStringLiteral("p1");
    perfil.baseUrl = QStringLiteral("http://127.0.0.1:9/v1");
    perfil.model = QStringLiteral("vandrel");
    perfil.zuSync = true;
    AppState::instance().provedores().definirProvedores({perfil});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The database is reset while its folder still exists; `pasta` removes the folder when main
    // returns.
    apoio::reiniciarBanco();
    return 0;
}
