/*
 * Rewrites "[n]" markers into markdown links, lifts a trailing bibliography out of a text, and
 * draws sources as chips, hover cards and a strip of cards. The text functions keep no state and
 * hand back their input when nothing applies. Hover timing lives in one controller class: a chip,
 * or the helper for chips drawn in text, reports pointer moves to it, creates its card when it
 * opens and drops the card when it signals the close. A click travels upward as abrirPedido,
 * passed from card to chip or strip, and no widget here opens the link itself. Picture addresses
 * that failed are remembered in a set shared by the source cards, which the strip rebuilds when
 * its width changes.
 */
#include "ui/mensagem/citacoes.h"

#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/arquivos/visualizador_de_imagens.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"
#include "ui/mensagem/links_da_conversa.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <QUrl>
#include <QVBoxLayout>

namespace citacoes {

namespace {

// The line with each citation marker of a known source turned into a link, code spans
// left alone.
QString processarLinha(const QString& linha, const QList<WebSource>& fontes) {
    // One or two digits, so "[123]" is plain text. The lookahead leaves "[2](address)" alone,
    // since it is a link already.
    static const QRegularExpression marcador(u"\\[(\\d{1,2})\\](?!\\()"_qs);
    QString r;
    r.reserve(linha.size());
    qsizetype i = 0;
    while (i < linha.size()) {
        const QChar c = linha.at(i);
        if (c == u'`') {
            // A code span closes at the next run of as many backticks as opened it. In "`a[1]`
            // [1]" the span covers positions 0 to 5 and is copied whole, and the second marker is
            // still converted. With no closing run, the rest of the line is copied unchanged.
            qsizetype j = i;
            while (j < linha.size() && linha.at(j) == u'`')
                ++j;
            const qsizetype fecho = linha.indexOf(QString(j - i, u'`'), j);
            if (fecho < 0) {
                r += QStringView(linha).mid(i);
                break;
            }
            const qsizetype fim = fecho + (j - i);
            r += QStringView(linha).mid(i, fim - i);
            i = fim;
            continue;
        }
        // A bracket after "!" begins an image, not a citation.
        if (c == u'[' && (i == 0 || linha.at(i - 1) != u'!')) {
            // Anchored at i: an unanchored match could find a marker further on, and jumping to
            // its end would lose the text in between.
            const auto m = marcador.match(linha, i, QRegularExpression::NormalMatch,
                                          QRegularExpression::AnchorAtOffsetMatchOption);
            if (m.hasMatch()) {
                const int n = m.captured(1).toInt();
                // Markers count from 1. "[0]", or "[3]" with two sources, falls through and is
                // copied character by character.
                if (n >= 1 && n <= fontes.size()) {
                    const QString& link = fontes.at(n - 1).link;
                    if (links_da_conversa::uriWebSeguraDaConversa(link)) {
                        QString destino = link;
                        // A space or a parenthesis could end the markdown destination early, so "a
                        // (b)" is written as "a%20%28b%29".
                        destino.replace(u' ', u"%20"_qs).replace(u'(', u"%28"_qs).replace(u')', u"%29"_qs);
                        r += u'[' + QString::number(n) + u"]("_qs + destino + u')';
                    } else {
                        // The number is known but its address is refused: the marker stays as
                        // written.
                        r += m.captured();
                    }
                    i = m.capturedEnd();
                    continue;
                }
            }
        }
        r += c;
        ++i;
    }
    return r;
}

} // namespace

// Works line by line because a fence is a state carried from one line to the next; inline code is
// handled within each line by processarLinha. A fence left open keeps the remaining lines
// untouched.
QString markdownComCitacoesInline(const QString& markdown, const QList<WebSource>& fontes) {
    if (markdown.isEmpty() || fontes.isEmpty() || !markdown.contains(u'[')) return markdown;
    QStringList linhas = markdown.split(u'\n');
    QChar cerca; // the open fence's marker, null when none
    for (QString& linha : linhas) {
        qsizetype k = 0;
        while (k < linha.size() && linha.at(k).isSpace())
            ++k;
        const QStringView resto = QStringView(linha).mid(k);
        QChar marca;
        if (resto.startsWith(u"```"))
            marca = u'`';
        else if (resto.startsWith(u"~~~"))
            marca = u'~';
        if (!marca.isNull()) {
            // A fence is closed by its own kind of marker: "~~~" inside a "```" block is content
            // and leaves the block open. Lines starting with either marker are never scanned for
            // citations.
            if (cerca.isNull())
                cerca = marca;
            else if (marca == cerca)
                cerca = QChar();
            continue;
        }
        if (cerca.isNull()) linha = processarLinha(linha, fontes);
    }
    return linhas.join(u'\n');
}

// A series of checks, cheapest first; a failed one returns the text whole and no sources. Text is
// removed once the heading, what precedes it and what surrounds the links have all been accepted.
Bibliografia separarBibliografiaTextual(const QString& texto) {
    const Bibliografia nada{{}, texto};
    // A lifted bibliography ends the text: its last link's ")" is followed only by what may
    // stand between links. Anything else at the end rules it out without walking the text
    // (a long answer is looked at once it ends).
    constexpr QStringView entreLinks = u" \t\n\r\v\f,;:.\u2022-\u2013\u2014";
    qsizetype fim = texto.size();
    while (fim > 0 && entreLinks.contains(texto.at(fim - 1)))
        --fim;
    if (fim == 0 || texto.at(fim - 1) != u')') return nada;
    // The colon is required and the "#" marks are optional. Nothing is demanded after the colon,
    // so links may begin on the heading's own line.
    static const QRegularExpression titulo(
        u"^[ \\t]*(?:#{1,6}[ \\t]*)?(?:fontes|sources|refer[eê]ncias|references)[ \\t]*:[ \\t]*"_qs,
        QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression linhaEmBranco(u"\\n\\s*\\n\\s*$"_qs);
    static const QRegularExpression link(u"\\[([^\\]\\n]+)\\]\\((https?://[^\\s)]+)\\)"_qs);
    static const QRegularExpression resto(u"^[\\s,;:.•\\-–—]*$"_qs);

    QRegularExpressionMatch ultimo;
    auto it = titulo.globalMatch(texto);
    // The last heading wins, so an earlier "Sources:" in the body of the answer stays in the body.
    while (it.hasNext())
        ultimo = it.next();
    if (!ultimo.hasMatch()) return nada;
    const QString antes = texto.left(ultimo.capturedStart());
    // The heading must open the text or follow a blank line: "Answer.\n\nSources:" passes,
    // "Answer.\nSources:" does not.
    if (!antes.trimmed().isEmpty() && !linhaEmBranco.match(antes).hasMatch()) return nada;
    const QString depois = texto.mid(ultimo.capturedEnd());
    QList<QRegularExpressionMatch> links;
    auto li = link.globalMatch(depois);
    while (li.hasNext())
        links.append(li.next());
    if (links.isEmpty()) return nada;
    QString sobra = depois;
    // With the links taken out, only separators may remain. "- [A](...)\n- [B](...)" leaves dashes
    // and spaces and passes; "1. [A](...)" leaves a digit and is refused. An address holding "(b)"
    // is cut at its first ")", the second one is left over, and the text stays whole.
    sobra.remove(link);
    if (!resto.match(sobra).hasMatch()) return nada;

    QList<WebSource> fontes;
    QSet<QString> vistos;
    for (const auto& m : links) {
        const auto url = links_da_conversa::uriWebSeguraDaConversa(m.captured(2));
        // Refused addresses are skipped, and repeats are detected on the normalised form, so the
        // first title given to an address is the one kept.
        if (!url) continue;
        const QString normal = url->toString();
        if (vistos.contains(normal)) continue;
        vistos.insert(normal);
        WebSource f;
        f.title = m.captured(1);
        f.link = normal;
        f.siteName = _host(normal);
        fontes.append(f);
    }
    // When no link survives, the text is returned with its bibliography still in it, so the reader
    // loses nothing.
    if (fontes.isEmpty()) return nada;
    QString corpo = antes;
    while (!corpo.isEmpty() && corpo.back().isSpace())
        corpo.chop(1);
    return {fontes, corpo};
}

QString _host(const QString& link) {
    const QUrl url(link.trimmed());
    if (!url.isValid() || url.host().isEmpty()) return link;
    QString h = url.host();
    if (h.startsWith(u"www."_qs)) h.remove(0, 4);
    return h;
}

QString rotuloDaFonteInline(const WebSource& fonte, int numero) {
    if (!fonte.siteName.trimmed().isEmpty()) return fonte.siteName.trimmed();
    // _host falls back to the link itself, so the title is reached only when the link is blank,
    // and "[n]" only when the title is blank too.
    const QString host = _host(fonte.link).trimmed();
    if (!host.isEmpty()) return host;
    if (!fonte.title.trimmed().isEmpty()) return fonte.title.trimmed();
    return u'[' + QString::number(numero) + u']';
}

// Counts code points rather than UTF-16 units, so the cut can't split a surrogate pair. A label of
// 24 passes whole; one of 25 becomes 23 plus the ellipsis, 24 in all.
QString rotuloCurtoDaFonte(const QString& rotulo) {
    const QList<uint> pontos = rotulo.toUcs4();
    if (pontos.size() <= 24) return rotulo;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(pontos.constData()), 23) + u'…';
}

// A small card takes 72% of the strip: 300 wide gives 216. Others take 82% below 720, so 300 gives
// 246 and 400 gives 328, capped at 260. From 720 up they take a third of what is left after 16
// pixels: 720 gives 704 / 3, rounded to 235.
int larguraDoCartao(int largura, bool pequeno) {
    const double w = largura;
    if (pequeno) return qRound(qBound(174.0, 0.72 * w, 218.0));
    if (largura >= 720) return qRound(qBound(220.0, (w - 16) / 3, 276.0));
    return qRound(qBound(220.0, 0.82 * w, 260.0));
}

} // namespace citacoes

