/*
 * Builds the local AI page's frame and keeps it in step with the service. One index means the same
 * tab in _abas, _barra, _pilha and _abaDesatualizada, so the four must keep the same order and
 * length. Changes in the service, the phone bridge or the theme go through _pedirRedesenho to
 * redesenhar, which makes the header again, marks the tabs stale and lets _reconstruirAba bring
 * the one in view up to date. Long actions are coroutines that hold a QPointer to the page and
 * check it after waiting, since the page may be closed meanwhile.
 */
#include "ui/ia_local/ia_local_page.h"

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/servicos.h"
#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "ia_local/ia_local.h"
#include "ia_local/ponte/ponte_pc.h"
#include "plataforma/recursos.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/rotulo_limitado.h"
#include "ui/ia_local/abas_no_lugar.h"
#include "ui/ia_local/blocos_ia_local.h"
#include "ui/ia_local/estado_visivel.h"
#include "ui/ia_local/servidor_local_painel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using componentes::comAlfa;

namespace {

// At most this many samples of each kind are kept and drawn.
constexpr int kAmostras = 30;

// Appends first, then drops the oldest values: with 30 kept, a new one makes 31 and the first
// goes, leaving the latest 30 in order of arrival.
void guardarAmostra(QList<double>& lista, double valor) {
    lista.append(valor);
    while (lista.size() > kAmostras)
        lista.removeFirst();
}

// Moves each channel from `fundo` towards `cor` by `parte`: 0 gives the background, 1 the colour.
// A channel at 0.50 over 0.10 with `parte` 0.10 gives 0.14. Alpha is not carried over, so the
// result is opaque.
QColor misturar(const QColor& cor, const QColor& fundo, double parte) {
    return QColor::fromRgbF(float(fundo.redF() + (cor.redF() - fundo.redF()) * parte),
                            float(fundo.greenF() + (cor.greenF() - fundo.greenF()) * parte),
                            float(fundo.blueF() + (cor.blueF() - fundo.blueF()) * parte));
}

} // namespace

// The closures hold pointers to the three objects, not copies, so those objects must outlive the
// returned value and its copies. In exchange, each call reads the providers and the open
// conversation as they are at that moment.
ChatDaIaLocal ChatDaIaLocal::doApp(Provedores& provedores, const ConversaAberta& aberta,
                                   AjustesDaConversa& ajustes) {
    Provedores* perfis = &provedores;
    const ConversaAberta* conversa = &aberta;
    AjustesDaConversa* ajustesDaConversa = &ajustes;
    ChatDaIaLocal c;
    c.perfil = [perfis](const QString& id) -> std::optional<ProviderProfile> {
        for (const ProviderProfile& p : perfis->provedores())
            if (p.id == id) return p;
        // An unknown id is an ordinary answer, not an error: usarNoChat stops quietly on it.
        return std::nullopt;
    };
    c.conversaAberta = [conversa]() -> std::optional<QString> {
        const std::optional<Conversation>& atual = conversa->atual();
        if (!atual) return std::nullopt;
        return atual->id;
    };
    // The strings are taken by value because a coroutine may be suspended after the caller's own
    // strings are gone. The captured pointer lives in the closure, not in the coroutine's frame,
    // so the closure must also stay alive until the task ends.
    c.trocarConversa = [ajustesDaConversa](QString provedor, QString modelo) -> QCoro::Task<> {
        AjustesDaConversa::AjustesDaAtual a;
        a.providerId = provedor;
        a.model = modelo;
        co_await ajustesDaConversa->atualizarAtual(a);
    };
    c.dispensarAvisoDoMotor = [ajustesDaConversa](const QString& id) {
        ajustesDaConversa->dispensarAvisoDoMotor(id);
    };
    c.ativarProvedor = [perfis](QString id) -> QCoro::Task<> { co_await perfis->definirProvedorAtivo(id); };
    return c;
}

