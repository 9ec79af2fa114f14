/*
 * Draws the window's own title bar and keeps its buttons in step with what is open.
 * NavegacaoDaBarraDesktop counts the navigator's pages and the windows over them, and
 * ComandosDaBarraDesktop holds the side list's toggle that a page registers; the bar listens to
 * `mudou` from both. A menu choice comes back as a string, which executar turns into a callback
 * from AcoesDaMoldura, a window command or an edit in the last focused editor. The same strings
 * therefore have to appear in secoesDosMenus, secoesVisiveis and executar.
 */
#include "ui/base/lumora_title_bar.h"

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/largura.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/navegador.h"
#include "ui/base/tela_no_layout.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTextEdit>
#include <QToolButton>
#include <QWindow>

namespace {

QFont fonteDe(double tamanho) {
    QFont f = tema::atual().fonte(tema::Papel::corpo);
    // Pixel sizes are whole numbers: 12.5 at a text scale of 1 becomes 13.
    f.setPixelSize(qRound(tamanho * tema::atual().escalaTexto()));
    return f;
}

// An icon button of the bar whose icon fades while it is disabled, drawn in the colours of the
// theme in use (again whenever the theme changes).
class BotaoDaBarra : public QToolButton {
public:
    BotaoDaBarra(const QString& icone, QWidget* pai) : QToolButton(pai), _icone(icone) { estilizar(); }

    // Renders both icons anew, as the ink and the bar's colour are fixed in them. It runs at
    // construction and after each theme change, so it picks the icon by the present enabled state.
    void estilizar() {
        const tema::Cores& c = tema::atual().cores();
        // Icons are drawn opaque: the faded colour is the ink mixed into the bar's colour.
        const QColor fundo = c.containerMaisBaixo;
        // Ink 0 on a bar colour of 250 gives 170 per channel.
        const auto mistura = [&](int a, int b) { return qRound(a * 0.32 + b * 0.68); };
        const QColor apagado(mistura(c.naSuperficie.red(), fundo.red()),
                             mistura(c.naSuperficie.green(), fundo.green()),
                             mistura(c.naSuperficie.blue(), fundo.blue()));
        _ativo = recursos::iconeDaInterface(_icone, c.naSuperficie);
        _inativo = recursos::iconeDaInterface(_icone, apagado);
        setIcon(isEnabled() ? _ativo : _inativo);
        setStyleSheet(u"QToolButton { border: none; border-radius: 8px; background: transparent; }"
                      "QToolButton:hover:enabled { background: %1; }"_qs.arg(tema::css(c.foco)));
    }

protected:
    // Enabling or disabling does not pass through estilizar, so the icon is swapped here.
    void changeEvent(QEvent* evento) override {
        if (evento->type() == QEvent::EnabledChange) setIcon(isEnabled() ? _ativo : _inativo);
        QToolButton::changeEvent(evento);
    }

private:
    QString _icone;
    QIcon _ativo, _inativo;
};

// The label serves as tool tip and accessible name, since the button shows no text. Without a
// focus policy a click leaves the keyboard focus in the editor being used.
QToolButton* botaoDaBarra(const QString& chave, const QString& icone, const QString& rotulo, QWidget* pai) {
    auto* b = new BotaoDaBarra(icone, pai);
    b->setObjectName(chave);
    b->setAutoRaise(true);
    b->setFixedSize(34, 34);
    b->setIconSize({17, 17});
    b->setToolTip(rotulo);
    b->setAccessibleName(rotulo);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The menu titles' sheet, in the theme in use.
QString folhaDoTituloDeMenu() {
    // The colours are read at each call, so applying the sheet again is enough to follow a new
    // theme.
    const tema::Cores& c = tema::atual().cores();
    return u"QPushButton { color: %1; border: none; border-radius: 6px; padding: 5px 9px; "
           "background: transparent; min-height: 0; min-width: 0; }"
           "QPushButton:hover { background: %2; }"_qs.arg(tema::css(c.naSuperficieVariante),
                                                          tema::css(c.foco));
}

// Starts at `w` itself and climbs, because the focus may be in a child of the editor.
QWidget* editorQueContem(QWidget* w) {
    for (; w; w = w->parentWidget())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w))
            return w;
    return nullptr;
}

} // namespace

