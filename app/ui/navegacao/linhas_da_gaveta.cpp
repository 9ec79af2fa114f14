/*
 * Builds the rows and headers of a conversation list as widgets that take their data at
 * construction, lay out labels and icons from it, and report clicks, keys and drops as signals.
 * Backgrounds are painted from the same data plus a few interaction flags, so a change of flag
 * needs update(). Dragging links them: a conversation row puts its id in the MIME data, a folder
 * header its name, and the header under the pointer decodes either one and emits the matching drop
 * signal. Label colours are read from the theme at construction, while paintEvent reads the theme
 * on each paint.
 */
#include "ui/navegacao/linhas_da_gaveta.h"

#include "ui/base/conexao_automatica_ui.h"

#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/tema.h"
#include "ui/navegacao/status_na_lista_visual.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using namespace linhas_da_gaveta;

using componentes::comAlfa;

// A one-line label that ends in an ellipsis when cut.
class RotuloCortado : public QLabel {
public:
    explicit RotuloCortado(const QString& texto, QWidget* pai = nullptr) : QLabel(pai) {
        // Titles and host names come from outside: plain text, set before the text.
        setTextFormat(Qt::PlainText);
        setText(texto);
        setMinimumWidth(0);
        // Ignored drops the text's width from the layout's reckoning, so a long title takes the
        // room that is left instead of widening the row.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    // QLabel would report a width that depends on its text. Zero lets the row shrink freely, while
    // the height still follows the font.
    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

protected:
    // The cut is worked out from the current width on each paint, and text() keeps the full
    // string, so a wider row shows more again. Drawing bypasses QLabel, so its own alignment and
    // margins have no effect here. The colour comes from the palette, which is why callers set
    // WindowText.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        p.setFont(font());
        const QString cortado = fontMetrics().elidedText(text(), Qt::ElideRight, width());
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, cortado);
    }
};

// Sizes may be fractional and are rounded to whole pixels: 10.5 becomes 11. The icon name doubles
// as the object name until a caller replaces it.
QLabel* icone(const QString& nome, const QColor& cor, double tamanho, QWidget* pai) {
    auto* l = new QLabel(pai);
    const int lado = qRound(tamanho);
    l->setPixmap(recursos::iconeDaInterface(nome, cor).pixmap(lado, lado));
    l->setFixedSize(lado, lado);
    l->setObjectName(nome);
    return l;
}

QToolButton* botaoPequeno(const QString& nome, const QColor& cor, const QString& dica, int lado,
                          QWidget* pai) {
    auto* b = new QToolButton(pai);
    b->setIcon(recursos::iconeDaInterface(nome, cor));
    // The icon leaves 5 px on each side: a 28 px button holds an 18 px icon, a 22 px button a 12
    // px one. lado therefore has to be above 10.
    b->setIconSize(QSize(lado - 10, lado - 10));
    b->setFixedSize(lado, lado);
    b->setAutoRaise(true);
    b->setToolTip(componentes::dicaLiteral(dica));
    b->setAccessibleName(dica);
    b->setCursor(Qt::PointingHandCursor);
    b->setObjectName(nome);
    return b;
}

// The colour goes in through the palette and the size in whole pixels, so 10.5 is drawn at 11.
// peso is cast straight to QFont::Weight and has to be a value of that scale.
QLabel* texto(const QString& t, const QColor& cor, double tamanho, int peso, QWidget* pai) {
    QLabel* l = componentes::rotuloDeTexto(t, pai);
    QFont f = l->font();
    f.setPixelSize(qRound(tamanho));
    f.setWeight(QFont::Weight(peso));
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, cor);
    l->setPalette(pal);
    return l;
}

bool teclaDeMenu(const QKeyEvent* e) {
    return e->key() == Qt::Key_Menu || (e->key() == Qt::Key_F10 && (e->modifiers() & Qt::ShiftModifier));
}

} // namespace

// ---- Conversation row