// ==== hover card

ControleDoCartaoDeCitacao::ControleDoCartaoDeCitacao(QObject* pai) : QObject(pai) {
    _fechamento = new relogio::Temporizador(this);
    connect(_fechamento, &relogio::Temporizador::disparou, this, [this] {
        if (_aberto) fechar();
    });
}

// Stops a pending close first, so coming back to the chip within the delay keeps the same card.
// abriu is emitted only on the change from closed to open.
void ControleDoCartaoDeCitacao::entrouNoChip() {
    _fechamento->parar();
    if (!_aberto) {
        _aberto = true;
        Q_EMIT abriu();
    }
}

// Restarted from zero at each leave, so the delay counts from the latest one.
void ControleDoCartaoDeCitacao::_agendarFechamento() {
    _fechamento->parar();
    _fechamento->iniciar(citacoes::fecharCartaoMs);
}

// Leaving the chip doesn't close at once: the pointer has the delay to cross the gap to the card,
// and entrouNoCartao then stops the timer.
void ControleDoCartaoDeCitacao::saiuDoChip() {
    _agendarFechamento();
}

void ControleDoCartaoDeCitacao::entrouNoCartao() {
    _fechamento->parar();
}

void ControleDoCartaoDeCitacao::saiuDoCartao() {
    _agendarFechamento();
}

