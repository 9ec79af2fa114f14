#pragma once

// What the notices use of the rest of the program: the preferences (whether desktop notices are
// on, whether their content is hidden, the person's switches per kind of notice and the push
// registration). The root answers it with its store as it is at each call.

#include "core/registros/objetos_do_processo.h"

class AnfitriaoDosAvisos : public virtual StoreDoProcesso {};
