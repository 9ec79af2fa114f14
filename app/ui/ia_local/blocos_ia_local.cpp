/*
 * Builds the visual pieces of the local AI page: cards, pills, banners, fit seals, meters, context
 * choices and small charts. The functions return new widgets without a parent, which the caller
 * places in a layout that then owns them. Colours are read from the current theme at that moment,
 * so a theme change calls for new pieces. Boxes, bars and curves paint themselves, while most text
 * goes through `rotulo`, which picks the cheapest way to style it. Object names such as "barra"
 * and "valor" let other code find a part inside a finished piece and update it in place.
 */
#include "ui/ia_local/blocos_ia_local.h"

#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/ia_local/estado_visivel.h"
#include "ui/ia_local/vitrine.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;
using componentes::comAlfa;

namespace blocos_ia_local {

// The wrapping form of `rotulo`, for text that may need more than one line; `rotulo` itself leaves
// wrapping as its label comes.
QLabel* texto(const QString& t, tema::Papel papel, const QColor& cor, bool negrito) {
    QLabel* l = rotulo(t, papel, cor, negrito);
    l->setWordWrap(true);
    return l;
}

QLabel* icone(const QString& nome, const QColor& cor, int lado) {
    auto* l = new QLabel;
    l->setFixedSize(lado, lado);
    l->setAlignment(Qt::AlignCenter);
    // The colour is baked into the pixmap, so an icon does not follow a later theme change.
    l->setPixmap(recursos::iconeDaInterface(nome, cor).pixmap(lado, lado));
    return l;
}

// Chooses among three ways of styling by colour and size. The body case compares sizes rather than
// roles, so another role with the body's size takes it too; what fits neither shortcut gets its
// size passed explicitly.
QLabel* rotulo(const QString& t, tema::Papel papel, const QColor& cor, bool negrito) {
    const tema::Cores& c = tema::atual().cores();
    // The page rebuilds its labels on every change, and a style sheet per label is slow to apply:
    // body text and muted captions take the application sheet's own rules.
    if (cor == c.naSuperficie && tema::tamanhoDe(papel) == tema::tamanhoDe(tema::Papel::corpo))
        return componentes::textoSimples(t, papel, cor, negrito);
    if (cor == c.naSuperficieVariante && papel == tema::Papel::legenda) {
        QLabel* l = componentes::rotulo(t, "legenda");
        // Bold is set on the font, which leaves the caption's colour and size to the shared rule.
        if (negrito) {
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
        }
        return l;
    }
    return componentes::textoSimples(t, tema::tamanhoDe(papel), cor, negrito);
}

// Lays out a heading row (tinted icon, title, optional action), an optional subtitle and then the
// children in the order given. The card takes over `acao` and the children through its layout. An
// empty `chave` falls back to a common object name.
QFrame* cartao(const QString& nomeDoIcone, const QString& titulo, const std::optional<QString>& subtitulo,
               QWidget* acao, const QList<QWidget*>& filhos, const QString& chave) {
    const tema::Cores& c = tema::atual().cores();
    auto* f = new CaixaPintada(c.superficie, c.cartaoBorda, tema::raio::cartao);
    f->setObjectName(chave.isEmpty() ? u"ia-local-cartao"_s : chave);
    auto* col = new QVBoxLayout(f);
    // The catalogue tab subtracts these side margins (14 + 14 = 28) when it works out the width of
    // its cards, so the two places must change together.
    col->setContentsMargins(14, 14, 14, 14);
    col->setSpacing(6);
    auto* topo = new QHBoxLayout;
    topo->setSpacing(10);
    auto* quadro = new CaixaPintada(comAlfa(c.primaria, 0.12), QColor(), 8);
    quadro->setFixedSize(28, 28);
    auto* dentroDoQuadro = new QHBoxLayout(quadro);
    dentroDoQuadro->setContentsMargins(0, 0, 0, 0);
    dentroDoQuadro->addWidget(icone(nomeDoIcone, c.primaria, 16), 0, Qt::AlignCenter);
    topo->addWidget(quadro, 0, Qt::AlignTop);
    QLabel* t = texto(titulo, tema::Papel::tituloDeLista, c.naSuperficie, true);
    t->setObjectName(u"titulo"_s);
    topo->addWidget(t, 1, Qt::AlignVCenter);
    if (acao) topo->addWidget(acao, 0, Qt::AlignTop);
    col->addLayout(topo);
    if (subtitulo) col->addWidget(texto(*subtitulo, tema::Papel::legenda, c.naSuperficieVariante));
    if (!filhos.isEmpty()) col->addSpacing(4);
    for (QWidget* w : filhos)
        col->addWidget(w);
    // In a grid a card can be taller than its content; the stretch takes the spare height so the
    // content stays at the top.
    col->addStretch(1);
    return f;
}

// An empty icon name gives a pill with text alone.
QWidget* pastilha(const QString& nomeDoIcone, const QString& t) {
    const tema::Cores& c = tema::atual().cores();
    auto* p = new CaixaPintada(c.containerMaisBaixo, c.cartaoBorda, 12);
    p->setObjectName(u"ia-local-pastilha"_s);
    auto* l = new QHBoxLayout(p);
    l->setContentsMargins(9, 3, 10, 3);
    l->setSpacing(5);
    if (!nomeDoIcone.isEmpty())
        l->addWidget(icone(nomeDoIcone, c.naSuperficieVariante, 14), 0, Qt::AlignVCenter);
    // Whole on one line while it fits; wrapped inside the pill only when the card is narrower.
    QLabel* r = componentes::textoSimples(t, tema::Papel::legenda, c.naSuperficie);
    r->setObjectName(u"texto"_s);
    l->addWidget(r, 1);
    return p;
}

// One colour serves both parts: full strength for the icon and 8% opacity for the background,
// while the text keeps the theme's normal colour.
QWidget* faixa(const QString& nomeDoIcone, const QColor& cor, const QString& t, const QString& chave) {
    auto* f = new CaixaPintada(comAlfa(cor, 0.08), QColor(), 12);
    f->setObjectName(chave.isEmpty() ? u"ia-local-faixa"_s : chave);
    auto* l = new QHBoxLayout(f);
    l->setContentsMargins(12, 10, 12, 10);
    l->setSpacing(10);
    l->addWidget(icone(nomeDoIcone, cor, 18), 0, Qt::AlignTop);
    QLabel* r = texto(t, tema::Papel::corpo, tema::atual().cores().naSuperficie);
    r->setObjectName(u"texto"_s);
    l->addWidget(r, 1);
    return f;
}

// `acao` may be null, which leaves a notice with no button; the list of models passes a button
// that opens the catalogue.
QWidget* vazio(const QString& nomeDoIcone, const QString& mensagem, QWidget* acao) {
    const tema::Cores& c = tema::atual().cores();
    auto* w = new QWidget;
    w->setObjectName(u"ia-local-vazio"_s);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 8, 0, 8);
    col->setSpacing(8);
    col->addWidget(icone(nomeDoIcone, c.naSuperficieVariante, 36), 0, Qt::AlignHCenter);
    QLabel* m = texto(mensagem, tema::Papel::corpo, c.naSuperficieVariante);
    m->setAlignment(Qt::AlignHCenter);
    m->setObjectName(u"mensagem"_s);
    col->addWidget(m);
    if (acao) col->addWidget(acao, 0, Qt::AlignHCenter);
    return w;
}

