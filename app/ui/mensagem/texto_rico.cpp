#include "ui/mensagem/texto_rico.h"

#include "core/base/relogio.h"
#include "ui/base/componentes.h"
#include "ui/base/fora_da_folha.h"
#include "ui/mensagem/formulas.h"
#include "ui/mensagem/selecao_segura.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QToolTip>
#include <QUrl>
#include <algorithm>
#include <optional>
#include <typeinfo>

namespace {
// The whole pixels a text of height `exata` takes when the text above it left `sobra` of its
// last pixel over: that part is taken back (a hair less, for the sums' rounding).
int alturaInteira(qreal exata, qreal sobra) {
    return sobra > 0 ? qMax(0, qCeil(exata - sobra - 1e-4)) : qCeil(exata);
}
} // namespace

namespace {
// The property of a piece's inline object that holds its index in `pecas()`.
constexpr int indiceDaPeca = QTextFormat::UserProperty + 1;

// The number n of an image named "<prefixo><n>" (a formula's, a piece's), or -1.
int numeroDaImagem(const QTextCharFormat& cf, QStringView prefixo) {
    if (!cf.isImageFormat()) return -1;
    const QString nome = cf.toImageFormat().name();
    bool ok = false;
    const int n = nome.startsWith(prefixo) ? QStringView(nome).mid(prefixo.size()).toInt(&ok) : -1;
    return ok ? n : -1;
}

// The "peca:<n>" images of a document become inline objects drawn by piece n.
void marcarPecasDoTextoRico(QTextDocument& doc, const TextoRico::Pecas& pecas) {
    if (pecas.isEmpty()) return;
    QList<std::pair<int, QTextCharFormat>> achados;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat cf = f.charFormat();
            if (!f.isValid() || !cf.isImageFormat()) continue;
            const int n = numeroDaImagem(cf, u"peca:");
            if (n < 0 || n >= pecas.size()) continue;
            QTextCharFormat peca = cf;
            peca.setObjectType(TextoRico::tipoDePeca);
            peca.setProperty(indiceDaPeca, n);
            peca.setVerticalAlignment(pecas.at(n)->centrada() ? QTextCharFormat::AlignMiddle
                                                              : QTextCharFormat::AlignNormal);
            for (int k = 0; k < f.length(); ++k)
                achados.append({f.position() + k, peca});
        }
    for (const auto& [pos, formato] : achados) {
        QTextCursor c(&doc);
        c.setPosition(pos);
        c.setPosition(pos + 1, QTextCursor::KeepAnchor);
        c.setCharFormat(formato);
    }
}
} // namespace

namespace {
// The first piece of `novas` that draws otherwise than the one at its place in `antigas` (its
// kind, its text, its tip, how it sits), or the count they share when none does. Their markup
// names pieces by number only: the same markup may stand for a link whose text grew.
qsizetype primeiraPecaMudada(const TextoRico::Pecas& antigas, const TextoRico::Pecas& novas) {
    const qsizetype n = qMin(antigas.size(), novas.size());
    for (qsizetype i = 0; i < n; ++i) {
        const PecaEmLinha* a = antigas.at(i).get();
        const PecaEmLinha* b = novas.at(i).get();
        if (a == b) continue;
        if (!a || !b || typeid(*a) != typeid(*b) || a->texto() != b->texto() || a->dica() != b->dica() ||
            a->centrada() != b->centrada())
            return i;
    }
    return n;
}

// Whether a block shows a piece numbered `desde` or above.
bool blocoMostraPecaDesde(const QTextBlock& b, qsizetype desde) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat cf = it.fragment().charFormat();
        if (cf.objectType() == TextoRico::tipoDePeca && cf.property(indiceDaPeca).toInt() >= desde) return true;
    }
    return false;
}
} // namespace

class TextoRico::Documento : public QTextDocument {
public:
    explicit Documento(TextoRico* dono) : _dono(dono) {}
    // The formulas' pictures are drawn again for the next content.
    void esquecerImagens() { _imagens.clear(); }
    void esquecerImagem(qsizetype i) {
        if (i < _imagens.size()) _imagens[i] = QImage();
    }

protected:
    QVariant loadResource(int tipo, const QUrl& nome) override {
        if (tipo == QTextDocument::ImageResource && nome.scheme() == u"formula") {
            bool ok = false;
            const int i = nome.path().toInt(&ok);
            if (ok && i >= 0 && i < _dono->_formulas.size()) {
                // Asked on every layout and paint of its line: drawn once per content (the
                // picture that stands in while the formula is drawn, too).
                if (_imagens.size() != _dono->_formulas.size())
                    _imagens = QList<QImage>(_dono->_formulas.size());
                QImage& guardada = _imagens[i];
                if (guardada.isNull()) {
                    const auto& f = _dono->_formulas.at(i);
                    guardada = _dono->_desenhoDasFormulas().imagemOuEspera(
                        f.tex, f.exibida, _dono->_cor, defaultFont().pixelSize(), _dono->devicePixelRatioF());
                }
                return guardada;
            }
        }
        // Nothing is ever fetched from outside.
        return {};
    }

private:
    TextoRico* _dono;
    QList<QImage> _imagens;
};

DesenhoDePecas::DesenhoDePecas(TextoRico* dono) : QObject(dono), _dono(dono) {}

QSizeF DesenhoDePecas::intrinsicSize(QTextDocument* doc, int, const QTextFormat& formato) {
    const int n = formato.property(indiceDaPeca).toInt();
    if (n < 0 || n >= _dono->_pecas.size()) return {};
    const QFont fonte = formato.toCharFormat().font().resolve(doc->defaultFont());
    const qreal largura = doc->textWidth() > 0 ? doc->textWidth() : 600;
    const QWidget* janela = _dono->window();
    const int larguraDaJanela = janela && janela != _dono ? janela->width() : qRound(largura);
    // Asked again on every layout and paint of the piece's line: the answer is kept while the
    // piece and what it is asked with stay the same.
    const std::shared_ptr<const PecaEmLinha>& peca = _dono->_pecas.at(n);
    if (_tamanhos.size() != _dono->_pecas.size()) _tamanhos.resize(_dono->_pecas.size());
    TamanhoDaPeca& t = _tamanhos[n];
    if (t.peca != peca || t.largura != largura || t.larguraDaJanela != larguraDaJanela || t.fonte != fonte)
        t = {peca, fonte, largura, larguraDaJanela, peca->tamanho(fonte, largura, larguraDaJanela)};
    return t.tamanho;
}

void DesenhoDePecas::drawObject(QPainter* p, const QRectF& caixa, QTextDocument* doc, int,
                                const QTextFormat& formato) {
    const int n = formato.property(indiceDaPeca).toInt();
    if (n < 0 || n >= _dono->_pecas.size()) return;
    const QTextCharFormat cf = formato.toCharFormat();
    const bool passando = !_dono->_ancoraSob.isEmpty() && cf.anchorHref() == _dono->_ancoraSob;
    p->save();
    _dono->_pecas.at(n)->desenhar(*p, caixa, cf.font().resolve(doc->defaultFont()), passando);
    p->restore();
}

