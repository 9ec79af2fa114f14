/*
 * Turns a value struct into a profile panel: definir drops the previous content widget, builds a
 * new header and scrolling column, and hands the old scroll offset to the new scroll bar. Quick
 * actions become small click targets that a wrapping container lays out in centred rows, while
 * sections frame rows supplied by the caller. Avatar, sections and rows passed in become children
 * of the new tree and are deleted with it, so a later call needs fresh widgets. Callbacks are
 * copied into the signal connections, so the struct need not outlive the call. The style sheets
 * written here hold the theme colours read at build time.
 */
#include "ui/equipe/painel_lateral_dados.h"

#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Rows that wrap like words: each row takes what fits of the width it is given.
class OndasDoPainel : public QWidget {
public:
    // Takes the pieces over: the raw pointers in _pecas stay valid because the widgets are
    // children of this one and are deleted with it.
    OndasDoPainel(QList<QWidget*> pecas, int espaco, int entreLinhas, QWidget* pai)
        : QWidget(pai), _pecas(std::move(pecas)), _espaco(espaco), _entreLinhas(entreLinhas) {
        for (QWidget* p : _pecas)
            p->setParent(this);
        // The parent layout must not stretch the height; it asks heightForWidth, which it does
        // because hasHeightForWidth returns true.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    bool hasHeightForWidth() const override { return true; }
    // Measuring and placing share dispor, so the reserved height and the drawn rows can't
    // disagree.
    int heightForWidth(int largura) const override { return dispor(largura, false); }
    QSize sizeHint() const override {
        // Asks for the width of a single row. Three pieces of 72 with a gap of 4 give l = 228 and
        // a width of 224; the height is then measured at 228, where the three still fit in one
        // row. With no pieces the size is 0 by 0.
        int l = 0;
        for (QWidget* p : _pecas)
            l += p->sizeHint().width() + _espaco;
        return {std::max(0, l - _espaco), heightForWidth(std::max(1, l))};
    }

protected:
    // Children are placed here, since no QLayout manages them.
    void resizeEvent(QResizeEvent*) override { dispor(width(), true); }

private:
    // Centred rows; the height they need.
    int dispor(int largura, bool mover) const {
        // Starts with one empty row so that linhas.last() is valid from the first piece on.
        QList<QList<QWidget*>> linhas{{}};
        int usado = 0;
        for (QWidget* p : _pecas) {
            const int w = p->sizeHint().width();
            // An empty row accepts its first piece even when that piece is wider than the panel,
            // so no blank row appears. At width 300, pieces of 72 with gap 4 reach 72, 148, 224
            // and 300, so four fit; a fifth would need 376 and opens a new row.
            if (!linhas.last().isEmpty() && usado + _espaco + w > largura) {
                linhas.append(QList<QWidget*>());
                usado = 0;
            }
            // The gap counts just between neighbours, so this test has to run before the piece is
            // appended.
            usado += (linhas.last().isEmpty() ? 0 : _espaco) + w;
            linhas.last() << p;
        }
        int y = 0;
        for (const QList<QWidget*>& linha : linhas) {
            // Happens when there are no pieces: the starting row is still empty and adds no
            // height.
            if (linha.isEmpty()) continue;
            int w = 0, h = 0;
            for (QWidget* p : linha) {
                w += p->sizeHint().width() + _espaco;
                h = std::max(h, p->sizeHint().height());
            }
            // w carries one gap too many, taken off before centring. A lone 72 piece in 300 starts
            // at (300 - 72) / 2 = 114. A row wider than the panel would go negative, so it is held
            // at the left edge.
            int x = std::max(0, (largura - (w - _espaco)) / 2);
            for (QWidget* p : linha) {
                // A measuring pass leaves the geometry alone, because a layout may ask about
                // widths it doesn't end up using.
                if (mover) p->setGeometry(x, y, p->sizeHint().width(), p->sizeHint().height());
                x += p->sizeHint().width() + _espaco;
            }
            y += h + _entreLinhas;
        }
        // Removes the gap added after the last row: two rows 90 high with 8 between them give 98 +
        // 98 - 8 = 188. The max keeps an empty list at 0.
        return std::max(0, y - _entreLinhas);
    }
    QList<QWidget*> _pecas;
    int _espaco, _entreLinhas;
};

// Builds one rule for the widget whose object name is `nome`; the id selector keeps the border off
// its children. With `topo` alone the result has the form "#nome { background: F; border-top: 1px
// solid B; }". The rule has no effect if the object name differs.
QString bordasDoPainel(const char* nome, const QColor& fundo, const QColor& borda, bool topo, bool base) {
    QString css = u"#%1 { background: %2;"_s.arg(QString::fromLatin1(nome), tema::css(fundo));
    if (topo) css += u" border-top: 1px solid %1;"_s.arg(tema::css(borda));
    if (base) css += u" border-bottom: 1px solid %1;"_s.arg(tema::css(borda));
    return css + u" }"_s;
}

} // namespace

