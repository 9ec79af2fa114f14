// Translation rows of the side-panel buttons in the chat header.

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

constexpr Entrada tabela[] = {
    {u"Biblioteca deste chat", u"This chat's library", u"Biblioteca de este chat",
     u"このチャットのライブラリ"},
    {u"Terminal embaixo", u"Terminal below", u"Terminal abajo", u"下部のターミナル"},
    {u"em andamento", u"in progress", u"en curso", u"実行中"},
};

const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
