/*
 * Builds a strip of view chips and a label menu over several accounts' customer-service records,
 * and hands the combined choice to a callback. One client is held per account; a repeating timer
 * reloads them one after another, and a client's change signal leads to a publication. Selecting a
 * view or label takes the same path: the choice is stored, a publication is queued, then the
 * controls are redrawn and the callback runs. The liveness handle lets suspended loads and queued
 * publications notice that the widget is gone.
 */
#include "ui/mensagens/atendimento_filtros.h"

#include "core/base/assincrono.h"
#include "core/texto/atendimento_textos.h"
#include "core/texto/idioma.h"
#include "mensagens/atendente/atendimento_cliente.h"
#include "mensagens/registros_mensagens.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

using namespace Qt::StringLiterals;
using registros_mensagens::textoDe;

namespace {

QString tr_(const QString& pt) {
    return atendimento_textos::textoAtendimento(pt, Idioma::codigo());
}

// Draws a filled disc on a transparent 12 by 12 pixmap. The colour is read as ARGB, so a value
// with a zero top byte would draw nothing visible.
QIcon ponto(quint32 cor) {
    QPixmap p(12, 12);
    p.fill(Qt::transparent);
    QPainter pintor(&p);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setPen(Qt::NoPen);
    pintor.setBrush(QColor::fromRgba(cor));
    pintor.drawEllipse(0, 0, 12, 12);
    return QIcon(p);
}

} // namespace

FiltrosAtendimento::FiltrosAtendimento(QStringList contas, QWidget* inicio,
                                       std::function<void(FiltroAtendimento)> aoMudar, QWidget* pai)
    : QWidget(pai), _contas(std::move(contas)), _inicio(inicio), _aoMudar(std::move(aoMudar)) {
    setObjectName(u"atendimento-filtros"_s);
    auto* raiz = new QHBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    auto* rolagem = new QScrollArea;
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    rolagem->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* faixa = new QWidget;
    _linha = new QHBoxLayout(faixa);
    _linha->setContentsMargins(0, 2, 0, 2);
    _linha->setSpacing(6);
    // The leading widget is optional; a null one is skipped here and changes how _reconstruir
    // hides the bar.
    if (_inicio) _linha->addWidget(_inicio);
    const QList<std::pair<QString, QString>> visoes{{u"atrasadas"_s, tr_(u"Atrasadas"_s)},
                                                    {u"adiadas"_s, tr_(u"Adiadas"_s)},
                                                    {u"importante"_s, idioma::t(u"Importante"_s)}};
    for (const auto& [visao, rotulo] : visoes) {
        // Qt reads a single ampersand in button text as a shortcut marker, so "A & B" is passed as
        // "A && B" to show as written.
        auto* chip = new QPushButton(QString(rotulo).replace(u'&', u"&&"_s));
        chip->setObjectName(u"atendimento-filtro-"_s + visao);
        chip->setCheckable(true);
        chip->setProperty("visao", visao);
        // A click toggles the checkable chip by itself; the later _reconstruir sets the checked
        // state again from _visao, which is the state that counts.
        connect(chip, &QPushButton::clicked, this, [this, v = visao] { escolherVisao(v); });
        _chips << chip;
        _linha->addWidget(chip);
    }
    _menu = new QToolButton;
    _menu->setObjectName(u"atendimento-filtro-etiquetas"_s);
    _menu->setToolTip(tr_(u"Etiquetas"_s).toHtmlEscaped());
    _menu->setPopupMode(QToolButton::InstantPopup);
    _menu->setIconSize(QSize(18, 18));
    _menu->setMenu(new QMenu(_menu));
    // The entries are rebuilt on each opening, so they follow the clients' current snapshots
    // without having to be updated on every load.
    connect(_menu->menu(), &QMenu::aboutToShow, this, [this] {
        QMenu* m = _menu->menu();
        m->clear();
        for (const auto& [valor, texto] : entradasDeEtiqueta()) {
            QAction* a = m->addAction(QString(texto).replace(u'&', u"&&"_s));
            // The "Todas" entry has an empty value and so no bar, which leaves it without a
            // coloured dot.
            if (const qsizetype barra = valor.indexOf(u'|'); barra >= 0)
                for (const auto& [conta, c] : _clientes) {
                    if (conta != valor.left(barra)) continue;
                    // Held here: the loop reads the snapshot's labels, which live in it.
                    const std::optional<RetratoAtendimento> retrato = c->retrato();
                    if (!retrato) continue;
                    for (const Json& e : retrato->etiquetas)
                        if (textoDe(e, "id") == valor.mid(barra + 1))
                            a->setIcon(ponto(atendimento_modelos::corDeEtiqueta(textoDe(e, "cor"))
                                                 .value_or(0xFF2563EBu)));
                }
            connect(a, &QAction::triggered, this, [this, v = valor] { escolherEtiqueta(v); });
        }
    });
    _linha->addWidget(_menu);
    _linha->addStretch(1);
    rolagem->setWidget(faixa);
    rolagem->setFixedHeight(faixa->sizeHint().height() + 6);
    raiz->addWidget(rolagem);

    connect(&_recarga, &relogio::Temporizador::disparou, this,
            [this] { assincrono::soltar(_carregar(), u"[atendimento] filtros: "_s); });
    _recarga.setRepetir(true);
    // The publication this requests is queued, so the callback does not run inside the
    // constructor. That is why _reconstruir is also called directly below, to give the controls
    // their first state.
    _sincronizar();
    _recarga.iniciar(kRecargaMs);
    _reconstruir();
}

