/*
 * Shows the user's work places as a filtered list with the detail of the chosen one, and reports
 * choices through callbacks supplied by the caller. The widget keeps only the state of the view:
 * tab, search, filters, order and selection. A change to that state leads to _reconstruir, which
 * restyles the controls, recounts the summary and lets _corpo replace the body. A wide widget has
 * list and detail side by side, a narrow one has one of them at a time, so a resize can rebuild as
 * well. The scroll position and the detail's state are carried from the old body to the new one.
 */
#include "ui/conexoes/conexoes_central.h"

#include "core/texto/idioma.h"
#include "ia_local/ponte/ponte_app.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/fluxo.h"
#include "ui/base/navegador.h"
#include "ui/base/tela_no_layout.h"
#include "ui/conexoes/conexoes_detalhe.h"
#include "ui/ia_local/ponte/ia_do_meu_pc_page.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace conexoes_central {

// Connected and connecting have fixed colours in all themes; the other states take theirs from the
// colours passed in.
QColor corDoEstado(EstadoDoLugar estado, const tema::Cores& cores) {
    switch (estado) {
    case EstadoDoLugar::conectado:
        return QColor::fromRgba(0xFF168455);
    case EstadoDoLugar::conectando:
        return QColor::fromRgba(0xFFB77612);
    case EstadoDoLugar::erro:
        return cores.erro;
    case EstadoDoLugar::desconectado:
    case EstadoDoLugar::desconhecido:
        return cores.naSuperficieVariante;
    }
    // Reached only with a value outside the enum. The switch has no default, so compilers can warn
    // when a new state is not handled.
    return cores.naSuperficieVariante;
}

// Gives the untranslated text; callers pass it through t() before showing it.
QString textoDoEstado(EstadoDoLugar estado) {
    switch (estado) {
    case EstadoDoLugar::conectado:
        return u"Conectado"_s;
    case EstadoDoLugar::conectando:
        return u"Conectando…"_s;
    case EstadoDoLugar::desconectado:
        return u"Desconectado"_s;
    case EstadoDoLugar::erro:
        return u"Erro"_s;
    case EstadoDoLugar::desconhecido:
        return u"Não verificado"_s;
    }
    return {};
}

// Rounds down to the largest whole unit: 59 s gives "<1m", 3599 s gives "59m" and 90000 s gives
// "1d". A moment later than agora makes the difference negative and also gives "<1m".
QString tempoParaTeste(const QDateTime& momento, const QDateTime& agora) {
    const qint64 s = momento.secsTo(agora);
    if (s < 60) return u"<1m"_s;
    if (s < 3600) return QString::number(s / 60) + u'm';
    if (s < 86400) return QString::number(s / 3600) + u'h';
    return QString::number(s / 86400) + u'd';
}

// The limit itself counts as wide: 900 is wide, 899 is not.
bool largo(int largura) {
    return largura >= 900;
}

// 43 percent of the width within bounds: 1000 gives 430, while 1200 would give 516 and is held at
// 480.
int larguraDaLista(int largura) {
    return std::clamp(int(largura * 0.43), 340, 480);
}

// Rows grow with the text size but do not shrink below the normal height. A scale of 1.5 gives 60
// when wide and 84 when narrow; a scale of 0.8 counts as 1.0 and gives 40 or 56.
int alturaDaLinha(bool largo) {
    const double escala = std::clamp(tema::atual().escalaTexto(), 1.0, 2.5);
    return int(std::lround((largo ? 40 : 56) * escala));
}

} // namespace conexoes_central

namespace {

// A row of the list: keeps whether the pointer is over it and reports taps and menus.
class LinhaDeLugar : public QFrame {
public:
    // Each of these may be left empty; the event handlers test them before calling.
    std::function<void()> aoTocar;
    std::function<void(QPoint)> aoMenu;
    std::function<void(bool)> aoPassar;

protected:
    void enterEvent(QEnterEvent*) override {
        if (aoPassar) aoPassar(true);
    }
    void leaveEvent(QEvent*) override {
        if (aoPassar) aoPassar(false);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Letting go outside the row cancels the tap. The callback comes last because selecting a
        // place rebuilds the body that holds this row.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && aoTocar) aoTocar();
    }
    void contextMenuEvent(QContextMenuEvent* e) override {
        if (aoMenu) aoMenu(e->globalPos());
    }
};

QToolButton* botaoDeFerramenta(const QString& icone, const QString& dica, const QString& nome) {
    auto* b = componentes::botaoDeIcone(icone, dica);
    b->setObjectName(nome);
    return b;
}

} // namespace

