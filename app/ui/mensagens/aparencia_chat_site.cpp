/*
 * Paints a live mock of a site's chat widget and builds the form that edits its look.
 * PreviaDoChatSite holds the entry and the open flag, while CaixaDaPrevia reads both through a
 * back pointer, asks aparencia_chat_site for the geometry and paints from it, with two transparent
 * buttons taking the clicks. A change of entry, device or open state goes through
 * PreviaDoChatSite::_atualizar, which moves the buttons and asks for a repaint. In
 * AparenciaDoChatSite a user's edit updates the stored entry first, then the small preview if
 * there is one, and calls the owner's callback last.
 */
#include "ui/mensagens/aparencia_chat_site.h"

#include "core/texto/idioma.h"
#include "mensagens/site/aparencia_chat_site.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>
#include <span>

using namespace Qt::StringLiterals;
namespace acs = aparencia_chat_site;

namespace {

// Sizes are in pixels because the drawing below places text with fixed pixel offsets; a point size
// would change with the screen's DPI and break those sums.
QFont fonteDe(int pixels, bool negrito = false) {
    QFont f = tema::atual().fonte(tema::Papel::corpo);
    f.setPixelSize(pixels);
    f.setBold(negrito);
    return f;
}

// The height `texto` takes at `largura` in `fonte`, at most `linhas` lines (0: any).
int alturaDoTexto(const QString& texto, const QFont& fonte, int largura, int linhas = 0) {
    // The rectangle is 100000 high so that the measure is not limited by height, and at least 1
    // wide for callers whose width came out as zero or negative. With a line spacing of 15 and
    // `linhas` 2, a text that wraps to 45 comes back as 30.
    const QFontMetrics m(fonte);
    const QRect r = m.boundingRect(QRect(0, 0, std::max(1, largura), 100000), Qt::TextWordWrap, texto);
    if (linhas <= 0) return r.height();
    return std::min(r.height(), m.lineSpacing() * linhas);
}

// Draws `texto` wrapped in `caixa`, clipped to its height (plain text: nothing in it is markup).
void desenharTexto(QPainter& p, const QRect& caixa, const QString& texto, const QFont& fonte,
                   const QColor& cor, int alinhamento = Qt::AlignLeft | Qt::AlignTop) {
    // The save and restore pair keeps clip, font and pen from leaking into the caller.
    // IntersectClip narrows the clip already set; the default would replace it and let text spill
    // over the rounded window.
    p.save();
    p.setClipRect(caixa, Qt::IntersectClip);
    p.setFont(fonte);
    p.setPen(cor);
    p.drawText(caixa, alinhamento | Qt::TextWordWrap, texto);
    p.restore();
}

void desenharIcone(QPainter& p, const QString& nome, const QColor& cor, const QRect& onde) {
    recursos::iconeDaInterface(nome, cor).paint(&p, onde);
}

// A missing key gives a null Json, so callers need no pointer test. The result is a copy and
// writing to it does not reach `o`.
Json campoDe(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return v ? *v : Json();
}

// Only a JSON boolean true counts: a missing key, the number 1 or the string "true" all read as
// false.
bool verdade(const Json& o, const char* chave) {
    const Json v = campoDe(o, chave);
    return v.is_boolean() && v.get<bool>();
}

// Missing and null both become an empty string, which callers test to fall back on a default text;
// other values go through json::formaDeTexto, so a number does not need to be a string.
QString textoDe(const Json& o, const char* chave) {
    const Json v = campoDe(o, chave);
    if (v.is_null()) return {};
    return json::formaDeTexto(v);
}

} // namespace

// The mock page with the launcher or the open window over it.
class CaixaDaPrevia : public QWidget {
public:
    // `previa` is both the Qt parent and the back pointer, so it has to be non-null.
    explicit CaixaDaPrevia(PreviaDoChatSite* previa) : QWidget(previa), _previa(previa) {
        setObjectName(u"previa-caixa"_s);
        setAccessibleName(idioma::t(u"Prévia do chat, sem enviar mensagens"_s));
        _lancador = new QPushButton(this);
        _lancador->setObjectName(u"previa-lancador"_s);
        _lancador->setAccessibleName(idioma::t(u"Abrir conversa"_s));
        _fechar = new QPushButton(this);
        _fechar->setObjectName(u"previa-fechar"_s);
        _fechar->setToolTip(idioma::t(u"Fechar"_s));
        _fechar->setAccessibleName(idioma::t(u"Fechar"_s));
        // The buttons show nothing themselves: paintEvent draws the launcher and the close icon,
        // and these only give click, cursor, tooltip and accessible name.
        for (QPushButton* b : {_lancador, _fechar}) {
            b->setFlat(true);
            b->setCursor(Qt::PointingHandCursor);
            b->setStyleSheet(u"QPushButton { background: transparent; border: none; }"_s);
        }
        // The flag belongs to the owner, and _atualizar then swaps which button is visible and
        // repaints; changing the flag alone would leave the old picture and hit area.
        QObject::connect(_lancador, &QPushButton::clicked, this, [this] {
            _previa->_aberta = true;
            _previa->_atualizar();
        });
        QObject::connect(_fechar, &QPushButton::clicked, this, [this] {
            _previa->_aberta = false;
            _previa->_atualizar();
        });
    }

