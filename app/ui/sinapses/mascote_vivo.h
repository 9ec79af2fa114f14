#pragma once

// The one pointer source of the companions' figures and the figure bound to a companion.
//
// `OlharDaSinapse` is a scope placed on a widget: every figure inside that widget reads the
// same pointer holder, so however many figures a screen shows, only the scope's owner (the
// floating mascot, which throttles the window's pointer to at most two positions per 66 ms)
// follows the mouse. `MascoteVivoDaSinapse` is a companion's living figure: its mood from the
// companion's shared mood engine, its eyes towards the holder's pointer (straight ahead under
// reduced motion, with follow-the-mouse off, without a scope or once the pointer left), and
// nothing at all signed out, with the mascot switched off or for a companion the state lacks.

#include "ui/sinapses/mascote_da_sinapse.h"
#include "ui/sinapses/personalizar.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

// The latest pointer position, in the coordinates of `janela`, or none once it left.
class PortadorDoPonteiro : public QObject {
    Q_OBJECT
public:
    const std::optional<QPointF>& posicao() const { return _posicao; }
    QWidget* janela() const { return _janela; }
    // Notifies only when the position changed.
    void definir(std::optional<QPointF> posicao, QWidget* janela);

Q_SIGNALS:
    void mudou();

private:
    std::optional<QPointF> _posicao;
    QPointer<QWidget> _janela;
};

class OlharDaSinapse : public QObject {
    Q_OBJECT
public:
    // Placed on `hospedeiro` (and gone with it). With `seguidor`, positions observed below go
    // to it (the owner throttles them and writes the holder); without, into the holder.
    OlharDaSinapse(QWidget* hospedeiro, std::shared_ptr<PortadorDoPonteiro> portador,
                   std::function<void(QPointF)> seguidor = {});
    ~OlharDaSinapse() override;

    const std::shared_ptr<PortadorDoPonteiro>& portador() const { return _portador; }

    // The nearest scope at or above `lugar`, none without one.
    static OlharDaSinapse* escopo(const QWidget* lugar);
    // Its holder, none without a scope.
    static std::shared_ptr<PortadorDoPonteiro> de(const QWidget* lugar);
    // Reports a position (coordinates of the holder's window, else of `lugar`'s) to the
    // nearest scope; nothing without one.
    static void observar(const QWidget* lugar, QPointF posicao);

private:
    QPointer<QWidget> _hospedeiro;
    std::shared_ptr<PortadorDoPonteiro> _portador;
    std::function<void(QPointF)> _seguidor;
};

class MascoteVivoDaSinapse : public QWidget {
    Q_OBJECT
public:
    MascoteVivoDaSinapse(Zerudad sinapse, int tamanho, ServicosDaPersonalizacao servicos = {},
                         QWidget* pai = nullptr);
    ~MascoteVivoDaSinapse() override;

    // The figure, none while nothing is shown.
    MascoteDaSinapse* figura() const { return _figura; }
    // The holder read now, none without a scope.
    const std::shared_ptr<PortadorDoPonteiro>& portador() const { return _portador; }
    // Reads the state again: shown or not, the look, the gaze.
    void atualizar();

protected:
    bool event(QEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;

private:
    void _procurarEscopo();
    void _olhar();

    Zerudad _sinapse;
    int _tamanho;
    ServicosDaPersonalizacao _servicos;
    QPointer<MascoteDaSinapse> _figura;
    std::shared_ptr<PortadorDoPonteiro> _portador;
    QMetaObject::Connection _doPortador;
    std::unique_ptr<QObject> _escuta;
};
