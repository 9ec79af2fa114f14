// A streamed answer through the real chat page, end to end: a prompt typed into the composer
// and sent with Enter, a loopback OpenAI-compatible provider on its own thread streaming
// short deltas (~70 bytes) at a fixed spacing, the real transport, turn engine, central
// state, history rows and message view, with the reveal running as it does on screen.
// Measured from Enter until the stored answer is complete and a painted frame shows it whole,
// and the half second after (the work the end of the turn leaves for the loop):
//   cpu_ms_por_delta  CPU of the program (every thread but the stand-in's) per delta
//   fatia_do_nucleo   that CPU over the wall time (1.0 is one core kept busy)
//   retencao_max_ms   the longest the interface thread was held by one event once deltas
//                     flow; retencao_do_envio_ms: the same before the first (the send)
//   quadros           frames painted; layouts: layout passes asked of widgets; batidas: beats
//                     of the frame clock (the reveal's steps, the spinners), so frames beyond
//                     them were painted for something else; passes_da_lista: the message
//                     list's own layout passes
//   final_ms          from the last delta sent to the page showing the whole answer (its
//                     frame painted, when one shows anything new)
//   mudou             wakes of the central state's listeners during the answer
//   rss_mb            resident memory once the answer is shown (heap_mb: the heap's live bytes)
//   motor_js          1 once the JavaScript engine (formulas, code colours) has been mapped
// With SMAPS set, where that memory lies is printed after each answer, by mapping (in
// BM_RespostasSeguidas after the 100th answer, after the last and after malloc_trim).
// BM_RespostasSeguidas streams RESPOSTAS (1,000 unless set) short answers one after another,
// each in a new conversation as a person starts them (/0), all in one conversation (/1) or in
// ten, a hundred answers each (/10), or each in a new conversation that is deleted after the
// next answer (/-1), and prints the resident memory after
// the first (rss_1_mb), 10, 100, 500 and the last, and the growth per answer after the
// first 100 (kb_por_resposta; heap_kb_por_resposta: the same of the heap's live bytes): whether
// memory stays flat over a long session (leituras_por_resposta: the reads of a whole history from
// SQLite per answer, those the kept history did not answer; copias_por_resposta: the local
// Markdown copies of the conversation written per answer). cpu_ms_inicio and cpu_ms_fim are the program's CPU per
// answer over answers 11 to 50 and over the last 40: whether an answer costs more as the
// history grows. With OBJETOS set it also prints the classes of the
// QObjects whose count grew from the 100th answer to the last. rss_apos_trim_mb is the
// resident memory at the end once the allocator gave back what it keeps free (malloc_trim):
// what it keeps apart from live objects. With TAREFA set the conversations are in code mode
// and every prompt asks for an action, so every answer carries a task record (com_tarefa:
// the share of stored answers that do).
// Rows: a normal model (250 deltas 20 ms apart), 1,000 and 4,000 deltas 4 ms apart (a fast
// provider), and 1 MB at 4 ms. With PINTURAS set, each row also prints how many paint events
// each widget (class and object name) received while it was measured, in frames after a beat of
// the frame clock ([clock]) and in the others ([other]), and how many thousand pixels those
// events asked to be painted (the regions' areas) and in how many frames the message list's whole view
// was painted; with EVENTOS set, every event the loop
// handed out and every frame, in order (what led to a frame); with LAYOUTS set
// how many layout requests; with RETENCOES set, every hold of the interface thread longer than 16 ms is printed as it happens
// (those before the first delta marked as the send's; RETENCOES=N, N above 1, prints those longer than N ms).
// CODIGO_LONGO=N makes every code block of the answers N lines long instead of 3 (a code
// block growing for many deltas, as in answers that hold a whole file).

#include "apoio/banco_de_teste.h"
#include "apoio/cofre_na_memoria.h"
#include "apoio/store_de_teste.h"
#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/atualizacoes/updater.h"
#include "core/base/json.h"
#include "core/base/memoria_livre.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/casa_lumora.h"
#include "core/rede/servidor_http.h"
#include "core/registros/ids.h"
#include "data/db.h"
#include "data/historicos_guardados.h"
#include "data/store.h"
#include "llm/cerebro.h"
#include "llm/resumo_continuidade.h"
#include "plataforma/modulo_opcional.h"
#include "plataforma/movimento_reduzido.h"
#include "provedor_de_bench.h"
#include "ui/base/animacao.h"
#include "ui/base/navegador.h"
#include "ui/base/tema.h"
#include "ui/chat/caixa_do_compositor.h"
#include "ui/chat/chat_page.h"
#include "ui/mensagem/lista_de_mensagens.h"
#include "ui/mensagem/message_view.h"
#include "ui/mensagem/resposta_transmitida.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <malloc.h>
#include <unistd.h>
#include <mutex>
#include <sys/resource.h>
#include <unordered_set>
#include <vector>

