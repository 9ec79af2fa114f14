#pragma once

// The local AI engine's badge: a tiny rounded mark over the corner of a button (the rail's local
// AI entry) reading "OFF", "…", "ON" or "!", in the visible state's colour. It follows the local
// AI service on its own and keeps its button's tooltip on the state's one-line hint.

#include "ui/ia_local/estado_visivel.h"

#include <QLabel>

class IaLocal;

class SeloDaIaLocal : public QLabel {
    Q_OBJECT
public:
    SeloDaIaLocal(IaLocal& ia, QWidget* botao);
    EstadoVisivel estado() const { return _estado; }
    static QString textoDoEstado(EstadoVisivel estado);

private:
    void _atualizar();
    IaLocal& _ia;
    EstadoVisivel _estado = EstadoVisivel::desligado;
};
