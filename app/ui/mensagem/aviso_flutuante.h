#pragma once

// The floating notice: a persistent error notice with an action (the drawer's failed
// reconnection of a remote folder). Shown as a banner, it is always an error of 8 s.

#include "ui/mensagem/aviso_no_topo.h"

class QWidget;

// The content of a floating notice: only its text is read.
struct ConteudoDoAviso {
    QString texto;
    qint64 duracaoMs = 8'000;
    bool persistente = true;
    PecaDoAviso comoPeca() const;
};

// A description whose content is a ConteudoDoAviso with `texto`, 560 wide on a window wider
// than 760, the given action, 8 s and persistent.
DescricaoDoAviso avisoFlutuante(QWidget* contexto, AcaoDoAviso acao, const QString& texto);