LinhaDaConversa::LinhaDaConversa(DadosDaLinha dados, QWidget* pai) : QWidget(pai), _dados(std::move(dados)) {
    const tema::Cores& c = tema::atual().cores();
    setFixedHeight(alturaDaLinha);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(_dados.titulo);
    setObjectName(QStringLiteral("linha-") + _dados.id);
    _ponto = new PontoDoToque(this);
    _pressaoLonga = new QTimer(this);
    _pressaoLonga->setSingleShot(true);
    _pressaoLonga->setInterval(500);
    // Clearing _apertada first makes the release that ends the long press fail its test in
    // mouseReleaseEvent, so the row opens its menu without also opening the conversation.
    connect(_pressaoLonga, &QTimer::timeout, this, [this] {
        _apertada = false;
        Q_EMIT menu(_ponto->ler());
    });

    auto* fila = new QHBoxLayout(this);
    fila->setContentsMargins(_dados.recuada ? 20 : 10, 0, 2, 0);
    fila->setSpacing(6);

    const QString marca = marcaDaEsquerda();
    QWidget* esquerda = nullptr;
    const QColor secundario = c.naSuperficieVariante;
    if (marca == u"status")
        esquerda = new MarcaDeStatus(_dados.status, 11, corDoModo(), this);
    else if (marca == u"premio")
        esquerda = icone(marca, comAlfa(QColor::fromRgba(corZu), 0.85), 11, this);
    else if (marca == u"terminal")
        esquerda = icone(marca, comAlfa(QColor::fromRgba(corCodigo), 0.85), 11, this);
    else if (marca == u"hub")
        esquerda = icone(marca, comAlfa(QColor::fromRgba(corMcp), 0.85), 11, this);
    else if (marca == u"servidor")
        esquerda = icone(marca, QColor::fromRgba(corSsh), 11, this);
    else if (marca == u"celular")
        esquerda = icone(marca, comAlfa(secundario, 0.60), 10.5, this);
    else
        esquerda = icone(marca, comAlfa(secundario, 0.38), 10.5, this);
    // Replaces the plain icon name set by icone, so the mark can be found as "marca-" plus its
    // kind, also when it is a MarcaDeStatus.
    esquerda->setObjectName(QStringLiteral("marca-") + marca);
    fila->addWidget(esquerda, 0, Qt::AlignVCenter);

    auto* titulo = new RotuloCortado(_dados.titulo, this);
    QFont f = titulo->font();
    f.setPixelSize(13);
    f.setWeight(_dados.ativa ? QFont::DemiBold : QFont::Normal);
    titulo->setFont(f);
    QPalette pal = titulo->palette();
    pal.setColor(QPalette::WindowText, _dados.ativa ? c.naSuperficie : comAlfa(c.naSuperficie, 0.88));
    titulo->setPalette(pal);
    titulo->setObjectName(QStringLiteral("titulo"));
    // The title is the one item with stretch, so it absorbs the free width and is cut first when
    // the row gets narrow.
    fila->addWidget(titulo, 1);

    if (!_dados.origem.isEmpty()) {
        // Only the one origin the system itself writes is translated.
        const QString quem = _dados.origem == u"Agentes encontrados"
                                 ? idioma::t(QStringLiteral("Agentes encontrados"))
                                 : _dados.origem;
        auto* raio = icone(QStringLiteral("raio"), QColor::fromRgba(corOrigem), 12, this);
        raio->setToolTip(
            componentes::dicaLiteral(idioma::t(QStringLiteral("Aberta por")) + QStringLiteral(": ") + quem));
        fila->addWidget(raio, 0, Qt::AlignVCenter);
    }
    if (_dados.fixada) {
        auto* pino = icone(QStringLiteral("fixar"), c.primaria, 12, this);
        pino->setToolTip(idioma::t(QStringLiteral("Fixada")));
        fila->addWidget(pino, 0, Qt::AlignVCenter);
    }
    auto* quando = texto(_dados.quando, secundario, 11, QFont::Normal, this);
    quando->setObjectName(QStringLiteral("quando"));
    fila->addWidget(quando, 0, Qt::AlignVCenter);
    _mais = botaoPequeno(QStringLiteral("pontos"), secundario, idioma::t(QStringLiteral("Mais opções")), 28,
                         this);
    connect(_mais, &QToolButton::clicked, this, [this] {
        // The menu signal carries the global point under the button's lower left corner. If the
        // button is not visible it carries a null QPoint, which receivers must be ready for.
        const QPoint canto = _mais->isVisible() ? _mais->mapToGlobal(QPoint(0, _mais->height())) : QPoint();
        Q_EMIT menu(canto);
    });
    fila->addWidget(_mais, 0, Qt::AlignVCenter);
}

// One mark is shown, so the order of the tests is the priority: a status hides the mode, a mode
// hides the place. A row with modoCodigo and lugarSsh gives "terminal"; the same row with any
// status gives "status". The returned text is also an icon name, except for "status".
QString LinhaDaConversa::marcaDaEsquerda() const {
    if (_dados.status != StatusNaLista::nenhum) return QStringLiteral("status");
    if (_dados.modoZu) return QStringLiteral("premio");
    if (_dados.modoCodigo) return QStringLiteral("terminal");
    if (_dados.comMcp) return QStringLiteral("hub");
    if (_dados.lugarSsh) return QStringLiteral("servidor");
    if (_dados.soNesteAparelho) return QStringLiteral("celular");
    return QStringLiteral("conversa");
}

// Hands the mode's colour to the status mark, which has taken the place of the mode's icon. The
// tests keep the same order as in marcaDaEsquerda, so a row with several modes has one consistent
// colour. Without a mode there is no colour to pass.
std::optional<QColor> LinhaDaConversa::corDoModo() const {
    if (_dados.modoZu) return QColor::fromRgba(corZu);
    if (_dados.modoCodigo) return QColor::fromRgba(corCodigo);
    if (_dados.comMcp) return QColor::fromRgba(corMcp);
    return std::nullopt;
}

void LinhaDaConversa::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const tema::Cores& c = tema::atual().cores();
    // One pixel is left free above and below, so the backgrounds of neighbouring rows do not
    // touch.
    const QRectF caixa = QRectF(rect()).adjusted(0, 1, 0, -1);
    // A row that is both active and pinned gets the stronger active shade, 0.45, and not the sum
    // of the two.
    if (_dados.ativa || _dados.fixada) {
        p.setPen(Qt::NoPen);
        p.setBrush(comAlfa(c.containerPrimario, _dados.ativa ? 0.45 : 0.16));
        p.drawRoundedRect(caixa, 8, 8);
    }
    // The status wash goes over the active or pinned shade and is skipped when the status has
    // none. It depends on the width, so it is asked for again on each paint.
    if (const auto lavado =
            status_na_lista_visual::fundoDoStatus(_dados.status, tema::atual().escuro(), width())) {
        p.setPen(Qt::NoPen);
        p.setBrush(*lavado);
        p.drawRoundedRect(caixa, 8, 8);
    }
    if (_dados.fixada)
        p.fillRect(QRectF(0, caixa.top() + 4, 2, caixa.height() - 8), comAlfa(c.primaria, 0.72));
    // Drawn last so that the veil fades everything painted above. The child labels are painted
    // after the parent and stay at full strength.
    if (_arrastando) p.fillRect(rect(), comAlfa(c.superficie, 0.6));
}

