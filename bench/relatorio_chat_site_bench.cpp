// A website chat's report page over 90 days, against the account stand-in behind a signed-in
// session: the figures, the comparison with the previous period and the breakdowns by
// department, page and hour, with BM_PrimeiraPintura/<page rows> rows by page (200, the case
// to keep in view, and 20):
// - BM_PrimeiraPintura: wall time from opening the page until its first paint with the answer
//   (the request on loopback included; the page asks when it opens);
// - BM_QuadroAoRedimensionar: one frame while the window is resized, the width going back and
//   forth between 900 and 1000 and the page painted at once. Target: under 16 ms a frame.

#include "caixa_de_bench.h"

#include "ui/base/tema.h"
#include "ui/mensagens/relatorio_chat_site.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

CaixaDeBench* caixa = nullptr;
const Json kChat = Json{{"id", "w1"}, {"nome", "Loja"}};

Json periodo(int fator) {
    return Json{{"conversas", 1'200 * fator},
                {"mensagens", 9'800 * fator},
                {"visitantes", 4'100 * fator},
                {"leads", 310 * fator},
                {"passagens", 120 * fator},
                {"resolvidas_ia", 800 * fator},
                {"resolvidas_humano", 280 * fator},
                {"primeira_resposta_s", 42},
                {"resolucao_s", 1'900},
                {"satisfacao", 4.4},
                {"avaliacoes", 210 * fator}};
}

// A 90-day answer with `paginas` rows by page, 12 departments and the 24 hours.
Json relatorioDe90Dias(int paginas) {
    Json r = Json{{"atual", periodo(2)}, {"anterior", periodo(1)}, {"dias", 90}};
    Json setores = Json::array();
    for (int i = 0; i < 12; ++i)
        setores.push_back(Json{{"setor", json::js(u"Setor %1"_s.arg(i))}, {"conversas", 300 - i * 20}});
    Json porPagina = Json::array();
    for (int i = 0; i < paginas; ++i)
        porPagina.push_back(
            Json{{"pagina", json::js(u"https://loja.exemplo/produtos/categoria-%1/item"_s.arg(i))},
                 {"conversas", 2'000 - i * 7}});
    Json horas = Json::array();
    for (int h = 0; h < 24; ++h)
        horas.push_back(Json{{"hora", h}, {"total", 40 + (h * 37) % 90}});
    r["por_setor"] = std::move(setores);
    r["por_pagina"] = std::move(porPagina);
    r["por_hora"] = std::move(horas);
    return r;
}

// The page as the chats page opens it: in a scrolled window of its own.
struct Tela {
    QScrollArea janela;
    RelatorioDoChatSite* relatorio;
    Tela() : relatorio(new RelatorioDoChatSite(kChat)) {
        janela.setWidget(relatorio);
        janela.setWidgetResizable(true);
        janela.resize(1000, 760);
        janela.show();
    }
    bool carregada() const { return relatorio->relatorio().has_value() && !relatorio->carregando(); }
};

void BM_PrimeiraPintura(benchmark::State& estado) {
    caixa->servidor.mensagens.analyticsDoSite.insert(u"w1"_s, relatorioDe90Dias(int(estado.range(0))));
    for (auto _ : estado) {
        QElapsedTimer t;
        t.start();
        Tela tela;
        if (!apoio::girarAte([&] { return tela.carregada(); }, 20'000)) {
            estado.SkipWithError("o relatório não carregou");
            return;
        }
        tela.janela.repaint();
        estado.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        estado.counters["widgets"] = double(tela.relatorio->findChildren<QWidget*>().size());
    }
}
BENCHMARK(BM_PrimeiraPintura)
    ->Arg(20)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

void BM_QuadroAoRedimensionar(benchmark::State& estado) {
    caixa->servidor.mensagens.analyticsDoSite.insert(u"w1"_s, relatorioDe90Dias(200));
    Tela tela;
    if (!apoio::girarAte([&] { return tela.carregada(); }, 20'000)) {
        estado.SkipWithError("o relatório não carregou");
        return;
    }
    bool largo = false;
    for (auto _ : estado) {
        tela.janela.resize(largo ? 1000 : 900, 760);
        QCoreApplication::processEvents();
        tela.janela.repaint();
        largo = !largo;
    }
}
BENCHMARK(BM_QuadroAoRedimensionar)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    tema::aplicar(tema::Modo::claro, 1.0);
    CaixaDeBench c;
    caixa = &c;
    // The chat the report is of, as the stand-in keeps the account's chats.
    c.servidor.mensagens.sites.append(kChat);
    if (!c.ligar(Json::array())) {
        qWarning("a caixa de mensagens não carregou");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    caixa = nullptr;
    return 0;
}
