// Translation rows of the attendant and customer-service screens that go through the general
// table (the rest go through the customer-service table).

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

constexpr Entrada tabela[] = {
    {u"Atendimento", u"Customer service", u"Atención", u"サポート"},
    {u"OK", u"OK", u"Aceptar", u"OK"},
};

const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
