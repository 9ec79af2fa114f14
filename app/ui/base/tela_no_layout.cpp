/*
 * Keeps at most one screen open beside the rail and shows it in an area of its own. An opening
 * replaces the stored screen, raises a generation number and signals the stage, which builds an
 * area whose navigator is then registered with the shared state. Leaving the screen's page, or
 * going back with no navigator registered, closes it and the stage returns to its usual content.
 * The generation lets delayed work tell whether the screen it was meant for has been replaced.
 */
#include "ui/base/tela_no_layout.h"

#include "novidades/tela.h"
#include "ui/base/navegador.h"

#include <QCoreApplication>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

std::optional<DestinoDoTrilho> destinoDoTrilhoDeTexto(const QString& texto) {
    static const QList<std::pair<QString, DestinoDoTrilho>> tabela{
        {u"inicio"_qs, DestinoDoTrilho::inicio},     {u"mensagens"_qs, DestinoDoTrilho::mensagens},
        {u"tarefas"_qs, DestinoDoTrilho::tarefas},   {u"biblioteca"_qs, DestinoDoTrilho::biblioteca},
        {u"iaLocal"_qs, DestinoDoTrilho::iaLocal},   {u"personalizar"_qs, DestinoDoTrilho::personalizar},
        {u"conexoes"_qs, DestinoDoTrilho::conexoes}, {u"ajustes"_qs, DestinoDoTrilho::ajustes},
    };
    // The match is exact and case-sensitive: "iaLocal" is found, "ialocal" and an empty text are
    // not.
    for (const auto& [nome, destino] : tabela)
        if (nome == texto) return destino;
    return std::nullopt;
}

Navegador* TelasNoLayout::navegador() const {
    return _navegador;
}

void TelasNoLayout::definirNavegador(Navegador* n) {
    _navegador = n;
}

std::optional<DestinoDoTrilho> TelasNoLayout::destinoDestacado() const {
    if (!_atual) return DestinoDoTrilho::inicio;
    // A screen opened without a destination answers none, not inicio, so no rail entry is claimed
    // for it.
    return _atual->destino;
}

void TelasNoLayout::abrir(TelaNoLayout tela) {
    _atual = std::move(tela);
    // Raised even when the same id is opened again, so the stage builds a fresh area for it.
    ++_geracao;
    Q_EMIT mudou();
}

void TelasNoLayout::fechar() {
    if (!_atual) return;
    _atual.reset();
    _navegador = nullptr;
    Q_EMIT mudou();
}

bool TelasNoLayout::voltar() {
    if (!_atual) return false;
    if (_navegador) {
        // The nested navigator decides: its pop of the screen's own page closes the screen.
        _navegador->voltar();
    } else {
        fechar();
    }
    return true;
}

// ----- the area -----

AreaDaTelaNoLayout::AreaDaTelaNoLayout(const TelaNoLayout& tela, QWidget* pai, TelasNoLayout& telas)
    : QWidget(pai), _telas(telas), _geracao(telas.geracao()) {
    setObjectName(u"area-tela-"_qs + QString::number(_geracao));
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    _navegador = new Navegador(this, false);
    coluna->addWidget(_navegador);
    auto* fundo = new QWidget;
    fundo->setObjectName(u"/fundo-da-area"_qs);
    _navegador->definirInicio(fundo);
    QWidget* conteudo = tela.construtor ? tela.construtor() : new QWidget;
    conteudo->setObjectName(u"tela-no-layout-"_qs + tela.id);
    auto* rota = new QWidget;
    rota->setObjectName(u"/tela/"_qs + tela.id);
    auto* caixa = new QVBoxLayout(rota);
    caixa->setContentsMargins(0, 0, 0, 0);
    caixa->addWidget(conteudo);
    _navegador->empurrar(rota);
    _telas.definirNavegador(_navegador);
    const int geracao = _geracao;
    QPointer<Navegador> nav = _navegador;
    // Connected after both pages are in place: with the base alone the count is 1, which this
    // handler takes as the screen having been left.
    connect(_navegador, &Navegador::mudou, this, [nav, geracao, telas = &_telas] {
        if (!nav || nav->count() != 1) return;
        // The screen's own page was left: close after this event, unless a newer
        // opening replaced this area meanwhile.
        QTimer::singleShot(0, qApp, [geracao, telas] {
            if (telas->geracao() == geracao) telas->fechar();
        });
    });
}

