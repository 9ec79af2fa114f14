/*
 * Builds the composer row at the foot of a conversation: an attachment button with its menu, a
 * chip for choosing the AI mode, and the row that joins them with the text field, the emoji button
 * and one button that either sends or records. The row is driven by a set of inputs given to
 * definir, which stores them and lays everything out again. Typing takes a shorter path that only
 * refits the field's height and the action button before telling the caller. User actions leave
 * through the callbacks in those inputs. Layout depends on width in three bands, and crossing a
 * band while resizing also rebuilds the row.
 */
#include "ui/mensagens/compositor_mensagens.h"

#include "mensagens/conversa/compacto_textos.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/enter_envia.h"
#include "ui/base/tema.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QTextBlock>
#include <QWidgetAction>

using namespace Qt::StringLiterals;
using compacto_textos::textoMensagensCompactas;

namespace {

// Narrow below 400; desktop-sized buttons from 600.
int ladoDoBotao(int largura) {
    return largura >= 600 ? 38 : 44;
}

// The band number lets resizeEvent skip rebuilds: 399 gives 0, 400 gives 1 and 600 gives 2. Its
// limits must cover every width test used while laying out the row, or a resize across a new limit
// would leave old sizes in place.
int faixaDe(int largura) {
    return largura < 400 ? 0 : largura < 600 ? 1 : 2;
}

QColor corDeIcone() {
    return tema::atual().cores().naSuperficieVariante;
}

// A line smiley in the theme's colour: the emoji button reads the same whatever emoji font
// the system has (or lacks).
QIcon iconeDeEmoji(const QColor& cor) {
    QPixmap p(QSize(44, 44));
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    QPen caneta(cor, 3.2, Qt::SolidLine, Qt::RoundCap);
    g.setPen(caneta);
    g.drawEllipse(QRectF(5, 5, 34, 34));
    g.setBrush(cor);
    g.drawEllipse(QPointF(16, 18), 1.6, 1.6);
    g.drawEllipse(QPointF(28, 18), 1.6, 1.6);
    g.setBrush(Qt::NoBrush);
    // Qt measures arcs in sixteenths of a degree, counter-clockwise from three o'clock, so this
    // runs from 200 to 340 degrees, the lower curve of the mouth.
    g.drawArc(QRectF(13, 16, 18, 15), 200 * 16, 140 * 16);
    g.end();
    // Set only after painting: the drawing uses all 44 pixels, and the ratio then makes it 22
    // logical pixels, the icon size the button asks for. Set earlier, it would double the
    // painter's coordinates and push the face out of the pixmap.
    p.setDevicePixelRatio(2);
    return QIcon(p);
}

} // namespace

// ---- attachment menu ----

MenuAnexosMensagens::MenuAnexosMensagens(QList<AcaoAnexoMensagens> acoes, QString idioma, bool habilitado,
                                         QWidget* pai)
    : QToolButton(pai), _acoes(std::move(acoes)), _idioma(std::move(idioma)) {
    setObjectName(u"mensagens-anexar"_s);
    setVisible(!_acoes.isEmpty());
    setEnabled(habilitado);
    const QString dica = textoMensagensCompactas(u"Anexar"_s, _idioma);
    setToolTip(componentes::dicaLiteral(dica));
    setAccessibleName(dica);
    setIcon(recursos::iconeDaInterface(u"anexar"_s, corDeIcone()));
    setIconSize(QSize(22, 22));
    setCursor(Qt::PointingHandCursor);
    setAutoRaise(true);
    connect(this, &QToolButton::clicked, this, [this] {
        // A new menu is built on each click, so it takes the theme in force at that moment.
        // Deleting it on close keeps old menus from piling up as children of the button.
        QMenu* menu = montarMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // Opens upwards, with the menu's bottom edge at the button's top. The size hint is used
        // because the menu has no final size before it is shown.
        menu->popup(mapToGlobal(QPoint(0, 0)) - QPoint(0, menu->sizeHint().height()));
    });
}

QColor MenuAnexosMensagens::corDaPosicao(int indice) {
    static const QColor cores[] = {QColor(0xFF2F80ED), QColor(0xFF8E44AD), QColor(0xFFF2994A),
                                   QColor(0xFF1ABC9C)};
    // The second modulo keeps negative positions in range: 5 gives 1, and -1 gives -1, then 3.
    return cores[((indice % 4) + 4) % 4];
}