// The values are written as alpha, red, green, blue, and the leading FF makes them opaque. The
// return after the switch covers a value outside the enum; without a default, compilers that check
// switches can point out a Selo added later.
QColor corDoSelo(Selo selo, const tema::Cores& cores) {
    switch (selo) {
    case Selo::liso:
        return QColor::fromRgba(0xFF16A34A);
    case Selo::lento:
        return QColor::fromRgba(0xFFB45309);
    case Selo::naoCabe:
        return cores.erro;
    }
    return cores.erro;
}

// Without a verdict the caller still gets a label, hidden, so it can be placed in a layout with no
// null check.
QWidget* seloCabimento(const std::optional<Veredito>& veredito) {
    auto* w = new QLabel;
    w->setObjectName(u"ia-local-selo-cabimento"_s);
    // Plain text keeps any markup-like characters in the label from being read as formatting.
    w->setTextFormat(Qt::PlainText);
    if (!veredito) {
        w->hide();
        return w;
    }
    const QColor cor = corDoSelo(veredito->selo, tema::atual().cores());
    // The dot is a plain character in the seal's colour: a colour emoji shows as an empty box
    // where the system has no emoji font.
    w->setText(u"● "_s + veredito->rotulo());
    w->setToolTip(componentes::dicaLiteral(veredito->explicacao));
    w->setStyleSheet(
        u"QLabel { color: %1; background: %2; border-radius: 11px; padding: 3px 10px; font-weight: 600; }"_s
            .arg(tema::css(cor), tema::css(comAlfa(cor, 0.12))));
    return w;
}

