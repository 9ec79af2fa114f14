/*
 * Builds a selection bar from callbacks and keeps it in step with its owner. The constructor lays
 * out the controls once; afterwards definir pushes in the count, the busy state and a function
 * that lists the actions, and _montarMenu calls that function to fill the menu, both then and just
 * before the menu opens. A chosen action leaves through _aoAcao. Colours and icons are applied in
 * _estilizar, which runs at construction, on palette changes and on each definir.
 */
#include "ui/mensagens/barra_selecao_site.h"

#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Asks for the language code on each call, so the count follows a language change at the next
// definir, while labels set in the constructor keep the language they were built in.
QString ts(const QString& texto) {
    return acoes_em_massa_site::textoSite(texto, Idioma::codigo());
}

} // namespace

// Both button callbacks are called with no test for empty, as _aoAcao is later, so the caller must
// pass real functions.
BarraSelecaoSite::BarraSelecaoSite(std::function<void()> aoCancelar, std::function<void()> aoSelecionarTodas,
                                   std::function<void(AcaoEmMassaSite)> aoAcao, QWidget* pai)
    : QFrame(pai), _aoAcao(std::move(aoAcao)) {
    setObjectName(u"mensagens-barra-selecao"_s);
    setAttribute(Qt::WA_StyledBackground);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(tema::espaco::p, tema::espaco::xs, tema::espaco::p, tema::espaco::xs);
    h->setSpacing(tema::espaco::xs);
    _cancelar = componentes::botaoDeIcone(u"fechar"_s, ts(u"Cancelar seleção"_s));
    _cancelar->setObjectName(u"mensagens-selecao-cancelar"_s);
    connect(_cancelar, &QToolButton::clicked, this, [f = std::move(aoCancelar)] { f(); });
    h->addWidget(_cancelar);
    _contagem = new QLabel;
    _contagem->setTextFormat(Qt::PlainText);
    _contagem->setObjectName(u"mensagens-selecao-contagem"_s);
    h->addWidget(_contagem);
    h->addStretch();
    _todas = componentes::botao(QString(), "texto");
    // A button takes a single & as a shortcut mark and hides it; doubled, a label "A & B" becomes
    // "A && B" and shows one &.
    _todas->setText(ts(u"Selecionar todas do filtro"_s).replace(u'&', u"&&"_s));
    _todas->setObjectName(u"mensagens-selecao-todas"_s);
    _todas->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    connect(_todas, &QPushButton::clicked, this, [f = std::move(aoSelecionarTodas)] { f(); });
    h->addWidget(_todas);
    _girador = componentes::girador(18, 2);
    _girador->hide();
    h->addWidget(_girador);
    _acoes = componentes::botaoDeIcone(u"pontos"_s, ts(u"Ações"_s));
    _acoes->setObjectName(u"mensagens-selecao-acoes"_s);
    _acoes->setPopupMode(QToolButton::InstantPopup);
    _acoes->setStyleSheet(u"QToolButton::menu-indicator { image: none; width: 0; }"_s);
    _menu = new QMenu(_acoes);
    _menu->setObjectName(u"mensagens-selecao-menu"_s);
    // Rows of 48 pixels, as the inbox's other menus.
    _menu->setStyleSheet(u"QMenu::item { min-height: 32px; padding: 8px 16px; }"_s);
    connect(_menu, &QMenu::aboutToShow, this, &BarraSelecaoSite::_montarMenu);
    _acoes->setMenu(_menu);
    h->addWidget(_acoes);
    _estilizar();
}

void BarraSelecaoSite::changeEvent(QEvent* evento) {
    QFrame::changeEvent(evento);
    if (evento->type() == QEvent::ApplicationPaletteChange || evento->type() == QEvent::PaletteChange)
        _estilizar();
}

void BarraSelecaoSite::_estilizar() {
    const tema::Cores& c = tema::atual().cores();
    const QString estilo =
        u"#mensagens-barra-selecao { background: %1; } #mensagens-barra-selecao QLabel { color: %2; }"_s.arg(
            tema::css(c.containerSecundario), tema::css(c.naContainerSecundario));
    // Setting a style sheet can raise a palette change that comes back here through changeEvent;
    // skipping an equal sheet ends that cycle.
    if (styleSheet() != estilo) setStyleSheet(estilo);
    _cancelar->setIcon(recursos::iconeDaInterface(u"fechar"_s, c.naContainerSecundario));
    _acoes->setIcon(recursos::iconeDaInterface(u"pontos"_s, c.naContainerSecundario));
    // The text button keeps its whole label.
    _todas->setMinimumWidth(_todas->fontMetrics().horizontalAdvance(_todas->text()) + 40);
}

void BarraSelecaoSite::definir(int selecionadas, bool ocupada, std::function<QList<Entrada>()> entradas) {
    _entradas = std::move(entradas);
    _contagem->setText(QString::number(selecionadas) + u' ' + ts(u"selecionadas"_s));
    _cancelar->setEnabled(!ocupada);
    _todas->setEnabled(!ocupada);
    _acoes->setEnabled(!ocupada);
    // The menu button's place holds a small spinner while an action runs.
    _acoes->setVisible(!ocupada);
    _girador->setVisible(ocupada);
    _estilizar();
    // Filled now as well as on opening, so menu() already holds the current rows for a caller that
    // never shows it.
    _montarMenu();
}

QString BarraSelecaoSite::texto() const {
    return _contagem->text();
}

void BarraSelecaoSite::_montarMenu() {
    // Clearing deletes the actions the menu owns, and their connections go with them, so
    // rebuilding never leaves a second handler.
    _menu->clear();
    if (!_entradas) return;
    const tema::Cores& c = tema::atual().cores();
    for (const Entrada& e : _entradas()) {
        QAction* a = _menu->addAction(e.texto);
        a->setObjectName(u"mensagens-selecao-"_s + acoes_em_massa_site::nomeNoFio(e.acao));
        a->setEnabled(e.habilitada);
        if (e.habilitada) {
            a->setIcon(recursos::iconeDaInterface(acoes_em_massa_site::icone(e.acao), c.naSuperficie));
            // Copied because the list returned by _entradas() ends with the loop, long before a
            // click.
            const AcaoEmMassaSite acao = e.acao;
            connect(a, &QAction::triggered, this, [this, acao] { _aoAcao(acao); });
        } else {
            QFont f = a->font();
            f.setPixelSize(12);
            a->setFont(f);
        }
    }
}