// Builds the header, tabs, search row and summary once. They stay for the widget's whole life and
// are only restyled later, while the body below them is replaced on each rebuild.
CentralDeLugares::CentralDeLugares(EntradasDaCentral entradas, QWidget* pai, tema::Avisos& avisos)
    : QWidget(pai), _e(std::move(entradas)) {
    setObjectName(u"central-de-lugares"_s);
    _coluna = new QVBoxLayout(this);
    // The body takes the whole width; the rows above it keep their margins. The screen never
    // asks its window to grow: every row wraps or cuts.
    _coluna->setContentsMargins(0, tema::espaco::m, 0, 0);
    _coluna->setSizeConstraint(QLayout::SetNoConstraint);
    const auto margens = [](QLayout* l) { l->setContentsMargins(tema::espaco::g, 0, tema::espaco::g, 0); };
    _coluna->setSpacing(tema::espaco::p);
    const tema::Cores& c = tema::atual().cores();

    // Header.
    auto* cabeca = new QHBoxLayout;
    cabeca->setSpacing(tema::espaco::p);
    _hub = componentes::iconeFixo(u"hub"_s, c.primaria, 22);
    cabeca->addWidget(_hub);
    auto* titulo = componentes::textoSimples(t(u"Seus lugares de trabalho"_s), tema::Papel::tituloDeLista,
                                             c.naSuperficie, true);
    titulo->setObjectName(u"central-titulo"_s);
    cabeca->addWidget(titulo, 1);
    _atualizar = botaoDeFerramenta(u"atualizar"_s, t(u"Atualizar"_s), u"central-atualizar"_s);
    connect(_atualizar, &QToolButton::clicked, this, [this] {
        // Checked here as well as through the button's enabled state, so a refresh under way is
        // not started twice.
        if (_e.aoAtualizar && !_e.atualizando) _e.aoAtualizar();
    });
    cabeca->addWidget(_atualizar);
    // The computers paired with this device for their local AI, on a page of their own.
    auto* iaDoMeuPc = botaoDeFerramenta(u"celular"_s, t(u"IA do meu PC"_s), u"central-ia-do-meu-pc"_s);
    connect(iaDoMeuPc, &QToolButton::clicked, this, [this] {
        // The two callbacks are copied into the page's factory, so a later definir cannot change
        // them before the page is made.
        tela_no_layout::abrirTela(
            this, u"iaDoMeuPc"_s, [ponte = _e.ponteCelular, logos = _e.logosDosModelos] { return new IaDoMeuPcPage(ponte(), logos()); },
            DestinoDoTrilho::conexoes, nullptr);
    });
    cabeca->addWidget(iaDoMeuPc);
    auto* adicionar = componentes::botao(t(u"Adicionar"_s), "preenchido");
    _adicionar = adicionar;
    adicionar->setObjectName(u"central-adicionar"_s);
    adicionar->setIcon(recursos::iconeDaInterface(u"adicionar"_s, c.naPrimaria));
    connect(adicionar, &QPushButton::clicked, this, [this, adicionar] {
        if (_e.aoAdicionar) _e.aoAdicionar(_aba, adicionar);
    });
    cabeca->addWidget(adicionar);
    margens(cabeca);
    _coluna->addLayout(cabeca);

    // Tabs.
    auto* faixaDeAbas = new QWidget;
    faixaDeAbas->setObjectName(u"central-abas"_s);
    auto* abas = new LayoutDeFluxo(tema::espaco::xs, tema::espaco::xs, Qt::AlignLeft, faixaDeAbas);
    abas->setContentsMargins(tema::espaco::g, 0, tema::espaco::g, 0);
    // The order must follow the values of AbaDeLugares, because _estilizarFiltros compares a
    // button's position with int(_aba) to find the current tab.
    const QList<std::pair<AbaDeLugares, QString>> nomes{{AbaDeLugares::projetos, u"Projetos"_s},
                                                        {AbaDeLugares::pastas, u"Pastas"_s},
                                                        {AbaDeLugares::ssh, u"SSH"_s},
                                                        {AbaDeLugares::compartilhadas, u"Compartilhadas"_s},
                                                        {AbaDeLugares::todas, u"Todas"_s}};
    for (const auto& [aba, nome] : nomes) {
        auto* b = componentes::botao(t(nome));
        b->setObjectName(u"central-aba-"_s + QString::number(int(aba)));
        b->setCheckable(true);
        connect(b, &QPushButton::clicked, this, [this, aba] { escolherAba(aba); });
        abas->addWidget(b);
        _abas << b;
    }
    _coluna->addWidget(faixaDeAbas);

    // Search and filters.
    auto* busca = new QHBoxLayout;
    busca->setSpacing(tema::espaco::xs);
    _campoDeBusca = new QLineEdit;
    _campoDeBusca->setObjectName(u"central-busca"_s);
    _campoDeBusca->setPlaceholderText(t(u"Buscar nome, host ou caminho"_s));
    _campoDeBusca->setClearButtonEnabled(true);
    // Typing and definirBusca both arrive here, so _busca follows the field and there is one place
    // that rebuilds for a search.
    connect(_campoDeBusca, &QLineEdit::textChanged, this, [this](const QString& texto) {
        _busca = texto;
        _reconstruir();
    });
    busca->addWidget(_campoDeBusca, 1);
    _filtroEstado = botaoDeFerramenta(u"radar"_s, t(u"Filtrar status"_s), u"central-filtro-estado"_s);
    connect(_filtroEstado, &QToolButton::clicked, this, [this] {
        // The menu lives on the stack: exec() returns once it has closed, and its actions go away
        // with it.
        QMenu menu(this);
        menu.setStyleSheet(tema::atual().estiloDeMenu());
        for (EstadoDoLugar e :
             {EstadoDoLugar::conectado, EstadoDoLugar::conectando, EstadoDoLugar::desconectado,
              EstadoDoLugar::erro, EstadoDoLugar::desconhecido}) {
            QAction* a = menu.addAction(t(conexoes_central::textoDoEstado(e)));
            a->setCheckable(true);
            // Ticks the filter in use. Choosing the ticked entry again sets the same filter;
            // limparFiltros is what takes it off.
            a->setChecked(_estado == e);
            connect(a, &QAction::triggered, this, [this, e] { filtrarEstado(e); });
        }
        menu.exec(_filtroEstado->mapToGlobal(QPoint(0, _filtroEstado->height())));
    });
    busca->addWidget(_filtroEstado);
    _filtroTipo = botaoDeFerramenta(u"organizar"_s, t(u"Filtrar tipo"_s), u"central-filtro-tipo"_s);
    connect(_filtroTipo, &QToolButton::clicked, this, [this] {
        // Works like the state menu above, and the two filters add up: a place has to pass both to
        // be listed.
        QMenu menu(this);
        menu.setStyleSheet(tema::atual().estiloDeMenu());
        for (TipoDeLugar k :
             {TipoDeLugar::projeto, TipoDeLugar::pasta, TipoDeLugar::ssh, TipoDeLugar::compartilhada}) {
            QAction* a = menu.addAction(t(lugares_trabalho::rotuloDoTipo(k)));
            a->setCheckable(true);
            a->setChecked(_tipo == k);
            connect(a, &QAction::triggered, this, [this, k] { filtrarTipo(k); });
        }
        menu.exec(_filtroTipo->mapToGlobal(QPoint(0, _filtroTipo->height())));
    });
    busca->addWidget(_filtroTipo);
    // Made without a tooltip, since _estilizarFiltros sets both tooltip and icon to match the
    // current order.
    _ordem = botaoDeFerramenta(u"relogio"_s, QString(), u"central-ordem"_s);
    connect(_ordem, &QToolButton::clicked, this, &CentralDeLugares::alternarOrdem);
    busca->addWidget(_ordem);
    margens(busca);
    _coluna->addLayout(busca);

    // Summary line.
    auto* resumo = new QHBoxLayout;
    _resumo = componentes::rotulo(QString(), "secundario");
    _resumo->setObjectName(u"central-resumo"_s);
    _resumo->setWordWrap(false);
    resumo->addWidget(_resumo);
    _limpar = componentes::botao(t(u"Limpar filtros"_s));
    _limpar->setObjectName(u"central-limpar"_s);
    connect(_limpar, &QPushButton::clicked, this, &CentralDeLugares::limparFiltros);
    resumo->addWidget(_limpar);
    resumo->addStretch();
    margens(resumo);
    _coluna->addLayout(resumo);
    _coluna->addWidget(componentes::divisor());

    // These icons are painted in a theme colour, so they have to be drawn again when the theme
    // changes. The filter icons and the body get their new colours through _reconstruir.
    connect(&avisos, &tema::Avisos::mudou, this, [this] {
        const tema::Cores& cores = tema::atual().cores();
        _hub->setPixmap(recursos::iconeDaInterface(u"hub"_s, cores.primaria).pixmap(22, 22));
        _adicionar->setIcon(recursos::iconeDaInterface(u"adicionar"_s, cores.naPrimaria));
        _reconstruir();
    });
    _areaDoCorpo = new QVBoxLayout;
    _areaDoCorpo->setContentsMargins(0, 0, 0, 0);
    _coluna->addLayout(_areaDoCorpo, 1);
    // Has to come after _areaDoCorpo and all the controls exist, as the rebuild writes to them.
    _reconstruir();
}

