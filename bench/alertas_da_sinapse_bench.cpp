// A companion's alerts on offer, against a real settings file on the manual clock.
// BM_OfertaDeAlerta/N: one offer of fresh evidence to a pair whose stored record already
// holds N seen alerts (restored before each offer, outside the time): the record read and
// parsed, the checks, the new entry and, at 512, the eviction of the oldest one with the
// "antes" watermark raised, and the record written. /511 and /512 differ by the eviction.
//   vistos_apos   seen entries in the stored record after the run (never above 512)
//   antes_subiu   1 when the watermark rose to the evicted entry's time (expected at /512)
//   aceitas       offers that showed, over those made (1.0: every fresh one shows)
// BM_OfertasAoMesmoTempo/K/P: K offers started together, before any ends, to P pairs (1: all
// to the same companion, K: each to its own); the time is for all K to end.
//   aceitas       offers that showed: P is right, since one pair shows at most one alert per
//                 30-minute interval and offers run one after the other
//   em_ordem      rounds in which exactly each pair's first offer showed, over all (1.0)
//   s_por_oferta  the wall time over K

#include "core/base/json.h"
#include "core/base/relogio.h"
#include "data/store_preferencias.h"
#include "sinapses/alertas.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QCryptographicHash>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

Preferencias* gLoja = nullptr;
constexpr qint64 kHoraMs = 3'600'000;

template <typename T> T esperar(QCoro::Task<T>&& t) {
    return QCoro::waitFor(std::move(t));
}

// A stored record with `n` seen alerts spread over the last 47 hours, oldest first.
QString registroCom(int n, qint64 agoraMs) {
    Json vistos = Json::object();
    for (int i = 0; i < n; ++i) {
        const QByteArray id =
            QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Sha256).toHex();
        vistos[id.toStdString()] = agoraMs - 47 * kHoraMs + qint64(i) * (46 * kHoraMs / std::max(n, 1));
    }
    return json::texto(Json{{"antes", 0}, {"vistos", std::move(vistos)}});
}

AlertaDaSinapse alerta(const QString& sinapse, const QString& chave) {
    return {u"conta"_s,
            sinapse,
            chave,
            u"Você pediu para lembrar da revisão do contrato hoje."_s,
            relogio::agoraUs() - 1'000'000,
            TipoDeAlertaDaSinapse::lembrete};
}

std::unique_ptr<AlertasDaSinapse> gAlertas;

void reiniciarAlertas() {
    gAlertas = std::make_unique<AlertasDaSinapse>(gLoja);
}

void BM_OfertaDeAlerta(benchmark::State& state) {
    const int n = int(state.range(0));
    reiniciarAlertas();
    AlertasDaSinapse& alertas = *gAlertas;
    const QString chave = AlertasDaSinapse::_chave(u"conta"_s, u"s1"_s);
    const QString inicial = registroCom(n, relogio::agoraMs());
    const auto conta = [] { return u"conta"_s; };
    const auto opcoes = [] { return OpcoesDosAlertas{}; };
    qint64 feitas = 0, aceitas = 0;
    for (auto _ : state) {
        state.PauseTiming();
        esperar(gLoja->gravar(chave, inicial));
        alertas.limparVisiveis();
        const AlertaDaSinapse a = alerta(u"s1"_s, u"atividade:%1"_s.arg(feitas));
        state.ResumeTiming();
        aceitas += esperar(alertas.oferecer(a, conta, opcoes)) ? 1 : 0;
        ++feitas;
    }
    const Json registro = json::ler(gLoja->lerTexto(chave).value_or(u"{}"_s));
    state.counters["vistos_apos"] = double(registro.value("vistos", Json::object()).size());
    state.counters["antes_subiu"] = registro.value("antes", qint64(0)) > 0 ? 1 : 0;
    state.counters["aceitas"] = feitas ? double(aceitas) / double(feitas) : 0;
    esperar(gLoja->remover(chave));
    reiniciarAlertas();
}
BENCHMARK(BM_OfertaDeAlerta)->Arg(0)->Arg(511)->Arg(512)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_OfertasAoMesmoTempo(benchmark::State& state) {
    const int k = int(state.range(0));
    const int pares = int(state.range(1));
    reiniciarAlertas();
    AlertasDaSinapse& alertas = *gAlertas;
    const auto conta = [] { return u"conta"_s; };
    const auto opcoes = [] { return OpcoesDosAlertas{}; };
    qint64 rodadas = 0, aceitas = 0, emOrdem = 0;
    for (auto _ : state) {
        std::vector<QCoro::Task<bool>> ofertas;
        ofertas.reserve(size_t(k));
        for (int i = 0; i < k; ++i)
            ofertas.push_back(
                alertas.oferecer(alerta(u"s%1"_s.arg(i % pares), u"atividade:%1"_s.arg(i)), conta, opcoes));
        bool ordem = true;
        for (size_t i = 0; i < ofertas.size(); ++i) {
            const bool aceita = esperar(std::move(ofertas[i]));
            aceitas += aceita ? 1 : 0;
            // Run one after the other, each pair's first offer is the one that shows.
            ordem = ordem && aceita == (int(i) < pares);
        }
        emOrdem += ordem ? 1 : 0;
        ++rodadas;
        state.PauseTiming();
        for (int p = 0; p < pares; ++p)
            esperar(gLoja->remover(AlertasDaSinapse::_chave(u"conta"_s, u"s%1"_s.arg(p))));
        alertas.limparVisiveis();
        state.ResumeTiming();
    }
    state.counters["aceitas"] = rodadas ? double(aceitas) / double(rodadas) : 0;
    state.counters["em_ordem"] = rodadas ? double(emOrdem) / double(rodadas) : 0;
    state.counters["s_por_oferta"] = benchmark::Counter(
        double(k), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    reiniciarAlertas();
}
BENCHMARK(BM_OfertasAoMesmoTempo)
    ->Args({16, 1})
    ->Args({16, 16})
    ->Args({128, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir casa;
    qputenv("XDG_DATA_HOME", casa.path().toUtf8());
    relogio::RelogioManual::instalar(1'767'225'600'000);
    std::unique_ptr<Preferencias> loja = esperar(Preferencias::abrir(casa.filePath(u"preferencias.json"_s)));
    gLoja = loja.get();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    gAlertas.reset();
    while (Preferencias::gravacoesEmCurso() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    relogio::RelogioManual::desinstalar();
    return 0;
}