void LinhaDaConversa::mousePressEvent(QMouseEvent* e) {
    setFocus(Qt::MouseFocusReason);
    if (e->button() == Qt::LeftButton) {
        _apertada = true;
        _inicioDoToque = e->pos();
        // The timer starts with each left press; a release or a movement past the drag distance
        // stops it, which leaves the menu to a press held still.
        _pressaoLonga->start();
    }
    QWidget::mousePressEvent(e);
}

void LinhaDaConversa::mouseMoveEvent(QMouseEvent* e) {
    if (!_apertada) return;
    // Small movements still count as a click. The distance is horizontal plus vertical: with a
    // threshold of 10, moving 6 across and 3 down gives 9 and does not start a drag.
    if ((e->pos() - _inicioDoToque).manhattanLength() < QApplication::startDragDistance()) return;
    // Stopped before the SSH test, so moving also cancels the long press on rows that cannot be
    // dragged. Those rows keep _apertada, and a release inside them still opens the conversation.
    _pressaoLonga->stop();
    // A row on an SSH place stays where it is.
    if (_dados.lugarSsh) return;
    // The gesture is now a drag: with the flag cleared, further moves start no second drag and a
    // release does not open the row.
    _apertada = false;
    auto* dados = new QMimeData;
    dados->setData(QString::fromLatin1(tipoDoArrasto), _dados.id.toUtf8());
    auto* arrasto = new QDrag(this);
    arrasto->setMimeData(dados);
    // The chip under the pointer: the title on the primary container colour.
    const tema::Cores& c = tema::atual().cores();
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    const QFontMetrics fm(f);
    const QString t = fm.elidedText(_dados.titulo, Qt::ElideRight, 220);
    // The text is cut at 220 px before it is measured, so the 10 px on each side bring the chip to
    // about 240 px at most.
    QPixmap chip(fm.horizontalAdvance(t) + 20, fm.height() + 12);
    // A new pixmap holds undefined pixels; clearing it keeps the area outside the rounded corners
    // transparent.
    chip.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has ended before the pixmap is handed to
        // the drag.
        QPainter p(&chip);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(c.containerPrimario);
        p.drawRoundedRect(chip.rect(), 10, 10);
        p.setPen(c.naContainerPrimario);
        p.setFont(f);
        p.drawText(chip.rect(), Qt::AlignCenter, t);
    }
    arrasto->setPixmap(chip);
    arrasto->setHotSpot(QPoint(0, 0));
    // exec returns only when the drag is over, so the flag has to be set before it for paintEvent
    // to draw the veil meanwhile.
    _arrastando = true;
    update();
    arrasto->exec(Qt::MoveAction);
    _arrastando = false;
    update();
}

void LinhaDaConversa::mouseReleaseEvent(QMouseEvent* e) {
    _pressaoLonga->stop();
    // A click needs the press to have started on this row, the left button and a release inside
    // it. _apertada is false by now if a long press or a drag took over the gesture.
    const bool tocou = _apertada && e->button() == Qt::LeftButton && rect().contains(e->pos());
    _apertada = false;
    // Emitted last: nothing touches the row after it, so a receiver may replace the list while
    // handling it.
    if (tocou) Q_EMIT abrir();
}

void LinhaDaConversa::contextMenuEvent(QContextMenuEvent* e) {
    // A menu asked for from the keyboard has no pointer position worth using, so it opens at the
    // middle of the row.
    if (e->reason() == QContextMenuEvent::Keyboard)
        Q_EMIT menu(mapToGlobal(rect().center()));
    else
        Q_EMIT menu(e->globalPos());
}

void LinhaDaConversa::keyPressEvent(QKeyEvent* e) {
    if (teclaDeMenu(e)) {
        Q_EMIT menu(mapToGlobal(rect().center()));
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        Q_EMIT abrir();
        return;
    }
    QWidget::keyPressEvent(e);
}

// ---- Group header

namespace linhas_da_gaveta {

namespace {

// conectado has three values: true, false and unknown. Unknown differs from true, so a host whose
// state is not known can still count as trying, while a live connection overrides whatever the
// automatic connection reports.
bool tentando(const DadosDoCabecalho& d) {
    return d.conectado != std::optional(true) &&
           (d.autoConexao == EstadoAutoConexao::conectando || d.autoConexao == EstadoAutoConexao::aguardando);
}

// Trying wins over a past failure: with falhouConexao set and autoConexao at aguardando, the
// result is false until the attempts stop.
bool emProblema(const DadosDoCabecalho& d) {
    return d.conectado != std::optional(true) && !tentando(d) &&
           (d.falhouConexao || d.autoConexao == EstadoAutoConexao::precisaEntrar);
}

} // namespace

QString textoDaConexao(const DadosDoCabecalho& d) {
    QString t;
    // The automatic state supplies the text unless it disagrees with a live connection. With
    // conectado true and autoConexao at aguardando its label is skipped and the text is
    // "Conectado". An empty label falls through to conectado as well.
    if (!(d.conectado == std::optional(true) && d.autoConexao != EstadoAutoConexao::conectada))
        t = conexao_automatica_ui::rotuloDoEstado(d.autoConexao);
    if (!t.isEmpty()) return t;
    if (d.conectado == std::optional(true)) return idioma::t(QStringLiteral("Conectado"));
    if (d.conectado == std::optional(false)) return idioma::t(QStringLiteral("Desconectado"));
    // From here conectado is unknown, and the two texts say why: the cloud could not be asked, or
    // only the host computer can tell.
    if (d.naNuvem) return idioma::t(QStringLiteral("não consegui perguntar agora"));
    return idioma::t(QStringLiteral("só o computador que hospeda sabe"));
}

// The order decides the overlaps. Trying comes first, then unknown, so a failed connection with no
// known state gives vazio and not problema. Past the third test conectado holds false, and a
// failure or a needed login separates problema from desconectado.
Ponto pontoDe(const DadosDoCabecalho& d) {
    if (tentando(d)) return Ponto::tentando;
    if (!d.conectado) return Ponto::vazio;
    if (*d.conectado) return Ponto::conectado;
    return emProblema(d) ? Ponto::problema : Ponto::desconectado;
}

} // namespace linhas_da_gaveta

