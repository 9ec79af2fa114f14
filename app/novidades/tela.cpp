#include "novidades/tela.h"

#include <QWidget>

double Tela::larguraDe(const QWidget* contexto) {
    if (!contexto) return 0;
    const QWidget* janela = contexto->window();
    return janela ? janela->width() : 0;
}
