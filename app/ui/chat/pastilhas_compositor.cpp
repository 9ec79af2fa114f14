/*
 * Draws two small widgets: a coloured pill with an icon, an optional label and a lock, and a chip
 * that shows one attached document. The pill creates its child widgets once; each new set of
 * inputs is reduced to a text key, and the children are refreshed only when that key changes,
 * while painting reads the stored inputs directly. The chip instead fixes its whole look in its
 * constructor from the content part it is given. The pill runs a callback held in its inputs,
 * whereas the chip only emits signals and leaves opening, removing and the menu to whoever
 * connects to them.
 */
#include "ui/chat/pastilhas_compositor.h"

#include "core/documentos/documentos.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace pastilhas_compositor {

// Chat takes the neutral colour the caller passes in, so it follows the caller's theme; the other
// kinds have fixed colours, which the pill later adapts to a dark theme through corDeTrabalho.
EstiloDoTipo estiloDoTipo(TipoDaConversa tipo, const QColor& naSuperficieVariante) {
    switch (tipo) {
    case TipoDaConversa::chat:
        return {naSuperficieVariante, u"conversa"_s, u"Chat"_s};
    case TipoDaConversa::code:
        return {QColor(0xFF2563EB), u"terminal"_s, u"Code"_s};
    case TipoDaConversa::zu:
        return {QColor(0xFF16A34A), u"premio"_s, u"ZU"_s};
    case TipoDaConversa::grupo:
        return {QColor(0xFF0D9488), u"grupo"_s, idioma::t(u"Grupo"_s)};
    case TipoDaConversa::equipe:
        return {QColor(0xFF7C3AED), u"grupos"_s, idioma::t(u"Equipe"_s)};
    }
    // A value that matches no case gets the chat look instead of an empty icon name.
    return {naSuperficieVariante, u"conversa"_s, u"Chat"_s};
}

QString dicaDoTipo(TipoDaConversa tipo) {
    switch (tipo) {
    case TipoDaConversa::chat:
        return idioma::t(u"Conversa de chat: perguntas, textos e ideias."_s);
    case TipoDaConversa::code:
        return idioma::t(u"Esta conversa é de código: a IA mexe em arquivo e roda comando."_s);
    case TipoDaConversa::zu:
        return idioma::t(u"Esta conversa é do modo ZU e continua nele."_s);
    case TipoDaConversa::grupo:
        return idioma::t(u"Conversa com outras pessoas: todos veem e a IA responde para todos."_s);
    case TipoDaConversa::equipe:
        return idioma::t(u"Conversa da sua equipe: todos da equipe veem e a IA responde na fila."_s);
    }
    return {};
}

// On a dark theme each channel moves 28% of its way to white, so it can't pass 255, and alpha is
// kept. For 0xFF2563EB, red 37 becomes 98, green 99 becomes 143 and blue 235 becomes 241.
QColor corDeTrabalho(const QColor& cor, bool escuro) {
    if (!escuro) return cor;
    const auto clarear = [](int c) { return qRound(c + (255 - c) * 0.28); };
    return QColor(clarear(cor.red()), clarear(cor.green()), clarear(cor.blue()), cor.alpha());
}

} // namespace pastilhas_compositor

namespace {

QColor comOpacidade(QColor cor, double opacidade) {
    cor.setAlphaF(float(cor.alphaF() * opacidade));
    return cor;
}

} // namespace

// ---- The pill

