// Reading the hardware probe's output.

#include "core/registros/hardware_tarefa_longa.h"

#include <gtest/gtest.h>

TEST(HardwareTarefaLonga, TheProbeOutputIsReadStrictly) {
    struct Caso {
        const char* saida;
        HardwareTarefaLonga esperado;
    };
    // Only two numbers separated by blanks are read; a refusal gives the default value, not a
    // partial one. The bounds are probed just outside: 0 and 4097 for the first number, 511 for
    // the second.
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
