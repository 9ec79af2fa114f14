// A long answer streamed token by token into the message view's streamed-answer
// component: the cost of one delta as the answer grows (settled pieces are never parsed
// again, so it should stay flat from 1 KB to 1 MB), one 30 ms reveal tick of a
// 1,000-token-per-second stream, and the memory of many drawn messages.

#include "core/base/relogio.h"
#include "core/app_state/servicos.h"
#include "plataforma/movimento_reduzido.h"
#include "ui/mensagem/bloco_de_codigo.h"
#include "ui/mensagem/message_view.h"
#include "ui/mensagem/pedaco_markdown.h"
#include "ui/mensagem/resposta_transmitida.h"
#include "ui/mensagem/texto_rico.h"

#include "janela_de_bench.h"

#include <QFile>
#include <QImage>
#include <QLayout>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A model-like answer: headings, paragraphs, lists, code and math, repeated.
QString respostaLonga(qsizetype tamanho) {
    static const QStringList blocos = {
        QStringLiteral(
            "## Seção\n\nUm parágrafo com **negrito**, `código` e um [link](https://exemplo.com/a). "
            "Mais algumas palavras para o parágrafo ficar com o tamanho de uma resposta comum.\n\n"),
        QStringLiteral("- primeiro item da lista\n- segundo item, com *ênfase*\n- terceiro item\n\n"),
        QStringLiteral("```cpp\nint soma(int a, int b) {\n    return a + b;\n}\n```\n\n"),
        QStringLiteral("A área é $\\pi r^2$ e o resto segue em texto corrido, frase após frase.\n\n"),
        QStringLiteral("> Uma citação curta de alguém.\n\n"),
    };
    QString t;
    t.reserve(tamanho + 512);
    for (int i = 0; t.size() < tamanho; ++i)
        t += blocos.at(i % blocos.size());
    return t.left(tamanho);
}

// Tokens of about four code units, as a model streams them.
qsizetype proximoToken(const QString& t, qsizetype pos) {
    return qMin(t.size(), pos + 4);
}

std::unique_ptr<RespostaTransmitida> trechoAte(const QString& texto, qsizetype ate) {
    EntradasDoTrecho e;
    e.idDoBloco = QStringLiteral("m1:resposta");
    e.conversaId = QStringLiteral("c1");
    e.emTransmissao = true;
    e.texto = texto.left(qMin<qsizetype>(4000, ate));
    auto r = std::make_unique<RespostaTransmitida>(e);
    r->resize(720, 400);
    // Up to the size asked in large steps (untimed): pieces settle as they would.
    for (qsizetype p = e.texto.size(); p < ate;) {
        p = qMin(ate, p + 4000);
        e.texto = texto.left(p);
        r->definir(e);
    }
    // Every piece shown and laid out once, as the screen would have done by now.
    r->quadros()->construirTodos();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    r->layout()->activate();
    return r;
}

