#pragma once

// The system tools page: one card per probed program.

#include "core/terminal/ambiente.h"

#include <QFrame>

class QPaintEvent;

namespace ferramentas_sistema_page {

// One program: found (green check, name, the path in a fixed-width font) or missing
// (error cross, name, translated purpose and one button that helps to install it).
// Holds no state; the page rebuilds it.
class Cartao : public QFrame {
    Q_OBJECT
public:
    explicit Cartao(const Achado& achado, QWidget* parent = nullptr);

signals:
    // The person asked to install the missing program ("Baixar" / "Copiar comando").
    void resolver(const FerramentaDoSistema& ferramenta);

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    bool _encontrado;
};

} // namespace ferramentas_sistema_page
