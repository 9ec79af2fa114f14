// The project file facade's hot paths: what carrying a turn's context through a co_await
// costs next to one file-system call, and two thousand interleaved coroutines that must
// each keep their own context (and free it all); a guarded write of 1 KB, 1 MB and 8 MB
// with the bytes the process read meanwhile; the line diff on its large cases; the snippet
// locator on a large file with many near matches and on a miss; the name search over a
// large tree with a larger dependency folder, and an SFTP walk of 2,000 folders on a
// loopback sshd; and the turn checkpoint store with 8 MiB
// files and with a store already holding its 40 turns.

#include "aplicacao_de_bench.h"
#include "core/app_state/servicos.h"
#include "core/checkpoints/checkpoint.h"
#include "core/ferramentas/ferramentas.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "core/projetos/trecho_de_edicao.h"
#include "core/terminal/terminal.h"
#include "core/texto/diff_profissional.h"
#include "data/store.h"
#include "servidor_ssh_de_bench.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

template <typename T> T esperar(QCoro::Task<T>&& t) {
    return QCoro::waitFor(std::move(t));
}

QString raiz;

Projeto projetoDoBench() {
    Projeto p;
    p.nome = u"bench"_s;
    p.caminho = raiz;
    return p;
}

void escrever(const QString& caminho, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(caminho).path());
    QFile f(caminho);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

// A value of /proc/self/status in MB ("VmRSS:", "VmHWM:").
double memoriaMb(const QByteArray& campo) {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& linha : status.readAll().split('\n'))
        if (linha.startsWith(campo))
            return linha.mid(campo.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Bytes this process has read through system calls so far (all threads).
qint64 bytesLidos() {
    QFile io(u"/proc/self/io"_s);
    if (!io.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& linha : io.readAll().split('\n'))
        if (linha.startsWith("rchar:")) return linha.mid(6).trimmed().toLongLong();
    return 0;
}

// ---- The context through co_await

// Objects alive that a context holds; each one counts itself.
std::atomic<int> vivos{0};
struct Vivo {
    explicit Vivo(int n) : numero(n) { ++vivos; }
    ~Vivo() { --vivos; }
    int numero;
};

// A context as a companion's turn carries it: its fence, owner, conversation and a guard
// that holds an object of its own.
Zona zonaDe(int n) {
    Zona z;
    z.cercaDaSinapse = QStringList{u"/cerca/"_s + QString::number(n)};
    z.donoDasPermissoes = u"dono-"_s + QString::number(n);
    z.projetoDasPermissoes = u"projeto-"_s + QString::number(n);
    z.conversa = u"c"_s + QString::number(n);
    auto vivo = std::make_shared<Vivo>(n);
    z.guardaDoCheckpoint = [vivo] { (void)vivo->numero; };
    return z;
}

// The number the context carries, read from its fence.
int numeroDe(const Zona& z) {
    return z.cercaDaSinapse ? z.cercaDaSinapse->value(0).mid(7).toInt() : -1;
}

QCoro::Task<int> passo(Zona zona, int n) {
    co_return numeroDe(zona) + n;
}

// `vezes` awaits of a step that takes the context by value, as every facade call does.
QCoro::Task<qint64> encadear(Zona zona, int vezes) {
    qint64 soma = 0;
    for (int i = 0; i < vezes; ++i)
        soma += co_await passo(zona, i);
    co_return soma;
}

void BM_CoAwaitComContexto(benchmark::State& estado) {
    const Zona zona = estado.range(0) ? zonaDe(7) : Zona{};
    constexpr int kVezes = 10'000;
    qint64 soma = 0;
    for (auto _ : estado)
        soma += esperar(encadear(zona, kVezes));
    benchmark::DoNotOptimize(soma);
    estado.SetItemsProcessed(estado.iterations() * kVezes);
    estado.SetLabel(estado.range(0) ? "full context" : "empty context");
}
BENCHMARK(BM_CoAwaitComContexto)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The file-system call each await stands next to: stat of a file in the project.
void BM_StatDeUmArquivo(benchmark::State& estado) {
    const QString caminho = raiz + u"/stat.txt"_s;
    escrever(caminho, "x");
    const QByteArray nativo = QFile::encodeName(caminho);
    for (auto _ : estado) {
        struct stat s {};
        benchmark::DoNotOptimize(::stat(nativo.constData(), &s));
    }
    estado.SetItemsProcessed(estado.iterations());
}
BENCHMARK(BM_StatDeUmArquivo);

// One coroutine of the interleaved crowd: it sleeps a random few milliseconds between
// steps, so the event loop runs them in an order unlike their start, and checks at each
// step that its context is still its own.
QCoro::Task<int> trabalhoIntercalado(Zona zona, int n, std::atomic<int>& trocados) {
    for (int i = 0; i < 5; ++i) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(QRandomGenerator::global()->bounded(4)));
        if (numeroDe(zona) != n || co_await passo(zona, 0) != n || zona.conversa != u"c"_s + QString::number(n))
            ++trocados;
    }
    co_return n;
}