namespace {

// The 7 × 7 connection dot.
class PontoDeConexao : public QWidget {
public:
    PontoDeConexao(linhas_da_gaveta::Ponto ponto, QWidget* pai) : QWidget(pai), _ponto(ponto) {
        setFixedSize(9, 9);
        setObjectName(QStringLiteral("ponto-de-conexao"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        using linhas_da_gaveta::Ponto;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const tema::Cores& c = tema::atual().cores();
        const QRectF r(1, 1, 7, 7);
        switch (_ponto) {
        case Ponto::tentando:
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(corOrigem));
            break;
        case Ponto::vazio:
            // Unknown is the one state drawn as a ring, so it differs from desconectado in shape
            // and not just in shade.
            p.setPen(QPen(comAlfa(c.naSuperficieVariante, 0.72), 1.2));
            p.setBrush(Qt::NoBrush);
            break;
        case Ponto::conectado:
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(tema::fixas::encontrado));
            break;
        case Ponto::problema:
            p.setPen(Qt::NoPen);
            p.setBrush(c.erro);
            break;
        case Ponto::desconectado:
            p.setPen(Qt::NoPen);
            p.setBrush(c.naSuperficieVariante);
            break;
        }
        // The inset leaves a 5.8 px circle. The ring's 1.2 px pen adds 0.6 on each side, which
        // brings it to 7 px and keeps it unclipped inside the 9 px widget.
        p.drawEllipse(r.adjusted(0.6, 0.6, -0.6, -0.6));
    }

private:
    linhas_da_gaveta::Ponto _ponto;
};

// Builds a small badge of an icon and a word in the same colour. The host name goes only into the
// tooltip, so a long one does not take width from the title.
QWidget* selo(const QString& rotulo, const QString& nomeDoIcone, const QColor& cor, const QString& dica,
              QWidget* pai) {
    auto* s = new QWidget(pai);
    auto* f = new QHBoxLayout(s);
    f->setContentsMargins(4, 1, 5, 1);
    f->setSpacing(3);
    f->addWidget(icone(nomeDoIcone, cor, 10, s));
    f->addWidget(texto(rotulo, cor, 10, QFont::DemiBold, s));
    s->setToolTip(componentes::dicaLiteral(dica));
    s->setObjectName(QStringLiteral("selo"));
    return s;
}

} // namespace

