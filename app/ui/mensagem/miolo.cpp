#include "ui/mensagem/miolo.h"

#include <QHBoxLayout>

Miolo::Miolo(QWidget* filho, int larguraMaxima, QWidget* pai) : QWidget(pai), _filho(filho) {
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(0);
    filho->setMaximumWidth(larguraMaxima);
    linha->addStretch();
    linha->addWidget(filho, 1);
    linha->addStretch();
}
