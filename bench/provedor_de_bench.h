#pragma once

// What the benchmarks of a streamed answer share: a model-like answer cut into deltas and the
// provider stand-in that streams them (an OpenAI-compatible server on the system's own HTTP
// server, run on a thread of its own).

#include "core/base/json.h"
#include "core/rede/servidor_http.h"
#include "llm/cerebro.h"
#include "llm/resumo_continuidade.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>

namespace provedor_de_bench {

using Relogio = std::chrono::steady_clock;

// CPU time of the calling thread.
inline double cpuDaLinhaMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// `linhas` lines of C++ as a model writes it (includes, comments, declarations, loops,
// branches, strings), each function closed, the last lines filling up with declarations.
inline QString codigoLongo(int linhas) {
    QStringList l = {QStringLiteral("#include <cstdio>"), QStringLiteral("#include <vector>")};
    for (int f = 1; l.size() + 13 <= linhas; ++f) {
        const QString n = QString::number(f);
        l << QString()
          << QStringLiteral("// Adds up the weights of group ") + n +
                 QStringLiteral(", odd ones counting against it.")
          << QStringLiteral("static int pesarGrupo") + n + QStringLiteral("(const std::vector<int>& pesos) {")
          << QStringLiteral("    int total = 0;")
          << QStringLiteral("    for (std::size_t i = 0; i < pesos.size(); ++i) {")
          << QStringLiteral("        if (pesos[i] % 2 == 0)")
          << QStringLiteral("            total += pesos[i] * ") + n + QStringLiteral(";")
          << QStringLiteral("        else")
          << QStringLiteral("            total -= pesos[i];  // odd weights subtract")
          << QStringLiteral("    }")
          << QStringLiteral("    std::printf(\"grupo ") + n +
                 QStringLiteral(": %d de %zu\\n\", total, pesos.size());")
          << QStringLiteral("    return total;") << QStringLiteral("}");
    }
    for (int i = 1; l.size() < linhas; ++i)
        l << QStringLiteral("constexpr const char* kNota") + QString::number(i) +
                 QStringLiteral(" = \"nota ") + QString::number(i) + QStringLiteral(" do relatório\";");
    l.resize(linhas);
    return QStringLiteral("```cpp\n") + l.join(u'\n') + QStringLiteral("\n```\n\n");
}

// A model-like answer of about `tamanho` bytes: headings, paragraphs, lists and code. With
// SEM_CODIGO set it holds no code (so nothing starts the highlighter's engine); with FORMULAS
// set it also holds formulas (which start the TeX engine); with CODIGO_LONGO=N its code
// blocks hold N lines of C++ instead of 3 (as long answers' code does).
inline QString respostaDeModelo(qsizetype tamanho) {
    static const QStringList blocos = [] {
        QStringList b = {
            QStringLiteral("## Seção %1\n\n"),
            QStringLiteral(
                "Um parágrafo com **negrito**, `código` e um [link](https://exemplo.com/a), longo o "
                "bastante para quebrar em duas ou três linhas na coluna da conversa, como as "
                "respostas comuns quebram.\n\n"),
            QStringLiteral("- primeiro item da lista\n- segundo item, com *ênfase*\n- terceiro item\n\n"),
            QStringLiteral("Mais um parágrafo de texto corrido, frase após frase, sem nada de especial.\n\n"),
            QStringLiteral("```cpp\nint soma(int a, int b) {\n    return a + b;\n}\n```\n\n"),
            QStringLiteral("> Uma citação curta de alguém.\n\n"),
        };
        bool ok = false;
        const int linhasDeCodigo = qEnvironmentVariableIntValue("CODIGO_LONGO", &ok);
        if (ok && linhasDeCodigo > 0) b[4] = codigoLongo(linhasDeCodigo);
        if (qEnvironmentVariableIsSet("SEM_CODIGO")) b.removeAt(4);
        if (qEnvironmentVariableIsSet("FORMULAS"))
            b.append(QStringLiteral(
                "A soma vale $a + b$ e a área é\n\n$$\\int_0^1 x^2\\,dx = \\frac{1}{3}$$\n\n"));
        return b;
    }();
    // Its size in UTF-8 counted as it grows: measured whole at every block, a 288 KB answer
    // took half a second of the program's time when it was asked inside the program.
    QString t;
    qsizetype bytes = 0;
    for (int i = 0; bytes < tamanho; ++i) {
        const QString& b = blocos.at(i % blocos.size());
        const QString bloco = i % blocos.size() == 0 ? b.arg(i / blocos.size() + 1) : b;
        bytes += bloco.toUtf8().size();
        t += bloco;
    }
    return t;
}

// The answer cut into deltas of about 70 bytes.
inline QStringList emDeltas(const QString& texto, int deltas) {
    QStringList saida;
    const qsizetype passo = std::max<qsizetype>(1, texto.size() / deltas);
    for (qsizetype p = 0; p < texto.size(); p += passo)
        saida << texto.mid(p, passo);
    return saida;
}

inline QByteArray eventoDeTexto(const QString& t) {
    Json c = Json::parse(R"({"choices":[{"index":0,"delta":{}}]})");
    c["choices"][0]["delta"]["content"] = t.toStdString();
    return json::bytes(c);
}

// The provider stand-in, on the system's own HTTP server on a thread of its own (a real
// provider is another process): chat completions stream the scripted deltas on a precise
// timer; anything else is a short answer.
class Provedor : public QObject {
public:
    std::atomic<qint64> ultimoDeltaNs{0};
    // The last delta went out: only from then on can the screen show the whole answer.
    std::atomic<bool> enviouTudo{false};
    std::atomic<double> cpuMs{0};

