// The memory peak of sending a message's attachments to the account: every file is read
// and Base64-encoded (up to 20 MiB each) before the single upload request. The account
// stand-in runs in a child process of this program, so the bytes it receives are not
// counted: the figure is the app's own. Reported: the peak resident memory above the
// memory before the upload, in MiB, for one and for three files of 20 MiB, and that peak
// per MiB of file.

#include "apoio/banco_de_teste.h"
#include "apoio/cofre_na_memoria.h"
#include "apoio/store_de_teste.h"
#include "core/app_state/app_state.h"
#include "core/app_state/servicos.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"
#include "core/espelho/espelho.h"
#include "core/projetos/casa_lumora.h"
#include "core/rede/servidor_http.h"
#include "core/registros/ids.h"
#include "data/db.h"
#include "data/store.h"
#include "sync/zu_sync.h"
#include "medidas_do_processo.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr qint64 kVinteMiB = 20'971'520;

template <typename T> T esperar(QCoro::Task<T>&& t) {
    return QCoro::waitFor(std::move(t));
}

// A figure of /proc/self/status in KiB ("VmRSS", "VmHWM").
// Starts the peak over from the memory in use now.
// The account stand-in: answers an upload with one stored file per file sent.
int servirComoContaSimulada() {
    servidor_http::ServidorHttp servidor;
    servidor_http::LimitesDoServidorHttp limites;
    limites.corpoMaximo = 512LL * 1024 * 1024;
    limites.prazoPedidoMs = 600'000;
    servidor.definirLimites(limites);
    servidor.rotaPrefixo(
        "PUT", QStringLiteral("/zu/conversations/"),
        [](const servidor_http::PedidoAoServidorHttp& p, servidor_http::RespostaDoServidorHttp* r) {
            const Json corpo = json::ler(p.corpo);
            Json subidos = Json::array();
            for (const Json& f : corpo["files"])
                subidos.push_back({{"client_index", f["client_index"]},
                                   {"id", "arquivo-" + f["client_index"].dump()},
                                   {"index", subidos.size()}});
            r->responder(200, json::bytes(Json{{"uploaded", subidos}, {"conversation", {{"revision", 2}}}}));
        });
    if (!servidor.ouvir()) return 1;
    std::printf("%u\n", unsigned(servidor.porta()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

QString base;
int rodada = 0;

void BM_PicoDeMemoriaAoSubirAnexos(benchmark::State& estado) {
    const int arquivos = int(estado.range(0));
    const QString pasta = casa_lumora::pastaLocalDaBiblioteca(QStringLiteral("documentos"));
    QDir().mkpath(pasta);
    QList<ContentPart> partes{ContentPart::text(QStringLiteral("veja os anexos"))};
    QByteArray bloco(kVinteMiB, '\0');
    for (qint64 i = 0; i < kVinteMiB; ++i)
        bloco[i] = char('a' + (i * 7919) % 26);
    for (int i = 0; i < arquivos; ++i) {
        const QString caminho = QDir(pasta).filePath(QStringLiteral("relatorio-%1.pdf").arg(i));
        QFile f(caminho);
        f.open(QIODevice::WriteOnly);
        f.write(bloco);
        f.close();
        ContentPart::Campos d;
        d.type = QStringLiteral("doc");
        d.path = caminho;
        d.mime = QStringLiteral("application/pdf");
        d.nome = QFileInfo(caminho).fileName();
        partes << ContentPart(std::move(d));
    }
    bloco.clear();
    bloco.squeeze();
    double picoMiB = 0;
    for (auto _ : estado) {
        estado.PauseTiming();
        const QString id = QStringLiteral("anexos-%1").arg(rodada++);
        const qint64 agora = app_state::nowMs();
        Conversation c(id, QStringLiteral("Anexos"), QStringLiteral("p1"), QString(), agora, agora,
                       QString());
        c.conta = QStringLiteral("eu");
        esperar(servicos::db().upsertConversation(c));
        Message m(app_state::newId(), id, QStringLiteral("user"), partes, agora, agora);
        esperar(servicos::db().upsertMessage(m));
        const ZuSync cliente(base, QStringLiteral("chave"));
        const qint64 antes = memoriaKiB("VmRSS");
        if (!zerarPico()) estado.SkipWithError("the peak of this process cannot be reset");
        estado.ResumeTiming();

        esperar(AppState::instance().sincronia().espelho().subirAnexosRecentesParaTeste(
            cliente, c, QStringLiteral("s1")));

        estado.PauseTiming();
        picoMiB = std::max(picoMiB, double(memoriaKiB("VmHWM") - antes) / 1024.0);
        const QList<Message> salvas = esperar(servicos::db().listMessages(id));
        if (salvas.isEmpty() || !salvas.first().parts.last().naNuvem())
            estado.SkipWithError("the attachments did not reach the account");
        estado.ResumeTiming();
    }
    estado.counters["pico_mib"] = picoMiB;
    estado.counters["pico_por_mib_de_arquivo"] = picoMiB / (20.0 * arquivos);
    estado.SetBytesProcessed(estado.iterations() * kVinteMiB * arquivos);
}
BENCHMARK(BM_PicoDeMemoriaAoSubirAnexos)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (app.arguments().contains(QStringLiteral("--conta-simulada"))) return servirComoContaSimulada();

    QProcess conta;
    conta.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--conta-simulada")});
    if (!conta.waitForReadyRead(10'000)) return 1;
    base = QStringLiteral("http://127.0.0.1:") + QString::fromLatin1(conta.readLine().trimmed());

    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir pasta;
    qputenv("HOME", pasta.path().toUtf8());
    apoio::reiniciarStore(std::make_unique<apoio::CofreNaMemoria>());
    apoio::reiniciarBanco({pasta.path(), 5000});
    esperar(servicos::store().init());
    esperar(servicos::store().setContaLocal(QStringLiteral("eu")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    conta.kill();
    conta.waitForFinished();
    apoio::reiniciarBanco();
    return 0;
}
