#pragma once

// Panels over the current window: a dim layer over the whole window with the content
// centred within a maximum width and height. A panel closes with a value, or with none
// when it is dismissed (a click outside or Escape, unless it is not dismissible).

#include <QColor>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class QFrame;

namespace largura {

struct OpcoesDoPainel {
    int largura = 560;
    int altura = 620;
    bool dispensavel = true;
    std::optional<QColor> corDeFundo;
};

class Painel : public QWidget {
    Q_OBJECT
public:
    Painel(QWidget* janela, OpcoesDoPainel opcoes);
    ~Painel() override;

    // Places the content; the panel owns it.
    void definirConteudo(QWidget* conteudo);
    QWidget* conteudo() const { return _conteudo; }
    QFrame* moldura() const { return _moldura; }
    const OpcoesDoPainel& opcoes() const { return _opcoes; }

    // Closes the panel with `valor` (none: dismissed). Only the first call counts.
    void fechar(std::optional<QVariant> valor = std::nullopt);
    bool fechado() const { return _fechado; }

Q_SIGNALS:
    // Once, when the panel closes or is destroyed unclosed.
    void fechou(std::optional<QVariant> valor);

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
    void mousePressEvent(QMouseEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;

private:
    void _posicionar();
    // The panel's colours follow the theme.
    void _estilizar();

    OpcoesDoPainel _opcoes;
    QFrame* _moldura = nullptr;
    QPointer<QWidget> _conteudo;
    bool _fechado = false;
};

// Shows the content `construir` makes over the window that holds `contexto` and
// completes with the value the panel closes with (none when dismissed, or when the
// window goes away). With no window it completes at once with none.
QCoro::Task<std::optional<QVariant>>
abrirPainel(QWidget* contexto, std::function<QWidget*(Painel&)> construir, OpcoesDoPainel opcoes);

// The panel currently open over the window of `contexto`, the topmost one; none when none.
Painel* painelAberto(QWidget* contexto);

} // namespace largura
