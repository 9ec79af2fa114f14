// What the process runner says of a stop.

#include "core/texto/idioma_tabelas.h"

namespace {

using idioma_tabelas::Entrada;

constexpr Entrada tabela[] = {
    {u"O processo e todos os filhos foram encerrados.", u"The process and all its children were stopped.",
     u"El proceso y todos sus hijos se detuvieron.", u"プロセスとすべての子プロセスを終了しました。"},
    {u"Ainda rodando: %1", u"Still running: %1", u"Todavía en ejecución: %1", u"まだ実行中: %1"},
};

const idioma_tabelas::Registro registro(tabela);

} // namespace