// One streamed delta (one token) at a given answer size, with the layout it causes.
void BM_DeltaDaResposta(benchmark::State& state) {
    servicos::movimentoReduzido().definir(true);
    const qsizetype tamanho = state.range(0);
    const QString texto = respostaLonga(tamanho + 200'000);
    auto r = trechoAte(texto, tamanho);
    EntradasDoTrecho e = r->entradas();
    qsizetype pos = tamanho;
    for (auto _ : state) {
        pos = proximoToken(texto, pos);
        e.texto = texto.left(pos);
        r->definir(e);
        r->layout()->activate();
        // The replaced tail goes as it would on the next turn of the event loop.
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["pedacos_assentados"] = double(r->assentado().pedacos().size());
    state.counters["cauda"] = double(r->assentado().cauda().size());
}
BENCHMARK(BM_DeltaDaResposta)
    ->Arg(1 << 10)
    ->Arg(16 << 10)
    ->Arg(128 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMicrosecond);

// One 30 ms tick of a 1,000-token-per-second stream: 30 new tokens arrive and the reveal
// steps once. Each iteration must stay well under a 16 ms frame.
void BM_TiqueAMilTokensPorSegundo(benchmark::State& state) {
    servicos::movimentoReduzido().definir(false);
    relogio::RelogioManual::instalar();
    const qsizetype tamanho = state.range(0);
    const QString texto = respostaLonga(tamanho + 400'000);
    auto r = trechoAte(texto, tamanho);
    EntradasDoTrecho e = r->entradas();
    qsizetype pos = tamanho;
    for (auto _ : state) {
        for (int i = 0; i < 30; ++i)
            pos = proximoToken(texto, pos);
        e.texto = texto.left(pos);
        r->definir(e);
        relogio::RelogioManual::atual()->avancar(30);
        r->layout()->activate();
    }
    r.reset();
    relogio::RelogioManual::desinstalar();
    servicos::movimentoReduzido().definir(true);
}
BENCHMARK(BM_TiqueAMilTokensPorSegundo)->Arg(1 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// One reveal step of a code fence growing at the live end of an answer (a token of four code
// units, the fence's last line feed left out as the markdown hands it over) while its colours
// are awaited, by the lines the fence has: a step should cost the same at ten lines as at
// two thousand.
void BM_CercaQueCresce(benchmark::State& state) {
    const QString linha = QStringLiteral("    total += valor * fator; // soma\n");
    const int linhas = int(state.range(0));
    const QString fonte = linha.repeated(linhas + 20'000);
    qsizetype pos = linha.size() * linhas;
    BlocoDeCodigo b(QStringLiteral("cpp"), fonte.left(pos - 1), false);
    b.resize(720, b.sizeHint().height());
    b.layout()->activate();
    for (auto _ : state) {
        pos += 4;
        QString codigo = fonte.left(pos);
        if (codigo.endsWith(u'\n')) codigo.chop(1);
        b.redefinir(QStringLiteral("cpp"), codigo, false);
        b.resize(720, b.sizeHint().height());
        b.layout()->activate();
    }
    state.counters["linhas"] = double(b.codigo().count(u'\n') + 1);
}
BENCHMARK(BM_CercaQueCresce)->Arg(10)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// A settled piece of about 4 KB as models write them: prose, lists, five code blocks, a
// table and formulas. One iteration builds its view in a shown column, lays it out, and
// paints its first frame, as the end of an answer does for each piece it settles.
QString pedacoDeResposta() {
    QString t;
    for (int i = 0; i < 5; ++i) {
        t += QStringLiteral(
            "### Passo %1\n\nPara resolver o problema, primeiro lemos a entrada com **cuidado** e "
            "guardamos os valores em `vetor`. Depois ordenamos e percorremos uma vez só; o custo fica "
            "em $O(n \\log n)$, o que basta para a entrada dada. Veja também [a documentação]"
            "(https://exemplo.com/doc/%1).\n\n"
            "- ler os dados\n- ordenar com `std::sort`\n- somar os pares vizinhos\n\n"
            "```cpp\n#include <algorithm>\n#include <vector>\n\nint somaDosPares(std::vector<int> v) {\n"
            "    std::sort(v.begin(), v.end());\n    int soma = 0;\n"
            "    for (std::size_t i = 1; i < v.size(); i += 2)\n        soma += v[i] - v[i - 1];\n"
            "    return soma; // o resultado esperado\n}\n```\n\n"
            "A fórmula do passo é\n\n$$\\sum_{i=1}^{n} (a_{2i} - a_{2i-1})$$\n\n"
            "e o resto segue em texto corrido, frase após frase, como uma resposta comum costuma ter "
            "quando explica cada escolha ao leitor.\n\n")
                 .arg(i + 1);
    }
    t += QStringLiteral(
        "| Entrada | Saída | Tempo |\n|---|---:|:---:|\n| `[1, 2]` | 1 | 0,1 ms |\n"
        "| `[4, 1, 3, 2]` | 2 | 0,2 ms |\n| `[]` | 0 | 0,0 ms |\n\nFim.\n");
    return t;
}

void BM_PedacoAssentado(benchmark::State& state) {
    servicos::movimentoReduzido().definir(true);
    const QString texto = pedacoDeResposta();
    QWidget tela;
    tela.resize(720, 900);
    auto* coluna = new QVBoxLayout(&tela);
    coluna->setContentsMargins(0, 0, 0, 0);
    tela.show();
    QImage quadro(720, 900, QImage::Format_ARGB32_Premultiplied);
    EntradasDoTrecho e;
    e.idDoBloco = QStringLiteral("m1:resposta");
    e.conversaId = QStringLiteral("c1");
    int n = 0;
    for (auto _ : state) {
        const TextoRico::LarguraPrevista largura(tela.width());
        auto* v = new VistaDoPedaco(texto, QString::number(n++), {}, e, &tela);
        coluna->addWidget(v);
        v->show();
        coluna->activate();
        v->render(&quadro);
        state.PauseTiming();
        delete v;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["kb"] = double(texto.size()) / 1024;
}
BENCHMARK(BM_PedacoAssentado)->Unit(benchmark::kMillisecond);

long residenteKb() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> campos = f.readAll().split(' ');
    return campos.size() > 1 ? campos.at(1).toLong() * 4 : 0;
}

// Memory of drawn messages: prompts and short answers, as a long conversation has them.
void BM_MemoriaDeMensagens(benchmark::State& state) {
    servicos::movimentoReduzido().definir(true);
    const int n = int(state.range(0));
    for (auto _ : state) {
        const long antes = residenteKb();
        QWidget tela;
        auto* coluna = new QVBoxLayout(&tela);
        for (int i = 0; i < n; ++i) {
            const bool pergunta = i % 2 == 0;
            Message m(
                QStringLiteral("m%1").arg(i), QStringLiteral("c1"),
                pergunta ? QStringLiteral("user") : QStringLiteral("assistant"),
                {ContentPart::text(pergunta ? QStringLiteral("Uma pergunta curta?")
                                            : QStringLiteral("Uma resposta com **negrito** e `código`."))},
                1'700'000'000'000 + i, 1'700'000'001'000 + i);
            auto* v = new MessageView(&tela);
            EntradasDaMensagem e;
            e.mensagem = m;
            v->definir(e, {});
            coluna->addWidget(v);
        }
        state.counters["kb_por_mensagem"] = double(residenteKb() - antes) / n;
    }
}
BENCHMARK(BM_MemoriaDeMensagens)->Arg(500)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return rodarBenchsDeJanela(argc, argv);
}