// The order matters: the tab bar, arrows and stacked pages exist before any signal is connected,
// and the first redraw comes last, because _estilizar and _reconstruirAba use all of them.
IaLocalPage::IaLocalPage(AbaDaIaLocal abaInicial, bool carregarAoAbrir, IaLocal* ia,
                         std::optional<ChatDaIaLocal> chat, QWidget* pai, tema::Avisos& avisos,
                         std::function<EquipeEstado&()> equipes)
    : QWidget(pai), _ia(ia ? *ia : servicos::iaLocal()), _equipes(std::move(equipes)),
      _chat(chat ? std::move(*chat) : ChatDaIaLocal::doApp()), _abas(abasPresentes()) {
    setObjectName(u"ia-local-pagina"_s);
    const tema::Cores& c = tema::atual().cores();
    setAutoFillBackground(true);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(componentes::barraDePagina(nullptr, idioma::t(u"IA local"_s)));

    // The header sits in the page's centred band, above the tabs.
    auto* faixaDoCabecalho = new QWidget;
    auto* linhaDoCabecalho = new QHBoxLayout(faixaDoCabecalho);
    linhaDoCabecalho->setContentsMargins(16, 12, 16, 4);
    auto* miolo = new QWidget;
    miolo->setMaximumWidth(1180);
    _colunaDoCabecalho = new QVBoxLayout(miolo);
    _colunaDoCabecalho->setContentsMargins(0, 0, 0, 0);
    _colunaDoCabecalho->setSpacing(8);
    linhaDoCabecalho->addWidget(miolo);
    col->addWidget(faixaDoCabecalho);

    _barra = new QTabBar;
    _barra->setObjectName(u"ia-local-abas"_s);
    _barra->setDrawBase(false);
    _barra->setExpanding(false);
    _barra->setDocumentMode(true);
    for (AbaDaIaLocal aba : _abas) {
        const int i = _barra->addTab(rotuloDaAba(aba));
        _barra->setTabData(i, nomeDaAba(aba));
    }
    // Seven tabs do not fit a narrow page: the bar keeps every label whole and scrolls, with
    // arrows a person can see and press.
    _barra->setUsesScrollButtons(false);
    // Eliding is off so that the bar's size hint counts the full labels; _atualizarSetas sizes the
    // bar from that hint.
    _barra->setElideMode(Qt::ElideNone);
    auto* faixaDasAbas = new QWidget;
    auto* linhaDasAbas = new QHBoxLayout(faixaDasAbas);
    linhaDasAbas->setContentsMargins(0, 0, 0, 0);
    linhaDasAbas->setSpacing(0);
    _setaDaEsquerda = componentes::botaoDeIcone(u"voltar"_s, idioma::t(u"Abas anteriores"_s));
    _setaDaEsquerda->setObjectName(u"ia-local-abas-esquerda"_s);
    _setaDaDireita = componentes::botaoDeIcone(u"avancar"_s, idioma::t(u"Mais abas"_s));
    _setaDaDireita->setObjectName(u"ia-local-abas-direita"_s);
    _rolagemDasAbas = new QScrollArea;
    _rolagemDasAbas->setObjectName(u"ia-local-abas-rolagem"_s);
    _rolagemDasAbas->setFrameShape(QFrame::NoFrame);
    _rolagemDasAbas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _rolagemDasAbas->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area must not fit the bar to its own width, or there would be nothing to scroll. The
    // bar's size is therefore set by hand in _atualizarSetas.
    _rolagemDasAbas->setWidgetResizable(false);
    _rolagemDasAbas->setWidget(_barra);
    _rolagemDasAbas->viewport()->setAutoFillBackground(false);
    _rolagemDasAbas->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    linhaDasAbas->addWidget(_setaDaEsquerda);
    linhaDasAbas->addWidget(_rolagemDasAbas, 1);
    linhaDasAbas->addWidget(_setaDaDireita);
    const auto rolar = [this](int passo) {
        QScrollBar* barra = _rolagemDasAbas->horizontalScrollBar();
        barra->setValue(barra->value() + passo);
    };
    connect(_setaDaEsquerda, &QToolButton::clicked, this, [rolar] { rolar(-200); });
    connect(_setaDaDireita, &QToolButton::clicked, this, [rolar] { rolar(200); });
    connect(_rolagemDasAbas->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &IaLocalPage::_atualizarSetas);
    connect(_rolagemDasAbas->horizontalScrollBar(), &QScrollBar::rangeChanged, this,
            &IaLocalPage::_atualizarSetas);
    _colunaDoCabecalho->addWidget(faixaDasAbas);
    _pilha = new QStackedWidget;
    // Each tab starts as an empty placeholder marked stale, so its real content is made when it
    // first comes into view.
    for (int i = 0; i < _abas.size(); ++i) {
        _pilha->addWidget(new QWidget);
        _abaDesatualizada.append(true);
    }
    col->addWidget(_pilha, 1);
    // Connected after the tabs were added, since QTabBar already announces a current tab when the
    // first one arrives. The content is brought up to date before the index is set, because the
    // rebuild may replace the widget at that position.
    connect(_barra, &QTabBar::currentChanged, this, [this](int i) {
        _reconstruirAba(i);
        if (i >= 0 && i < _pilha->count()) _pilha->setCurrentIndex(i);
        _estilizar();
        // The chosen tab in view.
        const QRect r = _barra->tabRect(i);
        // The point is the tab's centre, so a margin of half its width plus 8 covers the whole
        // tab: one 100 wide gets 58 on each side of its centre.
        _rolagemDasAbas->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 8, 0);
    });

    // A single shot with no delay fires once control is back in the event loop, so several changes
    // announced in a row cost one redraw.
    _redesenho = new QTimer(this);
    _redesenho->setSingleShot(true);
    _redesenho->setInterval(0);
    connect(_redesenho, &QTimer::timeout, this, &IaLocalPage::_redesenharNaVez);
    // A change of theme redraws the page in the new colours.
    connect(&avisos, &tema::Avisos::mudou, this, &IaLocalPage::_pedirRedesenho);
    // The sample is taken on the signal itself, not in the redraw: redraws are merged, and a speed
    // between two of them would be lost.
    connect(&_ia, &IaLocal::mudou, this, [this] {
        _registrarAmostra();
        _pedirRedesenho();
    });
    // A download's progress touches its bar and figures alone.
    connect(&_ia, &IaLocal::progressoDoDownload, this, &IaLocalPage::_progressoDoDownload);
    // The phone bridge's sessions and team authorisations show on the overview.
    connect(&_ia.ponteDoPc(), &PonteDoPc::mudou, this, &IaLocalPage::_pedirRedesenho);
    // A finished analysis brings a new hardware profile: one memory sample for it.
    connect(&_ia, &IaLocal::_analiseTerminou, this, [this] {
        // Total minus free is the memory in use, and dividing by 2^30 turns bytes into GiB: 16 GiB
        // with 10 GiB free is stored as 6.0.
        if (_ia.perfil)
            guardarAmostra(_memorias, double(_ia.perfil->ramTotal - _ia.perfil->ramLivre) / 1'073'741'824.0);
        _pedirRedesenho();
    });

    // Chosen before the first redraw so that redesenhar works on the starting tab. Asking for the
    // tab already current emits no signal, which is why the redraw below is still needed.
    irPara(abaInicial);
    redesenhar();
    // Without loading there is no timer either: _atualizacao stays null, and the code that uses it
    // has to test for that.
    if (carregarAoAbrir) {
        assincrono::soltar(carregar(), u"[ia-local] página: "_s);
        _atualizacao = new QTimer(this);
        connect(_atualizacao, &QTimer::timeout, this, &IaLocalPage::_atualizarPeriodicamente);
        _atualizacao->start(std::chrono::milliseconds(20'000));
    }
}

// QObject cuts its connections in its own destructor, after this class's members are gone. Cutting
// the service's here keeps its signals from running the page's slots on destroyed members.
IaLocalPage::~IaLocalPage() {
    if (_atualizacao) _atualizacao->stop();
    disconnect(&_ia, nullptr, this, nullptr);
}

// The order of this list is the order of the tabs on screen, and the constructor makes one bar
// entry and one stacked page from each item.
QList<AbaDaIaLocal> IaLocalPage::abasPresentes() {
    return {AbaDaIaLocal::visao,      AbaDaIaLocal::motor,   AbaDaIaLocal::modelos, AbaDaIaLocal::catalogo,
            AbaDaIaLocal::computador, AbaDaIaLocal::ajustes, AbaDaIaLocal::servidor};
}

// Fixed keys that do not follow the interface language. They are the tab data and the end of
// object names, as in "ia-local-conteudo-motor", so renaming one breaks whatever looks widgets up
// by name.
QString IaLocalPage::nomeDaAba(AbaDaIaLocal aba) {
    switch (aba) {
    case AbaDaIaLocal::visao:
        return u"visao"_s;
    case AbaDaIaLocal::motor:
        return u"motor"_s;
    case AbaDaIaLocal::modelos:
        return u"modelos"_s;
    case AbaDaIaLocal::catalogo:
        return u"catalogo"_s;
    case AbaDaIaLocal::computador:
        return u"computador"_s;
    case AbaDaIaLocal::ajustes:
        return u"ajustes"_s;
    case AbaDaIaLocal::servidor:
        return u"servidor"_s;
    }
    // Reached only by a value outside the enum, since the seven named ones return above.
    return QString();
}

// The text a person reads, passed through the translation; code that needs a stable key uses
// nomeDaAba.
QString IaLocalPage::rotuloDaAba(AbaDaIaLocal aba) {
    switch (aba) {
    case AbaDaIaLocal::visao:
        return idioma::t(u"Visão geral"_s);
    case AbaDaIaLocal::motor:
        return idioma::t(u"Motor"_s);
    case AbaDaIaLocal::modelos:
        return idioma::t(u"Modelos"_s);
    case AbaDaIaLocal::catalogo:
        return idioma::t(u"Catálogo"_s);
    case AbaDaIaLocal::computador:
        return idioma::t(u"Meu computador"_s);
    case AbaDaIaLocal::ajustes:
        return idioma::t(u"Ajustes"_s);
    case AbaDaIaLocal::servidor:
        return idioma::t(u"Servidor local"_s);
    }
    return QString();
}

AbaDaIaLocal IaLocalPage::abaAtual() const {
    // With no current tab the index is -1, and value() then answers the overview instead of
    // reading out of range.
    return _abas.value(_barra->currentIndex(), AbaDaIaLocal::visao);
}

void IaLocalPage::irPara(AbaDaIaLocal aba) {
    const int i = _abas.indexOf(aba);
    _barra->setCurrentIndex(i < 0 ? 0 : i);
}

// Clearing the flag lets a full redraw win over a catalogue-only one already waiting: a new filter
// followed by a service change in the same pass redraws everything. A timer already running is
// left alone.
void IaLocalPage::_pedirRedesenho() {
    _soOFiltroMudou = false;
    if (!_redesenho->isActive()) _redesenho->start();
}

// The service signals changes of many kinds, so a speed equal to the last one seen is not stored
// again. A gap resets the comparison: 12, 12, none, 12 stores two samples.
void IaLocalPage::_registrarAmostra() {
    const std::optional<double> v = _ia.motor.tokensPorSegundo();
    if (v && v != _ultimaVelocidade) guardarAmostra(_velocidades, *v);
    _ultimaVelocidade = v;
}

void IaLocalPage::_atualizarSetas() {
    // Does nothing until the scroll area exists; the bar and both arrows are created before or
    // together with it.
    if (!_rolagemDasAbas) return;
    _barra->resize(_barra->sizeHint());
    _rolagemDasAbas->setFixedHeight(_barra->sizeHint().height());
    // The chosen tab stays in view as the room changes.
    if (const int i = _barra->currentIndex(); i >= 0) {
        const QRect r = _barra->tabRect(i);
        _rolagemDasAbas->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 8, 0);
    }
    const QScrollBar* barra = _rolagemDasAbas->horizontalScrollBar();
    // The scroll maximum is the width that does not fit: a bar of 900 in a view of 700 gives 200.
    // At zero the whole bar is visible and both arrows are hidden.
    const bool cabe = barra->maximum() <= 0;
    _setaDaEsquerda->setVisible(!cabe);
    _setaDaDireita->setVisible(!cabe);
    _setaDaEsquerda->setEnabled(barra->value() > barra->minimum());
    _setaDaDireita->setEnabled(barra->value() < barra->maximum());
}

// Sets the colours that depend on the theme and on the chosen tab. It runs on a tab change as well
// as on a redraw, because the highlighted icon moves with the choice.
void IaLocalPage::_estilizar() {
    const tema::Cores& c = tema::atual().cores();
    QPalette fundo = palette();
    fundo.setColor(QPalette::Window, c.fundo);
    setPalette(fundo);
    const QString folha =
        u"QTabBar::tab { padding: 8px 14px; color: %1; background: transparent; border: none;"
        u" border-bottom: 2px solid transparent; }"
        u"QTabBar::tab:selected { color: %2; border-bottom: 2px solid %2; font-weight: 600; }"
        u"QTabBar::tab:hover { background: %3; }"_s.arg(tema::css(c.naSuperficieVariante),
                                                        tema::css(c.primaria), tema::css(c.hover));
    // A sheet set again re-polishes the bar: only when the theme changed it.
    if (_barra->styleSheet() != folha) _barra->setStyleSheet(folha);
    static const QHash<AbaDaIaLocal, QString> icones{
        {AbaDaIaLocal::visao, u"radar"_s},           {AbaDaIaLocal::motor, u"raio"_s},
        {AbaDaIaLocal::modelos, u"memoria"_s},       {AbaDaIaLocal::catalogo, u"globo"_s},
        {AbaDaIaLocal::computador, u"computador"_s}, {AbaDaIaLocal::ajustes, u"ajustes"_s},
        {AbaDaIaLocal::servidor, u"servidor"_s}};
    // The models tab carries the count of models found on this computer.
    if (const int i = _abas.indexOf(AbaDaIaLocal::modelos); i >= 0) {
        // The count is compared with the badge already on the tab, so a redraw that changes
        // neither the number nor the theme leaves that widget in place.
        const int n = int(_ia.modelosNoPc.size());
        auto* atual = qobject_cast<QLabel*>(_barra->tabButton(i, QTabBar::RightSide));
        if (n == 0) {
            if (atual) {
                // QTabBar hides a replaced button but does not delete it, so the old badge has to
                // be released here or hidden ones would pile up.
                _barra->setTabButton(i, QTabBar::RightSide, nullptr);
                atual->deleteLater();
            }
        } else if (!atual || atual->text() != QString::number(n) ||
                   atual->property("escuro").toBool() != tema::atual().escuro()) {
            QLabel* contador = blocos_ia_local::contador(n);
            contador->setObjectName(u"ia-local-contador-modelos"_s);
            // Remembers which theme the badge was made for; the comparison above makes a new one
            // when light and dark are switched, even if the number is the same.
            contador->setProperty("escuro", tema::atual().escuro());
            _barra->setTabButton(i, QTabBar::RightSide, contador);
            if (atual) atual->deleteLater();
        }
    }
    for (int i = 0; i < _abas.size(); ++i)
        _barra->setTabIcon(
            i, recursos::iconeDaInterface(icones.value(_abas[i], u"cerebro"_s),
                                          i == _barra->currentIndex() ? c.primaria : c.naSuperficieVariante));
    // The bold chosen label and a counter change the bar's width.
    _atualizarSetas();
}

void IaLocalPage::_redesenharNaVez() {
    // A new filter alone touches the catalogue tab alone.
    if (_soOFiltroMudou) {
        _redesenho->stop();
        _soOFiltroMudou = false;
        // When the catalogue is not in view it is only marked stale, and the work waits until the
        // person opens that tab.
        if (const int i = _abas.indexOf(AbaDaIaLocal::catalogo); i >= 0) {
            _abaDesatualizada[i] = true;
            if (_barra->currentIndex() == i) _reconstruirAba(i);
        }
        return;
    }
    redesenhar();
}

void IaLocalPage::redesenhar() {
    // This call does the work of any redraw still waiting, so the timer is stopped to avoid doing
    // it twice.
    _redesenho->stop();
    // Anything may have changed: the header, and the search and suggestion cards too.
    _soOFiltroMudou = false;
    ++_versaoDaPagina;
    _estilizar();
    QWidget* novo = _cabecalho();
    if (_cabecalhoAtual) {
        // replaceWidget hands back the old layout item, which now belongs to the caller, hence the
        // delete. That frees the item alone; the old header widget is dealt with on the next line.
        delete _colunaDoCabecalho->replaceWidget(_cabecalhoAtual, novo);
        componentes::tirarDaTela(_cabecalhoAtual);
    } else {
        // The first header goes in at position 0 because the tab strip is already in this column
        // and must stay below it.
        _colunaDoCabecalho->insertWidget(0, novo);
    }
    _cabecalhoAtual = novo;
    // Only the tab in view is rebuilt; the others are rebuilt when they come into view.
    for (int i = 0; i < _abas.size(); ++i)
        _abaDesatualizada[i] = true;
    _reconstruirAba(qMax(0, _barra->currentIndex()));
    // Removing the page in view makes QStackedWidget pick another one as current, so the index is
    // set again after the rebuild.
    _pilha->setCurrentIndex(qMax(0, _barra->currentIndex()));
}

// Brings one tab up to date, by one of three routes: the server panel is made once, kept tabs are
// updated in place, and the rest are built anew and swapped in. A tab that is not stale costs
// nothing.
void IaLocalPage::_reconstruirAba(int i) {
    if (i < 0 || i >= _abas.size() || !_abaDesatualizada.value(i)) return;
    // Cleared before building, so a nested call for the same tab returns at the check above
    // instead of building it again.
    _abaDesatualizada[i] = false;
    const AbaDaIaLocal aba = _abas[i];
    if (aba == AbaDaIaLocal::servidor) {
        // The local API server's panel follows its controller by itself: made once, never rebuilt.
        if (!qobject_cast<ServidorLocalPainel*>(_pilha->widget(i))) {
            QWidget* antigo = _pilha->widget(i);
            // The new widget goes in before the old one leaves: the old one moves to i + 1 and is
            // then removed by pointer, so the other tabs end at the same positions as before.
            _pilha->insertWidget(i, new ServidorLocalPainel(_ia.servidorLocal(), _ia));
            _pilha->removeWidget(antigo);
            componentes::tirarDaTela(antigo);
        }
        return;
    }
    if (_abaNoLugar(aba)) {
        _atualizarNoLugar(aba);
        return;
    }
    QList<QWidget*> itens;
    switch (aba) {
    case AbaDaIaLocal::motor:
        itens = _abaMotorLocal();
        break;
    case AbaDaIaLocal::computador:
        itens = _abaComputador();
        break;
    case AbaDaIaLocal::ajustes:
        itens = _abaAjustes();
        break;
    // The overview has no case of its own and is built here.
    default:
        itens = _painelLocal();
        break;
    }
    QWidget* conteudo = _aba(aba, itens);
    QWidget* antigo = _pilha->widget(i);
    // The scroll position survives the redraw.
    int rolagem = 0;
    // On the first build the old widget is a plain placeholder, the cast gives null and the
    // position stays 0.
    if (auto* r = qobject_cast<QScrollArea*>(antigo)) rolagem = r->verticalScrollBar()->value();
    _pilha->insertWidget(i, conteudo);
    _pilha->removeWidget(antigo);
    componentes::tirarDaTela(antigo);
    if (auto* r = qobject_cast<QScrollArea*>(conteudo)) {
        // Fresh content has not been laid out yet and its scroll range may still be 0, which would
        // clamp a saved position of 480 to 0. Sizing it first gives the bar its range.
        r->widget()->adjustSize();
        r->verticalScrollBar()->setValue(rolagem);
    }
}

// Wraps the cards in a scrolling column. The layouts take ownership of `itens`; the returned area
// has no parent until it is placed in _pilha.
QWidget* IaLocalPage::_aba(AbaDaIaLocal aba, const QList<QWidget*>& itens) {
    auto* rolagem = new QScrollArea;
    rolagem->setObjectName(u"ia-local-conteudo-"_s + nomeDaAba(aba));
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rolagem->verticalScrollBar()->setStyleSheet(tema::atual().estiloDeRolagem());
    auto* dentro = new QWidget;
    dentro->setObjectName(u"fundo"_s);
    dentro->setAutoFillBackground(true);
    QPalette fundo = dentro->palette();
    fundo.setColor(QPalette::Window, tema::atual().cores().fundo);
    dentro->setPalette(fundo);
    auto* linha = new QHBoxLayout(dentro);
    linha->setContentsMargins(16, 16, 16, 32);
    auto* miolo = new QWidget;
    miolo->setMaximumWidth(1180);
    auto* col = new QVBoxLayout(miolo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    for (QWidget* w : itens)
        col->addWidget(w);
    // The stretch takes the spare height, so the cards of a short tab stay at the top instead of
    // spreading out.
    col->addStretch(1);
    linha->addWidget(miolo);
    rolagem->setWidget(dentro);
    return rolagem;
}

// Measured on _pilha, which exists whatever tab is shown: a width of 1000 gives 968, and from 1212
// upwards the result stays at 1180.
int IaLocalPage::_larguraDoMiolo() const {
    // The tab's margins (16 each side); the column stops at 1180.
    return qMin(1180, _pilha->width() - 32);
}

// The engine's own request comes first because it names what the engine was asked to load; the
// active model is the fallback. An empty answer makes the header leave the name out.
QString IaLocalPage::_nomeDoModelo() const {
    if (const PedidoPtr p = _ia.motor.pedido(); p && !p->apelido.isEmpty()) return p->apelido;
    if (const std::optional<ModeloNoPc> m = _ia.modeloAtivo()) return m->apelido();
    return QString();
}

QWidget* IaLocalPage::_cabecalho() {
    const tema::Cores& c = tema::atual().cores();
    // Read once, so that the colour, the icon and the text below describe the same state.
    const EstadoVisivel estado = estado_visivel::estadoVisivelDe(_ia);
    const QColor cor = estado_visivel::corDoEstado(estado, c);
    const bool ligado = estado == EstadoVisivel::ligado;

    auto* f = new CaixaPintada(misturar(cor, c.containerMaisBaixo, ligado ? 0.10 : 0.05),
                               comAlfa(cor, ligado ? 0.45 : 0.25), 16);
    f->setObjectName(u"ia-local-cabecalho"_s);
    f->setProperty("estado", estado_visivel::nomeDoEstado(estado));
    auto* linha = new QHBoxLayout(f);
    linha->setContentsMargins(14, 12, 14, 12);
    linha->setSpacing(12);

    auto* circulo = new CaixaPintada(comAlfa(cor, 0.15), QColor(), 22);
    circulo->setObjectName(u"ia-local-circulo"_s);
    circulo->setFixedSize(44, 44);
    auto* dentro = new QHBoxLayout(circulo);
    dentro->setContentsMargins(0, 0, 0, 0);
    if (estado == EstadoVisivel::carregando) {
        QWidget* anel = componentes::girador(26, 2.5, cor);
        anel->setObjectName(u"ia-local-carregando"_s);
        dentro->addWidget(anel, 0, Qt::AlignCenter);
    } else {
        auto* chip = new QLabel;
        chip->setObjectName(u"ia-local-chip"_s);
        chip->setPixmap(recursos::iconeDaInterface(u"memoria"_s, cor).pixmap(22, 22));
        dentro->addWidget(chip, 0, Qt::AlignCenter);
    }
    linha->addWidget(circulo, 0, Qt::AlignVCenter);

    auto* meio = new QVBoxLayout;
    meio->setSpacing(2);
    QLabel* titulo = blocos_ia_local::rotulo(idioma::t(u"Ativar IA local"_s), tema::Papel::tituloDeLista,
                                             c.naSuperficie, true);
    meio->addWidget(titulo);
    // Grows from the state alone to state, model and speed, joined by " · ". When off, the model
    // is left out even if one is chosen; the speed needs the engine on and a measured value.
    QStringList partes{estado_visivel::rotuloDoEstado(estado)};
    const QString modelo = _nomeDoModelo();
    if (estado != EstadoVisivel::desligado && !modelo.isEmpty()) partes << modelo;
    if (ligado && _ia.motor.tokensPorSegundo())
        partes << estado_visivel::velocidadeLegivel(*_ia.motor.tokensPorSegundo());
    auto* status = new RotuloLimitado(partes.join(u" · "_s), 2);
    status->setObjectName(u"ia-local-estado"_s);
    status->setStyleSheet(
        componentes::estiloDeTextoSimples(tema::tamanhoDe(tema::Papel::corpo),
                                          estado == EstadoVisivel::desligado ? c.naSuperficieVariante : cor));
    meio->addWidget(status);
    linha->addLayout(meio, 1);

    // While the engine loads, the circle on the left already spins, so this second ring is for the
    // other waits, such as switching off.
    if (_ocupado && estado != EstadoVisivel::carregando) {
        QWidget* anel = componentes::girador(18, 2);
        anel->setObjectName(u"ia-local-ocupado"_s);
        linha->addWidget(anel, 0, Qt::AlignVCenter);
    }
    // The switch shows the saved setting, not the engine's state, so it can read ON while the
    // engine is still loading.
    const bool ativo = _ia.config.ativo;
    // "ON" and "OFF" read the same in every language.
    QLabel* texto = blocos_ia_local::rotulo(
        ativo ? u"ON"_s : u"OFF"_s, tema::Papel::pilula,
        ativo ? QColor::fromRgba(estado_visivel::kVerde) : c.naSuperficieVariante, true);
    texto->setObjectName(u"ia-local-interruptor-texto"_s);
    linha->addWidget(texto, 0, Qt::AlignVCenter);
    auto* chave = new Interruptor;
    chave->setObjectName(u"ia-local-ativar"_s);
    chave->setCorLigado(QColor::fromRgba(estado_visivel::kVerde));
    chave->setChecked(ativo);
    chave->setEnabled(!_ocupado);
    chave->setAccessibleName(idioma::t(u"Ativar IA local"_s));
    QPointer<IaLocalPage> eu(this);
    // `clicked` comes from a press and not from setChecked, so building the header never toggles
    // the service. alternar redraws at once and replaces this very switch while its click is still
    // being handled, so the old header must not be deleted on the spot.
    connect(chave, &QAbstractButton::clicked, this, [eu](bool ligar) {
        if (eu) assincrono::soltar(eu->alternar(ligar), u"[ia-local] interruptor: "_s);
    });
    linha->addWidget(chave, 0, Qt::AlignVCenter);
    return f;
}

QCoro::Task<> IaLocalPage::alternar(bool ligar) {
    QPointer<IaLocalPage> eu(this);
    // A reference of its own, because `_ia` is reached through the page and the page may be gone
    // when the coroutine resumes.
    IaLocal& ia = _ia;
    // Set before the redraw, so the new header comes with its switch disabled and a second press
    // cannot start another change.
    _ocupado = true;
    redesenhar();
    if (ligar) {
        bool falhou = false;
        try {
            co_await ia.ativar();
        } catch (const std::exception& e) {
            // The engine's state and error text tell the person; the header shows them.
            falhou = true;
            qDebug().noquote() << u"[ia-local] ligar: "_s + QString::fromUtf8(e.what());
        }
        // Returning without an exception is not enough: the notice waits for the engine to report
        // itself on, so a start that ended in another state is not announced as a success.
        if (eu && !falhou && ia.motor.estado() == EstadoDoMotor::ligado)
            eu->aviso(idioma::t(u"IA local ligada. Escolha \"Lumora Local\" no seletor de modelo."_s));
    } else {
        bool falhou = false;
        try {
            co_await ia.desativar();
        } catch (const std::exception& e) {
            falhou = true;
            qDebug().noquote() << u"[ia-local] desligar: "_s + QString::fromUtf8(e.what());
        }
        if (eu && !falhou) eu->aviso(idioma::t(u"IA local desligada. Nenhum processo ficou rodando."_s));
    }
    // From here on page members are touched, so a closed page ends the coroutine first.
    if (!eu) co_return;
    _ocupado = false;
    redesenhar();
}

QCoro::Task<> IaLocalPage::usarNoChat() {
    QPointer<IaLocalPage> eu(this);
    const QString id = QString::fromUtf16(IaLocal::kProvedor);
    // An absent `perfil` function counts as no profile. The functions called further down are not
    // tested, so a ChatDaIaLocal that finds a profile must also supply them.
    const std::optional<ProviderProfile> perfil = _chat.perfil ? _chat.perfil(id) : std::nullopt;
    if (!perfil) co_return;
    // The copy lives in this coroutine's frame and keeps the closures alive through the waits,
    // even if the page and its _chat are destroyed.
    const ChatDaIaLocal chat = _chat;
    // With no conversation open, this step is skipped and only the active provider changes.
    if (const std::optional<QString> conversa = chat.conversaAberta ? chat.conversaAberta() : std::nullopt) {
        co_await chat.trocarConversa(perfil->id, perfil->model);
        chat.dispensarAvisoDoMotor(*conversa);
    }
    co_await chat.ativarProvedor(id);
    if (eu) eu->aviso(idioma::t(u"Pronto: as próximas mensagens desta conversa vão para a IA local."_s));
}

// Has the same busy flag and two redraws as alternar but gives no notice: the state in the redrawn
// header is the answer.
QCoro::Task<> IaLocalPage::religar() {
    QPointer<IaLocalPage> eu(this);
    IaLocal& ia = _ia;
    _ocupado = true;
    redesenhar();
    try {
        co_await ia.ligarMotor();
    } catch (const std::exception& e) {
        // The engine keeps its own error state and text, which the page shows.
        qDebug().noquote() << u"[ia-local] religar: "_s + QString::fromUtf8(e.what());
    }
    if (!eu) co_return;
    _ocupado = false;
    redesenhar();
}

// Leaves _ocupado alone, so the periodic measurement never disables the switch.
QCoro::Task<> IaLocalPage::reanalisarHardware() {
    QPointer<IaLocalPage> eu(this);
    IaLocal& ia = _ia;
    bool falhou = false;
    try {
        co_await ia.analisar();
    } catch (const std::exception& e) {
        falhou = true;
        qDebug().noquote() << u"[ia-local] hardware: "_s + QString::fromUtf8(e.what());
    }
    if (!eu) co_return;
    // Written on success too, which clears the message of an earlier failure.
    _erroDoPainel = falhou ? idioma::t(u"Não foi possível atualizar o hardware."_s) : QString();
    _pedirRedesenho();
}

// The service is started before anything is asked of it. A failed analysis or catalogue is logged
// and the next step still runs; an exception from the start or the model scan is not caught here
// and ends the load.
QCoro::Task<> IaLocalPage::carregar() {
    QPointer<IaLocalPage> eu(this);
    IaLocal& ia = _ia;
    co_await ia.iniciar();
    if (!eu) co_return;
    bool falhou = false;
    try {
        // A profile already present is kept, so opening the page again does not repeat the
        // analysis.
        if (!ia.perfil) co_await ia.analisar();
    } catch (const std::exception& e) {
        falhou = true;
        qDebug().noquote() << u"[ia-local] hardware: "_s + QString::fromUtf8(e.what());
    }
    if (!eu) co_return;
    if (ia.catalogo.isEmpty()) {
        try {
            co_await ia.carregarCatalogo();
        } catch (const std::exception& e) {
            // The built-in catalogue stands in; the catalogue tab offers to try again.
            qDebug().noquote() << u"[ia-local] catálogo: "_s + QString::fromUtf8(e.what());
        }
        if (!eu) co_return;
    }
    co_await ia.atualizarModelosNoPc();
    if (!eu) co_return;
    // Takes in a speed the engine may have reported before this page was listening.
    _registrarAmostra();
    _erroDoPainel = falhou ? idioma::t(u"Não foi possível atualizar o hardware."_s) : QString();
    _pedirRedesenho();
}

void IaLocalPage::definirIntervaloDeAtualizacao(std::chrono::milliseconds intervalo) {
    // Starting a running timer again restarts its count with the new interval. On a page opened
    // without loading there is no timer and the call does nothing.
    if (_atualizacao) _atualizacao->start(intervalo);
}

void IaLocalPage::_atualizarPeriodicamente() {
    // A tick that falls during an analysis is skipped, not queued; the next one tries again.
    if (_ia.analisando) return;
    assincrono::soltar(reanalisarHardware(), u"[ia-local] página: "_s);
}

void IaLocalPage::aviso(const QString& texto) {
    // A notice for a page that is not on screen is dropped, not kept for later.
    if (!isVisible()) return;
    AvisoNoTopo::esconderAvisos();
    DescricaoDoAviso d = DescricaoDoAviso::deTexto(texto);
    d.persistente = false;
    AvisoNoTopo::avisarNoTopo(this, d);
}