QString CentralDeLugares::t(const QString& s) const {
    // A translator supplied by the caller wins over the application's own.
    return _e.t ? _e.t(s) : idioma::t(s);
}

// Replaces the places and the callbacks together. Tab, search, filters and selection stay, and a
// selected place that is no longer listed falls back as described in selecionado().
void CentralDeLugares::definir(EntradasDaCentral entradas) {
    _e = std::move(entradas);
    _reconstruir();
}

// The selection belonged to the previous tab's list and is dropped; search and filters stay in
// force.
void CentralDeLugares::escolherAba(AbaDeLugares aba) {
    _aba = aba;
    _selecionadoId.reset();
    _detalheAberto = false;
    _reconstruir();
}

// Setting the text the field already holds sends no signal, so nothing is rebuilt in that case.
void CentralDeLugares::definirBusca(const QString& texto) {
    _campoDeBusca->setText(texto); // textChanged rebuilds
}

void CentralDeLugares::filtrarEstado(std::optional<EstadoDoLugar> estado) {
    _estado = estado;
    _reconstruir();
}

void CentralDeLugares::filtrarTipo(std::optional<TipoDeLugar> tipo) {
    _tipo = tipo;
    _reconstruir();
}

void CentralDeLugares::alternarOrdem() {
    _porAtividade = !_porAtividade;
    _reconstruir();
}