QCoro::Task<int> todas(std::vector<QCoro::Task<int>>& tarefas) {
    int soma = 0;
    for (auto& t : tarefas)
        soma += co_await t;
    co_return soma;
}

void BM_DoisMilCorrotinasIntercaladas(benchmark::State& estado) {
    constexpr int kCorrotinas = 2'000;
    std::atomic<int> trocados{0};
    const double antesMb = memoriaMb("VmRSS:");
    const int vivosAntes = vivos;
    for (auto _ : estado) {
        std::vector<QCoro::Task<int>> tarefas;
        tarefas.reserve(kCorrotinas);
        for (int n = 0; n < kCorrotinas; ++n)
            tarefas.push_back(trabalhoIntercalado(zonaDe(n), n, trocados));
        const int soma = esperar(todas(tarefas));
        if (soma != kCorrotinas * (kCorrotinas - 1) / 2) estado.SkipWithError("a coroutine answered otherwise");
    }
    estado.counters["contextos_trocados"] = trocados.load();
    estado.counters["vivos_depois"] = vivos.load() - vivosAntes;
    estado.counters["rss_antes_mb"] = antesMb;
    estado.counters["rss_depois_mb"] = memoriaMb("VmRSS:");
    if (trocados != 0) estado.SkipWithError("a coroutine saw another one's context");
    if (vivos != vivosAntes) estado.SkipWithError("contexts outlived their coroutines");
}
BENCHMARK(BM_DoisMilCorrotinasIntercaladas)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- Guarded writes

// A text of `bytes` bytes in lines of 64.
QString textoDe(qint64 bytes, char letra) {
    QByteArray linha(63, letra);
    linha += '\n';
    QByteArray t;
    t.reserve(bytes);
    while (t.size() + linha.size() <= bytes)
        t += linha;
    t += QByteArray(bytes - t.size(), letra);
    return QString::fromLatin1(t);
}

