// The terminal's hot paths: a shell's output through a real pseudo-terminal, the paced
// delivery and the libvterm screen (throughput, the longest stall of the event loop, peak
// memory, the screen's time per slice); the capture of one AI command run (time per MB,
// what it keeps, the marker search when the marker arrives); and the secret redactor on
// adversarial texts and on a long history.

#include "core/terminal/emulador.h"
#include "core/terminal/pty_isolado.h"
#include "core/texto/redator.h"
#include "llm/redator_do_historico.h"
#include "core/terminal/terminal.h"
#include "core/terminal/terminal_entrega.h"
#include "ui/terminal_view/tela_do_emulador.h"
#include "ui/terminal_view/terminal_view.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Peak resident memory of this process so far, in MB (VmHWM).
double picoDeMemoriaMb() {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& linha : status.readAll().split('\n'))
        if (linha.startsWith("VmHWM:")) return linha.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Current resident memory in MB (VmRSS).
double memoriaMb() {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& linha : status.readAll().split('\n'))
        if (linha.startsWith("VmRSS:")) return linha.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

struct Fluxo {
    qint64 caracteres = 0;
    double segundos = 0;
    double maiorParadaMs = 0;
    double memoriaAntesMb = 0;
    double memoriaDepoisMb = 0;
};

// Runs `comando` in /bin/sh inside a real pseudo-terminal; its output goes through the
// screen delivery into a libvterm screen, as a terminal's does. A zero-interval timer
// measures the gaps of the event loop while it flows.
Fluxo fluir(const QString& comando) {
    Fluxo f;
    EmuladorDeTerminal tela(120, 40, 8'000);
    EntregaAoTerminal entrega([&tela](const QString& t) { tela.escrever(t); });
    QHash<QString, QString> ambiente;
    const QProcessEnvironment sistema = QProcessEnvironment::systemEnvironment();
    for (const QString& k : sistema.keys())
        ambiente.insert(k, sistema.value(k));
    ambiente.insert(u"TERM"_s, u"xterm-256color"_s);
    f.memoriaAntesMb = memoriaMb();
    const std::shared_ptr<PtyIsolado> pty =
        QCoro::waitFor(PtyIsolado::iniciar(u"/bin/sh"_s, ambiente, 120, 40, u"/tmp"_s));
    QObject::connect(pty.get(), &PtyIsolado::saida, pty.get(), [&](const QString& t) {
        f.caracteres += t.size();
        entrega.receber(t);
    });
    QEventLoop laco;
    bool acabou = false;
    QObject::connect(pty.get(), &PtyIsolado::terminouCom, &laco, [&] {
        acabou = true;
        laco.quit();
    });
    QElapsedTimer ultimo;
    QTimer batida;
    batida.setInterval(0);
    QObject::connect(&batida, &QTimer::timeout, [&] {
        f.maiorParadaMs = std::max(f.maiorParadaMs, ultimo.nsecsElapsed() / 1e6);
        ultimo.restart();
    });
    QElapsedTimer relogio;
    relogio.start();
    ultimo.start();
    batida.start();
    pty->write((u"exec "_s + comando + u"\n"_s).toUtf8());
    if (!acabou) laco.exec();
    entrega.descarregar();
    f.segundos = relogio.nsecsElapsed() / 1e9;
    f.memoriaDepoisMb = memoriaMb();
    batida.stop();
    return f;
}

void relatar(benchmark::State& estado, const Fluxo& f) {
    estado.counters["MB_s"] = f.caracteres / 1e6 / std::max(f.segundos, 1e-9);
    estado.counters["maior_parada_ms"] = f.maiorParadaMs;
    estado.counters["memoria_depois_MB"] = f.memoriaDepoisMb;
    estado.counters["aumento_MB"] = f.memoriaDepoisMb - f.memoriaAntesMb;
    estado.counters["pico_MB"] = picoDeMemoriaMb();
    estado.counters["caracteres"] = double(f.caracteres);
}

// A 200 MB file of ordinary lines printed by cat.
void BM_PtyCat200MB(benchmark::State& estado) {
    QFile arquivo(u"/tmp/lumora_bench_terminal.txt"_s);
    if (arquivo.size() != 200'000'000) {
        arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate);
        const QByteArray linha = "2026-12-19 18:00:00 INFO compilando modulo numero 000123 de 999999 ok\n";
        QByteArray bloco;
        while (bloco.size() < 1'000'000)
            bloco += linha;
        bloco.truncate(1'000'000);
        for (int i = 0; i < 200; ++i)
            arquivo.write(bloco);
        arquivo.close();
    }
    Fluxo f;
    for (auto _ : estado)
        f = fluir(u"cat /tmp/lumora_bench_terminal.txt"_s);
    relatar(estado, f);
    QFile::remove(u"/tmp/lumora_bench_terminal.txt"_s);
}
BENCHMARK(BM_PtyCat200MB)->Unit(benchmark::kSecond)->Iterations(1);

