// Where the companions' alerts come from, on a real database file.
// BM_PassoDosAlertas/S/N: one evaluation pass over S companions whose conversations hold N
// messages each (the newest an answer that reminds of something forgotten, so each companion
// has a candidate to offer): every conversation read in full, its evidence found and offered.
// /1/10000 is a companion with a long history (its messages stay in the database's kept
// histories, so a pass re-reads them cheaply); /20/5000 the case of many companions, whose
// 100,000 messages no longer fit there and are read from the file at every pass.
//   mensagens_lidas  messages the pass read, counted at the read (S x N expected)
//   candidatos       candidate alerts found per pass (one per companion expected)
// BM_ChaveDeMudanca/S/A: building the change key every notification asks for, with S companions
// of A activity items each; the key is built at every notification of the central state, which
// comes at 16 Hz while an answer streams.
//   cpu_a_16hz       share of one core the key takes at 16 builds a second

#include "apoio/banco_de_teste.h"
#include "apoio/sinapses_de_teste.h"
#include "core/app_state/servicos.h"
#include "core/base/relogio.h"
#include "core/registros/models.h"
#include "data/db.h"
#include "data/store_preferencias.h"
#include "sinapses/alertas.h"
#include "sinapses/fontes_dos_alertas.h"
#include "sinapses/sinapses_estado.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QStandardPaths>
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

Preferencias* gLoja = nullptr;

template <typename T> T esperar(QCoro::Task<T>&& t) {
    return QCoro::waitFor(std::move(t));
}

const QString kDono = u"dono"_s;

QString conversaDe(int s) {
    return u"sinapse-s"_s + QString::number(s);
}

// S companions, each with its conversation of N messages written once per shape.
void preparar(int sinapses, int mensagens) {
    static QString feito;
    const QString forma = QString::number(sinapses) + u'x' + QString::number(mensagens);
    SinapsesEstado& estado = sinapsesDaMedida().estado();
    sinapsesDaMedida().refazer();
    sinapsesDaMedida().contaAtual = [] { return u"conta"_s; };
    for (int s = 0; s < sinapses; ++s) {
        Zerudad z{u"s"_s + QString::number(s), u"Lia"_s};
        estado.registrarParaTeste(z, conversaDe(s));
    }
    if (feito == forma) return;
    feito = forma;
    esperar(servicos::db().deleteAllConversations());
    for (int s = 0; s < sinapses; ++s) {
        const QString id = conversaDe(s);
        Conversation c(id, u"Lia"_s, u"p"_s, u"m"_s, 1, 2, kDono);
        c.origem = u"sinapse"_s;
        QList<Message> lista;
        lista.reserve(mensagens);
        for (int i = 0; i < mensagens; ++i) {
            const bool dela = i % 2;
            const QString texto =
                i == mensagens - 1
                    ? u"Você esqueceu de responder o e-mail do contador sobre o imposto de renda."_s
                    : u"Mensagem número "_s + QString::number(i) +
                          u" sobre o planejamento da semana, com as tarefas, prazos e "
                          u"lembretes que combinamos na conversa anterior."_s;
            lista << Message(id + u"-"_s + QString::number(i), id, dela ? u"assistant"_s : u"user"_s,
                             {ContentPart::text(texto)}, 1'700'000'000'000 + qint64(i) * 1000,
                             1'700'000'000'000 + qint64(i) * 1000);
        }
        esperar(servicos::db().replaceConversationSnapshot(c, lista));
    }
}

