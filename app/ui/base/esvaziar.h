#pragma once

// Empties a list's layout: each widget taken off the screen at once and deleted later (a
// button of it may be the one being pressed), each nested layout emptied the same way.

class QLayout;

namespace componentes {
void esvaziar(QLayout* lista);
} // namespace componentes