CabecalhoDoGrupo::CabecalhoDoGrupo(DadosDoCabecalho dados, QWidget* pai)
    : QWidget(pai), _dados(std::move(dados)) {
    const tema::Cores& c = tema::atual().cores();
    const QColor secundario = c.naSuperficieVariante;
    setMinimumHeight(alturaDoCabecalho);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::PointingHandCursor);
    // Qt sends drag events only to widgets that accept drops, so a header without aceitaSoltar is
    // passed over by both kinds of drag.
    setAcceptDrops(_dados.aceitaSoltar);
    setObjectName(QStringLiteral("cabecalho-") + _dados.chave);
    setAccessibleName(_dados.titulo);

    auto* fila = new QHBoxLayout(this);
    fila->setContentsMargins(6, 3, 4, 3);
    fila->setSpacing(4);
    fila->addWidget(
        icone(_dados.recolhido ? QStringLiteral("chevronDireita") : QStringLiteral("chevronBaixo"),
              secundario, 12, this),
        0, Qt::AlignVCenter);
    if (_dados.fixadas)
        fila->addWidget(icone(QStringLiteral("fixar"), c.primaria, 12, this), 0, Qt::AlignVCenter);
    if (_dados.resumo.status != StatusNaLista::nenhum)
        fila->addWidget(new MarcaDeStatus(_dados.resumo.status, 11, std::nullopt, this), 0, Qt::AlignVCenter);
    if (_dados.resumo.rodando > 0) {
        // The number goes in after translation, so each language can place {n} where its sentence
        // needs it.
        const QString rodando = idioma::t(QStringLiteral("{n} rodando"))
                                    .replace(QStringLiteral("{n}"), QString::number(_dados.resumo.rodando));
        // The summary has one status mark, which may show something other than running. With 2
        // running under another status, the header gets that mark, a small spinner and the pill
        // "2"; if the mark already says running, the second spinner is left out.
        if (_dados.resumo.status != StatusNaLista::rodando) {
            auto* girador = new MarcaDeStatus(StatusNaLista::rodando, 9, std::nullopt, this);
            girador->setAccessibleName(rodando);
            girador->setObjectName(QStringLiteral("girador-pequeno"));
            fila->addWidget(girador, 0, Qt::AlignVCenter);
        }
        auto* pilula =
            texto(QString::number(_dados.resumo.rodando), c.naContainerPrimario, 10, QFont::Bold, this);
        pilula->setAutoFillBackground(false);
        pilula->setStyleSheet(QStringLiteral("background:%1;border-radius:6px;padding:0 5px;")
                                  .arg(tema::css(c.containerPrimario)));
        pilula->setObjectName(QStringLiteral("executando-na-pasta-") + _dados.titulo);
        pilula->setToolTip(componentes::dicaLiteral(rodando));
        pilula->setAccessibleName(idioma::t(QStringLiteral("Trabalhando")) + QStringLiteral(": ") +
                                  QString::number(_dados.resumo.rodando));
        fila->addWidget(pilula, 0, Qt::AlignVCenter);
    }
    if (_dados.pastaAusente) {
        auto* ausente = icone(QStringLiteral("pastaAusente"), c.erro, 13, this);
        ausente->setToolTip(idioma::t(QStringLiteral("Pasta não encontrada")));
        fila->addWidget(ausente, 0, Qt::AlignVCenter);
    }
    // The place icon and the connection dot belong to folders only; other groups go straight to
    // the title.
    if (_dados.ehPasta) {
        // naNuvem counts only together with ssh: a cloud for a cloud host, a computer for other
        // SSH hosts, a folder for the rest.
        const QString lugar = _dados.ssh
                                  ? (_dados.naNuvem ? QStringLiteral("nuvem") : QStringLiteral("computador"))
                                  : QStringLiteral("pasta");
        fila->addWidget(icone(lugar, _dados.ssh && _dados.naNuvem ? c.primaria : secundario, 13, this), 0,
                        Qt::AlignVCenter);
        auto* ponto = new PontoDeConexao(linhas_da_gaveta::pontoDe(_dados), this);
        ponto->setToolTip(linhas_da_gaveta::textoDaConexao(_dados));
        fila->addWidget(ponto, 0, Qt::AlignVCenter);
    }

    auto* coluna = new QVBoxLayout;
    coluna->setSpacing(0);
    auto* titulo = new RotuloCortado(_dados.titulo, this);
    QFont f = titulo->font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    titulo->setFont(f);
    QPalette pal = titulo->palette();
    pal.setColor(QPalette::WindowText, _dados.fixadas ? c.primaria : secundario);
    titulo->setPalette(pal);
    titulo->setObjectName(QStringLiteral("titulo"));
    coluna->addWidget(titulo);
    if (_dados.subtitulo) {
        auto* sub = new RotuloCortado(*_dados.subtitulo, this);
        QFont fs = sub->font();
        fs.setPixelSize(10);
        sub->setFont(fs);
        QPalette ps = sub->palette();
        ps.setColor(QPalette::WindowText, comAlfa(secundario, 0.8));
        sub->setPalette(ps);
        sub->setObjectName(QStringLiteral("subtitulo"));
        coluna->addWidget(sub);
    }
    // The title column takes the remaining width, so badges, counter and buttons stay at the right
    // edge.
    fila->addLayout(coluna, 1);

    if (_dados.deOutroAparelho && !_dados.rotuloDoHost.isEmpty()) {
        const QString soEm = idioma::t(QStringLiteral("só em"));
        fila->addWidget(
            selo(soEm, QStringLiteral("computador"), secundario, soEm + u' ' + _dados.rotuloDoHost, this), 0,
            Qt::AlignVCenter);
    }
    if (_dados.ssh && !_dados.rotuloDoHost.isEmpty()) {
        // Asks pontoDe again, so the badge turns to the error colour in exactly the cases where
        // the dot does. That colour takes precedence over the cloud's primary one.
        const bool problema = linhas_da_gaveta::pontoDe(_dados) == linhas_da_gaveta::Ponto::problema;
        const QColor cor = problema ? c.erro : (_dados.naNuvem ? c.primaria : secundario);
        fila->addWidget(selo(QStringLiteral("SSH"),
                             _dados.naNuvem ? QStringLiteral("nuvem") : QStringLiteral("servidor"), cor,
                             QStringLiteral("SSH · ") + _dados.rotuloDoHost, this),
                        0, Qt::AlignVCenter);
    }
    // The spinner replaces the button while reconnecting, so a second request cannot be clicked in
    // the meantime.
    if (_dados.reconectando) {
        auto* girando = new MarcaDeStatus(StatusNaLista::rodando, 11, std::nullopt, this);
        girando->setObjectName(QStringLiteral("reconectando"));
        fila->addWidget(girando, 0, Qt::AlignVCenter);
    } else if (_dados.comReconectar) {
        auto* b =
            botaoPequeno(QStringLiteral("atualizar"), c.terciaria.isValid() ? c.terciaria : c.secundaria,
                         idioma::t(QStringLiteral("Reconectar")), 22, this);
        connect(b, &QToolButton::clicked, this, &CabecalhoDoGrupo::reconectar);
        fila->addWidget(b, 0, Qt::AlignVCenter);
    }
    if (_dados.quantidade > 0) {
        auto* n =
            texto(QString::number(_dados.quantidade), comAlfa(secundario, 0.75), 11, QFont::Normal, this);
        n->setObjectName(QStringLiteral("quantidade"));
        fila->addWidget(n, 0, Qt::AlignVCenter);
    }
    if (_dados.comNovaConversa) {
        _novo = botaoPequeno(QStringLiteral("adicionar"), c.primaria,
                             idioma::t(QStringLiteral("Novo chat na pasta")), 22, this);
        connect(_novo, &QToolButton::clicked, this, &CabecalhoDoGrupo::novaConversa);
        fila->addWidget(_novo, 0, Qt::AlignVCenter);
    }
    if (_dados.comMenu) {
        _menu = botaoPequeno(QStringLiteral("pontos"), secundario,
                             idioma::t(QStringLiteral("Opções da pasta")), 22, this);
        // This button sends a null point, while the context menu and the keyboard send a global
        // position; receivers of menu have to handle both.
        connect(_menu, &QToolButton::clicked, this, [this] { Q_EMIT menu(QPoint()); });
        fila->addWidget(_menu, 0, Qt::AlignVCenter);
    }
    // Runs after both buttons have been created or left out, since it installs their opacity
    // effects and sets the hidden starting state.
    _mostrarBotoes(false);
}

