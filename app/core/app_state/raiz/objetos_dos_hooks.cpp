// The root's event bus and the person's hooks' catalogue on it, made here so the hooks' wing
// does not reach into the bus's wing for it.

#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/eventos_lumora/eventos_lumora.h"
#include "core/hooks_lumora/hooks_lumora.h"

// Each made on first use and kept to static destruction, as before: the turns publish on the
// bus, the boot loads the catalogue onto it and the automations page edits it. Retiring a root
// makes both again, so a new catalogue is made on the new bus.
EventosLumora& servicos::eventosLumora() {
    static ParteFeitaNoUso<EventosLumora> bus([] { return std::make_unique<EventosLumora>(); });
    return *bus;
}

CatalogoHooksLumora& servicos::hooksLumora() {
    // The bus's holder is made first, so it still goes after the catalogue's at static
    // destruction, as the bus always went after the catalogue made on it.
    servicos::eventosLumora();
    static ParteFeitaNoUso<CatalogoHooksLumora> catalogo(
        [] { return std::make_unique<CatalogoHooksLumora>(servicos::eventosLumora()); });
    return *catalogo;
}
