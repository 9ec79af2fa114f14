#pragma once

// What the SSH wing's stored records (the known server keys, the connection log) work with:
// the settings store that keeps them.

#include "core/registros/objetos_do_processo.h"

class AnfitriaoDoSsh : public virtual StoreDoProcesso {};
