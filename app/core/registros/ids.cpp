/*
 * Formats 128 bits from the system generator as an identifier and reads the time through relogio.
 */
#include "core/registros/ids.h"

#include "core/base/relogio.h"

#include <QRandomGenerator>
#include <array>
#include <cstring>

namespace app_state {

QString newId() {
    std::array<quint32, 4> palavras;
    QRandomGenerator::system()->fillRange(palavras.data(), palavras.size());
    std::array<unsigned char, 16> b;
    std::memcpy(b.data(), palavras.data(), 16);
    // Fixes the high digit to version 4: 0xAB becomes 0x4B.
    b[6] = (b[6] & 0x0F) | 0x40;
    // Sets the top bits to 10, the UUID variant, so 0xFF becomes 0xBF.
    b[8] = (b[8] & 0x3F) | 0x80;
    static constexpr char hex[] = "0123456789abcdef";
    QString s;
    s.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) s += QLatin1Char('-');
        s += QLatin1Char(hex[b[size_t(i)] >> 4]);
        s += QLatin1Char(hex[b[size_t(i)] & 0xF]);
    }
    return s;
}

qint64 nowMs() {
    return relogio::agoraMs();
}

} // namespace app_state
