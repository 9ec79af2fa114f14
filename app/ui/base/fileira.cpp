/*
 * Lays the children out in a grid, row by row, and rebuilds it when the width rule gives another
 * column count. Adding a child, changing the width cap, showing the widget and resizing it or its
 * window all lead to the same rearranging step, which stops early if the count still holds.
 */
#include "ui/base/fileira.h"

#include "novidades/tela.h"

#include <QEvent>
#include <QGridLayout>
#include <algorithm>

Fileira::Fileira(const QList<QWidget*>& filhos, QWidget* pai) : QWidget(pai) {
    _grade = new QGridLayout(this);
    _grade->setContentsMargins(0, 0, 0, 0);
    _grade->setSpacing(kEspaco);
    for (QWidget* f : filhos)
        adicionar(f);
}

void Fileira::adicionar(QWidget* filho) {
    if (!filho) return;
    _filhos << filho;
    // Forced, because a new child needs a cell even when the column count stays the same.
    _arrumar(true);
}

void Fileira::setLarguraMaxima(double largura) {
    _larguraMaxima = largura;
    _arrumar();
}

int Fileira::_colunasDesejadas() const {
    double largura = Tela::larguraDe(this);
    if (_larguraMaxima > 0) largura = std::min(largura, _larguraMaxima);
    return Tela::colunasPara(largura);
}

void Fileira::_arrumar(bool forcar) {
    const int colunas = _colunasDesejadas();
    if (!forcar && colunas == _colunas) return;
    _colunas = colunas;
    // Frees only the layout items; the child widgets live on and are added again below.
    while (_grade->count() > 0)
        delete _grade->takeAt(0);
    // Column stretch outlives the items, so going from 3 columns to 1 would otherwise leave empty
    // columns taking width.
    for (int c = 0; c < 3; ++c)
        _grade->setColumnStretch(c, 0);
    int i = 0;
    for (const QPointer<QWidget>& f : std::as_const(_filhos)) {
        // A destroyed child reads as null and takes no cell, so the rest close up.
        if (!f) continue;
        _grade->addWidget(f, i / colunas, i % colunas);
        ++i;
    }
    for (int c = 0; c < colunas; ++c)
        _grade->setColumnStretch(c, 1);
}

void Fileira::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    if (window() != _janelaVigiada) {
        if (_janelaVigiada) _janelaVigiada->removeEventFilter(this);
        _janelaVigiada = window();
        if (_janelaVigiada && _janelaVigiada != this) _janelaVigiada->installEventFilter(this);
    }
    _arrumar();
}

void Fileira::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    _arrumar();
}

bool Fileira::eventFilter(QObject* alvo, QEvent* evento) {
    if (alvo == _janelaVigiada && evento->type() == QEvent::Resize) _arrumar();
    return QWidget::eventFilter(alvo, evento);
}
