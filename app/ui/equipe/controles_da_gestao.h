#pragma once

// The controls the team management tabs share: the section card, the counter, the settings
// row, the role label, the centred scrolling column with its pull to refresh, and the anchored
// choice panel of the settings rows.

#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QScrollArea;

// A section card: an icon in a small tinted square (error colour when `perigo`), the bold
// title, the muted subtitle, an optional action beside the title, then the children.
class CartaoDeSecao : public QWidget {
    Q_OBJECT
public:
    CartaoDeSecao(const QString& icone, const QString& titulo, const QString& subtitulo, bool perigo = false,
                  QWidget* acao = nullptr, QWidget* pai = nullptr);
    QVBoxLayout* corpo() const { return _corpo; }
    // Narrower windows than this put the action under the title.
    static constexpr int kLarguraDaAcaoNaLinha = 600;
    bool acaoEmbaixo() const { return _acaoEmbaixo; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void _posicionarAcao();

    QVBoxLayout* _corpo;
    bool _perigo;
    QWidget* _acao = nullptr;
    QHBoxLayout* _topo = nullptr;
    QHBoxLayout* _linhaDaAcao = nullptr;
    bool _acaoEmbaixo = false;
    bool _acaoPosta = false;
};

// A counter of the management tabs: the icon in `cor`, the value large and bold, the caption
// small and muted, in an outlined box at least 132 wide.
QWidget* numeroDaGestao(const QString& valor, const QString& legenda, const QString& icone,
                        const QColor& cor);

// The role label of a member on a light tint of the role's colour (amber for "dono", violet
// for "admin", muted otherwise); with `seta`, a drop-down arrow follows.
QLabel* etiquetaDoPapel(const QString& papel, bool seta = false);

// A settings row: label in bold and value muted side by side (a chevron when tappable), the
// description below; inert without `aoTocar`.
class LinhaDeAjuste : public QWidget {
    Q_OBJECT
public:
    LinhaDeAjuste(const QString& rotulo, const QString& valor, const QString& descricao = {},
                  std::function<void()> aoTocar = {}, QWidget* pai = nullptr);
    bool tocavel() const { return bool(_aoTocar); }
    QString valor() const;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    std::function<void()> _aoTocar;
    QLabel* _valor;
    class QBoxLayout* _linha;
};

// A column at most 880 wide, centred in a vertical scroll view; pulling it down past its top
// runs `aoPuxar` (none: no pull).
QScrollArea* centroDaGestao(QVBoxLayout*& coluna, std::function<QCoro::Task<>()> aoPuxar = {});

namespace centro_da_gestao {
QCoro::Task<> nada();
} // namespace centro_da_gestao

// A pull's action: `carregar` of `dono` while `dono` lives, nothing after.
template <typename Dono>
std::function<QCoro::Task<>()> aoPuxarCarrega(Dono* dono, QCoro::Task<> (Dono::*carregar)()) {
    QPointer<Dono> eu(dono);
    return [eu, carregar]() { return eu ? (eu.data()->*carregar)() : centro_da_gestao::nada(); };
}

namespace gestao_equipe_tela {

// Calls `redesenhar` once after the theme (light or dark, or the text scale) changed under
// `dono`, when the theme's pass over every widget is done: what a screen drew with the old
// theme's colours is drawn again. Lives as long as `dono`.
void redesenharNoTema(QWidget* dono, std::function<void()> redesenhar);

} // namespace gestao_equipe_tela

namespace linha_de_ajuste {

// The anchored choice panel of a settings row (360 wide): a bold title, one row per option
// with a check mark on `atual`, and "Cancelar". The picked key, or none when dismissed, when
// the row went away or the signed-in account changed meanwhile.
QCoro::Task<std::optional<QString>> escolherAjuste(QWidget* contexto, QString atual,
                                                   QList<QPair<QString, QString>> opcoes, QString titulo);

} // namespace linha_de_ajuste