// ---- A section

QString SecaoDoPainel::textoDoTitulo(const QString& titulo, std::optional<int> contagem) {
    // Tests whether a count was given, not its value: a count of 0 shows "title · 0", and no count
    // leaves the bare title.
    return contagem ? titulo + u" · "_s + QString::number(*contagem) : titulo;
}

SecaoDoPainel::SecaoDoPainel(const QString& titulo, std::optional<int> contagem, QList<QWidget*> linhas,
                             const QString& rotuloDoLink, std::function<void()> aoLink, QWidget* pai)
    : QWidget(pai) {
    const tema::Cores& c = tema::atual().cores();
    setObjectName(u"secao-do-painel"_s);
    // A QWidget subclass doesn't paint a style sheet background by itself; this attribute makes it
    // do so.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(bordasDoPainel("secao-do-painel", c.containerMaisBaixo, c.divisor, true, true));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 10, 16, 10);
    col->setSpacing(6);
    auto* cabeca = new QHBoxLayout;
    QLabel* t =
        componentes::textoSimples(textoDoTitulo(titulo, contagem), 12.5, c.naSuperficieVariante, true);
    t->setObjectName(u"secao-titulo"_s);
    // The stretch gives the title the spare width and pushes the link to the right edge.
    cabeca->addWidget(t, 1);
    if (!rotuloDoLink.isEmpty()) {
        auto* link = new QToolButton(this);
        link->setObjectName(u"secao-link"_s);
        // Qt reads a single & in button text as a shortcut mark, so "A & B" is passed as "A && B"
        // to be drawn as written.
        link->setText(QString(rotuloDoLink).replace(u'&', u"&&"_s));
        link->setIcon(recursos::iconeDaInterface(u"chevronDireita"_s, c.primaria));
        link->setIconSize(QSize(14, 14));
        link->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // The icon normally sits before the text; the reversed direction puts the chevron after
        // it.
        link->setLayoutDirection(Qt::RightToLeft);
        link->setAutoRaise(true);
        link->setCursor(Qt::PointingHandCursor);
        link->setStyleSheet(
            u"QToolButton { color: %1; font-weight: 600; border: none; padding: 2px 4px; }"_s.arg(
                tema::css(c.primaria)));
        // The lambda keeps its own copy of aoLink, and a link without a callback does nothing.
        connect(link, &QToolButton::clicked, this, [aoLink] {
            if (aoLink) aoLink();
        });
        cabeca->addWidget(link);
    }
    col->addLayout(cabeca);
    // Adding a row to the layout makes it a child of the section, which then owns it.
    for (QWidget* l : linhas)
        col->addWidget(l);
}

// ---- A quick action