PastilhaDoCompositor::PastilhaDoCompositor(Entradas entradas, QWidget* pai)
    : QFrame(pai), _entradas(std::move(entradas)) {
    auto* fora = new QHBoxLayout(this);
    // These 2 px at each side match the inset paintEvent uses for the shape; change both together
    // or the content no longer lines up with the outline.
    fora->setContentsMargins(2, 0, 2, 0);
    fora->setSpacing(0);
    _corpo = new QWidget;
    // Mouse events pass through the content to the pill itself, where the release handler is.
    _corpo->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The pill paints its own shape; nothing inside may paint a background over it.
    _corpo->setStyleSheet(u"background: transparent;"_s);
    auto* linha = new QHBoxLayout(_corpo);
    linha->setSpacing(0);
    _icone = new QLabel;
    _icone->setFixedSize(14, 14);
    linha->addWidget(_icone);
    // _montar finds this gap by its position, index 1 in the layout, so nothing may be inserted
    // before it.
    linha->addSpacing(5);
    _rotulo = componentes::rotuloDeTexto();
    _rotulo->setObjectName(u"pastilha-rotulo"_s);
    QFont fonte = tema::atual().fonte(tema::Papel::corpo);
    // Points become pixels at 4/3 px per point, after the text scale: at scale 1, 11.5 pt gives
    // 15.33, rounded to 15.
    fonte.setPixelSize(qRound(11.5 * tema::atual().escalaTexto() * 4 / 3)); // 11.5 pt
    fonte.setWeight(QFont::DemiBold);
    fonte.setLetterSpacing(QFont::AbsoluteSpacing, 0.1);
    _rotulo->setFont(fonte);
    _rotulo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    _rotulo->setMinimumWidth(0);
    linha->addWidget(_rotulo);
    _cadeado = new QLabel;
    _cadeado->setObjectName(u"pastilha-compositor-cadeado"_s);
    // The 3 extra pixels are the gap before the lock: the 11 px icon is aligned to the right, and
    // hiding the label removes the gap with it.
    _cadeado->setFixedSize(11 + 3, 11);
    _cadeado->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    linha->addWidget(_cadeado);
    fora->addWidget(_corpo);
    setFixedHeight(28);
    _montar();
}

void PastilhaDoCompositor::definir(Entradas entradas) {
    // Stored before the comparison because the key records only whether an action exists, not
    // which one. A new callback on an otherwise equal pill therefore takes effect without a
    // refresh.
    _entradas = std::move(entradas);
    // The same pill again: its pixmaps, sheet and geometry stay as they are.
    if (_chave() == _montada) return;
    _montar();
}

// Everything that should trigger a refresh has to be in this key, including the theme's darkness,
// since the colours depend on it. The '+' tells an empty label from no label, and the separator
// keeps neighbouring fields from running together.
QString PastilhaDoCompositor::_chave() const {
    const tema::Tema& t = tema::atual();
    return QStringList{_entradas.icone,
                       QString::number(_entradas.cor.rgba(), 16),
                       _entradas.dica,
                       _entradas.rotulo ? u'+' + *_entradas.rotulo : QString(),
                       QString::number(_entradas.ativo),
                       QString::number(_entradas.bloqueada),
                       QString::number(bool(_entradas.aoTocar)),
                       QString::number(t.escuro()),
                       QString::number(t.escalaTexto())}
        .join(u'\x1f');
}

QColor PastilhaDoCompositor::corDoPrimeiroPlano() const {
    const QColor base = pastilhas_compositor::corDeTrabalho(_entradas.cor, tema::atual().escuro());
    return _entradas.ativo ? base : comOpacidade(base, 0.62);
}

// The fill is a faint tint of the pill's colour. An active pill gets more of it on a dark theme
// (0.16) than on a light one (0.09); an inactive one gets 0.035 on both.
QColor PastilhaDoCompositor::corDoFundo() const {
    const QColor base = pastilhas_compositor::corDeTrabalho(_entradas.cor, tema::atual().escuro());
    if (!_entradas.ativo) return comOpacidade(base, 0.035);
    return comOpacidade(base, tema::atual().escuro() ? 0.16 : 0.09);
}

QColor PastilhaDoCompositor::corDaBorda() const {
    const QColor base = pastilhas_compositor::corDeTrabalho(_entradas.cor, tema::atual().escuro());
    return comOpacidade(base, _entradas.ativo ? 0.30 : 0.16);
}

