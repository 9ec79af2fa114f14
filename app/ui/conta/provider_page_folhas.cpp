// The provider page's pickers (visible models, default model) and its certification card.

#include "core/app_state/provedores/provedores.h"
#include "core/texto/formatos.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"
#include "ui/conta/provider_page.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

namespace {

// The literal itself is what gets looked up in idioma::t, so rewording a text at a call site also
// changes the key being translated.
QString t(const char16_t* texto) {
    return idioma::t(QString::fromUtf16(texto));
}

// Ignores case by lowering both sides. An empty filter matches every model, since any string
// contains the empty one. The test runs on the model's id, also in VisiveisSheet, where the row
// shows a label that can differ from it.
bool passaNoFiltro(const QString& modelo, const QString& filtro) {
    return modelo.toLower().contains(filtro.toLower());
}

// Builds the field only; each sheet connects textChanged to its own definirFiltro. The icon's
// colour is read from the theme once, at creation.
QLineEdit* campoDeFiltro(QWidget* dono) {
    auto* f = new QLineEdit(dono);
    f->setObjectName(QStringLiteral("filtroDeModelos"));
    f->setPlaceholderText(t(u"Filtrar modelos"));
    f->addAction(
        recursos::iconeDaInterface(QStringLiteral("buscar"), tema::atual().cores().naSuperficieVariante),
        QLineEdit::LeadingPosition);
    f->setClearButtonEnabled(true);
    return f;
}

} // namespace

// ---- VisiveisSheet

