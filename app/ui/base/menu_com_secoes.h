#pragma once

// Pop-up menus of every screen: the sectioned menu at the pointer (`menuComSecoes`), the
// menu under a control (`menuNoControle`) and the simple icon menu (`largura::menuNoPonteiro`).
// While a menu opened through `largura::menuQueReabre` is open, a right-click elsewhere
// closes it and is then delivered again where it happened, so the person can go from one
// context menu to the next with successive right-clicks.

#include <QCoro/QCoroTask>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class QFrame;
class QPointingDevice;

struct ItemDoMenu {
    QString rotulo; // already translated
    QString icone;  // interface icon name
    QVariant valor;
    bool perigo = false;
    std::optional<bool> marcado;
    std::optional<QString> chave;
    std::optional<QString> dica;
};

struct SecaoDoMenu {
    std::optional<QString> titulo;
    QList<ItemDoMenu> itens;
};

// Wraps every row of an open menu: registers it while it exists.
class MarcaDeMenuAberto : public QWidget {
    Q_OBJECT
public:
    explicit MarcaDeMenuAberto(QWidget* linha, QWidget* pai = nullptr);
    ~MarcaDeMenuAberto() override;
};

// An open pop-up menu: a transparent layer over the window (a left-click on it dismisses
// the menu) holding the card of rows.
class MenuAberto : public QWidget {
    Q_OBJECT
public:
    MenuAberto(QWidget* janela, QWidget* cartao, QPoint pontoNaJanela);
    ~MenuAberto() override;
    void fechar(std::optional<QVariant> valor = std::nullopt);
    bool fechado() const { return _fechado; }
    QWidget* cartao() const { return _cartao; }

Q_SIGNALS:
    void fechou(std::optional<QVariant> valor);

protected:
    void mousePressEvent(QMouseEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
    bool eventFilter(QObject* alvo, QEvent* evento) override;

private:
    void _posicionar();
    QWidget* _cartao;
    QPoint _ponto;
    bool _fechado = false;
};

namespace largura {

// The rows of the menu open now (each row's MarcaDeMenuAberto).
QList<QPointer<QWidget>>& itensDoMenuAbertoParaTeste();
// The first registered row that still exists, or none.
QWidget* _contextoDoMenuAberto();
// Whether a press at `global` falls inside the rows grown by 16 on every side.
bool _dentroDoMenu(QPoint global);

// Runs `abrir` (which opens a menu and answers its result) under the right-click rule.
QCoro::Task<std::optional<QVariant>>
menuQueReabre(std::function<QCoro::Task<std::optional<QVariant>>()> abrir);
// Sends a right-click (press, context-menu request, release) to whatever lies at `global`.
void repetirCliqueDireito(QPoint global, const QPointingDevice* dispositivo = nullptr);
// The id the next synthetic click takes; apart from real pointers' ids.
int proximoIdDeClique();

struct ItemDoPonteiro {
    QString icone;
    bool perigo = false;
    QString rotulo;
    QVariant valor;
};
// The simple icon menu at `global`: 40-high rows, dangerous ones in the error colour.
QCoro::Task<std::optional<QVariant>> menuNoPonteiro(QWidget* contexto, QPoint global,
                                                    QList<ItemDoPonteiro> itens);

} // namespace largura

// The last pointer press inside a widget, for menus opened by a long press or a key: the
// press's global point; before any press the widget's centre (when it is on screen), else
// the zero point. Presses still reach the widget.
class PontoDoToque : public QObject {
public:
    explicit PontoDoToque(QWidget* alvo);
    QPoint ler() const;

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override;

private:
    QPointer<QWidget> _alvo;
    QPoint _ultimo;
};

namespace menu_com_secoes {

// The sections that have items, in order.
QList<SecaoDoMenu> secoesComItens(const QList<SecaoDoMenu>& secoes);
// Builds the card of rows; a click on an item calls `escolher` with its value.
QWidget* construirCartao(const QList<SecaoDoMenu>& secoes, std::function<void(QVariant)> escolher);
// Opens the card `construir` makes as a menu at `global` over the window of `contexto`; the
// card calls the function it is given with the chosen value. Answers that value, none
// when dismissed.
QCoro::Task<std::optional<QVariant>>
abrirCartao(QWidget* contexto, QPoint global,
            std::function<QWidget*(std::function<void(QVariant)>)> construir);

} // namespace menu_com_secoes

// The sectioned menu at `global`; answers the chosen item's value, none when dismissed.
QCoro::Task<std::optional<QVariant>> menuComSecoes(QWidget* contexto, QPoint global,
                                                   QList<SecaoDoMenu> secoes);
// The menu at the bottom-left corner of `controle`; none at once when every section is empty.
QCoro::Task<std::optional<QVariant>> menuNoControle(QWidget* controle, QList<SecaoDoMenu> secoes);