// Opens a card without needing a hover. With the card already open it does nothing: a second tap
// doesn't close it, and a running delay goes on.
void ControleDoCartaoDeCitacao::tocouNoChip() {
    if (!_aberto) {
        _aberto = true;
        Q_EMIT abriu();
    }
}

// Can be called in either state. _aberto is cleared before the signal, so a handler already sees
// the controller closed, and fechou comes once per opening.
void ControleDoCartaoDeCitacao::fechar() {
    _fechamento->parar();
    if (!_aberto) return;
    _aberto = false;
    Q_EMIT fechou();
}

namespace {
QLabel* icone(const QString& nome, const QColor& cor, int lado, QWidget* pai) {
    auto* l = new QLabel(pai);
    l->setPixmap(recursos::iconeDaInterface(nome, cor).pixmap(lado, lado));
    l->setFixedSize(lado, lado);
    l->setStyleSheet(u"background: transparent; border: none;"_qs);
    return l;
}
QLabel* rotulo(const QString& texto, double tamanho, int peso, const QColor& cor, QWidget* pai) {
    // Sources' titles, sites and snippets come from the web: plain text.
    QLabel* l = componentes::rotuloDeTexto(texto, pai);
    QFont f = tema::atual().fonte(tema::Papel::corpo);
    // Scaled by the theme's text scale, then rounded to a whole pixel: 12.5 at scale 1 becomes 13.
    f.setPixelSize(qRound(tamanho * tema::atual().escalaTexto()));
    f.setWeight(QFont::Weight(peso));
    l->setFont(f);
    l->setStyleSheet(u"color: "_qs + tema::css(cor) + u"; background: transparent; border: none;"_qs);
    return l;
}
// A label that shows at most `linhas` lines of `texto`, cut with an ellipsis.
void limitarLinhas(QLabel* l, const QString& texto, int largura, int linhas) {
    l->setWordWrap(true);
    const QFontMetrics fm(l->font());
    QString resto = texto;
    QStringList saida;
    for (int i = 0; i < linhas && !resto.isEmpty(); ++i) {
        if (i == linhas - 1) {
            saida.append(fm.elidedText(resto, Qt::ElideRight, largura));
            break;
        }
        int n = int(resto.size());
        // Drops words from the right until the line fits, then single characters when no space is
        // left to break at. It stops at one character, so even a very narrow width consumes text
        // and the loop ends.
        while (n > 1 && fm.horizontalAdvance(resto.left(n)) > largura)
            n = int(resto.lastIndexOf(u' ', n - 1) > 0 ? resto.lastIndexOf(u' ', n - 1) : n - 1);
        saida.append(resto.left(n));
        resto = resto.mid(n).trimmed();
    }
    l->setText(saida.join(u'\n'));
    l->setToolTip(componentes::dicaLiteral(texto));
}
} // namespace

