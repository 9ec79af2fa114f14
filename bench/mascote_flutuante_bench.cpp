// The floating mascot's window-wide pointer route: every pointer event of the window passes
// its filter, which only keeps a position and may start its 66 ms timer.
//   BM_MovimentoSemMascote  a mouse move sent to a widget of a 1000 × 700 window with no
//                           floating mascot: the toolkit's own cost (ns per event).
//   BM_MovimentoComMascote  the same with a floating mascot over the window's page: the
//                           difference is the route's overhead per event.
//   BM_UmSegundoDePonteiro  one second of a pointer moving every millisecond on the manual
//                           clock: publications of the pointer position (publicacoes_s; the rule
//                           allows at most two per 66 ms window, about 30 per second) and the
//                           gazes the figure applied (olhares_s; at most one per 66 ms, about 15).

#include "apoio/sinapses_de_teste.h"
#include "core/base/relogio.h"
#include "sinapses/presenca.h"
#include "sinapses/sinapses_estado.h"
#include "ui/base/tema.h"
#include "ui/sinapses/mascote_da_sinapse.h"
#include "ui/sinapses/mascote_flutuante.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QMouseEvent>
#include <QWidget>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// The companions' state of this run, on a host the run fills.
apoio::SinapsesDeTeste& sinapsesDaMedida() {
    static apoio::SinapsesDeTeste s;
    return s;
}

PresencaDasSinapses* gPresenca = nullptr;

void esperar(QCoro::Task<> tarefa) {
    QEventLoop laco;
    bool fim = false;
    [](QCoro::Task<> t, bool& fim, QEventLoop& laco) -> QCoro::Task<> {
        co_await std::move(t);
        fim = true;
        laco.quit();
    }(std::move(tarefa), fim, laco);
    if (!fim) laco.exec();
}

struct Janela {
    Janela() {
        janela.resize(1000, 700);
        pagina = new QWidget(&janela);
        pagina->setGeometry(0, 0, 1000, 700);
        alvo = new QWidget(pagina);
        alvo->setGeometry(100, 100, 400, 300);
        janela.show();
    }
    void mover(int i) {
        const QPointF local(10 + (i % 300), 10 + (i % 200));
        QMouseEvent e(QEvent::MouseMove, local, alvo->mapTo(&janela, local.toPoint()),
                      alvo->mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(alvo, &e);
    }
    QWidget janela;
    QWidget* pagina = nullptr;
    QWidget* alvo = nullptr;
};

std::unique_ptr<MascoteFlutuante> mascoteSobre(QWidget* pagina) {
    ServicosDaPersonalizacao s{sinapsesDaMedida().estado(), *gPresenca};
    s.abrirSinapse = [](QString) {};
    s.movimentoReduzido = [] { return false; };
    return std::make_unique<MascoteFlutuante>(
        pagina, [] { return QString(); }, [](const Zerudad&) { return new QWidget; }, s);
}

void BM_MovimentoSemMascote(benchmark::State& state) {
    Janela j;
    int i = 0;
    for (auto _ : state)
        j.mover(i++);
}
BENCHMARK(BM_MovimentoSemMascote);

void BM_MovimentoComMascote(benchmark::State& state) {
    Janela j;
    const auto mascote = mascoteSobre(j.pagina);
    if (!mascote->caixa()) state.SkipWithError("no mascot floats");
    int i = 0;
    for (auto _ : state)
        j.mover(i++);
}
BENCHMARK(BM_MovimentoComMascote);

void BM_UmSegundoDePonteiro(benchmark::State& state) {
    for (auto _ : state) {
        relogio::RelogioManual& clock = relogio::RelogioManual::instalar(1'767'225'600'000);
        {
            Janela j;
            const auto mascote = mascoteSobre(j.pagina);
            for (int ms = 0; ms < 1000; ++ms) {
                j.mover(ms);
                clock.avancar(1);
            }
            state.counters["publicacoes_s"] = mascote->publicacoes();
            state.counters["olhares_s"] = mascote->figura() ? mascote->figura()->olharesAplicados() : 0;
        }
        relogio::RelogioManual::desinstalar();
    }
}
BENCHMARK(BM_UmSegundoDePonteiro)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tema::aplicar(tema::Modo::claro, 1.0);
    PresencaDasSinapses presenca;
    gPresenca = &presenca;
    SinapsesEstado& estado = sinapsesDaMedida().estado();
    sinapsesDaMedida().contaAtual = [] { return u"ana"_s; };
    Zerudad lia;
    lia.id = u"s1"_s;
    lia.nome = u"Lia"_s;
    estado.registrarParaTeste(lia);
    esperar(presenca.definir(u"ana"_s, u"s1"_s, {.modo = ModoDePresenca::app}));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sinapsesDaMedida().refazer();
    return 0;
}