void CentralDeLugares::limparFiltros() {
    _estado.reset();
    _tipo.reset();
    // With the field's signals blocked, clearing it does not set off a rebuild of its own. That is
    // why _busca is cleared by hand and the rebuild below runs just once.
    const QSignalBlocker bloqueio(_campoDeBusca);
    _campoDeBusca->clear();
    _busca.clear();
    _reconstruir();
}

void CentralDeLugares::selecionar(const QString& id) {
    _selecionadoId = id;
    _detalheAberto = true;
    // Taken as a copy before the rebuild. If the id is not in the current list, selecionado()
    // answers with the first place, and the comparison below keeps that other place from being
    // reported as chosen.
    const std::optional<LugarDeTrabalho> l = selecionado();
    _reconstruir();
    if (l && l->id == id && _e.aoSelecionar) _e.aoSelecionar(*l);
}

// The selection itself is kept, so widening the window afterwards shows the same place's detail.
void CentralDeLugares::voltarALista() {
    _detalheAberto = false;
    _reconstruir();
}

bool CentralDeLugares::filtrosAtivos() const {
    return !_busca.isEmpty() || _estado || _tipo;
}

// Filters afresh on each call and keeps no cache, so the answer always fits the current tab,
// search and filters.
QList<LugarDeTrabalho> CentralDeLugares::mostrados() const {
    return lugares_trabalho::filtrarLugares(_e.lugares, _aba, _busca, _estado, _porAtividade, _tipo);
}

// Falls back to the first listed place when nothing is selected or the selected one is filtered
// out. _selecionadoId is not changed by that, so the earlier choice returns when the filter goes.
std::optional<LugarDeTrabalho> CentralDeLugares::selecionado() const {
    const QList<LugarDeTrabalho> ls = mostrados();
    if (ls.isEmpty()) return std::nullopt;
    if (_selecionadoId)
        for (const LugarDeTrabalho& l : ls)
            if (l.id == *_selecionadoId) return l;
    return ls.first();
}

// The order here is the order in the menu. A connected SSH place gets disconnect, edit, rename,
// duplicate, new conversation and remove; a folder gets only the new conversation. While SSH is
// connecting, neither connect nor disconnect is offered.
QList<AcaoDoLugar> CentralDeLugares::acoesDoMenu(const LugarDeTrabalho& l) {
    QList<AcaoDoLugar> r;
    const bool ssh = l.tipo == TipoDeLugar::ssh;
    if (ssh && l.estado != EstadoDoLugar::conectando)
        r << (l.estado == EstadoDoLugar::conectado ? AcaoDoLugar::desconectar : AcaoDoLugar::conectar);
    if (ssh) r << AcaoDoLugar::editar << AcaoDoLugar::renomear << AcaoDoLugar::duplicar;
    r << AcaoDoLugar::conversa;
    // A project of another device counts as shared; only SSH and this device's projects leave the list.
    if (ssh || l.tipo == TipoDeLugar::projeto) r << AcaoDoLugar::remover;
    return r;
}

QString CentralDeLugares::textoDaAcao(AcaoDoLugar acao) {
    switch (acao) {
    case AcaoDoLugar::conectar:
        return u"Conectar"_s;
    case AcaoDoLugar::desconectar:
        return u"Desconectar"_s;
    case AcaoDoLugar::conversa:
        return u"Nova conversa"_s;
    case AcaoDoLugar::editar:
        return u"Editar conexão"_s;
    case AcaoDoLugar::renomear:
        return u"Renomear esta conexão"_s;
    case AcaoDoLugar::duplicar:
        return u"Duplicar conexão"_s;
    case AcaoDoLugar::remover:
        return u"Remover da lista"_s;
    }
    return {};
}

