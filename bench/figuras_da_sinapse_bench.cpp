// The companions' figures under load.
//   BM_VinteFigurasA120Hz   20 living figures under the floating mascot's pointer scope in a
//                           1200 × 800 window while the pointer moves at 120 Hz for one second
//                           of the manual clock, each step's events and repaints processed:
//                           wall time per 8.3 ms step (frame time), gaze changes per figure per
//                           second (olhares_por_figura_s, the rule allows about 15), repaints
//                           of the figures per second (repinturas_s) and repaints of the whole
//                           window (janela_inteira, should be 0).
//   BM_FolhaGerada          drawing one character's two sheets when none is shipped: time per
//                           sheet on its worker (us_base, us_expressao) and memory per sheet
//                           (kb_base, kb_expressao).
//   BM_FolhaWebp            decoding the same sheets from WebP files (what shipped art costs).
//   BM_ListaAbre            opening a list of 30 companions of the three catalogue mascots:
//                           the cache's hit rate on the first opening (cold) and on the next.

#include "apoio/sinapses_de_teste.h"
#include "core/base/relogio.h"
#include "sinapses/catalogo.h"
#include "sinapses/folhas_da_sinapse.h"
#include "sinapses/presenca.h"
#include "sinapses/sinapses_estado.h"
#include "ui/base/tema.h"
#include "ui/sinapses/mascote_da_sinapse.h"
#include "ui/sinapses/mascote_flutuante.h"
#include "ui/sinapses/mascote_vivo.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImageWriter>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTemporaryDir>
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

void girarAte(const std::function<bool()>& pronto) {
    QElapsedTimer t;
    t.start();
    while (!pronto() && t.elapsed() < 30'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

ServicosDaPersonalizacao servicos() {
    ServicosDaPersonalizacao s{sinapsesDaMedida().estado(), *gPresenca};
    s.abrirSinapse = [](QString) {};
    s.movimentoReduzido = [] { return false; };
    return s;
}

// Counts paint events: of every figure, and of the window's page covering all of it.
class Contador : public QObject {
public:
    QWidget* pagina = nullptr;
    int figuras = 0;
    int inteira = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Paint) return false;
        if (o == pagina) {
            if (static_cast<QPaintEvent*>(e)->rect() == pagina->rect()) ++inteira;
        } else if (qobject_cast<MascoteDaSinapse*>(o)) {
            ++figuras;
        }
        return false;
    }
};