VisiveisSheet::VisiveisSheet(QStringList modelos, std::optional<QStringList> atuais, QString presetId,
                             const Provedores& provedores, QWidget* pai)
    : QWidget(pai), _provedores(provedores), _modelos(std::move(modelos)), _presetId(std::move(presetId)),
      _sel(selecaoInicial(_modelos, atuais)) {
    // _sel is computed from the member _modelos, because the parameter has already been moved
    // from. That needs _modelos to be declared before _sel in the class, as members are
    // initialised in declaration order.
    setObjectName(QStringLiteral("visiveisSheet"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
    coluna->setSpacing(tema::espaco::m);
    coluna->addWidget(componentes::rotulo(t(u"Escolha quais modelos aparecem no seletor."), "tituloDeLista"));
    _campoFiltro = campoDeFiltro(this);
    // Typing and the clear button both arrive here through textChanged, and so does a setText made
    // by definirFiltro itself.
    connect(_campoFiltro, &QLineEdit::textChanged, this, &VisiveisSheet::definirFiltro);
    coluna->addWidget(_campoFiltro);

    auto* acoes = new QHBoxLayout;
    auto* todos = componentes::botao(t(u"Marcar todos"));
    todos->setObjectName(QStringLiteral("marcarTodos"));
    connect(todos, &QPushButton::clicked, this, &VisiveisSheet::marcarTodos);
    auto* nenhum = componentes::botao(t(u"Desmarcar todos"));
    nenhum->setObjectName(QStringLiteral("desmarcarTodos"));
    connect(nenhum, &QPushButton::clicked, this, &VisiveisSheet::desmarcarTodos);
    // Starts empty; _redesenhar fills it at the end of the constructor and after every change.
    _contagem = componentes::rotulo(QString(), "secundario");
    _contagem->setObjectName(QStringLiteral("contagem"));
    _contagem->setWordWrap(false);
    acoes->addWidget(todos);
    acoes->addWidget(nenhum);
    acoes->addStretch();
    acoes->addWidget(_contagem);
    coluna->addLayout(acoes);

    _lista = new QListWidget(this);
    _lista->setObjectName(QStringLiteral("listaDeModelos"));
    _lista->setTextElideMode(Qt::ElideRight);
    _lista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _lista->setUniformItemSizes(true);
    // Unchecked rows read as empty boxes, checked ones as filled, in both themes.
    const tema::Cores& c = tema::atual().cores();
    _lista->setStyleSheet(
        QStringLiteral("QListWidget::indicator { width: 14px; height: 14px; border: 2px solid %1; "
                       "border-radius: 4px; background: transparent; }"
                       "QListWidget::indicator:checked { background: %2; border-color: %2; }")
            .arg(tema::css(c.contorno), tema::css(c.primaria)));
    // itemChanged fires for any change to an item's data, including those _redesenhar makes while
    // it fills the rows, so _preenchendo tells them apart from a user's click. alternar ends by
    // clearing the list, which deletes this item: nothing may use the item after that call.
    connect(_lista, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (_preenchendo) return;
        alternar(item->data(Qt::UserRole).toString(), item->checkState() == Qt::Checked);
    });
    coluna->addWidget(_lista, 1);
    coluna->addWidget(componentes::divisor());

    auto* rodape = new QHBoxLayout;
    // The text is fixed; _redesenhar shows it only while the selection is empty.
    _aviso = componentes::rotulo(t(u"Marque pelo menos um modelo."));
    _aviso->setObjectName(QStringLiteral("avisoSemModelo"));
    _aviso->setStyleSheet(QStringLiteral("color: %1;").arg(tema::css(tema::atual().cores().erro)));
    rodape->addWidget(_aviso, 1);
    auto* cancelar = componentes::botao(t(u"Cancelar"));
    cancelar->setObjectName(QStringLiteral("cancelar"));
    connect(cancelar, &QPushButton::clicked, this, &VisiveisSheet::cancelou);
    _aplicar = componentes::botao(t(u"Aplicar"), "preenchido");
    _aplicar->setObjectName(QStringLiteral("aplicar"));
    // Asks podeAplicar() again at the click rather than relying on the button's enabled state. The
    // check matters because resultado gives an empty list both for everything checked and for
    // nothing checked.
    connect(_aplicar, &QPushButton::clicked, this, [this] {
        if (podeAplicar()) Q_EMIT aplicou(resultado(_modelos, _sel));
    });
    rodape->addWidget(cancelar);
    rodape->addWidget(_aplicar);
    coluna->addLayout(rodape);
    // Has to come last: it writes to the list, the count, the warning and the apply button, which
    // must all exist by now.
    _redesenhar();
}

// A missing or empty saved list means no restriction, so every model starts checked. Otherwise
// only saved ids that are still offered are kept: with models a, b, c and saved b, x the selection
// is b. If none of the saved ids is offered any more, the sheet opens with nothing checked.
QSet<QString> VisiveisSheet::selecaoInicial(const QStringList& modelos,
                                            const std::optional<QStringList>& atuais) {
    QSet<QString> sel;
    if (atuais && !atuais->isEmpty()) {
        for (const QString& m : modelos)
            if (atuais->contains(m)) sel.insert(m);
        return sel;
    }
    for (const QString& m : modelos)
        sel.insert(m);
    return sel;
}

// Returns the checked models in the order of modelos, or an empty list when all are checked, the
// same convention selecaoInicial reads. From a, b, c with c and a checked it gives a, c; with all
// three it gives an empty list. An empty selection also gives an empty list, so the caller has to
// rule that case out first.
QStringList VisiveisSheet::resultado(const QStringList& modelos, const QSet<QString>& selecionados) {
    QStringList r;
    bool todos = true;
    for (const QString& m : modelos) {
        if (selecionados.contains(m))
            r << m;
        else
            todos = false;
    }
    return todos ? QStringList() : r;
}

// Serves both typing and calls from code. When called from code, setText emits textChanged and
// enters here once more; by then the field's text equals the filter, so the recursion stops there.
void VisiveisSheet::definirFiltro(const QString& filtro) {
    _filtro = filtro;
    if (_campoFiltro->text() != filtro) _campoFiltro->setText(filtro);
    _redesenhar();
}

// Works on all of _modelos, not on listados(), so models hidden by the filter are checked too.
void VisiveisSheet::marcarTodos() {
    for (const QString& m : std::as_const(_modelos))
        _sel.insert(m);
    _redesenhar();
}

// Clears hidden models as well as listed ones, which brings up the warning.
void VisiveisSheet::desmarcarTodos() {
    _sel.clear();
    _redesenhar();
}

// _sel is the source of truth and the rows are rebuilt from it, so it must be updated before the
// redraw. Models hidden by the filter keep their state.
void VisiveisSheet::alternar(const QString& modelo, bool marcado) {
    if (marcado)
        _sel.insert(modelo);
    else
        _sel.remove(modelo);
    _redesenhar();
}

QStringList VisiveisSheet::listados() const {
    QStringList r;
    for (const QString& m : _modelos)
        if (passaNoFiltro(m, _filtro)) r << m;
    return r;
}

// Neither number depends on the filter: with 5 models, 2 of them checked and a filter that lists
// one, it still reads 2/5.
QString VisiveisSheet::contagem() const {
    return QString::number(_sel.size()) + u'/' + QString::number(_modelos.size());
}

// Rebuilds every row from _sel and _filtro, then brings the count, the warning and the apply
// button in line. Every change to the selection or the filter ends here.
void VisiveisSheet::_redesenhar() {
    // Without this flag the first setter below would emit itemChanged, and alternar would start
    // another redraw that clears the list in the middle of this loop.
    _preenchendo = true;
    _lista->clear();
    for (const QString& m : listados()) {
        // Passing _lista to the constructor inserts the row at once, so the setters that follow
        // already act on a live item and emit signals.
        auto* item = new QListWidgetItem(_provedores.rotuloDoModelo(m, _presetId), _lista);
        // The id travels in UserRole because the visible text is a label; the itemChanged handler
        // reads it back from here.
        item->setData(Qt::UserRole, m);
        item->setToolTip(componentes::dicaLiteral(m));
        // Leaves out the selectable flag: a row can be checked but never highlighted as selected.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(_sel.contains(m) ? Qt::Checked : Qt::Unchecked);
    }
    _preenchendo = false;
    _contagem->setText(contagem());
    _aviso->setVisible(_sel.isEmpty());
    _aplicar->setEnabled(podeAplicar());
}

// ---- ModelSheet

ModelSheet::ModelSheet(QStringList modelos, QString atual, bool largo, QWidget* pai)
    : QWidget(pai), _modelos(std::move(modelos)), _atual(std::move(atual)), _largo(largo) {
    setObjectName(QStringLiteral("modelSheet"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* coluna = new QVBoxLayout(this);
    // In the narrow form the top margin is 0, as the handle's strip already brings its own space
    // above and below the bar.
    coluna->setContentsMargins(tema::espaco::g, largo ? tema::espaco::g : 0, tema::espaco::g,
                               tema::espaco::g);
    coluna->setSpacing(tema::espaco::m);
    if (!largo) {
        // The handle of a sheet that opens from the bottom, in a strip tall enough to grab.
        _zonaDoPegador = new QWidget(this);
        _zonaDoPegador->setObjectName(QStringLiteral("zonaDoPegador"));
        // The bar is 4 high and centred, which leaves one small spacing on each side of it.
        _zonaDoPegador->setFixedHeight(tema::espaco::p * 2 + 4);
        _zonaDoPegador->setCursor(Qt::SizeVerCursor);
        _zonaDoPegador->installEventFilter(this);
        auto* faixa = new QVBoxLayout(_zonaDoPegador);
        faixa->setContentsMargins(0, 0, 0, 0);
        auto* pegador = new QFrame(_zonaDoPegador);
        pegador->setObjectName(QStringLiteral("pegador"));
        pegador->setFixedSize(40, 4);
        // Mouse events on the bar pass through to the strip, the widget whose events eventFilter
        // watches. Otherwise pressing exactly on the bar would not start a drag.
        pegador->setAttribute(Qt::WA_TransparentForMouseEvents);
        pegador->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;")
                                   .arg(tema::css(tema::atual().cores().contornoVariante)));
        faixa->addWidget(pegador, 0, Qt::AlignCenter);
        coluna->addWidget(_zonaDoPegador);
    }
    _campoFiltro = campoDeFiltro(this);
    connect(_campoFiltro, &QLineEdit::textChanged, this, &ModelSheet::definirFiltro);
    coluna->addWidget(_campoFiltro);
    _lista = new QListWidget(this);
    _lista->setObjectName(QStringLiteral("listaDeModelos"));
    _lista->setTextElideMode(Qt::ElideRight);
    _lista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(_lista, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { escolher(item->data(Qt::UserRole).toString()); });
    // Covers the keyboard: activating the current row picks its model as a click does.
    connect(_lista, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { escolher(item->data(Qt::UserRole).toString()); });
    coluna->addWidget(_lista, 1);
    // The list scrolls together with the sheet: scrolled on, it first pulls the sheet up.
    if (!largo) _lista->viewport()->installEventFilter(this);
    _redesenhar();
}

// The height of the window around the sheet, or 0 when the sheet has no parent window and window()
// returns the sheet itself. Callers take 0 as nothing to measure against and leave the height
// alone.
int ModelSheet::_disponivel() const {
    const QWidget* janela = window();
    return janela && janela != this ? janela->height() : 0;
}

// Turns the share _fracao into a fixed height: 0.5 in a window 800 high gives 400. Does nothing in
// the wide form.
void ModelSheet::_ajustarAltura() {
    const int disponivel = _disponivel();
    if (_largo || disponivel <= 0) return;
    const int altura = qRound(disponivel * _fracao);
    // An equal height is not enough to stop here: on the first call the height may match by chance
    // while the policy is still Expanding, and the layout could then stretch the sheet.
    if (altura == height() && sizePolicy().verticalPolicy() == QSizePolicy::Fixed) return;
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(altura);
    // The panel around places its frame again now (it watches its content's requests).
    QEvent pedido(QEvent::LayoutRequest);
    // sendEvent delivers before it returns, so the event can live on the stack and the panel has
    // reacted by the time the caller goes on.
    QCoreApplication::sendEvent(this, &pedido);
}

// Moves the top edge by dy, positive downwards, and returns how far it really moved, with the same
// sign. At height 400, dy -50 asks for 450; if the maximum is 420 the sheet stops there and the
// result is -20. At a limit, in the wide form or without a window, it returns 0, which eventFilter
// takes as not used.
int ModelSheet::puxar(int dy) {
    const int disponivel = _disponivel();
    if (_largo || disponivel <= 0 || dy == 0) return 0;
    const int antes = qRound(disponivel * _fracao);
    const int depois = std::clamp(antes - dy, qRound(disponivel * kMinima), qRound(disponivel * kMaxima));
    // Stored from the rounded height, so the next call computes the same pixels again and small
    // moves do not drift.
    _fracao = double(depois) / disponivel;
    _ajustarAltura();
    return antes - depois;
}

// The surrounding window may not be known in the constructor, so its filter is installed on
// showing. Removing it first keeps a single registration however often the sheet is shown.
void ModelSheet::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    if (_largo || _disponivel() <= 0) return;
    // The window's height may change while the sheet is open; the share stays.
    window()->removeEventFilter(this);
    window()->installEventFilter(this);
    _ajustarAltura();
}

// Handles three sources: resizing of the window, dragging of the handle, and the wheel over the
// list. Returning true consumes the event; whatever falls through goes on to its target, so the
// window still processes its own resize.
bool ModelSheet::eventFilter(QObject* alvo, QEvent* evento) {
    if (alvo == window() && alvo != this && evento->type() == QEvent::Resize) {
        _ajustarAltura();
    } else if (alvo == _zonaDoPegador) {
        switch (evento->type()) {
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent*>(evento)->button() != Qt::LeftButton) break;
            // Kept in global coordinates because the strip moves with the sheet while it is
            // dragged, which would shift any local position.
            _arrastoDesde = qRound(static_cast<QMouseEvent*>(evento)->globalPosition().y());
            return true;
        case QEvent::MouseMove:
            if (_arrastoDesde) {
                // The reference advances only by what puxar really moved. Pressed at 500 and
                // dragged to 450 with 20 left to rise, it becomes 480; at 470 the sheet still
                // stays put, and only below 480, say at 490, does it start to lower.
                const int y = qRound(static_cast<QMouseEvent*>(evento)->globalPosition().y());
                // The handle stays under the pointer; past a limit the sheet waits until the
                // pointer comes back to it.
                *_arrastoDesde += puxar(y - *_arrastoDesde);
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (_arrastoDesde) {
                _arrastoDesde.reset();
                return true;
            }
            break;
        default:
            break;
        }
    } else if (_lista && alvo == _lista->viewport() && evento->type() == QEvent::Wheel) {
        // pixelDelta is used when the device reports it; otherwise the angle is halved, so the
        // usual 120 of one notch becomes 60.
        const auto* roda = static_cast<QWheelEvent*>(evento);
        // A notch of the wheel moves 60 points, as a list scrolls three rows.
        const int passo = roda->pixelDelta().y() != 0 ? roda->pixelDelta().y() : roda->angleDelta().y() / 2;
        // Wheel down gives a negative step: the sheet rises until puxar returns 0 at its maximum,
        // and from then on the event reaches the list, which scrolls. Wheel up scrolls the list
        // back to its top first and only then lowers the sheet.
        const QScrollBar* barra = _lista->verticalScrollBar();
        // Down: the sheet rises first; up, with the list at its top: the sheet lowers.
        if ((passo < 0 || barra->value() == barra->minimum()) && puxar(passo) != 0) return true;
    }
    return QWidget::eventFilter(alvo, evento);
}

// As in VisiveisSheet, the comparison ends the recursion that setText starts through textChanged.
void ModelSheet::definirFiltro(const QString& filtro) {
    _filtro = filtro;
    if (_campoFiltro->text() != filtro) _campoFiltro->setText(filtro);
    _redesenhar();
}

QStringList ModelSheet::listados() const {
    QStringList r;
    for (const QString& m : _modelos)
        if (passaNoFiltro(m, _filtro)) r << m;
    return r;
}

// The current model counts as selected only while it is listed: a filter that hides it, or a model
// no longer offered, gives nullopt.
std::optional<QString> ModelSheet::selecionado() const {
    if (listados().contains(_atual)) return _atual;
    return std::nullopt;
}

// Only reports the choice. _atual stays as it was, so the mark does not move by itself.
void ModelSheet::escolher(const QString& modelo) {
    Q_EMIT escolheu(modelo);
}

// Needs no guard like the one in VisiveisSheet, because the connected signals come from clicks and
// activation, not from changes to an item's data.
void ModelSheet::_redesenhar() {
    _lista->clear();
    const QColor marca = tema::atual().cores().primaria;
    for (const QString& m : listados()) {
        auto* item = new QListWidgetItem(m, _lista);
        item->setData(Qt::UserRole, m);
        item->setToolTip(componentes::dicaLiteral(m));
        if (m == _atual) {
            item->setIcon(recursos::iconeDaInterface(QStringLiteral("marcado"), marca));
            item->setSelected(true);
        } else {
            // The other rows get an icon too, so that all names start at the same place.
            item->setIcon(recursos::iconeDaInterface(QStringLiteral("vazio"), marca));
        }
    }
}

// ---- CartaoDeHomologacao

namespace {

struct Prova {
    ProvaCode prova;
    const char16_t* rotulo;
};
// The order here is the order of the tiles, and selo() counts only the probes listed here. A new
// entry gets its tile and its place in the count without further changes.
constexpr Prova kProvas[] = {
    {ProvaCode::ferramentas, u"Ferramentas"},   {ProvaCode::streaming, u"Streaming"},
    {ProvaCode::cancelamento, u"Cancelamento"}, {ProvaCode::contextoLongo, u"Contexto longo"},
    {ProvaCode::timeout, u"Tempo limite"},      {ProvaCode::retomada, u"Retomada"},
};

} // namespace

CartaoDeHomologacao::CartaoDeHomologacao(const CertificacaoCode& veredicto, QWidget* pai)
    : QFrame(pai), _veredicto(veredicto) {
    setObjectName(QStringLiteral("cartaoDeHomologacao"));
    setProperty("papel", QStringLiteral("cartao"));
    const tema::Cores& cores = tema::atual().cores();
    const QColor verde(tema::fixas::encontrado);
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::g, tema::espaco::g, tema::espaco::g, tema::espaco::g);
    coluna->setSpacing(tema::espaco::p);

    auto* cabeca = new QHBoxLayout;
    cabeca->addWidget(componentes::rotulo(t(u"Homologação Code"), "tituloDeLista"), 1);
    // The this-> is required: the new variable selo already hides the method of the same name
    // inside its own initialiser.
    auto* selo = componentes::rotulo(this->selo());
    selo->setObjectName(QStringLiteral("seloDaHomologacao"));
    selo->setWordWrap(false);
    const QColor corSelo = seloVerde() ? verde : cores.erro;
    QColor fundoSelo = corSelo;
    fundoSelo.setAlphaF(0.12);
    selo->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 9px; padding: 2px 10px; "
                                       "font-weight: 700;")
                            .arg(tema::css(corSelo), tema::css(fundoSelo)));
    cabeca->addWidget(selo);
    coluna->addLayout(cabeca);
    // An empty text means there is nothing to say, and the line is left out rather than kept as a
    // blank label.
    if (const QString chat = linhaDoChat(); !chat.isEmpty()) {
        auto* l = componentes::rotulo(chat, "legenda");
        l->setObjectName(QStringLiteral("prontidaoDoChat"));
        coluna->addWidget(l);
    }
    if (const QString quando = linhaDaVerificacao(); !quando.isEmpty()) {
        auto* l = componentes::rotulo(quando, "legenda");
        l->setObjectName(QStringLiteral("ultimaVerificacao"));
        coluna->addWidget(l);
    }

    // The grid starts without a layout. The tiles are created as its children and collected in
    // _ladrilhos, and _arrumar places them.
    _grade = new QWidget(this);
    coluna->addWidget(_grade);
    for (const Prova& p : kProvas) {
        // Null when the verdict holds no result for this probe; each choice below tests that
        // before it reads r.
        const ResultadoProvaCode* r = _veredicto.prova(p.prova);
        const bool ok = r && r->aprovado;
        // A probe that never ran (the ones after a failed tool round) is neither passed nor
        // failed: it reads as not run, in the neutral colours.
        const QColor cor = !r ? cores.naSuperficieVariante : ok ? verde : cores.erro;
        auto* ladrilho = new QFrame(_grade);
        ladrilho->setObjectName(u"prova-" + nomeDaProva(p.prova));
        QColor fundo = cor;
        fundo.setAlphaF(0.08);
        // The selector names this one frame. QLabel derives from QFrame, so a plain QFrame rule
        // would also paint the icon and the text inside the tile.
        ladrilho->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 8px; }")
                                    .arg(ladrilho->objectName(), tema::css(fundo)));
        auto* linha = new QHBoxLayout(ladrilho);
        linha->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
        linha->setSpacing(tema::espaco::p);
        auto* icone = new QLabel(ladrilho);
        const QString nomeDoIcone = !r   ? QStringLiteral("relogio")
                                    : ok ? QStringLiteral("marcado")
                                         : QStringLiteral("cancelar");
        icone->setPixmap(recursos::iconeDaInterface(nomeDoIcone, cor).pixmap(18, 18));
        linha->addWidget(icone);
        auto* rotulo = componentes::rotulo(t(p.rotulo));
        rotulo->setWordWrap(false);
        linha->addWidget(rotulo, 1);
        // Three cases: a probe without a result says so, one with a detail shows it, and one whose
        // detail is blank gets a general text.
        const QString detalhe = !r ? t(u"Esta prova não rodou.")
                                : !r->detalhe.trimmed().isEmpty()
                                    ? certificacao_modelo::textoParaMostrar(r->detalhe)
                                    : t(u"Não verificado");
        ladrilho->setToolTip(componentes::dicaLiteral(detalhe));
        // Puts the outcome in words, as on screen it shows only through the icon and the colour.
        ladrilho->setAccessibleName(t(p.rotulo) + u": " +
                                    (!r   ? t(u"Não rodou")
                                     : ok ? t(u"Aprovado")
                                          : t(u"Reprovado")));
        _ladrilhos << ladrilho;
    }
    // Comes after the loop, since it lays out only the tiles already in _ladrilhos.
    _arrumar();
}

