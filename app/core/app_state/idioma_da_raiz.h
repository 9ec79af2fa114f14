#pragma once

// The language chosen in this run (core/texto/idioma.h, `EscolhaDoIdioma`) is the root's: made on
// first use, made again only by a test seam (raiz/partes_refeitas.h).

namespace idioma_da_raiz {

// The translations and the language choice reach the root's from now on. Called once at
// start-up, before any text is translated (the tests' main does the same).
void ligar();

} // namespace idioma_da_raiz
