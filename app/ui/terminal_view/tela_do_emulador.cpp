#include "ui/terminal_view/tela_do_emulador.h"

#include "ui/base/tema.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace terminal_view {

namespace {

struct CoresDaTela {
    QColor fundo, texto, selecao, textoSelecionado;
};

CoresDaTela coresDaTela(bool escuro) {
    if (escuro) return {QColor(0x1e, 0x1e, 0x1e), QColor(0xcc, 0xcc, 0xcc), QColor(0x26, 0x4f, 0x78), QColor(0xff, 0xff, 0xff)};
    return {QColor(0xfa, 0xfa, 0xfa), QColor(0x1f, 0x29, 0x37), QColor(0xad, 0xd6, 0xff), QColor(0x1f, 0x29, 0x37)};
}

QTextBlockFormat formatoDoBloco() {
    QTextBlockFormat f;
    f.setLineHeight(TelaDoEmulador::kTamanhoDoTexto * TelaDoEmulador::kAlturaDaLinha, QTextBlockFormat::FixedHeight);
    return f;
}

} // namespace

TelaDoEmulador::TelaDoEmulador(EmuladorDeTerminal& emulador, std::function<bool()> cursorAtivo, QWidget* pai,
                               tema::Avisos& avisos)
    : QTextEdit(pai), _emulador(emulador), _cursorAtivo(std::move(cursorAtivo)) {
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::NoWrap);
    // Lines are never wider than the view: the emulator takes the view's width.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFocusPolicy(Qt::StrongFocus);
    setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhPreferLatin);
    viewport()->setCursor(Qt::IBeamCursor);
    // The shell's cursor is the block drawn over the screen; the text's own caret never shows.
    setCursorWidth(0);
    QFont f(tema::familiaMonoespacada());
    f.setPixelSize(kTamanhoDoTexto);
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    setFont(f);
    document()->setDefaultFont(f);
    document()->setDocumentMargin(kMargem);
    QTextCursor(document()).setBlockFormat(formatoDoBloco());
    _aplicarCores();
    // A change of theme repaints the screen and writes every line again in the new colours.
    connect(&avisos, &tema::Avisos::mudou, this, [this] {
        _aplicarCores();
        _linhas.clear();
        relerTela();
    });
}

void TelaDoEmulador::_aplicarCores() {
    const CoresDaTela c = coresDaTela(tema::atual().escuro());
    QPalette paleta = palette();
    paleta.setColor(QPalette::Base, c.fundo);
    paleta.setColor(QPalette::Text, c.texto);
    paleta.setColor(QPalette::Highlight, c.selecao);
    paleta.setColor(QPalette::HighlightedText, c.textoSelecionado);
    setPalette(paleta);
    const QFont f = font();
    // The sheet names the font too: a sheet without one would put the application's back.
    setStyleSheet(u"QTextEdit { background: %1; color: %2; selection-background-color: %3; selection-color: %4; "
                  u"border: none; border-radius: 0px; padding: 0px; font-family: \"%5\"; font-size: %6px; }"_s
                      .arg(tema::css(c.fundo), tema::css(c.texto), tema::css(c.selecao), tema::css(c.textoSelecionado),
                           f.family(), QString::number(kTamanhoDoTexto)));
    setFont(f);
}

