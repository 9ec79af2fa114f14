/*
 * Builds a screen on demand, names it with its key and pushes it on the navigator; without a
 * navigator or a builder, nothing is built.
 */
#include "ui/navegacao/tela_no_layout.h"

#include "ui/navegacao/navegador.h"

TelasNoLayout& TelasNoLayout::instance() {
    static TelasNoLayout t;
    return t;
}

namespace tela_no_layout {

void abrirTela(const QString& chave, const std::function<QWidget*()>& construir, Navegador* navegador,
               const QString& destino) {
    Q_UNUSED(destino)
    if (!navegador || !construir) return;
    QWidget* tela = construir();
    tela->setObjectName(chave);
    navegador->empurrar(tela);
}

} // namespace tela_no_layout