void CentralDeLugares::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    // Crossing the 900 limit changes the layout, and when wide any new width changes the list's
    // fixed width and where its texts are cut. A narrow widget that stays narrow, or a change of
    // height alone, needs no rebuild.
    if (conexoes_central::largo(width()) != _largo || (_largo && width() != _larguraConstruida))
        _reconstruir();
}

// Brings the controls above the body in line with the state: a filter in use has its icon in the
// primary colour, and the current tab is checked and tinted.
void CentralDeLugares::_estilizarFiltros() {
    const tema::Cores& c = tema::atual().cores();
    _filtroEstado->setIcon(
        recursos::iconeDaInterface(u"radar"_s, _estado ? c.primaria : c.naSuperficieVariante));
    _filtroTipo->setIcon(
        recursos::iconeDaInterface(u"organizar"_s, _tipo ? c.primaria : c.naSuperficieVariante));
    _ordem->setToolTip(t(_porAtividade ? u"Mais recentes primeiro"_s : u"Ordem alfabética"_s));
    _ordem->setIcon(
        recursos::iconeDaInterface(_porAtividade ? u"relogio"_s : u"lista"_s, c.naSuperficieVariante));
    for (qsizetype i = 0; i < _abas.size(); ++i) {
        const bool atual = int(i) == int(_aba);
        // Set for each tab on every pass, because clicking a checkable button toggles it by
        // itself: a click on the current tab would otherwise leave it unchecked.
        _abas[i]->setChecked(atual);
        _abas[i]->setStyleSheet(
            atual
                ? u"QPushButton { color: %1; background: %2; border-radius: 10px; padding: 4px 12px; }"_s.arg(
                      tema::css(c.primaria), tema::css(componentes::comAlfa(c.primaria, 0.12)))
                : u"QPushButton { padding: 4px 12px; }"_s);
    }
    _atualizar->setEnabled(!_e.atualizando);
}

void CentralDeLugares::_reconstruir() {
    // Set before anything else, as _corpo and _linha read _largo, and resizeEvent compares the
    // next width with _larguraConstruida.
    _largo = conexoes_central::largo(width());
    _larguraConstruida = width();
    _estilizarFiltros();
    const QList<LugarDeTrabalho> ls = mostrados();
    // Both numbers in the summary count the places left after filtering, not all the places known.
    int conectados = 0;
    for (const LugarDeTrabalho& l : ls)
        if (l.estado == EstadoDoLugar::conectado) ++conectados;
    _resumo->setText(QString::number(ls.size()) + u' ' + t(u"lugares"_s) + u" · "_s +
                     QString::number(conectados) + u' ' + t(u"conectados"_s));
    _limpar->setVisible(filtrosAtivos());
    _corpo();
}