std::optional<QColor> TelaDoEmulador::corNaTela(const CorDoTerminal& cor, bool escuro) {
    switch (cor.tipo) {
    case CorDoTerminal::Tipo::padrao:
        return std::nullopt;
    case CorDoTerminal::Tipo::rgb:
        return QColor::fromRgb(QRgb(0xff000000u | cor.rgb));
    case CorDoTerminal::Tipo::indice:
        break;
    }
    const int i = std::clamp(cor.indice, 0, 255);
    if (i < 16) {
        // The sixteen theme colours: bright enough on the dark screen, dark enough on the light one.
        static const quint32 escura[16] = {0x000000, 0xcd3131, 0x0dbc79, 0xe5e510, 0x2472c8, 0xbc3fbc,
                                           0x11a8cd, 0xe5e5e5, 0x666666, 0xf14c4c, 0x23d18b, 0xf5f543,
                                           0x3b8eea, 0xd670d6, 0x29b8db, 0xffffff};
        static const quint32 clara[16] = {0x000000, 0xc91b00, 0x107c10, 0x8a6d00, 0x0451a5, 0xa626a4,
                                          0x0e7c86, 0x5f5f5f, 0x666666, 0xe0301e, 0x14a614, 0x9e7b00,
                                          0x2f6fdb, 0xc239b3, 0x0598bc, 0x7f7f7f};
        return QColor::fromRgb(QRgb(0xff000000u | (escuro ? escura[i] : clara[i])));
    }
    if (i < 232) {
        // The 6 x 6 x 6 cube.
        static const int niveis[6] = {0, 95, 135, 175, 215, 255};
        const int n = i - 16;
        return QColor(niveis[n / 36], niveis[(n / 6) % 6], niveis[n % 6]);
    }
    const int cinza = 8 + 10 * (i - 232);
    return QColor(cinza, cinza, cinza);
}

QString TelaDoEmulador::teclaParaOShell(const QKeyEvent& e) {
    const bool ctrl = e.modifiers() & Qt::ControlModifier;
    switch (e.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return u"\r"_s;
    case Qt::Key_Backspace:
        return QString(QChar(0x7f));
    case Qt::Key_Tab:
        return u"\t"_s;
    case Qt::Key_Escape:
        return QString(QChar(0x1b));
    case Qt::Key_Up:
        return u"\x1b[A"_s;
    case Qt::Key_Down:
        return u"\x1b[B"_s;
    case Qt::Key_Right:
        return u"\x1b[C"_s;
    case Qt::Key_Left:
        return u"\x1b[D"_s;
    case Qt::Key_Home:
        return u"\x1b[H"_s;
    case Qt::Key_End:
        return u"\x1b[F"_s;
    case Qt::Key_Delete:
        return u"\x1b[3~"_s;
    default:
        break;
    }
    // Control with a letter: its control character (Ctrl+C is 0x03).
    if (ctrl && e.key() >= Qt::Key_A && e.key() <= Qt::Key_Z) return QString(QChar(e.key() - Qt::Key_A + 1));
    if (ctrl) return {};
    return e.text();
}

void TelaDoEmulador::relerTela() {
    qsizetype inicio = 0;
    const QList<LinhaComCores> linhas = _emulador.linhasComCores(kLinhasNaTela, &inicio);
    // The cursor where the program has it, among the lines shown, while it is active.
    std::optional<std::pair<int, int>> cursor;
    const EmuladorDeTerminal::Cursor onde = _emulador.cursor();
    const int primeira = int(inicio);
    if ((!_cursorAtivo || _cursorAtivo()) && onde.visivel && onde.linha >= primeira)
        cursor = std::pair{onde.linha - primeira, onde.coluna};
    mostrar(linhas, _emulador.numeroDaPrimeiraLinha() + inicio, cursor);
}

std::optional<TelaDoEmulador::Selecao> TelaDoEmulador::_selecaoAtual() const {
    const QTextCursor c = textCursor();
    if (!c.hasSelection()) return std::nullopt;
    const QTextDocument* doc = document();
    const QTextBlock a = doc->findBlock(c.anchor());
    const QTextBlock p = doc->findBlock(c.position());
    if (!a.isValid() || !p.isValid()) return std::nullopt;
    return Selecao{_primeira + a.blockNumber(), c.anchor() - a.position(), _primeira + p.blockNumber(),
                   c.position() - p.position()};
}

void TelaDoEmulador::_escreverLinha(QTextCursor& c, const LinhaComCores& linha) {
    const bool escuro = tema::atual().escuro();
    const QColor frentePadrao = palette().color(QPalette::Text);
    const QColor fundoPadrao = palette().color(QPalette::Base);
    for (const TrechoDaLinha& t : linha) {
        QTextCharFormat f;
        QColor frente = corNaTela(t.frente, escuro).value_or(frentePadrao);
        std::optional<QColor> fundo = corNaTela(t.fundo, escuro);
        if (t.inverso) {
            const QColor antiga = frente;
            frente = fundo.value_or(fundoPadrao);
            fundo = antiga;
        }
        if (t.frente.tipo != CorDoTerminal::Tipo::padrao || t.inverso) f.setForeground(frente);
        if (fundo) f.setBackground(*fundo);
        if (t.negrito) f.setFontWeight(QFont::Bold);
        if (t.italico) f.setFontItalic(true);
        if (t.sublinhado) f.setFontUnderline(true);
        // insertText: the program's output is never read as markup.
        c.insertText(t.texto, f);
    }
}

