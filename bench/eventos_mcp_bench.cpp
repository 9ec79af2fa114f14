// The MCP events panel under the registry's notices and with many teams:
//   BM_MinutoDeReconexoes: a minute in which every one of several servers reconnects every two
//     seconds (three notices each: connecting, ready, its tools again), and one server's tool
//     list really changes once; counted: the panel's loads and the requests they send (the
//     event types, subscriptions, preferences and one request per team), per minute.
//   BM_CargaPorEquipes: one load of the panel's data against the account stand-in on loopback
//     with 1 to 16 teams (their member requests run side by side).

#include "ui/mcp/mcp_eventos_painel.h"

#include "apoio/conta_simulada.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/base/relogio.h"
#include "core/portas/conta_de_sync.h"
#include "data/store.h"
#include "equipe/equipe_estado.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kEquipesDaCarga = 4;
const QStringList kFerramentas{u"notificacoes_assinar"_s, u"notificacoes_cancelar"_s, u"eventos_listar"_s,
                               u"eventos_tipos"_s};

// The registry's notices, as the root's listener delivers them.
class Avisos : public QObject {
    Q_OBJECT
public:
    void avisar() { Q_EMIT mudou(); }
Q_SIGNALS:
    void mudou();
};

ServidorMcp servidor(int i) {
    ServidorMcp s;
    s.nome = u"Loja %1"_s.arg(i);
    s.slugGravado = u"loja%1"_s.arg(i);
    s.url = u"https://loja.exemplo/mcp"_s;
    return s;
}

void BM_MinutoDeReconexoes(benchmark::State& estado) {
    const int servidores = int(estado.range(0));
    for (auto _ : estado) {
        relogio::RelogioManual& relogio = relogio::RelogioManual::instalar();
        Avisos avisos;
        int pedidos = 0;
        QStringList ferramentasDaLoja0 = kFerramentas;
        ServicosDeEventosMcp s;
        s.tipos = [&pedidos](ServidorMcp) -> QCoro::Task<QList<TipoDeEventoMcp>> {
            ++pedidos;
            co_return QList<TipoDeEventoMcp>{{u"pedido"_s, u"Pedido"_s, {}, u"info"_s}};
        };
        s.assinaturas = [&pedidos]() -> QCoro::Task<QList<AssinaturaDeEventos>> {
            ++pedidos;
            co_return QList<AssinaturaDeEventos>{};
        };
        s.preferencias = [&pedidos](QString) -> QCoro::Task<PreferenciasDeEventos> {
            ++pedidos;
            co_return PreferenciasDeEventos{};
        };
        s.equipes = [&pedidos]() -> QCoro::Task<QList<Json>> {
            pedidos += kEquipesDaCarga;
            co_return QList<Json>{};
        };
        s.listarRelatorios = [&pedidos]() -> QCoro::Task<QList<RelatorioProgramado>> {
            ++pedidos;
            co_return QList<RelatorioProgramado>{};
        };
        s.servidores = [servidores] {
            QList<ServidorMcp> r;
            for (int i = 0; i < servidores; ++i)
                r << servidor(i);
            return r;
        };
        s.ferramentas = [&ferramentasDaLoja0](const ServidorMcp& x) {
            return x.slug() == u"loja0" ? ferramentasDaLoja0 : kFerramentas;
        };
        s.aoMudarMcp = [&avisos](QObject* contexto, std::function<void()> f) {
            QObject::connect(&avisos, &Avisos::mudou, contexto, std::move(f));
        };
        auto painel = std::make_unique<PainelEventosDoMcp>(servidor(0), s);
        apoio::girarAte([&] { return !painel->carregando(); });
        const int cargasAntes = painel->cargas();
        const int pedidosAntes = pedidos;
        int notificacoes = 0;
        QElapsedTimer medida;
        medida.start();
        // Thirty rounds two seconds apart; halfway, server 0 lists one more tool.
        for (int rodada = 0; rodada < 30; ++rodada) {
            if (rodada == 15) ferramentasDaLoja0 << u"nova"_s;
            for (int i = 0; i < servidores * 3; ++i, ++notificacoes)
                avisos.avisar();
            relogio.avancar(2000);
            QCoreApplication::processEvents();
        }
        apoio::girarAte([&] { return !painel->carregando(); });
        estado.SetIterationTime(double(medida.nsecsElapsed()) / 1e9);
        estado.counters["avisos_por_minuto"] = notificacoes;
        estado.counters["cargas_por_minuto"] = painel->cargas() - cargasAntes;
        estado.counters["pedidos_por_minuto"] = pedidos - pedidosAntes;
        // Every notice reloading, as before: one load's requests for each.
        estado.counters["pedidos_se_cada_aviso_recarregasse"] =
            double(notificacoes) * (3 + kEquipesDaCarga + 1);
        painel.reset();
        relogio::RelogioManual::desinstalar();
    }
}
BENCHMARK(BM_MinutoDeReconexoes)->Arg(1)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond)->UseManualTime();

// The signed-in account on the account stand-in.
class ContaDoBench : public app_state::ContaDeSync {
public:
    explicit ContaDoBench(QString base) : _base(std::move(base)) { app_state::instalarContaDeSync(this); }
    ~ContaDoBench() override { app_state::instalarContaDeSync(nullptr); }
    std::optional<app_state::PerfilDeSync> provedorDaSincronia() const override {
        return app_state::PerfilDeSync{u"zu"_s, _base, true, false};
    }
    QString idDaConta() const override { return u"conta-principal"_s; }
    bool contaConectada() const override { return true; }
    QCoro::Task<QString> chaveDoPerfil(QString) override { co_return u"chave-principal"_s; }

private:
    QString _base;
};

void BM_CargaPorEquipes(benchmark::State& estado) {
    const int equipes = int(estado.range(0));
    apoio::ContaSimulada conta;
    for (int i = 0; i < 3; ++i)
        conta.adicionarTitular({u"u-%1"_s.arg(i), u"u%1@lumora.test"_s.arg(i), u"Pessoa %1"_s.arg(i),
                                u"chave-u-%1"_s.arg(i), QString()});
    for (int e = 0; e < equipes; ++e)
        conta.equipes.criar(
            Json{{"nome", json::js(u"Equipe %1"_s.arg(e))}},
            {{u"conta-principal"_s, u"dono"_s}, {u"u-0"_s, u"membro"_s}, {u"u-1"_s, u"membro"_s}});
    ContaDoBench sessao(conta.base());
    // A team client kept from before belongs to an earlier account.
    EquipeApi::esquecer();
    EquipeEstado estadoDasEquipes{[]() -> Store& { return servicos::store(); }};
    apoio::aguardar(estadoDasEquipes.carregar());
    ServicosDeEventosMcp s = ServicosDeEventosMcp::doSistema(nullptr, &estadoDasEquipes);
    s.tipos = [](ServidorMcp) -> QCoro::Task<QList<TipoDeEventoMcp>> { co_return QList<TipoDeEventoMcp>{}; };
    for (auto _ : estado) {
        QElapsedTimer medida;
        medida.start();
        const DadosEventosMcp d =
            apoio::aguardar(mcp_eventos_painel::carregarEventosDoMcp(s, servidor(0), s.capturar()));
        estado.SetIterationTime(double(medida.nsecsElapsed()) / 1e9);
        benchmark::DoNotOptimize(d.pessoas.size());
    }
    estado.counters["equipes"] = equipes;
}
BENCHMARK(BM_CargaPorEquipes)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    apoio::abrirStoreDeTeste();
    tema::aplicar(tema::Modo::claro, 1.0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#include "eventos_mcp_bench.moc"
