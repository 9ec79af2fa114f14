#pragma once

// The welcome card of a companion's conversation before its first message: the figure greets
// the person (following the companion's mood; neutral waves), introduces itself by name and
// offers four ways to start, each putting its prompt into the composer without sending it.

#include "sinapses/sinapses_estado.h"

#include <QFrame>
#include <functional>

class BoasVindasDaSinapse : public QFrame {
    Q_OBJECT
public:
    struct Sugestao {
        const char16_t* rotulo;
        const char16_t* icone;
        const char16_t* prompt;
    };
    // In this order; every prompt ends with a blank that stays in the composer.
    static const QList<Sugestao>& sugestoes();

    // With `movimentoReduzido` the figure changes mood without fading; its mood is the one the
    // companions' state `estado` gives the companion.
    BoasVindasDaSinapse(const SinapsesEstado& estado, const Zerudad& sinapse, QWidget* pai = nullptr,
                        std::function<void(QString)> iniciar = {}, bool movimentoReduzido = false);
};
