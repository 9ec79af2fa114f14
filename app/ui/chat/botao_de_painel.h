#pragma once

// One side-panel button: a square icon button that shows whether its panel is open and
// what is going on in that area (a turning ring while busy, a count badge, a failure dot,
// the terminal's light). Draws from its values only; a tap runs its action.

#include "core/app_state/servicos.h"
#include "ui/base/area_trabalho.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <functional>

class QLabel;
class PulsoDeQuadros;

namespace tema {
struct Cores;
}

namespace botao_de_painel {
// Error when the terminal failed; primary while busy or connecting; green while the
// terminal is on; else the selected or the resting tone.
QColor corDoEstado(const AtividadeDoPainel& atividade, bool selecionado, const tema::Cores& cores);
// The badge's text: the count below 100, else "99+".
QString textoDaContagem(int contagem);
// The tooltip text, then " · N em andamento" with the count held to 0..99 when it is 1 or more.
QString dica(const QString& texto, int contagem);
} // namespace botao_de_painel

class BotaoDePainel : public QAbstractButton {
    Q_OBJECT
public:
    struct Dados {
        QString icone;
        QString dica;
        bool selecionado = false;
        std::function<void()> tocar;
        AtividadeDoPainel atividade;
    };
    explicit BotaoDePainel(Dados dados, QWidget* pai = nullptr,
                           MovimentoReduzido& movimento = servicos::movimentoReduzido());

    const Dados& dados() const { return _dados; }
    void definir(Dados dados);
    // The ring is turning (busy or connecting, with motion allowed and on screen).
    bool girando() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evento) override;
    void showEvent(QShowEvent* evento) override;
    void hideEvent(QHideEvent* evento) override;
    void enterEvent(QEnterEvent* evento) override;
    void leaveEvent(QEvent* evento) override;

private:
    void _aplicar();
    void _acertarGiro();

    // The theme the badges were styled under.
    bool _temaEscuro = false;
    double _escalaAplicada = 0;
    Dados _dados;
    QLabel* _contagem = nullptr;
    QWidget* _avisoDeFalha = nullptr;
    QWidget* _pontoDoTerminal = nullptr;
    // The ring's turn, on the window's frame clock: once a second, from when it started.
    MovimentoReduzido& _movimento;
    PulsoDeQuadros* _giro = nullptr;
    qint64 _inicioDoGiroMs = 0;
    double _anguloDoAnel = 0;
    bool _sobre = false;
};
