// The inbox page over the real inbox state and its encrypted store, 10,000 conversations in
// 20 accounts (a fifth of them website chats) and the team inbox's rooms, against the account
// stand-in:
// - a reload: wall time from the inbox's change until the page holds the new list;
// - a rebuild of the list from what is loaded (a filter chip chosen): wall time of the
//   filters, counts, origin options, the unified sort and the rows, with no rooms and with 200
//   (BM_Reconstrucao/<rooms>);
// - the rooms' own filtering pass over 200 rooms, without and with a search text (each rebuild
//   runs it, and the unread count's pass, once);
// - a burst of inbox changes, 50 per second for two seconds: how many reloads ran, and the
//   longest the interface thread went without turning (its stall per frame).

#include "caixa_de_bench.h"

#include "core/app_state/servicos.h"
#include "data/store.h"
#include "equipe/caixa_equipe.h"
#include "mensagens/atendente/atendente_estado.h"
#include "mensagens/banco/banco_mensagens.h"
#include "mensagens/filtros_mensagens.h"
#include "mensagens/mensagens_estado.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tema.h"
#include "ui/mensagens/linha_da_caixa.h"
#include "ui/mensagens/mensagens_page.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

using apoio::aguardar;

const QString kEu = kEuNaCaixa;
constexpr int kContas = 20;
constexpr int kConversas = 10'000;

QString contaDe(int i) {
    return i % 5 == 0 ? u"site:w%1"_s.arg(i, 16, 10, QChar(u'0')) : u"whatsapp:%1"_s.arg(i + 1);
}

void girar(int ms) {
    apoio::girarAte([] { return false; }, ms);
}

MensagensPage* pagina = nullptr;

