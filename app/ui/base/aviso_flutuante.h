#pragma once

// The floating notice: a persistent error notice with an action (the drawer's failed
// reconnection of a remote folder). Shown as a banner, it is always an error of 8 s.

#include "ui/base/aviso_no_topo.h"

#include <QWidget>

class AnimacaoNoRelogio;
class QLabel;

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

// How a floating notice draws itself where its content is shown as it is: the error icon
// and the text on a row, and under them a thin bar that runs from full to empty over the
// notice's duration.
class ConteudoDoAvisoView : public QWidget {
    Q_OBJECT
public:
    explicit ConteudoDoAvisoView(ConteudoDoAviso conteudo, QWidget* pai = nullptr);
    const ConteudoDoAviso& conteudo() const { return _conteudo; }
    // The part of the bar still filled, 1 at the start and 0 once the duration passed.
    double restante() const { return _restante; }

private:
    class Barra;
    ConteudoDoAviso _conteudo;
    AnimacaoNoRelogio* _contagem = nullptr;
    Barra* _barra = nullptr;
    double _restante = 1.0;
};
