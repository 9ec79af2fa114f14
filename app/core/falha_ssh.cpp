#include "core/falha_ssh.h"

#include <iterator>

namespace falha_ssh {

qint64 esperaParaReligar(int tentativa) {
    static constexpr qint64 esperas[] = {2'000, 5'000, 10'000, 20'000, 30'000, 60'000};
    constexpr int ultima = int(std::size(esperas)) - 1;
    const int posicao = tentativa > 1 ? qMin(tentativa - 1, ultima) : 0;
    return esperas[posicao];
}

} // namespace falha_ssh
