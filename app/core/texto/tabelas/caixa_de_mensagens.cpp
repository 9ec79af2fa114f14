// Translation rows of the business messaging inbox's records and store: visitor names,
// the AI author of a list preview, hidden improper content and the store's state error
// ("Você" and "Equipe" stand in the navigation's and the composer's tables).

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

constexpr Entrada tabela[] = {
    {u"Visitante", u"Visitor", u"Visitante", u"訪問者"},
    {u"Mensagem ocultada (conteúdo impróprio)", u"Message hidden (inappropriate content)",
     u"Mensaje oculto (contenido inapropiado)", u"非表示のメッセージ(不適切な内容)"},
    {u"IA", u"AI", u"IA", u"AI"},
    {u"Não foi possível salvar", u"Couldn't save", u"No se pudo guardar", u"保存できませんでした"},
};

const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
