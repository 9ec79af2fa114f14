// The account mirror's pull pass through the central state object, against the stateful
// account stand-in on loopback: a first sign-in over every page of a large account
// (downloads six at a time, one transaction per conversation, the list reloaded after
// every batch) and one page carrying a thousand deletion records (each one rewrites the
// marker record), and the rebuild of one long conversation with images and documents,
// cold (every file downloaded and read) and warm (everything reused from disk), and a
// workspace structure pass over 10,000 conversations of which 500 have newer marks on
// the account, and the first twin clean-up over 10,000 linked conversations with 200
// pending ones. Besides
// the wall time, the longest stretch the event loop could not
// turn is reported: that is what the person feels as a frozen window.

#include "apoio/banco_de_teste.h"
#include "apoio/cofre_na_memoria.h"
#include "apoio/conta_simulada.h"
#include "apoio/raiz_nova.h"
#include "apoio/store_de_teste.h"
#include "core/app_state/app_state.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/servicos.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"
#include "core/projetos/casa_lumora.h"
#include "data/db.h"
#include "data/store.h"

#include <QBuffer>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A fixed present, in seconds, so the account's conversations carry the same stamps on every run.
constexpr qint64 kAgoraSeg = 1'700'000'000;

// Even messages are the user's and odd ones the assistant's, one second apart. The update time
// falls by one second per index, so conversation 0 is the newest and no two tie; even number 4,999
// stays later than its own messages. The id `s<i>` is what the local rows seeded further down link
// to.
Json conversaDoServidor(int i, int mensagens) {
    Json lista = Json::array();
    for (int m = 0; m < mensagens; ++m)
        lista.push_back(
            {{"id", "m" + std::to_string(m)},
             {"role", m % 2 ? "assistant" : "user"},
             {"content", "Uma mensagem comum de conversa, com acentuação, número " + std::to_string(m)},
             {"created_at", kAgoraSeg - 10'000 + m}});
    return Json{{"id", "s" + std::to_string(i)},
                {"title", "Conversa " + std::to_string(i)},
                {"model", "zu-padrao"},
                {"created_at", kAgoraSeg - 20'000},
                {"updated_at", kAgoraSeg - i},
                {"revision", 1},
                {"client_id", ""},
                {"messages", lista}};
}

// A fresh database, settings store and central state pointed at the stand-in.
struct Bancada {
    // Replacing this pointer deletes the previous folder, so the database inside it has to be
    // closed first.
    std::unique_ptr<QTemporaryDir> pasta;

    // Call it before each measured pass, outside the timing. The order matters: the old database
    // closes before its folder goes, and the preferences file is removed before the new store
    // reads it in `init`. The central state is new afterwards, so callers must ask for
    // `AppState::instance()` again and not keep a reference from the previous iteration.
    void preparar(const apoio::ContaSimulada& conta) {
        QCoro::waitFor(servicos::db().fechar());
        pasta = std::make_unique<QTemporaryDir>();
        apoio::reiniciarBanco({pasta->path(), 5000});
        QFile::remove(Store::caminhoDasPreferencias());
        apoio::reiniciarStore(std::make_unique<apoio::CofreNaMemoria>());
        QCoro::waitFor(servicos::store().init());
        AppState& estado = apoio::raizNova();
        ProviderProfile p;
        // The conversations seeded in bulk name this same id as their provider.
        p.id = QStringLiteral("zu");
        p.name = QStringLiteral("Lumora");
        p.baseUrl = conta.base();
        p.model = QStringLiteral("zu-padrao");
        p.zuSync = true;
        estado.provedores().definirProvedores({p});
        estado.provedores().guardarChaveDaSessao(p.id, QStringLiteral("chave"));
    }
};

// Waits for `tarefa` with a 1 ms ticker beside it, raising `paradaMaximaMs` to the largest
// gap between ticks.
template <typename T> T medindoParadas(QCoro::Task<T>&& tarefa, double& paradaMaximaMs) {
    // If something holds the thread for 40 ms, no tick arrives meanwhile and the next one records
    // a gap of about 40; a free loop shows gaps near 1.
    QElapsedTimer relogio;
    // Starting from zero makes the wait for the first tick count as a gap too.
    qint64 ultimo = 0;
    qint64 maior = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 agora = relogio.elapsed();
        maior = std::max(maior, agora - ultimo);
        ultimo = agora;
    });
    relogio.start();
    ticker.start();
    // The guard runs after the wait has produced its result, and also if the task throws. It
    // allows a single return statement, which works for tasks with and without a value. The
    // caller's figure is only ever raised, so over several iterations it holds the worst one.
    const auto fim = qScopeGuard([&] {
        ticker.stop();
        paradaMaximaMs = std::max(paradaMaximaMs, double(maior));
    });
    return QCoro::waitFor(std::move(tarefa));
}

// Passes on the number returned by the sync, which the first sign-in compares with the size of the
// account.
int passarMedindo(int paginas, double& paradaMaximaMs) {
    return medindoParadas(AppState::instance().sincronia().sincronizar(paginas), paradaMaximaMs);
}

// The account is filled once and serves every iteration, while the local side is rebuilt each
// time, so each timed pass is a first sign-in. The sizes are 500 conversations of 20 messages
// (10,000 in all) and 5,000 of 50 (250,000).
void BM_PrimeiraEntradaNaConta(benchmark::State& estado) {
    const int conversas = int(estado.range(0));
    const int mensagens = int(estado.range(1));
    apoio::ContaSimulada conta;
    conta.agoraSeg = kAgoraSeg;
    for (int i = 0; i < conversas; ++i)
        conta.por(conversaDoServidor(i, mensagens));
    // The page limit is derived from the number of conversations, so the pass is allowed enough
    // pages to reach them all.
    const int paginas = app_state::paginasParaSincronizarConta(conversas);
    Bancada bancada;
    double paradaMaximaMs = 0;
    for (auto _ : estado) {
        estado.PauseTiming();
        bancada.preparar(conta);
        estado.ResumeTiming();
        // A pass that left conversations out would look fast, so a count other than the full one
        // fails the run.
        if (passarMedindo(paginas, paradaMaximaMs) != conversas) {
            estado.SkipWithError("conversas faltando");
            break;
        }
    }
    estado.counters["paginas"] = paginas;
    estado.counters["parada_max_ms"] = paradaMaximaMs;
    // Makes the report show conversations per second.
    estado.SetItemsProcessed(estado.iterations() * conversas);
}
BENCHMARK(BM_PrimeiraEntradaNaConta)
    ->Args({500, 20})
    ->Args({5'000, 50})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_MilExclusoesNumaPagina(benchmark::State& estado) {
    apoio::ContaSimulada conta;
    conta.agoraSeg = kAgoraSeg;
    // Recent deletions: markers older than a year are dropped at the next write.
    const qint64 agora = QDateTime::currentSecsSinceEpoch();
    // Each conversation is first added and then deleted, so the account holds a deletion record
    // for it. The stamps are one second apart and span less than 17 minutes, far from the one-year
    // limit.
    for (int i = 0; i < 1'000; ++i) {
        conta.por(conversaDoServidor(i, 2));
        conta.apagar(QStringLiteral("s%1").arg(i), agora - i);
    }
    Bancada bancada;
    double paradaMaximaMs = 0;
    for (auto _ : estado) {
        estado.PauseTiming();
        bancada.preparar(conta);
        estado.ResumeTiming();
        passarMedindo(1, paradaMaximaMs);
        // The store was new before the pass, so the thousand markers must come from this single
        // page.
        if (servicos::store().conversasApagadas().size() < 1'000) {
            estado.SkipWithError("marcas faltando");
            break;
        }
    }
    estado.counters["parada_max_ms"] = paradaMaximaMs;
}
BENCHMARK(BM_MilExclusoesNumaPagina)->Unit(benchmark::kMillisecond)->Iterations(3);

// A real image of about 200 KB, different for every `semente`.
QByteArray imagemPng(int semente) {
    QImage imagem(256, 256, QImage::Format_RGB32);
    // The seed changes the starting value and so the whole sequence of pixels; the same seed gives
    // the same image again.
    quint32 x = 2166136261u ^ quint32(semente);
    for (int y = 0; y < imagem.height(); ++y)
        for (int c = 0; c < imagem.width(); ++c) {
            // Unsigned arithmetic wraps at 32 bits by definition. The noisy pixels hardly
            // compress, which keeps the PNG near its raw size: 256 x 256 x 3 = 196,608 bytes.
            x = x * 1664525u + 1013904223u;
            imagem.setPixel(c, y, x);
        }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    imagem.save(&buffer, "PNG");
    return bytes;
}

// A real ten-page PDF with text on every page.
QByteArray pdfDeTexto(int semente) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter escritor(&buffer);
    QPainter pintor(&escritor);
    for (int pagina = 0; pagina < 10; ++pagina) {
        // The writer already starts on a first page, so a new one is asked for only from the
        // second on; otherwise the document would open with a blank page.
        if (pagina > 0) escritor.newPage();
        for (int linha = 0; linha < 40; ++linha)
            pintor.drawText(200, 300 + linha * 250,
                            QStringLiteral("Relatório %1, página %2, linha %3 de um documento comum.")
                                .arg(semente)
                                .arg(pagina)
                                .arg(linha));
    }
    // Ending the painter is what finishes the PDF, so it must happen before the bytes are
    // returned; until then the buffer holds an incomplete document.
    pintor.end();
    return bytes;
}

// 200 messages; every fourth answer carries an inline image, every twentieth a PDF.
Json conversaComMidia(apoio::ContaSimulada& conta) {
    Json r = conversaDoServidor(0, 200);
    Json& ms = r["messages"];
    int imagens = 0, documentos = 0;
    // Steps over the odd positions, which are the assistant's messages.
    for (int m = 1; m < 200; m += 2) {
        // Matches messages 1, 5, 9 and so on to 197, every second answer, which makes exactly 50
        // images. They travel inside the message as data URLs, so they need no download.
        if (m % 4 == 1 && imagens < 50)
            ms[m]["images"] =
                Json::array({{{"url", "data:image/png;base64," + imagemPng(imagens).toBase64().toStdString()},
                              {"index", 1}}});
        // Matches messages 3, 23 and so on to 183, ten documents. These positions leave remainder
        // 3 when divided by 4, so no message has both an image and a PDF.
        if (m % 20 == 3 && documentos < 10) {
            // The counter in hexadecimal, padded with zeros to 32 digits. The file is stored in
            // the account under the same id the message names, which is how the rebuild finds it.
            const QString id = QStringLiteral("%1").arg(documentos, 32, 16, QLatin1Char('0'));
            const QByteArray pdf = pdfDeTexto(documentos);
            conta.guardarArquivo(id, pdf);
            ms[m]["files"] = Json::array({{{"id", id.toStdString()},
                                           {"name", "relatorio-" + std::to_string(documentos) + ".pdf"},
                                           {"mime", "application/pdf"},
                                           {"size", pdf.size()},
                                           {"index", 2}}});
            ++documentos;
        }
        // Raised only after the image is made, so the seeds run from 0 to 49 and every image
        // differs.
        imagens += ms[m].contains("images") ? 1 : 0;
    }
    return r;
}

// The argument picks the case: 0 is cold, 1 is warm. Only the last `aplicarConversaDaConta` is
// timed; reading the conversation from the account is part of the preparation.
void BM_ReconstruirConversaComMidia(benchmark::State& estado) {
    const bool quente = estado.range(0) != 0;
    apoio::ContaSimulada conta;
    conta.agoraSeg = kAgoraSeg;
    conta.por(conversaComMidia(conta));
    Bancada bancada;
    const auto ler = [&] { return QCoro::waitFor(ZuSync(conta.base(), {}).get(QStringLiteral("s0"))); };
    int baixadas = 0;
    for (auto _ : estado) {
        estado.PauseTiming();
        // `preparar` does not clear the library folder itself, so files from the previous
        // iteration would turn a cold run into a warm one.
        QDir(casa_lumora::pastaLocalDaBiblioteca()).removeRecursively();
        bancada.preparar(conta);
        const ProviderProfile perfil = AppState::instance().provedores().provedores().first();
        ZuConversation remota = ler();
        // Warm: one application outside the timing leaves the files on disk for the measured one
        // to reuse.
        if (quente) {
            QCoro::waitFor(AppState::instance().sincronia().espelho().aplicarConversaDaConta(perfil, remota));
            conta.conversa(QStringLiteral("s0"))["revision"] = 2;
            remota = ler();
        }
        // Forgets the requests made while preparing, so the count below holds only those of the
        // timed application.
        conta.servidor.limparPedidos();
        estado.ResumeTiming();
        QCoro::waitFor(AppState::instance().sincronia().espelho().aplicarConversaDaConta(perfil, remota));
        baixadas += int(conta.servidor.pedidos().size());
    }
    // Cold: the ten documents; warm: nothing.
    estado.counters["downloads"] = double(baixadas) / double(estado.iterations());
}
BENCHMARK(BM_ReconstruirConversaComMidia)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// 10,000 conversations of this owner, each linked and with one message, in bulk.
void povoarDezMil() {
    // Writes rows straight to the database, without going through the central state, so the
    // seeding does not set off the work being measured.
    db_desktop::Conexao c = QCoro::waitFor(servicos::db().db());
    // Ten transactions of 1,000 conversations, each with its message: 2,000 rows per batch.
    for (int bloco = 0; bloco < 10; ++bloco) {
        db_desktop::Lote lote;
        for (int i = bloco * 1'000; i < (bloco + 1) * 1'000; ++i) {
            const QString id = QStringLiteral("c%1").arg(i);
            Conversation conversa(id, QStringLiteral("Conversa %1").arg(i), QStringLiteral("zu"),
                                  QStringLiteral("zu-padrao"), 1'000, 1'000 + i, QString());
            // The link to the account: `c20` here is `s20` there, and the workspace marks use the
            // account's id.
            conversa.remoteId = QStringLiteral("s%1").arg(i);
            conversa.syncState = QStringLiteral("synced");
            lote.inserir(QStringLiteral("conversations"), conversa.toRow());
            lote.inserir(QStringLiteral("messages"),
                         Message(id + u"-m", id, QStringLiteral("user"),
                                 {ContentPart::text(QStringLiteral("oi"))}, 1'000, 1'000)
                             .toRow());
        }
        // The step is a coroutine that takes the batch by reference and moves it out, so it can
        // run only once, and the wait must finish before the batch leaves scope at the end of this
        // block.
        std::function<QCoro::Task<>(db_desktop::Transacao&)> passo =
            [&](db_desktop::Transacao& t) -> QCoro::Task<> { co_await t.aplicar(std::move(lote)); };
        QCoro::waitFor(c.transacao(std::move(passo)));
    }
}

void BM_EspacoComQuinhentasMarcas(benchmark::State& estado) {
    apoio::ContaSimulada conta;
    Json chats = Json::object();
    // Every 20th conversation from 0 to 9,980 gets a mark, 500 in all, spread over 37 folder
    // names. The mark's stamp, 5,000,000, is above every stamp seeded locally, the highest being
    // 10,999.
    for (int i = 0; i < 10'000; i += 20)
        chats["s" + std::to_string(i)] = {{"pasta", "Pasta " + std::to_string(i % 37)}, {"em", 5'000'000}};
    Bancada bancada;
    double paradaMaximaMs = 0;
    for (auto _ : estado) {
        estado.PauseTiming();
        bancada.preparar(conta);
        povoarDezMil();
        // Set again on each iteration, so every pass starts from the same marks at revision 1.
        conta.espaco = {{"revisao", 1}, {"chats", chats}};
        estado.ResumeTiming();
        medindoParadas(AppState::instance().sincronia().sincronizarEspaco(), paradaMaximaMs);
        estado.PauseTiming();
        // `c9980` is the last conversation with a mark (499 x 20), and it was seeded without a
        // folder. Finding one there shows that the pass reached the end of the list; the lookup is
        // kept out of the timing.
        const auto movida = QCoro::waitFor(servicos::db().getConversation(QStringLiteral("c9980")));
        if (!movida || movida->projeto.isEmpty()) {
            estado.SkipWithError("marca não aplicada");
            break;
        }
        estado.ResumeTiming();
    }
    estado.counters["parada_max_ms"] = paradaMaximaMs;
}
BENCHMARK(BM_EspacoComQuinhentasMarcas)->Unit(benchmark::kMillisecond)->Iterations(3);

// 10,000 linked conversations a minute apart and 200 pending twins of every 50th, made
// 1 s later with the same opening; the account copy of each twin names it as client.
void povoarGemeas(apoio::ContaSimulada& conta) {
    constexpr qint64 inicio = 1'700'000'000'000;
    db_desktop::Conexao c = QCoro::waitFor(servicos::db().db());
    for (int bloco = 0; bloco < 10; ++bloco) {
        db_desktop::Lote lote;
        for (int i = bloco * 1'000; i < (bloco + 1) * 1'000; ++i) {
            const qint64 em = inicio + i * 60'000LL;
            // The number makes each opening unique, so only a conversation and its own twin share
            // the same text.
            const QString texto =
                QStringLiteral("Preciso de ajuda com o relatório número %1 da semana").arg(i);
            // Adds one conversation and its opening message to the batch. With a remote id it is
            // stored as synced, without one as local.
            const auto por = [&](const QString& id, std::optional<QString> remoto, qint64 quando) {
                Conversation conversa(id, QStringLiteral("Conversa"), QStringLiteral("zu"),
                                      QStringLiteral("zu-padrao"), quando, quando, QString());
                conversa.remoteId = std::move(remoto);
                // Decided from the field just filled, so the link and the state cannot disagree.
                conversa.syncState = conversa.remoteId ? QStringLiteral("synced") : QStringLiteral("local");
                lote.inserir(QStringLiteral("conversations"), conversa.toRow());
                lote.inserir(QStringLiteral("messages"), Message(id + u"-u", id, QStringLiteral("user"),
                                                                 {ContentPart::text(texto)}, quando, quando)
                                                             .toRow());
            };
            por(QStringLiteral("c%1").arg(i), QStringLiteral("s%1").arg(i), em);
            // For i = 50, `c50` is linked to `s50` and `p50` is created 1,000 ms later with the
            // same text and no link. That gives 200 twins beside the 10,000 linked conversations.
            if (i % 50 == 0) por(QStringLiteral("p%1").arg(i), std::nullopt, em + 1'000);
        }
        std::function<QCoro::Task<>(db_desktop::Transacao&)> passo =
            [&](db_desktop::Transacao& t) -> QCoro::Task<> { co_await t.aplicar(std::move(lote)); };
        QCoro::waitFor(c.transacao(std::move(passo)));
    }
    // Only the 200 conversations with a twin are put on the account. The copy `s50` names `p50` as
    // its client, while locally `c50` is the one linked to it.
    for (int i = 0; i < 10'000; i += 50) {
        Json copia = conversaDoServidor(i, 2);
        copia["client_id"] = "p" + std::to_string(i);
        conta.por(copia);
    }
}

void BM_FaxinaDeGemeas(benchmark::State& estado) {
    apoio::ContaSimulada conta;
    Bancada bancada;
    double paradaMaximaMs = 0;
    int juntadas = 0;
    for (auto _ : estado) {
        estado.PauseTiming();
        bancada.preparar(conta);
        // Must follow `preparar`, which replaces the database these rows go into.
        povoarGemeas(conta);
        const ZuSync cliente(conta.base(), QStringLiteral("chave"));
        estado.ResumeTiming();
        // Holds the figure of the latest iteration, not a sum, so the counter can be read directly
        // against the 200 twins seeded. The longest stall, in contrast, is the worst of all
        // iterations.
        juntadas = medindoParadas(AppState::instance().sincronia().espelho().conferirDuplicadas(cliente), paradaMaximaMs);
    }
    estado.counters["juntadas"] = juntadas;
    estado.counters["parada_max_ms"] = paradaMaximaMs;
}
BENCHMARK(BM_FaxinaDeGemeas)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    // Fonts for the PDFs the rebuild benchmark writes.
    QGuiApplication app(argc, argv);
    // Test mode and the temporary home come before the benchmarks, because the preferences and the
    // library folder are looked up while they run.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir casa;
    qputenv("HOME", casa.path().toUtf8());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The last benchmark leaves its database open. It is closed here, while the application object
    // can still run an event loop for the wait and before the temporary home is deleted.
    QCoro::waitFor(servicos::db().fechar());
    apoio::reiniciarBanco();
    return 0;
}