// ----- page count -----

void NavegacaoDaBarraDesktop::observar(Navegador* navegador) {
    // The former navigator's connection and list go first, so nothing of it stays in the count.
    // Windows join the list when they are shown, so those already open at this moment are not in
    // it. A null navigator ends the watch and brings the count to 0.
    disconnect(_ligacao);
    _navegador = navegador;
    _janelas.clear();
    // Dialogs, panels and menus open over the window count as pages too: their showing and
    // hiding are seen application-wide.
    qApp->removeEventFilter(this);
    if (navegador) {
        _ligacao = connect(navegador, &Navegador::mudou, this, &NavegacaoDaBarraDesktop::_atualizar);
        qApp->installEventFilter(this);
    }
    _atualizar();
}

bool NavegacaoDaBarraDesktop::_contaComoJanela(QWidget* w) const {
    if (!_navegador || !w) return false;
    QWidget* janela = _navegador->window();
    // A panel or dropdown is a layer inside the window itself.
    if (qobject_cast<largura::Sobreposicao*>(w)) return w->window() == janela;
    // A dialog or pop-up menu is a window of its own over it (a submenu belongs to its menu).
    if (!w->isWindow() || !(qobject_cast<QDialog*>(w) || qobject_cast<QMenu*>(w))) return false;
    // A submenu's parent is a menu, and a menu is its own window, so the comparison fails and only
    // the outer menu counts. A dialog without a parent is left out too.
    return w->parentWidget() && w->parentWidget()->window() == janela;
}

bool NavegacaoDaBarraDesktop::eventFilter(QObject* alvo, QEvent* evento) {
    const QEvent::Type tipo = evento->type();
    // Installed on the application, this sees the events of every object, so the cheap type test
    // comes first. isWidgetType makes the cast below valid.
    if ((tipo == QEvent::Show || tipo == QEvent::Hide) && alvo->isWidgetType()) {
        auto* w = static_cast<QWidget*>(alvo);
        // A second Show of a widget already listed must not count it twice, and a Hide matters
        // only for one that was counted.
        const bool tinha = _janelas.contains(w);
        if (tipo == QEvent::Show && !tinha && _contaComoJanela(w)) {
            _janelas.append(w);
            // One that goes away without hiding leaves the count too.
            connect(w, &QObject::destroyed, this, &NavegacaoDaBarraDesktop::_atualizar, Qt::UniqueConnection);
            _atualizar();
        } else if (tipo == QEvent::Hide && tinha) {
            _janelas.removeAll(w);
            _atualizar();
        }
    }
    // Nothing is consumed here; each event goes on to its target.
    return QObject::eventFilter(alvo, evento);
}

// Keeps the order in which the windows were shown, which fecharUltimaJanela relies on.
QList<QWidget*> NavegacaoDaBarraDesktop::janelasAbertas() const {
    QList<QWidget*> lista;
    for (const QPointer<QWidget>& w : _janelas)
        if (w) lista << w;
    return lista;
}

// Returns whether there was a window to close. An overlay closes without a value, even one that
// Escape cannot dismiss, as fechar does not ask dispensavel(); a dialog is rejected. The list is
// not touched here: the entry leaves it when the Hide event arrives.
bool NavegacaoDaBarraDesktop::fecharUltimaJanela() {
    const QList<QWidget*> abertas = janelasAbertas();
    if (abertas.isEmpty()) return false;
    QWidget* w = abertas.last();
    if (auto* s = qobject_cast<largura::Sobreposicao*>(w))
        s->fechar();
    else if (auto* d = qobject_cast<QDialog*>(w))
        d->reject();
    else
        w->close();
    return true;
}

void NavegacaoDaBarraDesktop::_atualizar() {
    // A QPointer already reads null when its object emits destroyed, so this drops windows that
    // went away without a Hide.
    _janelas.removeIf([](const QPointer<QWidget>& w) { return w.isNull(); });
    // One page with a panel open counts 2, which is enough to enable the back button. The signal
    // goes out only when the total changes.
    const int n = _navegador ? int(_navegador->count() + _janelas.size()) : 0;
    if (n == _contagem) return;
    _contagem = n;
    Q_EMIT mudou();
}

