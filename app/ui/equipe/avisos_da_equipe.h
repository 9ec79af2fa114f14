#pragma once

// The team inbox's notices. The main window wires them once after its first frame, right
// after the team state starts, and starts the inbox: an arrival while the window is in front
// is a banner at its top; otherwise a desktop notification (CaixaDaEquipe). Tapping either
// opens the room.

#include "ui/base/faixa_do_topo.h"
#include "ui/base/servicos_da_interface.h"

#include <functional>

class CaixaDaEquipe;
struct ChegadaNaCaixa;
struct ConversaDaCaixa;
class QWidget;

namespace avisos_da_equipe {

// The banner's context line: none for a direct room; the room's name for a personal room or
// a group; else the team's name, " · " and the room's name.
QString linhaDeContexto(const ConversaDaCaixa& sala);
// The banner of an arrival (keyed by the room, so a second arrival replaces the first).
FaixaPtr faixaDe(const ChegadaNaCaixa& chegada, std::function<void()> aoTocar);
// Shows the banner in `faixas` on `overlay` (the banner stack's own when none).
void _mostrar(QWidget* overlay, const ChegadaNaCaixa& chegada, std::function<void()> aoTocar,
              FaixasDoTopo& faixas);

// Shows the inbox's arrivals in front as banners and opens a tapped notice's room, then
// starts the inbox. `overlay` gives the main window's overlay (none while it is not built);
// `abrirSala` opens a tapped arrival's room; the banners go to `faixas`.
void ligarCaixaDaEquipe(CaixaDaEquipe& caixa, std::function<QWidget*()> overlay,
                        std::function<void(const ChegadaNaCaixa&)> abrirSala,
                        FaixasDoTopo& faixas = servicos_ui::faixasDoTopo());

} // namespace avisos_da_equipe
