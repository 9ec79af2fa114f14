#pragma once

// The root's database as the tests reach it: the port that looks it up at each call, and the
// reset that makes the next one with the test's folder.

#include "core/app_state/raiz/objetos_da_raiz.h"
#include "data/db.h"

#include <utility>

namespace apoio {

inline DbDoProcesso& bancoDoProcesso() {
    return objetosDaRaiz();
}

// Drops the root's database (its connection is closed, no backup is made): the next use opens a
// fresh one with `configuracao`, its file in its folder (Application Support when empty).
inline void reiniciarBanco(Db::Configuracao configuracao = {}) {
    refazerBancoDaRaiz(std::move(configuracao));
}

} // namespace apoio