// ----- shared commands -----

void ComandosDaBarraDesktop::registrarLateral(QObject* pagina, std::function<void()> alternar) {
    // The latest registration replaces the one before, whichever page made it.
    _pagina = pagina;
    _alternar = std::move(alternar);
    Q_EMIT mudou();
}

void ComandosDaBarraDesktop::retirarLateral(QObject* pagina) {
    // A new page may register before the old one withdraws; the comparison keeps the old page from
    // removing the new page's toggle.
    if (!pagina || _pagina != pagina) return;
    _pagina = nullptr;
    _alternar = nullptr;
    Q_EMIT mudou();
}

void ComandosDaBarraDesktop::alternarLateral() {
    if (!temLateral()) return;
    // A copy: the toggle may register again while it runs.
    const std::function<void()> alternar = _alternar;
    alternar();
}

// ----- the bar -----

QString LumoraTitleBar::textoDoAtalho(const QString& tecla) {
    // "F11" is shown as it is, "N" as "Ctrl+N" and "Shift+Z" as "Ctrl+Shift+Z".
    static const QRegularExpression funcao(u"^F\\d+$"_qs);
    if (funcao.match(tecla).hasMatch()) return tecla;
    return u"Ctrl+"_qs + tecla;
}

// One outer entry for each menu title of the bar, in the same order, because _abrirMenu uses the
// title's index to find its sections.
QList<QList<SecaoDoMenu>> LumoraTitleBar::secoesDosMenus() {
    const auto item = [](const char16_t* rotulo, const char* icone, const char* valor, const QString& tecla) {
        ItemDoMenu i;
        // Only the label is translated. `valor` stays the same in every language, so executar can
        // compare it, and `chave` is derived from it: "novo" gives "menu-novo".
        i.rotulo = idioma::t(QString::fromUtf16(rotulo));
        i.icone = QString::fromLatin1(icone);
        i.valor = QString::fromLatin1(valor);
        i.chave = u"menu-"_qs + QString::fromLatin1(valor);
        // The hint is text to show; nothing here binds the key.
        if (!tecla.isEmpty()) i.dica = textoDoAtalho(tecla);
        return i;
    };
    const QString nenhuma;
    return {
        {SecaoDoMenu{std::nullopt,
                     {item(u"Novo chat", "novo", "novo", u"N"_qs),
                      item(u"Configurações", "ajustes", "ajustes", u","_qs)}},
         SecaoDoMenu{std::nullopt,
                     {item(u"Fechar janela", "fechar", "fecharJanela", nenhuma),
                      item(u"Sair do Lumora", "sair", "sair", u"Q"_qs)}}},
        {SecaoDoMenu{std::nullopt,
                     {item(u"Desfazer", "desfazer", "desfazer", u"Z"_qs),
                      item(u"Refazer", "refazer", "refazer", u"Shift+Z"_qs)}},
         SecaoDoMenu{std::nullopt,
                     {item(u"Recortar", "recortar", "recortar", u"X"_qs),
                      item(u"Copiar", "copiar", "copiar", u"C"_qs), item(u"Colar", "colar", "colar", u"V"_qs),
                      item(u"Selecionar tudo", "selecionarTudo", "selecionarTudo", u"A"_qs)}}},
        {SecaoDoMenu{std::nullopt,
                     {item(u"Mostrar ou ocultar conversas", "lateral", "lateral", u"B"_qs),
                      item(u"Tela cheia", "telaCheia", "telaCheia", u"F11"_qs)}}},
        {SecaoDoMenu{std::nullopt,
                     {item(u"Relatar um problema", "relatar", "relatar", nenhuma),
                      item(u"Sobre o Lumora", "sobre", "sobre", nenhuma)}}},
    };
}

