// The hardware probe: this computer, failures and the four-second limit.

#include "apoio/tarefa.h"
#include "core/base/relogio.h"
#include "plataforma/sonda_de_hardware.h"

#include <gtest/gtest.h>
#include <unistd.h>

TEST(SondaDeHardware, ThisComputerIsMeasured) {
    const HardwareTarefaLonga hw = apoio::aguardar(hardware_tarefa_longa::detectarHardwareTarefaLonga());
    EXPECT_TRUE(hw.medido);
    EXPECT_EQ(hw.nucleos, ::sysconf(_SC_NPROCESSORS_ONLN));
    EXPECT_GE(hw.memoriaMb, 512);
}

TEST(SondaDeHardware, TheCommandGivesNoneOnFailureOrAfterFourSeconds) {
    using hardware_tarefa_longa::comandoHardware;
    EXPECT_EQ(apoio::aguardar(comandoHardware({QStringLiteral("-c"), QStringLiteral("echo ok")})),
              QStringLiteral("ok\n"));
    // The "x" printed before the non-zero exit is dropped, not returned as partial output.
    EXPECT_FALSE(apoio::aguardar(comandoHardware({QStringLiteral("-c"), QStringLiteral("echo x; exit 3")}))
                     .has_value());
    // Octal 377 and 376 are the bytes 0xFF and 0xFE, which never occur in UTF-8: output that is
    // not text gives none even though printf exits with 0.
    EXPECT_FALSE(
        apoio::aguardar(comandoHardware({QStringLiteral("-c"), QStringLiteral("printf '\\377\\376'")}))
            .has_value());

    // The manual clock must be in place before the slow command starts, so that its limit counts
    // on it: 3999 ms leaves it pending, and 1 more reaches 4000 without a real wait.
    auto& relogio = relogio::RelogioManual::instalar();
    auto lenta = comandoHardware({QStringLiteral("-c"), QStringLiteral("sleep 30")});
    relogio.avancar(3999);
    EXPECT_FALSE(lenta.isReady());
    relogio.avancar(1);
    // The stop that follows waits on the same clock until the tree is seen gone.
    EXPECT_TRUE(apoio::girarAte([&] {
        relogio.avancar(20);
        return lenta.isReady();
    }));
    EXPECT_FALSE(apoio::aguardar(std::move(lenta), 10'000).has_value());
    relogio::RelogioManual::desinstalar();
}
