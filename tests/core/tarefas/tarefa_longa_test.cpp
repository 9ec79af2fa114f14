// Long-task limits for a computer, the migration of former settings and the
// hardware probe.

#include "apoio/tarefa.h"
#include "core/base/relogio.h"
#include "core/tarefas/hardware_tarefa_longa.h"
#include "core/tarefas/perfil_tarefa_longa.h"

#include <gtest/gtest.h>
#include <unistd.h>

TEST(LimitesTarefaLonga, PresetsFollowTheComputer) {
    struct Caso {
        HardwareTarefaLonga hw;
        PerfilTarefaLonga perfil;
        LimitesTarefaLonga esperado;
    };
    using P = PerfilTarefaLonga;
    const Caso casos[] = {
        {{8, 16'384, true}, P::recomendado, {2, 2, 16, 2048, 25, 5120, 10}},
        {{}, P::foco, {1, 1, 8, 512, 25, 5120, 19}},
        {{16, 65'536, true}, P::maximo, {4, 4, 32, 9830, 20, 10'240, 10}},
        {{8, 16'383, true}, P::recomendado, {1, 1, 16, 4095, 50, 5120, 10}},
        {{8, 16'384, true}, P::personalizado, {2, 2, 16, 2048, 25, 5120, 10}}, // computed like recomendado
        {{0, 100, false}, P::maximo, {1, 1, 32, 307, 80, 5120, 10}},           // held to 1 core, 512 MiB
        {{64, 8192, true}, P::maximo, {2, 2, 32, 2457, 40, 5120, 10}},         // memory caps the tasks
        {{9000, 100'000'000, true}, P::maximo, {4, 4, 32, 65'536, 20, 10'240, 10}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.hw.nucleos) + " cores, " + std::to_string(c.hw.memoriaMb) + " MiB, " +
                     perfil_tarefa_longa::nome(c.perfil).toStdString());
        EXPECT_EQ(LimitesTarefaLonga::calcular(c.hw, c.perfil), c.esperado);
    }
}

TEST(LimitesTarefaLonga, FormerSettingsChooseTheCustomProfileOnlyWhenChanged) {
    using P = PerfilTarefaLonga;
    struct Caso {
        Json preferencias;
        P esperado;
    };
    const Caso casos[] = {
        {Json::object(), P::recomendado},
        {{{"tarefas_longas_simultaneas", 4}, {"tarefa_longa_reserva_disco_mb", 2048}}, P::recomendado},
        {{{"tarefa_longa_memoria_por_tarefa_mb", nullptr}}, P::recomendado},
        {{{"tarefa_longa_memoria_por_tarefa_mb", 4096}, {"outra", 1}}, P::recomendado},
        {{{"tarefa_longa_processos_por_tarefa", 16}}, P::personalizado},
        {{{"tarefa_longa_cpu_por_tarefa_percentual", 90.0}}, P::personalizado},
        {{{"tarefa_longa_processos_locais", "4"}}, P::personalizado},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.preferencias.dump());
        EXPECT_EQ(perfil_tarefa_longa::migrarPerfilTarefaLonga(c.preferencias), c.esperado);
    }
    for (auto p : {P::recomendado, P::foco, P::maximo, P::personalizado}) {
        EXPECT_EQ(perfil_tarefa_longa::deNome(perfil_tarefa_longa::nome(p)), p);
    }
    EXPECT_FALSE(perfil_tarefa_longa::deNome(QStringLiteral("Foco")).has_value());
}

TEST(HardwareTarefaLonga, TheProbeOutputIsReadStrictly) {
    struct Caso {
        const char* saida;
        HardwareTarefaLonga esperado;
    };
    const Caso casos[] = {
        {"8 16000\n", {8, 16000, true}},
        {"  4\t\t2048  ", {4, 2048, true}},
        {"8", {}},
        {"8 16000 1", {}},
        {"0 16000", {}},
        {"4097 16000", {}},
        {"8 511", {}},
        {"oito 16000", {}},
        {"", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.saida);
        EXPECT_EQ(hardware_tarefa_longa::lerHardwareTarefaLonga(QString::fromUtf8(c.saida)), c.esperado);
    }
}

TEST(HardwareTarefaLonga, ThisComputerIsMeasured) {
    const HardwareTarefaLonga hw = apoio::aguardar(hardware_tarefa_longa::detectarHardwareTarefaLonga());
    EXPECT_TRUE(hw.medido);
    EXPECT_EQ(hw.nucleos, ::sysconf(_SC_NPROCESSORS_ONLN));
    EXPECT_GE(hw.memoriaMb, 512);
}

TEST(HardwareTarefaLonga, TheCommandGivesNoneOnFailureOrAfterFourSeconds) {
    using hardware_tarefa_longa::comandoHardware;
    EXPECT_EQ(apoio::aguardar(comandoHardware({QStringLiteral("-c"), QStringLiteral("echo ok")})),
              QStringLiteral("ok\n"));
    EXPECT_FALSE(apoio::aguardar(comandoHardware({QStringLiteral("-c"), QStringLiteral("echo x; exit 3")}))
                     .has_value());
    EXPECT_FALSE(
        apoio::aguardar(comandoHardware({QStringLiteral("-c"), QStringLiteral("printf '\\377\\376'")}))
            .has_value());

    auto& relogio = relogio::RelogioManual::instalar();
    auto lenta = comandoHardware({QStringLiteral("-c"), QStringLiteral("sleep 30")});
    relogio.avancar(3999);
    EXPECT_FALSE(lenta.isReady());
    relogio.avancar(1);
    EXPECT_FALSE(apoio::aguardar(std::move(lenta), 10'000).has_value());
    relogio::RelogioManual::desinstalar();
}