// Replaces the body in a fixed order: note what must survive, detach the old body, build the new
// one, put it in place, and only then let go of the old one.
void CentralDeLugares::_corpo() {
    // What a rebuild keeps: the list's scroll position and the shown place's detail state.
    QPointer<DetalheDoLugar> detalheAnterior =
        _corpoAtual ? _corpoAtual->findChild<DetalheDoLugar*>() : nullptr;
    int rolagemAnterior = 0;
    if (auto* r = _corpoAtual ? _corpoAtual->findChild<QScrollArea*>(u"central-lista"_s) : nullptr)
        rolagemAnterior = r->verticalScrollBar()->value();
    // Owns the detached body until the new one is ready, because detalheAnterior points into it
    // and continuarDe still reads from it.
    std::unique_ptr<QWidget> velho;
    if (_corpoAtual) {
        _areaDoCorpo->removeWidget(_corpoAtual);
        _corpoAtual->hide();
        _corpoAtual->setParent(nullptr);
        velho.reset(_corpoAtual);
        _corpoAtual = nullptr;
    }
    // Freed once the event that may be running inside it (a pressed button) has returned.
    const auto soltarVelho = [&velho] {
        if (velho) componentes::tirarDaTela(velho.release());
    };
    const QList<LugarDeTrabalho> ls = mostrados();
    auto* corpo = new QWidget;
    corpo->setObjectName(u"central-corpo"_s);
    // With no places there is no list to scroll and no detail to continue, so the old body can go
    // at once.
    if (ls.isEmpty()) {
        auto* v = new QVBoxLayout(corpo);
        v->addWidget(_vazio());
        _areaDoCorpo->addWidget(corpo);
        _corpoAtual = corpo;
        soltarVelho();
        return;
    }
    const std::optional<LugarDeTrabalho> sel = selecionado();
    // A wide body has room for the detail of whatever selecionado() gives; a narrow one shows it
    // only after a place was opened.
    const bool mostrarDetalhe = sel && (_largo || _detalheAberto);
    const auto lista = [&](bool destacar) {
        auto* rolagem = new QScrollArea;
        rolagem->setObjectName(u"central-lista"_s);
        rolagem->setFrameShape(QFrame::NoFrame);
        rolagem->setWidgetResizable(true);
        rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* dentro = new QWidget;
        auto* v = new QVBoxLayout(dentro);
        v->setContentsMargins(0, tema::espaco::xs, 0, tema::espaco::xs);
        v->setSpacing(0);
        for (const LugarDeTrabalho& l : ls)
            v->addWidget(_linha(l, destacar && sel && l.id == sel->id));
        // The stretch takes the spare height, so a short list keeps its rows together at the top.
        v->addStretch();
        rolagem->setWidget(dentro);
        return rolagem;
    };
    const auto detalhe = [&]() -> QWidget* {
        QWidget* d = _e.detalheDe ? _e.detalheDe(*sel) : nullptr;
        // The state is carried over only when both the old and the new detail are of this type;
        // the cast gives null for a null or different widget.
        if (auto* novo = qobject_cast<DetalheDoLugar*>(d); novo && detalheAnterior)
            novo->continuarDe(*detalheAnterior);
        // A caller that supplies no detail gets an empty widget, so the layout has something to
        // place.
        if (!d) d = new QWidget;
        // A name the detail already has is respected, and only an unnamed one is given this one.
        if (d->objectName().isEmpty()) d->setObjectName(u"central-detalhe"_s);
        return d;
    };
    auto* h = new QHBoxLayout(corpo);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    if (_largo) {
        // Only the wide list highlights the selected row, since its detail stands beside it; the
        // narrow call passes false.
        QWidget* l = lista(true);
        l->setFixedWidth(conexoes_central::larguraDaLista(width()));
        h->addWidget(l);
        auto* barra = new QWidget;
        barra->setObjectName(u"central-divisor"_s);
        barra->setFixedWidth(1);
        barra->setAttribute(Qt::WA_StyledBackground);
        barra->setStyleSheet(u"background: %1;"_s.arg(tema::css(tema::atual().cores().divisor)));
        h->addWidget(barra);
        h->addWidget(detalhe(), 1);
    } else if (mostrarDetalhe) {
        auto* v = new QVBoxLayout;
        v->setContentsMargins(0, 0, 0, 0);
        auto* voltar = componentes::botao(t(u"Voltar à lista"_s));
        voltar->setObjectName(u"central-voltar"_s);
        voltar->setIcon(recursos::iconeDaInterface(u"voltar"_s, tema::atual().cores().primaria));
        connect(voltar, &QPushButton::clicked, this, &CentralDeLugares::voltarALista);
        v->addWidget(voltar, 0, Qt::AlignLeft);
        v->addWidget(detalhe(), 1);
        h->addLayout(v, 1);
    } else {
        h->addWidget(lista(false), 1);
    }
    _areaDoCorpo->addWidget(corpo);
    _corpoAtual = corpo;
    soltarVelho();
    // The list is looked up by name because the narrow detail view has none, in which case there
    // is nothing to restore.
    if (auto* r = corpo->findChild<QScrollArea*>(u"central-lista"_s); r && rolagemAnterior > 0) {
        QPointer<QScrollArea> alvo = r;
        // Once laid out, so the range holds the rows again.
        QTimer::singleShot(0, r, [alvo, rolagemAnterior] {
            if (alvo) alvo->verticalScrollBar()->setValue(rolagemAnterior);
        });
    }
}