// Counts passed probes against those that ran, not against all of them: with 4 of the 6 run and 3
// passed it reads 3/4. With no results it gives a text instead of 0/0.
QString CartaoDeHomologacao::selo() const {
    int aprovadas = 0, rodadas = 0;
    for (const Prova& p : kProvas)
        if (const ResultadoProvaCode* r = _veredicto.prova(p.prova)) {
            ++rodadas;
            if (r->aprovado) ++aprovadas;
        }
    if (rodadas == 0) return t(u"Não rodou");
    return QString::number(aprovadas) + u"/" + QString::number(rodadas);
}

// Judges the conversation by the streaming probe alone, so a failed tools probe does not change
// this line. Empty when streaming did not run.
QString CartaoDeHomologacao::linhaDoChat() const {
    const ResultadoProvaCode* r = _veredicto.prova(ProvaCode::streaming);
    if (!r) return {};
    return r->aprovado ? t(u"Conversa: o modelo responde e transmite a resposta.")
                       : t(u"Conversa: o modelo não transmitiu uma resposta completa.");
}

// A missing or invalid time gives an empty string, and the constructor then adds no line.
QString CartaoDeHomologacao::linhaDaVerificacao(const std::optional<QDateTime>& quando) {
    if (!quando || !quando->isValid()) return {};
    // The stored time as it is (UTC), never the local time of this computer, with the date in
    // the order the interface's language reads it.
    const QDateTime utc = quando->toUTC();
    return t(u"Última verificação") + u": " + formatos::formatarData(utc, true, true);
}