// _paginas is read from _acoes because the parameter `acoes` has already been moved from at that
// point.
LumoraTitleBar::LumoraTitleBar(AcoesDaMoldura acoes, QWidget* pai, ServicosDaBarra servicos)
    : QWidget(pai), _acoes(std::move(acoes)), _servicos(servicos), _paginas(_acoes.paginas) {
    setObjectName(u"barra-superior-desktop"_qs);
    setFixedHeight(kAltura);
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(8, 4, 4, 4);
    linha->setSpacing(0);

    _voltar = botaoDaBarra(u"barra-voltar"_qs, u"voltar"_qs, idioma::t(u"Voltar"_qs), this);
    // The callback is tested at each click, so a bar without one does nothing.
    connect(_voltar, &QToolButton::clicked, this, [this] {
        if (_acoes.voltar) _acoes.voltar();
    });
    _avancar = botaoDaBarra(u"barra-avancar"_qs, u"avancar"_qs, idioma::t(u"Avançar"_qs), this);
    _avancar->setEnabled(false);
    _lateral =
        botaoDaBarra(u"barra-lateral"_qs, u"lateral"_qs, idioma::t(u"Mostrar ou ocultar conversas"_qs), this);
    connect(_lateral, &QToolButton::clicked, this, [this] { _servicos.comandos.alternarLateral(); });
    linha->addWidget(_voltar);
    linha->addWidget(_avancar);
    linha->addWidget(_lateral);
    linha->addSpacing(7);

    const QStringList titulos{idioma::t(u"Arquivo"_qs), idioma::t(u"Editar"_qs), idioma::t(u"Exibir"_qs),
                              idioma::t(u"Ajuda"_qs)};
    // The captured index ties each title to its entry in secoesDosMenus; a title added or moved
    // here needs the same change there.
    for (int i = 0; i < titulos.size(); ++i) {
        auto* b = new QPushButton(titulos[i], this);
        b->setObjectName(u"barra-menu-"_qs + QString::number(i));
        b->setFlat(true);
        // The editor keeps the focus while a title is clicked.
        b->setFocusPolicy(Qt::NoFocus);
        b->setFont(fonteDe(12.5));
        b->setStyleSheet(folhaDoTituloDeMenu());
        connect(b, &QPushButton::clicked, this, [this, i] { _abrirMenu(i); });
        _menus << b;
        linha->addWidget(b);
    }
    // Pushes the window controls to the right and leaves the free area whose presses arrive at
    // mousePressEvent.
    linha->addStretch(1);

    // Linux window controls, in the desktop's usual order at the right end.
    auto* minimizar = botaoDaBarra(u"barra-minimizar"_qs, u"minimizar"_qs, idioma::t(u"Minimizar"_qs), this);
    // window() is asked at the click, because the bar may not be in its final window while it is
    // being built.
    connect(minimizar, &QToolButton::clicked, this, [this] { window()->showMinimized(); });
    _maximizar = botaoDaBarra(u"barra-maximizar"_qs, u"maximizar"_qs, idioma::t(u"Maximizar"_qs), this);
    connect(_maximizar, &QToolButton::clicked, this, [this] {
        QWidget* j = window();
        j->isMaximized() ? j->showNormal() : j->showMaximized();
    });
    auto* fechar = botaoDaBarra(u"barra-fechar"_qs, u"fechar"_qs, idioma::t(u"Fechar janela"_qs), this);
    connect(fechar, &QToolButton::clicked, this, [this] { window()->close(); });
    linha->addWidget(minimizar);
    linha->addWidget(_maximizar);
    linha->addWidget(fechar);

    // Built once for the window's life: a theme chosen later redraws the bar's ink, or dark
    // controls would stay on a dark bar.
    connect(&_servicos.avisos, &tema::Avisos::mudou, this, [this] {
        for (auto* b : findChildren<BotaoDaBarra*>())
            b->estilizar();
        for (QPushButton* m : std::as_const(_menus))
            m->setStyleSheet(folhaDoTituloDeMenu());
        update();
    });
    if (_paginas) connect(_paginas, &NavegacaoDaBarraDesktop::mudou, this, &LumoraTitleBar::_atualizarVoltar);
    connect(&_servicos.telas, &TelasNoLayout::mudou, this, &LumoraTitleBar::_atualizarVoltar);
    connect(&_servicos.comandos, &ComandosDaBarraDesktop::mudou, this, &LumoraTitleBar::_atualizarLateral);
    // Passing `this` as context ends the connection with the bar; the application object lives on
    // after it.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* agora) { _guardarEditorFocado(agora); });
    // The signals above report only later changes, so the first state is set by hand.
    _atualizarVoltar();
    _atualizarLateral();
}