QMenu* MenuAnexosMensagens::montarMenu(QWidget* pai) {
    auto* menu = new QMenu(pai);
    menu->setStyleSheet(tema::atual().estiloDeMenu());
    for (int i = 0; i < _acoes.size(); ++i) {
        const AcaoAnexoMensagens& a = _acoes[i];
        // A group that starts at the first action gets no separator, since nothing stands above
        // it.
        if (a.novoGrupo && i > 0) menu->addSeparator();
        QAction* acao =
            menu->addAction(recursos::iconeDaInterface(a.icone, corDaPosicao(i)),
                            componentes::textoDeBotao(textoMensagensCompactas(a.rotulo, _idioma)));
        acao->setObjectName(u"mensagens-anexo-"_s + a.chave);
        // The callback is copied into the connection, and an action without one simply does
        // nothing.
        connect(acao, &QAction::triggered, this, [f = a.aoTocar] {
            if (f) f();
        });
    }
    return menu;
}

// ---- AI-mode chip ----

ModoDoCompositorMensagens::ModoDoCompositorMensagens(Entradas e, QWidget* pai)
    : QToolButton(pai), _e(std::move(e)) {
    setObjectName(u"mensagens-modo"_s);
    setEnabled(_e.habilitado);
    setToolTip(componentes::dicaLiteral(compacto_textos::modoDoCompositor(_e.modo, _e.idioma)));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setLayoutDirection(Qt::RightToLeft); // the expand mark after the label
    setIcon(recursos::iconeDaInterface(u"expandir"_s, corDeIcone()));
    setIconSize(QSize(14, 14));
    setCursor(Qt::PointingHandCursor);
    const tema::Cores& c = tema::atual().cores();
    setStyleSheet(
        u"QToolButton#mensagens-modo{border:1px solid %1;border-radius:14px;padding:3px 8px;"
        "color:%2;background:transparent;}"_s.arg(tema::css(c.contornoVariante), tema::css(c.naSuperficie)));
    // A first fit from the parent's width, or the wide form without a parent. The row fits the
    // chip again to its own width when it places it.
    ajustarA(pai ? pai->width() : 800);
    connect(this, &QToolButton::clicked, this, [this] {
        QMenu* menu = montarMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(mapToGlobal(QPoint(0, 0)) - QPoint(0, menu->sizeHint().height()));
    });
}

void ModoDoCompositorMensagens::ajustarA(int larguraDaJanela) {
    const bool estreita = larguraDaJanela < 400;
    const int maximo = estreita ? 66 : larguraDaJanela < 600 ? 88 : 156;
    const QString rotulo = estreita ? compacto_textos::modoCurtoDoCompositor(_e.modo, _e.idioma)
                                    : compacto_textos::modoDoCompositor(_e.modo, _e.idioma);
    setMaximumWidth(maximo);
    // Shrunk to fit: the text is cut only when even the smallest size does not hold it. The
    // size goes in the chip's own sheet, which the application's sheet would otherwise win over.
    QFont f = font();
    int pixels = 13;
    f.setPixelSize(pixels);
    // Leaves 20, 42 or 110 pixels for the text at the three maximum widths. A label too wide at 13
    // pixels is tried at 12, 11 and 10, and only then cut.
    const int livre = maximo - 46; // the expand mark, the padding and the gap
    while (pixels > 10 && QFontMetrics(f).horizontalAdvance(rotulo) > livre) {
        --pixels;
        f.setPixelSize(pixels);
    }
    const tema::Cores& c = tema::atual().cores();
    setStyleSheet(u"QToolButton#mensagens-modo{border:1px solid %1;border-radius:14px;padding:3px 8px;"
                  "color:%2;background:transparent;font-size:%3px;}"_s.arg(
                      tema::css(c.contornoVariante), tema::css(c.naSuperficie), QString::number(pixels)));
    setText(componentes::textoDeBotao(QFontMetrics(f).elidedText(rotulo, Qt::ElideRight, livre)));
    // Keeps the uncut label readable from outside, as the visible text may end in an ellipsis.
    setProperty("rotulo", rotulo);
}

