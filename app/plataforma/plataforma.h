#pragma once

#include <QString>

namespace plataforma {

// The platform's name wherever data carries it: "macos" on macOS, "linux" on Linux.
QString nome();

} // namespace plataforma