void TelaDoEmulador::_colocarCursorDoTexto(const QTextCursor& c) {
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    const int antesV = v->value(), antesH = h->value();
    setTextCursor(c);
    v->setValue(antesV);
    h->setValue(antesH);
}

void TelaDoEmulador::mostrar(const QList<LinhaComCores>& dadas, qint64 primeiraDada,
                             std::optional<std::pair<int, int>> cursor) {
    // Lines that left above stay on the screen until kFolga of them have, and then go
    // together: taking lines off the top of the text lays out every line below again.
    QList<LinhaComCores> linhas = dadas;
    qint64 primeira = primeiraDada;
    if (!_linhas.isEmpty() && !dadas.isEmpty() && primeiraDada > _primeira &&
        primeiraDada < _primeira + _linhas.size() && primeiraDada - _primeira < kFolga) {
        linhas = _linhas.mid(0, qsizetype(primeiraDada - _primeira)) + dadas;
        primeira = _primeira;
        if (cursor) cursor->first += int(primeiraDada - primeira);
    }
    if (cursor != _cursor) {
        _cursor = cursor;
        viewport()->update();
    }
    if (primeira == _primeira && linhas == _linhas) return;
    QTextDocument* doc = document();
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    QScrollBar* barra = verticalScrollBar();
    const bool noFim = barra->value() >= barra->maximum() - 2;
    // What the view shows at its top, to keep it there when lines leave above it.
    const QTextBlock blocoDoTopo = cursorForPosition(QPoint(0, 0)).block();
    const qint64 linhaDoTopo = _primeira + blocoDoTopo.blockNumber();
    const double desvioDoTopo = barra->value() - layout->blockBoundingRect(blocoDoTopo).top();

    const qint64 primeiraAntes = _primeira;
    const qint64 fimAntes = _primeira + _linhas.size();
    const qint64 fim = primeira + linhas.size();
    // A line is the same when it is shown before and after with the same look.
    auto mesma = [&](qint64 n) {
        return n >= primeiraAntes && n < fimAntes && n >= primeira && n < fim &&
               _linhas[qsizetype(n - primeiraAntes)] == linhas[qsizetype(n - primeira)];
    };
    std::optional<Selecao> selecao = _selecaoAtual();
    if (selecao) {
        const qint64 de = std::min(selecao->linhaDaAncora, selecao->linha);
        const qint64 ate = std::max(selecao->linhaDaAncora, selecao->linha);
        for (qint64 n = de; n <= ate && selecao; ++n)
            if (!mesma(n)) selecao.reset();
    }
    const bool tinhaSelecao = textCursor().hasSelection();

    QTextCursor c(doc);
    c.beginEditBlock();
    const bool refazer = _linhas.isEmpty() || linhas.isEmpty() || primeira < primeiraAntes || primeira >= fimAntes;
    if (refazer) {
        doc->clear();
        c = QTextCursor(doc);
        c.setBlockFormat(formatoDoBloco());
        for (qsizetype n = 0; n < linhas.size(); ++n) {
            if (n > 0) c.insertBlock(formatoDoBloco(), QTextCharFormat());
            _escreverLinha(c, linhas[n]);
        }
    } else {
        // Lines that left the top.
        const int sairam = int(primeira - primeiraAntes);
        if (sairam > 0) {
            c.setPosition(0);
            c.setPosition(doc->findBlockByNumber(sairam).position(), QTextCursor::KeepAnchor);
            c.removeSelectedText();
        }
        // Now block i is line primeira + i; the lines both have are written again where they changed.
        const qsizetype comuns = qsizetype(std::min(fimAntes, fim) - primeira);
        for (qsizetype i = 0; i < comuns; ++i) {
            if (_linhas[qsizetype(primeira - primeiraAntes) + i] == linhas[i]) continue;
            const QTextBlock b = doc->findBlockByNumber(int(i));
            c.setPosition(b.position());
            c.setPosition(b.position() + b.length() - 1, QTextCursor::KeepAnchor);
            c.removeSelectedText();
            c.setCharFormat(QTextCharFormat());
            _escreverLinha(c, linhas[i]);
        }
        // Lines gone at the bottom (a cleared screen).
        if (fim < fimAntes) {
            const QTextBlock ultimo = doc->findBlockByNumber(int(comuns) - 1);
            c.setPosition(ultimo.position() + ultimo.length() - 1);
            c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            c.removeSelectedText();
        }
        // New lines.
        c.movePosition(QTextCursor::End);
        for (qsizetype i = comuns; i < linhas.size(); ++i) {
            c.insertBlock(formatoDoBloco(), QTextCharFormat());
            _escreverLinha(c, linhas[i]);
        }
    }
    c.endEditBlock();
    _linhas = linhas;
    _primeira = primeira;

    if (selecao) {
        auto posicao = [&](qint64 linha, int coluna) {
            const QTextBlock b = doc->findBlockByNumber(int(linha - primeira));
            return b.position() + std::clamp(coluna, 0, b.length() - 1);
        };
        QTextCursor s(doc);
        s.setPosition(posicao(selecao->linhaDaAncora, selecao->colunaDaAncora));
        s.setPosition(posicao(selecao->linha, selecao->coluna), QTextCursor::KeepAnchor);
        _colocarCursorDoTexto(s);
    } else if (tinhaSelecao) {
        QTextCursor s(doc);
        s.movePosition(QTextCursor::End);
        _colocarCursorDoTexto(s);
    }
    if (noFim) {
        // Following the output: the last line in view.
        barra->setValue(barra->maximum());
    } else if (linhaDoTopo >= primeira && linhaDoTopo < fim) {
        const QTextBlock b = doc->findBlockByNumber(int(linhaDoTopo - primeira));
        barra->setValue(int(std::lround(layout->blockBoundingRect(b).top() + desvioDoTopo)));
    }
}

