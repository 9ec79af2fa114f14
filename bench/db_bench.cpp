// The database's hot paths on a large file: 10,000 conversations with 50 messages each.
// The list page (preview sub-select per row, pinned + updated_at order), the literal
// search over content_json (a full scan), the 250 ms partial save of a streaming answer
// alone and while another connection keeps reading, and the online backup with the
// longest wait a partial save meets while it runs.

#include "apoio/banco_de_teste.h"
#include "core/app_state/servicos.h"
#include "core/base/relogio.h"
#include "core/registros/models.h"
#include "data/db.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

using db_desktop::Conexao;
using Relogio = std::chrono::steady_clock;

namespace {

constexpr int kConversas = 10'000;
constexpr int kMensagensPorConversa = 50;

Db& db() {
    return servicos::db();
}

template <typename T> T esperar(QCoro::Task<T>&& t) {
    return QCoro::waitFor(std::move(t));
}

Linha linhaDaMensagem(const QString& id, const QString& conversa, qint64 quando, const QString& texto) {
    return Message(id, conversa, QStringLiteral("assistant"), {ContentPart::text(texto)}, quando, quando)
        .toRow();
}

// Fills the file once, in one transaction per 1,000 conversations.
void povoar() {
    Conexao c = esperar(db().db());
    const QString texto =
        QStringLiteral("Uma resposta comum, com acentuação e algumas palavras a mais.\n").repeated(3);
    for (int bloco = 0; bloco < kConversas / 1000; ++bloco) {
        db_desktop::Lote lote;
        for (int i = bloco * 1000; i < (bloco + 1) * 1000; ++i) {
            const QString id = QStringLiteral("c%1").arg(i);
            Conversation conversa(id, QStringLiteral("Conversa %1").arg(i), QStringLiteral("p"),
                                  QStringLiteral("m"), i, 1'700'000'000'000 + i, QString());
            conversa.pinned = i % 500 == 0;
            conversa.projeto = i % 3 ? QStringLiteral("projeto-%1").arg(i % 40) : QString();
            lote.inserir(QStringLiteral("conversations"), conversa.toRow());
            for (int m = 0; m < kMensagensPorConversa; ++m)
                lote.inserir(
                    QStringLiteral("messages"),
                    linhaDaMensagem(QStringLiteral("%1-%2").arg(id).arg(m), id, i * 100 + m,
                                    i == 7777 && m == 3 ? QStringLiteral("a agulha no palheiro") : texto));
        }
        std::function<QCoro::Task<>(db_desktop::Transacao&)> passo =
            [&](db_desktop::Transacao& t) -> QCoro::Task<> { co_await t.aplicar(std::move(lote)); };
        esperar(c.transacao(std::move(passo)));
    }
}

void BM_ListarPagina(benchmark::State& estado) {
    for (auto _ : estado)
        benchmark::DoNotOptimize(esperar(db().listConversations({.limit = 51})));
}
BENCHMARK(BM_ListarPagina)->Unit(benchmark::kMillisecond);

void BM_ListarTudo(benchmark::State& estado) {
    for (auto _ : estado)
        benchmark::DoNotOptimize(esperar(db().listConversations()));
}
BENCHMARK(BM_ListarTudo)->Unit(benchmark::kMillisecond);

void BM_BuscarTexto(benchmark::State& estado) {
    for (auto _ : estado)
        benchmark::DoNotOptimize(
            esperar(db().listConversations({.query = QStringLiteral("agulha"), .limit = 51})));
}
BENCHMARK(BM_BuscarTexto)->Unit(benchmark::kMillisecond);

void BM_ContarPorProjeto(benchmark::State& estado) {
    for (auto _ : estado)
        benchmark::DoNotOptimize(esperar(db().contarPorProjeto({}, {}, {})));
}
BENCHMARK(BM_ContarPorProjeto)->Unit(benchmark::kMillisecond);

// One partial save of a growing answer.
void BM_SalvarParcial(benchmark::State& estado) {
    QString texto = QStringLiteral("início");
    for (auto _ : estado) {
        texto += QStringLiteral(" mais um pedaço");
        esperar(db().upsertMessageRow(
            linhaDaMensagem(QStringLiteral("c1-49"), QStringLiteral("c1"), 149, texto)));
    }
}
BENCHMARK(BM_SalvarParcial)->Unit(benchmark::kMicrosecond);

// The same while a second connection (a floating window's) reads the list page nonstop.
void BM_SalvarParcialComLeitor(benchmark::State& estado) {
    Conexao leitor = esperar(Conexao::abrir(db().caminho(), true));
    bool parar = false;
    int leituras = 0;
    auto ler = [&]() -> QCoro::Task<> {
        while (!parar) {
            co_await leitor.consultar(
                QStringLiteral("SELECT id, (SELECT content_json FROM messages m WHERE "
                               "m.conversation_id = c.id ORDER BY created_at DESC LIMIT 1) "
                               "FROM conversations c ORDER BY pinned DESC, updated_at DESC "
                               "LIMIT 51"));
            ++leituras;
        }
    };
    auto lendo = ler();
    QString texto = QStringLiteral("início");
    for (auto _ : estado) {
        texto += QStringLiteral(" mais um pedaço");
        esperar(db().upsertMessageRow(
            linhaDaMensagem(QStringLiteral("c2-49"), QStringLiteral("c2"), 249, texto)));
    }
    parar = true;
    esperar(std::move(lendo));
    esperar(leitor.fechar());
    estado.counters["leituras"] = leituras;
}
BENCHMARK(BM_SalvarParcialComLeitor)->Unit(benchmark::kMicrosecond);

// An online backup of the whole file (started by the 6-hour timer) and the longest a
// partial save waited while it ran.
void BM_BackupEParadas(benchmark::State& estado) {
    auto& relogio = relogio::RelogioManual::instalar();
    double piorEspera = 0;
    QString texto = QStringLiteral("início");
    for (auto _ : estado) {
        estado.PauseTiming();
        // A fresh opening arms the 90-second timer; no earlier backup holds it back.
        esperar(db().fechar());
        esperar(db().db());
        QDir(QDir(QFileInfo(db().caminho()).absolutePath()).filePath(QStringLiteral("db-backups")))
            .removeRecursively();
        estado.ResumeTiming();
        relogio.avancar(90'000);
        if (!db().backupEmAndamento()) estado.SkipWithError("o backup não começou");
        while (db().backupEmAndamento()) {
            texto += QStringLiteral(" mais");
            const auto inicio = Relogio::now();
            esperar(db().upsertMessageRow(
                linhaDaMensagem(QStringLiteral("c3-49"), QStringLiteral("c3"), 349, texto)));
            piorEspera = std::max(piorEspera,
                                  std::chrono::duration<double, std::milli>(Relogio::now() - inicio).count());
        }
    }
    estado.counters["pior_espera_ms"] = piorEspera;
    estado.counters["arquivo_mb"] = double(QFileInfo(db().caminho()).size()) / (1024 * 1024);
    relogio::RelogioManual::desinstalar();
}
BENCHMARK(BM_BackupEParadas)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir pasta;
    apoio::reiniciarBanco({pasta.path(), 5000});
    povoar();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    apoio::reiniciarBanco();
    return 0;
}
