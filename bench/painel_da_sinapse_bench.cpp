// A companion's panel while its state changes: every notification of the companions' state
// builds the panel again, and with it its results list, which reads the companion's whole
// conversation for its newest finished answers, and its logbook, which reads its file again.
// Measured on a real database file and a real logbook file.
// BM_ResultadosDaSinapse/N: one read and show of the results list of a conversation of N
// messages (the person and the companion in turn, every answer finished).
//   mensagens_lidas  messages the read handed over (N: the whole conversation)
//   linhas           rows shown (10 expected)
// BM_DiarioNoPainel/R: one read and show of the logbook after R rounds were written (12 and
// more: the writer's bound, twelve rounds of 600-code-point texts and a summary of 2,000).
//   bytes            size of the logbook file
//   rodadas          rounds shown, folded ones included (min(R, 12) expected)
// BM_PainelDaSinapse/N: the whole panel built once, as a notification builds it, for a
// companion whose conversation holds N messages and whose logbook is full; the time counts
// until its reads have shown. The waits turn the event loop without sleeping, so the CPU time
// counts them too: the wall time is the figure.

#include "apoio/banco_de_teste.h"
#include "apoio/sinapses_de_teste.h"
#include "core/app_state/servicos.h"
#include "core/base/relogio.h"
#include "core/registros/models.h"
#include "data/db.h"
#include "data/store_preferencias.h"
#include "janela_de_bench.h"
#include "sinapses/alertas.h"
#include "sinapses/diario.h"
#include "sinapses/presenca.h"
#include "sinapses/sinapses_estado.h"
#include "ui/sinapses/diario_e_resultados.h"
#include "ui/sinapses/painel_da_sinapse.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The companions' state of this run, on a host the run fills.
apoio::SinapsesDeTeste& sinapsesDaMedida() {
    static apoio::SinapsesDeTeste s;
    return s;
}

const QString kConta = u"conta"_s;
const QString kSinapse = u"s1"_s;
const QString kConversa = u"sinapse-s1"_s;

Preferencias* gLoja = nullptr;
std::unique_ptr<PresencaDasSinapses> gPresenca;
std::unique_ptr<AlertasDaSinapse> gAlertas;

template <typename T> T esperar(QCoro::Task<T>&& t) {
    return QCoro::waitFor(std::move(t));
}

qint64 gLidas = 0;

ServicosDaPersonalizacao servicos() {
    ServicosDaPersonalizacao s{sinapsesDaMedida().estado(), *gPresenca, *gAlertas};
    s.loja = nullptr;
    s.lerMensagens = [](QString id) -> QCoro::Task<QList<Message>> {
        QList<Message> r = co_await servicos::db().listMessages(std::move(id));
        gLidas += r.size();
        co_return r;
    };
    s.abrirSinapse = [](QString) {};
    return s;
}

// The companion and its conversation of `n` messages, written once per size.
void conversa(int n) {
    static int feita = -1;
    SinapsesEstado& estado = sinapsesDaMedida().estado();
    sinapsesDaMedida().refazer();
    sinapsesDaMedida().contaAtual = [] { return kConta; };
    estado.registrarParaTeste(Zerudad{kSinapse, u"Lia"_s}, kConversa);
    if (feita == n) return;
    feita = n;
    esperar(servicos::db().deleteAllConversations());
    Conversation c(kConversa, u"Lia"_s, u"p"_s, u"m"_s, 1, 2, u"dono"_s);
    c.origem = u"sinapse"_s;
    QList<Message> lista;
    lista.reserve(n);
    for (int i = 0; i < n; ++i) {
        const bool dela = i % 2;
        Message m(kConversa + u"-"_s + QString::number(i), kConversa, dela ? u"assistant"_s : u"user"_s,
                  {ContentPart::text(u"Resultado "_s + QString::number(i) +
                                     u": o resumo da semana, com as tarefas, os prazos e os lembretes "
                                     u"que combinamos na conversa anterior.\nDetalhes abaixo."_s)},
                  1'700'000'000'000 + qint64(i) * 1000, 1'700'000'000'000 + qint64(i) * 1000);
        m.status = u"completed"_s;
        lista << m;
    }
    esperar(servicos::db().replaceConversationSnapshot(c, lista));
}

// The logbook after `rodadas` rounds, each with 600-code-point texts.
void diario(int rodadas) {
    static int feito = -1;
    if (feito == rodadas) return;
    feito = rodadas;
    QFile::remove(DiarioDeBordo::caminho(kConta, kSinapse));
    const QString longo = QString(600, u'a');
    for (int i = 0; i < rodadas; ++i) {
        EntradaDoDiario e;
        e.id = u"tarefa-"_s + QString::number(i);
        e.quando = u"2026-01-01T08:00:00.000000"_s;
        e.resumo = longo;
        e.proximo = longo;
        e.objetivo = u"Organizar a semana"_s;
        esperar(sinapsesDaMedida().diario.anexar(kConta, kSinapse, e));
    }
}

template <typename W> void esperarLeitura(W& w) {
    while (w.lendo())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

void BM_ResultadosDaSinapse(benchmark::State& state) {
    conversa(int(state.range(0)));
    gLidas = 0;
    qsizetype linhas = 0;
    for (auto _ : state) {
        ResultadosDaSinapse r(kSinapse, servicos());
        esperarLeitura(r);
        linhas = r.titulos().size();
    }
    state.counters["mensagens_lidas"] = double(gLidas) / double(state.iterations());
    state.counters["linhas"] = double(linhas);
}
BENCHMARK(BM_ResultadosDaSinapse)->Arg(100)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DiarioNoPainel(benchmark::State& state) {
    diario(int(state.range(0)));
    qsizetype rodadas = 0;
    for (auto _ : state) {
        DiarioNoPainel d(kConta, kSinapse, servicos());
        esperarLeitura(d);
        rodadas = d.findChildren<QWidget*>(u"sinapse-diario-entrada"_s).size();
    }
    state.counters["bytes"] = double(QFileInfo(DiarioDeBordo::caminho(kConta, kSinapse)).size());
    state.counters["rodadas"] = double(rodadas);
}
BENCHMARK(BM_DiarioNoPainel)->Arg(3)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PainelDaSinapse(benchmark::State& state) {
    conversa(int(state.range(0)));
    diario(40);
    for (auto _ : state) {
        sinapse_page::PainelDaSinapse p(kSinapse, servicos());
        for (auto* r : p.findChildren<ResultadosDaSinapse*>())
            esperarLeitura(*r);
        for (auto* d : p.findChildren<DiarioNoPainel*>())
            esperarLeitura(*d);
    }
}
BENCHMARK(BM_PainelDaSinapse)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir casa;
    qputenv("XDG_DATA_HOME", casa.path().toUtf8());
    return rodarBenchsDeJanela(argc, argv, [&casa] {
        apoio::reiniciarBanco({casa.path(), 5000});
        relogio::RelogioManual::instalar(1'767'225'600'000);
        static std::unique_ptr<Preferencias> loja =
            esperar(Preferencias::abrir(casa.filePath(u"preferencias.json"_s)));
        gLoja = loja.get();
        gPresenca = std::make_unique<PresencaDasSinapses>(gLoja);
        gAlertas = std::make_unique<AlertasDaSinapse>(gLoja);
    });
}
