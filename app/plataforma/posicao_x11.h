#pragma once

// Where a top-level window really is, under X11. The toolkit learns a window's place from the
// configure notices it receives; a window manager that moves the frame it put a window in and
// does not send the client the notice ICCCM asks for (a plain reparenting manager does this)
// leaves the toolkit with the place the window was created at, 0,0 or the last it asked for:
// dialogs are then centred over a window that is elsewhere and the saved place is wrong. Here
// the server is asked where the window's area is and, when it differs, the window is sent the
// notice its manager left out. Elsewhere (Wayland, offscreen, other systems) nothing is done.

#include <QPoint>
#include <optional>

class QWidget;

namespace posicao_x11 {

// The origin of the window's area on the screen, in device pixels, as the X server has it;
// none off X11 or for a window not created yet.
std::optional<QPoint> posicaoReal(const QWidget* janela);

// Tells the toolkit the window's real place when the one it holds is stale; true when a
// notice was sent (the window's move arrives with it, through the event loop).
bool acertar(QWidget* janela);

// From now on, each top-level window is set right when it is first exposed after being shown,
// when the pointer enters it and when it becomes active (after a manager's move). Once.
void vigiar();

} // namespace posicao_x11
