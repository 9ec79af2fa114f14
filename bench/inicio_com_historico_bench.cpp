// The program's start with a large history, and what it holds once idle. A home of its own
// gets a history built through the program's stores (real SQLite: 10,000 conversations of 50
// messages of about 300 characters, some 260 MB, as a person's years of use leave it; 0 for a new
// home). Each iteration then starts the program itself (the native host a person starts, on
// the off-screen platform) and times it from the launch to its ready line (the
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
//
// BM_RespostaNoPrograma is the whole road of one normal answer in the program itself: started
// on a new home as above, in a window of an X display of its own under a window manager (Xvfb
// and openbox; skipped where they are not installed; the display also gives the program's
// session bus, so its vault opens as on a person's desktop). Once it
// is ready it is given a provider on loopback, served from this process (a provider is
// another process), and a new conversation, as a person's first choices give them; then a
// prompt typed into its composer is sent with Enter and the answer (headings, lists and code;
// rows below) streams in. Figures, medians of three new homes: fatia_do_nucleo, the program's
// CPU (all its threads) from Enter until the answer is stored and half a second after, over
// that wall time (meta_fatia 0.10); rss_pronto_mb before the prompt and rss_apos_resposta_mb
// 3 s after the answer (meta_rss_apos_mb 100); wall_s.