TextoRico::TextoRico(QWidget* pai, std::function<Formulas&()> formulas)
    : QWidget(pai), _desenhoDasFormulas(std::move(formulas)), _doc(std::make_unique<Documento>(this)) {
    // Grown taller, only the new part is painted (a new width lays the text out again and
    // paints it whole: see resizeEvent).
    setAttribute(Qt::WA_StaticContents);
    _doc->setDocumentMargin(0);
    _doc->setUndoRedoEnabled(false);
    // No default style sheet: each document would parse and keep a copy of its own. Whatever
    // the text should look like is in its own markup (a link's colour and decoration too).
    _esperaLonga = new relogio::Temporizador(this);
    connect(_esperaLonga, &relogio::Temporizador::disparou, this, [this] {
        if (_ancoraPressionada.isEmpty() || _arrastou) return;
        _foiLonga = true;
        _ancora = _posicao = -1;
        update();
        Q_EMIT pressaoLonga(_ancoraPressionada, mapToGlobal(_pontoPressionado));
    });
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
    p.setHeightForWidth(true);
    setSizePolicy(p);
    connect(&_desenhoDasFormulas(), &Formulas::pronta, this, &TextoRico::_formulaPronta);
    // The selectable region around it takes it once it has its place.
    SelecaoSegura::anunciar(this);
}

TextoRico::~TextoRico() {
    if (_acima && _acima->_abaixo == this) _acima->_abaixo = nullptr;
    if (_abaixo && _abaixo->_acima == this) {
        _abaixo->_acima = nullptr;
        _abaixo->_esquecerSobra();
    }
}

int TextoRico::_larguraPrevista = 0;

TextoRico::LarguraPrevista::LarguraPrevista(int largura) : _antes(_larguraPrevista) {
    _larguraPrevista = largura;
}

TextoRico::LarguraPrevista::~LarguraPrevista() {
    _larguraPrevista = _antes;
}

namespace {
void guardarGlifosDoTextoRico(QTextBlock de, const QTextBlock& ate);

// Where the closing tags that end a markup start; the markup's end when it ends otherwise.
qsizetype inicioDoFechoFinal(const QString& html) {
    qsizetype corte = html.size();
    while (corte > 0 && html.at(corte - 1) == u'>') {
        const qsizetype abre = html.lastIndexOf(u'<', corte - 1);
        if (abre < 0 || abre + 1 >= corte || html.at(abre + 1) != u'/') break;
        corte = abre;
    }
    return corte;
}

// The plain text that `novo` adds at the end of the last run of text of `antigo`, when that is
// all it adds: the same markup up to the end of that run, the same closing tags after it, and
// between them only text with no markup and no space that the markup's reading would fold or
// drop. None otherwise (a new block, a new tag, a change to what came before).
std::optional<QString> textoAcrescentadoAoFim(const QString& antigo, const QString& novo, bool semQuebra) {
    if (novo.size() < antigo.size()) return std::nullopt;
    // The closing tags that end the old markup.
    const qsizetype corte = inicioDoFechoFinal(antigo);
    // The run must end in text: after a tag the new text could belong outside it.
    if (corte == 0 || corte == antigo.size()) return std::nullopt;
    const QChar ultimo = antigo.at(corte - 1);
    // Text laid out as written keeps its spaces, but a line end just before the closing tags
    // is dropped by the reading: more text after it would start the line it did not make.
    if (ultimo == u'>' || (semQuebra ? ultimo == u'\n' || ultimo == u'\r' : ultimo.isSpace()))
        return std::nullopt;
    const QStringView fecho = QStringView(antigo).mid(corte);
    if (!QStringView(novo).startsWith(QStringView(antigo).left(corte)) || !QStringView(novo).endsWith(fecho))
        return std::nullopt;
    const QStringView meio = QStringView(novo).mid(corte, novo.size() - antigo.size());
    QString r;
    r.reserve(meio.size());
    for (qsizetype i = 0; i < meio.size(); ++i) {
        const QChar c = meio.at(i);
        if (c == u'<' || c == u'>') return std::nullopt;
        // Code: spaces and tabs stand as written and a line feed starts a line of its own, as
        // the reading of text laid out as written makes them (a line feed the text ends on
        // aside, which the reading drops).
        if (semQuebra && (c == u' ' || c == u'\t' || (c == u'\n' && i + 1 < meio.size()))) {
            r += c;
            continue;
        }
        if (c == u'&') {
            static constexpr std::pair<char16_t, QStringView> entidades[] = {
                {u'&', u"&amp;"}, {u'<', u"&lt;"}, {u'>', u"&gt;"}, {u'"', u"&quot;"}};
            bool achou = false;
            for (const auto& [letra, entidade] : entidades)
                if (meio.mid(i).startsWith(entidade)) {
                    r += QChar(letra);
                    i += entidade.size() - 1;
                    achou = true;
                    break;
                }
            if (!achou) return std::nullopt;
            continue;
        }
        // Spaces: one plain space between other characters is kept as it stands; any other
        // (a run, a tab, a line end, a space the markup would turn into another) is not.
        if (c.isSpace() || c == QChar::Nbsp) {
            if (c != u' ' || (i + 1 < meio.size() && meio.at(i + 1).isSpace()) ||
                (!r.isEmpty() && r.back() == u' '))
                return std::nullopt;
        }
        // Surrogates come in pairs; a lone one would be read differently.
        if (c.isHighSurrogate() && (i + 1 >= meio.size() || !meio.at(i + 1).isLowSurrogate()))
            return std::nullopt;
        if (c.isLowSurrogate() && (i == 0 || !meio.at(i - 1).isHighSurrogate())) return std::nullopt;
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_PrivateUse)
            return std::nullopt;
        r += c;
    }
    // A space the text ends on may be folded away once more text follows: not appended alone
    // (code keeps it).
    if (!semQuebra && !r.isEmpty() && r.back() == u' ') return std::nullopt;
    return r;
}
} // namespace

bool TextoRico::_acrescentarNoFim(const QString& html, const QFont& fonte, const QColor& cor,
                                  const QList<FormulaEmLinha>& formulas, Pecas& pecas) {
    if (_html.isEmpty() || cor != _cor || _doc->defaultFont() != fonte ||
        pecas.size() != _pecas.size() || formulas.size() != _formulas.size())
        return false;
    for (qsizetype i = 0; i < formulas.size(); ++i)
        if (formulas.at(i).tex != _formulas.at(i).tex || formulas.at(i).exibida != _formulas.at(i).exibida)
            return false;
    if (primeiraPecaMudada(_pecas, pecas) < pecas.size()) return false;
    const std::optional<QString> novo =
        html == _html ? QString() : textoAcrescentadoAoFim(_html, html, _semQuebra);
    if (!novo) return false;
    _html = html;
    // The same markup draws the same pieces: the new ones take their place.
    _pecas = std::move(pecas);
    _escreverNoFim(*novo);
    return true;
}

bool TextoRico::acrescentarTexto(const QString& texto) {
    if (_html.isEmpty() || _partes.isEmpty() || _semQuebra) return false;
    if (texto.isEmpty()) return true;
    // The content must end in text: the same check the markup given whole goes through.
    const qsizetype corte = inicioDoFechoFinal(_html);
    const qsizetype corteDaParte = inicioDoFechoFinal(_partes.constLast());
    if (corte == 0 || corte == _html.size() || _html.at(corte - 1) == u'>' || corteDaParte == 0 ||
        _html.size() - corte != _partes.constLast().size() - corteDaParte)
        return false;
    // The markup reads as if given with the text in it, so what is given next compares with it.
    const QString escapado = texto.toHtmlEscaped();
    _html.insert(corte, escapado);
    _partes.last().insert(corteDaParte, escapado);
    _partesLidas = 0;
    _escreverNoFim(texto);
    return true;
}

