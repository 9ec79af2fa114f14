#pragma once

// The tray kit of the desktop: QSystemTrayIcon with a QMenu built from keyed items.

#include "core/bandeja.h"

#include <memory>

namespace plataforma {

std::unique_ptr<KitDaBandeja> bandejaDoSistema();

} // namespace plataforma
