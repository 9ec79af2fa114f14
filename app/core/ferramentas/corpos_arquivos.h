#pragma once

// The file bodies: reading (text in numbered pages, pictures, notebooks, PDF and Office
// text), writing a whole file, replacing a snippet, removing a file, and a structured
// patch over several files that restores what it wrote when a write fails.

#include "core/base/json.h"

#include <QString>

class Ferramentas;

namespace corpos_arquivos {

void registrar(Ferramentas& executor);

} // namespace corpos_arquivos

namespace ferramentas {

// A required text argument; throws "Falta o argumento \"<chave>\"." when it is absent or
// null (a missing value never becomes the text "null").
QString argumentoObrigatorio(const Json& argumentos, const char* chave);

} // namespace ferramentas
