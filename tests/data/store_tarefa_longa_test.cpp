// Long-task limits kept by the settings store: the profile, the custom limits and
// the switch from a preset to the custom profile.

#include "store_fixture.h"

#include "core/base/erros.h"

#include <QDir>

namespace {
const HardwareTarefaLonga grande{16, 65'536, true};

Json limitesNoDisco(const Json& d) {
    Json r = Json::object();
    for (const char* k : {"tarefas_longas_simultaneas", "tarefa_longa_processos_locais",
                          "tarefa_longa_processos_por_tarefa", "tarefa_longa_memoria_por_tarefa_mb",
                          "tarefa_longa_cpu_por_tarefa_percentual", "tarefa_longa_reserva_disco_mb"}) {
        if (d.contains(k)) r[k] = d[k];
    }
    return r;
}

Json comoPreferencias(const LimitesTarefaLonga& l) {
    return {{"tarefas_longas_simultaneas", l.simultaneas},
            {"tarefa_longa_processos_locais", l.processosLocais},
            {"tarefa_longa_processos_por_tarefa", l.processosPorTarefa},
            {"tarefa_longa_memoria_por_tarefa_mb", l.memoriaMb},
            {"tarefa_longa_cpu_por_tarefa_percentual", l.cpuPercentual},
            {"tarefa_longa_reserva_disco_mb", l.reservaDiscoMb}};
}
} // namespace

TEST_F(StoreTeste, WithNothingStoredThePresetIsComputedForThisComputer) {
    abrir();
    EXPECT_EQ(store().perfilTarefaLonga(), PerfilTarefaLonga::recomendado);
    const auto esperado =
        LimitesTarefaLonga::calcular(store().hardwareTarefaLonga(), PerfilTarefaLonga::recomendado);
    EXPECT_EQ(store().limitesPerfilTarefaLonga(), esperado);
    EXPECT_EQ(store().maxTarefasLongasSimultaneas(), esperado.simultaneas); // not the custom default 4
    EXPECT_EQ(store().maxProcessosPorTarefaLonga(), 16);
    EXPECT_EQ(store().limitesParaHardware(grande),
              LimitesTarefaLonga::calcular(grande, PerfilTarefaLonga::recomendado));
}

TEST_F(StoreTeste, TheCustomProfileHoldsStoredValuesToTheirBounds) {
    semear({{"tarefa_longa_perfil_v1", "personalizado"},
            {"tarefa_longa_processos_por_tarefa", 2},
            {"tarefa_longa_memoria_por_tarefa_mb", 999'999},
            {"tarefa_longa_cpu_por_tarefa_percentual", 0}});
    abrir();
    EXPECT_EQ(store().maxProcessosPorTarefaLonga(), 4);
    EXPECT_EQ(store().memoriaMaximaPorTarefaLongaMb(), 65'536);
    EXPECT_EQ(store().cpuMaximaPorTarefaLongaPercentual(), 1);
    EXPECT_EQ(store().maxTarefasLongasSimultaneas(), 4); // missing: its default
    EXPECT_EQ(store().reservaMinimaDiscoTarefaLongaMb(), 5120);
    const LimitesTarefaLonga l = store().limitesParaHardware(grande);
    EXPECT_EQ(l, store().limitesParaHardware(HardwareTarefaLonga{}));
    EXPECT_EQ(l.nice, 10);
    EXPECT_EQ(l.processosPorTarefa, 4);
    // Out-of-bounds values are never rewritten.
    EXPECT_EQ(noDisco()["tarefa_longa_processos_por_tarefa"], 2);
}

TEST_F(StoreTeste, ChangingOneLimitUnderAPresetCopiesThePresetFirst) {
    semear({{"tarefa_longa_perfil_v1", "foco"}});
    abrir();
    const HardwareTarefaLonga hw = store().hardwareTarefaLonga();
    aguardar(store().setCpuMaximaPorTarefaLongaPercentual(150));

    const Json d = noDisco();
    EXPECT_EQ(d["tarefa_longa_perfil_v1"], "personalizado");
    Json esperado = comoPreferencias(LimitesTarefaLonga::calcular(hw, PerfilTarefaLonga::foco));
    esperado["tarefa_longa_cpu_por_tarefa_percentual"] = 100;
    EXPECT_EQ(limitesNoDisco(d), esperado);
    EXPECT_EQ(store().cpuMaximaPorTarefaLongaPercentual(), 100);
}

TEST_F(StoreTeste, ChoosingTheCustomProfileStartsFromTheGivenHardwarePreset) {
    semear({{"tarefa_longa_perfil_v1", "maximo"}});
    abrir();
    aguardar(store().setPerfilTarefaLonga(PerfilTarefaLonga::personalizado, grande));
    EXPECT_EQ(store().perfilTarefaLonga(), PerfilTarefaLonga::personalizado);
    // 16 cores and 64 GiB under maximo: 4, 4, 32, 9830, 20, 10240.
    EXPECT_EQ(limitesNoDisco(noDisco()),
              comoPreferencias(LimitesTarefaLonga{4, 4, 32, 9830, 20, 10'240, 10}));

    // Already custom: nothing changes.
    const Json antes = noDisco();
    aguardar(store().setPerfilTarefaLonga(PerfilTarefaLonga::personalizado, HardwareTarefaLonga{}));
    EXPECT_EQ(noDisco(), antes);
}

TEST_F(StoreTeste, ProtectionSwitchesToFocoAndKeepsTheCustomValues) {
    semear({{"tarefa_longa_perfil_v1", "personalizado"}, {"tarefas_longas_simultaneas", 7}});
    abrir();
    aguardar(store().registrarProtecaoTarefaLonga());
    EXPECT_EQ(store().perfilTarefaLonga(), PerfilTarefaLonga::foco);
    EXPECT_EQ(store().avisoProtecaoTarefaLonga(),
              QStringLiteral("Modo foco ativado para proteger este computador."));
    EXPECT_EQ(store().maxTarefasLongasSimultaneas(), 1);
    EXPECT_EQ(noDisco()["tarefas_longas_simultaneas"], 7);

    aguardar(store().setPerfilTarefaLonga(PerfilTarefaLonga::personalizado));
    aguardar(store().setPerfilTarefaLonga(PerfilTarefaLonga::maximo));
    EXPECT_EQ(store().perfilTarefaLonga(), PerfilTarefaLonga::maximo);
}

TEST_F(StoreTeste, AChangeTheFileDidNotTakeIsUndoneWholeAndFails) {
    semear({{"tarefa_longa_perfil_v1", "foco"}, {"tarefa_longa_duracao_minutos", 240}});
    abrir();
    const LimitesTarefaLonga antes = store().limitesParaHardware(store().hardwareTarefaLonga());
    // The file's place is taken by a folder: no write of it can land.
    const QString caminho = Store::caminhoDasPreferencias();
    QFile::remove(caminho);
    ASSERT_TRUE(QDir().mkpath(caminho + QStringLiteral("/bloqueio")));
    const auto falha = [](QCoro::Task<> t) {
        try {
            apoio::aguardar(std::move(t));
        } catch (const ErroDeEstado&) {
            return true;
        }
        return false;
    };
    struct Caso {
        const char* nome;
        std::function<QCoro::Task<>()> mudar;
    };
    const Caso casos[] = {
        {"one custom limit under a preset",
         [this] { return store().setMemoriaMaximaPorTarefaLongaMb(2048); }},
        {"the custom profile",
         [this] { return store().setPerfilTarefaLonga(PerfilTarefaLonga::personalizado); }},
        {"another preset", [this] { return store().setPerfilTarefaLonga(PerfilTarefaLonga::maximo); }},
    };
    for (const Caso& c : casos) {
        EXPECT_TRUE(falha(c.mudar())) << c.nome;
        EXPECT_EQ(store().perfilTarefaLonga(), PerfilTarefaLonga::foco) << c.nome;
        EXPECT_EQ(store().limitesParaHardware(store().hardwareTarefaLonga()), antes) << c.nome;
        for (const char* chave : {"tarefas_longas_simultaneas", "tarefa_longa_memoria_por_tarefa_mb"})
            EXPECT_FALSE(store().preferencias().contem(QString::fromLatin1(chave))) << c.nome << " " << chave;
    }
    // The protection still takes hold in memory: the computer needs it now.
    apoio::aguardar(store().preferencias().gravar(QStringLiteral("tarefa_longa_perfil_v1"),
                                                  QStringLiteral("recomendado")));
    EXPECT_NO_THROW(apoio::aguardar(store().registrarProtecaoTarefaLonga()));
    EXPECT_EQ(store().perfilTarefaLonga(), PerfilTarefaLonga::foco);
    QDir(caminho).removeRecursively();

    // Once the file can be written again, the same change lands whole.
    apoio::aguardar(store().setMemoriaMaximaPorTarefaLongaMb(2048));
    const Json d = noDisco();
    EXPECT_EQ(d["tarefa_longa_perfil_v1"], "personalizado");
    EXPECT_EQ(d["tarefa_longa_memoria_por_tarefa_mb"], 2048);
    EXPECT_EQ(d["tarefa_longa_duracao_minutos"], 240);
}
