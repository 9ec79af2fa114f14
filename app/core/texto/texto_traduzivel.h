#pragma once

// Marks a Portuguese text that is kept as it is and translated where it is shown (a row of
// a table, a stage text, an error kept in a state): the completeness test of the
// translation tables collects it as it collects the texts given to idioma::t.
#define TEXTO_TRADUZIVEL(texto) texto