QString TelaDoEmulador::textoSelecionado() const {
    QString t = textCursor().selectedText();
    t.replace(QChar::ParagraphSeparator, u'\n');
    return t;
}

double TelaDoEmulador::alturaDaLinha() const {
    return kTamanhoDoTexto * kAlturaDaLinha;
}

QSize TelaDoEmulador::celulasQueCabem() const {
    const QFontMetricsF m(font());
    const double largura = std::max(1.0, m.horizontalAdvance(u'M'));
    // The scroll bar's room is always kept, so the width in cells does not change when the
    // scroll-back first outgrows the view.
    const int barra = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    const QRect r = contentsRect().adjusted(kMargem, kMargem, -kMargem - barra, -kMargem);
    return {std::clamp(int(r.width() / largura), 20, 1'000), std::clamp(int(r.height() / alturaDaLinha()), 4, 500)};
}

void TelaDoEmulador::paintEvent(QPaintEvent* evento) {
    QTextEdit::paintEvent(evento);
    if (!_cursor) return;
    const auto [linha, coluna] = *_cursor;
    const QTextDocument* doc = document();
    const QFontMetricsF m(font());
    const double largura = m.horizontalAdvance(u'M');
    const QTextBlock bloco = doc->findBlockByNumber(std::min(linha, doc->blockCount() - 1));
    if (!bloco.isValid()) return;
    const QTextLayout* layout = bloco.layout();
    if (!layout || layout->lineCount() == 0) return;
    // A cursor below the last line drawn (a blank line the program moved to) sits that many
    // lines further down.
    const int abaixo = std::max(0, linha - (doc->blockCount() - 1));
    const QRectF geo = doc->documentLayout()->blockBoundingRect(bloco).translated(-horizontalScrollBar()->value(),
                                                                                  -verticalScrollBar()->value());
    const QTextLine l = layout->lineAt(0);
    const int tamanho = bloco.length() - 1;
    double x = 0;
    if (abaixo == 0 && coluna <= tamanho)
        x = l.cursorToX(coluna);
    else if (abaixo == 0)
        x = l.cursorToX(tamanho) + (coluna - tamanho) * largura;
    else
        x = coluna * largura;
    const double altura = alturaDaLinha();
    const QRectF celula(geo.left() + x, geo.top() + abaixo * altura, largura, altura);
    QPainter p(viewport());
    const QColor cor = palette().color(QPalette::Text);
    if (hasFocus()) {
        p.fillRect(celula, cor);
        // The character under the block cursor, in the screen's background colour.
        if (abaixo == 0 && coluna < tamanho) {
            p.setPen(palette().color(QPalette::Base));
            p.setFont(font());
            p.drawText(QPointF(celula.left(), geo.top() + l.y() + l.ascent()), bloco.text().mid(coluna, 1));
        }
    } else {
        p.setPen(cor);
        p.drawRect(celula.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void TelaDoEmulador::_ajustarEmulador() {
    const QSize celulas = celulasQueCabem();
    if (celulas.width() != _emulador.colunas() || celulas.height() != _emulador.linhas())
        _emulador.redimensionar(celulas.width(), celulas.height());
}

void TelaDoEmulador::resizeEvent(QResizeEvent* evento) {
    QTextEdit::resizeEvent(evento);
    // The program learns the new size (the steady-size wrapper hands one over per pause).
    if (isVisible()) _ajustarEmulador();
}

void TelaDoEmulador::showEvent(QShowEvent* evento) {
    QTextEdit::showEvent(evento);
    _ajustarEmulador();
}

bool TelaDoEmulador::teclaDaPagina(QKeyEvent*) {
    return false;
}

TelaDoEmulador::AcaoDaTecla TelaDoEmulador::acaoDaTecla(const QKeyEvent& e) {
    const Qt::KeyboardModifiers mods =
        e.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    // Control with Shift is the terminal's own copy and paste: Control+C alone stays the
    // shell's interrupt. Shift+Insert pastes too, as in other terminals.
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        if (e.key() == Qt::Key_C) return AcaoDaTecla::copiar;
        if (e.key() == Qt::Key_V) return AcaoDaTecla::colar;
    }
    if (mods == Qt::ShiftModifier && e.key() == Qt::Key_Insert) return AcaoDaTecla::colar;
    return AcaoDaTecla::nenhuma;
}

void TelaDoEmulador::copiarSelecao() {
    const QString texto = textoSelecionado();
    if (texto.isEmpty()) return;
    QGuiApplication::clipboard()->setText(texto);
}

bool TelaDoEmulador::colarDaAreaDeTransferencia() {
    const QString texto = QGuiApplication::clipboard()->text();
    if (!_emulador.colar(texto)) return false;
    irAoFim();
    return true;
}

void TelaDoEmulador::irAoFim() {
    QScrollBar* barra = verticalScrollBar();
    barra->setValue(barra->maximum());
}

void TelaDoEmulador::keyPressEvent(QKeyEvent* evento) {
    if (teclaDaPagina(evento)) return;
    switch (acaoDaTecla(*evento)) {
    case AcaoDaTecla::copiar:
        // Without a selection there is nothing to copy, and nothing goes to the shell either.
        copiarSelecao();
        evento->accept();
        return;
    case AcaoDaTecla::colar:
        colarDaAreaDeTransferencia();
        evento->accept();
        return;
    case AcaoDaTecla::nenhuma:
        break;
    }
    // Copying a selection stays the person's.
    if (evento->matches(QKeySequence::Copy) && textCursor().hasSelection()) {
        QTextEdit::keyPressEvent(evento);
        return;
    }
    const QString texto = teclaParaOShell(*evento);
    if (!texto.isEmpty() && _emulador.digitar(texto)) {
        // What is typed lands at the prompt: the view follows it there from the scroll-back.
        irAoFim();
        evento->accept();
        return;
    }
    QTextEdit::keyPressEvent(evento);
}

bool TelaDoEmulador::focusNextPrevChild(bool) {
    // Tab belongs to the shell (completion), not to the focus chain.
    return false;
}

} // namespace terminal_view
