// Long-task limits for a computer and the migration of former settings.

#include "core/registros/hardware_tarefa_longa.h"
#include "core/registros/perfil_tarefa_longa.h"

#include <gtest/gtest.h>

TEST(LimitesTarefaLonga, PresetsFollowTheComputer) {
    struct Caso {
        HardwareTarefaLonga hw;
        PerfilTarefaLonga perfil;
        // The seven numbers are, in order, simultaneas, processosLocais, processosPorTarefa,
        // memoriaMb, cpuPercentual, reservaDiscoMb and nice.
        LimitesTarefaLonga esperado;
    };
    using P = PerfilTarefaLonga;
    // The expected memory and CPU fit one share for all tasks, split evenly and rounded down.
    // Recomendado at 16,384 MiB: a quarter is 4096, so two tasks get 2048 each, and 50% CPU gives
    // 25 each. One MiB less allows a single task, which takes 4095 and the whole 50%. Maximo fits
    // 60% of memory and 80% CPU: 8192 MiB gives 4915, so two tasks get 2457 and 40% each. The last
    // row would reach 15,000,000 MiB a task but stops at 65,536.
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
    // In the rows that stay recomendado, 4, 2048 and 4096 count as unchanged, and so do null, an
    // absent key and the unrelated key. One changed value is enough for personalizado, and the
    // text "4" counts as changed.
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
    // Names match exactly: the round trip above works for P::foco, yet this spelling gives no
    // value.
    EXPECT_FALSE(perfil_tarefa_longa::deNome(QStringLiteral("Foco")).has_value());
}

TEST(LimitesTarefaLonga, TheStoredFormKeepsSevenIntegersInTheirRanges) {
    const LimitesTarefaLonga l{2, 2, 16, 2048, 25, 5120, 10};
    EXPECT_EQ(json::texto(l.toJson()),
              QStringLiteral("{\"simultaneas\":2,\"processosLocais\":2,\"processosPorTarefa\":16,\"memoriaMb\":2048,"
                             "\"cpuPercentual\":25,\"reservaDiscoMb\":5120,\"nice\":10}"));
    EXPECT_EQ(LimitesTarefaLonga::deJson(l.toJson()), l);

    // Each change reads as null, however small; nice 20 (a paused tree's) is accepted.
    struct Caso {
        const char* chave;
        Json valor;
        bool valido;
    };
    // The rows probe the edges: nice may be 10 to 20, and reservaDiscoMb may be 0 but not one
    // above 2^40. Text and fractions are refused, not converted or rounded.
    const Caso casos[] = {
        {"nice", 20, true},           {"nice", 21, false},         {"nice", 9, false},
        {"memoriaMb", 63, false},     {"cpuPercentual", 0, false}, {"cpuPercentual", 101, false},
        {"simultaneas", 9, false},    {"nice", "12", false},       {"memoriaMb", 2048.5, false},
        {"reservaDiscoMb", 0, true},  {"reservaDiscoMb", 1'099'511'627'777LL, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.chave) + "=" + c.valor.dump());
        // Each row starts from a fresh valid copy, so the one replaced key alone decides the
        // result.
        Json j = l.toJson();
        j[c.chave] = c.valor;
        EXPECT_EQ(LimitesTarefaLonga::deJson(j).has_value(), c.valido);
    }
    Json semChave = l.toJson();
    semChave.erase("nice");
    EXPECT_FALSE(LimitesTarefaLonga::deJson(semChave));
    EXPECT_FALSE(LimitesTarefaLonga::deJson(Json::array()));
    EXPECT_FALSE(LimitesTarefaLonga::deJson(Json(nullptr)));
}
