#pragma once

// The window root's objects as the tests reach them: each made again by the root, a fresh one in
// place of the one a case used (main/objetos_da_janela.h says which are kept to the end of the
// process). A case that held the old one takes the new one after the remake.

#include "main/objetos_da_janela.h"

namespace apoio {

// Every object of the window root, as a fresh process has them.
inline void refazerObjetosDaJanela() {
    objetos_da_janela::daRaiz().refazerTodosParaTeste();
}

// The chat's work area: no layouts, no mosaic, the default sizes and ceiling.
inline void refazerAreaTrabalho() {
    objetos_da_janela::daRaiz().refazerAreaTrabalhoParaTeste();
}

// The banners at the top: none shown, no stack.
inline void refazerFaixasDoTopo() {
    objetos_da_janela::daRaiz().refazerFaixasDoTopoParaTeste();
}

// The screens opened in the layout: none open, not hosted, no navigator.
inline void refazerTelasNoLayout() {
    objetos_da_janela::daRaiz().refazerTelasNoLayoutParaTeste();
}

} // namespace apoio
