// The root's database, which every host's DbDoProcesso answers and the screens reach through
// servicos.h.

#include "core/app_state/raiz/objetos_da_raiz.h"
#include "data/db.h"

Db& bancoDaRaiz() {
    return Db::instance();
}

Db& ObjetosDaRaiz::db() {
    return bancoDaRaiz();
}
