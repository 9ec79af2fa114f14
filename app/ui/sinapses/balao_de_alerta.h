#pragma once

// A companion's current alert as a small balloon under its figure: its words in the app's
// language; a tap writes the alert into the companion's conversation, opens it and dismisses
// the alert. Nothing shows signed out, with the mascot switched off, with the companion's
// balloons off, paused or unknown, or without an alert.
//
// `MascoteComAlertaDaSinapse` is a companion's living figure with that balloon hanging under
// it in the window's top layer (over whatever lies below the figure), following the figure
// and kept within the window's width; the balloon goes while the figure is off screen.

#include "sinapses/alertas.h"
#include "ui/sinapses/personalizar.h"

#include <QPointer>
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
    // Whether its place is on screen now: off, the balloon stays hidden even with an alert.
    void definirNaTela(bool naTela);

Q_SIGNALS:
    // Drawn again (shown, hidden or with other words).
    void montado();

protected:
    void changeEvent(QEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;

private:
    void _montar();
    void _estilizar();

    QString _sinapseId;
    ServicosDaPersonalizacao _servicos;
    std::optional<AlertaDaSinapse> _alerta;
    bool _ocupado = false;
    bool _naTela = true;
    QLabel* _texto = nullptr;
};

class MascoteVivoDaSinapse;

class MascoteComAlertaDaSinapse : public QWidget {
    Q_OBJECT
public:
    // With `aceitaToques` false the figure lets taps through to what lies below it (the
    // header's button); the balloon always takes its own.
    MascoteComAlertaDaSinapse(Zerudad sinapse, int tamanho, bool aceitaToques,
                              ServicosDaPersonalizacao servicos = {}, QWidget* pai = nullptr);
    ~MascoteComAlertaDaSinapse() override;

    MascoteVivoDaSinapse* figura() const { return _figura; }
    // The balloon in the window's top layer; none before the first frame.
    BalaoDeAlertaDaSinapse* balao() const { return _balao; }

    // The balloon's rectangle in the window for a figure at `figura` (window coordinates) in
    // a window `larguraDaJanela` wide: min(width, 190) wide, centred under the figure 4 px
    // below it, moved sideways to stay within the window.
    static QRect geometriaDoBalao(const QRect& figura, int larguraDaJanela, int altura);

protected:
    void showEvent(QShowEvent* evento) override;
    bool eventFilter(QObject* alvo, QEvent* evento) override;

private:
    void _mostrarCamada();
    void _seguirAncestrais();
    void _posicionar();

    QString _sinapseId;
    ServicosDaPersonalizacao _servicos;
    MascoteVivoDaSinapse* _figura = nullptr;
    QPointer<BalaoDeAlertaDaSinapse> _balao;
    QList<QPointer<QWidget>> _seguidos;
    bool _agendada = false;
};