QColor corDoMedidor(double fracao, const QColor& destaque, const tema::Cores& cores) {
    if (fracao > 0.9) return cores.erro;
    if (fracao > 0.75) return QColor::fromRgba(0xFFD97706);
    return destaque;
}

// `nota` and `fracao` are independent and optional: without a fraction the box shows its text with
// no bar, and without a note the title has the row to itself.
QWidget* medidor(const QString& nomeDoIcone, const QColor& destaque, const QString& titulo,
                 const QString& valor, std::optional<double> fracao, const std::optional<QString>& nota) {
    const tema::Cores& c = tema::atual().cores();
    auto* caixa = new CaixaPintada(c.containerMaisBaixo, c.cartaoBorda, 12);
    caixa->setObjectName(u"ia-local-medidor"_s);
    auto* col = new QVBoxLayout(caixa);
    col->setContentsMargins(12, 10, 12, 10);
    col->setSpacing(4);
    auto* topo = new QHBoxLayout;
    topo->setSpacing(8);
    topo->addWidget(icone(nomeDoIcone, destaque, 16), 0, Qt::AlignVCenter);
    topo->addWidget(texto(titulo, tema::Papel::legenda, c.naSuperficieVariante), 1);
    if (nota) {
        QLabel* n = rotulo(*nota, tema::Papel::legenda, c.naSuperficieVariante);
        n->setObjectName(u"nota"_s);
        topo->addWidget(n, 0, Qt::AlignRight);
    }
    col->addLayout(topo);
    QLabel* v = texto(valor, tema::Papel::corpo, c.naSuperficie, true);
    v->setObjectName(u"valor"_s);
    v->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    col->addWidget(v);
    if (fracao) {
        const double f = std::clamp(*fracao, 0.0, 1.0);
        // The bar's length is clamped but its colour comes from the raw value, so a need of 1.2
        // times the capacity shows a full bar in the error colour.
        auto* barra = new BarraPintada(f, corDoMedidor(*fracao, destaque, c), 7);
        barra->setObjectName(u"barra"_s);
        col->addWidget(barra);
    }
    return caixa;
}

QLabel* contador(int n) {
    const tema::Cores& c = tema::atual().cores();
    auto* l = new QLabel(QString::number(n));
    l->setObjectName(u"ia-local-contador"_s);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    // A pixel size in a style sheet does not follow the text scale, so it is multiplied here: a
    // size of 11 at scale 1.25 gives 13.75, rounded to 14.
    l->setStyleSheet(
        u"QLabel { color: %1; background: %2; border-radius: 8px; padding: 0 6px; font-size: %3px;"
        u" font-weight: 700; }"_s.arg(tema::css(c.primaria), tema::css(comAlfa(c.primaria, 0.14)))
            .arg(qRound(tema::tamanhoDe(tema::Papel::pilulaCompacta) * tema::atual().escalaTexto())));
    return l;
}

// Widths up to 719 give one column, 720 to 1079 two, and 1080 or more three. GradeLocal's
// `_dispor` relies on three being the highest result.
int colunasDaGrade(int largura) {
    if (largura >= 1080) return 3;
    if (largura >= 720) return 2;
    return 1;
}