void BM_PassoDosAlertas(benchmark::State& state) {
    const int sinapses = int(state.range(0));
    const int mensagens = int(state.range(1));
    preparar(sinapses, mensagens);
    qint64 lidas = 0;
    alertas_chat::portas() = {
        [](QString id) { return servicos::db().getConversation(std::move(id)); },
        [&lidas](QString id) -> QCoro::Task<QList<Message>> {
            QList<Message> r = co_await servicos::db().listMessages(std::move(id));
            lidas += r.size();
            co_return r;
        },
        [](Message m) { return servicos::db().upsertMessage(std::move(m)); },
    };
    AlertasDaSinapse alertas(gLoja);
    FontesDaAvaliacao fontes;
    fontes.donoDasConversas = [] { return kDono; };
    fontes.chaveDaConversaAberta = [] { return QString(); };
    fontes.opcoes = [](QString, QString) -> QCoro::Task<OpcoesDosAlertas> { co_return OpcoesDosAlertas{}; };
    fontes.opcoesAgora = [](QString, QString) { return OpcoesDosAlertas{}; };
    FonteDosAlertasDaSinapse fonte(sinapsesDaMedida().estado(), alertas, fontes);
    qint64 candidatos = 0;
    for (const Zerudad& z : sinapsesDaMedida().estado().todas())
        candidatos +=
            alertas_chat::alertasDeEvidenciasDaSinapse(
                u"conta"_s,
                esperar(servicos::db().listMessages(sinapsesDaMedida().estado().conversaDe(z.id))), z)
                .size();
    // The first pass the constructor's change asked for, out of the time: a pass that starts
    // while another runs does nothing.
    esperar(fonte.avaliar());
    while (fonte.avaliando() || fonte.esperando())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    lidas = 0;
    for (auto _ : state)
        esperar(fonte.avaliar());
    state.counters["mensagens_lidas"] = double(lidas) / double(state.iterations());
    state.counters["candidatos"] = double(candidatos);
    alertas_chat::portas() = {};
}
BENCHMARK(BM_PassoDosAlertas)->Args({1, 10'000})->Unit(benchmark::kMillisecond)->UseRealTime();
// Seconds a pass: a few are enough.
BENCHMARK(BM_PassoDosAlertas)->Args({20, 5'000})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ChaveDeMudanca(benchmark::State& state) {
    const int sinapses = int(state.range(0));
    const int atividades = int(state.range(1));
    SinapsesEstado& estado = sinapsesDaMedida().estado();
    sinapsesDaMedida().refazer();
    sinapsesDaMedida().contaAtual = [] { return u"conta"_s; };
    for (int s = 0; s < sinapses; ++s) {
        Zerudad z{u"s"_s + QString::number(s), u"Lia"_s};
        for (int a = 0; a < atividades; ++a)
            z.atividade << AtividadeDaSinapse{u"Rotina "_s + QString::number(a), u"rotina"_s,
                                              a % 7 ? u"ok"_s : u"erro"_s, u"pc"_s, 1'700'000'000 + a};
        estado.registrarParaTeste(z, conversaDe(s));
    }
    AlertasDaSinapse alertas(gLoja);
    FontesDaAvaliacao fontes;
    fontes.chaveDaConversaAberta = [] {
        return u"sinapse-s0\x1fsinapse-s0-99\x1f"
               u"completed\x1f"
               u"1700"_s;
    };
    fontes.opcoesAgora = [](QString, QString) { return OpcoesDosAlertas{}; };
    FonteDosAlertasDaSinapse fonte(estado, alertas, fontes);
    QElapsedTimer relogioDaParede;
    relogioDaParede.start();
    for (auto _ : state) {
        QString chave = fonte.chaveDeMudanca();
        benchmark::DoNotOptimize(chave);
    }
    const double porChave = double(relogioDaParede.nsecsElapsed()) / 1e9 / double(state.iterations());
    state.counters["cpu_a_16hz"] = 16.0 * porChave;
}
BENCHMARK(BM_ChaveDeMudanca)->Args({20, 100})->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir casa;
    qputenv("XDG_DATA_HOME", casa.path().toUtf8());
    apoio::reiniciarBanco({casa.path(), 5000});
    relogio::RelogioManual::instalar(1'767'225'600'000);
    std::unique_ptr<Preferencias> loja = esperar(Preferencias::abrir(casa.filePath(u"preferencias.json"_s)));
    gLoja = loja.get();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sinapsesDaMedida().refazer();
    while (Preferencias::gravacoesEmCurso() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    apoio::reiniciarBanco();
    relogio::RelogioManual::desinstalar();
    return 0;
}
