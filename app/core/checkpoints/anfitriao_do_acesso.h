#pragma once

// What checkpoint work on a project's files reaches of the rest of the program: the permission
// doors that prove the write scope and every target on the way, and the settings store the
// account owner is read from when a caller gives none. The root answers it with its objects
// as they are at each call.

#include "core/registros/objetos_do_processo.h"

class AnfitriaoDoAcessoAosArquivos : public virtual PermissoesDoProcesso, public virtual StoreDoProcesso {};