namespace {
// The top of a laid-out paragraph's last line, in the document, when its lines above stay put as
// text is written after it: none while nothing in it sets its direction yet (its first letter,
// still to come, could turn every line to the other side).
std::optional<qreal> topoDaUltimaLinhaFixa(QAbstractTextDocumentLayout* disposicao, const QTextBlock& bloco) {
    const QTextLayout* linhas = bloco.layout();
    if (!linhas || linhas->lineCount() == 0) return std::nullopt;
    const QString texto = bloco.text();
    const bool temDirecao = std::any_of(texto.cbegin(), texto.cend(), [](QChar ch) {
        const QChar::Direction d = ch.direction();
        return d == QChar::DirL || d == QChar::DirR || d == QChar::DirAL;
    });
    if (!temDirecao) return std::nullopt;
    return disposicao->blockBoundingRect(bloco).top() + linhas->lineAt(linhas->lineCount() - 1).y() -
           linhas->lineAt(0).y();
}

// Where text written at the end of a laid-out paragraph can change its last line: from the start
// of the word it ends in (glyphs of a word may join or take other shapes with the letters that
// follow them), in the document's x. None where the line would move as a whole (a line set
// right, centred or justified, text read right to left).
struct FimDaUltimaLinha {
    int linhas = 0;
    int inicio = 0;
    qreal x = 0;
};
std::optional<FimDaUltimaLinha> fimDaUltimaLinha(QAbstractTextDocumentLayout* disposicao, const QTextBlock& bloco) {
    const QTextLayout* linhas = bloco.layout();
    if (!linhas || linhas->lineCount() == 0 || bloco.textDirection() != Qt::LeftToRight) return std::nullopt;
    const Qt::Alignment alinhamento = bloco.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    if (alinhamento != Qt::AlignLeft && alinhamento != Qt::AlignLeading) return std::nullopt;
    const QString texto = bloco.text();
    for (const QChar ch : texto) {
        const QChar::Direction d = ch.direction();
        if (d == QChar::DirR || d == QChar::DirAL || d == QChar::DirRLE || d == QChar::DirRLO ||
            d == QChar::DirRLI || d == QChar::DirAN)
            return std::nullopt;
    }
    const QTextLine ultima = linhas->lineAt(linhas->lineCount() - 1);
    int palavra = int(texto.size());
    while (palavra > ultima.textStart() && !texto.at(palavra - 1).isSpace())
        --palavra;
    return FimDaUltimaLinha{linhas->lineCount(), ultima.textStart(),
                            disposicao->blockBoundingRect(bloco).left() + ultima.cursorToX(palavra)};
}
} // namespace

void TextoRico::_escreverNoFim(const QString& novo) {
    // A selection it had goes: the line is then painted across.
    const bool tinhaSelecao = temSelecao();
    _ancora = _posicao = -1;
    if (novo.isEmpty()) return;
    const qreal larguraDisposta = _doc->textWidth();
    const qreal alturaAntes = _disposto ? _doc->size().height() : -1;
    // Text written at the end of a paragraph changes it from its last line down: the lines
    // above keep their words and places (the last word may leave its line, which that line's
    // repaint covers), unless the paragraph had no letter yet to set its direction by.
    const std::optional<qreal> topoDaUltimaLinha =
        _disposto ? topoDaUltimaLinhaFixa(_doc->documentLayout(), _doc->lastBlock()) : std::nullopt;
    const std::optional<FimDaUltimaLinha> fimAntes = topoDaUltimaLinha && !tinhaSelecao
                                                         ? fimDaUltimaLinha(_doc->documentLayout(), _doc->lastBlock())
                                                         : std::nullopt;
    // Written after the last character with its format; the layout lays out again only the
    // block that grew. Inside an edit the cursor does not work out where on its line it stands
    // (which would shape the last line once more just to find out).
    QTextCursor c(_doc.get());
    c.beginEditBlock();
    c.movePosition(QTextCursor::End);
    const QTextBlock ultimoAntes = c.block();
    // Code that grows by lines: each new line is a block of its own, the lines before it keep
    // their layout (the block format and the last run's format go on).
    c.insertText(novo);
    c.endEditBlock();
    if (ultimoAntes != _doc->lastBlock()) guardarGlifosDoTextoRico(ultimoAntes.next(), QTextBlock());
    if (!_disposto) {
        _esquecerAlturas();
        updateGeometry();
        update();
        return;
    }
    const qreal alturaDepois = _doc->size().height();
    // Heights at other widths are not known any more; at the laid-out one it is the new one.
    _esquecerAlturas();
    if (larguraDisposta > 0 && qFuzzyCompare(larguraDisposta, qreal(qRound(larguraDisposta))))
        _alturas.append({qRound(larguraDisposta), alturaDepois});
    // Only the blocks written to are painted again, from the one that grew down (from its
    // last line before, when the lines above it stayed as they were).
    const int topo = qFloor(topoDaUltimaLinha ? *topoDaUltimaLinha
                                               : _doc->documentLayout()->blockBoundingRect(ultimoAntes).top());
    // Still on the same last line, the same height: the line changed from its last word on (with
    // room for the ink a letter puts left of its place).
    int esquerda = 0;
    if (fimAntes && ultimoAntes == _doc->lastBlock() && alturaDepois == alturaAntes) {
        const QTextLayout* linhas = ultimoAntes.layout();
        const QTextLine ultima = linhas->lineAt(linhas->lineCount() - 1);
        if (linhas->lineCount() == fimAntes->linhas && ultima.textStart() == fimAntes->inicio)
            esquerda = qMax(0, qFloor(fimAntes->x - ultima.height()));
    }
    update(QRect(esquerda, topo, width() - esquerda, qCeil(qMax(alturaAntes, alturaDepois)) - topo + 1));
    // Its height is what it takes beyond what the text above left over.
    const qreal sobra = _acima && larguraDisposta > 0 ? _acima->sobraAbaixo(qRound(larguraDisposta)) : 0;
    if (alturaInteira(alturaDepois, sobra) != alturaInteira(alturaAntes, sobra)) updateGeometry();
}

namespace {
// A block's text as runs of one format, neighbours of the same format joined (how a document
// was edited does not change how it reads).
QList<std::pair<qsizetype, QTextCharFormat>> trechosDoBloco(const QTextBlock& b) {
    QList<std::pair<qsizetype, QTextCharFormat>> r;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (!f.isValid()) continue;
        const QTextCharFormat cf = f.charFormat();
        if (!r.isEmpty() && r.back().second == cf)
            r.back().first += f.length();
        else
            r.append({f.length(), cf});
    }
    return r;
}

QTextBlockFormat formatoSemLista(QTextBlockFormat f) {
    f.setObjectIndex(-1);
    // A list read as the first thing of a markup sets its first item's indent, to none: an item
    // read after other blocks has none set. Both lay out the same.
    if (f.hasProperty(QTextFormat::BlockIndent) && f.indent() == 0) f.clearProperty(QTextFormat::BlockIndent);
    return f;
}

// Whether a block shows a formula numbered `desde` or above.
bool blocoMostraFormulaDesde(const QTextBlock& b, qsizetype desde) {
    for (auto it = b.begin(); !it.atEnd(); ++it)
        if (const int n = numeroDaImagem(it.fragment().charFormat(), u"formula:"); n >= 0 && n >= desde)
            return true;
    return false;
}