QString CartaoDeHomologacao::linhaDaVerificacao() const {
    return linhaDaVerificacao(_veredicto.quando);
}

void CartaoDeHomologacao::resizeEvent(QResizeEvent* evento) {
    QFrame::resizeEvent(evento);
    _arrumar();
}

// The width left for the tiles: the card's contents less the layout's side margins, so 400 with
// margins of 16 gives 368. It relies on the layout set in the constructor.
int CartaoDeHomologacao::larguraInterna() const {
    const QMargins m = layout()->contentsMargins();
    return contentsRect().width() - m.left() - m.right();
}

void CartaoDeHomologacao::_arrumar() {
    const int colunas = colunasPara(larguraInterna());
    // Resizing calls this often, so the grid is rebuilt only when the number of columns changes.
    // The layout test lets the first call through even if _colunas already holds the same number.
    if (colunas == _colunas && _grade->layout()) return;
    _colunas = colunas;
    // A widget holds one layout at a time, so the old one must go before the new one is created.
    // Deleting it leaves the tiles alive, since they are children of _grade.
    delete _grade->layout();
    auto* grade = new QGridLayout(_grade);
    grade->setContentsMargins(0, 0, 0, 0);
    grade->setHorizontalSpacing(8);
    grade->setVerticalSpacing(8);
    // Fills row by row: with 3 columns, tile 4 goes to row 1, column 1, counting from 0. colunas
    // must be at least 1 for the division.
    for (int i = 0; i < _ladrilhos.size(); ++i)
        grade->addWidget(_ladrilhos[i], i / colunas, i % colunas);
    // Equal stretch shares the spare width evenly among the columns.
    for (int c = 0; c < colunas; ++c)
        grade->setColumnStretch(c, 1);
}