QMenu* ModoDoCompositorMensagens::montarMenu(QWidget* pai) {
    auto* menu = new QMenu(pai);
    menu->setStyleSheet(tema::atual().estiloDeMenu());
    const tema::Cores& c = tema::atual().cores();
    // Choosing an entry only reports its value through aoEscolher. The chip's own mode does not
    // change here, so its label and the mark stay as they were.
    const auto entrada = [&](const QString& valor, bool ativa) {
        const bool atual = valor == _e.modo;
        QAction* a = menu->addAction(
            recursos::iconeDaInterface(atual ? u"marcado"_s : u"vazio"_s, c.primaria),
            componentes::textoDeBotao(compacto_textos::modoDoCompositor(valor, _e.idioma) + u"\n"_s +
                                      compacto_textos::descricaoDoModo(valor, _e.idioma)));
        a->setObjectName(u"conversa-modo-"_s + valor);
        a->setEnabled(ativa);
        a->setCheckable(false);
        a->setProperty("atual", atual);
        connect(a, &QAction::triggered, this, [f = _e.aoEscolher, valor] {
            if (f) f(valor);
        });
    };
    entrada(u"desligado"_s, true);
    entrada(u"sugerir"_s, true);
    // Stays listed but disabled when automatic mode is not allowed.
    entrada(u"automatico"_s, _e.podeAutomatico);
    menu->addSeparator();
    QAction* padrao = menu->addAction(
        componentes::textoDeBotao(textoMensagensCompactas(u"Usar padrão da caixa"_s, _e.idioma)));
    padrao->setObjectName(u"conversa-modo-padrao"_s);
    connect(padrao, &QAction::triggered, this, [f = _e.aoEscolher] {
        // Travels through the same callback as the modes, so the receiver must accept this fourth
        // value too.
        if (f) f(u"padrao"_s);
    });
    return menu;
}

// ---- the composer row ----

CompositorMensagensCompacto::CompositorMensagensCompacto(QWidget* pai) : QWidget(pai) {
    _linha = new QHBoxLayout(this);
    _linha->setContentsMargins(0, 0, 0, 0);
    _campo = new QPlainTextEdit(this);
    _campo->setTabChangesFocus(true);
    _campo->setFrameShape(QFrame::NoFrame);
    _campo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _campo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    new EnterEnvia(_campo, [this] {
        // While a recording strip stands in the field's place the field is hidden and its
        // Enter does nothing.
        if (!_e.gravacao && _campo->isEnabled() && _e.aoEnviar) _e.aoEnviar();
    });
    connect(_campo, &QPlainTextEdit::textChanged, this, [this] {
        // The row is brought up to date before the caller hears of the change. Text set by code
        // also arrives here, not just typing.
        _ajustarAltura();
        _decidirBotao();
        if (_e.aoMudar) _e.aoMudar(_campo->toPlainText());
    });
    _emoji = new QToolButton(this);
    _emoji->setAutoRaise(true);
    _emoji->setCursor(Qt::PointingHandCursor);
    connect(_emoji, &QToolButton::clicked, this, [this] {
        if (_e.aoEmoji) _e.aoEmoji(_emoji);
    });
    _acao = new QToolButton(this);
    _acao->setCursor(Qt::PointingHandCursor);
    connect(_acao, &QToolButton::clicked, this, &CompositorMensagensCompacto::_aoTocarAcao);
    // Must come last: laying out the row uses the field and both buttons created above.
    definir({});
}

bool CompositorMensagensCompacto::gravarAgora() const {
    // Text of spaces alone counts as empty, so the microphone stays. A waiting file, a recording
    // in progress or a missing aoGravar turns the button into send.
    return _campo->toPlainText().trimmed().isEmpty() && !_e.temAnexos && _e.aoGravar && !_e.gravacao;
}

void CompositorMensagensCompacto::definir(Entradas e) {
    // Widgets from the previous call that are passed in again stay; the others are taken off the
    // screen. The guarded pointers skip those already destroyed elsewhere.
    for (const QPointer<QWidget>& w : std::as_const(_dados))
        if (w && w != e.inicio && w != e.seletorDeModo && w != e.gravacao && w != e.extra)
            componentes::tirarDaTela(w);
    _dados.clear();
    _e = std::move(e);
    _montar();
}

