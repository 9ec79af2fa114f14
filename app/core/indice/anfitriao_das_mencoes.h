#pragma once

// What the mentions reach of the rest of the program: the permission doors every read asks,
// the project index a local project is mapped by, the paired devices' folders and the
// terminals an SSH project borrows its connection from. The root answers it with its objects
// as they are at each call.

#include "core/registros/objetos_do_processo.h"

class InteligenciaProjeto;
class PastasEmRede;
class Terminais;

class AnfitriaoDasMencoes : public virtual PermissoesDoProcesso {
public:
    virtual InteligenciaProjeto& inteligenciaProjeto() = 0;
    virtual PastasEmRede& pastasEmRede() = 0;
    virtual Terminais& terminais() = 0;
};