// Whole division: 8192 gives "8K", 6000 gives "5K", and a count below 1024 gives "0K".
QString rotuloDoContexto(qint64 tokens) {
    return QString::number(tokens / 1024) + u"K"_s;
}

// Unlike `corDoSelo`, this has separate tones for dark and light themes, lighter on dark, because
// the colour is used for text straight on the option's box.
QColor corDaCarga(Selo selo, const tema::Cores& cores, bool escuro) {
    switch (selo) {
    case Selo::liso:
        return QColor::fromRgba(escuro ? 0xFF4ADE80 : 0xFF166534);
    case Selo::lento:
        return QColor::fromRgba(escuro ? 0xFFFBBF24 : 0xFF92400E);
    case Selo::naoCabe:
        return cores.erro;
    }
    return cores.erro;
}

// Makes one selectable context size with its load, memory and speed. The busy and fit conditions
// are captured when the tile is made, so a change in either needs a new tile. An option that does
// not fit is still shown, with the arrow cursor, but clicking it does nothing.
QWidget* opcaoContexto(const OpcaoDeContexto& opcao, std::optional<qint64> maximoDoModelo, bool selecionada,
                       bool ocupado, std::function<void()> aoEscolher) {
    const tema::Cores& c = tema::atual().cores();
    const bool cabe = opcao.veredito.selo != Selo::naoCabe;
    auto* tile = new Tocavel([aoEscolher = std::move(aoEscolher), ocupado, cabe] {
        if (!ocupado && cabe && aoEscolher) aoEscolher();
    });
    tile->setObjectName(u"ia-local-contexto-"_s + QString::number(opcao.contexto));
    tile->setProperty("selecionada", selecionada);
    if (ocupado || !cabe) tile->setCursor(Qt::ArrowCursor);
    auto* fora = new QVBoxLayout(tile);
    fora->setContentsMargins(0, 0, 0, 0);
    auto* caixa = new CaixaPintada(selecionada ? c.containerSecundario : c.containerMaisBaixo,
                                   selecionada ? c.secundaria : c.cartaoBorda, 12);
    // The box covers the whole tile. Letting mouse events through it and its children lets the
    // click reach the Tocavel underneath.
    caixa->setAttribute(Qt::WA_TransparentForMouseEvents);
    fora->addWidget(caixa);
    auto* col = new QVBoxLayout(caixa);
    col->setContentsMargins(12, 10, 12, 10);
    col->setSpacing(3);
    auto* linha = new QHBoxLayout;
    linha->setSpacing(8);
    const QColor naCaixa = selecionada ? c.naContainerSecundario : c.naSuperficie;
    QLabel* marca = rotulo(selecionada ? u"◉"_s : u"○"_s, tema::Papel::corpo, naCaixa);
    marca->setObjectName(u"marca"_s);
    linha->addWidget(marca);
    QString tamanho = rotuloDoContexto(opcao.contexto);
    // The label is added on an exact match, so an option just under the model's limit does not get
    // it.
    if (maximoDoModelo && *maximoDoModelo == opcao.contexto)
        tamanho += u" · "_s + idioma::t(u"Máximo do modelo"_s);
    QLabel* tam = rotulo(tamanho, tema::Papel::corpo, naCaixa, true);
    tam->setObjectName(u"tamanho"_s);
    linha->addWidget(tam);
    QLabel* carga = rotulo(planejamento::rotuloDeCarga(opcao.veredito.selo), tema::Papel::corpo,
                           corDaCarga(opcao.veredito.selo, c, tema::atual().escuro()));
    carga->setObjectName(u"carga"_s);
    linha->addWidget(carga);
    linha->addStretch(1);
    col->addLayout(linha);
    col->addWidget(texto(idioma::t(u"{total} GB estimados · cache {kv} GB"_s)
                             .replace(u"{total}"_s, cabimento::gb(opcao.veredito.memoriaNecessaria))
                             .replace(u"{kv}"_s, cabimento::gb(opcao.veredito.kvBytes)),
                         tema::Papel::legenda, naCaixa));
    // Until a speed has been measured, the line invites the user to run the test instead of
    // showing a number.
    col->addWidget(texto(opcao.tokensPorSegundo ? estado_visivel::velocidadeLegivel(*opcao.tokensPorSegundo)
                                                : idioma::t(u"Velocidade: teste para medir"_s),
                         tema::Papel::legenda, naCaixa));
    if (!opcao.veredito.resumo.isEmpty())
        col->addWidget(texto(opcao.veredito.resumo, tema::Papel::legenda, c.naSuperficieVariante));
    return tile;
}

