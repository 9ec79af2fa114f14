// Translation rows of the attendant and customer-service screens that go through the general
// table (the rest go through the customer-service table).

#include "core/texto/idioma_tabelas.h"

namespace idioma_tabelas {

namespace {

constexpr Entrada tabela[] = {
    {u"Atendimento", u"Customer service", u"Atención", u"サポート"},
    {u"OK", u"OK", u"Aceptar", u"OK"},
    {u"Últimos 30 dias", u"Last 30 days", u"Últimos 30 días", u"過去30日間"},
    {u"recebidas", u"received", u"recibidos", u"受信"},
    {u"enviadas", u"sent", u"enviados", u"送信"},
    {u"com a IA", u"by the AI", u"con la IA", u"AIによる"},
    {u"pela equipe", u"by the team", u"por el equipo", u"チームによる"},
};

const Registro registro(tabela);

} // namespace

} // namespace idioma_tabelas
