#pragma once

// A companion's figure at a fixed size: its drawn character in its colour, in a mood. With
// a mood engine it follows the engine's mood (the neutral mood optionally shown as waving)
// and leaves the engine when it goes away, so an engine nobody shows can sleep.

#include "sinapses/vigia_do_humor.h"
#include "sinapses/zerudad.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class MascoteDaSinapse : public QWidget {
    Q_OBJECT
public:
    MascoteDaSinapse(AparenciaDaSinapse aparencia, HumorDaSinapse humor, int tamanho, QWidget* pai = nullptr);
    ~MascoteDaSinapse() override;

    void definirAparencia(AparenciaDaSinapse aparencia);
    const AparenciaDaSinapse& aparencia() const { return _aparencia; }
    HumorDaSinapse humor() const { return _humor; }
    // Follows `motor` from now on; `neutroAcena` shows its neutral mood as waving.
    void seguir(VigiaDoHumor& motor, bool neutroAcena = false);
    // Where the eyes look, each axis within -1..1 ((0, 0): straight ahead).
    void definirOlhar(QPointF olhar);
    QPointF olhar() const { return _olhar; }

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    AparenciaDaSinapse _aparencia;
    HumorDaSinapse _humor;
    QPointF _olhar;
    QPointer<VigiaDoHumor> _motor;
    std::unique_ptr<QObject> _escuta;
    QMetaObject::Connection _conexao;
};
