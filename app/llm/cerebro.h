#pragma once

// The account memory service's pure helpers. So far the token estimate that the
// context meter and the compaction share.

#include <QtGlobal>

namespace cerebro {

// A text of `caracteres` characters costs ceil(caracteres / 3.4) tokens (integer
// arithmetic, so 34 characters are exactly 10).
inline qint64 estimarTokens(qint64 caracteres) {
    return caracteres <= 0 ? 0 : (caracteres * 10 + 33) / 34;
}

} // namespace cerebro
