// The program's start with a large history, and what it holds once idle. A home of its own
// gets a history built through the program's stores (real SQLite: 10,000 conversations of 50
// messages of about 300 characters, some 260 MB, as a person's years of use leave it; 0 for a new
// home). Each iteration then starts the program itself (this binary run as the native host
// runs it, on the off-screen platform) and times it from the launch to its ready line (the
// local log's "aplicativo_pronto", written after the window's first frame), then reads its
// resident memory after it has sat idle for 3 s, and stops it as the system would (SIGTERM).
// Beside them: the file's `PRAGMA quick_check` alone, since the start must check the file
// and nothing else of it should grow with the history.
//
// Figures, medians of 5 starts: pronto_ms (launch to ready line), total_ms (the program's own figure, from
// its start routine to the first frame), quick_check_ms and meta_pronto_ms (the check + 100 ms),
// rss_ocioso_mb and meta_rss_mb (60), historico_mb (the database file).
//
// Building the large history takes a minute or two; BENCH_CASA=<folder> keeps it there for
// the next run.

#include "core/base/relogio.h"
#include "core/nucleo/processo.h"
#include "core/registros/models.h"
#include "data/db.h"
#include "data/db_desktop.h"
#include "main.h"
#include "medidas_do_processo.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace {

QString programa;

template <typename T> T esperar(QCoro::Task<T> tarefa) {
    return QCoro::waitFor(std::move(tarefa));
}
void esperar(QCoro::Task<> tarefa) {
    QCoro::waitFor(std::move(tarefa));
}

void girar(int ms) {
    QEventLoop laco;
    QTimer::singleShot(ms, &laco, &QEventLoop::quit);
    laco.exec();
}

// The first file named `nome` under `pasta`; empty when there is none.
QString acharArquivo(const QString& pasta, const QString& nome) {
    QDirIterator it(pasta, {nome}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

// A resident figure of another process's /proc status, in KiB; -1 when it cannot be read.
qint64 memoriaDoProcessoKiB(qint64 pid, const char* chave) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray prefixo = QByteArray(chave) + ':';
    for (const QByteArray& linha : f.readAll().split('\n'))
        if (linha.startsWith(prefixo))
            return linha.mid(prefixo.size()).trimmed().split(' ').first().toLongLong();
    return -1;
}

struct Partida {
    bool pronto = false;
    double prontoMs = 0;
    double totalMs = 0;
    double rssMb = 0;
    QString erro;
};

// The ready line written to `log` after `desde` bytes; its total_ms, none until it is there.
std::optional<double> linhaDePronto(const QString& log, qint64 desde) {
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly) || f.size() <= desde || !f.seek(desde)) return std::nullopt;
    for (const QByteArray& linha : f.readAll().split('\n')) {
        if (!linha.contains("\"aplicativo_pronto\"")) continue;
        const std::optional<Json> j = json::tentarLer(QString::fromUtf8(linha));
        if (!j) continue;
        const Json* dados = json::campo(*j, "dados");
        const Json* total = dados ? json::campo(*dados, "total_ms") : nullptr;
        return total && total->is_number() ? total->get<double>() : 0.0;
    }
    return std::nullopt;
}