    // The space inside the 1 px border. The geometry is computed in these coordinates, so painting
    // translates by (1, 1) and posicionar shifts the buttons by the same amount.
    QSize interno() const { return size() - QSize(2, 2); }

    // Icon 22, gap 6, then the text with one spare pixel, capped so that a long text cannot fill
    // the page. With an inner width of 300 the cap is 190: a 59 px text gives 88, a 250 px one
    // gives 218 and is elided when drawn. Font, fallback text and the 28 px offset must match
    // those in lancador().
    int larguraDaPilula() const {
        const EntradaDaPrevia& e = _previa->_entrada;
        QString t = textoDe(e.aparencia, "texto_lancador");
        if (t.isEmpty()) t = _previa->tx(u"abrir"_s);
        const int maximo = std::max(0, interno().width() - 110);
        return 22 + 6 + std::min(QFontMetrics(fonteDe(12, true)).horizontalAdvance(t) + 1, maximo);
    }

    // Recomputed from the owner's state on each call rather than cached. posicionar and paintEvent
    // both use it, which keeps the hit areas on top of what is painted.
    acs::GeometriaDaPrevia geometria() const {
        const EntradaDaPrevia& e = _previa->_entrada;
        acs::EntradaDaGeometria g;
        g.aparencia = e.aparencia;
        g.posicao = e.posicao;
        g.celular = _previa->celular();
        g.interno = interno();
        // The form's height comes from this function, not from what formulario() draws, so a
        // change of row heights there does not reach the geometry by itself.
        g.alturaDoFormulario = std::clamp(acs::alturaDoFormularioDaPrevia(e.prechat), 0, 400);
        g.larguraDoConteudoDaPilula = larguraDaPilula();
        g.aberta = _previa->_aberta;
        return acs::geometriaDaPrevia(g);
    }

    // Places the two hit areas over what is drawn.
    void posicionar() {
        const acs::GeometriaDaPrevia g = geometria();
        _lancador->setVisible(!_previa->_aberta);
        _fechar->setVisible(_previa->_aberta);
        _lancador->setGeometry(g.lancador.translated(1, 1));
        const QRect j = g.janela.translated(1, 1);
        // Leaves 4 px around the 18 px icon that janela() draws at right - 28, top + 12: 32 - 28
        // and 12 - 8 are both 4, and 18 + 8 is 26. Move the two together.
        _fechar->setGeometry(j.right() - 32, j.top() + 8, 26, 26);
        // Needed because a new colour, text or open state can change the picture without changing
        // any size.
        update();
    }

protected:
    void resizeEvent(QResizeEvent*) override { posicionar(); }