// Brings the existing children in line with _entradas; it creates no widgets, so it can run any
// number of times. The constructor calls it last because it needs all of them to exist.
void PastilhaDoCompositor::_montar() {
    _montada = _chave();
    const bool comRotulo = _entradas.rotulo.has_value() && !_entradas.rotulo->isEmpty();
    const int lado = comRotulo ? 9 : 7;
    _corpo->layout()->setContentsMargins(lado, 0, lado, 0);
    const QColor frente = corDoPrimeiroPlano();
    // The icons are drawn opaque, then faded as a whole for the dim look.
    const auto pintar = [](const QIcon& icone, int px, double opacidade) {
        QPixmap base = icone.pixmap(px, px);
        // A pill built before its kind is known has no icon yet: nothing to paint on.
        if (base.isNull()) return QPixmap();
        // The size here is in device pixels, so the ratio must be copied before painting. At ratio
        // 2 a 14 px icon is a 28 x 28 pixmap, and without the ratio it would count as 28 px wide.
        QPixmap saida(base.size());
        saida.setDevicePixelRatio(base.devicePixelRatio());
        saida.fill(Qt::transparent);
        QPainter p(&saida);
        p.setOpacity(opacidade);
        p.drawPixmap(0, 0, base);
        return saida;
    };
    // Takes the full-strength colour, not corDoPrimeiroPlano, because pintar applies the fading.
    // With the dimmed colour an inactive icon would be faded twice, 0.62 * 0.62, or about 0.38.
    const QColor opaca = pastilhas_compositor::corDeTrabalho(_entradas.cor, tema::atual().escuro());
    _icone->setPixmap(
        pintar(recursos::iconeDaInterface(_entradas.icone, opaca), 14, _entradas.ativo ? 1.0 : 0.62));
    // Hiding the label doesn't remove the gap in front of it, so the spacer is set to zero width
    // separately; otherwise a pill with only an icon would sit off centre.
    _rotulo->setVisible(comRotulo);
    // The gap before the label is the layout's second item.
    if (auto* espaco = _corpo->layout()->itemAt(1)->spacerItem())
        espaco->changeSize(comRotulo ? 5 : 0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    _rotulo->setText(comRotulo ? *_entradas.rotulo : QString());
    _rotulo->setStyleSheet(u"color: %1; background: transparent;"_s.arg(tema::css(frente)));
    _cadeado->setVisible(_entradas.bloqueada);
    // The lock is a little fainter than the main icon: 0.85 when active, 0.62 * 0.85 = 0.527 when
    // not.
    if (_entradas.bloqueada)
        _cadeado->setPixmap(pintar(recursos::iconeDaInterface(u"cadeado"_s, opaca), 11,
                                   (_entradas.ativo ? 1.0 : 0.62) * 0.85));
    setToolTip(componentes::dicaLiteral(_entradas.dica));
    // With only an icon on show, the tooltip text serves as the name for screen readers.
    setAccessibleName(comRotulo ? *_entradas.rotulo : _entradas.dica);
    setCursor(_entradas.aoTocar ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // A pill without an action stays out of the tab order, so the keyboard never stops on
    // something it can't activate.
    setFocusPolicy(_entradas.aoTocar ? Qt::StrongFocus : Qt::NoFocus);
    // At least 30 wide inside the 2 px on each side.
    _corpo->setMinimumWidth(30);
    // A spacer's changeSize has no effect until its layout is invalidated; updateGeometry then
    // tells the parent layout that the preferred width may have changed.
    _corpo->layout()->invalidate();
    updateGeometry();
    update();
}

void PastilhaDoCompositor::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 0.4 is half the 0.8 px pen, which keeps the whole stroke inside the widget. The shape is
    // then 27.2 px high, so a radius of 14 gives fully round ends.
    const QRectF caixa = QRectF(rect()).adjusted(2 + 0.4, 0.4, -2 - 0.4, -0.4);
    QPainterPath forma;
    forma.addRoundedRect(caixa, 14, 14);
    p.fillPath(forma, corDoFundo());
    p.setPen(QPen(corDaBorda(), 0.8));
    p.drawPath(forma);
    if (underMouse() && _entradas.aoTocar) p.fillPath(forma, comOpacidade(corDoPrimeiroPlano(), 0.08));
    if (hasFocus()) {
        p.setPen(QPen(comOpacidade(corDoPrimeiroPlano(), 0.6), 1.2));
        p.drawPath(forma);
    }
}

// Acts on release, and only inside the pill, so sliding off before letting go cancels the tap.
void PastilhaDoCompositor::mouseReleaseEvent(QMouseEvent* evento) {
    if (evento->button() != Qt::LeftButton || !rect().contains(evento->position().toPoint())) {
        QFrame::mouseReleaseEvent(evento);
        return;
    }
    if (_entradas.aoTocar) {
        _entradas.aoTocar();
        return;
    }
    // No action: a tap shows the tooltip.
    QToolTip::showText(mapToGlobal(QPoint(width() / 2, height())), componentes::dicaLiteral(_entradas.dica),
                       this);
}

// Return, Enter and Space do the same as a tap; without an action they go on to the base class
// like other keys.
void PastilhaDoCompositor::keyPressEvent(QKeyEvent* evento) {
    if (_entradas.aoTocar && (evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter ||
                              evento->key() == Qt::Key_Space)) {
        _entradas.aoTocar();
        return;
    }
    QFrame::keyPressEvent(evento);
}

// ---- The document chip

FichaDoc::FichaDoc(ContentPart parte, bool comRemover, QWidget* pai)
    : QWidget(pai), _parte(std::move(parte)) {
    setObjectName(u"ficha-doc"_s);
    // A click gives the chip the focus, which it needs for the Menu key to reach keyPressEvent;
    // Tab doesn't stop here.
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::PointingHandCursor);
    const tema::Cores& cores = tema::atual().cores();
    const bool naoLidoAgora = naoLido();
    // The remove button sits 4 px outside the chip's top-right corner.
    constexpr int fora = 4;
    setFixedWidth(210 + fora);

    // The frame is placed by hand, not by a layout, so that the remove button can overlap its
    // corner. It lets the mouse through, and the handlers below test its geometry themselves.
    _moldura = new QFrame(this);
    _moldura->setObjectName(u"ficha-doc-moldura"_s);
    _moldura->setAttribute(Qt::WA_StyledBackground);
    _moldura->setAttribute(Qt::WA_TransparentForMouseEvents);
    QColor fundo = cores.superficie;
    fundo.setAlphaF(0.5f);
    QColor borda = naoLidoAgora ? cores.erro : cores.contornoVariante;
    borda.setAlphaF(naoLidoAgora ? 0.45f : 0.6f);
    _moldura->setStyleSheet(
        u"QFrame#ficha-doc-moldura { background: %1; border: 1px solid %2; border-radius: 12px; }"_s.arg(
            tema::css(fundo), tema::css(borda)));
    auto* linha = new QHBoxLayout(_moldura);
    linha->setContentsMargins(10, 9, 10, 9);
    linha->setSpacing(8);
    auto* icone = new QLabel;
    icone->setObjectName(u"ficha-doc-icone"_s);
    icone->setProperty("icone", this->icone());
    icone->setPixmap(
        recursos::iconeDaInterface(this->icone(), naoLidoAgora ? cores.erro : cores.primaria).pixmap(22, 22));
    linha->addWidget(icone);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(1);
    const auto rotulo = [](double pt, bool negrito, const QColor& cor) {
        // A document's name comes from outside: plain text.
        QLabel* l = componentes::rotuloDeTexto();
        QFont f = tema::atual().fonte(tema::Papel::corpo);
        f.setPixelSize(qRound(pt * tema::atual().escalaTexto() * 4 / 3));
        if (negrito) f.setWeight(QFont::DemiBold);
        l->setFont(f);
        l->setStyleSheet(u"color: %1; background: transparent; border: none;"_s.arg(tema::css(cor)));
        // Ignoring the text's own width keeps a long name from pushing against the fixed width of
        // the frame.
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        return l;
    };
    auto* nomeLabel = rotulo(12.5, true, cores.naSuperficie);
    nomeLabel->setObjectName(u"ficha-doc-nome"_s);
    auto* segunda = rotulo(11, false, naoLidoAgora ? cores.erro : cores.naSuperficieVariante);
    segunda->setObjectName(u"ficha-doc-detalhe"_s);
    textos->addWidget(nomeLabel);
    textos->addWidget(segunda);
    linha->addLayout(textos, 1);
    // The 210 px frame less 20 of side margins, the 22 px icon and 8 of spacing leaves 160 px for
    // each text line.
    const int larguraDoTexto = 210 - 20 - 22 - 8;
    nomeLabel->setText(nomeLabel->fontMetrics().elidedText(nome(), Qt::ElideRight, larguraDoTexto));
    segunda->setText(segunda->fontMetrics().elidedText(segundaLinha(), Qt::ElideRight, larguraDoTexto));
    nomeLabel->setToolTip(componentes::dicaLiteral(nome()));
    _moldura->setFixedWidth(210);
    _moldura->move(0, fora);
    _moldura->adjustSize();
    // Measured after the fonts and texts are set, since the height follows the text scale; the
    // extra 4 px is the strip above the frame where the button sticks out.
    setFixedHeight(_moldura->sizeHint().height() + fora);
    _moldura->setFixedHeight(_moldura->sizeHint().height());

    if (comRemover) {
        _remover = new QToolButton(this);
        _remover->setObjectName(u"ficha-doc-remover"_s);
        _remover->setToolTip(idioma::t(u"Remover anexo"_s));
        _remover->setFixedSize(22, 22);
        _remover->setIcon(recursos::iconeDaInterface(u"fechar"_s, Qt::white));
        _remover->setIconSize(QSize(14, 14));
        // A thin light ring keeps the dark circle visible on a dark theme.
        _remover->setStyleSheet(
            u"QToolButton { background: rgba(17,24,39,0.85); border: 1px solid %1; border-radius: 11px; }"
            u"QToolButton:hover { background: rgba(17,24,39,1); }"_s.arg(
                tema::atual().escuro() ? u"rgba(255,255,255,0.35)"_s : u"transparent"_s));
        // At x = 210 + 4 - 22 = 192 and y = 0, the button ends flush with the widget's right edge,
        // 4 px beyond the frame both to the right and above.
        _remover->move(210 + fora - 22, 0);
        _remover->raise();
        connect(_remover, &QToolButton::clicked, this, &FichaDoc::removerPedido);
    }
    // The label may show a shortened name, so the full one is given here.
    setToolTip(componentes::dicaLiteral(nome()));
}