    void iniciar() {
        _servidor = std::make_unique<servidor_http::ServidorHttp>();
        _servidor->rotaPadrao([this](const servidor_http::PedidoAoServidorHttp& p,
                                     servidor_http::RespostaDoServidorHttp* r) {
            if (!p.caminho.endsWith(u"/chat/completions")) {
                r->responder(404, "{}");
            } else if (ehResumo(p.corpo)) {
                r->responder(200, "data: " + eventoDeTexto(QStringLiteral("Resumo")) + "\n\ndata: [DONE]\n\n",
                             "text/event-stream");
            } else if (ehCompactacao(p.corpo)) {
                // A usable summary, as a model gives: the history is compacted once it is long,
                // not asked again on every answer.
                r->responder(200,
                             "data: " + eventoDeTexto(QStringLiteral(
                                            R"({"objetivo":["Responder"],"feito":["Respostas curtas"],)"
                                            R"("decisoes":[],"pendencias":[],"arquivos":[]})")) +
                                 "\n\ndata: [DONE]\n\n",
                             "text/event-stream");
            } else {
                transmitir(r);
            }
        });
        _servidor->ouvir();
        _porta = _servidor->porta();
    }
    void roteirizar(QStringList deltas, int intervaloMs) {
        _deltas = std::move(deltas);
        _intervaloMs = intervaloMs;
    }
    quint16 porta() const { return _porta; }
    // Run on the stand-in's thread.
    void medirCpu() { cpuMs = cpuDaLinhaMs(); }

private:
    // The conversation's title and summary, asked after an answer, are not the answer under
    // test: a model gives a few words for them.
    static bool ehResumo(const QByteArray& corpo) {
        const Json c = json::ler(corpo);
        if (c.is_object() && c.contains("messages"))
            for (const Json& m : c["messages"])
                if (const QString conteudo = json::qs(m.value("content", Json()));
                    conteudo == TituloAutomatico::sistemaDosTopicos() ||
                    conteudo == TituloAutomatico::sistemaDoTitulo())
                    return true;
        return false;
    }
    // The history's compaction, asked before an answer once the conversation is long.
    static bool ehCompactacao(const QByteArray& corpo) {
        const Json c = json::ler(corpo);
        if (c.is_object() && c.contains("messages"))
            for (const Json& m : c["messages"]) {
                const QString conteudo = json::qs(m.value("content", Json()));
                for (const char16_t* idioma : {u"pt", u"en", u"ja"})
                    if (conteudo == ResumoContinuidade::instrucao(QString::fromUtf16(idioma))) return true;
            }
        return false;
    }
    void transmitir(servidor_http::RespostaDoServidorHttp* r) {
        QPointer<servidor_http::RespostaDoServidorHttp> resposta(r);
        r->iniciarFluxo(200, "text/event-stream");
        auto* relogio = new QTimer(r);
        relogio->setTimerType(Qt::PreciseTimer);
        relogio->setInterval(_intervaloMs);
        auto i = std::make_shared<int>(0);
        QObject::connect(relogio, &QTimer::timeout, r, [this, resposta, relogio, i] {
            if (!resposta) return;
            if (*i < _deltas.size()) {
                resposta->escrever("data: " + eventoDeTexto(_deltas.at((*i)++)) + "\n\n");
                ultimoDeltaNs = Relogio::now().time_since_epoch().count();
                return;
            }
            relogio->stop();
            enviouTudo = true;
            resposta->escrever(R"(data: {"choices":[{"index":0,"delta":{},"finish_reason":"stop"}]})"
                               "\n\ndata: [DONE]\n\n");
            resposta->terminar();
        });
        relogio->start();
    }

    std::unique_ptr<servidor_http::ServidorHttp> _servidor;
    quint16 _porta = 0;
    QStringList _deltas;
    int _intervaloMs = 20;
};

} // namespace provedor_de_bench
