// The attachments catalogue's largest file (5,242,880 bytes) on its way to the account server.
// BM_LerECodificar: the chosen file read within the ceiling and encoded as standard Base64, as
// the settings page does off the interface thread.
// BM_CorpoDoAnexo: the request body made from the encoded text (off the interface thread too).
// BM_SerializarCorpo: that body serialised, as the messaging client does on a worker thread
// before the request leaves.
//   bytes_no_corpo  the size of the serialised body (about 4/3 of the file)
// BM_PedidoComOCorpo: the whole request through the messaging client against the account
// stand-in behind a signed-in session: the longest the interface thread went without turning
// while it ran (the stand-in, in the same thread, reads the body too). Target: a frame, 16 ms.

#include "caixa_de_bench.h"
#include "medir_bloqueio.h"

#include "core/base/json.h"
#include "core/nucleo/cerca.h"
#include "mensagens/mensagens_api.h"

#include <QApplication>
#include <QStandardPaths>

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr qint64 kTamanho = 5'242'880;

QString arquivoDeTeste(QTemporaryDir& pasta) {
    const QString caminho = pasta.filePath(QStringLiteral("anexo.bin"));
    QFile f(caminho);
    f.open(QIODevice::WriteOnly);
    QByteArray bytes(kTamanho, '\0');
    for (qint64 i = 0; i < kTamanho; ++i)
        bytes[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    f.write(bytes);
    return caminho;
}

void BM_LerECodificar(benchmark::State& estado) {
    QTemporaryDir pasta;
    const QString caminho = arquivoDeTeste(pasta);
    for (auto _ : estado) {
        const QByteArray bytes = nucleo::lerArquivoEscolhido(caminho, kTamanho);
        QString base64 = QString::fromLatin1(bytes.toBase64());
        benchmark::DoNotOptimize(base64);
    }
    estado.SetBytesProcessed(estado.iterations() * kTamanho);
}
BENCHMARK(BM_LerECodificar)->Unit(benchmark::kMillisecond);

Json corpo(const QString& base64) {
    return Json{{"nome", "anexo.bin"},
                {"tipo", "application/octet-stream"},
                {"dados", json::js(base64)},
                {"uso", "resposta_pronta"}};
}

void BM_CorpoDoAnexo(benchmark::State& estado) {
    QTemporaryDir pasta;
    const QString base64 =
        QString::fromLatin1(nucleo::lerArquivoEscolhido(arquivoDeTeste(pasta), kTamanho).toBase64());
    for (auto _ : estado) {
        Json c = corpo(base64);
        benchmark::DoNotOptimize(c);
    }
}
BENCHMARK(BM_CorpoDoAnexo)->Unit(benchmark::kMillisecond);

void BM_SerializarCorpo(benchmark::State& estado) {
    QTemporaryDir pasta;
    const Json c =
        corpo(QString::fromLatin1(nucleo::lerArquivoEscolhido(arquivoDeTeste(pasta), kTamanho).toBase64()));
    qint64 tamanho = 0;
    for (auto _ : estado) {
        const QByteArray texto = json::bytes(c);
        tamanho = texto.size();
        benchmark::DoNotOptimize(texto);
    }
    estado.counters["bytes_no_corpo"] = static_cast<double>(tamanho);
}
BENCHMARK(BM_SerializarCorpo)->Unit(benchmark::kMillisecond);

CaixaDeBench* caixa = nullptr;

void BM_PedidoComOCorpo(benchmark::State& estado) {
    QTemporaryDir pasta;
    const Json c =
        corpo(QString::fromLatin1(nucleo::lerArquivoEscolhido(arquivoDeTeste(pasta), kTamanho).toBase64()));
    caixa->servidor.servidor.roteirizar("POST", apoio::MensagensDaConta::prefixo() + u"/anexos-bench"_qs,
                                        apoio::Roteiro::json(200, R"({"ok":true})"));
    for (auto _ : estado) {
        // The copy is the caller's, made before the request (the page builds the body on a worker).
        Json copia = c;
        bool feito = false;
        auto tarefa = [](Json corpo, bool& feito) -> QCoro::Task<> {
            co_await MensagensApi::pedir(MensagensApi::capturarSessao(), u"POST"_qs, u"/anexos-bench"_qs,
                                         std::move(corpo));
            feito = true;
        }(std::move(copia), feito);
        const double parada = maiorParadaMs([&] { return feito; });
        estado.SetIterationTime(parada / 1000.0);
    }
}
BENCHMARK(BM_PedidoComOCorpo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    CaixaDeBench c;
    caixa = &c;
    if (!c.ligar(Json::array())) {
        qWarning("a caixa de mensagens não carregou");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    caixa = nullptr;
    return 0;
}