// The model's write over an existing file of the same size, alternating two contents so
// every write changes the file.
void BM_GravacaoProtegidaLocal(benchmark::State& estado) {
    const qint64 tamanho = estado.range(0);
    const QString nome = u"gravado-"_s + QString::number(tamanho) + u".txt"_s;
    const QString textos[2] = {textoDe(tamanho, 'a'), textoDe(tamanho, 'b')};
    escrever(raiz + u'/' + nome, textos[1].toLatin1());
    const Projeto projeto = projetoDoBench();
    qint64 lidos = 0;
    int i = 0;
    for (auto _ : estado) {
        arquivos_do_projeto::OpcoesDeGravacaoDoProjeto opcoes;
        opcoes.porIA = true;
        const qint64 antes = bytesLidos();
        esperar(arquivos_do_projeto::gravar(Zona{}, nome, textos[i++ % 2], projeto, opcoes));
        lidos += bytesLidos() - antes;
    }
    const double porGravacao = estado.iterations() ? double(lidos) / double(estado.iterations()) : 0;
    estado.counters["bytes_lidos"] = porGravacao;
    estado.counters["lidos_sobre_tamanho"] = porGravacao / double(tamanho);
    QFile f(raiz + u'/' + nome);
    f.open(QIODevice::ReadOnly);
    if (f.readAll() != textos[(i + 1) % 2].toLatin1()) estado.SkipWithError("the last write did not land");
}
BENCHMARK(BM_GravacaoProtegidaLocal)
    ->Arg(1'024)
    ->Arg(1'048'576)
    ->Arg(8 * 1'048'576)
    ->Unit(benchmark::kMillisecond);

// Bytes this process has received on its connections to the loopback port `porta` (the
// kernel's count for each socket, from `ss`): what the server sent back, file bytes included.
qint64 bytesRecebidosDe(int porta) {
    QProcess ss;
    ss.start(u"ss"_s, {u"-tinH"_s, u"state"_s, u"established"_s, u"( dport = :%1 )"_s.arg(porta)});
    if (!ss.waitForFinished(5'000)) return -1;
    qint64 soma = 0;
    static const QRegularExpression recebidos(u"bytes_received:([0-9]+)"_s);
    auto it = recebidos.globalMatch(QString::fromLatin1(ss.readAllStandardOutput()));
    while (it.hasNext())
        soma += it.next().captured(1).toLongLong();
    return soma;
}

// The same write to a project on a real sshd on loopback, over SFTP through the
// conversation's terminal: missing folders, a hidden temporary file and the rename.
void BM_GravacaoProtegidaSsh(benchmark::State& estado) {
    ServidorSshDoBench& s = servidorSshDoBench();
    if (!s.erro.isEmpty()) {
        estado.SkipWithError(s.erro.toStdString().c_str());
        return;
    }
    const qint64 tamanho = estado.range(0);
    const QString nome = u"a/b/gravado-"_s + QString::number(tamanho) + u".txt"_s;
    const QString textos[2] = {textoDe(tamanho, 'a'), textoDe(tamanho, 'b')};
    int i = 0;
    qint64 lidos = 0;
    for (auto _ : estado) {
        arquivos_do_projeto::OpcoesDeGravacaoDoProjeto opcoes;
        opcoes.porIA = true;
        estado.PauseTiming();
        const qint64 antes = bytesRecebidosDe(s.projeto.porta);
        estado.ResumeTiming();
        esperar(arquivos_do_projeto::gravar(Zona{}, nome, textos[i++ % 2], s.projeto, opcoes));
        estado.PauseTiming();
        lidos += bytesRecebidosDe(s.projeto.porta) - antes;
        estado.ResumeTiming();
    }
    // Received over the connection: the file's old state comes back over it.
    const double porGravacao = estado.iterations() ? double(lidos) / double(estado.iterations()) : 0;
    estado.counters["bytes_lidos"] = porGravacao;
    estado.counters["lidos_sobre_tamanho"] = porGravacao / double(tamanho);
    QFile f(s.projeto.caminho + u'/' + nome);
    f.open(QIODevice::ReadOnly);
    if (f.readAll() != textos[(i + 1) % 2].toLatin1()) estado.SkipWithError("the last write did not land");
}
BENCHMARK(BM_GravacaoProtegidaSsh)
    ->Arg(1'024)
    ->Arg(1'048'576)
    ->Arg(8 * 1'048'576)
    ->Unit(benchmark::kMillisecond);

// ---- Line diff

QString linhasNumeradas(int de, int ate, const char* prefixo) {
    QString t;
    for (int i = de; i < ate; ++i)
        t += QLatin1String(prefixo) + QString::number(i) + u" = calcular(valor);\n"_s;
    return t;
}

// 10,000 lines whose middle `meio` lines all differ between the two sides.
void BM_DiffComMeioDiferente(benchmark::State& estado) {
    const int meio = int(estado.range(0));
    const int borda = (10'000 - meio) / 2;
    const QString comeco = linhasNumeradas(0, borda, "const a");
    const QString fim = linhasNumeradas(borda + meio, 10'000, "const a");
    const QString antes = comeco + linhasNumeradas(borda, borda + meio, "let velho") + fim;
    const QString depois = comeco + linhasNumeradas(borda, borda + meio, "var novo") + fim;
    DiffProfissional d;
    for (auto _ : estado) {
        d = DiffProfissional::criar(antes, depois);
        benchmark::DoNotOptimize(d.hunks.size());
    }
    estado.counters["hunks"] = double(d.hunks.size());
    estado.counters["adicionadas"] = d.adicionadas;
    estado.counters["removidas"] = d.removidas;
    if (d.adicionadas != meio || d.removidas != meio) estado.SkipWithError("the diff counted otherwise");
    estado.SetLabel(meio * meio > 400'000 ? "block fallback" : "line table");
}
BENCHMARK(BM_DiffComMeioDiferente)->Arg(600)->Arg(700)->Unit(benchmark::kMillisecond);

// 50,000 lines with one line changed in every 500: the edits are far apart, so the common
// start and end are short and the middle is the whole file.
void BM_DiffComEdicoesEspalhadas(benchmark::State& estado) {
    QString antes;
    QString depois;
    int editadas = 0;
    for (int i = 0; i < 50'000; ++i) {
        const QString linha = u"linha "_s + QString::number(i) + u" = calcular(valor);\n"_s;
        antes += linha;
        if (i % 500 == 250) {
            depois += u"linha "_s + QString::number(i) + u" = outraCoisa(valor);\n"_s;
            ++editadas;
        } else {
            depois += linha;
        }
    }
    DiffProfissional d;
    for (auto _ : estado) {
        d = DiffProfissional::criar(antes, depois);
        benchmark::DoNotOptimize(d.hunks.size());
    }
    estado.counters["hunks"] = double(d.hunks.size());
    estado.counters["adicionadas"] = d.adicionadas;
    estado.counters["removidas"] = d.removidas;
    estado.counters["linhas_editadas"] = editadas;
    estado.counters["movidas"] = d.movidas;
    estado.counters["linhas_no_diff"] = d.hunks.isEmpty() ? 0 : double(d.hunks.first().linhas.size());
    // The text the answer shows, once.
    QElapsedTimer t;
    t.start();
    const QString texto = d.serializar();
    estado.counters["serializar_ms"] = double(t.nsecsElapsed()) / 1e6;
    benchmark::DoNotOptimize(texto.size());
}
BENCHMARK(BM_DiffComEdicoesEspalhadas)->Unit(benchmark::kMillisecond);

// ---- Snippet locator

// 8 MB of code in which the snippet's first two lines come back 1,000 times, and only the
// last time with its third line.
void BM_TrechoEntreMilCandidatos(benchmark::State& estado) {
    const QString cabeca = u"if (pronto) {\n    enviar(pedido);\n"_s;
    const QString antigo = cabeca + u"    registrar(\"fim\");\n"_s;
    QString texto;
    const QString recheio = linhasNumeradas(0, 200, "const r");
    for (int i = 0; i < 1'000; ++i) {
        texto += recheio;
        texto += cabeca + (i == 999 ? u"    registrar(\"fim\");\n"_s : u"    outra(\"coisa\");\n"_s);
    }
    while (texto.size() < 8 * 1'048'576)
        texto += recheio;
    trecho_de_edicao::TrechoLocalizado t;
    for (auto _ : estado) {
        t = trecho_de_edicao::localizarTrechoDeEdicao(texto, antigo, u"feito();\n"_s);
        benchmark::DoNotOptimize(t.quantidade());
    }
    estado.counters["ocorrencias"] = double(t.quantidade());
    if (t.quantidade() != 1) estado.SkipWithError("the snippet was found otherwise");
}
BENCHMARK(BM_TrechoEntreMilCandidatos)->Unit(benchmark::kMillisecond);

// A snippet that is nowhere in 5 MB: both scans and the hint run to the end.
void BM_TrechoAusente(benchmark::State& estado) {
    QString texto;
    const QString recheio = linhasNumeradas(0, 200, "const r");
    while (texto.size() < 5 * 1'048'576)
        texto += recheio;
    const QString antigo = u"     1\tconst nada = 1;\n     2\tconst r1 = outra(valor);\n"_s;
    trecho_de_edicao::TrechoLocalizado t;
    for (auto _ : estado) {
        t = trecho_de_edicao::localizarTrechoDeEdicao(texto, antigo, u"x\n"_s);
        benchmark::DoNotOptimize(t.quantidade());
    }
    if (t.quantidade() != 0 || t.dica.isEmpty()) estado.SkipWithError("the miss was reported otherwise");
}
BENCHMARK(BM_TrechoAusente)->Unit(benchmark::kMillisecond);

// ---- Name search

// `arquivos` files under src (100 a folder) and three times as many under node_modules;
// one source file in 1,000 is named like the pattern, every dependency file is.
struct ArvoreGrande {
    QString pasta;
    int arquivos = 0;
    double segundosParaGerar = 0;
};

ArvoreGrande gerarArvore(int arquivos) {
    ArvoreGrande a;
    a.pasta = raiz + u"/arvore"_s;
    a.arquivos = arquivos;
    QElapsedTimer t;
    t.start();
    auto vazio = [](const QString& caminho) {
        QFile f(caminho);
        f.open(QIODevice::WriteOnly);
    };
    for (int i = 0; i < arquivos; ++i) {
        const QString pasta = a.pasta + u"/src/m"_s + QString::number(i / 100);
        if (i % 100 == 0) QDir().mkpath(pasta);
        vazio(pasta + (i % 1'000 == 7 ? u"/alvo"_s : u"/arquivo"_s) + QString::number(i) + u".ts"_s);
    }
    for (int i = 0; i < 3 * arquivos; ++i) {
        const QString pasta = a.pasta + u"/node_modules/p"_s + QString::number(i / 100);
        if (i % 100 == 0) QDir().mkpath(pasta);
        vazio(pasta + u"/alvo"_s + QString::number(i) + u".ts"_s);
    }
    a.segundosParaGerar = double(t.nsecsElapsed()) / 1e9;
    return a;
}

void BM_EncontrarNumaArvoreGrande(benchmark::State& estado) {
    static const ArvoreGrande arvore = gerarArvore(50'000);
    const Projeto projeto = projetoDoBench();
    arquivos_do_projeto::ArquivosEncontrados r;
    for (auto _ : estado)
        r = esperar(arquivos_do_projeto::encontrar(Zona{}, u"alvo*.ts"_s, u"arvore"_s, projeto));
    estado.counters["achados"] = double(r.caminhos.size());
    estado.counters["arquivos_na_arvore"] = 4.0 * arvore.arquivos;
    estado.counters["gerar_s"] = arvore.segundosParaGerar;
    for (const QString& c : r.caminhos)
        if (c.contains(u"node_modules"_s)) estado.SkipWithError("a dependency file matched");
    estado.SetLabel(r.aviso.toStdString());
}
BENCHMARK(BM_EncontrarNumaArvoreGrande)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same search on a project on the loopback sshd: a depth-first SFTP walk, one listing
// per folder, over a tree of 2,000 folders (40 with 49 each below them), one file in each
// and a file matching the pattern in one folder in 20. The walk stops at its folder budget.
void BM_EncontrarEmSshDuasMilPastas(benchmark::State& estado) {
    ServidorSshDoBench& s = servidorSshDoBench();
    if (!s.erro.isEmpty()) {
        estado.SkipWithError(s.erro.toStdString().c_str());
        return;
    }
    const QString base = s.projeto.caminho + u"/pastas"_s;
    int pastas = 0;
    if (!QFileInfo(base).isDir()) {
        for (int i = 0; i < 40; ++i) {
            for (int j = -1; j < 49; ++j) {
                const QString pasta = base + u"/p"_s + QString::number(i) +
                                      (j < 0 ? QString() : u"/q"_s + QString::number(j));
                QDir().mkpath(pasta);
                ++pastas;
                QFile f(pasta + (pastas % 20 == 0 ? u"/alvo.ts"_s : u"/leia.md"_s));
                f.open(QIODevice::WriteOnly);
            }
        }
    }
    arquivos_do_projeto::ArquivosEncontrados r;
    for (auto _ : estado)
        r = esperar(arquivos_do_projeto::encontrar(Zona{}, u"*.ts"_s, u"pastas"_s, s.projeto));
    estado.counters["achados"] = double(r.caminhos.size());
    estado.SetLabel(r.aviso.toStdString());
    if (r.caminhos.isEmpty()) estado.SkipWithError("nothing was found");
}
BENCHMARK(BM_EncontrarEmSshDuasMilPastas)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- Turn checkpoints

QByteArray bytesDistintos(qint64 tamanho, int semente) {
    QByteArray b(tamanho, char('a' + semente % 26));
    b.replace(0, 16, QByteArray::number(semente).rightJustified(16, '0'));
    return b;
}

// One turn that records the before-state of 100 files of 8 MiB each: write, fsync, read
// back and two digests per file.
void BM_CheckpointDeCemArquivosDe8MiB(benchmark::State& estado) {
    constexpr int kArquivos = 100;
    int turno = 0;
    for (auto _ : estado) {
        std::optional<CheckpointDoTurno> c;
        const QString id = u"turno-grande-"_s + QString::number(turno++);
        for (int i = 0; i < kArquivos; ++i) {
            estado.PauseTiming();
            const QByteArray antes = bytesDistintos(Checkpoints::kLimiteDeBytes, i);
            estado.ResumeTiming();
            c = Checkpoints::guardarAntes(std::move(c), antes, raiz + u"/ck/"_s + QString::number(i), true, id);
        }
        estado.PauseTiming();
        estado.counters["pico_rss_mb"] = memoriaMb("VmHWM:");
        if (c->arquivos.size() != kArquivos) estado.SkipWithError("files were left out");
        QDir(Checkpoints::pastaDoCofre()).removeRecursively();
        c.reset();
        estado.ResumeTiming();
    }
    estado.SetBytesProcessed(estado.iterations() * kArquivos * Checkpoints::kLimiteDeBytes);
}
BENCHMARK(BM_CheckpointDeCemArquivosDe8MiB)->Unit(benchmark::kMillisecond)->Iterations(2);

// A small file's before-state recorded in a new turn while the store already holds its 40
// turns: every recording lists the turn folders and removes the oldest.
void BM_CheckpointComCofreCheio(benchmark::State& estado) {
    QDir(Checkpoints::pastaDoCofre()).removeRecursively();
    const QByteArray antes = bytesDistintos(4'096, 1);
    for (int t = 0; t < Checkpoints::kTurnosGuardados; ++t)
        for (int i = 0; i < 5; ++i)
            Checkpoints::guardarAntes(std::nullopt, bytesDistintos(4'096, t * 5 + i),
                                      raiz + u"/ck/"_s + QString::number(i), true,
                                      u"turno-antigo-"_s + QString::number(t));
    int turno = 0;
    for (auto _ : estado) {
        const CheckpointDoTurno c = Checkpoints::guardarAntes(std::nullopt, antes, raiz + u"/ck/novo"_s, true,
                                                              u"turno-novo-"_s + QString::number(turno++));
        benchmark::DoNotOptimize(c.arquivos.size());
    }
    const int pastas = int(QDir(Checkpoints::pastaDoCofre()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
    estado.counters["pastas_no_cofre"] = pastas;
    if (pastas != Checkpoints::kTurnosGuardados) estado.SkipWithError("the store kept another number of turns");
}
BENCHMARK(BM_CheckpointComCofreCheio)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    AplicacaoDeBench app(argc, argv);
    QTemporaryDir casa;
    qputenv("HOME", casa.path().toUtf8());
    qputenv("XDG_DATA_HOME", (casa.path() + u"/.local/share"_s).toUtf8());
    esperar(servicos::store().init());
    esperar(servicos::store().setContaLocal(u"eu"_s));
    esperar(servicos::permissoes().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
    QTemporaryDir projeto;
    raiz = QFileInfo(projeto.path()).canonicalFilePath();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QDir(Checkpoints::pastaDoCofre()).removeRecursively();
    encerrarServidorSshDoBench();
    return 0;
}