AreaDaTelaNoLayout::~AreaDaTelaNoLayout() {
    // The stage deletes a replaced area later, when the new one has already registered its
    // navigator; clearing without this check would drop the newer one.
    if (_telas.navegador() == _navegador) _telas.definirNavegador(nullptr);
}

// ----- the host -----

PalcoDasTelas::PalcoDasTelas(QWidget* conteudo, QWidget* pai, TelasNoLayout& telas)
    : QWidget(pai), _telas(telas), _conteudo(conteudo) {
    setObjectName(u"palco-das-telas"_qs);
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    _pilha = new QStackedWidget(this);
    coluna->addWidget(_pilha);
    _pilha->addWidget(conteudo);
    connect(&_telas, &TelasNoLayout::mudou, this, &PalcoDasTelas::_aoMudar);
    _aoMudar();
}

PalcoDasTelas::~PalcoDasTelas() {
    // From here on screens open as ordinary pages.
    _telas.definirHospeda(false);
}

void PalcoDasTelas::_aoMudar() {
    const auto& atual = _telas.atual();
    if (!atual) {
        if (_area) {
            _pilha->removeWidget(_area);
            _area->deleteLater();
        }
        if (_conteudo) _pilha->setCurrentWidget(_conteudo);
        _geracaoMostrada = -1;
        return;
    }
    const int geracao = _telas.geracao();
    if (geracao == _geracaoMostrada) return;
    _geracaoMostrada = geracao;
    if (_area) {
        _pilha->removeWidget(_area);
        // Deleted later because the opening may come from a widget inside this area, whose code is
        // still running.
        _area->deleteLater();
    }
    _area = new AreaDaTelaNoLayout(*atual, nullptr, _telas);
    _pilha->addWidget(_area);
    _pilha->setCurrentWidget(_area);
}

void PalcoDasTelas::_avaliarHospedagem() {
    const bool hospeda = isVisible() && Tela::ehLargo(this);
    TelasNoLayout& telas = _telas;
    const bool antes = telas.hospeda();
    telas.definirHospeda(hospeda);
    if (antes && !hospeda && telas.atual()) {
        // The window turned narrow: the screen goes on as a full page.
        const TelaNoLayout tela = *telas.atual();
        QPointer<PalcoDasTelas> eu = this;
        // Works on a copy, since closing clears the stored screen, and builds the widget anew, so
        // the page starts without what the old one held.
        QTimer::singleShot(0, this, [eu, tela] {
            if (!eu) return;
            eu->_telas.fechar();
            Navegador* nav = Navegador::atual();
            if (nav && tela.construtor) nav->empurrar(tela.construtor());
        });
    }
}

void PalcoDasTelas::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    _avaliarHospedagem();
}

void PalcoDasTelas::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    _avaliarHospedagem();
}

namespace tela_no_layout {

namespace {
Navegador* maisExterno(QWidget* contexto) {
    Navegador* achado = nullptr;
    // Does not stop at the first match: from inside an area this passes the nested navigator and
    // ends at the outermost one, whose pages may cover the layout.
    for (QWidget* w = contexto; w; w = w->parentWidget())
        if (auto* n = qobject_cast<Navegador*>(w)) achado = n;
    return achado;
}
} // namespace

void abrirTela(QWidget* contexto, const QString& id, std::function<QWidget*()> construtor,
               std::optional<DestinoDoTrilho> destino, Navegador* navegador, TelasNoLayout& telas) {
    if (!construtor) return;
    if (telas.hospeda()) {
        Navegador* nav = navegador ? navegador : contexto ? maisExterno(contexto) : nullptr;
        // Pages pushed over the layout would hide the new screen, so they are popped first.
        if (nav) nav->voltarAoInicio();
        telas.abrir({id, std::move(construtor), destino});
        return;
    }
    Navegador* nav = navegador ? navegador : contexto ? Navegador::de(contexto) : nullptr;
    if (!nav) return;
    QWidget* pagina = construtor();
    pagina->setObjectName(id);
    nav->empurrar(pagina);
}

void abrirTela(const QString& id, const std::function<QWidget*()>& construtor, Navegador* navegador,
               const QString& destino, TelasNoLayout& telas) {
    // With no context to search, a null navegador makes this do nothing while the layout is not
    // hosting.
    abrirTela(nullptr, id, construtor, destinoDoTrilhoDeTexto(destino), navegador, telas);
}

} // namespace tela_no_layout