// A tooltip window: it has a parent for ownership but floats on its own, so it is positioned in
// global coordinates and isn't clipped by the chip's container. It shows without taking the focus
// from what the user is typing in.
CartaoDaCitacao::CartaoDaCitacao(const WebSource& fonte, int numero, int total, QWidget* pai)
    : QFrame(pai, Qt::ToolTip | Qt::FramelessWindowHint) {
    const tema::Cores& c = tema::atual().cores();
    setObjectName(u"cartao-da-citacao"_qs);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setCursor(Qt::PointingHandCursor);
    // Selected by object name because QLabel is a QFrame too: a bare QFrame rule would also draw
    // the border around the labels inside.
    setStyleSheet(u"QFrame#cartao-da-citacao { background: "_qs + tema::css(c.containerMaisAlto) +
                  u"; border: 1px solid "_qs + tema::css(c.contornoVariante) + u"; border-radius: "_qs +
                  QString::number(tema::raio::pequeno) + u"px; }"_qs);
    const int largura = citacoes::larguraDoCartaoDaCitacao;
    setFixedWidth(largura);
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::m, tema::espaco::p);
    coluna->setSpacing(tema::espaco::xs);
    auto* topo = new QHBoxLayout();
    topo->setSpacing(tema::espaco::xs + 2);
    topo->addWidget(icone(u"globo"_qs, c.primaria, 14, this));
    const int interior = largura - 2 * tema::espaco::m;
    // Created empty so that the text can be measured with the final, scaled font. The 80 pixels
    // held back are for the icons, the gaps and the counter on the same row.
    auto* nome = rotulo({}, 12.5, 600, c.naSuperficie, this);
    const QString completo = citacoes::rotuloDaFonteInline(fonte, numero);
    nome->setText(QFontMetrics(nome->font()).elidedText(completo, Qt::ElideRight, interior - 80));
    topo->addWidget(nome, 1);
    topo->addWidget(rotulo(QString::number(numero) + u'/' + QString::number(total), 11.5, 500,
                           c.naSuperficieVariante, this));
    topo->addWidget(icone(u"setaNordeste"_qs, c.naSuperficieVariante, 14, this));
    coluna->addLayout(topo);
    auto* titulo = rotulo({}, 13, 500, c.naSuperficie, this);
    titulo->setObjectName(u"titulo-da-citacao"_qs);
    limitarLinhas(titulo, fonte.title.trimmed().isEmpty() ? fonte.link : fonte.title, interior, 3);
    coluna->addWidget(titulo);
    auto* host = rotulo({}, 11.5, 400, c.naSuperficieVariante, this);
    host->setText(
        QFontMetrics(host->font()).elidedText(citacoes::_host(fonte.link), Qt::ElideRight, interior));
    coluna->addWidget(host);
}

void CartaoDaCitacao::enterEvent(QEnterEvent* evento) {
    Q_EMIT entrou();
    QFrame::enterEvent(evento);
}

void CartaoDaCitacao::leaveEvent(QEvent* evento) {
    Q_EMIT saiu();
    QFrame::leaveEvent(evento);
}

void CartaoDaCitacao::mouseReleaseEvent(QMouseEvent* evento) {
    // A press dragged off the card and released outside it chooses nothing.
    if (evento->button() == Qt::LeftButton && rect().contains(evento->position().toPoint()))
        Q_EMIT escolhido();
    QFrame::mouseReleaseEvent(evento);
}

// ==== chip

