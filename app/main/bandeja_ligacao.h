#pragma once

// The main window's wiring of the tray: its hooks (close to tray, quit confirmation,
// shutdown, badge clean-up, usage page), launch at login and the periodic refresh of
// its account lines.

#include <QCoro/QCoroTask>
#include <functional>
#include <utility>
#include <vector>

namespace bandeja_ligacao {

// Once, after the first frame of the main window.
QCoro::Task<> ligarBandeja();
// True when the quit may go on: at once with no chat working, else after the dialog.
QCoro::Task<bool> _confirmarSaidaDoLumora();
// The shutdown before a quit: every step runs even when an earlier one fails, and the
// central state (which closes the database) goes last.
QCoro::Task<> _antesDeSair();
// Its steps, by name, in order.
std::vector<std::pair<const char*, std::function<QCoro::Task<>()>>> passosAntesDeSair();
// Runs the steps in order, each even when an earlier one failed (failures are written).
QCoro::Task<>
executarPassosParaTeste(std::vector<std::pair<const char*, std::function<QCoro::Task<>()>>> passos);

} // namespace bandeja_ligacao
