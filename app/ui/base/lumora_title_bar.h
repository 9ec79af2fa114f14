#pragma once

// The main window's own title bar (the system one is hidden): back and forward, the
// conversation-list toggle, the menus "Arquivo", "Editar", "Exibir" and "Ajuda", a free
// area that drags the window, and the window controls (minimise, maximise, close).
// `NavegacaoDaBarraDesktop` counts the pages of the main navigator so back knows when it
// can act; `ComandosDaBarraDesktop` carries the list toggle the bar and shortcuts share.

#include "ui/base/servicos_da_interface.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class Navegador;
class NavegacaoDaBarraDesktop;
class QToolButton;
class QPushButton;
struct SecaoDoMenu;

struct AcoesDaMoldura {
    std::function<void()> novoChat, voltar, ajustes, relatar, sobre;
    // The quit routine: this desktop has no application menu of its own to quit from.
    std::function<void()> sair;
    // Opens a menu's sections under its title and answers the chosen value; none: the
    // sectioned menu (`menuNoControle`).
    std::function<QCoro::Task<std::optional<QVariant>>(QWidget*, QList<SecaoDoMenu>)> abrirMenu;
    // The page count of the main window the bar serves (the root's); none: back is enabled
    // only by a screen open inside the layout.
    NavegacaoDaBarraDesktop* paginas = nullptr;
};

// One per main window, held by the root that builds it.
class NavegacaoDaBarraDesktop : public QObject {
    Q_OBJECT
public:
    NavegacaoDaBarraDesktop() = default;
    // Pages on the main navigator (the first page counts) and the dialogs, panels and
    // pop-up menus open over its window; 0 before a navigator is observed.
    int contagem() const { return _contagem; }
    // The dialogs, panels and menus among them, oldest first.
    QList<QWidget*> janelasAbertas() const;
    // Follows `navegador` and the windows over it; none: stops following anything.
    void observar(Navegador* navegador);
    // Closes the newest dialog, panel or menu over the main window (as dismissing it);
    // false when none is open.
    bool fecharUltimaJanela();

Q_SIGNALS:
    void mudou();

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override;

private:
    void _atualizar();
    bool _contaComoJanela(QWidget* w) const;
    QPointer<Navegador> _navegador;
    QMetaObject::Connection _ligacao;
    QList<QPointer<QWidget>> _janelas;
    int _contagem = 0;
};

class ComandosDaBarraDesktop : public QObject {
    Q_OBJECT
public:
    // The page that shows the conversation list registers its toggle; the bar's button, its
    // "Exibir" menu and Ctrl+B run it. One page at a time: a newer registration replaces it.
    void registrarLateral(QObject* pagina, std::function<void()> alternar);
    // Forgets the toggle when `pagina` is the registered page; nothing otherwise.
    void retirarLateral(QObject* pagina);
    // Runs the registered toggle; nothing when none is registered.
    void alternarLateral();
    bool temLateral() const { return _pagina && bool(_alternar); }
Q_SIGNALS:
    // A page registered or withdrew its toggle.
    void mudou();

private:
    QPointer<QObject> _pagina;
    std::function<void()> _alternar;
};

// What the bar follows and drives, each the process's own unless a test gives another.
struct ServicosDaBarra {
    // The theme's changes: the bar's ink is drawn again.
    tema::Avisos& avisos = servicos_ui::avisos();
    // A screen open inside the layout enables back.
    TelasNoLayout& telas = servicos_ui::telasNoLayout();
    // The conversation list's toggle a page registers.
    ComandosDaBarraDesktop& comandos = servicos_ui::comandosDaBarra();
};

class LumoraTitleBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAltura = 42;

    explicit LumoraTitleBar(AcoesDaMoldura acoes, QWidget* pai = nullptr, ServicosDaBarra servicos = {});
    ~LumoraTitleBar() override;

    QToolButton* botaoVoltar() const { return _voltar; }
    QToolButton* botaoAvancar() const { return _avancar; }
    QToolButton* botaoLateral() const { return _lateral; }
    QPushButton* tituloDoMenu(int i) const { return _menus.value(i); }
    // The sections of each menu, in order "Arquivo", "Editar", "Exibir", "Ajuda".
    static QList<QList<SecaoDoMenu>> secoesDosMenus();
    // The sections as this bar shows them: an item whose action the host did not give
    // (a screen not built yet) is left out, and so is a section left empty.
    QList<QList<SecaoDoMenu>> secoesVisiveis() const;
    // "Ctrl+" and the key; keys like "F11" as they are.
    static QString textoDoAtalho(const QString& tecla);
    // Runs a menu item's action by its value ("novo", "colar", "telaCheia", …).
    void executar(const QString& valor);
    QWidget* editorLembrado() const { return _editor; }
    QToolButton* botaoMaximizar() const { return _maximizar; }

    // The part of `janela` under its shown title bar (the whole window without one): where a
    // layer over the window goes so that the window's own controls stay in reach.
    static QRect areaSobABarra(const QWidget* janela);

    // The window manager's maximize and restore: the bar redraws itself (the maximize
    // button then offers to restore, or to maximize again).
    void onWindowMaximize();
    void onWindowUnmaximize();

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override;
    void showEvent(QShowEvent* evento) override;
    void mousePressEvent(QMouseEvent* evento) override;
    void mouseDoubleClickEvent(QMouseEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;

private:
    void _atualizarVoltar();
    void _atualizarLateral();
    void _guardarEditorFocado(QWidget* agora);
    void _editar(const char* acao);
    void _abrirMenu(int i);

    AcoesDaMoldura _acoes;
    ServicosDaBarra _servicos;
    QPointer<NavegacaoDaBarraDesktop> _paginas;
    QToolButton* _voltar;
    QToolButton* _avancar;
    QToolButton* _lateral;
    QToolButton* _maximizar = nullptr;
    QList<QPushButton*> _menus;
    QPointer<QWidget> _editor;
    // The window whose state changes the bar follows.
    QPointer<QWidget> _janelaSeguida;
    bool _menuAberto = false;
};

namespace lumora_title_bar {
// Toggles full screen of the window that holds `dentro`.
void alternarTelaCheia(QWidget* dentro);
} // namespace lumora_title_bar
