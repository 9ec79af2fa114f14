// A long conversation in the lazy message list: opening 10,000 messages at their end
// (only the rows near the view are built; the goal is under 200 ms), and scrolling from the
// end to the start in wheel steps. Between two steps the interface thread has one idle turn
// of its loop, as it has between a person's wheel events; every step and every idle turn is
// a time the thread is held, and the goal is none over 16 ms. Rows are real message views:
// prompts and Markdown answers.

#include "core/base/relogio.h"
#include "apoio/janela_de_teste.h"
#include "main/objetos_da_janela.h"
#include "core/app_state/servicos.h"
#include "plataforma/movimento_reduzido.h"
#include "ui/mensagem/lista_de_mensagens.h"
#include "ui/mensagem/mensagem_viva.h"
#include "ui/mensagem/message_view.h"
#include "ui/mensagem/respostas_intercaladas.h"

#include "janela_de_bench.h"

#include <QElapsedTimer>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

namespace {

QList<Message> conversa(int n) {
    static const QStringList respostas = {
        QStringLiteral("Claro. Um parágrafo com **negrito**, `código` e um [link](https://exemplo.com/a), "
                       "longo o bastante para quebrar em duas ou três linhas na coluna da conversa."),
        QStringLiteral(
            "## Passos\n\n- primeiro item da lista\n- segundo item, com *ênfase*\n- terceiro item\n\n"
            "E uma frase final."),
        QStringLiteral("```cpp\nint soma(int a, int b) {\n    return a + b;\n}\n```\n\nO código acima soma."),
        QStringLiteral("Resposta curta."),
    };
    QList<Message> saida;
    saida.reserve(n);
    for (int i = 0; i < n; ++i) {
        const bool pergunta = i % 2 == 0;
        const QString texto = pergunta ? QStringLiteral("Pergunta número %1: como faço isso?").arg(i)
                                       : respostas.at((i / 2) % respostas.size());
        Message m(QStringLiteral("m%1").arg(i), QStringLiteral("c1"),
                  pergunta ? QStringLiteral("user") : QStringLiteral("assistant"), {ContentPart::text(texto)},
                  1'700'000'000'000 + i * 1'000, 1'700'000'000'000 + i * 1'000 + 500);
        m.status = QStringLiteral("completed");
        saida << m;
    }
    return saida;
}

// The list as a chat screen sets it up: each row a message view in a kept-alive wrapper.
std::unique_ptr<ListaDeMensagens> lista(const QList<Message>& mensagens, int& construidas) {
    auto l = std::make_unique<ListaDeMensagens>();
    l->resize(760, 820);
    l->definirEspacamento(8);
    l->definirEstimativa([&mensagens](int i, int largura) {
        const int porLinha = std::max(20, std::min(largura, 760) / 8);
        return 64 + 22 * int(mensagens.at(i).text().size() / porLinha + 1);
    });
    l->definirConstrutor([&mensagens, &construidas](int i) {
        ++construidas;
        auto* vista = new MessageView;
        auto* viva = new MensagemViva(mensagens.at(i).id, vista);
        const Message m = mensagens.at(i);
        viva->construir(m.id, [vista, m] {
            EntradasDaMensagem e;
            e.mensagem = m;
            vista->definir(std::move(e), {});
        });
        return viva;
    });
    QStringList chaves;
    for (const Message& m : mensagens)
        chaves << m.id;
    l->definirChaves(chaves);
    return l;
}

void BM_AbrirConversaLonga(benchmark::State& state) {
    const QList<Message> mensagens = conversa(int(state.range(0)));
    int construidas = 0;
    for (auto _ : state) {
        apoio::refazerObjetosDaJanela();
        construidas = 0;
        auto l = lista(mensagens, construidas);
        l->show();
        l->rolarParaOFim();
        QCoreApplication::sendPostedEvents();
        benchmark::DoNotOptimize(l->construidas().size());
        state.PauseTiming();
        l.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        apoio::refazerObjetosDaJanela();
        state.ResumeTiming();
    }
    state.counters["linhas_construidas"] = construidas;
}
BENCHMARK(BM_AbrirConversaLonga)->Arg(10'000)->Unit(benchmark::kMillisecond);

// What the loop does after each event it handled: the deletions that event asked for (a
// loop runs them when control returns to it, so they belong to the same turn).
void apagarPendentes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// The interface thread's own CPU time: on a loaded machine the wall time of a step also
// holds the time the thread waited for a core, which this does not.
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Percentis {
    double p50 = 0;
    double p99 = 0;
    double max = 0;
};

Percentis percentis(std::vector<double> v) {
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    return {v.at(v.size() / 2), v.at(size_t(double(v.size()) * 0.99)), v.back()};
}

void BM_RolarDoFimAoInicio(benchmark::State& state) {
    const QList<Message> mensagens = conversa(int(state.range(0)));
    std::vector<double> passos;
    std::vector<double> ociosos;
    std::vector<double> cpuPassos;
    std::vector<double> cpuOciosos;
    int construidas = 0;
    for (auto _ : state) {
        state.PauseTiming();
        apoio::refazerObjetosDaJanela();
        construidas = 0;
        auto l = lista(mensagens, construidas);
        l->show();
        l->rolarParaOFim();
        QCoreApplication::sendPostedEvents();
        apagarPendentes();
        // The opened conversation's first frame (the window's first paint) is part of
        // opening, not of scrolling.
        QCoreApplication::processEvents();
        apagarPendentes();
        passos.clear();
        ociosos.clear();
        cpuPassos.clear();
        cpuOciosos.clear();
        state.ResumeTiming();
        QScrollBar* barra = l->verticalScrollBar();
        // Wheel steps of three lines (120 px) until the start: the step (the scroll, the
        // layout and the events it posts), then one idle turn of the loop, where the window
        // paints its frame and the list may prepare rows ahead.
        while (barra->value() > 0) {
            QElapsedTimer t;
            t.start();
            double c = cpuMs();
            barra->setValue(barra->value() - 120);
            QCoreApplication::sendPostedEvents();
            apagarPendentes();
            passos.push_back(ms(t));
            cpuPassos.push_back(cpuMs() - c);
            t.restart();
            c = cpuMs();
            QCoreApplication::processEvents();
            apagarPendentes();
            ociosos.push_back(ms(t));
            cpuOciosos.push_back(cpuMs() - c);
        }
        state.PauseTiming();
        l.reset();
        apagarPendentes();
        apoio::refazerObjetosDaJanela();
        state.ResumeTiming();
    }
    const Percentis p = percentis(passos);
    const Percentis o = percentis(ociosos);
    state.counters["passos"] = double(passos.size());
    state.counters["passo_p50_ms"] = p.p50;
    state.counters["passo_p99_ms"] = p.p99;
    state.counters["passo_max_ms"] = p.max;
    state.counters["ocioso_p99_ms"] = o.p99;
    state.counters["ocioso_max_ms"] = o.max;
    // The goal: no step and no idle turn over 16 ms.
    state.counters["bloqueio_max_ms"] = std::max(p.max, o.max);
    const Percentis cp = percentis(cpuPassos);
    const Percentis co = percentis(cpuOciosos);
    state.counters["passo_cpu_p50_ms"] = cp.p50;
    state.counters["passo_cpu_p99_ms"] = cp.p99;
    state.counters["ocioso_cpu_p99_ms"] = co.p99;
    state.counters["bloqueio_cpu_max_ms"] = std::max(cp.max, co.max);
    state.counters["linhas_construidas"] = construidas;
}
BENCHMARK(BM_RolarDoFimAoInicio)->Arg(10'000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return rodarBenchsDeJanela(argc, argv, [] { servicos::movimentoReduzido().definir(true); });
}