// Serves two cases: with filters on it says that nothing matches and offers no button, otherwise
// it invites the user to add a place that suits the tab.
QWidget* CentralDeLugares::_vazio() {
    const tema::Cores& c = tema::atual().cores();
    auto* w = new QWidget;
    w->setObjectName(u"central-vazio"_s);
    auto* v = new QVBoxLayout(w);
    v->addStretch();
    // The server icon stays for the SSH tab and for the one that lists all kinds; the button's
    // text further down has the same default.
    QString icone = u"servidor"_s;
    if (_aba == AbaDeLugares::projetos)
        icone = u"blocos"_s;
    else if (_aba == AbaDeLugares::pastas)
        icone = u"pastaNova"_s;
    else if (_aba == AbaDeLugares::compartilhadas)
        icone = u"celular"_s;
    auto* figura = new QWidget;
    // The two icons overlap, so they are placed by hand instead of by a layout. The large one
    // spans 4 to 60 in height and the badge 42 to 62 both ways, which fits in the 64 px box.
    figura->setFixedSize(64, 64);
    auto* grande = componentes::iconeFixo(icone, c.primaria, 56);
    grande->setParent(figura);
    grande->move(0, 4);
    auto* selo = componentes::iconeFixo(u"adicionar"_s, c.naPrimaria, 20);
    selo->setParent(figura);
    selo->setStyleSheet(u"background: %1; border-radius: 10px;"_s.arg(tema::css(c.primaria)));
    selo->move(42, 42);
    v->addWidget(figura, 0, Qt::AlignHCenter);
    const bool filtrado = filtrosAtivos();
    auto* titulo = componentes::textoSimples(
        t(filtrado ? u"Nenhum lugar corresponde aos filtros."_s : u"Seu próximo lugar começa aqui."_s),
        tema::Papel::tituloDeLista, c.naSuperficie, true);
    titulo->setObjectName(u"central-vazio-titulo"_s);
    titulo->setAlignment(Qt::AlignHCenter);
    v->addWidget(titulo);
    auto* texto = componentes::rotulo(
        t(u"Reúna projetos, pastas e servidores e acompanhe cada conexão neste espaço."_s), "secundario");
    texto->setWordWrap(true);
    texto->setAlignment(Qt::AlignHCenter);
    v->addWidget(texto);
    if (!filtrado) {
        QString rotulo = u"Adicionar servidor SSH"_s;
        if (_aba == AbaDeLugares::projetos)
            rotulo = u"Criar projeto"_s;
        else if (_aba == AbaDeLugares::pastas)
            rotulo = u"Abrir pasta"_s;
        else if (_aba == AbaDeLugares::compartilhadas)
            rotulo = u"Conectar a um PC compartilhado"_s;
        auto* b = componentes::botao(t(rotulo), "preenchido");
        b->setObjectName(u"central-vazio-adicionar"_s);
        connect(b, &QPushButton::clicked, this, [this, b] {
            if (_e.aoAdicionar) _e.aoAdicionar(_aba, b);
        });
        v->addWidget(b, 0, Qt::AlignHCenter);
    }
    v->addStretch();
    return w;
}

