#pragma once

// Pull to refresh for a scrolling area. With the content at its top, dragging it further down
// with the mouse, or scrolling further up with the wheel or the touchpad, pulls a round
// indicator down from the top edge; let go past the threshold (for a wheel: a few notches past
// the top) and the refresh action runs once, the indicator turning until the action's
// operation has ended. A shorter pull springs back and runs nothing, and a pull while a
// refresh runs does nothing. A click stays a click: the drag counts only after a few pixels
// down. The control belongs to the area it is attached to and goes with it.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>

class IndicadorDePuxar;
class QAbstractScrollArea;
class QWidget;

namespace relogio {
class Temporizador;
}

class PuxarParaAtualizar : public QObject {
    Q_OBJECT
public:
    // The pull that refreshes, in pixels of the indicator's travel.
    static constexpr int kLimiar = 64;
    // The farthest the indicator travels.
    static constexpr int kMaximo = 100;
    // A drag moves the indicator half as far as the pointer.
    static constexpr double kResistencia = 0.5;
    // The pointer's travel down before a drag counts as a pull.
    static constexpr int kFolgaDoArrasto = 8;
    // What one notch of a wheel (120 units of angle) pulls: three notches pass the threshold.
    static constexpr int kPorEntalhe = 24;
    // A wheel's pull lets go after this long without a notch.
    static constexpr qint64 kPausaDaRodaMs = 300;
    // The indicator: its side and the stroke of its arc.
    static constexpr int kLado = 36;
    static constexpr double kTraco = 2.5;

    enum class Estado { parado, puxando, atualizando };

    using Acao = std::function<QCoro::Task<>()>;

    // Attaches to `area`, which owns the control.
    PuxarParaAtualizar(QAbstractScrollArea* area, Acao acao);
    ~PuxarParaAtualizar() override;

    // The control attached to `area`, if any.
    static PuxarParaAtualizar* de(const QAbstractScrollArea* area);

    Estado estado() const { return _estado; }
    // How far the indicator is pulled now.
    double puxado() const { return _puxado; }
    QWidget* indicador() const;
    // Whether the content stands at its top.
    bool noTopo() const;

Q_SIGNALS:
    void mudou();

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override;

private:
    bool _mouse(QEvent* evento);
    bool _roda(QEvent* evento);
    void _puxar(double distancia);
    // The gesture ended: refreshes past the threshold, else back to rest.
    void _soltar();
    void _voltar();
    QCoro::Task<> _atualizar();
    void _posicionar();

    QAbstractScrollArea* _area;
    Acao _acao;
    IndicadorDePuxar* _indicador = nullptr;
    relogio::Temporizador* _pausaDaRoda = nullptr;
    Estado _estado = Estado::parado;
    double _puxado = 0;
    // The mouse: where the press stood, whether the drag became a pull.
    bool _arrastando = false;
    bool _arrastoPuxa = false;
    double _inicioY = 0;
    // The wheel: a pull is under way; a refresh was started by this run of notches.
    bool _rodaPuxa = false;
    bool _rodaEsgotada = false;
};
