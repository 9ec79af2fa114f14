/*
 * Shows a modal picker of provider presets, grouped in boxes, with a button that searches for
 * servers on this computer. A click on a row goes through `_escolher` and `accept` to `done`,
 * which emits `fechou` with the chosen preset, or with null when the dialog is dismissed. A search
 * ends either in the same `_escolher` or in marked rows and a message. `_procurando`, `_mensagem`
 * and `_encontrados` hold the search's state, and `_mostrarEstado` draws them, so they are set
 * before it is called. `_fechado` keeps `fechou` to a single emission and stops a search that ends
 * late from acting.
 */
#include "ui/conta/seletor_de_provedor.h"

#include "core/base/assincrono.h"
#include "core/provedores/provedores_locais.h"
#include "core/registros/presets.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QEnterEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr int kIconeDoBotao = 18;
constexpr int kLadoDoIcone = 32; // the tinted tile behind a row's icon
constexpr int kChevron = 16;
// The row's fixed height and its size hint choose between the same two values, by whether there is
// a description.
constexpr int kAlturaComDescricao = 60;
constexpr int kAlturaSemDescricao = 48;

// The group's icon in the interface's own icon names.
QString iconeDoGrupo(const QString& icone) {
    // A name outside these four falls through to the general settings icon, so a new group still
    // gets one.
    if (icone == u"sparkles") return QStringLiteral("brilhos");
    if (icone == u"shield") return QStringLiteral("escudo");
    if (icone == u"computer") return QStringLiteral("computador");
    if (icone == u"cloud") return QStringLiteral("nuvem");
    return QStringLiteral("ajustes");
}

using componentes::comAlfa;

// A capital heading over a group's box.
QLabel* cabecalhoDoGrupo(const QString& titulo) {
    // Capitals are applied after the translation, because the lookup needs the title as it was
    // written.
    auto* l = new QLabel(idioma::t(titulo).toUpper());
    l->setProperty("papel", QStringLiteral("legenda"));
    QFont f = tema::atual().fonte(tema::Papel::legenda);
    f.setWeight(QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    l->setFont(f);
    l->setContentsMargins(tema::espaco::xs, 0, 0, 0);
    return l;
}

// A thin divider that starts where the rows' text starts.
QWidget* divisorRecuado() {
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    // The same sum as `xTexto` in the row's paintEvent: left margin, tile, then gap. If one
    // changes, the other must too, or the line no longer starts under the text.
    l->setContentsMargins(tema::espaco::g + kLadoDoIcone + tema::espaco::m, 0, 0, 0);
    l->addWidget(componentes::divisor());
    return w;
}

} // namespace

// ---- One row

LinhaDePreset::LinhaDePreset(const Preset& preset, const QString& icone, QWidget* pai)
    : QAbstractButton(pai), _preset(preset), _icone(icone) {
    // Left empty when the preset has no description, and that emptiness later selects the lower
    // height, no tooltip and a single centred line of text.
    if (!preset.description.isEmpty()) _descricao = idioma::t(preset.description);
    setObjectName(preset.id);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The row paints its name itself and never sets a button text, so assistive tools would have
    // nothing to read without this.
    setAccessibleName(idioma::t(preset.name));
    setAccessibleDescription(_descricao);
    if (!_descricao.isEmpty()) setToolTip(componentes::dicaLiteral(_descricao));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(_descricao.isEmpty() ? kAlturaSemDescricao : kAlturaComDescricao);
}

void LinhaDePreset::setMarcada(bool marcada) {
    // `_mostrarEstado` calls this on each row every time it runs; the test spares a repaint where
    // nothing changed.
    if (_marcada == marcada) return;
    _marcada = marcada;
    update();
}

QSize LinhaDePreset::sizeHint() const {
    // The dialog's fixed width less the left and right margins of the scrolled content.
    return {SeletorDeProvedor::kLargura - 2 * tema::espaco::gg,
            _descricao.isEmpty() ? kAlturaSemDescricao : kAlturaComDescricao};
}

void LinhaDePreset::enterEvent(QEnterEvent* e) {
    _sobre = true;
    update();
    QAbstractButton::enterEvent(e);
}

void LinhaDePreset::leaveEvent(QEvent* e) {
    _sobre = false;
    update();
    QAbstractButton::leaveEvent(e);
}

