#pragma once

#include <QString>

namespace app_state {

// A random UUID version 4 in lower case, 36 characters.
QString newId();
// Milliseconds since the epoch: the floor of the clock's microseconds / 1000.
qint64 nowMs();

} // namespace app_state