bool assentar() {
    return apoio::girarAte([] { return !pagina->recarregando(); }, 120'000);
}

void BM_Recarga(benchmark::State& estado) {
    for (auto _ : estado) {
        QElapsedTimer t;
        t.start();
        aguardar(pagina->recarregar());
        estado.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
    estado.counters["linhas"] = double(pagina->modelo().rowCount());
}
BENCHMARK(BM_Recarga)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

Json salaDeBench(int i) {
    return Json{{"id", json::js(u"s%1"_s.arg(i))},
                {"tipo", i % 4 == 0 ? "ia" : "grupo"},
                {"nome", json::js(u"Sala %1 do atendimento"_s.arg(i))},
                {"equipe_id", json::js(u"e%1"_s.arg(i % 5))},
                {"equipe_nome", json::js(u"Equipe %1"_s.arg(i % 5))},
                {"nao_lidas", i % 3},
                {"arquivada", i % 10 == 0},
                {"atividade", 1'700'000'000 - i * 90},
                {"ultima",
                 {{"id", json::js(u"m%1"_s.arg(i))},
                  {"texto", json::js(u"Alguém pode ver o pedido %1 do cliente?"_s.arg(i))},
                  {"quando", 1'700'000'000 - i * 90}}}};
}

// The team inbox holding `n` rooms, as its poll's answer would leave it.
void salasNaCaixa(int n) {
    Json conversas = Json::array();
    for (int i = 0; i < n; ++i)
        conversas.push_back(salaDeBench(i));
    servicos::caixaDaEquipe().aplicar(Json{
        {"conversas", std::move(conversas)}, {"convites", Json::array()}, {"nao_lidas", 0}, {"seq", n + 1}});
}

void BM_Reconstrucao(benchmark::State& estado) {
    salasNaCaixa(int(estado.range(0)));
    girar(50);
    const QString chips[] = {u"pilula-todas"_s, u"pilula-precisa-de-voce"_s};
    int i = 0;
    for (auto _ : estado) {
        QElapsedTimer t;
        t.start();
        pagina->escolher(chips[i++ % 2]);
        estado.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_Reconstrucao)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_FiltroDasSalas(benchmark::State& estado) {
    QList<ConversaDaCaixa> salas;
    for (int i = 0; i < 200; ++i)
        salas << ConversaDaCaixa{salaDeBench(i)};
    const QString busca = estado.range(0) ? u"pedido 1"_s : QString();
    filtros_mensagens::Escolha e;
    e.filtro = FiltroDeMensagens::todas;
    const FiltroAtendimento atendimento;
    qsizetype passaram = 0;
    for (auto _ : estado) {
        const QList<ConversaDaCaixa> r = filtros_mensagens::salasFiltradas(salas, e, atendimento, busca);
        passaram = r.size();
        benchmark::DoNotOptimize(filtros_mensagens::salasNaoLidas(salas));
    }
    estado.counters["salas_que_passam"] = double(passaram);
}
BENCHMARK(BM_FiltroDasSalas)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_RajadaDeEventos(benchmark::State& estado) {
    for (auto _ : estado) {
        if (!assentar()) estado.SkipWithError("uma recarga não terminou");
        const qint64 antes = pagina->recargasIniciadas();
        qint64 maiorParada = 0;
        QElapsedTimer relogio;
        QElapsedTimer total;
        total.start();
        relogio.start();
        // A 16 ms frame clock: how late each tick comes is how long the thread was held.
        QTimer quadro;
        quadro.setInterval(16);
        QObject::connect(&quadro, &QTimer::timeout,
                         [&] { maiorParada = std::max(maiorParada, relogio.restart()); });
        QTimer rajada;
        rajada.setInterval(20);
        int enviados = 0;
        QObject::connect(&rajada, &QTimer::timeout, [&] {
            if (enviados++ < 100) servicos_ui::mensagensEstado().avisarMudanca();
        });
        quadro.start();
        rajada.start();
        apoio::girarAte([&] { return enviados >= 100; }, 60'000);
        rajada.stop();
        assentar();
        quadro.stop();
        estado.SetIterationTime(double(total.nsecsElapsed()) / 1e9);
        estado.counters["recargas"] = double(pagina->recargasIniciadas() - antes);
        estado.counters["maior_parada_ms"] = double(maiorParada);
    }
}
BENCHMARK(BM_RajadaDeEventos)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    tema::aplicar(tema::Modo::claro, 1.0);
    CaixaDeBench caixa;
    Json contas = Json::array();
    for (int i = 0; i < kContas; ++i) {
        const QString id = contaDe(i);
        contas.push_back(Json{{"id", json::js(id)},
                              {"canal", json::js(id.section(u':', 0, 0))},
                              {"apelido", json::js(u"Loja %1"_s.arg(i))},
                              {"papel", "dono"},
                              {"site_conversas_v1", true}});
    }
    if (!caixa.ligar(contas)) {
        qWarning("a caixa de mensagens não carregou");
        return 1;
    }
    const std::shared_ptr<BancoMensagens> banco = aguardar(BancoMensagens::de(servicos::store(), kEu));
    for (int i = 0; i < kConversas; ++i) {
        ConversaMsg c = ConversaMsg::nova(contaDe(i % kContas), u"c%1"_s.arg(i));
        c.nome_perfil = u"Cliente %1"_s.arg(i);
        c.ultimo_em = 1'700'000'000 - i * 60;
        c.previa = u"Olá, gostaria de saber o prazo de entrega do pedido %1."_s.arg(i);
        c.estado = i % 3 == 0 ? u"pessoa"_s : u"ia"_s;
        c.nao_lidas = i % 7;
        c.revisao_site = 1;
        if (i % 11 == 0) c.etiquetas = {u"vip"_s, u"atacado"_s};
        aguardar(banco->gravarConversaParaTeste(c));
    }
    QWidget janela;
    janela.resize(1280, 860);
    ServicosDaPaginaDeMensagens servicos{
        &servicos_ui::mensagensEstado(), &servicos_ui::atendenteEstado(), &servicos::store(), {}};
    servicos.caixaDaEquipe = &servicos::caixaDaEquipe();
    pagina = new MensagensPage({}, servicos, &janela);
    pagina->resize(janela.size());
    janela.show();
    if (!apoio::girarAte([] { return pagina->carregada(); }, 120'000) || !assentar()) {
        qWarning("a página não carregou");
        return 1;
    }
    pagina->escolher(u"pilula-todas"_s);
    girar(50);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete pagina;
    pagina = nullptr;
    return 0;
}