void CompositorMensagensCompacto::_montar() {
    // Deleting a layout item does not delete its widget, so the field keeps its text, caret and
    // focus target through every rebuild.
    while (QLayoutItem* item = _linha->takeAt(0))
        delete item;
    // Needed here as well as in definir, because a resize calls this method directly and would
    // otherwise list the same widgets twice.
    _dados.clear();
    _faixa = faixaDe(width());
    const tema::Cores& c = tema::atual().cores();
    const int lado = ladoDoBotao(width());
    _linha->setSpacing(width() < 400 ? 2 : 6);
    const auto colocar = [&](QWidget* w) {
        if (!w) return;
        w->setParent(this);
        // Qt hides a widget when it moves to a new parent, so it has to be shown again.
        w->show();
        _dados << w;
        _linha->addWidget(w, 0, Qt::AlignBottom);
    };
    if (auto* b = qobject_cast<QToolButton*>(_e.inicio)) b->setFixedSize(lado, lado);
    colocar(_e.inicio);
    _emoji->setObjectName(_e.chaveDoEmoji);
    const QString dicaEmoji = textoMensagensCompactas(u"Emoji"_s, _e.idioma);
    _emoji->setToolTip(componentes::dicaLiteral(dicaEmoji));
    _emoji->setAccessibleName(dicaEmoji);
    _emoji->setFixedSize(lado, lado);
    _emoji->setIcon(iconeDeEmoji(corDeIcone()));
    _emoji->setIconSize(QSize(22, 22));
    _emoji->setEnabled(_e.habilitado && !_e.gravacao);
    _linha->addWidget(_emoji, 0, Qt::AlignBottom);
    if (auto* modo = qobject_cast<ModoDoCompositorMensagens*>(_e.seletorDeModo)) modo->ajustarA(width());
    colocar(_e.seletorDeModo);

    _campo->setObjectName(_e.chaveDoCampo);
    _campo->setPlaceholderText(
        textoMensagensCompactas(_e.nota ? u"Nota para a equipe"_s : u"Digite uma mensagem"_s, _e.idioma));
    _campo->setEnabled(_e.habilitado);
    const QColor fundo = _e.nota ? componentes::comAlfa(c.terciaria, 0.22) : c.superficie;
    _campo->setStyleSheet(u"QPlainTextEdit{background:%1;color:%2;border:1px solid %3;border-radius:18px;"
                          "padding:4px 10px;}"_s.arg(tema::css(fundo), tema::css(c.naSuperficie),
                                                     tema::css(c.contornoVariante)));
    // During a recording the field is hidden and left out of the layout but keeps its text, which
    // is there again when the strip goes.
    _campo->setVisible(!_e.gravacao);
    if (_e.gravacao) {
        colocar(_e.gravacao);
        // Gives the strip the space the field would take; it works only once the strip is in the
        // layout.
        _linha->setStretchFactor(_e.gravacao, 1);
    } else {
        _linha->addWidget(_campo, 1, Qt::AlignBottom);
    }
    if (auto* b = qobject_cast<QToolButton*>(_e.extra)) b->setFixedSize(lado, lado);
    colocar(_e.extra);
    _acao->setFixedSize(lado, lado);
    _acao->setStyleSheet(
        u"QToolButton{background:%1;border:none;border-radius:%2px;}"
        "QToolButton:disabled{background:%3;}"_s.arg(tema::css(c.primaria), QString::number(lado / 2),
                                                     tema::css(componentes::comAlfa(c.naSuperficie, 0.12))));
    _linha->addWidget(_acao, 0, Qt::AlignBottom);
    _ajustarAltura();
    _decidirBotao();
}

void CompositorMensagensCompacto::_decidirBotao() {
    const tema::Cores& c = tema::atual().cores();
    const bool gravar = gravarAgora();
    const QString dica = textoMensagensCompactas(gravar ? u"Gravar áudio"_s : u"Enviar"_s, _e.idioma);
    _acao->setObjectName(gravar ? _e.chaveDoMicrofone : _e.chaveDoEnviar);
    _acao->setIcon(recursos::iconeDaInterface(gravar ? u"microfone"_s : u"enviar"_s, c.naPrimaria));
    _acao->setIconSize(QSize(20, 20));
    _acao->setToolTip(componentes::dicaLiteral(dica));
    _acao->setAccessibleName(dica);
    // A recording counts as content, so the button stays usable to finish it. With nothing to send
    // and no way to record, it is disabled.
    const bool vazio = _campo->toPlainText().trimmed().isEmpty() && !_e.temAnexos && !_e.gravacao;
    _acao->setEnabled(_e.habilitado && (gravar || !vazio));
}

void CompositorMensagensCompacto::_aoTocarAcao() {
    // Asks the same question that chose the icon, so the click does what the button shows.
    if (gravarAgora()) {
        if (_e.aoGravar) _e.aoGravar();
    } else if (_e.aoEnviar) {
        _e.aoEnviar();
    }
}

void CompositorMensagensCompacto::_ajustarAltura() {
    // From one line to six, then it scrolls.
    const QFontMetrics fm(_campo->font());
    int linhas = 0;
    // Counts lines as wrapped on screen, not paragraphs: one paragraph wrapped over three lines
    // plus an empty one makes four. A block not laid out yet counts as one.
    for (QTextBlock b = _campo->document()->begin(); b.isValid(); b = b.next())
        linhas += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
    linhas = std::clamp(linhas, 1, 6);
    const int altura = linhas * fm.lineSpacing() + 18;
    // Never lower than the buttons beside it. With a line spacing of 16, one line gives 34, raised
    // to 44 or 38 by width, while six lines give 114.
    _campo->setFixedHeight(std::max(altura, ladoDoBotao(width())));
}

void CompositorMensagensCompacto::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    // Going from 500 to 590 only stretches the field, while reaching 600 rebuilds the row with
    // smaller buttons and a wider chip.
    if (faixaDe(evento->size().width()) != _faixa) _montar();
}
