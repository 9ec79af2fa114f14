// The conversation list on a large file: 10,000 conversations with 50 messages each
// (500,000 messages). The first page of the list and a search, each timed against the
// very same SQL run by the sqlite3 program on the same file ("sqlite3_ms"), with the
// longest pause of the interface thread's event loop while the query ran
// ("pausa_ms": the query runs on the database's worker thread, so this stays near the
// 1 ms tick).

#include "apoio/banco_de_teste.h"
#include "core/app_state/servicos.h"
#include "core/base/relogio.h"
#include "core/registros/models.h"
#include "data/db.h"
#include "data/db_consultas.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

using db_desktop::Conexao;

namespace {

constexpr int kConversas = 10'000;
constexpr int kMensagensPorConversa = 50;
const QString kDono = QStringLiteral("eu@exemplo.com");

template <typename T> T esperar(QCoro::Task<T>&& t) {
    return QCoro::waitFor(std::move(t));
}

void povoar() {
    Conexao c = esperar(servicos::db().db());
    const QString texto =
        QStringLiteral("Uma resposta comum, com acentuação e algumas palavras a mais.\n").repeated(3);
    for (int bloco = 0; bloco < kConversas / 1000; ++bloco) {
        db_desktop::Lote lote;
        for (int i = bloco * 1000; i < (bloco + 1) * 1000; ++i) {
            const QString id = QStringLiteral("c%1").arg(i);
            Conversation conversa(id, QStringLiteral("Conversa %1").arg(i), QStringLiteral("p"),
                                  QStringLiteral("m"), i, 1'700'000'000'000 + i, i % 7 ? kDono : QString());
            conversa.pinned = i % 500 == 0;
            conversa.projeto = i % 3 ? QStringLiteral("projeto-%1").arg(i % 40) : QString();
            lote.inserir(QStringLiteral("conversations"), conversa.toRow());
            for (int m = 0; m < kMensagensPorConversa; ++m) {
                const QString corpo = i == 7777 && m == 3 ? QStringLiteral("a agulha no palheiro") : texto;
                lote.inserir(QStringLiteral("messages"),
                             Message(QStringLiteral("%1-%2").arg(id).arg(m), id, QStringLiteral("assistant"),
                                     {ContentPart::text(corpo)}, i * 100 + m, i * 100 + m)
                                 .toRow());
            }
        }
        std::function<QCoro::Task<>(db_desktop::Transacao&)> passo =
            [&](db_desktop::Transacao& t) -> QCoro::Task<> { co_await t.aplicar(std::move(lote)); };
        esperar(c.transacao(std::move(passo)));
    }
}

QString literal(const QVariant& v) {
    if (v.typeId() == QMetaType::QString) return u'\'' + v.toString().replace(u'\'', u"''"_qs) + u'\'';
    return v.toString();
}

// Runs the statement with its parameters bound in the sqlite3 program and answers its
// own "Run Time: real" in milliseconds (the best of `vezes`).
double tempoNoSqlite3(const QString& sql, const QVariantList& parametros, int vezes) {
    QString roteiro = QStringLiteral(".timer on\n.parameter init\n");
    for (qsizetype i = 0; i < parametros.size(); ++i)
        roteiro += QStringLiteral(".parameter set ?%1 %2\n").arg(i + 1).arg(literal(parametros[i]));
    for (int k = 0; k < vezes; ++k)
        roteiro += sql + QStringLiteral(";\n");
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), servicos::db().caminho()});
    p.write(roteiro.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(600'000);
    const QString saida = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression tempo(QStringLiteral("Run Time: real ([0-9.]+)"));
    double melhor = -1;
    for (auto it = tempo.globalMatch(saida); it.hasNext();) {
        const double ms = it.next().captured(1).toDouble() * 1000;
        melhor = melhor < 0 ? ms : std::min(melhor, ms);
    }
    return melhor;
}

// Times the list through Db on the interface thread while a 1 ms timer measures how long
// the event loop went without turning.
void medir(benchmark::State& estado, const Db::FiltroDaLista& filtro) {
    double pausa = 0;
    double melhor = -1;
    for (auto _ : estado) {
        QElapsedTimer ultimo;
        ultimo.start();
        QTimer pulso;
        pulso.setTimerType(Qt::PreciseTimer);
        QObject::connect(&pulso, &QTimer::timeout, [&] {
            pausa = std::max(pausa, double(ultimo.nsecsElapsed()) / 1e6);
            ultimo.restart();
        });
        pulso.start(1);
        QElapsedTimer relogioDaConsulta;
        relogioDaConsulta.start();
        const QList<Conversation> r = esperar(servicos::db().listConversations(filtro));
        const double ms = double(relogioDaConsulta.nsecsElapsed()) / 1e6;
        melhor = melhor < 0 ? ms : std::min(melhor, ms);
        benchmark::DoNotOptimize(r);
    }
    const auto [sql, parametros] = db_consultas::consultaDaLista(filtro);
    const double sqlite3 = tempoNoSqlite3(sql, parametros, 5);
    estado.counters["melhor_ms"] = melhor;
    estado.counters["sqlite3_ms"] = sqlite3;
    estado.counters["razao"] = sqlite3 > 0 ? melhor / sqlite3 : 0;
    estado.counters["pausa_ms"] = pausa;
}

void BM_PrimeiraPagina(benchmark::State& estado) {
    Db::FiltroDaLista f;
    f.conta = kDono;
    f.limit = 51;
    medir(estado, f);
}
BENCHMARK(BM_PrimeiraPagina)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Busca(benchmark::State& estado) {
    Db::FiltroDaLista f;
    f.conta = kDono;
    f.query = QStringLiteral("agulha");
    f.limit = 51;
    medir(estado, f);
}
BENCHMARK(BM_Busca)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BuscaComCuringas(benchmark::State& estado) {
    // "%" and "_" are literal: a LIKE pattern the person typed must not widen the search.
    Db::FiltroDaLista f;
    f.conta = kDono;
    f.query = QStringLiteral("100%_certo");
    f.limit = 51;
    medir(estado, f);
}
BENCHMARK(BM_BuscaComCuringas)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir pasta;
    apoio::reiniciarBanco({pasta.path(), 5000});
    povoar();
    // The WAL is folded in, so the sqlite3 program reads the same pages.
    esperar(servicos::db().fechar());
    esperar(servicos::db().db());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    apoio::reiniciarBanco();
    return 0;
}
