// The program's start on a used home against a new one. A used home is what weeks of work leave:
// an SSH project on a real sshd on loopback (its connection comes back at every start), a stdio
// MCP server (the published "everything" server of tests/servidores_mcp, switched on), 50
// conversations, the open one with its terminal docked and the project panel beside it, and a
// long task in progress. The home is seeded by the program itself: this binary runs as the
// program once (BENCH_SEMEAR), and once its window is ready it does what a person does through
// the program's own services, then stops. Each iteration then starts the program a person
// starts (the native host, off-screen) and times it from the launch to its ready line (the local
// log's "aplicativo_pronto", written after the window's first frame), and stops it as the system
// would (SIGTERM), alternating a used and a new home so both see the same machine.
//
// Figures, medians of the iterations: pronto_usada_ms and pronto_nova_ms (launch to ready line),
// total_usada_ms and total_nova_ms (the program's own figure in that line, from its start routine
// to the first frame), razao (used over new, by the program's own figure) and razao_pronto (by
// the launch-to-line wall time, which also holds what runs before the start routine) against
// meta_razao 1.5, and religacoes, the SSH logins the sshd saw per start of the used home (1 when the
// connection really comes back; 0 would mean the benchmark measures no reconnection).
//
// BENCH_CASA=<folder> keeps both homes there after the run (emptied first), to look at them.

#include "core/app_state/app_state.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/servicos.h"
#include "core/base/relogio.h"
#include "core/mcp/mcp.h"
#include "core/nucleo/processo.h"
#include "core/projetos/projeto.h"
#include "core/registros/models.h"
#include "core/tarefas/missao_longa.h"
#include "core/terminal/terminal.h"
#include "data/db.h"
#include "data/store.h"
#include "main.h"
#include "main/inicio.h"
#include "ui/base/area_trabalho.h"

#include "apoio/sshd_local.h"
#include "apoio/terminais_de_teste.h"
#include "ui/base/servicos_da_interface.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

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

