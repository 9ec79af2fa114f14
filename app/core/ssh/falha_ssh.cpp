#include "core/ssh/falha_ssh.h"

#include <algorithm>
#include <array>

namespace falha_ssh {

qint64 esperaParaReligar(int tentativa) {
    static constexpr std::array<qint64, 6> esperasSeg{2, 5, 10, 20, 30, 60};
    const int i = std::clamp(tentativa - 1, 0, int(esperasSeg.size()) - 1);
    return esperasSeg[std::size_t(i)] * 1'000;
}

} // namespace falha_ssh