void BM_VinteFigurasA120Hz(benchmark::State& state) {
    for (auto _ : state) {
        relogio::RelogioManual& clock = relogio::RelogioManual::instalar(1'767'225'600'000);
        {
            QWidget janela;
            janela.resize(1200, 800);
            auto* pagina = new QWidget(&janela);
            pagina->setGeometry(0, 0, 1200, 800);
            pagina->setAutoFillBackground(true);
            auto mascote = std::make_unique<MascoteFlutuante>(
                pagina, [] { return QString(); }, [](const Zerudad&) { return new QWidget; }, servicos());
            mascote->definirEscopo(&janela);
            Zerudad lia = *sinapsesDaMedida().estado().porId(u"s1"_s);
            QList<MascoteVivoDaSinapse*> figuras;
            for (int i = 0; i < 20; ++i) {
                auto* f = new MascoteVivoDaSinapse(lia, i % 2 ? 28 : 60, servicos(), pagina);
                f->move(40 + (i % 10) * 110, 80 + (i / 10) * 200);
                figuras << f;
            }
            janela.show();
            // The sheets decoded (drawn once: none ships) before the pointer moves.
            girarAte([&] {
                for (MascoteVivoDaSinapse* f : std::as_const(figuras))
                    if (!f->figura() || !f->figura()->quadro()) return false;
                return true;
            });
            QCoreApplication::processEvents();
            Contador contador;
            contador.pagina = pagina;
            pagina->installEventFilter(&contador);
            for (QWidget* w : pagina->findChildren<MascoteDaSinapse*>())
                w->installEventFilter(&contador);
            const int antes = figuras[0]->figura()->olharesAplicados();

            QElapsedTimer tempo;
            tempo.start();
            const int passos = 120;
            for (int i = 0; i < passos; ++i) {
                const QPointF local(100 + i * 8, 300 + (i % 40) * 5);
                QMouseEvent e(QEvent::MouseMove, local, local, pagina->mapToGlobal(local), Qt::NoButton,
                              Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(pagina, &e);
                clock.avancarUs(1'000'000 / 120);
                QCoreApplication::processEvents();
            }
            const double ns = double(tempo.nsecsElapsed());
            double olhares = 0;
            for (MascoteVivoDaSinapse* f : std::as_const(figuras))
                olhares += f->figura()->olharesAplicados();
            state.counters["quadro_us"] = ns / passos / 1000.0;
            state.counters["olhares_por_figura_s"] = olhares / figuras.size() - antes;
            state.counters["repinturas_s"] = contador.figuras;
            state.counters["repinturas_por_figura_s"] = double(contador.figuras) / (figuras.size() + 1);
            state.counters["janela_inteira"] = contador.inteira;
            state.counters["publicacoes_s"] = mascote->publicacoes();
            pagina->removeEventFilter(&contador);
        }
        relogio::RelogioManual::desinstalar();
    }
}
BENCHMARK(BM_VinteFigurasA120Hz)->Iterations(1)->Unit(benchmark::kMillisecond);

void medirFolhas(benchmark::State& state, const QString& pasta) {
    double usBase = 0, usExp = 0, kbBase = 0, kbExp = 0;
    int n = 0;
    for (auto _ : state) {
        // A cold cache each round.
        FolhasDaSinapse f;
        if (!pasta.isEmpty()) f.pasta = pasta;
        f.pedir(u"bit.webp"_s);
        f.pedir(u"bit_expressoes.webp"_s);
        girarAte([&] {
            return f.entrada(u"bit.webp"_s)->estado != FolhasDaSinapse::Estado::carregando &&
                   f.entrada(u"bit_expressoes.webp"_s)->estado != FolhasDaSinapse::Estado::carregando;
        });
        const FolhasDaSinapse::Entrada b = *f.entrada(u"bit.webp"_s);
        const FolhasDaSinapse::Entrada e = *f.entrada(u"bit_expressoes.webp"_s);
        if (b.imagem.isNull() || e.imagem.isNull()) state.SkipWithError("a sheet failed");
        usBase += b.duracaoUs;
        usExp += e.duracaoUs;
        kbBase = b.imagem.sizeInBytes() / 1024.0;
        kbExp = e.imagem.sizeInBytes() / 1024.0;
        ++n;
    }
    state.counters["us_base"] = usBase / n;
    state.counters["us_expressao"] = usExp / n;
    state.counters["kb_base"] = kbBase;
    state.counters["kb_expressao"] = kbExp;
}

void BM_FolhaGerada(benchmark::State& state) {
    medirFolhas(state, {});
}
BENCHMARK(BM_FolhaGerada)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_FolhaWebp(benchmark::State& state) {
    // The drawn sheets written as lossless WebP, as shipped art would be.
    QTemporaryDir pasta;
    FolhasDaSinapse f;
    for (const QString& nome : {u"bit.webp"_s, u"bit_expressoes.webp"_s}) {
        f.pedir(nome);
        girarAte([&] { return f.entrada(nome)->estado != FolhasDaSinapse::Estado::carregando; });
        QImageWriter w(pasta.filePath(nome), "webp");
        w.setQuality(100);
        if (!w.write(f.entrada(nome)->imagem)) state.SkipWithError("no WebP writer");
    }
    medirFolhas(state, pasta.path() + u'/');
}
BENCHMARK(BM_FolhaWebp)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_ListaAbre(benchmark::State& state) {
    const QStringList ids{u"bit"_s, u"luma"_s, u"tico"_s};
    for (auto _ : state) {
        // A cold cache each round, then the same one warm.
        FolhasDaSinapse f;
        double taxas[2] = {0, 0};
        for (double& taxa : taxas) {
            f.zerarContagem();
            std::vector<std::unique_ptr<MascoteDaSinapse>> lista;
            for (int i = 0; i < 30; ++i)
                lista.push_back(std::make_unique<MascoteDaSinapse>(
                    AparenciaDaSinapse{u"mascote"_s, ids[i % 3], u"#4F8EF7"_s}, HumorDaSinapse::neutro, 28,
                    nullptr, f));
            girarAte([&] {
                for (const auto& m : lista)
                    if (!m->quadro()) return false;
                return true;
            });
            taxa = double(f.acertos()) / double(f.acertos() + f.decodificacoes());
        }
        state.counters["acerto_frio"] = taxas[0];
        state.counters["acerto_quente"] = taxas[1];
    }
}
BENCHMARK(BM_ListaAbre)->Iterations(1)->Unit(benchmark::kMillisecond);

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
    lia.aparencia = {u"mascote"_s, u"bit"_s, u"#4F8EF7"_s};
    estado.registrarParaTeste(lia);
    esperar(presenca.definir(u"ana"_s, u"s1"_s, {.modo = ModoDePresenca::app}));
    // The figures read the shipped catalogue.
    esperar([]() -> QCoro::Task<> { co_await CatalogoDasSinapses::carregar(); }());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sinapsesDaMedida().refazer();
    return 0;
}
