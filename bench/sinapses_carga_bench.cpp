// The companions' load against the account stand-in on loopback, for an account of 50
// companions with 20 routines each (some run in the cloud, some on this computer): the first
// load from an empty cache (the list, the time-zone pass, the conversations registered on the
// account, the routines mirrored in the scheduler), a second load in the same run and a load
// after a restart that finds only the cache. Besides the time, each reports the requests it
// sent, the PATCHes among them (a load that finds the offsets already sent must send none),
// the bytes of the "sinapses:<account>" cache it wrote and the writes of the settings file.
// Then the mission logbook's write chain: appends that fold the oldest round into the
// 2,000-code-point summary, one at a time and many asked for at once.

#include "aplicacao_de_bench.h"

#include "apoio/banco_de_teste.h"
#include "apoio/conta_simulada.h"
#include "apoio/sinapses_de_teste.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/automacoes/automacoes.h"
#include "core/base/relogio.h"
#include "data/db.h"
#include "data/store.h"
#include "data/store_preferencias.h"
#include "sinapses/diario.h"
#include "sinapses/sinapses_api.h"
#include "sinapses/sinapses_estado.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kAgoraMs = 1'767'225'600'000;
constexpr int kSinapses = 50;
constexpr int kRotinas = 20;
const QString kEmail = u"ana@lumora.local"_s;
const QString kConta = u"a11ce000000000000000000000000001"_s;
const QString kChave = u"chave-ana"_s;

// Routine `r` of companion `s`: every fourth one runs on this computer, and every fifth
// companion runs all of its routines here (the time-zone pass skips those).
Json rotina(int s, int r) {
    const bool noPc = s % 5 == 4 || r % 4 == 0;
    Json quando;
    switch (r % 3) {
    case 0:
        quando = {{"freq", "diaria"}, {"hora", "08:30"}};
        break;
    case 1:
        quando = {{"freq", "semanal"}, {"hora", "19:00"}, {"dia_semana", 3}};
        break;
    default:
        quando = {{"freq", "intervalo"}, {"minutos", 90}};
    }
    return Json{{"id", "r" + std::to_string(r)},
                {"titulo", "Rotina " + std::to_string(r) + " da sinapse " + std::to_string(s)},
                {"instrucao", "Verifique as novidades do dia, resuma o que mudou e avise só o que for "
                              "importante. Rotina número " +
                                  std::to_string(r) + "."},
                {"quando", quando},
                {"onde", noPc ? "pc" : "nuvem"},
                {"aparelho", ""},
                {"ativa", true},
                {"ultima", 0},
                {"proxima", 0}};
}

Json sinapse(int s) {
    Json rotinas = Json::array();
    for (int r = 0; r < kRotinas; ++r)
        rotinas.push_back(rotina(s, r));
    Json objetivos = Json::array();
    for (int o = 0; o < 3; ++o)
        objetivos.push_back({{"id", "o" + std::to_string(o)},
                             {"texto", "Objetivo " + std::to_string(o) + " da sinapse " + std::to_string(s)},
                             {"feito", false}});
    Json atividade = Json::array();
    for (int a = 0; a < 10; ++a)
        atividade.push_back({{"titulo", "Rotina " + std::to_string(a) + " concluída"},
                             {"tipo", "rotina"},
                             {"estado", "ok"},
                             {"onde", a % 2 ? "pc" : "nuvem"},
                             {"quando", kAgoraMs / 1000 - 3600 * a}});
    return Json{{"id", "sin-" + std::to_string(s)},
                {"nome", "Sinapse " + std::to_string(s)},
                {"aparencia", {{"tipo", "mascote"}, {"id", "luma"}}},
                {"estado", "ativa"},
                {"ativa_desde", 100},
                {"criada", 100},
                {"revisao", 1},
                {"objetivos", objetivos},
                {"rotinas", rotinas},
                {"atividade", atividade}};
}

// What the companions' requests of one load were.
struct Pedidos {
    int total = 0;
    int patches = 0;
    int patchesSoDeFuso = 0;
};

// A fresh database, settings store, scheduler and companion state, pointed at the stand-in
// whose account holds the seeded companions.
struct Bancada {
    std::unique_ptr<QTemporaryDir> pasta;
    apoio::ContaSimulada conta;

    Bancada() {
        conta.exigirChave = true;
        conta.adicionarTitular({kConta, kEmail, u"Ana"_s, kChave, {}});
        const QString base = conta.base();
        SinapsesApi::definirCredencial([base]() -> QCoro::Task<std::optional<SinapsesApi::Credencial>> {
            co_return SinapsesApi::Credencial{base, kChave};
        });
    }
    ~Bancada() {
        sinapses->refazer();
        partes_da_raiz::refazerAutomacoes();
        SinapsesApi::definirCredencial({});
        drenarGravacoes();
        QCoro::waitFor(servicos::db().fechar());
    }

