#pragma once

// A companion's panel: its figure, name and status, and the way to personalise it; and the
// conversation header's button that opens that panel over the window.

#include "ui/sinapses/personalizar.h"

#include <QPointer>
#include <QToolButton>
#include <QWidget>

class QVBoxLayout;

namespace sinapse_page {

class PainelDaSinapse : public QWidget {
    Q_OBJECT
public:
    PainelDaSinapse(QString sinapseId, ServicosDaPersonalizacao servicos = {}, QWidget* pai = nullptr);
    const QString& sinapseId() const { return _sinapseId; }

private:
    void _montar();
    void _montarAnalise(const Zerudad& sinapse);

    QString _sinapseId;
    ServicosDaPersonalizacao _servicos;
    QVBoxLayout* _coluna = nullptr;
};

// "Detalhes da Zerudad": nothing for a companion the state does not know; else the figure
// (the sparkles icon while the mascot is switched off), opening the panel.
class DetalhesDaSinapse : public QToolButton {
    Q_OBJECT
public:
    DetalhesDaSinapse(QString sinapseId, ServicosDaPersonalizacao servicos = {}, QWidget* pai = nullptr);
    // The floating panel; it closes itself when the window goes.
    QDialog* abrirPainel();

private:
    void _montar();

    QString _sinapseId;
    ServicosDaPersonalizacao _servicos;
};

} // namespace sinapse_page