// QAbstractButton draws nothing by itself, so the whole row is painted here, back to front:
// highlight, tile, icon, texts, arrow. Theme colours and fonts are read at each paint and not
// stored in the row.
void LinhaDePreset::paintEvent(QPaintEvent*) {
    const tema::Tema& t = tema::atual();
    const tema::Cores& c = t.cores();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // Hover and focus sit inside the box's rounded border, so they never square its corners.
    const QRectF fundo =
        QRectF(rect()).adjusted(tema::espaco::xs, tema::espaco::xxs, -tema::espaco::xs, -tema::espaco::xxs);
    // Pressed and focused share the stronger colour and win over hover, so the row reached by
    // keyboard stays visible while the mouse rests on it.
    if (isDown() || hasFocus() || _sobre) {
        p.setPen(Qt::NoPen);
        p.setBrush(isDown() || hasFocus() ? c.foco : c.hover);
        p.drawRoundedRect(fundo, tema::raio::pequeno + 2, tema::raio::pequeno + 2);
    }

    const QColor verde(tema::fixas::encontrado);
    const int x0 = tema::espaco::g;
    // Centred on the row's height: a row of 60 puts the 32-pixel tile at 14, one of 48 puts it at
    // 8.
    const QRect tile(x0, (height() - kLadoDoIcone) / 2, kLadoDoIcone, kLadoDoIcone);
    p.setPen(Qt::NoPen);
    p.setBrush(_marcada ? comAlfa(verde, 0.14) : c.containerPrimario);
    p.drawRoundedRect(tile, tema::raio::pequeno, tema::raio::pequeno);
    const int lado = tema::icone::lista;
    // QRect::center() of a 32-pixel tile is offset 15, not 16, and the `- 1` makes up for it. An
    // icon of 20 would start at 15 - 9 = 6 and leave 6 pixels on either side.
    const QRect areaDoIcone(tile.center() - QPoint(lado / 2 - 1, lado / 2 - 1), QSize(lado, lado));
    // A marked row trades its group's icon for the check mark, in the same green as its tile.
    const QIcon icone = _marcada ? recursos::iconeDaInterface(QStringLiteral("marcado"), verde)
                                 : recursos::iconeDaInterface(_icone, c.primaria);
    icone.paint(&p, areaDoIcone);

    // QRect::right() is the last pixel inside the tile, hence the `+ 1` to step past it.
    const int xTexto = tile.right() + 1 + tema::espaco::m;
    const int xChevron = width() - tema::espaco::g - kChevron;
    // The text gets what is left between the tile and the arrow. Both lines are elided to this
    // width, so a long name never runs under the arrow.
    const int larguraTexto = xChevron - tema::espaco::p - xTexto;

    const QFont fonteNome = t.fonte(tema::Papel::tituloDeLista);
    const QFontMetrics mNome(fonteNome);
    p.setFont(fonteNome);
    p.setPen(c.naSuperficie);
    if (_descricao.isEmpty()) {
        p.drawText(QRect(xTexto, 0, larguraTexto, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   mNome.elidedText(idioma::t(_preset.name), Qt::ElideRight, larguraTexto));
    } else {
        const QFont fonteDescricao = t.fonte(tema::Papel::subtituloDeLista);
        const QFontMetrics mDescricao(fonteDescricao);
        const int entre = tema::espaco::xxs;
        // Name, gap and description are centred as one block. With line heights of 20 and 16 and a
        // gap of 2 the block is 38 high; in a row of 60 it starts at 11 and the description at 33.
        const int alturaTotal = mNome.height() + entre + mDescricao.height();
        const int y = (height() - alturaTotal) / 2;
        p.drawText(QRect(xTexto, y, larguraTexto, mNome.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   mNome.elidedText(idioma::t(_preset.name), Qt::ElideRight, larguraTexto));
        p.setFont(fonteDescricao);
        p.setPen(c.naSuperficieVariante);
        p.drawText(QRect(xTexto, y + mNome.height() + entre, larguraTexto, mDescricao.height()),
                   Qt::AlignVCenter | Qt::AlignLeft,
                   mDescricao.elidedText(_descricao, Qt::ElideRight, larguraTexto));
    }

    recursos::iconeDaInterface(QStringLiteral("avancar"), c.naSuperficieVariante)
        .paint(&p, QRect(xChevron, (height() - kChevron) / 2, kChevron, kChevron));
}

// ---- The picker

SeletorDeProvedor::SeletorDeProvedor(QWidget* pai, tema::Avisos& avisos) : QDialog(pai) {
    setModal(true);
    setWindowTitle(idioma::t(u"Escolha o provedor"_qs));
    setFixedSize(kLargura, kAltura);
    setObjectName(QStringLiteral("seletorDeProvedor"));

    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);

    // Title, search button and message stay in view; the groups scroll below them.
    auto* topo = new QWidget;
    auto* t = new QVBoxLayout(topo);
    t->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::g, tema::espaco::m);
    t->setSpacing(tema::espaco::m);
    auto* linhaDoTitulo = new QHBoxLayout;
    auto* titulo = componentes::rotulo(idioma::t(u"Escolha o provedor"_qs), "tituloDePagina");
    QFont fonteDoTitulo = tema::atual().fonte(tema::Papel::tituloDePagina);
    fonteDoTitulo.setWeight(QFont::Bold);
    titulo->setFont(fonteDoTitulo);
    titulo->setObjectName(QStringLiteral("titulo"));
    linhaDoTitulo->addWidget(titulo, 1);
    auto* fechar = componentes::botaoDeIcone(QStringLiteral("fechar"), idioma::t(u"Fechar"_qs));
    // `reject` leads to `done`, so closing here reports null like any other dismissal.
    connect(fechar, &QToolButton::clicked, this, &QDialog::reject);
    linhaDoTitulo->addWidget(fechar, 0, Qt::AlignTop);
    t->addLayout(linhaDoTitulo);

    // Text and icon are not set here, since both depend on whether a search is running;
    // `_mostrarEstado` gives them.
    _procurar = new QPushButton;
    _procurar->setObjectName(QStringLiteral("procurar"));
    _procurar->setCursor(Qt::PointingHandCursor);
    _procurar->setIconSize(QSize(kIconeDoBotao, kIconeDoBotao));
    connect(_procurar, &QPushButton::clicked, this, &SeletorDeProvedor::procurar);
    auto* linhaDoBotao = new QHBoxLayout;
    linhaDoBotao->setContentsMargins(0, 0, tema::espaco::p, 0);
    linhaDoBotao->addWidget(_procurar);
    linhaDoBotao->addStretch();
    t->addLayout(linhaDoBotao);

    _linhaDaMensagem = componentes::rotulo(QString(), "legenda");
    _linhaDaMensagem->setObjectName(QStringLiteral("mensagem"));
    _linhaDaMensagem->setContentsMargins(tema::espaco::xxs, 0, 0, 0);
    t->addWidget(_linhaDaMensagem);
    coluna->addWidget(topo);
    coluna->addWidget(componentes::divisor());

    auto* rolagem = _rolagem = new QScrollArea;
    rolagem->setObjectName(QStringLiteral("rolagem"));
    rolagem->setWidgetResizable(true);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rolagem->setFrameShape(QFrame::NoFrame);
    auto* conteudo = new QWidget;
    conteudo->setObjectName(QStringLiteral("conteudo"));
    auto* grupos = new QVBoxLayout(conteudo);
    grupos->setContentsMargins(tema::espaco::gg, tema::espaco::g, tema::espaco::gg, tema::espaco::gg);
    grupos->setSpacing(tema::espaco::p);
    bool primeiro = true;
    for (const auto& g : seletor_de_provedor::grupos()) {
        // Skipped before the spacing and the heading are added, so an empty group leaves no trace.
        // `primeiro` changes at the first group really drawn, so empty ones before it add no gap
        // at the top.
        if (g.presets.isEmpty()) continue;
        if (!primeiro) grupos->addSpacing(tema::espaco::m);
        primeiro = false;
        grupos->addWidget(cabecalhoDoGrupo(g.titulo));
        auto* caixa = new QFrame;
        caixa->setProperty("papel", QStringLiteral("cartao"));
        caixa->setObjectName(g.icone);
        auto* linhas = new QVBoxLayout(caixa);
        // The side margins equal the border's width, which keeps the rows from painting over the
        // box's outline.
        linhas->setContentsMargins(tema::linha::borda, tema::espaco::xxs, tema::linha::borda,
                                   tema::espaco::xxs);
        linhas->setSpacing(0);
        for (qsizetype i = 0; i < g.presets.size(); ++i) {
            // Dividers go between rows and not around them: three rows get two.
            if (i > 0) linhas->addWidget(divisorRecuado());
            auto* linha = new LinhaDePreset(*g.presets[i], iconeDoGrupo(g.icone));
            // The pointer is captured by value because `g` and `i` end with the loop. The preset
            // must outlive the dialog, as `fechou` hands this same pointer on.
            const Preset* preset = g.presets[i];
            connect(linha, &LinhaDePreset::clicked, this, [this, preset] { _escolher(preset); });
            linhas->addWidget(linha);
            // Kept in display order, which `buscar` relies on to find the topmost marked row.
            _linhas << linha;
        }
        grupos->addWidget(caixa);
    }
    grupos->addStretch();
    rolagem->setWidget(conteudo);
    coluna->addWidget(rolagem, 1);

    _giro = new QVariantAnimation(this);
    _giro->setStartValue(0.0);
    _giro->setEndValue(360.0);
    _giro->setDuration(900);
    // Repeats until stopped, one full turn each 900 ms, so both the end of a search and the
    // closing of the dialog have to stop it.
    _giro->setLoopCount(-1);
    connect(_giro, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { _girar(v.toReal()); });

    connect(&avisos, &tema::Avisos::mudou, this, &SeletorDeProvedor::_mostrarEstado);
    // Comes after everything is built, because it uses the button, the message line, the scroll
    // area, the animation and the rows. A theme change calls it again and restyles these widgets
    // in place.
    _mostrarEstado();
}

