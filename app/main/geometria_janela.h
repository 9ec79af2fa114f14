#pragma once

// The main window reopens where it was left: maximised, or at its last place and size
// pulled back inside an attached screen. Saved in the preference "janela" 700 ms after
// the last move, resize, maximise or unmaximise, and at quit when a save is still waiting.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <memory>

class QWidget;
namespace relogio {
class Temporizador;
}

// Listens to the window's moves, resizes and state changes; one pending save at most.
class GuardaJanela : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 esperaMs = 700;
    explicit GuardaJanela(QWidget* janela);
    ~GuardaJanela() override;

    bool eventFilter(QObject* alvo, QEvent* evento) override;
    // The waiting save, written now and awaited; nothing when none waits.
    QCoro::Task<> gravarPendente();

private:
    void _gravar();
    QPointer<QWidget> _janela;
    std::unique_ptr<relogio::Temporizador> _pendente;

    void _anotar();
};

namespace geometria_janela {

// Completes once the window is placed (or left as it was) and a GuardaJanela listens.
// Nothing here fails outwards: an unreadable preference leaves the window as it is.
QCoro::Task<> restaurarJanela(QWidget* janela);

// The preference text for a window: {"max":true} or {"max":false,"l","a","x","y"}.
QString textoDaJanela(const QWidget& janela);

// At quit: the main window's waiting save, written before the store closes.
QCoro::Task<> guardarAntesDeSair();

} // namespace geometria_janela