LumoraTitleBar::~LumoraTitleBar() {
    if (_janelaSeguida) _janelaSeguida->removeEventFilter(this);
}

// The bar learns its window when it is shown, not when it is built. A repeated show in the same
// window stops at the test below, and a move to another window takes the filter along.
void LumoraTitleBar::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    QWidget* janela = window();
    if (janela == this || janela == _janelaSeguida) return;
    if (_janelaSeguida) _janelaSeguida->removeEventFilter(this);
    _janelaSeguida = janela;
    janela->installEventFilter(this);
    // The filter reports only changes from now on, so the present state is applied once here.
    janela->isMaximized() ? onWindowMaximize() : onWindowUnmaximize();
}

bool LumoraTitleBar::eventFilter(QObject* alvo, QEvent* evento) {
    // The event comes after the state has changed, whether the button or the desktop changed it,
    // so isMaximized() gives the new state.
    if (alvo == _janelaSeguida && evento->type() == QEvent::WindowStateChange)
        _janelaSeguida->isMaximized() ? onWindowMaximize() : onWindowUnmaximize();
    return QWidget::eventFilter(alvo, evento);
}

QRect LumoraTitleBar::areaSobABarra(const QWidget* janela) {
    if (!janela) return {};
    QRect area = janela->rect();
    for (const LumoraTitleBar* barra : janela->findChildren<LumoraTitleBar*>())
        if (barra->window() == janela && barra->isVisibleTo(janela)) {
            const int baixo = barra->mapTo(janela, QPoint(0, barra->height())).y();
            // setTop keeps the bottom edge: a bar 40 high at the top of a window 600 high leaves
            // 560.
            area.setTop(std::max(area.top(), baixo));
        }
    return area;
}

void LumoraTitleBar::onWindowMaximize() {
    // The tool tip names what the next click will do, not the present state.
    _maximizar->setToolTip(idioma::t(u"Restaurar"_qs));
    update();
}

void LumoraTitleBar::onWindowUnmaximize() {
    _maximizar->setToolTip(idioma::t(u"Maximizar"_qs));
    update();
}

void LumoraTitleBar::_atualizarVoltar() {
    // A single page has nothing to go back to, so the count has to exceed 1 unless _servicos.telas
    // has a current entry.
    _voltar->setEnabled((_paginas && _paginas->contagem() > 1) || _servicos.telas.atual());
}

void LumoraTitleBar::_atualizarLateral() {
    _lateral->setEnabled(_servicos.comandos.temLateral());
}

void LumoraTitleBar::_guardarEditorFocado(QWidget* agora) {
    // Focus moving to something that is not an editor, or to nothing, leaves the last one
    // remembered, so the edit commands still have a target after the focus has moved.
    if (QWidget* editor = editorQueContem(agora)) _editor = editor;
}

void LumoraTitleBar::_editar(const char* acao) {
    if (!_editor) return;
    // Called by slot name, as the three editor classes share these slots but no base class that
    // declares them. `acao` has to be the exact slot name.
    QMetaObject::invokeMethod(_editor, acao);
}

// Both the callbacks and the value may be missing a match: an empty callback or an unknown value
// does nothing.
void LumoraTitleBar::executar(const QString& valor) {
    const auto chamar = [](const std::function<void()>& f) {
        if (f) f();
    };
    if (valor == u"novo")
        chamar(_acoes.novoChat);
    else if (valor == u"ajustes")
        chamar(_acoes.ajustes);
    else if (valor == u"fecharJanela")
        window()->close();
    else if (valor == u"sair")
        chamar(_acoes.sair);
    else if (valor == u"desfazer")
        _editar("undo");
    else if (valor == u"refazer")
        _editar("redo");
    else if (valor == u"recortar")
        _editar("cut");
    else if (valor == u"copiar")
        _editar("copy");
    else if (valor == u"colar")
        _editar("paste");
    else if (valor == u"selecionarTudo")
        _editar("selectAll");
    else if (valor == u"lateral")
        _servicos.comandos.alternarLateral();
    else if (valor == u"telaCheia")
        lumora_title_bar::alternarTelaCheia(this);
    else if (valor == u"relatar")
        chamar(_acoes.relatar);
    else if (valor == u"sobre")
        chamar(_acoes.sobre);
}

