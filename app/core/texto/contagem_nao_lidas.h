#pragma once

#include <QString>

namespace contagem_nao_lidas {

// The badge and pill label of a count: empty below 1, the number up to 99, "99+" above.
QString rotuloDoContador(int contagem);

} // namespace contagem_nao_lidas