    SinapsesEstado& estado() const { return sinapses->estado(); }
    // The program's: a load a case leaves running ends on the state the next case made again.
    apoio::SinapsesDeTeste* const sinapses = &apoio::sinapsesDoPrograma();

    // An empty computer and the account as seeded.
    void preparar() {
        QCoro::waitFor(servicos::db().fechar());
        pasta = std::make_unique<QTemporaryDir>();
        apoio::reiniciarBanco({pasta->path(), 5000});
        apoio::abrirStoreDeTeste();
        partes_da_raiz::refazerAutomacoes();
        QFile::remove(servicos::automacoes().arquivoParaTeste());
        servicos::automacoes().definirIdAparelho(u"ap-1"_s);
        QList<Json>& doServidor = conta.dadosDe(kEmail)->sinapses;
        doServidor.clear();
        for (int s = 0; s < kSinapses; ++s)
            doServidor << sinapse(s);
        religar();
    }

    // The state as a start of the program finds it: nothing in memory, the hooks installed.
    void religar() {
        sinapses->refazer();
        sinapses->contaAtual = [] { return kConta; };
        sinapses->pedirAoServidor = [](QByteArray verbo, QString caminho, Json corpo) {
            return SinapsesApi::pedir(std::move(verbo), std::move(caminho), std::move(corpo));
        };
        sinapses->loja = &servicos::store().preferencias();
        sinapses->fusoAtual = [] { return -180; };
        sinapses->donoDasConversas = [] { return u"ana-local"_s; };
        sinapses->provedorAtivo = [] { return std::pair{u"p1"_s, u"modelo-1"_s}; };
        sinapses->agendador = &servicos::automacoes();
    }

    // One load, timed by the caller; the requests it sent.
    Pedidos carregar() {
        conta.servidor.limparPedidos();
        apoio::aguardar(estado().carregar());
        Pedidos r;
        for (const apoio::PedidoGravado& p : conta.servidor.pedidos()) {
            if (!p.caminho.startsWith(u"/v1/zu/sinapses"_s)) continue;
            ++r.total;
            if (p.metodo != "PATCH") continue;
            ++r.patches;
            const Json corpo = json::ler(p.corpo);
            if (corpo.is_object() && corpo.size() == 1 && corpo.contains("fuso")) ++r.patchesSoDeFuso;
        }
        return r;
    }

    static void drenarGravacoes() {
        apoio::girarAte([] { return Preferencias::gravacoesEmCurso() == 0; });
    }

    static qint64 bytesDoCache() {
        const std::optional<QString> t = servicos::store().preferencias().lerTexto(u"sinapses:"_s + kConta);
        return t ? t->toUtf8().size() : 0;
    }
};

void contar(benchmark::State& estado, const Pedidos& p, int gravacoes, bool conferir) {
    estado.counters["pedidos"] = p.total;
    estado.counters["patches"] = p.patches;
    estado.counters["patches_fuso"] = p.patchesSoDeFuso;
    estado.counters["cache_bytes"] = double(Bancada::bytesDoCache());
    estado.counters["arquivo_bytes"] = double(QFileInfo(Store::caminhoDasPreferencias()).size());
    estado.counters["gravacoes_arquivo"] = gravacoes;
    const SinapsesEstado& sinapses = apoio::sinapsesDoPrograma().estado();
    estado.counters["sinapses"] = double(sinapses.todas().size());
    if (sinapses.todas().size() != kSinapses) estado.SkipWithError("sinapses faltando");
    // The offsets were sent by the first load and kept: a later load has nothing to patch.
    else if (conferir && p.patches != 0)
        estado.SkipWithError("a carga seguinte mandou PATCH");
}

// One load measured, after `antes` set the scene (untimed), with the requests it sent and the
// settings file's writes it caused.
template <typename Antes> void medirCarga(benchmark::State& estado, bool depoisDaPrimeira, Antes antes) {
    Bancada bancada;
    Pedidos pedidos;
    int gravacoes = 0;
    for (auto _ : estado) {
        estado.PauseTiming();
        bancada.preparar();
        antes(bancada);
        const int gravadas = servicos::store().preferencias().gravacoesDoArquivo();
        estado.ResumeTiming();
        pedidos = bancada.carregar();
        estado.PauseTiming();
        Bancada::drenarGravacoes();
        gravacoes = servicos::store().preferencias().gravacoesDoArquivo() - gravadas;
        estado.ResumeTiming();
    }
    contar(estado, pedidos, gravacoes, depoisDaPrimeira);
}