void CabecalhoDoGrupo::_mostrarBotoes(bool mostrar) {
    for (QToolButton* b : {_novo, _menu}) {
        // A header without the new chat or the menu option has no such button, and the pointer is
        // null.
        if (!b) continue;
        // Hidden buttons take no room, so a long folder name keeps its width until the
        // pointer comes; they fade in and out over 100 ms and ignore the pointer while hidden.
        auto* efeito = qobject_cast<QGraphicsOpacityEffect*>(b->graphicsEffect());
        // Made on the first call, with the button at opacity 0 and hidden. Later calls find the
        // effect and change only its target.
        if (!efeito) {
            efeito = new QGraphicsOpacityEffect(b);
            efeito->setOpacity(0);
            b->setGraphicsEffect(efeito);
            b->setVisible(false);
        }
        b->setAttribute(Qt::WA_TransparentForMouseEvents, !mostrar);
        // Shown before the animation starts, since a fade in on a hidden button would not be seen.
        // Hiding waits for the end of the fade out.
        if (mostrar) b->setVisible(true);
        // No start value is set, so the animation begins at the current opacity. A pointer that
        // leaves halfway through the fade in starts the fade out from there, without a jump.
        auto* animacao = new QPropertyAnimation(efeito, "opacity", b);
        animacao->setDuration(100);
        animacao->setEndValue(mostrar ? 1.0 : 0.0);
        if (!mostrar)
            connect(animacao, &QPropertyAnimation::finished, b, [this, b] {
                // The pointer may have come back during the 100 ms; _sobre is tested at the end so
                // that a stale fade out does not hide a button that is wanted again.
                if (!_sobre) b->setVisible(false);
            });
        animacao->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void CabecalhoDoGrupo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const tema::Cores& c = tema::atual().cores();
    p.setPen(Qt::NoPen);
    if (_dados.fixadas) {
        p.setBrush(comAlfa(c.containerPrimario, 0.22));
        p.drawRoundedRect(QRectF(rect()).adjusted(0, 1, 0, -1), 6, 6);
    }
    // The two drop hints differ: a conversation tints the whole header, a folder draws a 2 px line
    // along its top edge.
    if (_soltando) {
        p.setBrush(comAlfa(QColor::fromRgba(corSoltar), 0.14));
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    if (_pastaPorCima) {
        p.setBrush(c.primaria);
        p.drawRect(QRect(0, 0, width(), 2));
    }
}

void CabecalhoDoGrupo::enterEvent(QEnterEvent* e) {
    // Set before the call, because the finished handler of an earlier fade out reads it.
    _sobre = true;
    _mostrarBotoes(true);
    QWidget::enterEvent(e);
}

void CabecalhoDoGrupo::leaveEvent(QEvent* e) {
    _sobre = false;
    _mostrarBotoes(false);
    QWidget::leaveEvent(e);
}

void CabecalhoDoGrupo::mousePressEvent(QMouseEvent* e) {
    _ultimoToque = e->globalPosition().toPoint();
    _inicioDoToque = e->pos();
    _apertado = e->button() == Qt::LeftButton;
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(e);
}

void CabecalhoDoGrupo::mouseMoveEvent(QMouseEvent* e) {
    // Only folders travel; the other groups keep the press as a plain click.
    if (!_apertado || !_dados.ehPasta) return;
    if ((e->pos() - _inicioDoToque).manhattanLength() < QApplication::startDragDistance()) return;
    // Cleared before the drag starts, so later move events do not start another one.
    _apertado = false;
    _arrastar();
}

void CabecalhoDoGrupo::_arrastar() {
    // The folder's name is the key without its first two characters. dragEnterEvent and dropEvent
    // cut their own key the same way to recognise the folder itself, so the prefix length has to
    // agree in all three.
    const QString nome = _dados.chave.mid(2);
    auto* dados = new QMimeData;
    dados->setData(QString::fromLatin1(tipoDoArrastoDePasta), nome.toUtf8());
    auto* arrasto = new QDrag(this);
    arrasto->setMimeData(dados);
    // The chip under the pointer: a handle and the name on the secondary container colour.
    const tema::Cores& c = tema::atual().cores();
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::Bold);
    const QFontMetrics fm(f);
    const QString t = fm.elidedText(nome, Qt::ElideRight, 220);
    const int alturaDoChip = fm.height() + 12;
    // The 44 px hold the handle, from 8 to 24, the text's start at 30 and 10 px on the right, with
    // 4 to spare. The name itself is cut at 220 px.
    QPixmap chip(fm.horizontalAdvance(t) + 44, alturaDoChip);
    chip.fill(Qt::transparent);
    {
        QPainter p(&chip);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(c.containerSecundario);
        p.drawRoundedRect(chip.rect(), 10, 10);
        p.drawPixmap(
            8, (alturaDoChip - 16) / 2,
            recursos::iconeDaInterface(QStringLiteral("arrastar"), c.naContainerSecundario).pixmap(16, 16));
        p.setPen(c.naContainerSecundario);
        p.setFont(f);
        p.drawText(chip.rect().adjusted(30, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft, t);
    }
    arrasto->setPixmap(chip);
    arrasto->setHotSpot(QPoint(0, 0));
    // The header stays in place, faded, while it travels.
    auto* efeito = new QGraphicsOpacityEffect(this);
    efeito->setOpacity(0.4);
    // The widget takes ownership of the effect, so the setGraphicsEffect(nullptr) after the drag
    // deletes it and restores full opacity.
    setGraphicsEffect(efeito);
    _arrastando = true;
    // exec runs an event loop, and handling the drop may rebuild the list and delete this header.
    // Without the test on self, the lines after it would write to freed memory.
    QPointer<CabecalhoDoGrupo> self(this);
    arrasto->exec(Qt::MoveAction);
    if (!self) return;
    _arrastando = false;
    setGraphicsEffect(nullptr);
}

void CabecalhoDoGrupo::mouseReleaseEvent(QMouseEvent* e) {
    _apertado = false;
    if (e->button() == Qt::LeftButton && rect().contains(e->pos())) Q_EMIT tocar();
}

void CabecalhoDoGrupo::contextMenuEvent(QContextMenuEvent* e) {
    // Groups without a menu emit nothing, on the same condition that decides whether the button
    // exists.
    if (!_dados.comMenu) return;
    if (e->reason() == QContextMenuEvent::Keyboard)
        Q_EMIT menu(mapToGlobal(rect().center()));
    else
        Q_EMIT menu(e->globalPos());
}

void CabecalhoDoGrupo::keyPressEvent(QKeyEvent* e) {
    if (teclaDeMenu(e)) {
        // The key is consumed here even when the group has no menu.
        if (_dados.comMenu) Q_EMIT menu(mapToGlobal(rect().center()));
        return;
    }
    QWidget::keyPressEvent(e);
}

void CabecalhoDoGrupo::dragEnterEvent(QDragEnterEvent* e) {
    // A drag that is not accepted on entry is refused, and Qt then sends no drop. Each early
    // return here therefore means that this header is not a target.
    if (!_dados.aceitaSoltar) return;
    // The folder format is tested first and always returns, so a payload with both formats is
    // treated as a folder.
    if (e->mimeData()->hasFormat(QString::fromLatin1(tipoDoArrastoDePasta))) {
        // A folder over its own header is refused.
        const QString pasta =
            QString::fromUtf8(e->mimeData()->data(QString::fromLatin1(tipoDoArrastoDePasta)));
        if (!_dados.ehPasta || pasta.isEmpty() || pasta == _dados.chave.mid(2)) return;
        e->acceptProposedAction();
        _pastaPorCima = true;
        update();
        return;
    }
    if (!e->mimeData()->hasFormat(QString::fromLatin1(tipoDoArrasto))) return;
    e->acceptProposedAction();
    _soltando = true;
    update();
}

void CabecalhoDoGrupo::dragLeaveEvent(QDragLeaveEvent*) {
    // Both flags are cleared whichever drag was over the header, since only one of them can have
    // been set.
    _soltando = false;
    _pastaPorCima = false;
    update();
}

void CabecalhoDoGrupo::dropEvent(QDropEvent* e) {
    // A drop comes without a dragLeaveEvent, so the hints have to be removed here too.
    _soltando = false;
    _pastaPorCima = false;
    update();
    if (e->mimeData()->hasFormat(QString::fromLatin1(tipoDoArrastoDePasta))) {
        const QString pasta =
            QString::fromUtf8(e->mimeData()->data(QString::fromLatin1(tipoDoArrastoDePasta)));
        // The same tests as on entry, made again on the data that is really dropped: an empty name
        // or the folder itself changes nothing.
        if (!_dados.ehPasta || pasta.isEmpty() || pasta == _dados.chave.mid(2)) return;
        e->acceptProposedAction();
        // The signal carries the name of the folder that was dragged; the target is the header
        // that emits it.
        Q_EMIT soltarPasta(pasta);
        return;
    }
    const QString id = QString::fromUtf8(e->mimeData()->data(QString::fromLatin1(tipoDoArrasto)));
    // data() gives an empty array when the format is absent, so this also ends a drop of any other
    // kind.
    if (id.isEmpty()) return;
    e->acceptProposedAction();
    Q_EMIT soltarConversa(id);
}

// ---- Archived section row

LinhaDosArquivados::LinhaDosArquivados(int quantidade, bool recolhido, QWidget* pai)
    : QWidget(pai), _quantidade(quantidade), _recolhido(recolhido) {
    const QColor cor = comAlfa(tema::atual().cores().naSuperficieVariante, 0.75);
    setObjectName(QStringLiteral("linha-dos-arquivados"));
    setFixedHeight(alturaDoCabecalho);
    // This row is reached with Tab, and its keys include Space, as a button's would.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    // Inside this class texto means the member, which hides the helper of the same name. It reads
    // _quantidade, already set by the initialiser list.
    setAccessibleName(texto());
    // Announced as a button whose expanded state follows the section.
    setAccessibleDescription(recolhido ? idioma::t(QStringLiteral("recolhido"))
                                       : idioma::t(QStringLiteral("expandido")));
    auto* fila = new QHBoxLayout(this);
    fila->setContentsMargins(6, 0, 6, 0);
    fila->setSpacing(6);
    fila->addWidget(
        icone(recolhido ? QStringLiteral("chevronDireita") : QStringLiteral("chevronBaixo"), cor, 12, this));
    fila->addWidget(icone(QStringLiteral("caixaArquivo"), cor, 13, this));
    auto* t = new RotuloCortado(texto(), this);
    QFont f = t->font();
    f.setPixelSize(12);
    t->setFont(f);
    QPalette pal = t->palette();
    pal.setColor(QPalette::WindowText, cor);
    t->setPalette(pal);
    fila->addWidget(t, 1);
}

// Used for both the visible label and the accessible name, so they cannot drift apart; 12 gives
// "Arquivados (12)".
QString LinhaDosArquivados::texto() const {
    return idioma::t(QStringLiteral("Arquivados")) + QStringLiteral(" (") + QString::number(_quantidade) +
           QLatin1Char(')');
}

void LinhaDosArquivados::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->pos())) Q_EMIT tocar();
}