FiltrosAtendimento::~FiltrosAtendimento() {
    // The handle goes first, so pending work sees it expired. Clients are then disconnected before
    // being disposed, so that nothing they emit while closing reaches a half-destroyed widget.
    _vivo.reset();
    _recarga.parar();
    for (auto& [conta, c] : _clientes) {
        c->disconnect(this);
        c->dispose();
    }
}

void FiltrosAtendimento::definirContas(const QStringList& contas) {
    if (contas == _contas) return;
    _contas = contas;
    _sincronizar();
}

void FiltrosAtendimento::_sincronizar() {
    // Clients of accounts no longer listed, and clients that outlived an account change, go.
    std::erase_if(_clientes, [this](auto& par) {
        // A listed account whose client is no longer current is removed too, and the loop below
        // then creates a fresh client for it.
        if (_contas.contains(par.first) && par.second->atual()) return false;
        par.second->disconnect(this);
        par.second->dispose();
        return true;
    });
    for (const QString& conta : std::as_const(_contas)) {
        // Existing clients keep their snapshots, and an account listed twice still gets one
        // client.
        if (cliente(conta)) continue;
        auto novo = std::make_unique<AtendimentoCliente>(conta);
        connect(novo.get(), &AtendimentoCliente::mudou, this, &FiltrosAtendimento::_mudou);
        _clientes.emplace_back(conta, std::move(novo));
    }
    assincrono::soltar(_carregar(), u"[atendimento] filtros: "_s);
    _mudou();
}

QCoro::Task<> FiltrosAtendimento::_carregar() {
    // One load runs at a time; a timer tick that arrives during a slow one returns at once.
    if (_carregando) co_return;
    _carregando = true;
    std::weak_ptr<bool> vivo = _vivo;
    // The names are copied because _clientes may change while a load is suspended, which would
    // invalidate an iterator over it. Each client is looked up again by name.
    QStringList contas;
    for (const auto& [conta, c] : _clientes)
        contas << conta;
    // One after the other; a client gone meanwhile is skipped.
    for (const QString& conta : std::as_const(contas)) {
        // The widget may have been destroyed during the previous wait, so this must come before
        // any member is touched.
        if (vivo.expired()) co_return;
        AtendimentoCliente* c = cliente(conta);
        if (!c || !c->atual()) continue;
        try {
            co_await c->carregar();
        } catch (...) {
            // A failed load keeps the client's last snapshot.
        }
    }
    if (!vivo.expired()) _carregando = false;
}

