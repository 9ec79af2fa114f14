// The gathering of the workspaces centre's places, which runs on every change notification
// of its sources. Measured: 200 projects (a quarter of them SSH, some held by the cloud),
// 5,000 conversations spread over the projects and 20 chat folders, and 500 missions, with the
// registry's name look-up done as the registry does it (a scan of the listed records). Kept
// under about 10 ms.

#include "core/projetos/lugares_trabalho.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

// Builds the same synthetic sources on each call: every field follows from the loop index, so runs
// stay comparable. projetos and conversas must be above zero, since both serve as divisors below.
FontesDosLugares fontes(int projetos, int conversas, int missoes) {
    FontesDosLugares f;
    f.esteComputador = QStringLiteral("este-pc");
    f.t = [](const QString& s) { return s; };
    for (int i = 0; i < projetos; ++i) {
        Projeto p;
        p.nome = QStringLiteral("projeto-%1").arg(i);
        // Index 0 gives an SSH project on port 22 owned by lumora, 4 one on port 2222 with no
        // owner set here, 8 one on port 22 again, and 5 a project in a folder owned by este-pc.
        if (i % 4 == 0) {
            p.onde = QStringLiteral("ssh");
            p.host = QStringLiteral("h%1.example").arg(i);
            p.usuario = QStringLiteral("ana");
            p.porta = i % 8 == 0 ? 22 : 2222;
            p.caminho = QStringLiteral("/srv/app");
            if (i % 16 == 0) p.dono = QStringLiteral("lumora");
        } else {
            p.caminho = QStringLiteral("/home/ana/p%1").arg(i);
            p.dono = QStringLiteral("este-pc");
        }
        (i < 12 ? f.recentes : f.conhecidos) << p;
        f.projetosEm.insert(p.nome, 1'700'000'000 + i);
    }
    for (int i = 0; i < 20; ++i)
        f.pastasChat << QStringLiteral("pasta-%1").arg(i);
    // Every tenth conversation goes to a chat folder and the rest to a project by remainder: with
    // 200 projects, conversation 205 lands in projeto-5.
    for (int i = 0; i < conversas; ++i) {
        const QString projeto =
            i % 10 == 0 ? QStringLiteral("pasta-%1").arg(i % 20) : QStringLiteral("projeto-%1").arg(i % projetos);
        f.conversas << ConversaDoLugar{QStringLiteral("c%1").arg(i), QStringLiteral("conversa %1").arg(i), projeto,
                                       1'700'000'000'000 + i};
    }
    // The remainder keeps each mission on a conversation that exists: mission 499 of 5,000
    // conversations points at c3493.
    for (int i = 0; i < missoes; ++i)
        f.missoes << MissaoDoLugar{QStringLiteral("m%1").arg(i), QStringLiteral("c%1").arg(i * 7 % conversas), QString(),
                                   QStringLiteral("pedido"), QStringLiteral("ativa")};
    for (int i = 0; i < 10; ++i)
        f.sessoesNaNuvem.insert(QStringLiteral("ssh-%1").arg(i), Json{{"conexao_id", "x"}, {"host", "h"}, {"usuario", "u"}, {"porta", 22}});
    // Captured by value below, because the lambda outlives this function's locals.
    const QList<Projeto> todos = f.recentes + f.conhecidos;
    f.porNomeUnico = [todos](const QString& nome) -> std::optional<Projeto> {
        std::optional<Projeto> achado;
        for (const Projeto& p : todos)
            if (p.nome == nome) {
                // A second match makes the name ambiguous and yields nothing, so even a found name
                // costs a scan of the whole list.
                if (achado) return std::nullopt;
                achado = p;
            }
        return achado;
    };
    // The owner matters only for projects marked local; any other passes whoever owns it.
    f.daquiMesmo = [](const Projeto& p) { return p.onde != QStringLiteral("local") || p.dono == QStringLiteral("este-pc"); };
    f.referenciaSshAmbigua = [](const Projeto&) { return false; };
    f.situacaoSsh = [](const Projeto&) {
        SituacaoSsh s;
        s.ultimoRegistro = 1'700'000'000'000;
        return s;
    };
    return f;
}

void BM_Reunir(benchmark::State& estado) {
    // Built before the loop, so the timing holds the gathering alone.
    const FontesDosLugares f = fontes(int(estado.range(0)), int(estado.range(1)), int(estado.range(2)));
    for (auto _ : estado)
        benchmark::DoNotOptimize(lugares_trabalho::reunir(f));
}
// Arguments are projects, conversations and missions; process CPU time also counts work done on
// other threads.
BENCHMARK(BM_Reunir)->Args({200, 5'000, 500})->Args({50, 1'000, 100})->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_Filtrar(benchmark::State& estado) {
    // Gathered once, untimed; only the filter repeats.
    const LugaresReunidos r = lugares_trabalho::reunir(fontes(200, 5'000, 500));
    for (auto _ : estado)
        benchmark::DoNotOptimize(lugares_trabalho::filtrarLugares(r.lugares, AbaDeLugares::todas, QStringLiteral("ana"),
                                                                  std::nullopt, true, std::nullopt));
}
BENCHMARK(BM_Filtrar)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Takes the library's own flags out of argv, so it must come before the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