void LinhaDosArquivados::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
        Q_EMIT tocar();
        return;
    }
    QWidget::keyPressEvent(e);
}

// ---- Shared room row

using namespace Qt::StringLiterals;

// Joins the fields that the row shows into one string, so two rooms that differ in any of them get
// different keys. The 0x1F separator keeps neighbouring fields apart: without it, titulo "ab" with
// equipe "c" would equal "a" with "bc". The last two characters are the flags, so a muted,
// inactive room ends in "10".
QString DadosDaSala::chave() const {
    QString c = u"sala:"_s + id;
    for (const QString& parte : {titulo, equipe, quando, QString::number(naoLidas)})
        c += u'\x1f' + parte;
    return c + u'\x1f' + (silenciada ? u'1' : u'0') + (ativa ? u'1' : u'0');
}

LinhaDaSalaCompartilhada::LinhaDaSalaCompartilhada(DadosDaSala dados, QWidget* pai)
    : QWidget(pai), _dados(std::move(dados)) {
    const tema::Cores& c = tema::atual().cores();
    setFixedHeight(alturaDaLinha);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(_dados.titulo);
    setObjectName(u"sala-compartilhada-"_s + _dados.id);
    const QString conversa = idioma::t(u"Conversa compartilhada"_s);
    // The team is optional; without one the second line of the tooltip is only the general
    // description, with no stray separator.
    const QString onde = _dados.equipe.isEmpty() ? conversa : _dados.equipe + u" · "_s + conversa;
    setToolTip(componentes::dicaLiteral(_dados.titulo + u"\n"_s + onde));

    auto* fila = new QHBoxLayout(this);
    fila->setContentsMargins(10, 0, 10, 0);
    fila->setSpacing(6);
    const QColor secundario = c.naSuperficieVariante;
    QLabel* marca = icone(u"grupos"_s, comAlfa(c.primaria, 0.85), 11, this);
    marca->setObjectName(u"marca-sala"_s);
    fila->addWidget(marca, 0, Qt::AlignVCenter);

    auto* titulo = new RotuloCortado(_dados.titulo, this);
    QFont f = titulo->font();
    f.setPixelSize(13);
    // Unread messages make the title bold as in the active row, but its colour stays at the softer
    // 0.88 unless the room is active.
    f.setWeight(_dados.ativa || _dados.naoLidas > 0 ? QFont::DemiBold : QFont::Normal);
    titulo->setFont(f);
    QPalette pal = titulo->palette();
    pal.setColor(QPalette::WindowText, _dados.ativa ? c.naSuperficie : comAlfa(c.naSuperficie, 0.88));
    titulo->setPalette(pal);
    titulo->setObjectName(u"titulo"_s);
    fila->addWidget(titulo, 1);

    if (_dados.silenciada) {
        QLabel* mudo = icone(u"sinoRiscado"_s, comAlfa(secundario, 0.7), 11, this);
        mudo->setToolTip(idioma::t(u"Silenciada"_s));
        fila->addWidget(mudo, 0, Qt::AlignVCenter);
    }
    // The counter and the time share one place, and unread messages win it. 99 is shown as it is,
    // and 100 becomes "99+", which limits the width taken from the title.
    if (_dados.naoLidas > 0) {
        // A muted room counts in grey, as the team inbox does.
        auto* n = texto(_dados.naoLidas > 99 ? u"99+"_s : QString::number(_dados.naoLidas),
                        _dados.silenciada ? secundario : c.naPrimaria, 10.5, QFont::DemiBold, this);
        n->setObjectName(u"nao-lidas"_s);
        n->setAlignment(Qt::AlignCenter);
        // Height 18 with radius 9 gives round ends, and the minimum width keeps a single digit
        // from making the badge narrower than it is tall.
        n->setMinimumWidth(18);
        n->setFixedHeight(18);
        n->setContentsMargins(5, 0, 5, 0);
        n->setStyleSheet(u"QLabel { background: %1; border-radius: 9px; }"_s.arg(
            tema::css(_dados.silenciada ? comAlfa(secundario, 0.18) : c.primaria)));
        fila->addWidget(n, 0, Qt::AlignVCenter);
    } else {
        auto* quando = texto(_dados.quando, secundario, 11, QFont::Normal, this);
        quando->setObjectName(u"quando"_s);
        fila->addWidget(quando, 0, Qt::AlignVCenter);
    }
}

