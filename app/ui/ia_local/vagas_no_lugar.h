#pragma once

// The pieces that keep the local AI page's long lists (the models on this computer, the
// catalogue's cards) across the service's changes: a place kept for one card, made when it
// first comes into view and made again only when what it shows changes; the catalogue's grid,
// which places family headers and card places by hand so that a new filter or order only moves
// them; and the pass that makes the cards now in view of a scroll area.

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QScrollArea;
class QVBoxLayout;

// A place for one card. Before the card is made it keeps the height the card will most likely
// take (so the list scrolls as it will), and the card is made by `construir`, normally when the
// place comes into view. `definir` gives what the card shows as a signature: the same signature
// keeps the card (the same widget), another one lets it go, to be made again.
class VagaDaIaLocal : public QWidget {
    Q_OBJECT
public:
    using Fazer = std::function<QWidget*()>;
    explicit VagaDaIaLocal(const QString& chave, QWidget* pai = nullptr);

    const QString& chave() const { return _chave; }
    // True when the signature changed (and a card made for the old one was let go).
    bool definir(const QString& assinatura, Fazer fazer);
    // Makes the card when it is not made yet.
    void construir();
    QWidget* cartao() const { return _cartao; }
    // A divider line above the card, 6 px over it (the rows of one card's list).
    void definirDivisor(bool divisor);
    // The height kept before the card is made.
    void definirAlturaEstimada(int altura);
    // How many cards this place has made: tests tell a kept card from one made again.
    int construcoes() const { return _construcoes; }

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    void _ajustarAltura();

    QString _chave;
    QString _assinatura;
    Fazer _fazer;
    QPointer<QWidget> _cartao;
    QVBoxLayout* _coluna;
    bool _divisor = false;
    int _alturaEstimada = 58;
    int _construcoes = 0;
};

// The catalogue's groups: each family's header across the whole width, then its cards in rows
// of fixed-size places, 12 px apart. The items are placed by hand, so a new order moves them and
// makes none. The grid's height follows its items.
class GradeDoCatalogoIaLocal : public QWidget {
    Q_OBJECT
public:
    explicit GradeDoCatalogoIaLocal(QWidget* pai = nullptr);

    struct Item {
        QWidget* widget = nullptr;
        bool cabecalho = false;
    };
    // The items in order; those not listed are hidden by the caller.
    void definirItens(QList<Item> itens);
    void definirTamanhoDoCartao(int largura, int altura);
    // Places the items at the current width and takes the height they need.
    void posicionar();
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    int _posicionar(bool aplicar) const;

    QList<Item> _itens;
    int _larguraDoCartao = 200;
    int _alturaDoCartao = 226;
};

namespace vagas_no_lugar {

// Makes the cards of the places under `rolagem` that lie in its view or within one view's
// height above or below it; places hidden or outside that band stay unmade. The layouts above
// the places are brought up to date first, so a list just changed is measured where it will be.
void construirEmVista(QScrollArea* rolagem);
// Runs construirEmVista whenever the area scrolls; when it is resized or shown, runs
// `aoMudarAVista` instead (what the cards show may depend on the width: the owner brings them
// up to date, then makes those in view).
void acompanhar(QScrollArea* rolagem, std::function<void()> aoMudarAVista);

} // namespace vagas_no_lugar
