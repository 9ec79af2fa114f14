#include "core/ambiente.h"

QString FerramentaDoSistema::comoInstalar() const {
    if (!comandoBrew.isEmpty()) return comandoBrew;
    if (!comandoApt.isEmpty()) return comandoApt;
    return pagina;
}