SeletorDeProvedor::~SeletorDeProvedor() {
    // Whoever waits for the picker must hear of it even when its window takes it down.
    if (!_fechado) {
        _fechado = true;
        Q_EMIT fechou(nullptr);
    }
}

// Accepting and rejecting both end here, so this is where the result is settled. The flag is
// raised before the base call, so code run from it already sees the picker as closed, and `fechou`
// follows once the dialog is hidden. Any result other than Accepted drops the choice.
void SeletorDeProvedor::done(int resultado) {
    const bool primeiraVez = !_fechado;
    _fechado = true;
    if (resultado != QDialog::Accepted) _escolhido = nullptr;
    _giro->stop();
    QDialog::done(resultado);
    if (primeiraVez) Q_EMIT fechou(_escolhido);
}

void SeletorDeProvedor::_escolher(const Preset* preset) {
    if (_fechado || !preset) return;
    // Must be stored before `accept`, which runs `done` and emits the choice before it returns.
    _escolhido = preset;
    accept();
}

void SeletorDeProvedor::procurar() {
    assincrono::soltar(buscar(), u"[provedores] a busca de servidores locais falhou: "_qs);
}

QCoro::Task<> SeletorDeProvedor::buscar() {
    // One search at a time: a second call while one runs returns without effect, as does a call
    // after closing.
    if (_procurando || _fechado) co_return;
    QPointer<SeletorDeProvedor> eu(this);
    _procurando = true;
    _mensagem.clear();
    _mostrarEstado();
    const auto achados = co_await ProvedoresLocais::detectar();
    // Two cases end here: the dialog was destroyed during the search, or it was closed but the
    // object still exists. In neither may the result choose a preset or redraw.
    if (!eu || eu->_fechado) co_return;
    const auto resultado = seletor_de_provedor::resultadoDaBusca(achados);
    // A single outcome settled by the search is treated like a click on its row: the dialog
    // closes, so there is no state to draw.
    if (resultado.escolhido) {
        eu->_escolher(resultado.escolhido);
        co_return;
    }
    // The three fields are set together before the redraw, which picks the icon from `_procurando`
    // and marks the rows from `_encontrados`.
    eu->_procurando = false;
    eu->_encontrados = resultado.encontrados;
    eu->_mensagem = resultado.mensagem;
    eu->_mostrarEstado();
    // The found servers sit below the fold: bring their group's box into view, heading included.
    for (LinhaDePreset* linha : eu->_linhas)
        if (linha->marcada()) {
            // The row's parent is its group's box. The vertical margin asks for extra room around
            // the box, which is what brings the heading above it into view. `marcada()` is current
            // because `_mostrarEstado` has just run.
            eu->_rolagem->ensureWidgetVisible(linha->parentWidget(), 0, tema::espaco::ggg + tema::espaco::g);
            break;
        }
}