    void paintEvent(QPaintEvent*) override {
        const tema::Cores& c = tema::atual().cores();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the 1 px outline on whole pixels; on the bare edge it would
        // straddle two and half of it would fall outside the widget.
        const QRectF contorno = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath forma;
        forma.addRoundedRect(contorno, 12, 12);
        p.fillPath(forma, c.containerMaisBaixo);
        // Clip and shift apply to the contents only. They are undone before the outline, which is
        // drawn last so that the page and the window cannot cover it.
        p.save();
        p.setClipPath(forma);
        p.translate(1, 1);
        const acs::GeometriaDaPrevia g = geometria();
        pagina(p, g, c);
        if (_previa->_aberta)
            janela(p, g);
        else
            lancador(p, g);
        p.restore();
        p.setPen(QPen(c.contornoVariante, 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(forma);
    }

private:
    void pagina(QPainter& p, const acs::GeometriaDaPrevia& g, const tema::Cores& c) {
        const int W = interno().width();
        // The page text takes what the geometry's two margins leave, and a pair of margins wider
        // than the box gives zero instead of a negative width.
        const int largura = std::max(0, W - g.margemEsquerda - g.margemDireita);
        desenharTexto(p, QRect(g.margemEsquerda, 16, largura, 20), idioma::t(u"Seu site"_s),
                      fonteDe(13, true), c.naSuperficieVariante);
        int y = 16 + QFontMetrics(fonteDe(13, true)).height() + 18;
        p.setPen(Qt::NoPen);
        p.setBrush(componentes::comAlfa(c.naSuperficieVariante, 0.18));
        for (int i = 0; i < 4; ++i) {
            // The last of the four bars is shorter, like the end of a paragraph: 120 px when the
            // others are 200.
            const int w = i == 3 ? largura * 3 / 5 : largura;
            p.drawRoundedRect(QRect(g.margemEsquerda, y, w, 8), 4, 4);
            y += 8 + 14;
        }
    }

    void lancador(QPainter& p, const acs::GeometriaDaPrevia& g) {
        const EntradaDaPrevia& e = _previa->_entrada;
        const QColor naPrimaria = _previa->textoNaPrimaria();
        p.setPen(Qt::NoPen);
        p.setBrush(_previa->primaria());
        p.drawRoundedRect(g.lancador, g.cantosDoLancador, g.cantosDoLancador);
        // Only "pilula" draws a text. Every other value, including a missing or unknown one, goes
        // on to the centred icon, and its shape comes from the geometry alone.
        if (textoDe(e.aparencia, "lancador") == u"pilula") {
            const QRect r = g.lancador.adjusted(12, 0, -12, 0);
            desenharIcone(p, u"conversa"_s, naPrimaria, QRect(r.left(), r.center().y() - 11, 22, 22));
            QString t = textoDe(e.aparencia, "texto_lancador");
            if (t.isEmpty()) t = _previa->tx(u"abrir"_s);
            // Starts 28 px in, the icon's 22 plus the gap of 6 that larguraDaPilula counts.
            const QRect texto(r.left() + 28, r.top(), std::max(0, r.width() - 28), r.height());
            const QFont f = fonteDe(12, true);
            p.setFont(f);
            p.setPen(naPrimaria);
            p.drawText(texto, Qt::AlignVCenter | Qt::AlignLeft,
                       QFontMetrics(f).elidedText(t, Qt::ElideRight, texto.width()));
            return;
        }
        const QPoint centro = g.lancador.center();
        // center() rounds down on even sizes, so 11 rather than 12 centres a 24 px icon: on a
        // launcher 50 wide starting at 0 the centre is 24, the icon covers 13 to 36, and 13 px
        // remain on each side.
        desenharIcone(p, u"conversa"_s, naPrimaria, QRect(centro.x() - 11, centro.y() - 11, 24, 24));
    }

    void janela(QPainter& p, const acs::GeometriaDaPrevia& g) {
        const EntradaDaPrevia& e = _previa->_entrada;
        const QRect j = g.janela;
        const int raio = g.cantosDaJanela;
        // A soft shadow under the window.
        p.setPen(Qt::NoPen);
        // Four stacked faint rectangles, each 1 px larger, add up near the window and fade
        // outwards. All sit 2 px lower, so the largest reaches 2 px above the window and 6 px
        // below it.
        for (int i = 1; i <= 4; ++i) {
            p.setBrush(QColor(0, 0, 0, 10));
            p.drawRoundedRect(j.adjusted(-i, -i + 2, i, i + 2), raio + i, raio + i);
        }
        QPainterPath forma;
        forma.addRoundedRect(QRectF(j), raio, raio);
        p.fillPath(forma, _previa->fundoDaJanela());
        // Stays in force until the last restore. The header and the composer are plain rectangles,
        // and this clip is what rounds their outer corners.
        p.save();
        p.setClipPath(forma, Qt::IntersectClip);

        const QColor naPrimaria = _previa->textoNaPrimaria();
        const QColor texto = _previa->textoDaJanela();
        // Header.
        int x = j.left() + 12;
        // Stops the text 8 px before the close icon, which starts at right - 28.
        const int direita = j.right() - 36;
        const QString nome = e.nome.isEmpty() ? _previa->tx(u"nome"_s) : e.nome;
        const QFont fNome = fonteDe(12, true), fSub = fonteDe(10);
        const bool temLogo = !e.logo.isNull();
        // The logo's 32 px (24 and a gap of 8) are taken off here, before `x` moves past the logo
        // further down, because the header's height depends on this width and the logo is centred
        // in that height.
        const int larguraDoTexto = std::max(1, direita - x - (temLogo ? 32 : 0));
        const int hNome = alturaDoTexto(nome, fNome, larguraDoTexto, 2);
        const int hSub = e.subtitulo.isEmpty() ? 0 : QFontMetrics(fSub).height();
        // A two-line name of 30 with a subtitle of 12 gives 10 + 30 + 12 + 10 = 62; a single line
        // of 15 alone gives 35 and is raised to 42.
        const int hCabeca = std::max(42, 10 + hNome + hSub + 10);
        p.fillRect(QRect(j.left(), j.top(), j.width(), hCabeca), _previa->primaria());
        if (temLogo) {
            const QRect r(x, j.top() + (hCabeca - 24) / 2, 24, 24);
            QPainterPath circulo;
            circulo.addEllipse(QRectF(r));
            // A clip of its own, so that the round mask ends with the logo. The image is stretched
            // to the square whatever its proportions.
            p.save();
            p.setClipPath(circulo, Qt::IntersectClip);
            p.drawImage(r, e.logo);
            p.restore();
            x += 32;
        }
        const int yTexto = j.top() + (hCabeca - hNome - hSub) / 2;
        desenharTexto(p, QRect(x, yTexto, larguraDoTexto, hNome), nome, fNome, naPrimaria);
        if (hSub > 0) {
            QColor sub = naPrimaria;
            sub.setAlphaF(0.85);
            p.setFont(fSub);
            p.setPen(sub);
            p.drawText(QRect(x, yTexto + hNome, larguraDoTexto, hSub), Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetrics(fSub).elidedText(e.subtitulo, Qt::ElideRight, larguraDoTexto));
        }
        desenharIcone(p, u"fechar"_s, naPrimaria, QRect(j.right() - 28, j.top() + 12, 18, 18));

        // Composer.
        const QFont fEscreva = fonteDe(11);
        // Takes off 8 px at each side, 22 for the add icon with its gap and 28 for the send icon
        // with its gap.
        const int larguraDoEscreva = std::max(1, j.width() - 16 - 22 - 28);
        const int hEscreva = alturaDoTexto(_previa->tx(u"escreva"_s), fEscreva, larguraDoEscreva, 2);
        const int hCompositor = std::max(40, hEscreva + 16);
        // QRect::bottom() is the last row inside, hence the + 1: in a window with top 0 and height
        // 300 it is 299, and a 40 px composer starts at 260 and ends on 299.
        const QRect compositor(j.left(), j.bottom() + 1 - hCompositor, j.width(), hCompositor);
        QColor linha = texto;
        linha.setAlphaF(0.15);
        p.fillRect(QRect(compositor.left(), compositor.top(), compositor.width(), 1), linha);
        desenharIcone(p, u"adicionar"_s, texto,
                      QRect(compositor.left() + 8, compositor.center().y() - 9, 18, 18));
        desenharTexto(p,
                      QRect(compositor.left() + 8 + 22, compositor.top() + (hCompositor - hEscreva) / 2,
                            larguraDoEscreva, hEscreva),
                      _previa->tx(u"escreva"_s), fEscreva, componentes::comAlfa(texto, 0.7));
        desenharIcone(p, u"enviar"_s, _previa->primaria(),
                      QRect(compositor.right() - 8 - 20, compositor.center().y() - 10, 20, 20));

        // Body: the greeting, then the pre-chat form.
        const QRect corpo(j.left() + 12, j.top() + hCabeca + 12, j.width() - 24,
                          std::max(0, compositor.top() - j.top() - hCabeca - 24));
        p.save();
        // The clip also takes in the 12 px of bottom padding, so contents too tall for the body
        // are cut at the composer's edge instead of stopping short of it.
        p.setClipRect(corpo.adjusted(0, 0, 0, 12), Qt::IntersectClip);
        const QString saudacao = e.saudacao.isEmpty() ? _previa->tx(u"saudacao"_s) : e.saudacao;
        const QFont fSaudacao = fonteDe(12);
        const int hSaudacao = alturaDoTexto(saudacao, fSaudacao, corpo.width());
        desenharTexto(p, QRect(corpo.left(), corpo.top(), corpo.width(), hSaudacao), saudacao, fSaudacao,
                      texto);
        // This test is also what guards formulario(), which dereferences `prechat` without
        // checking it.
        if (e.prechat && verdade(*e.prechat, "ligado"))
            formulario(p, QPoint(corpo.left(), corpo.top() + hSaudacao + 10), corpo.width(), texto,
                       naPrimaria);
        p.restore();
        p.restore();
    }

    // Needs `prechat` to be set. Draws from top to bottom with `y` as the running position, each
    // block adding its own height and the gap after it; nothing here stops at the bottom, the
    // caller's clip cuts the rest.
    void formulario(QPainter& p, QPoint onde, int largura, const QColor& texto, const QColor& naPrimaria) {
        const Json& f = *_previa->_entrada.prechat;
        const auto tx = [this](const QString& k) { return _previa->tx(k); };
        int y = onde.y();
        const QFont fTitulo = fonteDe(12, true);
        const int hTitulo = QFontMetrics(fTitulo).height();
        desenharTexto(p, QRect(onde.x(), y, largura, hTitulo), tx(u"prechat"_s), fTitulo, texto);
        y += hTitulo + 6;
        const QFont fRotulo = fonteDe(11);
        const int hRotulo = QFontMetrics(fRotulo).height();
        // Captures `y` by reference, so each call moves the next row down: with a label height of
        // 14 a field uses 14 + 2 + 24 + 6 = 46 px. The box is drawn 23 high from a half pixel,
        // which with its 1 px pen fills the 24.
        const auto campo = [&](const QString& rotulo, bool obrigatorio) {
            p.setFont(fRotulo);
            p.setPen(texto);
            const QString r = obrigatorio ? rotulo + u" *"_s : rotulo;
            p.drawText(QRect(onde.x(), y, largura, hRotulo), Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetrics(fRotulo).elidedText(r, Qt::ElideRight, largura));
            y += hRotulo + 2;
            QColor borda = texto;
            borda.setAlphaF(0.35);
            p.setPen(QPen(borda, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(onde.x() + 0.5, y + 0.5, largura - 1, 23), 5, 5);
            y += 24 + 6;
        };
        // The name is drawn whatever the record says; its flag only adds the asterisk.
        campo(acs::rotuloDoCampoDoSite(f, u"nome"_s, tx), verdade(f, "nome_obrigatorio"));
        // Required implies shown: a record with only "email_obrigatorio" true still gets the row.
        // The telephone follows the same rule.
        if (verdade(f, "email") || verdade(f, "email_obrigatorio"))
            campo(acs::rotuloDoCampoDoSite(f, u"email"_s, tx), verdade(f, "email_obrigatorio"));
        if (verdade(f, "telefone") || verdade(f, "telefone_obrigatorio"))
            campo(acs::rotuloDoCampoDoSite(f, u"telefone"_s, tx), verdade(f, "telefone_obrigatorio"));
        // Extra fields come in the record's order. A "campos" that is not an array draws nothing,
        // and entries that are not objects are skipped.
        if (const Json* l = json::campo(f, "campos"); l && l->is_array())
            for (const Json& item : *l)
                if (item.is_object()) campo(textoDe(item, "rotulo"), verdade(item, "obrigatorio"));
        const QString consentimento = textoDe(f, "consentimento_texto").trimmed();
        // Shown when consent is required or when there is a text, even if optional. Required with
        // a blank text uses the default wording, and a text of spaces counts as blank because of
        // the trim.
        if (verdade(f, "consentimento_obrigatorio") || !consentimento.isEmpty()) {
            QColor borda = texto;
            borda.setAlphaF(0.6);
            p.setPen(QPen(borda, 1.2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(onde.x() + 0.5, y + 1.5, 13, 13), 3, 3);
            const QFont fC = fonteDe(10);
            const QString t = consentimento.isEmpty() ? tx(u"consentimento"_s) : consentimento;
            // At most three lines, and never under 16 so that a single short line still leaves
            // room for the 13 px check box beside it.
            const int h = std::max(16, alturaDoTexto(t, fC, largura - 20, 3));
            desenharTexto(p, QRect(onde.x() + 20, y, largura - 20, h), t, fC, texto);
            y += h + 6;
        }
        // The last row already added a gap of 6; this makes it the 8 wanted before the button.
        y += 8 - 6;
        const QRect botao(onde.x(), y, largura, 28);
        p.setPen(Qt::NoPen);
        p.setBrush(_previa->primaria());
        p.drawRoundedRect(botao, 6, 6);
        const QFont fB = fonteDe(11, true);
        p.setFont(fB);
        p.setPen(naPrimaria);
        p.drawText(botao, Qt::AlignCenter,
                   QFontMetrics(fB).elidedText(tx(u"comecar"_s), Qt::ElideRight, largura - 8));
    }

    // Not owned: it is the parent widget, which destroys this one. The two buttons are children of
    // this widget and go with it.
    PreviaDoChatSite* _previa;
    QPushButton* _lancador;
    QPushButton* _fechar;
};

PreviaDoChatSite::PreviaDoChatSite(EntradaDaPrevia entrada, QWidget* pai)
    : QWidget(pai), _entrada(std::move(entrada)) {
    setObjectName(u"previa-do-chat-site"_s);
    // Read here only. A later definir() does not apply it, so a window the user opened or closed
    // stays as it was while the entry changes.
    _aberta = _entrada.comecaAberta;
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(tema::espaco::p);
    _barra = new QWidget;
    auto* h = new QHBoxLayout(_barra);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(tema::espaco::xs + 2);
    const tema::Cores& c = tema::atual().cores();
    h->addWidget(componentes::textoSimples(idioma::t(u"Prévia ao vivo"_s), tema::Papel::tituloDeLista,
                                           c.naSuperficie, true),
                 1);
    const QString estilo =
        u"QPushButton { background: transparent; color: %1; border: 1px solid %2; border-radius: 8px;"
        " padding: 3px 10px; } QPushButton:checked { background: %3; color: %4; border-color: %3; }"_s.arg(
            tema::css(c.naSuperficieVariante), tema::css(c.contornoVariante),
            tema::css(c.containerSecundario), tema::css(c.naContainerSecundario));
    _computador = new QPushButton(idioma::t(u"Computador"_s));
    _computador->setObjectName(u"previa-computador"_s);
    _telefone = new QPushButton(idioma::t(u"Celular"_s));
    _telefone->setObjectName(u"previa-celular"_s);
    // A checkable button toggles itself on a click, so pressing the active one would uncheck it;
    // the handlers end in _atualizar, which sets both again from celular().
    for (QPushButton* b : {_computador, _telefone}) {
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(estilo);
        h->addWidget(b);
    }
    connect(_computador, &QPushButton::clicked, this, [this] { _trocarCelular(false); });
    connect(_telefone, &QPushButton::clicked, this, [this] { _trocarCelular(true); });
    v->addWidget(_barra);
    _caixa = new CaixaDaPrevia(this);
    v->addWidget(_caixa);
    // Has to come last: it uses the bar, both buttons and the box, and the box in turn reads the
    // entry and the open flag.
    _atualizar();
}

// Replaces the whole entry. The open flag and the device chosen with the buttons live outside it
// and are kept, so a caller changing one value should start from entrada().
void PreviaDoChatSite::definir(EntradaDaPrevia entrada) {
    _entrada = std::move(entrada);
    _atualizar();
}

void PreviaDoChatSite::_trocarCelular(bool sim) {
    _celularProprio = sim;
    _atualizar();
}

void PreviaDoChatSite::_atualizar() {
    // An entry that sets the device leaves nothing for the user to choose, so the whole bar goes,
    // title included.
    _barra->setVisible(!_entrada.celular.has_value());
    _computador->setChecked(!celular());
    _telefone->setChecked(celular());
    // A negative height would be invalid for the widget and becomes 0.
    _caixa->setFixedHeight(std::max(0, _entrada.altura));
    // Called directly because an unchanged height brings no resize event, yet texts, position or
    // open state may differ. The cast relies on the constructor storing a CaixaDaPrevia in
    // `_caixa`.
    static_cast<CaixaDaPrevia*>(_caixa)->posicionar();
}

// The default texts follow the entry's language, and only "auto" takes the application's, so a
// preview can be in another language than the screen around it.
QString PreviaDoChatSite::tx(const QString& chave) const {
    const QString codigo = _entrada.idioma == u"auto" ? Idioma::codigo() : _entrada.idioma;
    return acs::textoDaJanelaDoSite(chave, codigo);
}

// The stored theme decides first: "escuro" is dark, and anything else but "auto", missing or
// unknown values included, is light. Under "auto" the entry's `temaDaPrevia` wins when set, even
// against a dark application, and otherwise the application's theme is used.
bool PreviaDoChatSite::janelaEscura() const {
    const QString t = textoDe(_entrada.aparencia, "tema");
    if (t == u"escuro") return true;
    if (t != u"auto") return false;
    if (_entrada.temaDaPrevia) return *_entrada.temaDaPrevia == u"escuro";
    return tema::atual().escuro();
}

// The dark window has a fixed background and ignores the stored "fundo", which counts only while
// the window is light.
QColor PreviaDoChatSite::fundoDaJanela() const {
    if (janelaEscura()) return QColor(0x12, 0x19, 0x23);
    return acs::corDoChatSite(textoDe(_entrada.aparencia, "fundo"), QColor(Qt::white));
}

// The chosen colour is a wish: it is adjusted against the background in use, so the colour painted
// may differ from the stored "texto". A dark window asks for white instead.
QColor PreviaDoChatSite::textoDaJanela() const {
    const QColor desejada =
        janelaEscura() ? QColor(Qt::white) : acs::corDoChatSite(textoDe(_entrada.aparencia, "texto"));
    return acs::textoComContrasteDoSite(fundoDaJanela(), desejada);
}

QColor PreviaDoChatSite::primaria() const {
    return acs::corDoChatSite(_entrada.cor);
}

// Used for what sits on the primary colour (header, launcher, form button); white is asked for and
// the contrast helper decides against that colour.
QColor PreviaDoChatSite::textoNaPrimaria() const {
    return acs::textoComContrasteDoSite(primaria(), QColor(Qt::white));
}

namespace {

// `valor` is what the record stores and must stay in Latin-1; `rotulo` is the untranslated text,
// passed to idioma::t only when the combo is filled, which lets the tables be constexpr.
struct Opcao {
    const char* valor;
    const char16_t* rotulo;
};

// The order matters in these tables: a missing or unknown value selects index 0, so the first
// entry should be the one that stands for an unset record.
constexpr Opcao kLancadores[] = {{"bolha", u"Bolha redonda"},
                                 {"pilula", u"Pílula com texto"},
                                 {"aba", u"Aba lateral"},
                                 {"icone", u"Só ícone"}};
constexpr Opcao kJanelas[] = {{"flutuante", u"Mini janela flutuante"},
                              {"lateral", u"Painel que empurra para o lado"},
                              {"inferior", u"Folha que sobe de baixo"},
                              {"tela_cheia", u"Tela cheia no celular"}};
constexpr Opcao kTemas[] = {{"auto", u"Automático"}, {"claro", u"Claro"}, {"escuro", u"Escuro"}};
constexpr Opcao kFontes[] = {{"herdar", u"Usar a fonte do site"}, {"sistema", u"Fonte do sistema"}};

// Plain text is forced because QLabel otherwise guesses, and a text that looks like markup would
// be rendered as such.
QLabel* rotuloDoControle(const QString& texto) {
    QLabel* r = componentes::rotulo(texto, "secundario");
    r->setTextFormat(Qt::PlainText);
    return r;
}

// Subtitle, pre-chat form, device and `temaDaPrevia` are not set and keep their defaults. The
// preview starts closed, showing the launcher that the first controls change.
EntradaDaPrevia previaPequenaDe(const EntradaDaAparencia& e) {
    EntradaDaPrevia p;
    p.aparencia = e.aparencia;
    p.cor = e.cor;
    p.posicao = e.posicao;
    p.nome = e.nome;
    p.saudacao = e.saudacao;
    p.logo = e.logo;
    p.idioma = u"auto"_s;
    p.altura = 330;
    p.comecaAberta = false;
    return p;
}

} // namespace

AparenciaDoChatSite::AparenciaDoChatSite(EntradaDaAparencia entrada, QWidget* pai)
    : QWidget(pai), _entrada(std::move(entrada)) {
    setObjectName(u"aparencia-do-chat-site"_s);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(tema::espaco::xs + 2);
    // Without the small preview `_previa` has nothing to point to, which is why each later use
    // tests it.
    if (_entrada.previaPequena) {
        _previa = new PreviaDoChatSite(previaPequenaDe(_entrada));
        v->addWidget(_previa);
        v->addSpacing(tema::espaco::p);
    }

    // `chave` is kept as a bare pointer by the handler, so it must be a string literal or
    // otherwise outlive the widget; the same holds for the two helpers further down.
    const auto escolha = [this, v](const char* chave, const QString& rotulo, std::span<const Opcao> opcoes,
                                   const QString& nome) {
        v->addWidget(rotuloDoControle(rotulo));
        auto* caixa = new QComboBox;
        caixa->setObjectName(nome);
        caixa->setAccessibleName(rotulo);
        for (const Opcao& o : opcoes)
            caixa->addItem(idioma::t(QString::fromUtf16(o.rotulo)), QString::fromLatin1(o.valor));
        // A stored value the list does not offer shows the first one; the record keeps it.
        caixa->setCurrentIndex(std::max(0, caixa->findData(textoDe(_entrada.aparencia, chave))));
        // `activated` comes only from the user, so setting the index above writes nothing. It also
        // fires when the item already shown is picked, which lets the user store the first option
        // over an unknown value.
        QObject::connect(caixa, &QComboBox::activated, this, [this, caixa, chave](int i) {
            const QString valor = caixa->itemData(i).toString();
            if (valor.isEmpty()) return;
            _mudar(chave, valor.toStdString());
        });
        v->addWidget(caixa);
    };

    v->addWidget(rotuloDoControle(idioma::t(u"Posição no site"_s)));
    auto* posicao = new QComboBox;
    posicao->setObjectName(u"site-aparencia-posicao"_s);
    posicao->setAccessibleName(idioma::t(u"Posição no site"_s));
    posicao->addItem(idioma::t(u"Direita"_s), u"direita"_s);
    posicao->addItem(idioma::t(u"Esquerda"_s), u"esquerda"_s);
    // Anything other than "esquerda" is shown as the right side, without changing the entry.
    posicao->setCurrentIndex(_entrada.posicao == u"esquerda" ? 1 : 0);
    // The position is a field beside the appearance record, so it does not go through _mudar and
    // has its own callback.
    QObject::connect(posicao, &QComboBox::activated, this, [this, posicao](int i) {
        const QString valor = posicao->itemData(i).toString();
        if (valor.isEmpty()) return;
        _entrada.posicao = valor;
        if (_previa) {
            // Starts from the preview's current entry so that only the position changes.
            EntradaDaPrevia p = _previa->entrada();
            p.posicao = valor;
            _previa->definir(std::move(p));
        }
        if (_entrada.aoMudarPosicao) _entrada.aoMudarPosicao(valor);
    });
    v->addWidget(posicao);

    escolha("lancador", idioma::t(u"Botão do chat"_s), kLancadores, u"site-aparencia-lancador"_s);
    escolha("janela", idioma::t(u"Como a conversa abre"_s), kJanelas, u"site-aparencia-janela"_s);
    escolha("tema", idioma::t(u"Tema"_s), kTemas, u"site-aparencia-tema"_s);
    escolha("fonte", idioma::t(u"Fonte do chat"_s), kFontes, u"site-aparencia-fonte"_s);

    v->addWidget(rotuloDoControle(idioma::t(u"Texto do botão"_s)));
    // A longer stored text is cut for display only; the record keeps it whole until the user
    // types.
    auto* textoDoBotao = new QLineEdit(textoDe(_entrada.aparencia, "texto_lancador").left(36));
    textoDoBotao->setObjectName(u"site-aparencia-texto-lancador"_s);
    textoDoBotao->setAccessibleName(idioma::t(u"Texto do botão"_s));
    textoDoBotao->setMaxLength(36);
    // `textEdited` ignores changes made by code, so only typing reaches the record. An emptied box
    // stores an empty text, and the preview then shows the default wording.
    QObject::connect(textoDoBotao, &QLineEdit::textEdited, this,
                     [this](const QString& t) { _mudar("texto_lancador", t.toStdString()); });
    v->addWidget(textoDoBotao);

    const tema::Cores& c = tema::atual().cores();
    // `c` is captured by reference, which is fine only because this helper runs inside the
    // constructor; the handler that outlives it does not capture it.
    const auto hex = [this, v, &c](const char* chave, const QString& rotulo, const QString& nome) {
        v->addWidget(rotuloDoControle(rotulo));
        auto* caixa = new QLineEdit(textoDe(_entrada.aparencia, chave));
        caixa->setObjectName(nome);
        caixa->setAccessibleName(rotulo);
        caixa->setPlaceholderText(u"#FFFFFF"_s);
        caixa->setMaxLength(7);
        v->addWidget(caixa);
        auto* erro = new QLabel(idioma::t(u"Use #RRGGBB"_s));
        erro->setObjectName(nome + u"-erro"_s);
        erro->setTextFormat(Qt::PlainText);
        erro->setStyleSheet(u"color: %1;"_s.arg(tema::css(c.erro)));
        erro->setVisible(false);
        v->addWidget(erro);
        // A text that is not accepted shows the error and leaves the record with its last accepted
        // colour, so half-typed values do not reach the preview or the owner. An accepted #12ab3f
        // is stored as #12AB3F.
        QObject::connect(caixa, &QLineEdit::textEdited, this, [this, chave, erro](const QString& t) {
            const bool valida = aparencia_chat_site::corValidaDoSite(t);
            erro->setVisible(!valida);
            if (valida) _mudar(chave, t.toUpper().toStdString());
        });
    };
    hex("fundo", idioma::t(u"Cor de fundo"_s), u"site-aparencia-fundo"_s);
    hex("texto", idioma::t(u"Cor do texto"_s), u"site-aparencia-texto"_s);

    auto* nota = componentes::rotulo(
        idioma::t(u"O contraste é ajustado automaticamente para manter a leitura."_s), "secundario");
    nota->setWordWrap(true);
    v->addWidget(nota);

    const auto medida = [this, v](const char* chave, const QString& rotulo, int maximo, const QString& nome) {
        const Json guardado = campoDe(_entrada.aparencia, chave);
        // A missing, non-numeric or non-finite value counts as 0. The clamp comes before the
        // rounding because a huge double does not fit an int: 12.6 becomes 13 and 1e20 becomes
        // 1000000.
        const int valor = guardado.is_number() && std::isfinite(guardado.get<double>())
                              ? int(std::lround(std::clamp(guardado.get<double>(), -1e6, 1e6)))
                              : 0;
        const auto linha = [rotulo](int px) -> QString { return u"%1: %2 px"_s.arg(rotulo).arg(px); };
        auto* titulo = rotuloDoControle(linha(valor));
        titulo->setObjectName(nome + u"-rotulo"_s);
        v->addWidget(titulo);
        auto* barra = new QSlider(Qt::Horizontal);
        barra->setObjectName(nome);
        barra->setAccessibleName(rotulo);
        barra->setRange(0, maximo);
        barra->setSingleStep(1);
        barra->setPageStep(1);
        // Set before the handler is connected, so opening the form writes nothing. With a maximum
        // of 96 a stored 200 puts the handle at 96 while label and record stay at 200 until the
        // slider moves.
        barra->setValue(std::clamp(valor, 0, maximo));
        barra->setToolTip(u"%1 px"_s.arg(valor));
        // Fires for each step of a drag as well as for keys and wheel, so the owner's callback may
        // run many times in one gesture.
        QObject::connect(barra, &QSlider::valueChanged, this, [this, chave, titulo, barra, linha](int px) {
            titulo->setText(linha(px));
            barra->setToolTip(u"%1 px"_s.arg(px));
            _mudar(chave, px);
        });
        v->addWidget(barra);
    };
    medida("borda_x", idioma::t(u"Distância da lateral"_s), 96, u"site-aparencia-borda-x"_s);
    medida("borda_y", idioma::t(u"Distância de baixo"_s), 96, u"site-aparencia-borda-y"_s);
    medida("cantos", idioma::t(u"Cantos da janela"_s), 28, u"site-aparencia-cantos"_s);
}

// Takes over the new callbacks along with the values and rebuilds the preview's whole entry from
// them. It calls no callback itself, so an owner can use it from inside one without a loop.
void AparenciaDoChatSite::definir(EntradaDaAparencia entrada) {
    _entrada = std::move(entrada);
    if (_previa) {
        EntradaDaPrevia p = previaPequenaDe(_entrada);
        _previa->definir(std::move(p));
    }
}

void AparenciaDoChatSite::_mudar(const char* chave, Json valor) {
    // A copy with the one key replaced: the record given is never edited in place.
    Json novo = _entrada.aparencia;
    novo[chave] = std::move(valor);
    // Copied, not moved, because `novo` is still needed for the preview and the callback.
    _entrada.aparencia = novo;
    if (_previa) {
        EntradaDaPrevia p = _previa->entrada();
        p.aparencia = novo;
        _previa->definir(std::move(p));
    }
    // Last, and with its own copy of the record: by now the stored entry and the preview agree, so
    // a callback that reads them or calls definir() finds the new value.
    if (_entrada.aoMudar) _entrada.aoMudar(std::move(novo));
}