CitacaoFonteInline::CitacaoFonteInline(const WebSource& fonte, int numero, int total, QWidget* pai)
    : QFrame(pai), _fonte(fonte), _numero(numero), _total(total) {
    const tema::Cores& c = tema::atual().cores();
    setObjectName(u"citacao-fonte"_qs);
    setCursor(Qt::PointingHandCursor);
    const QString completo = citacoes::rotuloDaFonteInline(fonte, numero);
    // Carries the full label and the title, as the visible text may be cut to 24 code points.
    setAccessibleName(completo + u": "_qs + fonte.title);
    setAccessibleDescription(idioma::t(u"Link"_qs));
    setStyleSheet(u"QFrame#citacao-fonte { background: "_qs + tema::css(c.containerMaisAlto) +
                  u"; border: 1px solid "_qs + tema::css(c.contornoVariante) + u"; border-radius: 9px; }"_qs);
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(6, 1, 8, 1);
    linha->setSpacing(4);
    linha->addWidget(icone(u"globo"_qs, c.naSuperficieVariante, 11, this));
    auto* texto = rotulo(citacoes::rotuloCurtoDaFonte(completo), 11.5, 500, c.naSuperficieVariante, this);
    texto->setObjectName(u"rotulo-da-citacao"_qs);
    linha->addWidget(texto);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    _controle = new ControleDoCartaoDeCitacao(this);
    connect(_controle, &ControleDoCartaoDeCitacao::abriu, this, &CitacaoFonteInline::_mostrarCartao);
    connect(_controle, &ControleDoCartaoDeCitacao::fechou, this, [this] {
        // Deletion is deferred because the close may be running inside the card's own mouse
        // release. The pointer is cleared at once, so a new opening builds a new card without
        // waiting for the old one to go.
        if (_cartao) _cartao->deleteLater();
        _cartao = nullptr;
    });
}

// The card is a child of the window, not of the chip, and would outlive it. The QPointer is null
// if the window has already deleted the card.
CitacaoFonteInline::~CitacaoFonteInline() {
    if (_cartao) delete _cartao.data();
}

void CitacaoFonteInline::_mostrarCartao() {
    if (_cartao) return;
    _cartao = new CartaoDaCitacao(_fonte, _numero, _total, window());
    connect(_cartao, &CartaoDaCitacao::entrou, _controle, &ControleDoCartaoDeCitacao::entrouNoCartao);
    connect(_cartao, &CartaoDaCitacao::saiu, _controle, &ControleDoCartaoDeCitacao::saiuDoCartao);
    // Closes before asking to open the link. The address is checked at the click, so a refused one
    // closes the card and emits nothing.
    connect(_cartao, &CartaoDaCitacao::escolhido, this, [this] {
        _controle->fechar();
        if (links_da_conversa::uriWebSeguraDaConversa(_fonte.link))
            Q_EMIT abrirPedido(_fonte.link, _fonte.title);
    });
    // Sized before it is placed and shown; its corner goes 2 pixels under the chip's bottom left.
    _cartao->adjustSize();
    _cartao->move(mapToGlobal(QPoint(0, height() + 2)));
    _cartao->show();
}

void CitacaoFonteInline::enterEvent(QEnterEvent* evento) {
    _controle->entrouNoChip();
    QFrame::enterEvent(evento);
}

void CitacaoFonteInline::leaveEvent(QEvent* evento) {
    _controle->saiuDoChip();
    QFrame::leaveEvent(evento);
}

void CitacaoFonteInline::mouseReleaseEvent(QMouseEvent* evento) {
    if (evento->button() == Qt::LeftButton) _controle->tocouNoChip();
    QFrame::mouseReleaseEvent(evento);
}

// One controller and one card serve all the chips in the text. Zero in _numero means no card,
// which works because sources count from 1.
CitacoesNoTexto::CitacoesNoTexto(QWidget* dono) : QObject(dono), _dono(dono) {
    _controle = new ControleDoCartaoDeCitacao(this);
    connect(_controle, &ControleDoCartaoDeCitacao::fechou, this, [this] {
        if (_cartao) _cartao->deleteLater();
        _cartao = nullptr;
        _numero = 0;
    });
}

CitacoesNoTexto::~CitacoesNoTexto() {
    if (_cartao) delete _cartao.data();
}

void CitacoesNoTexto::entrou(const WebSource& fonte, int numero, int total, const QPoint& global) {
    // Going straight to another source skips the delay. fechar runs the fechou handler before
    // returning, so _cartao is null here and the new card is built below. For the same source the
    // open card is kept where it is, even if the pointer is now on a second "[2]" elsewhere in the
    // text.
    if (_cartao && _numero != numero) _controle->fechar();
    _controle->entrouNoChip();
    if (_cartao) return;
    _numero = numero;
    _cartao = new CartaoDaCitacao(fonte, numero, total, _dono->window());
    connect(_cartao, &CartaoDaCitacao::entrou, _controle, &ControleDoCartaoDeCitacao::entrouNoCartao);
    connect(_cartao, &CartaoDaCitacao::saiu, _controle, &ControleDoCartaoDeCitacao::saiuDoCartao);
    // Link and title are copied into the handler, since `fonte` is a reference to the caller's
    // object and the click comes later.
    connect(_cartao, &CartaoDaCitacao::escolhido, this, [this, link = fonte.link, titulo = fonte.title] {
        _controle->fechar();
        if (links_da_conversa::uriWebSeguraDaConversa(link)) Q_EMIT abrirPedido(link, titulo);
    });
    _cartao->adjustSize();
    // Starts 14 pixels below the given point, so the card doesn't cover it.
    _cartao->move(global + QPoint(-12, 14));
    _cartao->show();
}