// Redraws from the fields without changing them, so it can be called at any moment after
// construction, in mid-search too.
void SeletorDeProvedor::_mostrarEstado() {
    const tema::Cores& c = tema::atual().cores();
    // The `arg` calls fill the markers in ascending order, so their sequence must follow the
    // numbers; `%4` occurs twice and both take the same value. Padding reads top, right, bottom,
    // left, which makes `%6` the side of the icon.
    _procurar->setStyleSheet(
        u"QPushButton#procurar { border: %1px solid %2; border-radius: %3px; padding: %4px %5px %4px %6px; }"
        "QPushButton#procurar:disabled { color: %7; border-color: %8; }"_qs.arg(tema::linha::borda)
            .arg(tema::css(c.contorno))
            .arg(tema::raio::botao)
            .arg(tema::espaco::p + tema::espaco::xxs)
            .arg(tema::espaco::gg - tema::espaco::xs)
            .arg(tema::espaco::g)
            .arg(tema::css(c.naSuperficieVariante), tema::css(c.contornoVariante)));
    // A slim scroll bar without arrows, as the rest of the panel is drawn.
    _rolagem->setStyleSheet(
        u"QScrollBar:vertical { background: transparent; width: %1px; margin: %2px %3px %2px 0; }"
        "QScrollBar::handle:vertical { background: %4; border-radius: %5px; min-height: %6px; }"
        "QScrollBar::handle:vertical:hover { background: %7; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"_qs
            .arg(tema::espaco::p + tema::espaco::xxs)
            .arg(tema::espaco::xs)
            .arg(tema::espaco::xxs)
            .arg(tema::css(c.contornoVariante))
            .arg(tema::espaco::xs)
            .arg(tema::espaco::ggg)
            .arg(tema::css(c.contorno)));
    _procurar->setEnabled(!_procurando);
    if (_procurando) {
        _procurar->setText(idioma::t(u"Procurando…"_qs));
        if (_giro->state() != QAbstractAnimation::Running) _giro->start();
        // Paints a frame now instead of at the next tick, so the radar icon gives way at once and
        // a new theme's colour shows immediately.
        _girar(_giro->currentValue().toReal());
    } else {
        _giro->stop();
        _procurar->setText(idioma::t(u"Encontrar servidor neste computador"_qs));
        _procurar->setIcon(recursos::iconeDaInterface(QStringLiteral("radar"), c.primaria));
    }
    // `_mensagem` holds the untranslated text and is translated at each redraw.
    _linhaDaMensagem->setText(idioma::t(_mensagem));
    _linhaDaMensagem->setVisible(!_mensagem.isEmpty());
    // Rows are matched by preset id, so an id in `_encontrados` without a row has no effect. A new
    // search clears the message but leaves earlier marks in place until its own result arrives.
    for (LinhaDePreset* linha : _linhas)
        linha->setMarcada(_encontrados.contains(linha->preset().id));
}