#include "apoio/banco_de_teste.h"
#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/base/relogio.h"
#include "core/nucleo/processo.h"
#include "core/registros/ids.h"
#include "core/registros/models.h"
#include "data/db.h"
#include "data/db_desktop.h"
#include "main.h"
#include "main/inicio.h"
#include "medidas_do_processo.h"
#include "provedor_de_bench.h"
#include "ui/chat/caixa_do_compositor.h"
#include "ui/chat/chat_page.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <sys/resource.h>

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
// stops it. `ambiente` is added to the program's environment; `depoisDoPronto`, when given,
// runs once the ready line is there, instead of the idle wait and the reading.
Partida partir(const QString& casa, qint64 ociosoMs = 3'000, const QMap<QString, QString>& ambiente = {},
               const std::function<void(Partida&, const nucleo::Processo&)>& depoisDoPronto = {}) {
    Partida p;
    nucleo::Pedido pedido;
    // A start alone runs the program a person starts; the answer's road runs this binary as the
    // program, since its steps are installed inside it.
    if (depoisDoPronto) {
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
    } else if (depoisDoPronto) {
        depoisDoPronto(p, processo);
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
        apoio::reiniciarBanco({QFileInfo(arquivo).absolutePath(), 5000});
        const qint64 base = 1'700'000'000'000;
        for (int c = 0; c < conversas; ++c) {
            const QString id = QStringLiteral("conversa-%1").arg(c);
            const qint64 quando = base + qint64(c) * 60'000;
            Conversation conversa(id, QStringLiteral("Conversa %1").arg(c), QStringLiteral("p1"),
                                  QStringLiteral("modelo-a"), quando, quando + 50, QString());
            esperar(servicos::db().upsertConversation(conversa));
            QList<Message> mensagens;
            for (int i = 0; i < 50; ++i)
                mensagens << mensagem(id, i, quando + i);
            esperar(servicos::db().replaceMessages(id, mensagens));
            if (c % 1000 == 999)
                std::fprintf(stderr, "history: %d conversations, %.0f s\n", c + 1, t.elapsed() / 1e3);
        }
        apoio::reiniciarBanco();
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

// The answer's size in the program: what the benchmark streams, told in BENCH_BYTES.
qsizetype bytesDaResposta() {
    return qEnvironmentVariable("BENCH_BYTES").toLongLong();
}

// Inside the program (BENCH_PROVEDOR set): what a person does at a new home once the window is
// ready, and the figures, one JSON object per line appended to BENCH_RELATO.
namespace no_programa {

void relatar(Json j) {
    QFile f(qEnvironmentVariable("BENCH_RELATO"));
    if (f.open(QIODevice::WriteOnly | QIODevice::Append)) f.write(json::bytes(j) + '\n');
}

double cpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

double residenteMb() {
    return double(memoriaKiB("VmRSS")) / 1024.0;
}

ChatPage* paginaVisivel() {
    for (QWidget* janela : QApplication::topLevelWidgets())
        for (ChatPage* p : janela->findChildren<ChatPage*>())
            if (p->isVisible()) return p;
    return nullptr;
}

QCoro::Task<> roteiro() {
    using namespace std::chrono_literals;
    const auto falhar = [](const char* porque) { relatar(Json{{"erro", porque}}); };
    while (inicio::tempos().totalMs == 0)
        co_await QCoro::sleepFor(50ms);
    co_await QCoro::sleepFor(1000ms);
    AppState& app = AppState::instance();
    // A person's first choices: an account on this computer, a provider, then a new conversation
    // with plain chat chosen.
    co_await servicos::store().setContaLocal(QStringLiteral("eu"));
    ProviderProfile perfil;
    perfil.id = QStringLiteral("p1");
    perfil.name = QStringLiteral("p1");
    perfil.baseUrl = qEnvironmentVariable("BENCH_PROVEDOR") + u"/v1";
    perfil.model = QStringLiteral("modelo-a");
    app.provedores().definirProvedores({perfil});
    ChatPage* pagina = nullptr;
    for (int i = 0; i < 200 && !(pagina = paginaVisivel()); ++i)
        co_await QCoro::sleepFor(50ms);
    if (!pagina) co_return falhar("no chat page showed once a provider was set");
    const QString id = QStringLiteral("bench-no-programa");
    const qint64 agora = app_state::nowMs();
    Conversation c(id, QStringLiteral("Nova conversa"), QStringLiteral("p1"), QString(), agora, agora,
                   QString());
    c.conta = QStringLiteral("eu");
    co_await servicos::db().upsertConversation(c);
    app.ajustes().marcarModoEscolhido(id);
    app.conversaAberta().mudarAtual(c, {});
    app.notificar();
    co_await QCoro::sleepFor(2000ms);
    const double rssPronto = residenteMb();
    auto* entrada = pagina->compositor()->entrada();
    entrada->setFocus();
    entrada->setPlainText(QStringLiteral("Escreva uma resposta longa."));
    entrada->moveCursor(QTextCursor::End);

    // The answer it waits for is made before the clock starts: it is the benchmark's work, not
    // the program's.
    const QString esperado = provedor_de_bench::respostaDeModelo(bytesDaResposta()).trimmed();
    QElapsedTimer relogio;
    relogio.start();
    const double cpu0 = cpuMs();
    QKeyEvent aperto(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(entrada, &aperto);
    QKeyEvent solto(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(entrada, &solto);
    // Until the turn is over and its answer stored whole; looked at every 40 ms.
    bool andou = false;
    bool guardada = false;
    while (!guardada && relogio.elapsed() < 120'000) {
        co_await QCoro::sleepFor(40ms);
        if (app.sessoesDoTurno().algoAndando()) {
            andou = true;
            continue;
        }
        if (!andou) continue;
        for (const Message& m : co_await servicos::db().listMessages(id))
            if (m.role == u"assistant" && m.status == u"completed" && m.text().trimmed() == esperado)
                guardada = true;
    }
    if (!guardada) {
        QString visto;
        for (const Message& m : co_await servicos::db().listMessages(id))
            visto += QStringLiteral(" [%1 %2, %3 of %4 characters, %5]")
                         .arg(m.role, m.status)
                         .arg(m.text().trimmed().size())
                         .arg(esperado.size())
                         .arg(m.error.value_or(QString()));
        relatar(Json{
            {"erro", QStringLiteral("the answer was not stored whole within 120 s (turn ran: %1; stored:%2)")
                         .arg(andou)
                         .arg(visto)
                         .toStdString()}});
        co_return;
    }
    // What the end of the turn leaves for the loop belongs to it.
    co_await QCoro::sleepFor(500ms);
    const double cpu = cpuMs() - cpu0;
    const double wallS = double(relogio.nsecsElapsed()) / 1e9;
    co_await QCoro::sleepFor(3000ms);
    relatar(Json{{"cpu_ms", cpu},
                 {"wall_s", wallS},
                 {"rss_pronto_mb", rssPronto},
                 {"rss_apos_resposta_mb", residenteMb()}});
}

// Runs as the program's application is made, in the program only.
void ligar() {
    if (!qEnvironmentVariableIsSet("BENCH_PROVEDOR")) return;
    QTimer::singleShot(0, qApp, [] { QCoro::connect(roteiro(), qApp, [] {}); });
}

} // namespace no_programa

// A display of its own for the window: Xvfb on a free number, openbox managing it.
struct Tela {
    std::unique_ptr<nucleo::Processo> servidor;
    std::unique_ptr<nucleo::Processo> gerente;
    QString display;
    QString erro;
    ~Tela() {
        if (gerente) esperar(gerente->parar(2'000, 5'000));
        if (servidor) esperar(servidor->parar(2'000, 5'000));
    }
};

std::unique_ptr<Tela> abrirTela() {
    auto t = std::make_unique<Tela>();
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (xvfb.isEmpty() || openbox.isEmpty()) {
        t->erro = QStringLiteral("Xvfb or openbox is not installed");
        return t;
    }
    int n = 90;
    while (n < 400 && (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) ||
                       QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))))
        ++n;
    t->display = QStringLiteral(":%1").arg(n);
    nucleo::Pedido servidor;
    servidor.programa = xvfb;
    servidor.argumentos = {t->display,
                           QStringLiteral("-screen"),
                           QStringLiteral("0"),
                           QStringLiteral("1600x1000x24"),
                           QStringLiteral("-nolisten"),
                           QStringLiteral("tcp")};
    t->servidor = std::make_unique<nucleo::Processo>(servidor);
    const QString soquete = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
    if (!esperar(t->servidor->iniciar())) {
        t->erro = QStringLiteral("Xvfb did not start: ") + t->servidor->erroDeInicio();
        return t;
    }
    for (int i = 0; i < 200 && !QFile::exists(soquete); ++i)
        girar(25);
    if (!QFile::exists(soquete)) {
        t->erro = QStringLiteral("Xvfb did not open its display");
        return t;
    }
    nucleo::Pedido gerente;
    gerente.programa = openbox;
    gerente.ambiente.insert(QStringLiteral("DISPLAY"), t->display);
    t->gerente = std::make_unique<nucleo::Processo>(gerente);
    if (!esperar(t->gerente->iniciar())) {
        t->erro = QStringLiteral("openbox did not start: ") + t->gerente->erroDeInicio();
        return t;
    }
    girar(500);
    return t;
}

void BM_RespostaNoPrograma(benchmark::State& estado) {
    const std::unique_ptr<Tela> tela = abrirTela();
    if (!tela->erro.isEmpty()) {
        estado.SkipWithError(qPrintable(tela->erro));
        return;
    }
    QMap<QString, QString> ambiente;
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    ambiente.insert(QStringLiteral("DISPLAY"), tela->display);
    const int deltas = int(estado.range(0));
    const int intervaloMs = int(estado.range(1));
    const qsizetype bytes = estado.range(2);
    ambiente.insert(QStringLiteral("BENCH_BYTES"), QString::number(bytes));
    QThread linha;
    auto* provedor = new provedor_de_bench::Provedor;
    provedor->moveToThread(&linha);
    linha.start();
    QMetaObject::invokeMethod(provedor, &provedor_de_bench::Provedor::iniciar, Qt::BlockingQueuedConnection);
    const QStringList partes =
        provedor_de_bench::emDeltas(provedor_de_bench::respostaDeModelo(bytes), deltas);
    QMetaObject::invokeMethod(
        provedor, [provedor, partes, intervaloMs] { provedor->roteirizar(partes, intervaloMs); },
        Qt::BlockingQueuedConnection);
    ambiente.insert(QStringLiteral("BENCH_PROVEDOR"),
                    QStringLiteral("http://127.0.0.1:%1").arg(provedor->porta()));

    std::vector<Json> medidas;
    QString erro;
    for (auto _ : estado) {
        // Each answer in a new home: the program's first conversation.
        QTemporaryDir casa;
        const QString relato = casa.filePath(QStringLiteral("relato.jsonl"));
        ambiente.insert(QStringLiteral("BENCH_RELATO"), relato);
        const Partida p = partir(casa.path(), 0, ambiente, [&](Partida&, const nucleo::Processo& processo) {
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 180'000 && processo.rodando()) {
                girar(100);
                QFile f(relato);
                if (!f.open(QIODevice::ReadOnly)) continue;
                for (const QByteArray& l : f.readAll().split('\n'))
                    if (const std::optional<Json> j = json::tentarLer(QString::fromUtf8(l))) {
                        if (const Json* e = json::campo(*j, "erro"))
                            erro = json::qs(*e);
                        else
                            medidas.push_back(*j);
                        return;
                    }
            }
            erro = QStringLiteral("no figures from the program");
        });
        if (!p.pronto) erro = p.erro;
        if (!erro.isEmpty()) break;
    }
    QMetaObject::invokeMethod(provedor, [provedor] { delete provedor; }, Qt::BlockingQueuedConnection);
    linha.quit();
    linha.wait();
    if (!erro.isEmpty() || medidas.empty()) {
        estado.SkipWithError(qPrintable(erro.isEmpty() ? QStringLiteral("no figures") : erro));
        return;
    }
    const auto mediana = [&medidas](const char* campo) {
        std::vector<double> v;
        for (const Json& m : medidas)
            v.push_back(m.value(campo, 0.0));
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::vector<double> fatias;
    for (const Json& m : medidas)
        fatias.push_back(m.value("cpu_ms", 0.0) / 1e3 / std::max(1e-9, m.value("wall_s", 1.0)));
    std::sort(fatias.begin(), fatias.end());
    estado.counters["fatia_do_nucleo"] = fatias[fatias.size() / 2];
    estado.counters["meta_fatia"] = 0.10;
    estado.counters["wall_s"] = mediana("wall_s");
    estado.counters["rss_pronto_mb"] = mediana("rss_pronto_mb");
    estado.counters["rss_apos_resposta_mb"] = mediana("rss_apos_resposta_mb");
    estado.counters["meta_rss_apos_mb"] = 100;
}

} // namespace

BENCHMARK(BM_InicioComHistorico)
    ->Arg(0)
    ->Arg(10'000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// Rows: a normal model (250 deltas 20 ms apart, 17 KB) and a fast one (4,000 deltas 4 ms
// apart, 288 KB).
BENCHMARK(BM_RespostaNoPrograma)
    ->Args({250, 20, 17'408})
    ->Args({4'000, 4, 294'912})
    ->Iterations(3)
    ->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    // Run as the program: what the native host does.
    if (argc > 1 && std::strcmp(argv[1], "--programa") == 0) {
        argv[1] = argv[0];
        qAddPreRoutine(no_programa::ligar);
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