// yes for ten seconds.
void BM_PtyYes10s(benchmark::State& estado) {
    Fluxo f;
    for (auto _ : estado)
        f = fluir(u"timeout 10 yes"_s);
    relatar(estado, f);
}
BENCHMARK(BM_PtyYes10s)->Unit(benchmark::kSecond)->Iterations(1);

// libvterm's time for one slice of the delivery (262,144 characters of ordinary lines).
void BM_EmuladorPorFatia(benchmark::State& estado) {
    EmuladorDeTerminal tela(120, 40, 8'000);
    QString fatia;
    const QString linha = u"2026-12-19 18:00:00 INFO compilando modulo numero 000123 de 999999 ok\r\n"_s;
    while (fatia.size() < EntregaAoTerminal::fatia)
        fatia += linha;
    fatia.truncate(EntregaAoTerminal::fatia);
    for (auto _ : estado)
        tela.escrever(fatia);
    estado.SetBytesProcessed(estado.iterations() * fatia.size());
}
BENCHMARK(BM_EmuladorPorFatia)->Unit(benchmark::kMillisecond);

// One AI run printing 50 MB in chunks as the worker delivers them; the capture looks for
// the marker whenever a chunk may hold one, as the run's wait does.
void BM_Captura50MB(benchmark::State& estado) {
    QString pedaco;
    const QString linha = u"teste 000123 passou em 0,004 s; saida de um comando qualquer\r\n"_s;
    while (pedaco.size() < 16'384)
        pedaco += linha;
    const qint64 voltas = 50'000'000 / pedaco.size();
    const QString marca = u"\r\n[lumora id=abc123 rc=0]\r\n"_s;
    qint64 guardado = 0;
    double antes = 0, depois = 0;
    for (auto _ : estado) {
        antes = memoriaMb();
        CapturaDeComando captura;
        std::optional<int> codigo;
        for (qint64 i = 0; i < voltas; ++i)
            captura.write(pedaco);
        captura.write(marca);
        codigo = terminal::codigoDaExecucao(captura.cauda(), u"abc123"_s);
        benchmark::DoNotOptimize(codigo);
        depois = memoriaMb();
        guardado = captura.toString().size();
    }
    estado.SetBytesProcessed(estado.iterations() * voltas * pedaco.size() * 2);
    estado.counters["guardado_caracteres"] = double(guardado);
    estado.counters["aumento_MB"] = depois - antes;
}
BENCHMARK(BM_Captura50MB)->Unit(benchmark::kMillisecond);

// From the marker's arrival to the run's end: the recent window's tail and the search.
void BM_MarcaNaChegada(benchmark::State& estado) {
    CapturaDeComando captura;
    QString pedaco;
    while (pedaco.size() < 16'384)
        pedaco += u"linha de saida com rc=algo no meio para acordar a espera\r\n"_s;
    for (int i = 0; i < 100; ++i)
        captura.write(pedaco);
    captura.write(u"\r\n[lumora id=abc123 rc=0]\r\n"_s);
    for (auto _ : estado)
        benchmark::DoNotOptimize(terminal::codigoDaExecucao(captura.cauda(), u"abc123"_s));
}
BENCHMARK(BM_MarcaNaChegada)->Unit(benchmark::kMicrosecond);

// What the model reads of a run of 400,000 kept characters: echo, marker and prompt dropped.
void BM_TextoDoComando(benchmark::State& estado) {
    SaidaDoComando s;
    s.marca = u"abc123"_s;
    s.digitado = terminal::comandoComMarca(u"cd -- '/tmp/p' && make"_s, s.marca) + u"\r"_s;
    s.texto = s.digitado.chopped(1) + u"\r\n\x1b[?2004l\r"_s;
    while (s.texto.size() < 400'000)
        s.texto += u"\x1b[32mok\x1b[0m teste 000123 passou\r\n"_s;
    s.texto += u"\r\n[lumora id=abc123 rc=0]\r\n\x1b[?2004hpessoa@maquina:/tmp/p$ "_s;
    for (auto _ : estado)
        benchmark::DoNotOptimize(s.textoDoComando());
    estado.SetBytesProcessed(estado.iterations() * s.texto.size() * 2);
}
BENCHMARK(BM_TextoDoComando)->Unit(benchmark::kMillisecond);

QString base64urlComHifens(qsizetype n) {
    static const char16_t alfabeto[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    QRandomGenerator gerador(78);
    QString t;
    t.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        t += QChar(gerador.bounded(4) == 0 ? u'-' : alfabeto[gerador.bounded(64)]);
    return t;
}

void redigirTexto(benchmark::State& estado, const QString& texto) {
    for (auto _ : estado)
        benchmark::DoNotOptimize(RedatorDeSegredos::redigir(texto));
    estado.SetBytesProcessed(estado.iterations() * texto.size());
}

void BM_RedigirBase64urlComHifens1MB(benchmark::State& estado) {
    redigirTexto(estado, base64urlComHifens(1'000'000));
}
BENCHMARK(BM_RedigirBase64urlComHifens1MB)->Unit(benchmark::kMillisecond);

void BM_RedigirLinhaAHifen1MB(benchmark::State& estado) {
    QString t;
    t.reserve(1'000'000);
    while (t.size() < 1'000'000)
        t += u"a-"_s;
    redigirTexto(estado, t);
}
BENCHMARK(BM_RedigirLinhaAHifen1MB)->Unit(benchmark::kMillisecond);

// The same line at four lengths: the time grows with the length, not its square.
void BM_RedigirLinhaAHifen(benchmark::State& estado) {
    QString t;
    t.reserve(estado.range(0));
    while (t.size() < estado.range(0))
        t += u"a-"_s;
    redigirTexto(estado, t);
}
BENCHMARK(BM_RedigirLinhaAHifen)->Arg(250'000)->Arg(500'000)->Arg(2'000'000)->Unit(benchmark::kMillisecond);

// A model's long answer as the conversation's copy redacts it at the end of a turn:
// headings, paragraphs with a link each, lists and code, of 1 MB, with nothing secret and
// with a secret in every paragraph.
QString respostaDeModelo1MB(bool comSegredos) {
    const QStringList blocos{
        u"## Seção\n\n"_s,
        u"Um parágrafo com **negrito**, `código` e um [link](https://exemplo.com/a), longo o "
        u"bastante para quebrar em duas ou três linhas na coluna da conversa.\n\n"_s,
        u"- primeiro item da lista\n- segundo item, com *ênfase*\n- terceiro item\n\n"_s,
        u"```cpp\nint soma(int a, int b) {\n    return a + b;\n}\n```\n\n"_s,
        comSegredos ? u"Use a chave sk-abcdefghijklmnop1234 e https://ana:s3nha@git.test/r.\n\n"_s
                    : u"> Uma citação curta de alguém.\n\n"_s,
    };
    QString t;
    for (int i = 0; t.size() < 1'000'000; ++i)
        t += blocos.at(i % blocos.size());
    return t;
}

void BM_RedigirRespostaDeModelo1MB(benchmark::State& estado) {
    redigirTexto(estado, respostaDeModelo1MB(estado.range(0) != 0));
}
BENCHMARK(BM_RedigirRespostaDeModelo1MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Redigir10000Tokens(benchmark::State& estado) {
    QString t;
    for (int i = 0; i < 10'000; ++i)
        t += u"token="_s + QString::number(i) + u" "_s;
    redigirTexto(estado, t);
}
BENCHMARK(BM_Redigir10000Tokens)->Unit(benchmark::kMillisecond);

// A history of 200 messages, each a 400 KB tool output, as every turn sends it.
void BM_RedigirHistorico200x400KB(benchmark::State& estado) {
    const QString saida = base64urlComHifens(400'000);
    QList<OutMessage> historico;
    for (int i = 0; i < 200; ++i) {
        OutMessage m;
        m.role = u"tool"_s;
        m.content = saida;
        historico << m;
    }
    for (auto _ : estado)
        benchmark::DoNotOptimize(RedatorDeSegredos::mensagens(historico));
    estado.SetBytesProcessed(estado.iterations() * 200 * saida.size());
}
BENCHMARK(BM_RedigirHistorico200x400KB)->Unit(benchmark::kSecond)->Iterations(1);

// The terminal view's analysis of its output: 400 lines of 4,000 characters (what it reads
// at most once per 700 ms), as compiler messages, as plain text, and as lines full of
// "digits:digits:" that make the problem pattern try every colon; then the analysis as the
// view runs it on a full 8,000-line scroll-back of a 200-column screen.
QString linhasDeSaida(int tipo) {
    QString texto;
    for (int i = 0; i < terminal_view::kLinhasAnalisadas; ++i) {
        QString linha;
        if (tipo == 0)
            linha = u"src/modulo/arquivo_"_s + QString::number(i) + u".c:"_s + QString::number(i + 1) +
                    u":5: error: "_s;
        while (linha.size() < 4'000) {
            if (tipo == 2)
                linha += QString::number(linha.size() % 97) + u':';
            else
                linha += u"palavra "_s;
        }
        linha.truncate(4'000);
        texto += linha;
        texto += u'\n';
    }
    return texto;
}

void analisar(benchmark::State& estado, int tipo) {
    const QString texto = linhasDeSaida(tipo);
    qsizetype problemas = 0;
    for (auto _ : estado) {
        const terminal_view::LeituraDaSaida r = terminal_view::lerSaidaDoTerminal(texto);
        problemas = r.problemas.size();
        benchmark::DoNotOptimize(problemas);
    }
    estado.counters["problemas"] = double(problemas);
    estado.counters["MB_lidos"] = double(texto.size()) * 2 / 1e6;
}

void BM_AnaliseDaSaidaCompilador400x4000(benchmark::State& estado) {
    analisar(estado, 0);
}
BENCHMARK(BM_AnaliseDaSaidaCompilador400x4000)->Unit(benchmark::kMillisecond);

void BM_AnaliseDaSaidaTexto400x4000(benchmark::State& estado) {
    analisar(estado, 1);
}
BENCHMARK(BM_AnaliseDaSaidaTexto400x4000)->Unit(benchmark::kMillisecond);

void BM_AnaliseDaSaidaDoisPontos400x4000(benchmark::State& estado) {
    analisar(estado, 2);
}
BENCHMARK(BM_AnaliseDaSaidaDoisPontos400x4000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_AnaliseDaVistaRolagemCheia(benchmark::State& estado) {
    EmuladorDeTerminal e(200, 50);
    QString bloco;
    for (int i = 0; i < 9'000; ++i)
        bloco += u"\x1b[1msrc/a_"_s + QString::number(i) + u".c:"_s + QString::number(i) +
                 u":3:\x1b[0m \x1b[31merror:\x1b[0m expected ';' before '}' token\r\n"_s;
    e.escrever(bloco);
    for (auto _ : estado) {
        QString texto;
        for (const QString& linha : e.ultimasLinhasDeTexto(terminal_view::kLinhasAnalisadas))
            texto += linha + u'\n';
        benchmark::DoNotOptimize(terminal_view::lerSaidaDoTerminal(texto));
    }
}
BENCHMARK(BM_AnaliseDaVistaRolagemCheia)->Unit(benchmark::kMillisecond);

// What the screen reads at each repaint of a full scroll-back: its last 1,000 lines with
// their looks.
void BM_TelaComCoresRolagemCheia(benchmark::State& estado) {
    EmuladorDeTerminal e(200, 50);
    QString bloco;
    for (int i = 0; i < 9'000; ++i)
        bloco += u"\x1b[1msrc/a_"_s + QString::number(i) + u".c:"_s + QString::number(i) +
                 u":3:\x1b[0m \x1b[31merror:\x1b[0m expected ';' before '}' token\r\n"_s;
    e.escrever(bloco);
    for (auto _ : estado)
        benchmark::DoNotOptimize(e.linhasComCores(1'000));
}
BENCHMARK(BM_TelaComCoresRolagemCheia)->Unit(benchmark::kMillisecond);

// The screen both terminal pages draw, over a full scroll-back of coloured lines 200 columns
// wide. Arg 1: one line of output arrives and the screen is read again (its last 1,000 lines
// read, only what changed written). Arg 0: the same screen written whole, as every re-read did
// before only changed lines were written.
void BM_TelaDoEmuladorUmaLinhaNova(benchmark::State& estado) {
    const bool soOQueMudou = estado.range(0) == 1;
    EmuladorDeTerminal e(200, 50);
    QString bloco;
    for (int i = 0; i < 9'000; ++i)
        bloco += u"\x1b[1msrc/a_"_s + QString::number(i) + u".c:"_s + QString::number(i) +
                 u":3:\x1b[0m \x1b[31merror:\x1b[0m expected ';' before '}' token\r\n"_s;
    e.escrever(bloco);
    terminal_view::TelaDoEmulador tela(e, nullptr);
    tela.resize(1'700, 900);
    tela.show();
    tela.relerTela();
    int n = 9'000;
    qint64 outra = 1'000'000;
    for (auto _ : estado) {
        e.escrever(u"\x1b[1msrc/b.c:"_s + QString::number(++n) + u":3:\x1b[0m \x1b[31merror:\x1b[0m boom\r\n"_s);
        if (soOQueMudou) {
            tela.relerTela();
        } else {
            // Lines numbered past the ones shown share nothing with them: all are written.
            qsizetype inicio = 0;
            const QList<LinhaComCores> linhas = e.linhasComCores(terminal_view::TelaDoEmulador::kLinhasNaTela, &inicio);
            outra += 2'000;
            tela.mostrar(linhas, outra, std::nullopt);
        }
    }
}
BENCHMARK(BM_TelaDoEmuladorUmaLinhaNova)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);


} // namespace

int main(int argc, char** argv) {
    // The screen bench draws a widget: no display needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