// The blocks from `de` up to `ate` (the end when invalid) keep the glyphs their layout shaped:
// otherwise every paint of a line shapes its text again, as the layout did.
void guardarGlifosDoTextoRico(QTextBlock de, const QTextBlock& ate) {
    for (; de.isValid() && de != ate; de = de.next())
        if (QTextLayout* l = de.layout(); !l->cacheEnabled()) l->setCacheEnabled(true);
}

// A document only read, never laid out or drawn: it fetches no resources.
class RascunhoDoTextoRico : public QTextDocument {
protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

// The draft every text reads markup into (all live on the interface thread), with the margin
// and font of `modelo`; whoever reads into it empties it after use.
RascunhoDoTextoRico* rascunhoDoTextoRico(const QTextDocument& modelo, const QFont& fonte) {
    static RascunhoDoTextoRico* const rascunho = [] {
        auto* r = new RascunhoDoTextoRico;
        r->setUndoRedoEnabled(false);
        return r;
    }();
    if (rascunho->documentMargin() != modelo.documentMargin())
        rascunho->setDocumentMargin(modelo.documentMargin());
    if (rascunho->defaultFont() != fonte) rascunho->setDefaultFont(fonte);
    return rascunho;
}

// Whether the document holds frames (tables), or the pictures of formulas (whose frames take
// their size once drawn): either is read anew whole. A piece in the flow of a line (a link) is
// read with a frame of its own that holds no character: that one is none.
bool temQuadros(const QTextDocument& doc, bool comFormulas) {
    const QList<QTextFrame*> quadros = doc.rootFrame()->childFrames();
    if (comFormulas) return !quadros.isEmpty();
    for (const QTextFrame* f : quadros)
        if (qobject_cast<const QTextTable*>(f) || f->frameFormat().position() != QTextFrameFormat::InFlow ||
            f->lastPosition() >= f->firstPosition())
            return true;
    return false;
}

// Whether two blocks read the same: text, formats and the runs of their text (the list they
// belong to aside).
bool blocosIguaisNoTextoRico(const QTextBlock& a, const QTextBlock& b) {
    return a.text() == b.text() && a.charFormat() == b.charFormat() &&
           formatoSemLista(a.blockFormat()) == formatoSemLista(b.blockFormat()) &&
           trechosDoBloco(a) == trechosDoBloco(b);
}

// Writes the blocks of a draft from `novo` on after the cursor (at the end of a block), each
// in the list it belongs to: `listas` maps the draft's lists to those already written.
void escreverBlocosDoRascunho(QTextCursor& c, QTextBlock novo, QHash<const QTextList*, QTextList*>& listas) {
    for (; novo.isValid(); novo = novo.next()) {
        QTextBlockFormat formato = formatoSemLista(novo.blockFormat());
        const QTextList* listaNova = novo.textList();
        QTextList* lista = listaNova ? listas.value(listaNova) : nullptr;
        if (lista) formato.setObjectIndex(lista->objectIndex());
        c.insertBlock(formato, novo.charFormat());
        guardarGlifosDoTextoRico(c.block(), c.block().next());
        if (listaNova && !lista) listas.insert(listaNova, c.createList(listaNova->format()));
        for (auto it = novo.begin(); !it.atEnd(); ++it)
            if (const QTextFragment f = it.fragment(); f.isValid()) c.insertText(f.text(), f.charFormat());
    }
}

// How many characters at the start of `nosso` read as at the start of `novo`: the same text in
// the same formats, up to a piece numbered `pecaDesde` or above (one that draws otherwise now),
// never between the two halves of a surrogate pair.
int inicioQueLeIgual(const QTextBlock& nosso, const QTextBlock& novo, qsizetype pecaDesde) {
    const auto nossos = trechosDoBloco(nosso);
    const auto novos = trechosDoBloco(novo);
    const QString a = nosso.text();
    const QString b = novo.text();
    int igual = 0;
    for (qsizetype i = 0; i < qMin(nossos.size(), novos.size()); ++i) {
        const auto& [tamanho, formato] = nossos.at(i);
        if (formato != novos.at(i).second ||
            (formato.objectType() == TextoRico::tipoDePeca && formato.property(indiceDaPeca).toInt() >= pecaDesde))
            break;
        const qsizetype n = qMin(tamanho, novos.at(i).first);
        qsizetype k = 0;
        while (k < n && a.at(igual + k) == b.at(igual + k))
            ++k;
        igual += int(k);
        if (k < tamanho || k < novos.at(i).first) break;
    }
    if (igual > 0 && a.at(igual - 1).isHighSurrogate()) --igual;
    return igual;
}

// Writes the text of a draft's block from its character `de` on after the cursor, in its formats.
void escreverRestoDoBloco(QTextCursor& c, const QTextBlock& novo, int de) {
    for (auto it = novo.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (!f.isValid()) continue;
        const int inicio = f.position() - novo.position();
        if (inicio + f.length() <= de) continue;
        c.insertText(inicio >= de ? f.text() : f.text().mid(de - inicio), f.charFormat());
    }
}
// What writing a draft's blocks in place of a document's from one of its blocks on keeps: the
// leading blocks that read the same (and the lists they belong to, the draft's to ours), the
// start of the first one that differs when it reads the same, and the kept blocks whose spacing
// changed (the item above a new one in a list), of which only the format is set again.
struct TrocaDoFim {
    QHash<const QTextList*, QTextList*> listas;
    QList<std::pair<int, QTextBlockFormat>> formatosNovos;
    // Our first block not kept whole (invalid: the draft's blocks left go after our last), and
    // the draft's block in its place.
    QTextBlock nosso;
    QTextBlock novo;
    int mantidos = 0;
    // The characters kept of `nosso`, -1 when it is written again whole.
    int mantidosNoBloco = -1;
};

// Compares the draft's blocks with the document's from block `primeiro` on. Blocks that show a
// formula numbered `formulaMudada` or above, or a piece numbered `pecaMudada` or above, are
// written again; text with formulas keeps no start of a block.
TrocaDoFim planejarTrocaDoFim(const QTextDocument& doc, int primeiro, const QTextDocument& rascunho,
                              qsizetype formulaMudada, qsizetype pecaMudada, bool comFormulas) {
    TrocaDoFim t;
    QSet<const QTextList*> nossas;
    // Whether a block of the draft sits in the list of ours that its list maps to (or neither
    // is in one), mapping a list met for the first time.
    const auto mesmaLista = [&t, &nossas](const QTextBlock& nosso, const QTextBlock& novo) {
        QTextList* lista = nosso.textList();
        const QTextList* listaNova = novo.textList();
        if (!lista != !listaNova) return false;
        if (!lista) return true;
        const auto achada = t.listas.constFind(listaNova);
        if (achada != t.listas.constEnd() ? *achada != lista
                                          : nossas.contains(lista) || lista->format() != listaNova->format())
            return false;
        t.listas.insert(listaNova, lista);
        nossas.insert(lista);
        return true;
    };
    t.nosso = doc.findBlockByNumber(primeiro);
    t.novo = rascunho.begin();
    for (; t.nosso.isValid() && t.novo.isValid();
         t.nosso = t.nosso.next(), t.novo = t.novo.next(), ++t.mantidos) {
        const QTextBlock& nosso = t.nosso;
        const QTextBlock& novo = t.novo;
        if (nosso.text() != novo.text() || nosso.charFormat() != novo.charFormat() ||
            blocoMostraFormulaDesde(nosso, formulaMudada) || blocoMostraPecaDesde(nosso, pecaMudada) ||
            trechosDoBloco(nosso) != trechosDoBloco(novo))
            break;
        if (!mesmaLista(nosso, novo)) break;
        if (QTextBlockFormat formato = formatoSemLista(novo.blockFormat());
            formatoSemLista(nosso.blockFormat()) != formato) {
            // It stays in its list: the format set names it.
            formato.setObjectIndex(nosso.blockFormat().objectIndex());
            t.formatosNovos.append({nosso.position(), formato});
        }
    }
    // The first block that differs keeps the start of its text that reads the same (a paragraph
    // whose last words turned bold, a heading that got its text, a list item followed by a new
    // one): only what follows is written again.
    if (t.nosso.isValid() && t.novo.isValid() && !comFormulas &&
        t.nosso.charFormat() == t.novo.charFormat() && mesmaLista(t.nosso, t.novo))
        t.mantidosNoBloco = inicioQueLeIgual(t.nosso, t.novo, pecaMudada);
    return t;
}

// Writes what `t` does not keep: the number of the first block written again or given another
// format, none when nothing changed.
std::optional<int> aplicarTrocaDoFim(QTextDocument& doc, TrocaDoFim& t, int primeiro) {
    if (!t.nosso.isValid() && !t.novo.isValid() && t.formatosNovos.isEmpty()) return std::nullopt;
    QTextCursor c(&doc);
    // A kept block whose spacing changed is laid out again alone: one edit with the blocks
    // written below would lay out everything between them.
    for (const auto& [posicao, formato] : std::as_const(t.formatosNovos)) {
        c.beginEditBlock();
        c.setPosition(posicao);
        c.setBlockFormat(formato);
        c.endEditBlock();
    }
    // One edit: the layout is told once, from the end of the last kept block (or text), and lays
    // out only from there.
    c.beginEditBlock();
    if (!t.nosso.isValid()) {
        c.movePosition(QTextCursor::End);
    } else if (t.mantidosNoBloco >= 0) {
        // The blocks after it go first, then the end of its text: taken away in one piece from
        // the start of a block, the block would be left with the format of the last one.
        const int fimDoBloco = t.nosso.position() + t.nosso.length() - 1;
        c.setPosition(fimDoBloco);
        c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        c.setPosition(t.nosso.position() + t.mantidosNoBloco);
        c.setPosition(fimDoBloco, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        if (QTextBlockFormat formato = formatoSemLista(t.novo.blockFormat());
            formatoSemLista(t.nosso.blockFormat()) != formato) {
            formato.setObjectIndex(t.nosso.blockFormat().objectIndex());
            c.setBlockFormat(formato);
        }
        escreverRestoDoBloco(c, t.novo, t.mantidosNoBloco);
        t.novo = t.novo.next();
    } else {
        c.setPosition(t.nosso.position() - 1);
        c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
    escreverBlocosDoRascunho(c, t.novo, t.listas);
    c.endEditBlock();
    return t.formatosNovos.isEmpty() ? primeiro + t.mantidos
                                     : doc.findBlock(t.formatosNovos.first().first).blockNumber();
}
} // namespace

bool TextoRico::_trocarOsBlocosDoFim(const QString& html, const QFont& fonte, const QColor& cor,
                                     QList<FormulaEmLinha>& formulas, Pecas& pecas) {
    const bool comFormulas = !_formulas.isEmpty() || !formulas.isEmpty();
    if (_html.isEmpty() || cor != _cor || _doc->defaultFont() != fonte || temQuadros(*_doc, comFormulas))
        return false;
    // Blocks that show a formula from the first one that changed on are written again.
    qsizetype formulaMudada = 0;
    while (formulaMudada < qMin(formulas.size(), _formulas.size()) &&
           formulas.at(formulaMudada).tex == _formulas.at(formulaMudada).tex &&
           formulas.at(formulaMudada).exibida == _formulas.at(formulaMudada).exibida)
        ++formulaMudada;
    RascunhoDoTextoRico* const rascunho = rascunhoDoTextoRico(*_doc, fonte);
    const auto esvaziar = qScopeGuard([rascunho] { rascunho->clear(); });
    rascunho->setHtml(html);
    marcarPecasDoTextoRico(*rascunho, pecas);
    if (temQuadros(*rascunho, comFormulas) ||
        rascunho->rootFrame()->frameFormat() != _doc->rootFrame()->frameFormat()) {
        return false;
    }
    TrocaDoFim troca = planejarTrocaDoFim(*_doc, 0, *rascunho, formulaMudada,
                                          primeiraPecaMudada(_pecas, pecas), comFormulas);
    // Nothing kept: it is a new text.
    if (troca.mantidos == 0 && troca.mantidosNoBloco < 0) return false;

    _html = html;
    if (formulaMudada < _formulas.size() || formulas.size() != _formulas.size()) _doc->esquecerImagens();
    _formulas = std::move(formulas);
    _pecas = std::move(pecas);
    if (!_pecas.isEmpty()) _registrarDesenho();
    _ancora = _posicao = -1;
    const qreal alturaAntes = _disposto ? _doc->size().height() : -1;
    if (const std::optional<int> primeiro = aplicarTrocaDoFim(*_doc, troca, 0))
        _mostrarATroca(alturaAntes, *primeiro);
    return true;
}

void TextoRico::_mostrarATroca(qreal alturaAntes, int primeiroBloco) {
    _esquecerAlturas();
    if (!_disposto) {
        updateGeometry();
        update();
        return;
    }
    const qreal larguraDisposta = _doc->textWidth();
    const qreal alturaDepois = _doc->size().height();
    if (larguraDisposta > 0 && qFuzzyCompare(larguraDisposta, qreal(qRound(larguraDisposta))))
        _alturas.append({qRound(larguraDisposta), alturaDepois});
    // Only what was written again is painted again.
    const QTextBlock primeiro = _doc->findBlockByNumber(primeiroBloco);
    const int topo = primeiro.isValid() ? qFloor(_doc->documentLayout()->blockBoundingRect(primeiro).top())
                                        : qFloor(qMin(alturaAntes, alturaDepois));
    update(QRect(0, topo, width(), qCeil(qMax(alturaAntes, alturaDepois)) - topo + 1));
    // Its height is what it takes beyond what the text above left over.
    const qreal sobra = _acima && larguraDisposta > 0 ? _acima->sobraAbaixo(qRound(larguraDisposta)) : 0;
    if (alturaInteira(alturaDepois, sobra) != alturaInteira(alturaAntes, sobra)) updateGeometry();
}

bool TextoRico::_trocarAsPartesDoFim(const QStringList& partes, const QString& html, const QFont& fonte,
                                     const QColor& cor, QList<FormulaEmLinha>& formulas, Pecas& pecas) {
    if (_html.isEmpty() || _semQuebra || cor != _cor || _doc->defaultFont() != fonte || _partes.isEmpty() ||
        temQuadros(*_doc, !_formulas.isEmpty() || !formulas.isEmpty()))
        return false;
    qsizetype mantidas = 0;
    while (mantidas < qMin(partes.size(), _partes.size()) && partes.at(mantidas) == _partes.at(mantidas))
        ++mantidas;
    // A part that reads the same but shows a piece that changed is read again.
    if (const qsizetype pecaMudada = primeiraPecaMudada(_pecas, pecas); pecaMudada < qMax(_pecas.size(), pecas.size())) {
        qsizetype antes = 0;
        for (qsizetype i = 0; i < mantidas; ++i) {
            antes += partes.at(i).count(u"src=\"peca:"_qs);
            if (antes > pecaMudada) {
                mantidas = i;
                break;
            }
        }
    }
    if (mantidas == 0 || (mantidas == partes.size() && mantidas == _partes.size())) return false;
    // A formula shown before that changed (or went) is drawn anew with everything.
    qsizetype formulaMudada = 0;
    while (formulaMudada < qMin(formulas.size(), _formulas.size()) &&
           formulas.at(formulaMudada).tex == _formulas.at(formulaMudada).tex &&
           formulas.at(formulaMudada).exibida == _formulas.at(formulaMudada).exibida)
        ++formulaMudada;
    if (formulaMudada < _formulas.size()) return false;

    RascunhoDoTextoRico* const rascunho = rascunhoDoTextoRico(*_doc, fonte);
    const auto esvaziar = qScopeGuard([rascunho] { rascunho->clear(); });
    // The blocks the parts replaced fill at the end of the document: counted when they were
    // written, else read again alone and checked against the document's last blocks.
    int velhos = 0;
    if (_partesContadasDesde == mantidas) {
        velhos = _blocosContados;
    } else if (mantidas < _partes.size()) {
        rascunho->setHtml(QStringList(_partes.mid(mantidas)).join(QString()));
        marcarPecasDoTextoRico(*rascunho, _pecas);
        velhos = rascunho->blockCount();
        if (velhos >= _doc->blockCount()) return false;
        QTextBlock nosso = _doc->findBlockByNumber(_doc->blockCount() - velhos);
        for (QTextBlock b = rascunho->begin(); b.isValid(); b = b.next(), nosso = nosso.next())
            if (!blocosIguaisNoTextoRico(b, nosso)) return false;
        rascunho->clear();
    }
    if (velhos >= _doc->blockCount()) return false;
    const bool comFormulas = !_formulas.isEmpty() || !formulas.isEmpty();
    int novos = 0;
    if (mantidas < partes.size()) {
        rascunho->setHtml(QStringList(partes.mid(mantidas)).join(QString()));
        marcarPecasDoTextoRico(*rascunho, pecas);
        if (temQuadros(*rascunho, comFormulas) ||
            rascunho->rootFrame()->frameFormat() != _doc->rootFrame()->frameFormat())
            return false;
        novos = rascunho->blockCount();
    }
    const int primeiro = _doc->blockCount() - velhos;
    // Of the blocks the parts replaced, those that read as the new ones begin are kept as laid
    // out (the items of a list that gained one, the start of a paragraph that went on).
    TrocaDoFim troca;
    if (novos > 0)
        troca = planejarTrocaDoFim(*_doc, primeiro, *rascunho, formulaMudada,
                                   primeiraPecaMudada(_pecas, pecas), comFormulas);
    else
        troca.nosso = _doc->findBlockByNumber(primeiro);

    _html = html;
    if (formulas.size() != _formulas.size()) _doc->esquecerImagens();
    _formulas = std::move(formulas);
    _pecas = std::move(pecas);
    if (!_pecas.isEmpty()) _registrarDesenho();
    _ancora = _posicao = -1;
    _partes = partes;
    _partesContadasDesde = mantidas;
    _blocosContados = novos;
    _partesLidas = int(partes.size() - mantidas);

    const qreal alturaAntes = _disposto ? _doc->size().height() : -1;
    if (const std::optional<int> trocado = aplicarTrocaDoFim(*_doc, troca, primeiro))
        _mostrarATroca(alturaAntes, *trocado);
    return true;
}

void TextoRico::definir(const QString& html, const QFont& fonte, const QColor& cor,
                        QList<FormulaEmLinha> formulas, Pecas pecas) {
    _partes = {html};
    _partesLidas = 1;
    _partesContadasDesde = -1;
    if (_acrescentarNoFim(html, fonte, cor, formulas, pecas)) {
        _partesLidas = 0;
        return;
    }
    if (_trocarOsBlocosDoFim(html, fonte, cor, formulas, pecas)) return;
    _preencher(html, fonte, cor, std::move(formulas), std::move(pecas));
    _partesContadasDesde = 0;
    _blocosContados = _doc->blockCount();
}

void TextoRico::definirPorPartes(const QStringList& partes, const QFont& fonte, const QColor& cor,
                                 QList<FormulaEmLinha> formulas, Pecas pecas) {
    const QString html = partes.join(QString());
    if (_acrescentarNoFim(html, fonte, cor, formulas, pecas)) {
        // Text written at the end of the last block: the blocks are the ones counted.
        if (partes.size() != _partes.size()) _partesContadasDesde = -1;
        _partes = partes;
        _partesLidas = 0;
        return;
    }
    if (_trocarAsPartesDoFim(partes, html, fonte, cor, formulas, pecas)) return;
    _partesLidas = int(partes.size());
    // The first part changed: its blocks (a list growing by an item) or the start of its first
    // block (a paragraph whose last words took a format) may still be kept.
    if (!partes.isEmpty() && !_partes.isEmpty() && partes.first() != _partes.first() &&
        _trocarOsBlocosDoFim(html, fonte, cor, formulas, pecas)) {
        _partes = partes;
        _partesContadasDesde = 0;
        _blocosContados = _doc->blockCount();
        return;
    }
    _preencher(html, fonte, cor, std::move(formulas), std::move(pecas));
    _partes = partes;
    _partesContadasDesde = 0;
    _blocosContados = _doc->blockCount();
}

void TextoRico::_preencher(const QString& html, const QFont& fonte, const QColor& cor,
                           QList<FormulaEmLinha> formulas, Pecas pecas) {
    _html = html;
    _cor = cor;
    _formulas = std::move(formulas);
    _pecas = std::move(pecas);
    // Off before the font changes: a new font lays out again whatever the document holds,
    // and what it holds now is about to be replaced.
    _doc->setLayoutEnabled(false);
    _disposto = false;
    if (_doc->defaultFont() != fonte) _doc->setDefaultFont(fonte);
    _ancora = _posicao = -1;
    _recarregar();
}

void TextoRico::_recarregar() {
    // Filled with the layout off, and laid out only when first measured or drawn: at the width
    // asked then, which a layout asks once this text has its place. A text not placed yet is
    // measured at the width its column announced (a new piece of an answer), so it is not
    // laid out at a guess first and again when its layout asks its height at the real width.
    // (A widget never resized has the 100-pixel width every new child gets: no width of its
    // own, and laid out that narrow its text would wrap on every other word.)
    _larguraDeInicio = _larguraPrevista;
    _doc->setLayoutEnabled(false);
    _disposto = false;
    _doc->esquecerImagens();
    // The pieces are marked before the first layout: laid out as the HTML is read, each piece
    // would first be taken for an image to look for, then its line laid out again once marked.
    _doc->setHtml(_html);
    _marcarPecas();
    _esquecerAlturas();
    updateGeometry();
    update();
}

void TextoRico::_formulaPronta(const QString& tex, bool exibida) {
    QList<qsizetype> prontas;
    for (qsizetype i = 0; i < _formulas.size(); ++i)
        if (_formulas.at(i).tex == tex && _formulas.at(i).exibida == exibida) prontas.append(i);
    if (prontas.isEmpty()) return;
    for (qsizetype i : std::as_const(prontas))
        _doc->esquecerImagem(i);
    _esquecerAlturas();
    updateGeometry();
    update();
    if (!_disposto) return;
    // Only the blocks that show the picture are laid out again, at its real size.
    for (QTextBlock b = _doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (const int n = numeroDaImagem(it.fragment().charFormat(), u"formula:");
                n >= 0 && prontas.contains(n)) {
                _doc->markContentsDirty(b.position(), b.length());
                break;
            }
}

void TextoRico::_disporEm(qreal largura) const {
    if (_semQuebra) largura = -1;
    if (_disposto) {
        if (qFuzzyCompare(_doc->textWidth(), largura)) return;
        // A new width lays the whole document out again.
        _doc->setTextWidth(largura);
        return;
    }
    // Off, a new width lays nothing out; turned on, the document is laid out once.
    _doc->setTextWidth(largura);
    guardarGlifosDoTextoRico(_doc->begin(), QTextBlock());
    _doc->setLayoutEnabled(true);
    _disposto = true;
}

int TextoRico::_larguraDeMedida() const {
    if (testAttribute(Qt::WA_Resized) && width() > 0) return width();
    // Without an announced width, the one it has (a card sized to its text measures it so).
    return _larguraDeInicio > 0 ? _larguraDeInicio : qMax(1, width());
}

void TextoRico::_registrarDesenho() {
    if (_desenho) return;
    _desenho = new DesenhoDePecas(this);
    _doc->documentLayout()->registerHandler(tipoDePeca, _desenho);
}

void TextoRico::_marcarPecas() {
    if (_pecas.isEmpty()) return;
    // Only a text that holds pieces has a handler for them (most hold none).
    _registrarDesenho();
    marcarPecasDoTextoRico(*_doc, _pecas);
}

QString TextoRico::_textoEntre(int de, int ate) const {
    QTextCursor c(_doc.get());
    c.setPosition(de);
    c.setPosition(ate, QTextCursor::KeepAnchor);
    QString t = c.selectedText();
    // One character per position: a piece's mark becomes the piece's text.
    if (!_pecas.isEmpty()) {
        QString r;
        r.reserve(t.size());
        for (int i = 0; i < t.size(); ++i) {
            if (t.at(i) == QChar::ObjectReplacementCharacter) {
                QTextCursor k(_doc.get());
                k.setPosition(de + i + 1);
                const QTextCharFormat f = k.charFormat();
                const int n = f.objectType() == tipoDePeca ? f.property(indiceDaPeca).toInt() : -1;
                if (n >= 0 && n < _pecas.size()) {
                    r += _pecas.at(n)->texto();
                    continue;
                }
            }
            r += t.at(i);
        }
        t = r;
    }
    return t.replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
}

QStringList TextoRico::quebrarEmLinhas(const QString& texto, const QFont& fonte, qreal largura, int maximo) {
    QTextLayout layout(texto, fonte);
    QTextOption opcao;
    opcao.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opcao);
    QStringList r;
    int inicioDaUltima = 0;
    layout.beginLayout();
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
        l.setLineWidth(qMax<qreal>(1, largura));
        if (maximo > 0 && r.size() == maximo) {
            // More text than lines: the last line takes the rest, cut to fit.
            r.last() = QFontMetricsF(fonte).elidedText(texto.mid(inicioDaUltima).simplified(), Qt::ElideRight,
                                                       largura);
            break;
        }
        inicioDaUltima = l.textStart();
        r.append(texto.mid(l.textStart(), l.textLength()).trimmed());
    }
    layout.endLayout();
    return r.isEmpty() ? QStringList{QString()} : r;
}

QString TextoRico::textoSimples() const {
    if (_pecas.isEmpty()) return _doc->toPlainText();
    return _textoEntre(0, tamanho()).replace(QChar::Nbsp, u' ');
}

QRectF TextoRico::caixaDaPeca(int indice) const {
    _larguraDaTela();
    for (QTextBlock b = _doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat cf = f.charFormat();
            if (cf.objectType() != tipoDePeca || cf.property(indiceDaPeca).toInt() != indice) continue;
            const QTextLayout* layout = b.layout();
            const int relativa = f.position() - b.position();
            const QTextLine linha = layout ? layout->lineForTextPosition(relativa) : QTextLine();
            if (!linha.isValid()) return {};
            const qreal x1 = linha.cursorToX(relativa);
            const qreal x2 = linha.cursorToX(relativa + 1);
            const QPointF origem = layout->position();
            return QRectF(origem.x() + qMin(x1, x2), origem.y() + linha.y(), qAbs(x2 - x1), linha.height());
        }
    return {};
}

const PecaEmLinha* TextoRico::pecaEm(const QPoint& ponto) const {
    for (int i = 0; i < _pecas.size(); ++i)
        if (caixaDaPeca(i).contains(ponto)) return _pecas.at(i).get();
    return nullptr;
}

int TextoRico::margemAbaixoDoFim() const {
    return qRound(_doc->lastBlock().blockFormat().bottomMargin());
}

QTextDocument* TextoRico::documento() const {
    _larguraDaTela();
    return _doc.get();
}

QAbstractTextDocumentLayout* TextoRico::disposicao() const {
    return _doc->documentLayout();
}

QString TextoRico::textoSelecionado() const {
    if (_ancora < 0 || _posicao < 0 || _ancora == _posicao) return {};
    return _textoEntre(qMin(_ancora, _posicao), qMax(_ancora, _posicao));
}

void TextoRico::definirSemQuebra(bool semQuebra) {
    if (semQuebra == _semQuebra) return;
    _semQuebra = semQuebra;
    if (!_html.isEmpty()) _recarregar();
}

qreal TextoRico::larguraIdeal() const {
    if (!_disposto) _disporEm(_larguraDeMedida());
    return _doc->idealWidth();
}

int TextoRico::heightForWidth(int largura) const {
    if (largura <= 0) return 0;
    if (_semQuebra) {
        _disporEm(-1);
        return qCeil(_doc->size().height());
    }
    Altura& a = _medida(largura);
    if (a.sobraDeCima < 0) {
        const qreal exata = a.exata;
        const qreal sobra = _acima ? _acima->sobraAbaixo(largura) : 0;
        // Asking above may have laid this one out again, not its kept answers.
        Altura& b = _medida(largura);
        b.sobraDeCima = sobra;
        b.altura = alturaInteira(exata, sobra);
        return b.altura;
    }
    return a.altura;
}

TextoRico::Altura& TextoRico::_medida(int largura) const {
    for (Altura& a : _alturas)
        if (a.largura == largura) return a;
    // The document stays laid out at the width measured last: layouts ask the width the
    // text is about to get, and painting puts the shown width back if it differs.
    _disporEm(largura);
    // A few widths are kept: a layout pass asks the same text at two or three of them.
    if (_alturas.size() >= 4) _alturas.removeFirst();
    _alturas.append({largura, _doc->size().height()});
    return _alturas.last();
}

qreal TextoRico::sobraAbaixo(int largura) const {
    if (largura <= 0 || _semQuebra) return 0;
    const int altura = heightForWidth(largura);
    const Altura& a = _medida(largura);
    return qBound(qreal(0), altura - (a.exata - a.sobraDeCima), qreal(0.9999));
}

void TextoRico::continuarDe(TextoRico* acima) {
    if (acima == this) acima = nullptr;
    if (_acima == acima) return;
    if (_acima && _acima->_abaixo == this) _acima->_abaixo = nullptr;
    _acima = acima;
    if (acima) {
        if (acima->_abaixo && acima->_abaixo != this) {
            acima->_abaixo->_acima = nullptr;
            acima->_abaixo->_esquecerSobra();
        }
        acima->_abaixo = this;
    }
    _esquecerSobra();
}

void TextoRico::_esquecerAlturas() {
    _alturas.clear();
    if (_abaixo) _abaixo->_esquecerSobra();
}

void TextoRico::_esquecerSobra() {
    // Down the run of texts that go on from one another, each asked again by its layout.
    for (TextoRico* t = this; t; t = t->_abaixo) {
        for (Altura& a : t->_alturas)
            a.sobraDeCima = -1;
        t->updateGeometry();
    }
}

void TextoRico::_larguraDaTela() const {
    _disporEm(_larguraDeMedida());
}

// Before it has a width of its own, the size at the width its column announced: a made-up
// width would lay the text out only to be laid out again (and a layout asks its items' height
// at the widest width they hint at). Without an announced width it hints at the width it has.
QSize TextoRico::sizeHint() const {
    const bool anunciada = !testAttribute(Qt::WA_Resized) && _larguraDeInicio > 0;
    return {anunciada ? _larguraDeInicio : width(), heightForWidth(_larguraDeMedida())};
}

QSize TextoRico::minimumSizeHint() const {
    return {40, heightForWidth(qMax(_larguraDeMedida(), 40))};
}

void TextoRico::resizeEvent(QResizeEvent* evento) {
    _larguraDaTela();
    // A new width that changes the height asks the layout again; one that does not needs
    // nothing more.
    if (evento->oldSize().width() != width()) {
        update();
        if (heightForWidth(width()) != height()) updateGeometry();
    }
}

void TextoRico::changeEvent(QEvent* evento) {
    // A new screen scale redraws the formulas at its pixel density.
    if (evento->type() == QEvent::ScreenChangeInternal && !_formulas.isEmpty()) _recarregar();
    QWidget::changeEvent(evento);
}

bool TextoRico::event(QEvent* evento) {
    if (tema::foraDaFolha(evento)) return true;
    if (evento->type() == QEvent::ToolTip) {
        auto* ajuda = static_cast<QHelpEvent*>(evento);
        const PecaEmLinha* peca = pecaEm(ajuda->pos());
        const QString dica = peca ? peca->dica() : QString();
        if (dica.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(ajuda->globalPos(), componentes::dicaLiteral(dica), this);
        return true;
    }
    if (evento->type() == QEvent::ParentChange) SelecaoSegura::anunciar(this);
    return QWidget::event(evento);
}

void TextoRico::paintEvent(QPaintEvent* evento) {
    _larguraDaTela();
    QPainter p(this);
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.clip = evento->rect();
    // The widget's palette with the text's colour, made again only when either changes.
    if (palette().cacheKey() != _chaveDaPaleta || _paletaDoDesenho.color(QPalette::Text) != _cor) {
        _paletaDoDesenho = palette();
        _chaveDaPaleta = _paletaDoDesenho.cacheKey();
        _paletaDoDesenho.setColor(QPalette::Text, _cor);
    }
    ctx.palette = _paletaDoDesenho;
    if (_ancora >= 0 && _posicao >= 0 && _ancora != _posicao) {
        QAbstractTextDocumentLayout::Selection s;
        s.cursor = QTextCursor(_doc.get());
        s.cursor.setPosition(_ancora);
        s.cursor.setPosition(_posicao, QTextCursor::KeepAnchor);
        s.format.setBackground(palette().color(QPalette::Highlight));
        s.format.setForeground(palette().color(QPalette::HighlightedText));
        ctx.selections.append(s);
    }
    _doc->documentLayout()->draw(&p, ctx);
}

int TextoRico::_posicaoEm(const QPoint& ponto) const {
    _larguraDaTela();
    return _doc->documentLayout()->hitTest(ponto, Qt::FuzzyHit);
}

QString TextoRico::ancoraEm(const QPoint& ponto) const {
    _larguraDaTela();
    return _doc->documentLayout()->anchorAt(ponto);
}

void TextoRico::mousePressEvent(QMouseEvent* evento) {
    if (evento->button() != Qt::LeftButton) return QWidget::mousePressEvent(evento);
    _pontoPressionado = evento->position().toPoint();
    _ancoraPressionada = ancoraEm(_pontoPressionado);
    _ancora = _posicao = _posicaoEm(_pontoPressionado);
    _arrastou = false;
    _foiLonga = false;
    if (!_ancoraPressionada.isEmpty()) _esperaLonga->iniciar(pressaoLongaMs);
    update();
}

void TextoRico::mouseMoveEvent(QMouseEvent* evento) {
    const QPoint ponto = evento->position().toPoint();
    if (evento->buttons() & Qt::LeftButton) {
        if (_foiLonga) return;
        const int pos = _posicaoEm(ponto);
        if (pos >= 0 && pos != _posicao) {
            _posicao = pos;
            _arrastou = true;
            _esperaLonga->parar();
            update();
        }
        return;
    }
    const QString ancora = ancoraEm(ponto);
    setCursor(ancora.isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
    if (ancora != _ancoraSob) {
        _ancoraSob = ancora;
        // Pieces draw the pointer's presence themselves.
        if (!_pecas.isEmpty()) update();
        Q_EMIT ancoraSobOPonteiro(ancora, evento->globalPosition().toPoint());
    }
}

void TextoRico::leaveEvent(QEvent* evento) {
    if (!_ancoraSob.isEmpty()) {
        _ancoraSob.clear();
        if (!_pecas.isEmpty()) update();
        Q_EMIT ancoraSobOPonteiro(QString(), QCursor::pos());
    }
    QWidget::leaveEvent(evento);
}

int TextoRico::tamanho() const {
    return qMax(0, _doc->characterCount() - 1);
}

void TextoRico::definirSelecao(int ancora, int posicao) {
    const int n = tamanho();
    _ancora = qBound(0, ancora, n);
    _posicao = qBound(0, posicao, n);
    update();
}

void TextoRico::limparSelecao() {
    if (_ancora < 0 && _posicao < 0) return;
    _ancora = _posicao = -1;
    update();
}

void TextoRico::mouseReleaseEvent(QMouseEvent* evento) {
    if (evento->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(evento);
    _esperaLonga->parar();
    const QString ancora = ancoraEm(evento->position().toPoint());
    if (_foiLonga) {
        // The long press showed what it had to; the release opens nothing.
        _foiLonga = false;
    } else if (!_arrastou && !ancora.isEmpty() && ancora == _ancoraPressionada) {
        _ancora = _posicao = -1;
        update();
        Q_EMIT linkAtivado(ancora);
    }
    _ancoraPressionada.clear();
}

void TextoRico::keyPressEvent(QKeyEvent* evento) {
    if (evento->matches(QKeySequence::Copy)) {
        const QString t = textoSelecionado();
        if (!t.isEmpty()) QApplication::clipboard()->setText(t);
        return;
    }
    if (evento->matches(QKeySequence::SelectAll)) {
        _ancora = 0;
        _posicao = _doc->characterCount() - 1;
        update();
        return;
    }
    QWidget::keyPressEvent(evento);
}