// With no card open the delay still runs, and its end does nothing.
void CitacoesNoTexto::saiu() {
    _controle->saiuDoChip();
}

// ==== bibliography row

BibliografiaTextual::BibliografiaTextual(const QList<WebSource>& fontes, QWidget* pai) : QWidget(pai) {
    setObjectName(u"bibliografia-textual-compacta"_qs);
    const tema::Cores& c = tema::atual().cores();
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(0, tema::espaco::xs, 0, 0);
    linha->setSpacing(tema::espaco::xs + 2);
    linha->addWidget(icone(u"globo"_qs, c.naSuperficieVariante, 14, this));
    linha->addWidget(rotulo(idioma::t(u"Fontes da internet"_qs), 12.5, 600, c.naSuperficieVariante, this));
    // Position gives the number: the second of three sources shows "2/3" on its card.
    for (int i = 0; i < fontes.size(); ++i) {
        auto* chip = new CitacaoFonteInline(fontes.at(i), i + 1, int(fontes.size()), this);
        connect(chip, &CitacaoFonteInline::abrirPedido, this, &BibliografiaTextual::abrirPedido);
        linha->addWidget(chip);
    }
    linha->addStretch();
}

QList<CitacaoFonteInline*> BibliografiaTextual::chips() const {
    return findChildren<CitacaoFonteInline*>(QString(), Qt::FindDirectChildrenOnly);
}

// ==== source cards

namespace {

// Pictures that did not come this session: the strip lays its cards out again at every
// width, and a failing address is not asked again each time.
QSet<QString>& imagensQueFalharam() {
    static QSet<QString> falhas;
    return falhas;
}

// The parameters are taken by value because the coroutine outlives the call that started it. The
// cover is held by a QPointer because the strip may delete its cards while the fetch is pending.
QCoro::Task<> carregarCapa(QPointer<CapaFonte> capa, QString endereco) {
    const visualizador_de_imagens::ImagemDaWeb r = co_await visualizador_de_imagens::imagemDaWeb(
        endereco, u"fontes-da-internet"_qs, CartaoFonte::kMaiorImagem);
    // The failure is recorded before the cover is checked, so cards rebuilt in the meantime
    // benefit from it as well. At 512 entries the set is emptied whole, which bounds its size at
    // the price of asking some addresses again.
    if (!r.imagem) {
        if (imagensQueFalharam().size() >= 512) imagensQueFalharam().clear();
        imagensQueFalharam().insert(endereco);
    }
    if (!capa) co_return;
    if (r.imagem) capa->definirImagem(*r.imagem);
    Q_EMIT capa->buscaTerminou();
}

} // namespace

void CartaoFonte::esquecerImagensQueFalharamParaTeste() {
    imagensQueFalharam().clear();
}

CapaFonte::CapaFonte(const QString& textoDaCapa, QWidget* pai) : QWidget(pai), _texto(textoDaCapa) {
    setObjectName(u"capa-fonte"_qs);
}

void CapaFonte::definirImagem(const QImage& imagem) {
    _imagem = imagem;
    // Dropped here because the size test in paintEvent can't tell a new picture of the same cover
    // size from the old one.
    _vista = QImage();
    update();
}