void LinhaDaSalaCompartilhada::paintEvent(QPaintEvent*) {
    // Only the active room has a background of its own.
    if (!_dados.ativa) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(comAlfa(tema::atual().cores().containerPrimario, 0.45));
    p.drawRoundedRect(QRectF(rect()).adjusted(0, 1, 0, -1), 8, 8);
}

void LinhaDaSalaCompartilhada::mousePressEvent(QMouseEvent* e) {
    setFocus(Qt::MouseFocusReason);
    // Any other button clears the flag, so the release is taken as a click only after a left press
    // on this row.
    _apertada = e->button() == Qt::LeftButton;
    QWidget::mousePressEvent(e);
}

void LinhaDaSalaCompartilhada::mouseReleaseEvent(QMouseEvent* e) {
    const bool tocou = _apertada && e->button() == Qt::LeftButton && rect().contains(e->pos());
    // Reset before the signal, after which the row is not touched again, so a receiver may delete
    // it safely from the point of view of this method.
    _apertada = false;
    if (tocou) Q_EMIT abrir();
}

void LinhaDaSalaCompartilhada::keyPressEvent(QKeyEvent* e) {
    // Space opens the room as well, while a conversation row answers only to Return and Enter.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
        Q_EMIT abrir();
        return;
    }
    QWidget::keyPressEvent(e);
}