_AcaoRapida::_AcaoRapida(AcaoRapidaDoPainel acao, QWidget* pai) : QWidget(pai), _acao(std::move(acao)) {
    const tema::Cores& c = tema::atual().cores();
    // The key doubles as object name, so the widget can be found by it.
    setObjectName(_acao.chave);
    setFixedWidth(72);
    setCursor(Qt::PointingHandCursor);
    // Lets Tab and clicks give it focus, without which keyPressEvent would receive nothing.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(_acao.rotulo);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto* circulo = new QLabel(this);
    circulo->setFixedSize(46, 46);
    circulo->setAlignment(Qt::AlignCenter);
    // Background and icon colour switch together, so an active action keeps a matching pair.
    const QColor fundo = _acao.ativa ? c.containerPrimario : c.containerMaisAlto;
    const QColor tinta = _acao.ativa ? c.naContainerPrimario : c.naSuperficie;
    circulo->setPixmap(recursos::iconeDaInterface(_acao.icone, tinta).pixmap(21, 21));
    // The radius of 23 is half of the 46 side, which turns the square label into a circle.
    circulo->setStyleSheet(u"QLabel { background: %1; border: 1px solid %2; border-radius: 23px; }"_s.arg(
        tema::css(fundo), tema::css(componentes::comAlfa(c.contornoVariante, 0.5))));
    col->addWidget(circulo, 0, Qt::AlignHCenter);
    QLabel* r = componentes::textoSimples(_acao.rotulo, 11.5, c.naSuperficie);
    r->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    r->setWordWrap(true);
    // Limits the label to two lines: with a line spacing of 15 the height stops at 32, and a third
    // line is cut off.
    r->setMaximumHeight(r->fontMetrics().lineSpacing() * 2 + 2);
    col->addWidget(r);
}

// Runs the action on release and with the pointer still inside, so pressing and then sliding off
// cancels it.
void _AcaoRapida::mouseReleaseEvent(QMouseEvent* evento) {
    if (evento->button() == Qt::LeftButton && rect().contains(evento->position().toPoint()) && _acao.acao)
        _acao.acao();
}

void _AcaoRapida::keyPressEvent(QKeyEvent* evento) {
    if ((evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Space) && _acao.acao) {
        _acao.acao();
        return;
    }
    // Keys not used here go to the base class, which ignores them so that the parent can handle
    // them.
    QWidget::keyPressEvent(evento);
}

// ---- The panel

PainelLateralDeDados::PainelLateralDeDados(QWidget* pai) : QWidget(pai) {
    setAttribute(Qt::WA_StyledBackground);
    setObjectName(u"painel-lateral-de-dados"_s);
    setStyleSheet(
        u"#painel-lateral-de-dados { background: %1; }"_s.arg(tema::css(tema::atual().cores().superficie)));
    // This layout lives as long as the panel and holds one item, the _conteudo that definir swaps.
    _coluna = new QVBoxLayout(this);
    _coluna->setContentsMargins(0, 0, 0, 0);
    _coluna->setSpacing(0);
}