void CapaFonte::paintEvent(QPaintEvent*) {
    const tema::Cores& c = tema::atual().cores();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The top corners follow the card's rounded border; the bottom meets the card's text.
    const qreal raio = qMax(0, tema::raio::pequeno - 1);
    QPainterPath contorno;
    // Extended downward by the radius, so the rounded bottom corners fall outside the widget and
    // the visible bottom edge stays square.
    contorno.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, raio), raio, raio);
    p.setClipPath(contorno);
    if (!_imagem.isNull() && !rect().isEmpty()) {
        // Scaled to fill the whole cover, the overflow cut evenly on both sides.
        const qreal dpr = devicePixelRatioF();
        // Measured in device pixels: a 200 by 58 cover at ratio 2 needs 400 by 116. A resize or a
        // move to a screen of another ratio changes this size and forces a new scaling; other
        // repaints reuse the cached picture.
        const QSize caixa = (QSizeF(size()) * dpr).toSize();
        if (_vista.isNull() || _vista.size() != caixa) {
            const QImage escalada =
                _imagem.scaled(caixa, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            // A 400 by 200 picture for a 200 by 58 box is scaled to 200 by 100, and 21 rows are
            // cut at the top and 21 at the bottom.
            _vista = escalada.copy(QRect(
                QPoint((escalada.width() - caixa.width()) / 2, (escalada.height() - caixa.height()) / 2),
                caixa));
            _vista.setDevicePixelRatio(dpr);
        }
        p.drawImage(rect(), _vista);
        return;
    }
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, c.containerPrimario);
    g.setColorAt(1, c.containerSecundario);
    p.fillRect(rect(), g);
    QFont f = tema::atual().fonte(tema::Papel::legenda);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(c.naContainerPrimario);
    const QRect area = rect().adjusted(10, 0, -10, 0);
    p.drawText(area, Qt::AlignCenter, QFontMetrics(f).elidedText(_texto, Qt::ElideRight, area.width()));
}

CartaoFonte::CartaoFonte(const WebSource& fonte, int numero, int largura, bool pequeno, QWidget* pai)
    : QFrame(pai), _fonte(fonte) {
    const tema::Cores& c = tema::atual().cores();
    setObjectName(u"cartao-fonte"_qs);
    const QUrl url(fonte.link.trimmed());
    // Cards with another scheme, or an address that doesn't parse, are still shown, but without
    // the hand cursor and deaf to clicks.
    _reage = url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https");
    if (_reage) setCursor(Qt::PointingHandCursor);
    const QString site =
        fonte.siteName.trimmed().isEmpty() ? citacoes::_host(fonte.link) : fonte.siteName.trimmed();
    setAccessibleName(site + u": "_qs + fonte.title);
    // These two heights are repeated in Fontes, which sizes the scroll area from them; change both
    // together.
    setFixedSize(largura, pequeno ? 116 : 158);
    setStyleSheet(u"QFrame#cartao-fonte { background: "_qs + tema::css(c.containerMaisAlto) +
                  u"; border: 1px solid "_qs + tema::css(c.contornoVariante) + u"; border-radius: "_qs +
                  QString::number(tema::raio::pequeno) + u"px; }"_qs);
    auto* coluna = new QVBoxLayout(this);
    // One pixel all around keeps the cover from painting over the card's border.
    coluna->setContentsMargins(1, 1, 1, 1);
    coluna->setSpacing(0);
    auto* capa = new CapaFonte(citacoes::_host(fonte.link), this);
    _capa = capa;
    // The picture a source names comes through the viewers' bounded public fetch; until it
    // comes, and when it does not, the cover shows the host.
    const QString imagem = fonte.imageUrl.trimmed();
    // An address that failed before starts no fetch, so buscaTerminou isn't emitted for that
    // cover.
    if (visualizador_de_imagens::fonteRemota(imagem) && !imagensQueFalharam().contains(imagem))
        assincrono::soltar(carregarCapa(capa, imagem), u"[fontes] imagem da fonte: "_qs);
    capa->setFixedHeight(pequeno ? 38 : 58);
    auto* selo = rotulo(QString::number(numero), 10.5, 700, c.naPrimaria, capa);
    selo->setObjectName(u"numero-da-fonte"_qs);
    selo->setAlignment(Qt::AlignCenter);
    selo->setStyleSheet(u"color: "_qs + tema::css(c.naPrimaria) + u"; background: "_qs +
                        tema::css(c.primaria) + u"; border-radius: 8px;"_qs);
    // A text 14 pixels wide gives a badge of 22; a narrow digit stays at 16, which with the radius
    // of 8 is a circle. The badge lies on the cover outside any layout, hence the fixed size and
    // position.
    selo->setFixedSize(qMax(16, selo->sizeHint().width() + 8), 16);
    selo->move(6, 6);
    coluna->addWidget(capa);
    auto* corpo = new QVBoxLayout();
    corpo->setContentsMargins(tema::espaco::p + 2, tema::espaco::xs + 2, tema::espaco::p + 2,
                              tema::espaco::xs + 2);
    corpo->setSpacing(tema::espaco::xxs);
    // The card's width less the text margins and the one-pixel border on both sides. The elided
    // texts are measured against it, so it has to follow those margins.
    const int interior = largura - 2 * (tema::espaco::p + 2) - 2;
    auto* topo = new QHBoxLayout();
    topo->setSpacing(tema::espaco::xs);
    topo->addWidget(icone(u"globo"_qs, c.naSuperficieVariante, 12, this));
    auto* nome = rotulo({}, 11.5, 600, c.naSuperficieVariante, this);
    nome->setText(QFontMetrics(nome->font()).elidedText(site, Qt::ElideRight, interior - 36));
    topo->addWidget(nome, 1);
    topo->addWidget(icone(u"abrirFora"_qs, c.naSuperficieVariante, 12, this));
    corpo->addLayout(topo);
    auto* titulo = rotulo({}, 12.5, 600, c.naSuperficie, this);
    titulo->setObjectName(u"titulo-da-fonte"_qs);
    limitarLinhas(titulo, fonte.title.trimmed().isEmpty() ? fonte.link : fonte.title, interior,
                  pequeno ? 1 : 2);
    corpo->addWidget(titulo);
    corpo->addStretch();
    if (!pequeno) {
        // The publication date is preferred and the snippet stands in when it is blank. Small
        // cards have no such line.
        const QString rodape =
            fonte.publishedAt.trimmed().isEmpty() ? fonte.snippet.trimmed() : fonte.publishedAt.trimmed();
        if (!rodape.isEmpty()) {
            auto* r = rotulo({}, 11, 400, c.naSuperficieVariante, this);
            r->setText(QFontMetrics(r->font()).elidedText(rodape, Qt::ElideRight, interior));
            corpo->addWidget(r);
        }
    }
    coluna->addLayout(corpo, 1);
}

