#pragma once

// Screens opened inside the main layout. The mechanism is off until the main layout
// hosts screens: then a screen is pushed on the navigator instead.

#include <QString>
#include <functional>

class Navegador;
class QWidget;

class TelasNoLayout {
public:
    static TelasNoLayout& instance();
    bool ativo() const { return false; }
    // Closes the in-layout screens.
    void fechar() {}
    // Goes back one in-layout screen; false when there was none.
    bool voltar() { return false; }
};

namespace tela_no_layout {

void abrirTela(const QString& chave, const std::function<QWidget*()>& construir, Navegador* navegador,
               const QString& destino);

} // namespace tela_no_layout