// The first load of the account on this computer: empty cache, empty scheduler.
void BM_PrimeiraCarga(benchmark::State& estado) {
    medirCarga(estado, false, [](Bancada&) {});
}
BENCHMARK(BM_PrimeiraCarga)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The periodic load after the first, in the same run.
void BM_SegundaCarga(benchmark::State& estado) {
    medirCarga(estado, true, [](Bancada& b) {
        b.carregar();
        Bancada::drenarGravacoes();
    });
}
BENCHMARK(BM_SegundaCarga)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The first load after a restart: only the cache and the scheduler's file remain.
void BM_CargaDepoisDeReiniciar(benchmark::State& estado) {
    medirCarga(estado, true, [](Bancada& b) {
        b.carregar();
        Bancada::drenarGravacoes();
        b.religar();
    });
}
BENCHMARK(BM_CargaDepoisDeReiniciar)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// ---- The mission logbook

// A text of `pontos` code points, with accents and characters outside the basic plane, so
// every cut is by code point and not by UTF-16 unit.
QString textoDe(int pontos, int semente) {
    const QString padrao =
        u"Rodada %1: revisei a caixa, respondi três pendências 🚀 e anotei o próximo passo. "_s.arg(semente);
    const QList<uint> base = padrao.toUcs4();
    QList<uint> r;
    r.reserve(pontos);
    while (r.size() < pontos)
        r << base.at(r.size() % base.size());
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(r.constData()), r.size());
}

EntradaDoDiario entrada(int i, int pontos) {
    EntradaDoDiario e;
    e.id = u"tarefa-"_s + QString::number(i);
    e.quando = u"2026-01-01T08:00:00.000000"_s;
    e.resumo = textoDe(pontos, i);
    e.proximo = textoDe(pontos / 4, i + 1);
    e.objetivo = u"o1"_s;
    return e;
}

// Appends to a logbook already holding twelve rounds and a full summary: each one reads the file, folds the
// oldest round into the summary (kept to its last 2,000 code points) and writes it again.
void BM_DiarioAnexarComDobra(benchmark::State& estado) {
    const int pontos = int(estado.range(0));
    const QString sinapseId = u"sin-diario-"_s + QString::number(pontos);
    QFile::remove(DiarioDeBordo::caminho(kConta, sinapseId));
    DiarioDeBordo& d = apoio::sinapsesDoPrograma().diario;
    // Enough rounds folded that the summary already stands at its ceiling, whatever the
    // length of a round.
    int i = 0;
    for (; i < diario::kEntradas + 40; ++i)
        apoio::aguardar(d.anexar(kConta, sinapseId, entrada(i, pontos)));
    for (auto _ : estado)
        apoio::aguardar(d.anexar(kConta, sinapseId, entrada(i++, pontos)));
    const CadernoDaSinapse c = apoio::aguardar(d.ler(kConta, sinapseId));
    estado.counters["resumo_pontos"] = double(c.resumo.toUcs4().size());
    estado.counters["arquivo_bytes"] = double(QFileInfo(DiarioDeBordo::caminho(kConta, sinapseId)).size());
    if (c.entradas.size() != diario::kEntradas || c.resumo.toUcs4().size() != diario::kResumo)
        estado.SkipWithError("o diário não dobrou como devia");
    estado.SetItemsProcessed(estado.iterations());
}
BENCHMARK(BM_DiarioAnexarComDobra)->Arg(80)->Arg(600)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Many rounds ending at once: every append is asked for before the first runs; the chain
// writes them one after another, in the order asked.
void BM_DiarioAnexosAoMesmoTempo(benchmark::State& estado) {
    const int n = int(estado.range(0));
    DiarioDeBordo& d = apoio::sinapsesDoPrograma().diario;
    int rodada = 0;
    bool emOrdem = true;
    for (auto _ : estado) {
        estado.PauseTiming();
        const QString sinapseId = u"sin-juntas-"_s + QString::number(rodada++);
        QFile::remove(DiarioDeBordo::caminho(kConta, sinapseId));
        std::vector<QCoro::Task<>> tarefas;
        tarefas.reserve(size_t(n));
        estado.ResumeTiming();
        for (int i = 0; i < n; ++i)
            tarefas.push_back(d.anexar(kConta, sinapseId, entrada(i, 300)));
        for (QCoro::Task<>& t : tarefas)
            apoio::aguardar(std::move(t));
        estado.PauseTiming();
        const CadernoDaSinapse c = apoio::aguardar(d.ler(kConta, sinapseId));
        emOrdem = emOrdem && c.entradas.size() == diario::kEntradas &&
                  c.entradas.last().id == u"tarefa-"_s + QString::number(n - 1);
        estado.ResumeTiming();
    }
    if (!emOrdem) estado.SkipWithError("rodadas fora de ordem");
    estado.SetItemsProcessed(estado.iterations() * n);
}
BENCHMARK(BM_DiarioAnexosAoMesmoTempo)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    AplicacaoDeBench app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir casa;
    qputenv("HOME", casa.path().toUtf8());
    qputenv("XDG_DATA_HOME", casa.path().toUtf8());
    relogio::RelogioManual::instalar(kAgoraMs);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    relogio::RelogioManual::desinstalar();
    apoio::reiniciarBanco();
    return 0;
}