// Rebuilds the whole tree instead of updating it. Avatar and sections belong to the new content,
// so passing the same widgets again after a rebuild would use ones due for deletion.
void PainelLateralDeDados::definir(ConteudoDoPainelLateral d) {
    const tema::Cores& c = tema::atual().cores();
    // Read before the old scroll area leaves the tree; the first call finds none and keeps 0.
    int rolagem = 0;
    if (auto* antes = findChild<QScrollArea*>(u"painel-dados"_s))
        rolagem = antes->verticalScrollBar()->value();
    if (_conteudo) {
        _coluna->removeWidget(_conteudo);
        _conteudo->hide();
        // Out of the tree at once (nobody finds the old rows), deleted once its events are over.
        _conteudo->setParent(nullptr);
        _conteudo->deleteLater();
    }
    _conteudo = new QWidget(this);
    auto* col = new QVBoxLayout(_conteudo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    _coluna->addWidget(_conteudo);
    // A child added to a parent that is already visible starts hidden.
    _conteudo->show();

    if (d.fechar) {
        auto* cabeca = new QFrame(_conteudo);
        cabeca->setObjectName(u"painel-dados-cabeca"_s);
        cabeca->setFixedHeight(56);
        cabeca->setStyleSheet(
            u"#painel-dados-cabeca { border-bottom: 1px solid %1; }"_s.arg(tema::css(c.divisor)));
        auto* h = new QHBoxLayout(cabeca);
        h->setContentsMargins(8, 0, 16, 0);
        QToolButton* fechar = componentes::botaoDeIcone(u"fechar"_s, idioma::t(u"Fechar"_s), cabeca);
        fechar->setObjectName(u"painel-dados-fechar"_s);
        // f needs no test, as the header exists just when fechar is set.
        connect(fechar, &QToolButton::clicked, this, [f = d.fechar] { f(); });
        h->addWidget(fechar);
        QLabel* titulo =
            componentes::textoSimples(d.titulo, tema::Papel::tituloDeLista, c.naSuperficie, true);
        titulo->setObjectName(u"painel-dados-titulo"_s);
        // With a minimum of 1 and an ignored width hint, a long title can't force the panel wider.
        // The text is cut at 260 pixels and the tooltip carries it in full.
        titulo->setMinimumWidth(1);
        titulo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        titulo->setText(titulo->fontMetrics().elidedText(d.titulo, Qt::ElideRight, 260));
        titulo->setToolTip(componentes::dicaLiteral(d.titulo));
        h->addWidget(titulo, 1);
        col->addWidget(cabeca);
    }

    auto* rolar = new QScrollArea(_conteudo);
    rolar->setObjectName(u"painel-dados"_s);
    // Makes the body follow the viewport width, which word wrapping and the rows of quick actions
    // depend on, since sideways scrolling is off.
    rolar->setWidgetResizable(true);
    rolar->setFrameShape(QFrame::NoFrame);
    rolar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* corpo = new QWidget;
    corpo->setObjectName(u"painel-dados-corpo"_s);
    corpo->setStyleSheet(u"#painel-dados-corpo { background: %1; }"_s.arg(tema::css(c.superficie)));
    auto* v = new QVBoxLayout(corpo);
    v->setContentsMargins(0, 20, 0, 16);
    v->setSpacing(0);

    // The avatar, with the camera at its lower right when the photo may change.
    if (d.avatar) {
        auto* caixa = new QWidget(corpo);
        // Uses the avatar's current size, so it must be sized before the call. An avatar of 96
        // gets a box of 100, and the camera of 32 lands at 68, 68, reaching 4 pixels past the
        // avatar.
        const QSize lado = d.avatar->size();
        caixa->setFixedSize(lado.width() + 4, lado.height() + 4);
        d.avatar->setParent(caixa);
        d.avatar->move(0, 0);
        if (d.mudarFoto) {
            // Created after the avatar joined the box, so it is stacked above it.
            QToolButton* camera = componentes::botaoDeIcone(u"camera"_s, idioma::t(u"Mudar a foto"_s), caixa);
            camera->setObjectName(u"painel-dados-foto"_s);
            camera->setFixedSize(32, 32);
            camera->setStyleSheet(
                u"QToolButton { background: %1; border: 2px solid %2; border-radius: 16px; }"_s.arg(
                    tema::css(c.containerMaisAlto), tema::css(c.superficie)));
            camera->move(caixa->width() - 32, caixa->height() - 32);
            connect(camera, &QToolButton::clicked, this, [f = d.mudarFoto] { f(); });
        }
        v->addWidget(caixa, 0, Qt::AlignHCenter);
        v->addSpacing(12);
    }
    QLabel* nome = componentes::textoSimples(d.nome, 18, c.naSuperficie, true);
    nome->setObjectName(u"painel-dados-nome"_s);
    nome->setAlignment(Qt::AlignHCenter);
    nome->setWordWrap(true);
    nome->setContentsMargins(16, 0, 16, 0);
    v->addWidget(nome);
    if (!d.subtitulo.isEmpty()) {
        QLabel* sub =
            componentes::textoSimples(d.subtitulo, 12.5, d.corDoSubtitulo.value_or(c.naSuperficieVariante));
        sub->setObjectName(u"painel-dados-subtitulo"_s);
        sub->setAlignment(Qt::AlignHCenter);
        sub->setWordWrap(true);
        sub->setContentsMargins(16, 2, 16, 0);
        v->addWidget(sub);
    }
    // Absent, empty and blank descriptions all become an empty string. The row is then left out
    // unless it can be edited, in which case it shows the prompt to add one.
    const QString descricao = d.descricao.value_or(QString()).trimmed();
    if (!descricao.isEmpty() || d.editarDescricao) {
        auto* linha = new QToolButton(corpo);
        linha->setObjectName(u"painel-dados-descricao"_s);
        linha->setAutoRaise(true);
        // Without an edit callback the row is plain text: it doesn't react to the pointer or take
        // clicks.
        linha->setEnabled(bool(d.editarDescricao));
        auto* h = new QHBoxLayout(linha);
        h->setContentsMargins(12, 6, 12, 6);
        QLabel* texto =
            componentes::textoSimples(descricao.isEmpty() ? idioma::t(u"Adicionar descrição"_s) : descricao,
                                      13, descricao.isEmpty() ? c.naSuperficieVariante : c.naSuperficie);
        texto->setObjectName(u"painel-dados-descricao-texto"_s);
        texto->setWordWrap(true);
        texto->setAlignment(Qt::AlignHCenter);
        h->addWidget(texto, 1);
        if (d.editarDescricao) h->addWidget(componentes::iconeFixo(u"editar"_s, c.naSuperficieVariante, 16));
        // A tool button sizes itself by its own text and icon, not by a layout placed in it, so
        // the height is set by hand. The 12 is the layout's top and bottom margins, 6 each.
        linha->setMinimumHeight(texto->sizeHint().height() + 12);
        linha->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        connect(linha, &QToolButton::clicked, this, [f = d.editarDescricao] {
            if (f) f();
        });
        v->addSpacing(8);
        v->addWidget(linha);
    }
    if (!d.acoesRapidas.isEmpty()) {
        QList<QWidget*> pecas;
        // Created without a parent; the OndasDoPainel constructor adopts them.
        for (const AcaoRapidaDoPainel& a : std::as_const(d.acoesRapidas))
            pecas << new _AcaoRapida(a);
        v->addSpacing(14);
        auto* ondas = new OndasDoPainel(pecas, 4, 8, corpo);
        ondas->setContentsMargins(8, 0, 8, 0);
        v->addWidget(ondas);
    }
    v->addSpacing(16);
    // The sections come from the caller and get their parent here.
    for (QWidget* s : std::as_const(d.secoes)) {
        v->addWidget(s);
        v->addSpacing(10);
    }
    if (!d.rodape.isEmpty()) {
        auto* bloco = new QFrame(corpo);
        bloco->setObjectName(u"painel-dados-rodape"_s);
        bloco->setStyleSheet(bordasDoPainel("painel-dados-rodape", c.superficie, c.divisor, true, true));
        auto* r = new QVBoxLayout(bloco);
        r->setContentsMargins(0, 4, 0, 4);
        r->setSpacing(0);
        for (const AcaoDoRodapeDoPainel& a : std::as_const(d.rodape)) {
            const QColor tinta = a.perigo ? c.erro : c.naSuperficie;
            auto* b = new QToolButton(bloco);
            b->setObjectName(a.chave);
            b->setText(QString(a.rotulo).replace(u'&', u"&&"_s));
            b->setIcon(recursos::iconeDaInterface(a.icone, tinta));
            b->setIconSize(QSize(20, 20));
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            b->setAutoRaise(true);
            b->setCursor(Qt::PointingHandCursor);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            b->setMinimumHeight(44);
            // The adjacent literals are joined before arg runs, so %1 and %2 can sit in different
            // pieces.
            b->setStyleSheet(
                u"QToolButton { color: %1; text-align: left; padding: 0 16px; border: none; }"
                u"QToolButton:hover { background: %2; }"_s.arg(tema::css(tinta), tema::css(c.hover)));
            connect(b, &QToolButton::clicked, this, [f = a.acao] {
                if (f) f();
            });
            r->addWidget(b);
        }
        v->addWidget(bloco);
    }
    // Keeps short content at the top when the viewport is taller.
    v->addStretch();
    // The scroll area takes ownership of the body, which had no parent until now.
    rolar->setWidget(corpo);
    col->addWidget(rolar, 1);
    rolar->verticalScrollBar()->setValue(rolagem);
}
