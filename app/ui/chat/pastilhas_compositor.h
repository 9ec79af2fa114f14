#pragma once

// Two small elements of the composer area: the pill of the composer's pill row (an icon,
// an optional label, a colour, a tooltip, an active or dim look and an optional lock), with
// the look of each kind of conversation, and the chip of an attached document (name, type,
// size, a warning when the model cannot read it, a remove button for pending ones).

#include "core/conversas/tipo_da_conversa.h"
#include "core/registros/models_partes.h"

#include <QColor>
#include <QFrame>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QToolButton;

namespace pastilhas_compositor {

struct EstiloDoTipo {
    QColor cor;
    QString icone;
    QString rotulo;
};

// Colour, icon and label of a kind of conversation; `naSuperficieVariante` is the theme's
// muted colour (the chat kind's).
EstiloDoTipo estiloDoTipo(TipoDaConversa tipo, const QColor& naSuperficieVariante);
QString dicaDoTipo(TipoDaConversa tipo);
// `cor` as a pill draws it: mixed 28 % towards white in a dark theme.
QColor corDeTrabalho(const QColor& cor, bool escuro);

} // namespace pastilhas_compositor

class PastilhaDoCompositor : public QFrame {
    Q_OBJECT
public:
    struct Entradas {
        QString icone;
        QColor cor;
        QString dica;
        std::optional<QString> rotulo;
        bool ativo = false;
        bool bloqueada = false;
        // Without it the pill is no button and its tooltip opens on a tap.
        std::function<void()> aoTocar;
    };
    explicit PastilhaDoCompositor(Entradas entradas, QWidget* pai = nullptr);

    void definir(Entradas entradas);
    const Entradas& entradas() const { return _entradas; }
    QColor corDoPrimeiroPlano() const;
    QColor corDoFundo() const;
    QColor corDaBorda() const;
    QLabel* rotulo() const { return _rotulo; }

protected:
    void paintEvent(QPaintEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;

private:
    void _montar();
    QString _chave() const;

    Entradas _entradas;
    // What the pill was last built from.
    QString _montada;
    QWidget* _corpo = nullptr;
    QLabel* _icone = nullptr;
    QLabel* _rotulo = nullptr;
    QLabel* _cadeado = nullptr;
};

// The chip of a "doc" part. It asks its owner to open the document, to show the file menu
// at a point of the screen and, when it has a remove button, to remove it.
class FichaDoc : public QWidget {
    Q_OBJECT
public:
    explicit FichaDoc(ContentPart parte, bool comRemover, QWidget* pai = nullptr);

    const ContentPart& parte() const { return _parte; }
    QString nome() const;
    // `lido` is exactly false.
    bool naoLido() const;
    QString segundaLinha() const;
    QString icone() const;
    QToolButton* botaoRemover() const { return _remover; }

Q_SIGNALS:
    void abrirPedido();
    // Global screen position.
    void menuPedido(const QPoint& ondeNaTela);
    void removerPedido();

protected:
    void mousePressEvent(QMouseEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;

private:
    ContentPart _parte;
    QFrame* _moldura = nullptr;
    QToolButton* _remover = nullptr;
};
