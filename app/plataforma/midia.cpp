#include "plataforma/midia.h"

#include "plataforma/modulo_opcional.h"

using namespace Qt::StringLiterals;

namespace midia {

ControleDeMidia* criar(Saida saida, bool repetir, QObject* pai) {
    using Fabrica = ControleDeMidia* (*)(int, bool, QObject*);
    static const auto fabrica =
        reinterpret_cast<Fabrica>(modulo_opcional::resolver(u"Midia"_s, "lumora_criar_controle_de_midia"));
    if (!fabrica) return nullptr;
    return fabrica(saida == Saida::video ? 0 : 1, repetir, pai);
}

} // namespace midia
