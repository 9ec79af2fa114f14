// The team room screen's apply and redraw with a whole history of 2,000 messages:
// - the first apply of a "completo" answer and the redraw it causes (every bubble built);
// - the same answer again, as the long poll brings it when nothing changed (rows kept);
// - one new message at the end of the 2,000;
// - scrolling from the newest message to the oldest at once, and one wheel step of 120 px;
// - the visible list alone (the sort by order plus the placeholders), computed at every redraw.
// Wall time per operation, in milliseconds.

#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/portas/conta_de_sync.h"
#include "equipe/caixa_equipe.h"
#include "equipe/sala_page.h"
#include "ui/base/tema.h"
#include "ui/conversa_entre_pessoas/conversa_entre_pessoas.h"
#include "ui/equipe/sala_da_equipe_tela.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString kEu = u"a11ce000000000000000000000000001"_s;
const QString kBruno = u"b0b00000000000000000000000000002"_s;

class ContaDoBench : public app_state::ContaDeSync {
public:
    std::optional<app_state::PerfilDeSync> provedorDaSincronia() const override { return std::nullopt; }
    QCoro::Task<QString> chaveDoPerfil(QString) override { co_return QString(); }
    QString idDaConta() const override { return kEu; }
};

Json resposta(int n, qint64 seq) {
    Json mensagens = Json::array();
    for (int i = 1; i <= n; ++i)
        mensagens.push_back(Json{{"id", json::js(u"m"_s + QString::number(i))},
                                 {"ordem", i},
                                 {"autor_id", json::js(i % 3 ? kBruno : kEu)},
                                 {"autor_nome", i % 3 ? "Bruno" : "Ana"},
                                 {"tipo", "texto"},
                                 {"texto", json::js(u"Mensagem número "_s + QString::number(i) +
                                                    u" sobre a vitrine e as fotos da semana."_s)},
                                 {"criada_em", 1'700'000'000 + i * 40}});
    return Json{{"sala",
                 {{"id", "s1"},
                  {"tipo", "grupo"},
                  {"nome", "Vitrine"},
                  {"membros", Json::array({json::js(kEu), json::js(kBruno)})},
                  {"pessoas", Json::array({Json{{"id", json::js(kBruno)}, {"nome", "Bruno"}}})}}},
                {"mensagens", mensagens},
                {"leituras", {{kBruno.toStdString(), {{"vista", n - 5}, {"entregue", n}}}}},
                {"completo", true},
                {"seq", seq}};
}

std::unique_ptr<SalaDaEquipeTela> novaTela() {
    auto t = std::make_unique<SalaDaEquipeTela>(u"s1"_s, QString(), CaixaDaEquipe::instance());
    t->resize(900, 700);
    t->show();
    return t;
}

void BM_PrimeiraAplicacao2000(benchmark::State& st) {
    const Json r = resposta(2000, 1);
    for (auto _ : st) {
        auto tela = novaTela();
        QElapsedTimer t;
        t.start();
        tela->estado()._aplicar(r);
        QCoreApplication::processEvents();
        st.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        benchmark::DoNotOptimize(tela->conversa()->itens().size());
    }
}
BENCHMARK(BM_PrimeiraAplicacao2000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_MesmaRespostaDeNovo2000(benchmark::State& st) {
    auto tela = novaTela();
    tela->estado()._aplicar(resposta(2000, 1));
    QCoreApplication::processEvents();
    const Json r = resposta(2000, 2);
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        tela->estado()._aplicar(r);
        QCoreApplication::processEvents();
        st.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_MesmaRespostaDeNovo2000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_UmaNovaNoFim2000(benchmark::State& st) {
    auto tela = novaTela();
    tela->estado()._aplicar(resposta(2000, 1));
    QCoreApplication::processEvents();
    int n = 2000;
    for (auto _ : st) {
        ++n;
        const Json nova{{"sala", resposta(0, 0)["sala"]},
                        {"mensagens", Json::array({Json{{"id", json::js(u"m"_s + QString::number(n))},
                                                        {"ordem", n},
                                                        {"autor_id", json::js(kBruno)},
                                                        {"autor_nome", "Bruno"},
                                                        {"texto", "Chegou mais uma."},
                                                        {"criada_em", 1'800'000'000}}})},
                        {"seq", n}};
        QElapsedTimer t;
        t.start();
        tela->estado()._aplicar(nova);
        QCoreApplication::processEvents();
        st.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_UmaNovaNoFim2000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_RolarAteOTopo2000(benchmark::State& st) {
    auto tela = novaTela();
    tela->estado()._aplicar(resposta(2000, 1));
    QCoreApplication::processEvents();
    QScrollBar* barra = tela->conversa()->area()->verticalScrollBar();
    for (auto _ : st) {
        tela->conversa()->rolarPara(0);
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        barra->setValue(0);
        QCoreApplication::processEvents();
        st.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_RolarAteOTopo2000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_PassoDeRolagem2000(benchmark::State& st) {
    auto tela = novaTela();
    tela->estado()._aplicar(resposta(2000, 1));
    QCoreApplication::processEvents();
    QScrollBar* barra = tela->conversa()->area()->verticalScrollBar();
    for (auto _ : st) {
        if (barra->value() < 120) barra->setValue(barra->maximum());
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        barra->setValue(barra->value() - 120);
        QCoreApplication::processEvents();
        st.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_PassoDeRolagem2000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

void BM_ListaVisivel2000(benchmark::State& st) {
    SalaPage p(u"s1"_s, QString(), CaixaDaEquipe::instance());
    p._aplicar(resposta(2000, 1));
    for (auto _ : st)
        benchmark::DoNotOptimize(p.mensagensNaTela().size());
}
BENCHMARK(BM_ListaVisivel2000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    tema::aplicar(tema::Modo::claro, 1.0);
    apoio::abrirStoreDeTeste();
    ContaDoBench conta;
    app_state::instalarContaDeSync(&conta);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    app_state::instalarContaDeSync(nullptr);
    return 0;
}
