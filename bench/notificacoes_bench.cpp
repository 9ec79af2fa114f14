// A burst of 200 notifications from 50 senders: time per notification (sender pictures
// rendered once each, then reused) and only the newest notification of each id left
// shown. The host's photo-notice side is an in-process handler, so only our pipeline is
// measured.

#include "core/app_state/servicos.h"
#include "core/avisos/avisos_desktop.h"
#include "core/avisos/notificacoes.h"
#include "data/store.h"
#include "plataforma/canal_de_metodos.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

struct Host {
    QHash<qint64, QString> ultimaMarca; // per notification id, the newest shown
    long mostrados = 0;
};

RemetenteDoAviso remetente(int i) {
    RemetenteDoAviso r;
    r.nome = QStringLiteral("Pessoa %1 Silva").arg(i);
    r.chave = QStringLiteral("canal:wa/%1").arg(i);
    r.letraDoSelo = QStringLiteral("W");
    return r;
}

} // namespace

static void BM_RajadaDeAvisos(benchmark::State& estado) {
    constexpr int avisos = 200, remetentes = 50;
    Host host;
    CanalDeMetodos::de(QStringLiteral("lumora/avisos_com_foto"))
        .definirManipuladorDoHost([&host](QString metodo, Json a) -> QCoro::Task<Json> {
            if (metodo == u"mostrar") {
                ++host.mostrados;
                host.ultimaMarca.insert(a["id"].get<qint64>(), json::qs(a["marca"]));
                co_return true;
            }
            co_return Json();
        });
    Notificacoes& n = servicos::notificacoes();
    for (auto _ : estado) {
        std::vector<QCoro::Task<>> rajada;
        rajada.reserve(avisos);
        for (int i = 0; i < avisos; ++i) {
            const int quem = i % remetentes;
            rajada.push_back(n.avisar(
                QStringLiteral("mensagem %1").arg(i), QStringLiteral("Pessoa %1").arg(quem),
                Notificacoes::idDaConversa(QStringLiteral("canal:wa/%1").arg(quem)), remetente(quem)));
        }
        for (auto& t : rajada)
            QCoro::waitFor(std::move(t));
    }
    estado.SetItemsProcessed(estado.iterations() * avisos);
    estado.counters["ids_com_aviso"] = double(host.ultimaMarca.size());
    estado.counters["ativos_no_fim"] = double(servicos::notificacoes().desktop().quantidadeAtivosParaTeste());
    estado.counters["mostrados_por_rajada"] = double(host.mostrados) / double(estado.iterations());
}
BENCHMARK(BM_RajadaDeAvisos)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir casa;
    qputenv("HOME", QFile::encodeName(casa.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(casa.path() + QStringLiteral("/.config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(casa.path() + QStringLiteral("/.local/share")));
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QCoro::waitFor(servicos::store().init());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
