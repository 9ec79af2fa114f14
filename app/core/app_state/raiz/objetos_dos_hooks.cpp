// The root's event bus and the person's hooks' catalogue on it, made here so the hooks' wing
// does not reach into the bus's wing for it.

#include "core/app_state/servicos.h"
#include "core/eventos_lumora/eventos_lumora.h"
#include "core/hooks_lumora/hooks_lumora.h"

// Each made on first use and kept to static destruction, as before: the turns publish on the
// bus, the boot loads the catalogue onto it and the automations page edits it.
EventosLumora& servicos::eventosLumora() {
    static EventosLumora bus;
    return bus;
}

CatalogoHooksLumora& servicos::hooksLumora() {
    static CatalogoHooksLumora catalogo(servicos::eventosLumora());
    return catalogo;
}
