#pragma once

// The one bubble of every conversation between people: the side, the colours, the width rule,
// the rounded shape with its tail at the head of a block, the author line, the time on its own
// line under the body, the avatar column and the gestures that open the message's actions.
// The caller builds the body, the time line, the hover tools and the view under the bubble.

#include <QHash>
#include <QLayout>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

struct EntradasDaConversa {
    QWidget* corpo = nullptr;
    bool minha = false;
    bool inicioDeBloco = true;
    bool ia = false;
    bool mostrarNome = false;
    QString autorNome;
    QString autorId;
    // When given, a 28-wide column is kept beside the bubble; drawn at the head of a block only.
    QWidget* avatar = nullptr;
    QWidget* hora = nullptr;
    QWidget* ferramentas = nullptr;
    // The hover tools built when the pointer first comes (instead of `ferramentas`).
    std::function<QWidget*()> criarFerramentas;
    QWidget* embaixo = nullptr;
    std::function<void()> abrirAcoes;
    // When given, the actions open at the point last pressed inside the bubble.
    std::function<void(QPoint)> abrirMenuEm;
    // A right click on the bubble, at its screen position.
    std::function<void(QPoint)> toqueSecundario;
};

// The body and, on its own line under it, the time line at the right edge, 3 below.
class LayoutCorpoComHora : public QLayout {
public:
    explicit LayoutCorpoComHora(QWidget* pai = nullptr);
    ~LayoutCorpoComHora() override;
    void definir(QWidget* corpo, QWidget* hora);

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int i) const override;
    QLayoutItem* takeAt(int i) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& r) override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largura) const override;
    void invalidate() override;
    // How many widths were measured since the content last changed (each measure lays the
    // body's text out several times).
    int medidasParaTeste() const { return _medidasFeitas; }

private:
    QSize _medir(int largura) const;
    QList<QLayoutItem*> _itens;
    // The size at each width asked since the content last changed: a layout pass asks the
    // same width several times, and a row is measured again at the width it was built for.
    mutable QHash<int, QSize> _medidas;
    mutable int _medidasFeitas = 0;
};

namespace relogio {
class Temporizador;
}

class BalaoDaConversa : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLarguraMaxima = 560;
    static constexpr int kCauda = 6;
    // A press held this long without moving opens the message's actions.
    static constexpr int kPressaoLongaMs = 500;
    // The most a bubble may take in a row `largura` wide: 0.75 of it, the row less the avatar
    // column (47) or the margins (12), and 560.
    static int larguraMaxima(int largura, bool comAvatar);

    explicit BalaoDaConversa(EntradasDaConversa e, QWidget* pai = nullptr);

    const EntradasDaConversa& entradas() const { return _e; }
    QWidget* bolha() const { return _bolha; }
    // Opens the message's actions as a long press or the text's context menu does.
    void abrirAcoes();
    bool temAcoes() const { return bool(_e.abrirMenuEm) || bool(_e.abrirAcoes); }
    // The bubble holding `dentro`, if any.
    static BalaoDaConversa* de(QWidget* dentro);
    QPoint ultimoToqueParaTeste() const { return _ultimoToque; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void _ajustarLargura();

    EntradasDaConversa _e;
    QWidget* _bolha = nullptr;
    QPoint _ultimoToque;
    bool _tocou = false;
    relogio::Temporizador* _pressao = nullptr;
};