QList<QList<SecaoDoMenu>> LumoraTitleBar::secoesVisiveis() const {
    const auto temAcao = [this](const QString& valor) {
        // An entry whose callback is empty is not offered. A new entry that depends on a callback
        // needs a line here, or it would show and do nothing.
        if (valor == u"novo") return bool(_acoes.novoChat);
        if (valor == u"ajustes") return bool(_acoes.ajustes);
        if (valor == u"sair") return bool(_acoes.sair);
        if (valor == u"relatar") return bool(_acoes.relatar);
        if (valor == u"sobre") return bool(_acoes.sobre);
        return true; // the window's and the editor's own commands
    };
    QList<QList<SecaoDoMenu>> menus = secoesDosMenus();
    for (QList<SecaoDoMenu>& menu : menus) {
        for (SecaoDoMenu& secao : menu)
            secao.itens.removeIf([&](const ItemDoMenu& item) { return !temAcao(item.valor.toString()); });
        // Sections left empty are dropped, but an empty menu keeps its place in the list: removing
        // it would shift the indexes that _abrirMenu uses.
        menu.removeIf([](const SecaoDoMenu& secao) { return secao.itens.isEmpty(); });
    }
    return menus;
}

void LumoraTitleBar::_abrirMenu(int i) {
    // One menu at a time. The flag is raised before the task starts and comes down when the task
    // ends, however it ends.
    if (_menuAberto) return;
    _menuAberto = true;
    QPointer<LumoraTitleBar> eu = this;
    QList<SecaoDoMenu> secoes = secoesVisiveis().value(i);
    QPushButton* titulo = _menus.value(i);
    // The lambda captures nothing and takes all it needs as parameters. Parameters are copied into
    // the coroutine's frame, while captures would die with the lambda object when _abrirMenu
    // returns and the menu is still open.
    auto abrir = [](QPointer<LumoraTitleBar> eu, QPushButton* titulo, QList<SecaoDoMenu> secoes,
                    decltype(AcoesDaMoldura::abrirMenu) abridor) -> QCoro::Task<> {
        // On every way out, a failure to open the menu too: otherwise no menu opens again.
        const auto liberar = qScopeGuard([eu] {
            if (eu) eu->_menuAberto = false;
        });
        auto tarefa =
            abridor ? abridor(titulo, std::move(secoes)) : menuNoControle(titulo, std::move(secoes));
        const std::optional<QVariant> escolha = co_await std::move(tarefa);
        // The bar may have been destroyed while the menu was open.
        if (!eu) co_return;
        // Lowered before the action runs, so a menu can open again while it does; the guard's
        // later reset then changes nothing.
        eu->_menuAberto = false;
        if (escolha) eu->executar(escolha->toString());
    };
    assincrono::soltar(abrir(eu, titulo, std::move(secoes), _acoes.abrirMenu), u"[barra] menu falhou: "_qs);
}

void LumoraTitleBar::mousePressEvent(QMouseEvent* evento) {
    // The free area drags the window.
    if (evento->button() == Qt::LeftButton && window()->windowHandle()) {
        window()->windowHandle()->startSystemMove();
        evento->accept();
        return;
    }
    QWidget::mousePressEvent(evento);
}

// Does on the free area what the maximise button does.
void LumoraTitleBar::mouseDoubleClickEvent(QMouseEvent* evento) {
    if (evento->button() == Qt::LeftButton) {
        QWidget* j = window();
        j->isMaximized() ? j->showNormal() : j->showMaximized();
    }
}

void LumoraTitleBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const tema::Cores& c = tema::atual().cores();
    p.fillRect(rect(), c.containerMaisBaixo);
    // The divider takes the bar's last row of pixels, over the background just filled.
    p.fillRect(QRect(0, height() - 1, width(), 1), c.divisor);
}

namespace lumora_title_bar {

// Takes any widget of the window, so callers need not look the window up; null is ignored.
void alternarTelaCheia(QWidget* dentro) {
    if (!dentro) return;
    QWidget* janela = dentro->window();
    if (janela->isFullScreen())
        janela->showNormal();
    else
        janela->showFullScreen();
}

} // namespace lumora_title_bar
