#pragma once

// The welcome card of a companion's conversation: the companion introduces itself by
// name. Stateless: it reads the companion it is given.

#include "sinapses/sinapses_estado.h"

#include <QFrame>

class BoasVindasDaSinapse : public QFrame {
    Q_OBJECT
public:
    explicit BoasVindasDaSinapse(const Zerudad& sinapse, QWidget* pai = nullptr);
};
