// The Meta connection's wait dialog polling GET "/meta/estado" while the server answers
// "pending" after a delay (BM_EsperaDaMeta/<delay ms>), over three simulated minutes on the
// program's manual clock, against the account stand-in behind a signed-in session:
//   consultas_por_minuto  polls the server received per minute
//   intervalo_medio_s     mean time between two polls' arrivals; intervalo_maior_s the longest
//   maior_em_voo          most polls the server held at once (a poll counts from its arrival
//                         until its answer, or until the client's 25 s deadline gave it up)
// The dialog ticks every 2 s and skips a tick while a poll is under way, so a slow server
// lowers the rate instead of piling polls up. The wall time is the simulation's, not a figure.

#include "caixa_de_bench.h"

#include "core/base/relogio.h"
#include "mensagens/mensagens_api.h"
#include "ui/base/tema.h"
#include "ui/mensagens/conectar_meta.h"

#include <QApplication>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

CaixaDeBench* caixa = nullptr;
constexpr qint64 kSimuladoMs = 180'000;
constexpr qint64 kPassoMs = 100;

void BM_EsperaDaMeta(benchmark::State& estado) {
    const qint64 demora = estado.range(0);
    for (auto _ : estado) {
        auto chegadas = std::make_shared<QList<qint64>>();
        caixa->servidor.servidor.roteirizar("GET", apoio::MensagensDaConta::prefixo() + u"/meta/estado"_s,
                                            [chegadas, demora](const apoio::PedidoGravado&) {
                                                chegadas->append(relogio::agoraMs());
                                                apoio::Roteiro r =
                                                    apoio::Roteiro::json(200, R"({"status":"pending"})");
                                                r.segurarCabecaMs = demora;
                                                return r;
                                            });
        {
            conectar_meta::EsperandoMeta espera(MensagensApi::capturarSessao(), u"st-bench"_s,
                                                u"ABCD-1234"_s);
            espera.resize(460, 300);
            espera.show();
            for (qint64 feito = 0; feito < kSimuladoMs; feito += kPassoMs) {
                relogio::RelogioManual::atual()->avancar(kPassoMs);
                apoio::girarAte([] { return false; }, 2);
            }
        }
        apoio::girarAte([] { return false; }, 50);
        const QList<qint64>& t = *chegadas;
        const qint64 ocupaMs = std::min<qint64>(demora, MensagensApi::kPrazoPadraoMs);
        int maiorEmVoo = 0;
        for (qsizetype i = 0; i < t.size(); ++i) {
            int emVoo = 1;
            for (qsizetype j = 0; j < i; ++j)
                if (t[j] + ocupaMs > t[i]) ++emVoo;
            maiorEmVoo = std::max(maiorEmVoo, emVoo);
        }
        double soma = 0;
        qint64 maior = 0;
        for (qsizetype i = 1; i < t.size(); ++i) {
            soma += double(t[i] - t[i - 1]);
            maior = std::max(maior, t[i] - t[i - 1]);
        }
        estado.counters["consultas_por_minuto"] = double(t.size()) * 60'000.0 / double(kSimuladoMs);
        estado.counters["intervalo_medio_s"] = t.size() > 1 ? soma / double(t.size() - 1) / 1000.0 : 0;
        estado.counters["intervalo_maior_s"] = double(maior) / 1000.0;
        estado.counters["maior_em_voo"] = maiorEmVoo;
    }
}
BENCHMARK(BM_EsperaDaMeta)
    ->Arg(0)
    ->Arg(1'500)
    ->Arg(2'500)
    ->Arg(5'000)
    ->Arg(30'000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    tema::aplicar(tema::Modo::claro, 1.0);
    relogio::RelogioManual::instalar();
    {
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
    }
    relogio::RelogioManual::desinstalar();
    return 0;
}