// The small spinner that stands in for the radar icon while a search runs.
void SeletorDeProvedor::_girar(qreal angulo) {
    // A tick arriving when no search runs must not draw over the radar icon.
    if (!_procurando) return;
    const qreal dpr = devicePixelRatioF();
    // Sized in device pixels but drawn in logical ones: at a ratio of 2 the pixmap is 36 by 36,
    // while the coordinates below still run to 18. Without the ratio the ring would be blurred on
    // dense screens.
    QPixmap quadro(QSize(kIconeDoBotao, kIconeDoBotao) * dpr);
    quadro.setDevicePixelRatio(dpr);
    quadro.fill(Qt::transparent);
    QPainter p(&quadro);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor cor = tema::atual().cores().primaria;
    // A ring of 13 by 13 set in by 2.5. The 2.2 pen reaches 1.1 beyond that line, which leaves 1.4
    // free, so the stroke is not clipped.
    const QRectF arco(2.5, 2.5, kIconeDoBotao - 5, kIconeDoBotao - 5);
    p.setPen(QPen(comAlfa(cor, 0.2), 2.2));
    p.drawEllipse(arco);
    p.setPen(QPen(cor, 2.2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock, so the negated
    // angle turns the arc clockwise. At 90 degrees it starts at -1440, which is six o'clock, and
    // spans 100 degrees.
    p.drawArc(arco, int(-angulo * 16), 100 * 16);
    p.end();
    QIcon icone;
    icone.addPixmap(quadro, QIcon::Normal);
    // The button is disabled during a search, and Qt would derive a greyed icon for that state;
    // giving it the same frame keeps the spinner's colour.
    icone.addPixmap(quadro, QIcon::Disabled);
    _procurar->setIcon(icone);
}
