#include "ui/mensagem/texto_rico.h"

#include "ui/mensagem/formulas.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

class TextoRico::Documento : public QTextDocument {
public:
    explicit Documento(TextoRico* dono) : _dono(dono) {}

protected:
    QVariant loadResource(int tipo, const QUrl& nome) override {
        if (tipo == QTextDocument::ImageResource && nome.scheme() == u"formula") {
            bool ok = false;
            const int i = nome.path().toInt(&ok);
            if (ok && i >= 0 && i < _dono->_formulas.size()) {
                const auto& f = _dono->_formulas.at(i);
                return Formulas::instance().imagemOuEspera(
                    f.tex, f.exibida, _dono->_cor, defaultFont().pixelSize(), _dono->devicePixelRatioF());
            }
        }
        // Nothing is ever fetched from outside.
        return {};
    }

private:
    TextoRico* _dono;
};

TextoRico::TextoRico(QWidget* pai) : QWidget(pai), _doc(std::make_unique<Documento>(this)) {
    _doc->setDocumentMargin(0);
    _doc->setUndoRedoEnabled(false);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
    p.setHeightForWidth(true);
    setSizePolicy(p);
    connect(&Formulas::instance(), &Formulas::pronta, this, [this](const QString& tex, bool exibida) {
        for (const auto& f : std::as_const(_formulas))
            if (f.tex == tex && f.exibida == exibida) {
                _recarregar();
                return;
            }
    });
}

TextoRico::~TextoRico() = default;

void TextoRico::definir(const QString& html, const QFont& fonte, const QColor& cor,
                        QList<FormulaEmLinha> formulas) {
    _html = html;
    _cor = cor;
    _formulas = std::move(formulas);
    _doc->setDefaultFont(fonte);
    _ancora = _posicao = -1;
    _recarregar();
}

void TextoRico::_recarregar() {
    _doc->setDefaultStyleSheet(u"a { text-decoration: none; }"_qs);
    _doc->setHtml(_html);
    _doc->setTextWidth(width() > 0 ? width() : 600);
    _larguraMedida = -1;
    updateGeometry();
    update();
}

QString TextoRico::textoSimples() const {
    return _doc->toPlainText();
}

QTextDocument* TextoRico::documento() const {
    return _doc.get();
}

QString TextoRico::textoSelecionado() const {
    if (_ancora < 0 || _posicao < 0 || _ancora == _posicao) return {};
    QTextCursor c(_doc.get());
    c.setPosition(_ancora);
    c.setPosition(_posicao, QTextCursor::KeepAnchor);
    return c.selectedText().replace(QChar::ParagraphSeparator, u'\n').replace(QChar::LineSeparator, u'\n');
}

int TextoRico::heightForWidth(int largura) const {
    if (largura <= 0) return 0;
    if (largura == _larguraMedida) return _alturaMedida;
    _larguraMedida = largura;
    if (qFuzzyCompare(_doc->textWidth(), qreal(largura))) return _alturaMedida = qCeil(_doc->size().height());
    // Measured on a copy of the layout width, then put back, so painting stays unchanged.
    const qreal antes = _doc->textWidth();
    _doc->setTextWidth(largura);
    const int altura = qCeil(_doc->size().height());
    _doc->setTextWidth(antes);
    return _alturaMedida = altura;
}

QSize TextoRico::sizeHint() const {
    const int largura = width() > 0 ? width() : qMin(600, qCeil(_doc->idealWidth()) + 1);
    return {largura, heightForWidth(largura)};
}

QSize TextoRico::minimumSizeHint() const {
    return {40, heightForWidth(qMax(width(), 40))};
}

void TextoRico::resizeEvent(QResizeEvent*) {
    if (!qFuzzyCompare(_doc->textWidth(), qreal(width()))) {
        _doc->setTextWidth(width());
        updateGeometry();
    }
}

void TextoRico::changeEvent(QEvent* evento) {
    // A new screen scale redraws the formulas at its pixel density.
    if (evento->type() == QEvent::ScreenChangeInternal && !_formulas.isEmpty()) _recarregar();
    QWidget::changeEvent(evento);
}

void TextoRico::paintEvent(QPaintEvent* evento) {
    QPainter p(this);
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.clip = evento->rect();
    ctx.palette = palette();
    ctx.palette.setColor(QPalette::Text, _cor);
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
    return _doc->documentLayout()->hitTest(ponto, Qt::FuzzyHit);
}

QString TextoRico::ancoraEm(const QPoint& ponto) const {
    return _doc->documentLayout()->anchorAt(ponto);
}

void TextoRico::mousePressEvent(QMouseEvent* evento) {
    if (evento->button() != Qt::LeftButton) return QWidget::mousePressEvent(evento);
    _ancoraPressionada = ancoraEm(evento->position().toPoint());
    _ancora = _posicao = _posicaoEm(evento->position().toPoint());
    _arrastou = false;
    update();
}

void TextoRico::mouseMoveEvent(QMouseEvent* evento) {
    const QPoint ponto = evento->position().toPoint();
    if (evento->buttons() & Qt::LeftButton) {
        const int pos = _posicaoEm(ponto);
        if (pos >= 0 && pos != _posicao) {
            _posicao = pos;
            _arrastou = true;
            update();
        }
        return;
    }
    const QString ancora = ancoraEm(ponto);
    setCursor(ancora.isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
    if (ancora != _ancoraSob) {
        _ancoraSob = ancora;
        Q_EMIT ancoraSobOPonteiro(ancora, evento->globalPosition().toPoint());
    }
}

void TextoRico::leaveEvent(QEvent* evento) {
    if (!_ancoraSob.isEmpty()) {
        _ancoraSob.clear();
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
    const QString ancora = ancoraEm(evento->position().toPoint());
    if (!_arrastou && !ancora.isEmpty() && ancora == _ancoraPressionada) {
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