// Builds one row. Its callbacks capture the place by value, because the row outlives the list of
// places it was built from.
QWidget* CentralDeLugares::_linha(const LugarDeTrabalho& l, bool selecionado) {
    const tema::Cores& c = tema::atual().cores();
    auto* linha = new LinhaDeLugar;
    linha->setObjectName(u"lugar:"_s + l.id);
    linha->setFixedHeight(conexoes_central::alturaDaLinha(_largo));
    if (selecionado) {
        // The highlight goes on the palette: an object name with ":" does not select in a style sheet.
        linha->setAutoFillBackground(true);
        QPalette p = linha->palette();
        p.setColor(QPalette::Window, c.foco);
        linha->setPalette(p);
    }
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(tema::espaco::p, 0, tema::espaco::xs, 0);
    h->setSpacing(tema::espaco::p);
    h->addWidget(componentes::iconeFixo(conexoes_detalhe::iconeDoTipo(l.tipo), c.naSuperficieVariante, 20));
    auto* textos = new QVBoxLayout;
    textos->setSpacing(0);
    auto* titulo = componentes::textoSimples(l.titulo, tema::Papel::tituloDeLista, c.naSuperficie, true);
    titulo->setObjectName(u"titulo"_s);
    titulo->setMinimumWidth(0);
    // With this policy a long title does not ask for its full width. The row can then shrink with
    // the list, and the text is cut instead.
    titulo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* sub = componentes::textoSimples(l.subtitulo, tema::Papel::subtituloDeLista, c.naSuperficieVariante);
    sub->setObjectName(u"subtitulo"_s);
    sub->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    textos->addWidget(titulo);
    textos->addWidget(sub);
    h->addLayout(textos, 1);
    // Cut with an ellipsis once laid out.
    const auto cortar = [](QLabel* r, const QString& texto) {
        // At least 40 px are assumed, so a label that is still very narrow does not lose its whole
        // text.
        r->setText(r->fontMetrics().elidedText(texto, Qt::ElideRight, std::max(40, r->width())));
    };
    // The title is the timer's context: if the row is freed before the event loop gets here, the
    // cut does not run. The subtitle belongs to the same row and goes with it.
    QTimer::singleShot(0, titulo, [titulo, sub, cortar, l] {
        cortar(titulo, l.titulo);
        cortar(sub, l.subtitulo);
    });
    auto* ponto = new QLabel;
    ponto->setObjectName(u"estado"_s);
    ponto->setFixedSize(10, 10);
    ponto->setStyleSheet(
        u"background: %1; border-radius: 5px;"_s.arg(tema::css(conexoes_central::corDoEstado(l.estado, c))));
    QString dica = t(conexoes_central::textoDoEstado(l.estado));
    // Set before the age is added to the text, so the accessible name holds the state alone while
    // the tooltip holds both.
    ponto->setAccessibleName(dica);
    if (l.desde) dica += u" · "_s + conexoes_central::tempoParaTeste(*l.desde);
    ponto->setToolTip(dica);
    h->addWidget(ponto);

    // Age and counts, or the quick buttons while the pointer is over the row (wide layout).
    auto* info = new QWidget;
    info->setObjectName(u"info"_s);
    auto* hi = new QHBoxLayout(info);
    hi->setContentsMargins(0, 0, 0, 0);
    hi->setSpacing(tema::espaco::p);
    if (l.desde) hi->addWidget(componentes::rotulo(conexoes_central::tempoParaTeste(*l.desde), "legenda"));
    auto* contas =
        componentes::rotulo(QString::number(l.conversas) + u'/' + QString::number(l.tarefas), "legenda");
    contas->setObjectName(u"contas"_s);
    contas->setToolTip(t(u"Conversas / tarefas longas"_s));
    hi->addWidget(contas);
    h->addWidget(info);
    auto* rapidos = new QWidget;
    rapidos->setObjectName(u"rapidos"_s);
    auto* hr = new QHBoxLayout(rapidos);
    hr->setContentsMargins(0, 0, 0, 0);
    hr->setSpacing(tema::espaco::xs);
    const bool conectando = l.estado == EstadoDoLugar::conectando;
    const auto rapido = [&](AcaoDoLugar acao, const QString& icone) {
        auto* b = componentes::botaoDeIcone(icone, t(textoDaAcao(acao)));
        b->setObjectName(u"rapido-"_s + QString::number(int(acao)));
        // While the place is connecting none of its quick buttons can be pressed, not even the one
        // for a new conversation.
        b->setEnabled(!conectando);
        connect(b, &QToolButton::clicked, this, [this, l, acao, b] {
            if (_e.aoAgir) _e.aoAgir(l, acao, b);
        });
        hr->addWidget(b);
    };
    // Only SSH places can be connected or disconnected, so other kinds get just the conversation
    // button.
    if (l.tipo == TipoDeLugar::ssh) {
        const bool ligado = l.estado == EstadoDoLugar::conectado;
        rapido(ligado ? AcaoDoLugar::desconectar : AcaoDoLugar::conectar, ligado ? u"cancelar"_s : u"link"_s);
    }
    rapido(AcaoDoLugar::conversa, u"conversa"_s);
    // Hidden at first; the enter event brings the buttons up in place of the age and counts.
    rapidos->hide();
    h->addWidget(rapidos);
    auto* mais = componentes::botaoDeIcone(u"pontos"_s, t(u"Mais"_s));
    mais->setObjectName(u"mais"_s);
    connect(mais, &QToolButton::clicked, this, [this, l, mais] { _menu(l, mais, std::nullopt); });
    h->addWidget(mais);

    const QString id = l.id;
    linha->aoTocar = [this, id] { selecionar(id); };
    linha->aoMenu = [this, l, linha](QPoint global) { _menu(l, linha, global); };
    // A copy will do, because crossing the width limit rebuilds all the rows with the new value.
    const bool largo = _largo;
    linha->aoPassar = [info, rapidos, largo](bool dentro) {
        // Exactly one of the two is visible at a time. In the narrow layout that is always the age
        // and counts, whose actions are then reached through the menu.
        info->setVisible(!(dentro && largo));
        rapidos->setVisible(dentro && largo);
    };
    return linha;
}

// Opens at the given point for a right click, or below the anchor when there is none, as for the
// button with the dots.
void CentralDeLugares::_menu(const LugarDeTrabalho& l, QWidget* ancora, std::optional<QPoint> ponto) {
    // exec() keeps handling events while the menu is open, so a rebuild may free the row in the
    // meantime, together with the copy of the place that l refers to. After it returns, l is used
    // only if the anchor is still there.
    QPointer<QWidget> alvo = ancora;
    QMenu menu(this);
    menu.setObjectName(u"menu-do-lugar"_s);
    // The centre's own sheet outranks the application's menu rules: the theme's go on the menu.
    menu.setStyleSheet(tema::atual().estiloDeMenu());
    for (AcaoDoLugar a : acoesDoMenu(l)) {
        QAction* acao = menu.addAction(t(textoDaAcao(a)));
        // The action travels as a number in the entry and is turned back into AcaoDoLugar once one
        // is chosen.
        acao->setData(int(a));
    }
    QAction* escolhida = menu.exec(ponto ? *ponto : ancora->mapToGlobal(QPoint(0, ancora->height())));
    if (!escolhida || !alvo || !_e.aoAgir) return;
    _e.aoAgir(l, AcaoDoLugar(escolhida->data().toInt()), alvo);
}