QWidget* barraMemoria(const QString& nome, qint64 total, std::optional<qint64> livre) {
    const tema::Cores& c = tema::atual().cores();
    auto* w = new QWidget;
    w->setObjectName(u"ia-local-memoria"_s);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 2, 0, 2);
    col->setSpacing(4);
    // A total below 1 is treated as not measured, which also keeps the division below from
    // dividing by zero.
    if (!livre || total < 1) {
        col->addWidget(texto(idioma::t(u"{nome}: uso não medido"_s).replace(u"{nome}"_s, nome),
                             tema::Papel::corpo, c.naSuperficie));
        return w;
    }
    col->addWidget(texto(idioma::t(u"{nome}: {livre} / {total} GB livres"_s)
                             .replace(u"{nome}"_s, nome)
                             .replace(u"{livre}"_s, cabimento::gb(*livre))
                             .replace(u"{total}"_s, cabimento::gb(total)),
                         tema::Papel::corpo, c.naSuperficie));
    // With 16 GB in total and 4 GB free, 1 - 4/16 = 0.75 is in use, which is still the normal
    // colour because the limit is strict. The clamp gives 0 if the free figure is larger than the
    // total.
    const double usado = std::clamp(1.0 - double(*livre) / double(total), 0.0, 1.0);
    auto* barra = new BarraPintada(usado, corDoMedidor(usado, c.primaria, c), 5);
    barra->setObjectName(u"barra"_s);
    col->addWidget(barra);
    return w;
}

QWidget* miniGrafico(const QString& titulo, const QList<double>& amostras, const QColor& cor) {
    const tema::Cores& c = tema::atual().cores();
    auto* w = new QWidget;
    w->setObjectName(u"ia-local-mini-grafico"_s);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 2, 0, 2);
    col->setSpacing(4);
    // The title carries the latest sample with one decimal, so a value is readable even before
    // there are enough samples for a curve.
    const QString linha =
        amostras.isEmpty() ? titulo : titulo + u" · "_s + QString::number(amostras.last(), 'f', 1);
    QLabel* t = texto(linha, tema::Papel::corpo, c.naSuperficie);
    t->setObjectName(u"titulo"_s);
    col->addWidget(t);
    // Two samples are the least that make a line, and CurvaLocal applies the same minimum when
    // painting.
    if (amostras.size() >= 2) {
        auto* curva = new CurvaLocal(amostras, cor);
        curva->setFixedHeight(34);
        col->addWidget(curva);
    } else {
        QLabel* espera =
            texto(idioma::t(u"Aguardando mais medições…"_s), tema::Papel::legenda, c.naSuperficieVariante);
        espera->setObjectName(u"aguardando"_s);
        col->addWidget(espera);
    }
    return w;
}

} // namespace blocos_ia_local

GradeLocal::GradeLocal(QList<QWidget*> filhos, int larguraInicial, QWidget* pai)
    : QWidget(pai), _filhos(std::move(filhos)) {
    setObjectName(u"ia-local-grade"_s);
    _grade = new QGridLayout(this);
    _grade->setContentsMargins(0, 0, 0, 0);
    _grade->setSpacing(blocos_ia_local::kEspaco);
    for (QWidget* f : _filhos)
        f->setParent(this);
    // The widget has no real size yet, so the first arrangement uses the width the caller expects;
    // resizeEvent corrects it if the column count turns out different.
    _dispor(blocos_ia_local::colunasDaGrade(larguraInicial));
}