// Starts the program in `casa`, waits for its ready line, lets it idle, reads its memory and
// stops it.
Partida partir(const QString& casa, qint64 ociosoMs = 3'000) {
    Partida p;
    nucleo::Pedido pedido;
    pedido.programa = programa;
    pedido.argumentos = {QStringLiteral("--programa")};
    pedido.pasta = casa;
    pedido.ambiente.insert(QStringLiteral("HOME"), casa);
    pedido.ambiente.insert(QStringLiteral("XDG_DATA_HOME"), casa + u"/.local/share");
    pedido.ambiente.insert(QStringLiteral("XDG_CONFIG_HOME"), casa + u"/.config");
    pedido.ambiente.insert(QStringLiteral("XDG_CACHE_HOME"), casa + u"/.cache");
    pedido.ambiente.insert(QStringLiteral("XDG_STATE_HOME"), casa + u"/.local/state");
    pedido.ambiente.insert(QStringLiteral("XDG_RUNTIME_DIR"), casa + u"/run");
    pedido.ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QDir().mkpath(casa + u"/run");
    QFile::setPermissions(casa + u"/run",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QString log = acharArquivo(casa, QStringLiteral("lumora.jsonl"));
    const qint64 desde = log.isEmpty() ? 0 : QFileInfo(log).size();

    nucleo::Processo processo(pedido);
    QElapsedTimer relogio;
    relogio.start();
    if (!esperar(processo.iniciar())) {
        p.erro = QStringLiteral("the program did not start: ") + processo.erroDeInicio();
        return p;
    }
    while (relogio.elapsed() < 120'000 && processo.rodando()) {
        if (log.isEmpty()) log = acharArquivo(casa, QStringLiteral("lumora.jsonl"));
        if (!log.isEmpty())
            if (const std::optional<double> total = linhaDePronto(log, desde)) {
                p.pronto = true;
                p.prontoMs = double(relogio.nsecsElapsed()) / 1e6;
                p.totalMs = *total;
                break;
            }
        girar(5);
    }
    if (!p.pronto) {
        p.erro = processo.rodando()
                     ? QStringLiteral("no ready line in 120 s")
                     : QStringLiteral("the program ended before its ready line: ") +
                           QString::fromUtf8(processo.qprocess().readAllStandardError().right(2'000));
    } else {
        girar(int(ociosoMs));
        p.rssMb = double(memoriaDoProcessoKiB(processo.pid(), "VmRSS")) / 1024.0;
    }
    esperar(processo.parar(10'000, 20'000));
    return p;
}

Message mensagem(const QString& conversa, int i, qint64 quando) {
    static const QString texto =
        QStringLiteral(
            "Uma linha de conversa comum, com alguma explicação, um exemplo e a resposta que a pessoa "
            "pediu; o suficiente para ocupar o que uma mensagem média ocupa no histórico de quem usa o "
            "programa todos os dias. ")
            .repeated(3)
            .left(300);
    Message m(QStringLiteral("%1-m%2").arg(conversa).arg(i), conversa,
              i % 2 ? QStringLiteral("assistant") : QStringLiteral("user"),
              {ContentPart::text(QStringLiteral("%1 %2").arg(i).arg(texto))}, quando, quando);
    if (i % 2) m.model = QStringLiteral("modelo-a");
    return m;
}

// A home whose program has run once (its files in place) and whose database then got
// `conversas` conversations of 50 messages. Answers the database file.
QString prepararCasa(const QString& casa, int conversas) {
    QString arquivo = acharArquivo(casa, QStringLiteral("parlatro_zu.db"));
    if (!arquivo.isEmpty() && QFile::exists(casa + u"/.pronta")) return arquivo;
    const Partida primeira = partir(casa, 500);
    if (!primeira.pronto) {
        std::fprintf(stderr, "first start failed: %s\n", qPrintable(primeira.erro));
        return {};
    }
    arquivo = acharArquivo(casa, QStringLiteral("parlatro_zu.db"));
    if (arquivo.isEmpty()) return {};
    if (conversas > 0) {
        QElapsedTimer t;
        t.start();
        Db::reiniciarParaTeste(Db::ConfiguracaoDeTeste{QFileInfo(arquivo).absolutePath(), 5000});
        const qint64 base = 1'700'000'000'000;
        for (int c = 0; c < conversas; ++c) {
            const QString id = QStringLiteral("conversa-%1").arg(c);
            const qint64 quando = base + qint64(c) * 60'000;
            Conversation conversa(id, QStringLiteral("Conversa %1").arg(c), QStringLiteral("p1"),
                                  QStringLiteral("modelo-a"), quando, quando + 50, QString());
            esperar(Db::instance().upsertConversation(conversa));
            QList<Message> mensagens;
            for (int i = 0; i < 50; ++i)
                mensagens << mensagem(id, i, quando + i);
            esperar(Db::instance().replaceMessages(id, mensagens));
            if (c % 1000 == 999)
                std::fprintf(stderr, "history: %d conversations, %.0f s\n", c + 1, t.elapsed() / 1e3);
        }
        Db::reiniciarParaTeste();
        db_desktop::Conexao c = esperar(db_desktop::Conexao::abrir(arquivo, false));
        esperar(c.executar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
        esperar(c.fechar());
    }
    QFile marca(casa + u"/.pronta");
    marca.open(QIODevice::WriteOnly);
    return arquivo;
}

double quickCheckMs(const QString& arquivo) {
    db_desktop::Conexao c = esperar(db_desktop::Conexao::abrir(arquivo, true));
    QElapsedTimer t;
    t.start();
    esperar(c.valor(QStringLiteral("PRAGMA quick_check")));
    const double ms = double(t.nsecsElapsed()) / 1e6;
    esperar(c.fechar());
    return ms;
}

// Argument: conversations in the history (50 messages each).
void BM_InicioComHistorico(benchmark::State& estado) {
    const int conversas = int(estado.range(0));
    std::unique_ptr<QTemporaryDir> temporaria;
    QString casa = qEnvironmentVariable("BENCH_CASA");
    if (casa.isEmpty()) {
        temporaria = std::make_unique<QTemporaryDir>();
        casa = temporaria->path();
    }
    casa = QDir(casa).filePath(QStringLiteral("casa-%1").arg(conversas));
    QDir().mkpath(casa);
    const QString arquivo = prepararCasa(casa, conversas);
    if (arquivo.isEmpty()) {
        estado.SkipWithError("the home could not be prepared");
        return;
    }
    std::vector<Partida> partidas;
    for (auto _ : estado) {
        const Partida p = partir(casa);
        if (!p.pronto) {
            estado.SkipWithError(qPrintable(p.erro));
            return;
        }
        estado.SetIterationTime(p.prontoMs / 1e3);
        partidas.push_back(p);
    }
    // Medians of the iterations: a start now and then waits behind the machine's other work.
    const auto mediana = [&partidas](double Partida::* campo) {
        std::vector<double> v;
        for (const Partida& p : partidas)
            v.push_back(p.*campo);
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const double verificacao = quickCheckMs(arquivo);
    estado.counters["pronto_ms"] = mediana(&Partida::prontoMs);
    estado.counters["total_ms"] = mediana(&Partida::totalMs);
    estado.counters["quick_check_ms"] = verificacao;
    estado.counters["meta_pronto_ms"] = verificacao + 100;
    estado.counters["rss_ocioso_mb"] = mediana(&Partida::rssMb);
    estado.counters["meta_rss_mb"] = 60;
    estado.counters["historico_mb"] = double(QFileInfo(arquivo).size()) / (1024.0 * 1024.0);
}

} // namespace

BENCHMARK(BM_InicioComHistorico)
    ->Arg(0)
    ->Arg(10'000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Run as the program: what the native host does.
    if (argc > 1 && std::strcmp(argv[1], "--programa") == 0) {
        argv[1] = argv[0];
        lumora_registrar_canais_do_host(argc - 1, argv + 1);
        return lumora_main(argc - 1, argv + 1);
    }
    QCoreApplication app(argc, argv);
    programa = QCoreApplication::applicationFilePath();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
