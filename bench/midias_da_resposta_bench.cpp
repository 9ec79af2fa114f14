// The media of one answer of a shared room, published by its publisher against a loopback
// stand-in of the account server's upload route (it neither hashes nor parses: it echoes the
// reference the body names, so the figures are the client's, though the stand-in shares the
// thread and still receives each body there).
// BM_TiqueDoPulso: a pulse tick of an answer with 40 actions and 24 media already published: the
// actions' room form computed again (the files looked at on a worker, nothing uploaded), its
// JSON text made and compared with the last one sent.
//   maior_parada_ms  the longest the interface thread was held at once during the tick
//   (target: well under 5 ms)
// BM_PrimeiraPublicacao: the first extra of that answer: 24 media of 1 MiB each, read, hashed
// and encoded off the interface thread and uploaded one after the other (24 MiB in all, the
// answer's budget).
//   maior_parada_ms  as above
//   pico_mib         the process's peak memory above what it held before (the bytes, their
//                    Base64 and the request body of one medium at a time)

#include "medidas_do_processo.h"
#include "medir_bloqueio.h"

#include "apoio/servidor_simulado.h"
#include "core/base/json.h"
#include "core/registros/models_partes.h"
#include "equipe/miniaturas_compartilhadas.h"

#include <QApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

const QString kSala = u"0123456789abcdef0123456789abcdef"_s;
const QString kFila = u"fedcba9876543210fedcba9876543210"_s;
constexpr int kAcoes = 40;
constexpr int kMidias = 24;

QCoro::Task<bool> sempre() {
    co_return true;
}

struct Resposta {
    QTemporaryDir pasta;
    apoio::ServidorSimulado servidor;
    QList<AcaoDaIa> acoes;

    explicit Resposta(qint64 tamanho) {
        servidor.roteirizar(
            "POST", u"/v1/zu/equipe/fila/"_s + kFila + u"/midia"_s, [](const apoio::PedidoGravado& p) {
                // Found in the raw body, not parsed: the stand-in shares the interface thread
                // and its cost is not the client's.
                const qsizetype i = p.corpo.indexOf("\"sha256\":\"");
                const QString hash = i < 0 ? QString() : QString::fromLatin1(p.corpo.mid(i + 10, 64));
                const QString fonte = u"/zu/equipe/sala/"_s + kSala + u"/anexo?id="_s + hash;
                return apoio::Roteiro::json(200, json::bytes(Json{{"fonte", json::js(fonte)}}));
            });
        for (int a = 0; a < kAcoes; ++a) {
            AcaoDaIa::Campos c;
            c.ferramenta = u"gerar_imagem"_s;
            c.rotulo = u"Imagem %1"_s.arg(a);
            c.detalhe = u"{\"prompt\":\"uma vitrine azul\"}"_s;
            c.saida = QString(800, u'x');
            if (a < kMidias) {
                const QString caminho = pasta.filePath(u"m%1.png"_s.arg(a));
                QFile f(caminho);
                f.open(QIODevice::WriteOnly);
                QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
                bytes += QByteArray(tamanho - bytes.size(), char('a' + a));
                f.write(bytes);
                MidiaDaAcao m;
                m.fonte = caminho;
                m.mime = u"image/png"_s;
                m.nome = u"m%1.png"_s.arg(a);
                c.midias = {m};
            }
            acoes << AcaoDaIa(c);
        }
    }
    std::unique_ptr<MiniaturasCompartilhadas> publicador() {
        MiniaturasCompartilhadas::Opcoes opcoes;
        opcoes.pastaDasMidias = pasta.path();
        return std::make_unique<MiniaturasCompartilhadas>(servidor.url() + u"/v1"_s, u"chave"_s, sempre,
                                                          kFila, kSala, opcoes);
    }
};

// One extra computed and compared as the tick does; answers whether its JSON text changed.
QCoro::Task<bool> tique(MiniaturasCompartilhadas* p, QList<AcaoDaIa> acoes, QString* ultimo) {
    const QList<Json> mapas = co_await p->acoes(std::move(acoes));
    Json extra = Json::object();
    extra["modelo"] = "Lumora";
    Json lista = Json::array();
    for (const Json& m : mapas)
        lista.push_back(m);
    extra["acoes"] = std::move(lista);
    const QString texto = QString::fromStdString(extra.dump());
    const bool mudou = texto != *ultimo;
    *ultimo = texto;
    co_return mudou;
}

// One tick run to its end: its time is the iteration's, its longest hold of the interface thread
// raises `maior`.
void tiqueMedido(benchmark::State& estado, MiniaturasCompartilhadas* p, const QList<AcaoDaIa>& acoes,
                 QString* ultimo, double& maior) {
    bool feito = false;
    const auto inicio = std::chrono::steady_clock::now();
    auto t = [](MiniaturasCompartilhadas* p, QList<AcaoDaIa> acoes, QString* ultimo,
                bool& feito) -> QCoro::Task<> {
        co_await tique(p, std::move(acoes), ultimo);
        feito = true;
    }(p, acoes, ultimo, feito);
    maior = std::max(maior, maiorParadaMs([&] { return feito; }));
    estado.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count());
}

void BM_TiqueDoPulso(benchmark::State& estado) {
    Resposta r(256 * 1024);
    auto p = r.publicador();
    QString ultimo;
    QCoro::waitFor(tique(p.get(), r.acoes, &ultimo));
    if (p->enviosFeitos() != kMidias) estado.SkipWithError("the media were not all published");
    double maior = 0;
    for (auto _ : estado) {
        tiqueMedido(estado, p.get(), r.acoes, &ultimo, maior);
    }
    if (p->enviosFeitos() != kMidias) estado.SkipWithError("a tick uploaded again");
    estado.counters["maior_parada_ms"] = maior;
}
BENCHMARK(BM_TiqueDoPulso)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_PrimeiraPublicacao(benchmark::State& estado) {
    Resposta r(1024 * 1024);
    double maior = 0;
    qint64 pico = 0;
    for (auto _ : estado) {
        auto p = r.publicador();
        QString ultimo;
        zerarPico();
        const qint64 antes = memoriaKiB("VmRSS");
        tiqueMedido(estado, p.get(), r.acoes, &ultimo, maior);
        pico = std::max(pico, memoriaKiB("VmHWM") - antes);
        if (p->enviosFeitos() != kMidias) estado.SkipWithError("the media were not all published");
    }
    estado.counters["maior_parada_ms"] = maior;
    estado.counters["pico_mib"] = double(pico) / 1024.0;
}
BENCHMARK(BM_PrimeiraPublicacao)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
