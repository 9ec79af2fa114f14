#pragma once

// A companion's current alert as a small balloon under its figure: its words in the app's
// language; a tap writes the alert into the companion's conversation, opens it and dismisses
// the alert. Nothing shows signed out, with the mascot switched off, with the companion's
// balloons off, paused or unknown, or without an alert.

#include "sinapses/alertas.h"
#include "ui/sinapses/personalizar.h"

#include <QWidget>

class QLabel;

class BalaoDeAlertaDaSinapse : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLarguraMaxima = 190;

    BalaoDeAlertaDaSinapse(QString sinapseId, ServicosDaPersonalizacao servicos = {}, QWidget* pai = nullptr);
    // The alert shown now, none when the balloon takes no space.
    const std::optional<AlertaDaSinapse>& alerta() const { return _alerta; }
    bool ocupado() const { return _ocupado; }
    QString texto() const;
    // The tap: a second one while the first runs does nothing.
    QCoro::Task<> tocar();

protected:
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;

private:
    void _montar();

    QString _sinapseId;
    ServicosDaPersonalizacao _servicos;
    std::optional<AlertaDaSinapse> _alerta;
    bool _ocupado = false;
    QLabel* _texto = nullptr;
};