// Qt's hooks for tools that follow objects (QtCore exports the table; its header is private).
extern quintptr qtHookData[];

namespace {

// Every capacity prompt the answer's tools put is approved; a file change is not.
class PedidosAprovados final : public PedidosDasPermissoes {
public:
    QCoro::Task<bool> pedirAutorizacao(Zona, Capacidade, PedidoDeAutorizacao) override { co_return true; }
    QCoro::Task<bool> aprovarEdicao(Zona, QString, QString) override { co_return false; }
};

using namespace provedor_de_bench;

template <typename T> T esperar(QCoro::Task<T>&& t) {
    return QCoro::waitFor(std::move(t));
}

double cpuDoProcessoMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

double residenteMb() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> campos = f.readAll().split(' ');
    return campos.size() > 1 ? double(campos.at(1).toLong()) * 4.0 / 1024.0 : 0;
}

// The heap's live bytes (what malloc handed out and was not freed), apart from what the
// allocator keeps for later.
double heapVivoMb() {
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

// With OBJETOS set, every QObject alive is known, to count them by class between two points
// of a long run: what piles up per answer shows there.
class ObjetosVivos {
public:
    static ObjetosVivos& instancia() {
        static ObjetosVivos o;
        return o;
    }
    void ligar() {
        // Indices of Qt's hook table: 3 is an object made, 4 an object gone.
        qtHookData[3] = reinterpret_cast<quintptr>(&ObjetosVivos::feito);
        qtHookData[4] = reinterpret_cast<quintptr>(&ObjetosVivos::desfeito);
    }
    QHash<QString, int> porClasse() {
        QHash<QString, int> n;
        std::lock_guard trava(_trava);
        for (QObject* o : _vivos)
            ++n[QString::fromLatin1(o->metaObject()->className())];
        return n;
    }

private:
    static void feito(QObject* o) {
        auto& i = instancia();
        std::lock_guard trava(i._trava);
        i._vivos.insert(o);
    }
    static void desfeito(QObject* o) {
        auto& i = instancia();
        std::lock_guard trava(i._trava);
        i._vivos.erase(o);
    }
    std::mutex _trava;
    std::unordered_set<QObject*> _vivos;
};

// Prints the classes whose count grew from `antes` to `depois` (objects, and widgets by class).
void imprimirCrescimento(const QHash<QString, int>& antes, const QHash<QString, int>& depois, int respostas) {
    QList<std::pair<int, QString>> l;
    for (auto it = depois.cbegin(); it != depois.cend(); ++it)
        if (const int d = it.value() - antes.value(it.key()); d > 0) l.append({d, it.key()});
    std::sort(l.begin(), l.end(), std::greater<>());
    std::fprintf(stderr, "objects grown over %d answers:\n", respostas);
    for (qsizetype i = 0; i < std::min<qsizetype>(l.size(), 40); ++i)
        std::fprintf(stderr, "%8d %s (now %d)\n", l[i].first, qPrintable(l[i].second), depois.value(l[i].second));
}

// With SMAPS set: where the resident memory lies once a row was measured, by mapping (the
// heap, each library's pages, anonymous maps), largest first, to stderr.
void imprimirMapas(const char* quando) {
    if (!qEnvironmentVariableIsSet("SMAPS")) return;
    QFile f(QStringLiteral("/proc/self/smaps"));
    if (!f.open(QIODevice::ReadOnly)) return;
    QHash<QString, qint64> porNome;
    QString atual;
    for (const QByteArray& linha : f.readAll().split('\n')) {
        const QList<QByteArray> c = linha.simplified().split(' ');
        if (c.isEmpty() || c.first().isEmpty()) continue;
        if (c.first().contains('-') && !c.first().endsWith(':')) {
            atual = c.size() > 5 ? QString::fromUtf8(c.at(5)) : QStringLiteral("[anon]");
            continue;
        }
        if (c.first() == "Rss:" && c.size() > 1) porNome[atual] += c.at(1).toLongLong();
    }
    QList<std::pair<qint64, QString>> l;
    qint64 total = 0;
    for (auto it = porNome.cbegin(); it != porNome.cend(); ++it) {
        l.append({it.value(), it.key()});
        total += it.value();
    }
    std::sort(l.begin(), l.end(), std::greater<>());
    std::fprintf(stderr, "resident memory %s: %.1f MB (live heap %.1f MB)\n", quando, double(total) / 1024.0,
                 heapVivoMb());
    for (qsizetype i = 0; i < std::min<qsizetype>(l.size(), 25); ++i)
        std::fprintf(stderr, "%8.1f MB %s\n", double(l[i].first) / 1024.0, qPrintable(l[i].second));
}

// Times every event the interface thread handles at the top of its loop, and counts frames
// and layout passes.
class Aplicacao : public QApplication {
public:
    using QApplication::QApplication;
    bool medindo = false;
    // Before the first delta (the send itself) and from then on: set at the first event handled
    // after the stand-in sent it (a relaxed read per event).
    bool transmitindo = false;
    const std::atomic<qint64>* primeiroDelta = nullptr;
    double retencaoDoEnvioMs = 0;
    double retencaoMaxMs = 0;
    int quadros = 0;
    std::function<void()> aposQuadro;
    QHash<QString, int> pinturas;
    // The pixels the paint events counted in `pinturas` asked for, by the same key.
    QHash<QString, qint64> pixelsPintados;
    // Paints of the message list's whole view (with PINTURAS).
    int listaInteira = 0;
    // The frame clock's beats when the last frame was painted: a frame after none is one the
    // clock did not ask for.
    qint64 batidasDoQuadro = 0;

    bool notify(QObject* alvo, QEvent* evento) override {
        // Read once: a look-up of the environment per event would be measured as the program's.
        static const bool eventos = qEnvironmentVariableIsSet("EVENTOS");
        // Events of the stand-in's thread come here too; only the interface thread is timed.
        if (QThread::currentThread() != thread()) return QApplication::notify(alvo, evento);
        const QEvent::Type tipo = evento->type();
        const int nivel = QThread::currentThread()->loopLevel();
        // An event a loop hands out (not one sent from inside a handler): the first at this
        // loop's level. Handlers that wait in a loop of their own are not one hold, so they
        // are left out; the events of their loop are timed instead.
        for (Aberto& a : _abertos)
            if (a.nivel < nivel) a.aninhado = true;
        const bool doLaco = _abertos.empty() || _abertos.back().nivel < nivel;
        bool r = false;
        if (!doLaco) {
            r = QApplication::notify(alvo, evento);
        } else {
            _abertos.push_back({nivel, false});
            // With EVENTOS set, every event the loop hands out, in order, between the frames.
            if (eventos && medindo && tipo != QEvent::UpdateRequest)
                std::fprintf(stderr, "event %d to %s\n", int(tipo), alvo->metaObject()->className());
            // Named before it runs: the handler may delete its receiver.
            static const bool nomear = qEnvironmentVariableIsSet("RETENCOES");
            const char* classe = nomear ? alvo->metaObject()->className() : nullptr;
            // With the receiver's parents: a widget's place, a watcher's owner.
            QString nome = nomear ? alvo->objectName() : QString();
            if (nomear)
                for (const QObject* o = alvo->parent(); o; o = o->parent())
                    nome += u" < "_qs + QString::fromLatin1(o->metaObject()->className()) + u' ' + o->objectName();
            QElapsedTimer t;
            t.start();
            r = QApplication::notify(alvo, evento);
            const double ms = double(t.nsecsElapsed()) / 1e6;
            const bool aninhado = _abertos.back().aninhado;
            _abertos.pop_back();
            if (medindo && !aninhado) {
                if (!transmitindo && primeiroDelta && primeiroDelta->load(std::memory_order_relaxed))
                    transmitindo = true;
                double& maximo = transmitindo ? retencaoMaxMs : retencaoDoEnvioMs;
                maximo = std::max(maximo, ms);
                // With RETENCOES set, every hold past a frame's time is named.
                static const int limiar = [] {
                    bool ok = false;
                    const int n = qEnvironmentVariableIntValue("RETENCOES", &ok);
                    return ok && n > 1 ? n : 16;
                }();
                if (ms > limiar && nomear)
                    std::fprintf(stderr, "hold %.1f ms%s: event %d to %s %s\n", ms,
                                 transmitindo ? "" : " (send)", int(tipo), classe, qPrintable(nome));
            }
        }
        // Read once: a look-up of the environment per event would be measured as the program's.
        static const bool contarPinturas = qEnvironmentVariableIsSet("PINTURAS");
        if (medindo && tipo == QEvent::Paint && contarPinturas) {
            const QString chave =
                (RelogioDeQuadros::batidas() != batidasDoQuadro ? u"[clock] "_qs : u"[other] "_qs) +
                QString::fromLatin1(alvo->metaObject()->className()) + u' ' + alvo->objectName();
            ++pinturas[chave];
            qint64 area = 0;
            for (const QRect& r : static_cast<QPaintEvent*>(evento)->region())
                area += qint64(r.width()) * r.height();
            pixelsPintados[chave] += area;
            // The message list's view painted whole (a change that moved every row in sight).
            if (auto* w = qobject_cast<QWidget*>(alvo);
                w && qobject_cast<ListaDeMensagens*>(w->parentWidget()) && area >= qint64(w->width()) * w->height())
                ++listaInteira;
        }
        if (medindo && tipo == QEvent::UpdateRequest && alvo->isWidgetType() &&
            static_cast<QWidget*>(alvo)->isWindow()) {
            ++quadros;
            if (aposQuadro) aposQuadro();
            if (eventos)
                std::fprintf(stderr, "--- frame (%s)\n",
                             RelogioDeQuadros::batidas() != batidasDoQuadro ? "the frame clock's" : "another");
            batidasDoQuadro = RelogioDeQuadros::batidas();
        }
        return r;
    }

private:
    struct Aberto {
        int nivel;
        bool aninhado;
    };
    std::vector<Aberto> _abertos;
};

Aplicacao* aplicacao() {
    return static_cast<Aplicacao*>(QCoreApplication::instance());
}

// Layout passes: every LayoutRequest a widget receives, nested or not.
class ContadorDeLayouts : public QObject {
public:
    int n = 0;
    // With LAYOUTS set, by receiver (class and object name).
    QHash<QString, int> porAlvo;
    bool eventFilter(QObject* alvo, QEvent* e) override {
        if (e->type() != QEvent::LayoutRequest) return false;
        ++n;
        static const bool nomear = qEnvironmentVariableIsSet("LAYOUTS");
        if (nomear)
            ++porAlvo[QString::fromLatin1(alvo->metaObject()->className()) + u' ' + alvo->objectName()];
        return false;
    }
};

// The most frequent entries of a count by name, most first, on the error output.
void imprimirContagem(const QHash<QString, int>& contagem, qsizetype quantas) {
    QList<std::pair<int, QString>> l;
    for (auto it = contagem.cbegin(); it != contagem.cend(); ++it)
        l.append({it.value(), it.key()});
    std::sort(l.begin(), l.end(), std::greater<>());
    for (qsizetype i = 0; i < std::min<qsizetype>(l.size(), quantas); ++i)
        std::fprintf(stderr, "%6d %s\n", l[i].first, qPrintable(l[i].second));
}

struct AmbienteDoBench {
    QThread linhaDoProvedor;
    Provedor* provedor = nullptr;
    std::unique_ptr<Navegador> navegador;
    QPointer<ChatPage> pagina;
};
AmbienteDoBench* ambiente = nullptr;

// Lets the loop run for `ms`, waiting for events as the program's own loop does (a loop of
// processEvents calls would spin a core and count as the program's work).
void girar(int ms) {
    QEventLoop laco;
    QTimer::singleShot(ms, Qt::PreciseTimer, &laco, &QEventLoop::quit);
    laco.exec();
}

// The row's stretches all show their whole text, every piece of it drawn, and none still
// streams.
bool mostraTudo(ChatPage* pagina, const QString& respostaId, qsizetype tamanho) {
    auto* linha = pagina->findChild<MessageView*>(u"linha-"_qs + respostaId);
    if (!linha || linha->property("transmitindo").toBool()) return false;
    qsizetype mostrado = 0;
    for (RespostaTransmitida* r : linha->findChildren<RespostaTransmitida*>()) {
        if (r->entradas().emTransmissao || r->revelando()) return false;
        if (r->visiveis() < r->textoEstavel().size()) return false;
        // Every piece in sight built and shown, the last one too (the others of a long text
        // keep a space until they come near the view).
        const MarkdownEmQuadros* q = r->quadros();
        if (q->reservasAVista() > 0) return false;
        if (!q->quadros().isEmpty() && !q->quadros().constLast()) return false;
        mostrado += r->textoEstavel().size();
    }
    return mostrado >= tamanho;
}

void BM_RespostaNaPagina(benchmark::State& estado) {
    const int deltas = int(estado.range(0));
    const int intervaloMs = int(estado.range(1));
    const qsizetype bytes = estado.range(2);
    const QString texto = respostaDeModelo(bytes);
    const QStringList partes = emDeltas(texto, deltas);
    AppState& app = AppState::instance();
    Provedor& provedor = *ambiente->provedor;
    ChatPage* pagina = ambiente->pagina;
    // Counted over the run: a repetition starts a conversation of its own too, not a second
    // answer in the first one's.
    static int n = 0;
    for (auto _ : estado) {
        estado.PauseTiming();
        QMetaObject::invokeMethod(
            &provedor, [&provedor, partes, intervaloMs] { provedor.roteirizar(partes, intervaloMs); },
            Qt::BlockingQueuedConnection);
        // A new conversation, open with plain chat chosen, as a person starts one.
        const QString id = QStringLiteral("bench-%1-%2").arg(deltas).arg(n++);
        const qint64 agora = app_state::nowMs();
        Conversation c(id, QStringLiteral("Nova conversa"), QStringLiteral("p1"), QString(), agora, agora,
                       QString());
        c.conta = QStringLiteral("eu");
        esperar(servicos::db().upsertConversation(c));
        app.ajustes().marcarModoEscolhido(id);
        app.conversaAberta().mudarAtual(c, {});
        app.notificar();
        girar(300);
        const int montados0 = pagina->historicosMontados();
        const int pedidos0 = pagina->historicosPedidos();
        const int passes0 = pagina->historico()->disposicoes();
        auto* entrada = pagina->compositor()->entrada();
        entrada->setFocus();
        entrada->setPlainText(QStringLiteral("Escreva uma resposta longa."));
        entrada->moveCursor(QTextCursor::End);

        int mudou = 0;
        auto conexao = QObject::connect(&app, &AppState::mudou, [&] { ++mudou; });
        ContadorDeLayouts layouts;
        qApp->installEventFilter(&layouts);
        Aplicacao& a = *aplicacao();
        a.retencaoMaxMs = 0;
        a.retencaoDoEnvioMs = 0;
        a.transmitindo = false;
        a.primeiroDelta = &provedor.ultimoDeltaNs;
        a.quadros = 0;
        a.listaInteira = 0;
        RelogioDeQuadros::zerarBatidas();
        a.batidasDoQuadro = 0;
        qint64 finalNs = 0;
        QString respostaId;
        const qsizetype esperado = texto.trimmed().size();
        a.aposQuadro = [&] {
            // The check walks the page's widgets: it runs only once the whole answer was sent,
            // so the program's figures do not carry the benchmark's own looking.
            if (finalNs || respostaId.isEmpty() || !provedor.enviouTudo) return;
            if (mostraTudo(pagina, respostaId, esperado)) finalNs = Relogio::now().time_since_epoch().count();
        };
        QMetaObject::invokeMethod(&provedor, &Provedor::medirCpu, Qt::BlockingQueuedConnection);
        const double cpuProvedor0 = provedor.cpuMs;
        provedor.ultimoDeltaNs = 0;
        provedor.enviouTudo = false;
        estado.ResumeTiming();

        const auto inicio = Relogio::now();
        const double cpu0 = cpuDoProcessoMs();
        const double cpuUi0 = cpuDaLinhaMs();
        a.medindo = true;
        QKeyEvent aperto(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(entrada, &aperto);
        QKeyEvent solto(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(entrada, &solto);
        // Until the answer is stored whole and a painted frame shows all of it.
        QEventLoop laco;
        QTimer vigia;
        // Every 40 ms while deltas come (it only looks for the answer's id then), every 5 ms from
        // a little before the last is due (the frame showing the whole answer is watched for):
        // the loop's wakes for the benchmark's own watch are not counted as the program's.
        vigia.setInterval(40);
        const auto vigiarDePerto = std::chrono::milliseconds(qint64(deltas) * intervaloMs - 200);
        bool falhou = false;
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            if (respostaId.isEmpty())
                if (const auto viva = app.sessoesDoTurno().mensagemViva(id)) respostaId = viva->id;
            if (vigia.interval() != 5 && (provedor.enviouTudo || Relogio::now() - inicio >= vigiarDePerto))
                vigia.setInterval(5);
            // A frame that would show nothing new is not painted: the state alone counts then.
            if (a.aposQuadro) a.aposQuadro();
            if (Relogio::now() - inicio >
                std::chrono::milliseconds(
                    qEnvironmentVariableIsSet("DBG") ? 30'000 : 60'000 + 10 * deltas * intervaloMs)) {
                falhou = true;
                std::fprintf(stderr, "still waiting: answer %s, busy %d, shown whole %d\n",
                             qPrintable(respostaId), int(app.sessoesDoTurno().algoAndando()),
                             int(!respostaId.isEmpty() && mostraTudo(pagina, respostaId, esperado)));
                if (auto* linha = pagina->findChild<MessageView*>(u"linha-"_qs + respostaId))
                    for (RespostaTransmitida* r : linha->findChildren<RespostaTransmitida*>())
                        std::fprintf(stderr,
                                     "  stretch %s: streaming %d, revealing %d, %lld of %lld (want %lld)\n",
                                     qPrintable(r->entradas().idDoBloco), int(r->entradas().emTransmissao),
                                     int(r->revelando()), qlonglong(r->visiveis()),
                                     qlonglong(r->textoEstavel().size()), qlonglong(esperado));
            }
            if (falhou || (finalNs && !app.sessoesDoTurno().algoAndando())) laco.quit();
        });
        vigia.start();
        laco.exec();
        // What the end of the turn still does (the finished row's build) belongs to it.
        girar(500);
        a.medindo = false;
        const double cpuMs = cpuDoProcessoMs() - cpu0;
        const double cpuUiMs = cpuDaLinhaMs() - cpuUi0;
        const double wallS = std::chrono::duration<double>(Relogio::now() - inicio).count();

        estado.PauseTiming();
        QMetaObject::invokeMethod(&provedor, &Provedor::medirCpu, Qt::BlockingQueuedConnection);
        const double cpuDoProvedor = provedor.cpuMs - cpuProvedor0;
        qApp->removeEventFilter(&layouts);
        QObject::disconnect(conexao);
        a.aposQuadro = nullptr;
        a.primeiroDelta = nullptr;
        girar(200);
        std::optional<Message> final;
        for (const Message& m : esperar(servicos::db().listMessages(id)))
            if (m.role == u"assistant") final = m;
        const bool igual =
            !falhou && final && final->status == u"completed" && final->text().trimmed() == texto.trimmed();
        const double programaMs = cpuMs - cpuDoProvedor;
        estado.counters["cpu_ms_por_delta"] = programaMs / partes.size();
        estado.counters["ui_cpu_ms_por_delta"] = cpuUiMs / partes.size();
        estado.counters["fatia_do_nucleo"] = programaMs / 1e3 / wallS;
        estado.counters["wall_s"] = wallS;
        estado.counters["retencao_max_ms"] = a.retencaoMaxMs;
        estado.counters["retencao_do_envio_ms"] = a.retencaoDoEnvioMs;
        estado.counters["quadros"] = a.quadros;
        estado.counters["batidas"] = double(RelogioDeQuadros::batidas());
        if (!a.pinturas.isEmpty()) {
            std::fprintf(stderr, "paint events:\n");
            imprimirContagem(a.pinturas, 70);
            a.pinturas.clear();
            QHash<QString, int> milhares;
            for (auto it = a.pixelsPintados.cbegin(); it != a.pixelsPintados.cend(); ++it)
                milhares.insert(it.key(), int(it.value() / 1000));
            std::fprintf(stderr, "thousands of pixels painted:\n");
            imprimirContagem(milhares, 70);
            a.pixelsPintados.clear();
            std::fprintf(stderr, "the message list's whole view painted in %d of %d frames\n", a.listaInteira,
                         a.quadros);
        }
        if (!layouts.porAlvo.isEmpty()) {
            std::fprintf(stderr, "layout requests:\n");
            imprimirContagem(layouts.porAlvo, 40);
        }
        estado.counters["layouts"] = layouts.n;
        estado.counters["final_ms"] =
            finalNs && provedor.ultimoDeltaNs ? double(finalNs - provedor.ultimoDeltaNs) / 1e6 : -1;
        estado.counters["mudou"] = mudou;
        // Rebuilds of the page's whole history during the answer, and the changes that asked for one.
        estado.counters["montagens"] = pagina->historicosMontados() - montados0;
        estado.counters["pedidos_de_montagem"] = pagina->historicosPedidos() - pedidos0;
        estado.counters["passes_da_lista"] = pagina->historico()->disposicoes() - passes0;
        estado.counters["rss_mb"] = residenteMb();
        estado.counters["heap_mb"] = heapVivoMb();
        imprimirMapas("after the answer");
        estado.counters["motor_js"] = modulo_opcional::carregado(QStringLiteral("Js")) ? 1 : 0;
        estado.counters["kb"] = double(texto.toUtf8().size()) / 1024.0;
        estado.ResumeTiming();
        if (!igual)
            estado.SkipWithError("the stored answer differs from what was streamed, or was not shown");
    }
}
// One short answer, from Enter until it is stored and nothing runs: in conversation `id`,
// opened first as a person starts one when `abrir` is set, else in the one already open.
bool umaResposta(const QStringList& partes, const QString& id, bool abrir) {
    AppState& app = AppState::instance();
    Provedor& provedor = *ambiente->provedor;
    ChatPage* pagina = ambiente->pagina;
    QMetaObject::invokeMethod(
        &provedor, [&provedor, partes] { provedor.roteirizar(partes, 1); }, Qt::BlockingQueuedConnection);
    if (abrir) {
        const qint64 agora = app_state::nowMs();
        Conversation c(id, QStringLiteral("Nova conversa"), QStringLiteral("p1"), QString(), agora, agora,
                       QString());
        c.conta = QStringLiteral("eu");
        if (qEnvironmentVariableIsSet("TAREFA")) {
            // Code mode is a project's: a folder of its own.
            c.projeto = QDir::home().filePath(QStringLiteral("projeto-da-tarefa"));
            QDir().mkpath(c.projeto);
            c.codigo = true;
        }
        esperar(servicos::db().upsertConversation(c));
        app.ajustes().marcarModoEscolhido(id);
        app.conversaAberta().mudarAtual(c, {});
        app.notificar();
    }
    girar(20);
    auto* entrada = pagina->compositor()->entrada();
    entrada->setFocus();
    // An order to act: in code mode the answer then carries a task record.
    entrada->setPlainText(qEnvironmentVariableIsSet("TAREFA") ? QStringLiteral("Prossiga.")
                                                              : QStringLiteral("Uma resposta curta."));
    entrada->moveCursor(QTextCursor::End);
    provedor.enviouTudo = false;
    QKeyEvent aperto(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(entrada, &aperto);
    QKeyEvent solto(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(entrada, &solto);
    const auto inicio = Relogio::now();
    QEventLoop laco;
    QTimer vigia;
    vigia.setInterval(5);
    bool pronto = false;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        if (provedor.enviouTudo && !app.sessoesDoTurno().algoAndando() &&
            !app.sessoesDoTurno().mensagemViva(id))
            pronto = true;
        if (pronto || Relogio::now() - inicio > std::chrono::seconds(30)) laco.quit();
    });
    vigia.start();
    laco.exec();
    return pronto;
}

// Argument: how many conversations the answers are spread over, one after another (0: a new
// conversation for every answer; -1: the same, each deleted once the next one has its answer).
void BM_RespostasSeguidas(benchmark::State& estado) {
    bool ok = false;
    const int quantas = qEnvironmentVariableIntValue("RESPOSTAS", &ok);
    const int total = ok && quantas > 100 ? quantas : 1000;
    const int conversas = int(estado.range(0));
    const bool apagar = conversas < 0;
    const QStringList partes = emDeltas(respostaDeModelo(1 << 10), 12);
    static int rodada = 0;
    ++rodada;
    const bool contar = qEnvironmentVariableIsSet("OBJETOS");
    for (auto _ : estado) {
        double rss1 = 0, rss10 = 0, rss100 = 0, rss500 = 0, heap100 = 0;
        const int montados0 = ambiente->pagina->historicosMontados();
        const int pedidos0 = ambiente->pagina->historicosPedidos();
        const quint64 leituras0 = historicosDoBanco().leiturasCompletas();
        const quint64 copias0 = CasaLumora::copiasGravadas();
        QHash<QString, int> objetos100;
        int falhas = 0;
        QString anterior;
        double cpuInicio = 0, cpuFim = 0;
        const auto cpuDoPrograma = [] {
            Provedor& provedor = *ambiente->provedor;
            QMetaObject::invokeMethod(&provedor, &Provedor::medirCpu, Qt::BlockingQueuedConnection);
            return cpuDoProcessoMs() - provedor.cpuMs;
        };
        for (int i = 0; i < total; ++i) {
            if (i == 10) cpuInicio = cpuDoPrograma();
            if (i == 50) cpuInicio = (cpuDoPrograma() - cpuInicio) / 40;
            if (i == total - 40) cpuFim = cpuDoPrograma();
            // Conversation k takes the answers from k * total / conversas on.
            const int k = conversas > 0 ? int(qint64(i) * conversas / total) : i;
            const bool abrir = conversas <= 0 || i == 0 || k != int(qint64(i - 1) * conversas / total);
            const QString id = QStringLiteral("seguida-%1-%2").arg(rodada).arg(k);
            if (!umaResposta(partes, id, abrir)) ++falhas;
            if (apagar && !anterior.isEmpty() &&
                !esperar(AppState::instance().lista().excluirConversa(anterior)))
                ++falhas;
            anterior = id;
            if (i == 0) rss1 = residenteMb();
            if (i == 9) rss10 = residenteMb();
            if (i == 99) {
                rss100 = residenteMb();
                heap100 = heapVivoMb();
                if (contar) objetos100 = ObjetosVivos::instancia().porClasse();
                imprimirMapas("after 100 answers");
            }
            if (i == 499) rss500 = residenteMb();
        }
        cpuFim = (cpuDoPrograma() - cpuFim) / 40;
        girar(500);
        const double rssFim = residenteMb();
        imprimirMapas("after the answers");
        int respondidas = 0, comTarefa = 0;
        for (int k = 0; k < std::min(total, conversas > 0 ? conversas : total); ++k)
            for (const Message& m :
                 esperar(servicos::db().listMessages(QStringLiteral("seguida-%1-%2").arg(rodada).arg(k))))
                if (m.role == u"assistant") {
                    ++respondidas;
                    if (m.execucao) ++comTarefa;
                }
        estado.counters["com_tarefa"] = respondidas ? double(comTarefa) / respondidas : 0;
        estado.counters["cpu_ms_inicio"] = cpuInicio;
        estado.counters["cpu_ms_fim"] = cpuFim;
        estado.counters["respostas"] = total;
        estado.counters["rss_1_mb"] = rss1;
        estado.counters["rss_10_mb"] = rss10;
        estado.counters["rss_100_mb"] = rss100;
        estado.counters["rss_500_mb"] = rss500;
        estado.counters["rss_fim_mb"] = rssFim;
        estado.counters["kb_por_resposta"] = (rssFim - rss100) * 1024.0 / (total - 100);
        // Live heap bytes apart from what the allocator keeps free.
        estado.counters["heap_kb_por_resposta"] = (heapVivoMb() - heap100) * 1024.0 / (total - 100);
        estado.counters["heap_fim_mb"] = heapVivoMb();
        estado.counters["montagens_por_resposta"] =
            double(ambiente->pagina->historicosMontados() - montados0) / total;
        estado.counters["pedidos_por_resposta"] = double(ambiente->pagina->historicosPedidos() - pedidos0) / total;
        estado.counters["leituras_por_resposta"] = double(historicosDoBanco().leiturasCompletas() - leituras0) / total;
        estado.counters["copias_por_resposta"] = double(CasaLumora::copiasGravadas() - copias0) / total;
        if (contar) imprimirCrescimento(objetos100, ObjetosVivos::instancia().porClasse(), total - 100);
        malloc_trim(0);
        estado.counters["rss_apos_trim_mb"] = residenteMb();
        imprimirMapas("after malloc_trim");
        if (falhas) estado.SkipWithError("an answer did not finish within 30 s");
        // With VIVOS_AO_SAIR set the process ends here, nothing freed: a heap profiler then
        // reports everything alive after the last answer as not freed.
        if (qEnvironmentVariableIsSet("VIVOS_AO_SAIR")) {
            std::fflush(nullptr);
            _exit(0);
        }
    }
}
BENCHMARK(BM_RespostasSeguidas)->Arg(0)->Arg(1)->Arg(10)->Arg(-1)->Unit(benchmark::kSecond)->Iterations(1);

BENCHMARK(BM_RespostaNaPagina)
    ->Args({250, 20, 17 << 10})
    ->Args({1000, 4, 71 << 10})
    ->Args({4000, 4, 288 << 10})
    ->Args({15000, 4, 1 << 20})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    // As the program's own start does.
    memoria_livre::fixarLimiarDoMapeamento();
    // The off-screen platform says this on every window size hint; nothing to read there.
    static const QtMessageHandler anterior = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType tipo, const QMessageLogContext& ctx, const QString& m) {
        if (!m.contains(u"propagateSizeHints")) anterior(tipo, ctx, m);
    });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsSet("OBJETOS")) ObjetosVivos::instancia().ligar();
    Aplicacao app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir pasta;
    qputenv("HOME", pasta.path().toUtf8());
    benchmark::Initialize(&argc, argv);
    const double rssOcioso = residenteMb();

    AmbienteDoBench amb;
    ambiente = &amb;
    amb.provedor = new Provedor;
    amb.provedor->moveToThread(&amb.linhaDoProvedor);
    amb.linhaDoProvedor.start();
    QMetaObject::invokeMethod(amb.provedor, &Provedor::iniciar, Qt::BlockingQueuedConnection);
    const QString url = QStringLiteral("http://127.0.0.1:%1").arg(amb.provedor->porta());

    apoio::reiniciarStore(std::make_unique<apoio::CofreNaMemoria>());
    apoio::reiniciarBanco({pasta.path(), 5000});
    esperar(servicos::store().init());
    esperar(servicos::store().setContaLocal(QStringLiteral("eu")));
    esperar(servicos::store().setTitulosAutomaticos(false));
    ProviderProfile perfil;
    perfil.id = QStringLiteral("p1");
    perfil.name = QStringLiteral("p1");
    perfil.baseUrl = url + u"/v1";
    perfil.model = QStringLiteral("modelo-a");
    AppState::instance().provedores().definirProvedores({perfil});
    static PedidosAprovados aprovados;
    objetosDaRaiz().definirPedidosDasPermissoes(&aprovados);
    servicos::updater().definirEnderecoDoManifesto(QUrl(url + u"/manifesto.json"));

    tema::aplicar(tema::Modo::claro, 1.0);
    // The reveal runs as on a person's screen.
    servicos::movimentoReduzido().definir(false);
    amb.navegador = std::make_unique<Navegador>();
    amb.pagina = new ChatPage(false);
    amb.navegador->definirInicio(amb.pagina);
    amb.navegador->resize(1100, 720);
    amb.navegador->show();
    girar(500);
    benchmark::AddCustomContext("rss_ocioso_mb", QString::number(rssOcioso, 'f', 1).toStdString());
    benchmark::AddCustomContext("rss_com_a_pagina_mb", QString::number(residenteMb(), 'f', 1).toStdString());

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    AppState::instance().definirEncerrandoParaTeste();
    amb.navegador.reset();
    girar(200);
    QMetaObject::invokeMethod(
        amb.provedor, [p = amb.provedor] { delete p; }, Qt::BlockingQueuedConnection);
    amb.linhaDoProvedor.quit();
    amb.linhaDoProvedor.wait();
    apoio::reiniciarBanco();
    return 0;
}