void CartaoFonte::mouseReleaseEvent(QMouseEvent* evento) {
    if (_reage && evento->button() == Qt::LeftButton && rect().contains(evento->position().toPoint()))
        Q_EMIT abrirPedido(_fonte.link.trimmed(), _fonte.title);
    QFrame::mouseReleaseEvent(evento);
}

Fontes::Fontes(const QList<WebSource>& fontes, bool pequenos, QWidget* pai)
    : QWidget(pai), _fontes(fontes), _pequenos(pequenos) {
    setObjectName(u"fontes"_qs);
    const tema::Cores& c = tema::atual().cores();
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(tema::espaco::p);
    auto* topo = new QHBoxLayout();
    topo->setSpacing(tema::espaco::xs + 2);
    topo->addWidget(icone(u"globo"_qs, c.naSuperficieVariante, 15, this));
    topo->addWidget(rotulo(idioma::t(u"Fontes da internet"_qs), 13, 600, c.naSuperficieVariante, this));
    topo->addStretch();
    coluna->addLayout(topo);
    auto* rolagem = new QScrollArea(this);
    rolagem->setObjectName(pequenos ? u"fontes-cartoes-pequenos"_qs : u"fontes-cartoes-medios"_qs);
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The strip keeps its own width, so cards that don't fit overflow and scroll sideways instead
    // of being squeezed.
    rolagem->setWidgetResizable(false);
    rolagem->setFixedHeight((pequenos ? 116 : 158) + 12);
    rolagem->setStyleSheet(u"QScrollArea { background: transparent; }"_qs);
    rolagem->viewport()->setAutoFillBackground(false);
    // Created without a parent: setWidget hands it to the scroll area, which then owns it. It must
    // exist before _montar fills it.
    _faixa = new QWidget();
    _faixa->setAutoFillBackground(false);
    rolagem->setWidget(_faixa);
    coluna->addWidget(rolagem);
    _montar();
}

QList<CartaoFonte*> Fontes::cartoes() const {
    return _faixa->findChildren<CartaoFonte*>(QString(), Qt::FindDirectChildrenOnly);
}

void Fontes::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    // A change of height alone keeps the cards, and so their pictures and any fetch under way.
    if (width() != _larguraMontada) _montar();
}

// Rebuilds the strip from nothing, since a card's size and elided texts are fixed when it is
// constructed. Pointers obtained from cartoes() dangle after this call.
void Fontes::_montar() {
    _larguraMontada = width();
    qDeleteAll(cartoes());
    // The old layout has to go first: a widget that already has one doesn't accept another.
    delete _faixa->layout();
    auto* linha = new QHBoxLayout(_faixa);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(tema::espaco::p);
    const int largura = citacoes::larguraDoCartao(qMax(1, width()), _pequenos);
    for (int i = 0; i < _fontes.size(); ++i) {
        auto* cartao = new CartaoFonte(_fontes.at(i), i + 1, largura, _pequenos, _faixa);
        connect(cartao, &CartaoFonte::abrirPedido, this, &Fontes::abrirPedido);
        linha->addWidget(cartao);
    }
    // The scroll area doesn't resize its content, so the strip has to take the width of its new
    // cards itself.
    _faixa->adjustSize();
}