QString acharArquivo(const QString& pasta, const QString& nome) {
    QDirIterator it(pasta, {nome}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

QString aspas(const QString& texto) {
    return u'\'' + QString(texto).replace(QStringLiteral("'"), QStringLiteral("'\\''")) + u'\'';
}

struct Partida {
    bool pronto = false;
    double prontoMs = 0;
    double totalMs = 0;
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

// Starts the program in `casa` and waits for its ready line, then for `depois` (when given,
// until it answers true or 60 s pass), and stops it. `comoPrograma` runs this binary as the
// program (the seeding); otherwise the program a person starts runs.
Partida partir(const QString& casa, const QMap<QString, QString>& ambiente, bool comoPrograma,
               const std::function<bool()>& depois = {}) {
    Partida p;
    nucleo::Pedido pedido;
    if (comoPrograma) {
        pedido.programa = programa;
        pedido.argumentos = {QStringLiteral("--programa")};
    } else {
        pedido.programa = QStringLiteral(LUMORA_PROGRAMA);
    }
    pedido.pasta = casa;
    pedido.ambiente.insert(QStringLiteral("HOME"), casa);
    pedido.ambiente.insert(QStringLiteral("XDG_DATA_HOME"), casa + u"/.local/share");
    pedido.ambiente.insert(QStringLiteral("XDG_CONFIG_HOME"), casa + u"/.config");
    pedido.ambiente.insert(QStringLiteral("XDG_CACHE_HOME"), casa + u"/.cache");
    pedido.ambiente.insert(QStringLiteral("XDG_STATE_HOME"), casa + u"/.local/state");
    pedido.ambiente.insert(QStringLiteral("XDG_RUNTIME_DIR"), casa + u"/run");
    pedido.ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (auto it = ambiente.cbegin(); it != ambiente.cend(); ++it)
        pedido.ambiente.insert(it.key(), it.value());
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
    } else if (depois) {
        QElapsedTimer t;
        t.start();
        while (!depois() && t.elapsed() < 60'000 && processo.rodando())
            girar(50);
    } else {
        // What the start left running settles before the next one: its connections come up.
        girar(1'500);
    }
    esperar(processo.parar(10'000, 20'000));
    return p;
}

// Inside the program (BENCH_SEMEAR set): a person's weeks of use, through the program's own
// services, once its window is ready; "ok" or the failure is written to BENCH_RELATO.
namespace semeadura {

void relatar(const QString& texto) {
    QFile f(qEnvironmentVariable("BENCH_RELATO"));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(texto.toUtf8());
}

QCoro::Task<> semear() {
    using namespace std::chrono_literals;
    while (inicio::tempos().totalMs == 0)
        co_await QCoro::sleepFor(50ms);
    try {
        AppState& app = AppState::instance();
        // 50 conversations of 20 messages; the first is the open one.
        const qint64 base = relogio::agoraMs() - 50 * 3'600'000LL;
        std::optional<Conversation> aberta;
        for (int c = 0; c < 50; ++c) {
            const QString id = QStringLiteral("conversa-%1").arg(c);
            const qint64 quando = base + qint64(c) * 3'600'000;
            Conversation conversa(id, QStringLiteral("Conversa %1").arg(c), QStringLiteral("p1"),
                                  QStringLiteral("modelo-a"), quando, quando + 50, QString());
            // The open one is a code conversation on the SSH project.
            if (c == 49) {
                conversa.projeto = QStringLiteral("servidor");
                conversa.codigo = true;
            }
            co_await servicos::db().upsertConversation(conversa);
            QList<Message> mensagens;
            for (int i = 0; i < 20; ++i) {
                Message m(
                    QStringLiteral("%1-m%2").arg(id).arg(i), id,
                    i % 2 ? QStringLiteral("assistant") : QStringLiteral("user"),
                    {ContentPart::text(QStringLiteral("Mensagem %1 da conversa %2, com o texto de um dia "
                                                      "comum de trabalho.")
                                           .arg(i)
                                           .arg(c))},
                    quando + i, quando + i);
                mensagens << m;
            }
            co_await servicos::db().replaceMessages(id, mensagens);
            if (c == 49) aberta = conversa;
        }
        co_await app.lista().recarregarPaginaSemContagens();
        app.conversaAberta().mudarAtual(*aberta, {});
        co_await servicos::store().setActiveConversation(aberta->id);
        // The SSH server: its key accepted once by the person, then kept as a project, whose
        // connection comes back at every start.
        apoio::perguntasDosTerminais().identidade = [](DesafioDeIdentidade) -> QCoro::Task<bool> {
            co_return true;
        };
        const Servidor servidor{QStringLiteral("127.0.0.1"), qEnvironmentVariable("BENCH_SSH_USUARIO"),
                                qEnvironmentVariable("BENCH_SSH_PORTA").toInt(),
                                qEnvironmentVariable("BENCH_SSH_CHAVE")};
        OpcoesDeConexao opcoes;
        opcoes.perguntarIdentidade = true;
        const std::shared_ptr<Terminal> terminal = servicos::terminais().de(QStringLiteral("semeadura"));
        co_await terminal->conectar(servidor, opcoes);
        if (!terminal->conectado()) throw std::runtime_error("the SSH terminal did not connect");
        co_await terminal->desconectar();
        Projeto projeto;
        projeto.nome = QStringLiteral("servidor");
        projeto.onde = QStringLiteral("ssh");
        projeto.host = servidor.host;
        projeto.usuario = servidor.usuario;
        projeto.porta = servidor.porta;
        projeto.chave = servidor.chave;
        projeto.caminho = qEnvironmentVariable("BENCH_SSH_PASTA");
        co_await servicos::projetos().registrarSemAbrir(projeto);
        co_await servicos::projetos().gravacoesFeitas();
        // The MCP server, switched on and connected once.
        ServidorMcp mcp;
        mcp.nome = QStringLiteral("Everything");
        mcp.comando = qEnvironmentVariable("BENCH_MCP_COMANDO");
        if (const std::optional<QString> erro = co_await servicos::mcp().adicionar(mcp, true))
            throw std::runtime_error("the MCP server was not added: " + erro->toStdString());
        // The open conversation's work area: its terminal docked and the project panel open.
        AreaTrabalho& area = servicos_ui::areaTrabalho();
        if (!area.docaAberta()) area.alternarDoca();
        area.abrirPainelEm(Painel::projeto);
        if (!area.docaAberta() || !area.painelAberto())
            throw std::runtime_error("the work area did not open its terminal and panel");
        // A long task in progress in the open conversation.
        PoliticaTarefasLongas politica;
        const std::optional<MissaoLonga> missao = co_await servicos::missoesLongas().iniciarCiclo(
            relogio::agoraMs(), aberta->id, QStringLiteral("Lumora"), QStringLiteral("lumora"),
            QStringLiteral("modelo-a"), QStringLiteral("Reescrever o módulo de relatórios com testes."),
            {QStringLiteral("os testes passam")}, politica, QString(), QStringLiteral("p1"));
        if (!missao) throw std::runtime_error("the long task did not start");
        co_await servicos::missoesLongas().aguardarGravacoes();
        co_await QCoro::sleepFor(1000ms);
        relatar(QStringLiteral("ok"));
    } catch (const std::exception& e) {
        relatar(QString::fromUtf8(e.what()));
    }
}

void ligar() {
    if (!qEnvironmentVariableIsSet("BENCH_SEMEAR")) return;
    QTimer::singleShot(0, qApp, [] { QCoro::connect(semear(), qApp, [] {}); });
}

} // namespace semeadura

// A new home whose program has run once.
bool prepararCasaNova(const QString& casa) {
    return partir(casa, {}, false).pronto;
}

// The used home, seeded by the program; empty on success, else why it failed.
QString prepararCasaUsada(const QString& casa, const apoio::SshdLocal& sshd, const QString& pastaRemota) {
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    const QString everything =
        QDir::cleanPath(QStringLiteral(LUMORA_SERVIDORES_MCP) +
                        u"/node_modules/@modelcontextprotocol/server-everything/dist/index.js");
    if (node.isEmpty() || !QFile::exists(everything))
        return QStringLiteral("node or the published MCP servers are missing (scripts/deps installs them)");
    const QString relato = casa + u"/relato.txt";
    QMap<QString, QString> ambiente;
    ambiente.insert(QStringLiteral("BENCH_SEMEAR"), QStringLiteral("1"));
    ambiente.insert(QStringLiteral("BENCH_RELATO"), relato);
    ambiente.insert(QStringLiteral("BENCH_SSH_USUARIO"), sshd.usuario());
    ambiente.insert(QStringLiteral("BENCH_SSH_PORTA"), QString::number(sshd.porta()));
    ambiente.insert(QStringLiteral("BENCH_SSH_CHAVE"), sshd.chaveAutorizada());
    ambiente.insert(QStringLiteral("BENCH_SSH_PASTA"), pastaRemota);
    ambiente.insert(QStringLiteral("BENCH_MCP_COMANDO"), QStringLiteral("exec ") + aspas(node) + u' ' +
                                                             aspas(everything) + QStringLiteral(" stdio"));
    const Partida p = partir(casa, ambiente, true, [&relato] { return QFile::exists(relato); });
    if (!p.pronto) return p.erro;
    QFile f(relato);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("the seeding wrote nothing");
    const QString r = QString::fromUtf8(f.readAll());
    return r == u"ok" ? QString() : r;
}

int loginsNoRegistro(const QString& registro) {
    QFile f(registro);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return int(f.readAll().count("Accepted publickey"));
}

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void BM_InicioCasaUsada(benchmark::State& estado) {
    if (!QFileInfo(QStringLiteral("/usr/sbin/sshd")).isExecutable()) {
        estado.SkipWithError("/usr/sbin/sshd is not installed (Debian package openssh-server)");
        return;
    }
    apoio::SshdLocal sshd;
    if (!sshd.iniciar()) {
        estado.SkipWithError("sshd did not start");
        return;
    }
    QTemporaryDir temporaria;
    QDir raiz(temporaria.path());
    if (const QString guardar = qEnvironmentVariable("BENCH_CASA"); !guardar.isEmpty()) {
        raiz = QDir(guardar);
        raiz.removeRecursively();
        raiz.mkpath(QStringLiteral("."));
    }
    const QString nova = raiz.filePath(QStringLiteral("nova"));
    const QString usada = raiz.filePath(QStringLiteral("usada"));
    const QString remota = raiz.filePath(QStringLiteral("remota"));
    QDir().mkpath(nova);
    QDir().mkpath(usada);
    QDir().mkpath(remota);
    if (!prepararCasaNova(nova)) {
        estado.SkipWithError("the new home could not be prepared");
        return;
    }
    if (const QString erro = prepararCasaUsada(usada, sshd, QFileInfo(remota).canonicalFilePath());
        !erro.isEmpty()) {
        estado.SkipWithError(qPrintable(u"the used home could not be seeded: " + erro));
        return;
    }
    std::vector<double> prontoNova, prontoUsada, totalNova, totalUsada, logins;
    for (auto _ : estado) {
        const Partida n = partir(nova, {}, false);
        const int antes = loginsNoRegistro(sshd.registro());
        const Partida u = partir(usada, {}, false);
        if (!n.pronto || !u.pronto) {
            estado.SkipWithError(qPrintable(n.pronto ? u.erro : n.erro));
            return;
        }
        logins.push_back(loginsNoRegistro(sshd.registro()) - antes);
        estado.SetIterationTime(u.prontoMs / 1e3);
        prontoNova.push_back(n.prontoMs);
        prontoUsada.push_back(u.prontoMs);
        totalNova.push_back(n.totalMs);
        totalUsada.push_back(u.totalMs);
    }
    estado.counters["pronto_nova_ms"] = mediana(prontoNova);
    estado.counters["pronto_usada_ms"] = mediana(prontoUsada);
    estado.counters["total_nova_ms"] = mediana(totalNova);
    estado.counters["total_usada_ms"] = mediana(totalUsada);
    estado.counters["razao"] = mediana(totalUsada) / std::max(1e-9, mediana(totalNova));
    estado.counters["razao_pronto"] = mediana(prontoUsada) / std::max(1e-9, mediana(prontoNova));
    estado.counters["meta_razao"] = 1.5;
    estado.counters["religacoes"] = mediana(logins);
}

} // namespace

BENCHMARK(BM_InicioCasaUsada)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Run as the program: what the native host does.
    if (argc > 1 && std::strcmp(argv[1], "--programa") == 0) {
        argv[1] = argv[0];
        qAddPreRoutine(semeadura::ligar);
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