// A missing name and an empty one both give the translated default, which the icon, the second
// line and the tooltips then use as well.
QString FichaDoc::nome() const {
    const QString n = _parte.nome().value_or(QString());
    return n.isEmpty() ? idioma::t(u"Documento"_s) : n;
}

bool FichaDoc::naoLido() const {
    // Only a document known to be unread warns; one without the flag (a synced one) shows
    // its type and size.
    return _parte.lidoInformado() && !_parte.lido();
}

// The comparison is exact and in lower case; an extension not listed, or none at all, gets the
// generic document icon.
QString FichaDoc::icone() const {
    const QString e = Documentos::extensaoDe(nome());
    if (e == u"pdf") return u"pdf"_s;
    if (e == u"docx" || e == u"doc" || e == u"rtf") return u"texto"_s;
    if (e == u"xlsx" || e == u"xls" || e == u"csv") return u"tabela"_s;
    if (e == u"pptx" || e == u"ppt") return u"apresentacao"_s;
    return u"documento"_s;
}

// An unread document shows only the warning, in place of type, size and reason. Otherwise the
// parts are joined by a middle dot, and a missing size is written as zero.
QString FichaDoc::segundaLinha() const {
    if (naoLido()) return idioma::t(u"a IA não vai conseguir ler"_s);
    // A name without an extension has no type to show: the size stands alone.
    const QString tipo = Documentos::rotuloDe(nome());
    QString texto = (tipo.isEmpty() ? QString() : tipo + u" · "_s) +
                    Documentos::tamanhoEscrito(_parte.tamanho().value_or(0));
    // Reached only by a document not marked as unread, so the reason adds to the type and size and
    // never replaces them.
    if (const auto motivo = _parte.motivo(); motivo && !motivo->isEmpty())
        texto += u" · "_s + idioma::t(*motivo);
    return texto;
}