// Rearranges the cards when the width crosses a column limit, not on each resize: from 800 to 900
// stays at two columns and nothing moves.
void GradeLocal::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    const int n = blocos_ia_local::colunasDaGrade(evento->size().width());
    if (n != _colunas) {
        _dispor(n);
        // The height for this width changed: the scroll area above asks again.
        updateGeometry();
    }
}

void GradeLocal::_dispor(int colunas) {
    // removeWidget takes a card out of the layout without deleting it, so the same widgets can be
    // placed again.
    for (QWidget* f : _filhos)
        _grade->removeWidget(f);
    // Columns no longer in use get a stretch of 0; otherwise, going from three columns to one
    // would leave two empty ones claiming their share of the width.
    for (int i = 0; i < 3; ++i)
        _grade->setColumnStretch(i, i < colunas ? 1 : 0);
    // Fills row by row: with five cards in two columns, the card at index 4 goes to row 2, column
    // 0. `colunas` must be at least 1.
    for (int i = 0; i < _filhos.size(); ++i)
        _grade->addWidget(_filhos[i], i / colunas, i % colunas);
    // Rows as tall as their tallest card; cards fill their cell.
    _colunas = colunas;
}

CurvaLocal::CurvaLocal(QList<double> amostras, QColor cor, QWidget* pai)
    : QWidget(pai), _amostras(std::move(amostras)), _cor(std::move(cor)) {
    setObjectName(u"ia-local-curva"_s);
}

void CurvaLocal::paintEvent(QPaintEvent*) {
    if (_amostras.size() < 2) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The vertical scale follows the highest sample, with a tenth to spare above it: samples of 10
    // and 20 give a top of 22. When no sample is above zero the top is 1.0, which avoids dividing
    // by zero and draws the line along the bottom.
    const double maior = *std::max_element(_amostras.begin(), _amostras.end());
    const double topo = maior > 0 ? maior * 1.1 : 1.0;
    // A pixel is left free on each side so that the 2-pixel line is not cut at the edges.
    const double w = width() - 2, h = height() - 2;
    QPainterPath caminho;
    for (int i = 0; i < _amostras.size(); ++i) {
        // Samples are spread evenly from edge to edge; the check for two samples above keeps the
        // divisor at 1 or more.
        const double x = 1 + w * i / double(_amostras.size() - 1);
        const double y = 1 + h - h * std::clamp(_amostras[i] / topo, 0.0, 1.0);
        if (i == 0)
            caminho.moveTo(x, y);
        else
            caminho.lineTo(x, y);
    }
    p.setPen(QPen(_cor, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(caminho);
}

CaixaPintada::CaixaPintada(QColor fundo, QColor borda, double raio, QWidget* pai)
    : QFrame(pai), _fundo(std::move(fundo)), _borda(std::move(borda)), _raio(raio) {}

void CaixaPintada::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1-pixel border on whole pixels, so it is drawn sharp and
    // stays inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A default-made QColor is invalid and means no border, which is how the tinted boxes ask for
    // one without an outline.
    p.setPen(_borda.isValid() ? QPen(_borda, 1) : Qt::NoPen);
    p.setBrush(_fundo);
    p.drawRoundedRect(r, _raio, _raio);
}

BarraPintada::BarraPintada(double fracao, QColor cor, int altura, QWidget* pai)
    : QWidget(pai), _fracao(std::clamp(fracao, 0.0, 1.0)), _cor(std::move(cor)) {
    setFixedHeight(altura);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BarraPintada::definirFracao(double fracao) {
    fracao = std::clamp(fracao, 0.0, 1.0);
    if (fracao == _fracao) return;
    _fracao = fracao;
    update();
}

void BarraPintada::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double raio = height() / 2.0;
    // The track is the bar's own colour at 15% opacity, painted full width first so the filled
    // part lies over it.
    p.setBrush(componentes::comAlfa(_cor, 0.15));
    p.drawRoundedRect(QRectF(rect()), raio, raio);
    // At zero the track alone remains. Above it the fill is a share of the width: 0.25 of a
    // 200-pixel bar is 50 pixels.
    if (_fracao <= 0) return;
    p.setBrush(_cor);
    p.drawRoundedRect(QRectF(0, 0, width() * _fracao, height()), raio, raio);
}