// Merges bursts: three clients signalling before the event loop runs lead to one _publicar.
void FiltrosAtendimento::_mudou() {
    if (_publicacaoMarcada) return;
    _publicacaoMarcada = true;
    std::weak_ptr<bool> vivo = _vivo;
    QMetaObject::invokeMethod(
        this,
        [this, vivo] {
            if (vivo.expired()) return;
            // Cleared before publishing, so a change raised during _publicar queues another round
            // instead of being lost.
            _publicacaoMarcada = false;
            _publicar();
        },
        Qt::QueuedConnection);
}

bool FiltrosAtendimento::_algumAtual() const {
    for (const auto& [conta, c] : _clientes)
        if (c->atual() && c->retrato()) return true;
    return false;
}

void FiltrosAtendimento::_publicar() {
    FiltroAtendimento f;
    for (const auto& [conta, c] : _clientes) {
        const auto r = c->retrato();
        if (!r) continue;
        // The account is part of the key, so records with the same id in two accounts stay apart.
        for (const Json& registro : r->conversas)
            f.registros.insert(conta + u'|' + textoDe(registro, "id"), registro);
    }
    // This asks for a current client, not for a snapshot as _algumAtual does, so a selection
    // survives while a client is still loading. With no current client the controls are hidden and
    // the selection is dropped.
    bool algum = false;
    for (const auto& [conta, c] : _clientes)
        algum = algum || c->atual();
    if (!algum) {
        _visao.clear();
        _etiqueta.clear();
        _contaDaEtiqueta.clear();
    }
    f.visao = _visao;
    f.etiqueta = _etiqueta;
    f.conta = _contaDaEtiqueta;
    _reconstruir();
    if (_aoMudar) _aoMudar(std::move(f));
}

void FiltrosAtendimento::_reconstruir() {
    const bool mostrar = _algumAtual();
    for (QPushButton* chip : std::as_const(_chips)) {
        chip->setVisible(mostrar);
        chip->setChecked(chip->property("visao").toString() == _visao);
    }
    _menu->setVisible(mostrar);
    _menu->setText(_etiqueta.isEmpty() ? u"◇"_s : u"◆"_s);
    // Without controls of the inbox's own at its start, an empty bar takes no room.
    if (!_inicio) setVisible(mostrar);
}

// Choosing the active view again clears it. The label choice is left alone, so both can apply
// together.
void FiltrosAtendimento::escolherVisao(const QString& visao) {
    _visao = visao == _visao ? QString() : visao;
    _mudou();
}

void FiltrosAtendimento::escolherEtiqueta(const QString& valor) {
    // The value is split at the first bar: "canal:42|7" gives account "canal:42" and label "7". An
    // empty value, as "Todas" carries, clears both.
    const qsizetype barra = valor.indexOf(u'|');
    if (valor.isEmpty() || barra < 0) {
        _etiqueta.clear();
        _contaDaEtiqueta.clear();
    } else {
        _contaDaEtiqueta = valor.left(barra);
        _etiqueta = valor.mid(barra + 1);
    }
    _mudou();
}

// Each pair is the value for escolherEtiqueta and the text to show. Label "7" named "VIP" in
// account "canal:42" gives "canal:42|7" and "VIP · canal", the text keeping just the part before
// the first colon.
QList<std::pair<QString, QString>> FiltrosAtendimento::entradasDeEtiqueta() const {
    QList<std::pair<QString, QString>> r{{QString(), tr_(u"Todas"_s)}};
    for (const auto& [conta, c] : _clientes) {
        const auto retrato = c->retrato();
        if (!retrato) continue;
        for (const Json& e : retrato->etiquetas)
            r.append(
                {conta + u'|' + textoDe(e, "id"), textoDe(e, "nome") + u" · "_s + conta.section(u':', 0, 0)});
    }
    return r;
}

QStringList FiltrosAtendimento::contasComCliente() const {
    QStringList r;
    for (const auto& [conta, c] : _clientes)
        r << conta;
    return r;
}

// The pointer stays owned by _clientes and is good until _sincronizar drops that client or the
// widget is destroyed; null means the account has none.
AtendimentoCliente* FiltrosAtendimento::cliente(const QString& conta) const {
    for (const auto& [id, c] : _clientes)
        if (id == conta) return c.get();
    return nullptr;
}