// Takes the focus on any button, before the menu opens. The menu needs a stored path; without one
// a right press is handled like any other press.
void FichaDoc::mousePressEvent(QMouseEvent* evento) {
    setFocus(Qt::MouseFocusReason);
    if (evento->button() == Qt::RightButton && _parte.path() && !_parte.path()->isEmpty()) {
        Q_EMIT menuPedido(evento->globalPosition().toPoint());
        return;
    }
    QWidget::mousePressEvent(evento);
}

// Only the frame opens the document, not the 4 px strips around it. The chip is still used after
// the signal, so a connected slot must not delete it directly; deleteLater is the way to remove
// it.
void FichaDoc::mouseReleaseEvent(QMouseEvent* evento) {
    if (evento->button() == Qt::LeftButton && _moldura->geometry().contains(evento->position().toPoint()))
        Q_EMIT abrirPedido();
    QWidget::mouseReleaseEvent(evento);
}

// Menu, or F10 with exactly Shift held, stands in for the right click and opens at the frame's
// centre, as there is no pointer position to use. The key is consumed even when there is no path
// and so no menu.
void FichaDoc::keyPressEvent(QKeyEvent* evento) {
    const bool menu = evento->key() == Qt::Key_Menu ||
                      (evento->key() == Qt::Key_F10 && evento->modifiers() == Qt::ShiftModifier);
    if (menu) {
        if (_parte.path() && !_parte.path()->isEmpty())
            Q_EMIT menuPedido(mapToGlobal(_moldura->geometry().center()));
        return;
    }
    QWidget::keyPressEvent(evento);
}
