#include "ui/projeto/editor_de_arquivo.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/lsp/observacao_ide.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/caminho_navegavel.h"
#include "ui/base/componentes.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/conta/dialogos_da_conta.h"
#include "ui/mensagem/codigo_realce.h"
#include "ui/projeto/barra_editor_previa.h"
#include "ui/projeto/projeto_painel.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace editor_de_arquivo {

QString linguagemDoArquivo(const QString& nome) {
    const qsizetype ponto = nome.lastIndexOf(u'.');
    const QString ext = ponto < 0 ? QString() : nome.mid(ponto + 1).toLower();
    static const QHash<QString, QString> tabela = [] {
        QHash<QString, QString> t;
        const auto por = [&t](std::initializer_list<const char16_t*> exts, const QString& modo) {
            for (const char16_t* e : exts)
                t.insert(QString::fromUtf16(e), modo);
        };
        por({u"html", u"htm", u"xml", u"svg"}, u"xml"_s);
        por({u"js", u"mjs", u"cjs", u"jsx"}, u"javascript"_s);
        por({u"ts", u"tsx"}, u"typescript"_s);
        por({u"yml", u"yaml"}, u"yaml"_s);
        por({u"md", u"markdown"}, u"markdown"_s);
        por({u"sh", u"bash", u"zsh"}, u"bash"_s);
        por({u"ps1"}, u"powershell"_s);
        por({u"py"}, u"python"_s);
        por({u"rb"}, u"ruby"_s);
        por({u"rs"}, u"rust"_s);
        por({u"cs"}, u"csharp"_s);
        por({u"cpp", u"cc", u"cxx", u"hpp"}, u"cpp"_s);
        por({u"kt", u"kts"}, u"kotlin"_s);
        for (const char16_t* e :
             {u"dart", u"json", u"css", u"scss", u"less", u"php", u"sql", u"java", u"c", u"go", u"swift"})
            t.insert(QString::fromUtf16(e), QString::fromUtf16(e));
        return t;
    }();
    return tabela.value(ext, u"plaintext"_s);
}

int larguraDoExplorador(double salva, int larguraDoCorpo) {
    const int teto = std::max(200, larguraDoCorpo - kLarguraDoEditor);
    return int(std::lround(std::clamp(salva, 200.0, double(teto))));
}

qsizetype deslocamentoDaPosicao(const QString& texto, int linha, int coluna) {
    const QStringList linhas = texto.split(u'\n');
    const int alvo = std::clamp(linha, 1, int(linhas.size()));
    qsizetype deslocamento = 0;
    for (int i = 0; i < alvo - 1; ++i)
        deslocamento += linhas.at(i).size() + 1;
    const qsizetype tamanho = linhas.at(alvo - 1).size();
    return deslocamento + std::clamp<qsizetype>(qsizetype(coluna) - 1, 0, tamanho);
}

int linhaDoDeslocamento(const QString& texto, qsizetype deslocamento) {
    return int(QStringView(texto).left(std::clamp<qsizetype>(deslocamento, 0, texto.size())).count(u'\n')) +
           1;
}

QString chavePosicao(const QString& conversa, const QString& identidadeDoProjeto, const QString& caminho) {
    return conversa + u'|' + identidadeDoProjeto + u'|' + caminho;
}

QString linhaDaComparacao(const LinhaDoDiff& linha) {
    const auto numero = [](const std::optional<int>& n) {
        return n ? QString::number(*n).rightJustified(4, u' ') : QString(4, u' ');
    };
    const bool mais = linha.tipo == TipoLinhaDoDiff::adicionada || linha.tipo == TipoLinhaDoDiff::movidaPara;
    const bool menos = linha.tipo == TipoLinhaDoDiff::removida || linha.tipo == TipoLinhaDoDiff::movidaDe;
    QString texto = linha.texto;
    while (texto.endsWith(u'\n') || texto.endsWith(u'\r'))
        texto.chop(1);
    return numero(linha.numeroAntigo) + u' ' + numero(linha.numeroNovo) + u"  "_s +
           (mais    ? u'+'
            : menos ? u'-'
                    : u' ') +
           u' ' + texto;
}

QString textoDaPosicao(const QString& texto, qsizetype deslocamento, bool ssh) {
    const qsizetype cursor = std::clamp<qsizetype>(deslocamento, 0, texto.size());
    const QStringView antes = QStringView(texto).left(cursor);
    const qsizetype linha = antes.count(u'\n') + 1;
    const qsizetype coluna = cursor - (antes.lastIndexOf(u'\n') + 1) + 1;
    const qsizetype linhas = texto.count(u'\n') + 1;
    return idioma::
        t(u"Linha %1, coluna %2  ·  %3 linhas  ·  %4 caracteres  ·  UTF-8  ·  LF  ·  Espaços: 2  ·  %5"_s)
            .arg(linha)
            .arg(coluna)
            .arg(linhas)
            .arg(texto.size())
            .arg(ssh ? u"SSH"_s : idioma::t(u"Local"_s));
}

QList<double> barrasDoMinimapa(const QString& texto) {
    const QList<QStringView> linhas = QStringView(texto).split(u'\n');
    const qsizetype passo = std::max<qsizetype>(1, (linhas.size() + 89) / 90);
    QList<double> barras;
    for (qsizetype i = 0; i < linhas.size() && barras.size() < 90; i += passo) {
        QStringView l = linhas.at(i);
        while (!l.isEmpty() && l.back().isSpace())
            l.chop(1);
        barras.append(std::clamp(l.size() * 1.15, 5.0, 54.0));
    }
    return barras;
}

QString motivoSemGravar(const arquivos_do_projeto::TextoLido& lido) {
    if (lido.cortado)
        return idioma::t(u"Este arquivo passa de 400 KB e abriu cortado: gravar apagaria o resto dele. "
                         u"Nada será gravado."_s);
    if (lido.binario || lido.utf8Invalido)
        return idioma::t(u"Este arquivo não é texto UTF-8: gravar o corromperia. Nada será gravado."_s);
    return {};
}

bool temLinhaLonga(const QString& texto) {
    qsizetype inicio = 0;
    while (inicio <= texto.size()) {
        qsizetype fim = texto.indexOf(u'\n', inicio);
        if (fim < 0) fim = texto.size();
        if (fim - inicio > kMaiorLinhaEditavel) return true;
        inicio = fim + 1;
    }
    return false;
}

TextoEmPedacos emPedacos(const QString& texto) {
    TextoEmPedacos r;
    r.texto.reserve(texto.size() + texto.size() / kPedacoDaLinhaLonga + 1);
    int linha = 1;
    r.linhas << linha;
    // Copied a run at a time, not a character at a time: a minified file is one line of
    // hundreds of thousands of characters, read while the window waits.
    const QStringView todo(texto);
    qsizetype inicio = 0;
    while (true) {
        qsizetype fim = texto.indexOf(u'\n', inicio);
        const bool ultima = fim < 0;
        if (ultima) fim = texto.size();
        qsizetype p = inicio;
        while (fim - p > kPedacoDaLinhaLonga) {
            // Never between the two halves of a surrogate pair.
            qsizetype corte = p + kPedacoDaLinhaLonga;
            while (corte < fim && texto.at(corte).isLowSurrogate())
                ++corte;
            if (corte >= fim) break;
            r.texto += todo.sliced(p, corte - p);
            r.texto += u'\n';
            r.linhas << 0;
            p = corte;
        }
        r.texto += todo.sliced(p, fim - p);
        if (ultima) break;
        r.texto += u'\n';
        r.linhas << ++linha;
        inicio = fim + 1;
    }
    return r;
}

QByteArray bytesDoTexto(const QString& texto, bool marcaDeOrdem) {
    return (marcaDeOrdem ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + texto.toUtf8();
}

int proximoIndice(int indice, int direcao, int total) {
    if (total <= 0) return 0;
    return ((indice + direcao) % total + total) % total;
}

} // namespace editor_de_arquivo

// ---- Colouring

namespace {

struct Trecho {
    int inicio;
    int tamanho;
    QTextCharFormat formato;
};

void achatar(const codigo_realce::SpanDeCodigo& s, const codigo_realce::EstiloDeCodigo& acima, int& pos,
             QList<Trecho>& r) {
    const codigo_realce::EstiloDeCodigo estilo = acima.mesclado(s.estilo);
    if (!s.texto.isEmpty()) {
        if (!estilo.vazio()) {
            QTextCharFormat f;
            if (estilo.cor) f.setForeground(*estilo.cor);
            if (estilo.fundo) f.setBackground(*estilo.fundo);
            if (estilo.peso) f.setFontWeight(*estilo.peso);
            if (estilo.italico) f.setFontItalic(*estilo.italico);
            r.append({pos, int(s.texto.size()), f});
        }
        pos += int(s.texto.size());
    }
    for (const codigo_realce::SpanDeCodigo& filho : s.filhos)
        achatar(filho, estilo, pos, r);
}

} // namespace

ControladorDeCodigo::ControladorDeCodigo(QPlainTextEdit* campo, QString nomeDoArquivo, tema::Avisos& avisos)
    : _campo(campo), _linguagem(editor_de_arquivo::linguagemDoArquivo(nomeDoArquivo)) {
    _atraso = new QTimer(this);
    _atraso->setSingleShot(true);
    // A burst of keystrokes is coloured once, after it.
    _atraso->setInterval(180);
    connect(_atraso, &QTimer::timeout, this, &ControladorDeCodigo::colorir);
    // Only a change of the text: moving the cursor or the selection asks for nothing.
    connect(campo->document(), &QTextDocument::contentsChanged, _atraso, qOverload<>(&QTimer::start));
    connect(&avisos, &tema::Avisos::mudou, this, &ControladorDeCodigo::colorir);
}

void ControladorDeCodigo::colorir() {
    if (_linguagem == u"plaintext") return;
    const QString texto = _campo->toPlainText();
    const bool escuro = tema::atual().escuro();
    if (texto == _ultimoTexto && _ultimoEscuro == escuro) return;
    _ultimoTexto = texto;
    _ultimoEscuro = escuro;
    if (texto.size() > editor_de_arquivo::kMaiorTextoColorido) {
        // Colours of a shorter text before would no longer sit on their words.
        for (QTextBlock bloco = _campo->document()->begin(); bloco.isValid(); bloco = bloco.next())
            if (!bloco.layout()->formats().isEmpty()) bloco.layout()->clearFormats();
        return;
    }
    ++_calculos;
    const codigo_realce::TemaCodigo& temaDoCodigo = codigo_realce::temaCodigoLumora(escuro);
    QPointer<QPlainTextEdit> campo = _campo;
    QPointer<ControladorDeCodigo> eu = this;
    codigo_realce::spansDePassagem(
        _linguagem, temaDoCodigo, texto, this,
        [eu, campo, texto](std::shared_ptr<const codigo_realce::Spans> spans) {
            // An answer for a text that changed meanwhile is dropped: the next one follows.
            if (!eu || !campo || !spans || campo->toPlainText() != texto) return;
            QList<Trecho> trechos;
            int pos = 0;
            for (const codigo_realce::SpanDeCodigo& s : *spans)
                achatar(s, {}, pos, trechos);
            QTextDocument* doc = campo->document();
            qsizetype t = 0;
            for (QTextBlock bloco = doc->begin(); bloco.isValid(); bloco = bloco.next()) {
                const int inicio = bloco.position();
                const int fim = inicio + bloco.length();
                while (t < trechos.size() && trechos.at(t).inicio + trechos.at(t).tamanho <= inicio)
                    ++t;
                QList<QTextLayout::FormatRange> formatos;
                for (qsizetype i = t; i < trechos.size() && trechos.at(i).inicio < fim; ++i) {
                    const int a = std::max(inicio, trechos.at(i).inicio);
                    const int b = std::min(fim, trechos.at(i).inicio + trechos.at(i).tamanho);
                    if (b > a) formatos.append({a - inicio, b - a, trechos.at(i).formato});
                }
                bloco.layout()->setFormats(formatos);
            }
            doc->markContentsDirty(0, doc->characterCount());
            Q_EMIT eu->colorido();
        });
}

// ---- The editor

namespace {

QHash<QString, int>& posicoesVerticais() {
    static QHash<QString, int> m;
    return m;
}
QHash<QString, int>& posicoesHorizontais() {
    static QHash<QString, int> m;
    return m;
}

QString semExcecao(QString texto) {
    static const QRegularExpression prefixo(u"^Exception: "_s);
    return texto.remove(prefixo);
}

// The file an editor had open when it went away, with its text as typed, kept while the
// program runs so the conversation's next panel takes it back.
struct Rascunho {
    QString caminho;
    QString linhaDeBase;
    QString texto;
    QString motivoSemGravar;
    bool marcaDeOrdem = false;
    QByteArray bytesDeBase;
};
QHash<QString, Rascunho>& rascunhos() {
    static QHash<QString, Rascunho> m;
    return m;
}

} // namespace

namespace {

// A sketch of the text over the code's right side: one thin bar per line taken, spread over
// the height; pointer events go through to the code.
class MinimapaDoEditorDeArquivo : public QWidget {
public:
    explicit MinimapaDoEditorDeArquivo(QWidget* pai) : QWidget(pai) {
        setObjectName(u"minimapa-editor"_s);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedWidth(editor_de_arquivo::kLarguraDoMinimapa);
    }
    void definirTexto(const QString& texto) {
        _barras = editor_de_arquivo::barrasDoMinimapa(texto);
        update();
    }
    const QList<double>& barras() const { return _barras; }

protected:
    void paintEvent(QPaintEvent*) override {
        const tema::Cores& c = tema::atual().cores();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(c.contornoVariante, 1));
        p.setBrush(componentes::comAlfa(c.superficie, 0.88));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        if (_barras.isEmpty()) return;
        p.setPen(Qt::NoPen);
        p.setBrush(componentes::comAlfa(c.naSuperficieVariante, 0.24));
        const double topo = 6, altura = height() - 12;
        const double passo = altura / _barras.size();
        for (int i = 0; i < _barras.size(); ++i)
            p.drawRect(QRectF(6, topo + i * passo, _barras.at(i), 1.2));
    }

private:
    QList<double> _barras;
};

// The code field's document layout: the plain text one (a block is laid out only when it is
// first needed, so files of any size open and scroll as in any plain text view), with every
// line given the code's line height, 1.55 times the font's size, its text centred in it. A plain
// text layout ignores a block's own line height, so the lines it laid out are moved down to
// their places each time a block's geometry is asked for, which is what the view, its cursor
// and its clicks all read first.
class LeiauteDeLinhasDoEditor : public QPlainTextDocumentLayout {
public:
    explicit LeiauteDeLinhasDoEditor(QTextDocument* documento) : QPlainTextDocumentLayout(documento) {}

    // The height of one line in pixels; the blocks laid out so far are placed again.
    void definirAlturaDaLinha(qreal altura) {
        if (qFuzzyCompare(altura, _altura)) return;
        _altura = altura;
        requestUpdate();
    }
    qreal alturaDaLinha() const { return _altura; }

    QRectF blockBoundingRect(const QTextBlock& bloco) const override {
        QRectF r = QPlainTextDocumentLayout::blockBoundingRect(bloco);
        QTextLayout* leiaute = bloco.layout();
        if (!bloco.isVisible() || _altura <= 0 || !leiaute || leiaute->lineCount() == 0) return r;
        for (int i = 0; i < leiaute->lineCount(); ++i) {
            QTextLine linha = leiaute->lineAt(i);
            linha.setPosition(QPointF(linha.x(), i * _altura + (_altura - linha.height()) / 2));
        }
        const qreal margem = bloco.next().isValid() ? 0 : document()->documentMargin();
        r.setHeight(leiaute->lineCount() * _altura + margem);
        return r;
    }

private:
    qreal _altura = 0;
};

// The code field, with the geometry of its visible lines open to the line ruler beside it.
// Each line is taller than its text: a click in the space above or below a line's text is taken
// as a click on that line's text, and the selection is drawn over the whole height of its lines.
class CampoDeCodigoDoEditor : public QPlainTextEdit {
public:
    explicit CampoDeCodigoDoEditor(QWidget* pai) : QPlainTextEdit(pai) {
        auto* documento = new QTextDocument(this);
        _leiaute = new LeiauteDeLinhasDoEditor(documento);
        documento->setDocumentLayout(_leiaute);
        setDocument(documento);
        medirLinha();
    }
    QTextBlock primeiroVisivel() const { return firstVisibleBlock(); }
    QRectF geometria(const QTextBlock& bloco) const {
        return blockBoundingGeometry(bloco).translated(contentOffset());
    }
    LeiauteDeLinhasDoEditor* leiaute() const { return _leiaute; }
    void definirCorDaSelecao(const QColor& cor) {
        _corDaSelecao = cor;
        viewport()->update();
    }

protected:
    // The line height follows the font (whoever sets it), as 1.55 times its size.
    void changeEvent(QEvent* e) override {
        QPlainTextEdit::changeEvent(e);
        if (e->type() == QEvent::FontChange) medirLinha();
    }
    void showEvent(QShowEvent* e) override {
        medirLinha();
        QPlainTextEdit::showEvent(e);
    }
    void mousePressEvent(QMouseEvent* e) override { QPlainTextEdit::mousePressEvent(noTexto(e).get()); }
    void mouseMoveEvent(QMouseEvent* e) override { QPlainTextEdit::mouseMoveEvent(noTexto(e).get()); }
    void mouseReleaseEvent(QMouseEvent* e) override { QPlainTextEdit::mouseReleaseEvent(noTexto(e).get()); }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        QPlainTextEdit::mouseDoubleClickEvent(noTexto(e).get());
    }

    void paintEvent(QPaintEvent* e) override {
        QPlainTextEdit::paintEvent(e);
        // The view would draw a selection only as tall as the text of each line (its own is
        // transparent); it is drawn here over the whole height of the lines, so a selection of
        // several lines reads as one band.
        const QTextCursor cursor = textCursor();
        if (!cursor.hasSelection() || !_corDaSelecao.isValid()) return;
        const int de = cursor.selectionStart(), ate = cursor.selectionEnd();
        const QColor cor = _corDaSelecao;
        QPainter p(viewport());
        const QPointF deslocamento = contentOffset();
        const qreal altura = _leiaute->alturaDaLinha();
        for (QTextBlock b = firstVisibleBlock(); b.isValid(); b = b.next()) {
            const QRectF g = blockBoundingGeometry(b).translated(deslocamento);
            if (g.top() > e->rect().bottom()) break;
            if (b.position() + b.length() <= de) continue;
            if (b.position() > ate) break;
            const QTextLayout* leiaute = b.layout();
            for (int i = 0; i < leiaute->lineCount(); ++i) {
                const QTextLine linha = leiaute->lineAt(i);
                const int inicio = b.position() + linha.textStart();
                const int fim = inicio + linha.textLength();
                const int a = std::max(de, inicio), z = std::min(ate, fim);
                // A selection that goes on past the line's end takes a space's width more, as
                // the view marks a selected line break.
                const bool segue = ate > fim;
                if (a > z || (a == z && !segue)) continue;
                qreal x1 = linha.cursorToX(a - b.position());
                qreal x2 = linha.cursorToX(z - b.position());
                if (segue) x2 += fontMetrics().horizontalAdvance(u' ');
                p.fillRect(QRectF(deslocamento.x() + x1, g.top() + i * altura, x2 - x1, altura), cor);
            }
        }
    }

private:
    void medirLinha() {
        const QFont f = font();
        const qreal tamanho =
            f.pixelSize() > 0 ? qreal(f.pixelSize()) : f.pointSizeF() * logicalDpiY() / 72.0;
        _leiaute->definirAlturaDaLinha(tamanho * editor_de_arquivo::kAlturaDaLinha);
    }

    // The event moved to the middle of the text of the line under it, when it falls beside it.
    std::unique_ptr<QMouseEvent> noTexto(QMouseEvent* e) const {
        QPointF pos = e->position();
        const QPointF deslocamento = contentOffset();
        for (QTextBlock b = firstVisibleBlock(); b.isValid(); b = b.next()) {
            const QRectF g = blockBoundingGeometry(b).translated(deslocamento);
            // Past the view (a drag below it): left as it is, no line further down is laid out.
            if (g.top() > viewport()->height()) break;
            if (pos.y() >= g.bottom() && b.next().isValid()) continue;
            const QTextLayout* leiaute = b.layout();
            if (pos.y() < g.top() || leiaute->lineCount() == 0) break;
            const int i =
                std::clamp(int((pos.y() - g.top()) / _leiaute->alturaDaLinha()), 0, leiaute->lineCount() - 1);
            const QTextLine linha = leiaute->lineAt(i);
            pos.setY(g.top() + linha.y() + linha.height() / 2);
            break;
        }
        return std::make_unique<QMouseEvent>(e->type(), pos, e->scenePosition(), e->globalPosition(),
                                             e->button(), e->buttons(), e->modifiers(), e->pointingDevice());
    }

    LeiauteDeLinhasDoEditor* _leiaute = nullptr;
    QColor _corDaSelecao;
};

// The line numbers beside the code: one a line, the cursor's bold in the accent colour, moving
// with the code's vertical scroll (it cannot be scrolled itself).
class ReguaDoEditorDeArquivo : public QWidget {
public:
    explicit ReguaDoEditorDeArquivo(CampoDeCodigoDoEditor* campo, QWidget* pai)
        : QWidget(pai), _campo(campo) {
        setObjectName(u"editor-regua-linhas"_s);
        setFixedWidth(54);
        connect(campo, &QPlainTextEdit::updateRequest, this, [this] { update(); });
        connect(campo, &QPlainTextEdit::cursorPositionChanged, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const tema::Cores& c = tema::atual().cores();
        const bool escuro = tema::atual().escuro();
        QPainter p(this);
        p.fillRect(rect(), componentes::comAlfa(c.naSuperficie, escuro ? 0.055 : 0.025));
        p.fillRect(QRect(width() - 1, 0, 1, height()), c.divisor);
        const QColor destaque = escuro ? QColor(0xFF82AAFF) : QColor(0xFF0969DA);
        const int atual = _campo->textCursor().blockNumber();
        QFont fonte = _campo->font();
        // The code's text area and the ruler are siblings: their tops compared on the screen.
        const int topoDoCampo =
            _campo->viewport()->mapToGlobal(QPoint(0, 0)).y() - mapToGlobal(QPoint(0, 0)).y();
        for (QTextBlock b = _campo->primeiroVisivel(); b.isValid(); b = b.next()) {
            const QRectF g = _campo->geometria(b);
            const int y = topoDoCampo + int(g.top());
            if (y > height()) break;
            // A long line shown in pieces: the file's line number on its first piece, none on
            // the pieces that go on it, beside its first wrapped line.
            const int estado = b.userState();
            if (estado == 0) continue;
            fonte.setBold(b.blockNumber() == atual);
            p.setFont(fonte);
            p.setPen(b.blockNumber() == atual ? destaque
                                              : componentes::comAlfa(c.naSuperficieVariante, 0.48));
            const int altura = int(std::min(g.height(), _campo->leiaute()->alturaDaLinha()));
            p.drawText(QRect(0, y, width() - 11, altura > 0 ? altura : int(g.height())),
                       Qt::AlignRight | Qt::AlignVCenter,
                       QString::number(estado > 0 ? estado : b.blockNumber() + 1));
        }
    }

private:
    CampoDeCodigoDoEditor* _campo;
};

// One line of text that keeps its whole text and, when narrower, shows it cut with an ellipsis
// at its end.
class LinhaCortadaDoEditor : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        const QRect area = contentsRect();
        p.drawText(area, int(alignment()) | Qt::TextSingleLine,
                   fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }
};

} // namespace

void EditorDeArquivo::esquecerPosicoesParaTeste() {
    posicoesVerticais().clear();
    posicoesHorizontais().clear();
    rascunhos().clear();
}

EditorDeArquivo::EditorDeArquivo(Projeto projeto, QString conversaId,
                                 std::function<void(QString)> navegarParaPasta, QWidget* pai,
                                 Permissoes& permissoes, tema::Avisos& avisos)
    : QWidget(pai), _projeto(std::move(projeto)), _conversa(std::move(conversaId)),
      _navegar(std::move(navegarParaPasta)), _permissoes(permissoes), _avisos(avisos) {
    setObjectName(u"editor-de-arquivo"_s);
    const tema::Cores& c = tema::atual().cores();
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);

    _barraCompacta = new BarraEditorPrevia([this] { assincrono::soltar(fechar(), u"[editor] fechar: "_s); },
                                           [this] { assincrono::soltar(salvar(), u"[editor] salvar: "_s); },
                                           [this](DestinoPrevia destino, QWidget* ancora) {
                                               if (_testar) _testar(destino, ancora);
                                           },
                                           this);
    _salvar = _barraCompacta->salvar();
    coluna->addWidget(_barraCompacta);

    auto* barra = new QHBoxLayout;
    barra->setContentsMargins(tema::espaco::p, 2, tema::espaco::p, 2);
    barra->setSpacing(2);
    _lugarDoCaminho = new QVBoxLayout;
    _lugarDoCaminho->setContentsMargins(0, 0, 0, 0);
    barra->addLayout(_lugarDoCaminho, 1);
    // The path bar holds the path, the unsaved mark and "Abrir em"; the tools go on the row below.
    auto* caminhoBarra = barra;
    _botaoBuscar = componentes::botaoDeIcone(u"buscar"_s, idioma::t(u"Buscar no arquivo"_s), this);
    _botaoBuscar->setObjectName(u"editor-buscar"_s);
    connect(_botaoBuscar, &QToolButton::clicked, this, &EditorDeArquivo::alternarBusca);
    _naoSalvo = new QLabel(this);
    _naoSalvo->setObjectName(u"editor-nao-salvo"_s);
    _naoSalvo->setFixedSize(6, 6);
    _naoSalvo->setStyleSheet(u"background: %1; border-radius: 3px;"_s.arg(tema::css(c.primaria)));
    _naoSalvo->setToolTip(idioma::t(u"Alterações não salvas"_s));
    _naoSalvo->setVisible(false);
    caminhoBarra->addWidget(_naoSalvo);
    _abrirEm = new QToolButton(this);
    _abrirEm->setObjectName(u"acao-abrir-em-ide"_s);
    _abrirEm->setText(idioma::t(u"Abrir em"_s));
    _abrirEm->setIcon(recursos::iconeDaInterface(u"codigo"_s, c.primaria));
    _abrirEm->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _abrirEm->setAutoRaise(true);
    _abrirEm->setVisible(false);
    connect(_abrirEm, &QToolButton::clicked, this, [this] {
        if (_abrirEmIde) _abrirEmIde(_abrirEm);
    });
    caminhoBarra->addWidget(_abrirEm);
    coluna->addLayout(caminhoBarra);
    barra = new QHBoxLayout;
    barra->setContentsMargins(tema::espaco::p, 0, tema::espaco::p, 2);
    barra->setSpacing(2);
    // While the search is open its field and arrows fill the row's start (stretched, so the
    // spacer gives way); closed, the spacer keeps the tools at the right.
    auto* ferramentas = barra;
    barra->addStretch(0);
    barra->addWidget(_botaoBuscar);
    _comparar = componentes::botaoDeIcone(u"commit"_s, idioma::t(u"Comparar alterações"_s), this);
    _comparar->setObjectName(u"editor-comparar"_s);
    connect(_comparar, &QToolButton::clicked, this,
            [this] { assincrono::soltar(compararAlteracoes(), u"[editor] comparar: "_s); });
    barra->addWidget(_comparar);
    _botaoDoMinimapa = componentes::botaoDeIcone(u"lateral"_s, idioma::t(u"Minimapa"_s), this);
    _botaoDoMinimapa->setObjectName(u"editor-minimapa"_s);
    connect(_botaoDoMinimapa, &QToolButton::clicked, this, &EditorDeArquivo::alternarMinimapa);
    barra->addWidget(_botaoDoMinimapa);
    coluna->addLayout(barra);
    coluna->addWidget(componentes::divisor(this));

    _barraDeBusca = new QWidget(this);
    _barraDeBusca->setObjectName(u"editor-barra-de-busca"_s);
    _barraDeBusca->setMinimumHeight(42);
    auto* linhaDeBusca = new QHBoxLayout(_barraDeBusca);
    linhaDeBusca->setContentsMargins(0, 4, tema::espaco::xs, 4);
    linhaDeBusca->setSpacing(2);
    _busca = new QLineEdit(_barraDeBusca);
    _busca->setObjectName(u"editor-busca"_s);
    _busca->setPlaceholderText(idioma::t(u"Buscar no arquivo"_s));
    _busca->addAction(recursos::iconeDaInterface(u"buscar"_s, c.naSuperficieVariante),
                      QLineEdit::LeadingPosition);
    // 12 px text in a field that fits the toolbar's row (the theme's padding is for larger fields).
    _busca->setStyleSheet(
        u"QLineEdit#editor-busca { font-size: %1px; padding: 4px %2px; border-radius: 10px; }"_s
            .arg(qRound(12 * tema::atual().escalaTexto()))
            .arg(tema::espaco::m));
    linhaDeBusca->addWidget(_busca, 1);
    // The "i/n" counter sits inside the field at its right end; the text stops short of it.
    _contador = componentes::textoSimples(u"0/0"_s, tema::Papel::legenda, c.naSuperficieVariante);
    _contador->setParent(_busca);
    _contador->setObjectName(u"editor-contador"_s);
    _contador->setAttribute(Qt::WA_TransparentForMouseEvents);
    _busca->installEventFilter(this);
    _anterior = componentes::botaoDeIcone(u"seta_cima"_s, idioma::t(u"Anterior"_s), _barraDeBusca);
    _anterior->setObjectName(u"editor-anterior"_s);
    _proxima = componentes::botaoDeIcone(u"seta_baixo"_s, idioma::t(u"Próxima"_s), _barraDeBusca);
    _proxima->setObjectName(u"editor-proxima"_s);
    linhaDeBusca->addWidget(_anterior);
    linhaDeBusca->addWidget(_proxima);
    connect(_busca, &QLineEdit::textChanged, this, [this] {
        _indice = -1;
        buscar(1);
    });
    connect(_busca, &QLineEdit::returnPressed, this, [this] { buscar(1); });
    connect(_proxima, &QToolButton::clicked, this, [this] { buscar(1); });
    connect(_anterior, &QToolButton::clicked, this, [this] { buscar(-1); });
    _barraDeBusca->setVisible(false);
    ferramentas->insertWidget(0, _barraDeBusca, 1);

    _aviso = componentes::textoSimples(QString(), tema::Papel::legenda, c.naContainerSecundario);
    _aviso->setObjectName(u"editor-aviso"_s);
    _aviso->setWordWrap(true);
    _aviso->setContentsMargins(tema::espaco::m, 6, tema::espaco::m, 6);
    _aviso->setStyleSheet(_aviso->styleSheet() + u"background: %1;"_s.arg(tema::css(c.containerSecundario)));
    _aviso->setVisible(false);
    coluna->addWidget(_aviso);
    _erro = componentes::textoSimples(QString(), tema::Papel::legenda, c.naContainerErro);
    _erro->setObjectName(u"editor-erro"_s);
    _erro->setWordWrap(true);
    _erro->setContentsMargins(tema::espaco::m, 6, tema::espaco::m, 6);
    _erro->setStyleSheet(_erro->styleSheet() + u"background: %1;"_s.arg(tema::css(c.containerErro)));
    _erro->setVisible(false);
    coluna->addWidget(_erro);
    // Why the code cannot be edited, with the switch that lets it be.
    _travado = new QWidget(this);
    _travado->setObjectName(u"editor-travado"_s);
    _travado->setAutoFillBackground(true);
    {
        QPalette paleta = _travado->palette();
        paleta.setColor(QPalette::Window, c.containerSecundario);
        _travado->setPalette(paleta);
        auto* linha = new QHBoxLayout(_travado);
        linha->setContentsMargins(tema::espaco::m, 4, tema::espaco::p, 4);
        linha->setSpacing(tema::espaco::p);
        auto* cadeado = componentes::iconeFixo(u"cadeado"_s, c.naContainerSecundario, 14);
        cadeado->setObjectName(u"editor-cadeado"_s);
        linha->addWidget(cadeado);
        _motivoDaTrava = componentes::textoSimples(QString(), tema::Papel::legenda, c.naContainerSecundario);
        _motivoDaTrava->setObjectName(u"editor-motivo-da-trava"_s);
        _motivoDaTrava->setWordWrap(true);
        linha->addWidget(_motivoDaTrava, 1);
        auto* liberar = componentes::botao(idioma::t(u"Permitir edição"_s), "tonal", _travado);
        liberar->setObjectName(u"editor-permitir-edicao"_s);
        liberar->setToolTip(idioma::t(u"Muda Arquivos de Negar para Perguntar nas permissões."_s));
        connect(liberar, &QPushButton::clicked, this, [this] {
            assincrono::soltar(
                _permissoes.definir(Zona{}, Capacidade::arquivos, Permissao::perguntar),
                u"[editor] permissão: "_s);
        });
        linha->addWidget(liberar, 0, Qt::AlignVCenter);
    }
    _travado->setVisible(false);
    coluna->addWidget(_travado);
    // The file changed on disk while its edits were unsaved (or it went away).
    _faixaDoDisco = new QWidget(this);
    _faixaDoDisco->setObjectName(u"editor-faixa-do-disco"_s);
    _faixaDoDisco->setAutoFillBackground(true);
    {
        QPalette paleta = _faixaDoDisco->palette();
        paleta.setColor(QPalette::Window, c.containerErro);
        _faixaDoDisco->setPalette(paleta);
        auto* linha = new QHBoxLayout(_faixaDoDisco);
        linha->setContentsMargins(tema::espaco::m, 4, tema::espaco::p, 4);
        linha->setSpacing(tema::espaco::p);
        _textoDaFaixa = componentes::textoSimples(QString(), tema::Papel::legenda, c.naContainerErro);
        _textoDaFaixa->setObjectName(u"editor-texto-da-faixa"_s);
        _textoDaFaixa->setWordWrap(true);
        linha->addWidget(_textoDaFaixa, 1);
        auto* comparar = componentes::botao(idioma::t(u"Comparar e escolher"_s), "tonal", _faixaDoDisco);
        comparar->setObjectName(u"editor-disco-comparar"_s);
        connect(comparar, &QPushButton::clicked, this,
                [this] { assincrono::soltar(resolverConflito(), u"[editor] conflito: "_s); });
        linha->addWidget(comparar, 0, Qt::AlignVCenter);
    }
    _faixaDoDisco->setVisible(false);
    coluna->addWidget(_faixaDoDisco);
    // The bars' colours follow a change of theme.
    const auto estilizarFaixas = [this] {
        const tema::Cores& cores = tema::atual().cores();
        const auto pintar = [](QWidget* w, const QColor& fundo, const QColor& texto) {
            QPalette paleta = w->palette();
            paleta.setColor(QPalette::Window, fundo);
            paleta.setColor(QPalette::WindowText, texto);
            w->setPalette(paleta);
            for (QLabel* l : w->findChildren<QLabel*>()) {
                QPalette p = l->palette();
                p.setColor(QPalette::WindowText, texto);
                l->setPalette(p);
            }
        };
        pintar(_travado, cores.containerSecundario, cores.naContainerSecundario);
        pintar(_faixaDoDisco, cores.containerErro, cores.naContainerErro);
        if (auto* cadeado = _travado->findChild<QLabel*>(u"editor-cadeado"_s))
            cadeado->setPixmap(
                recursos::iconeDaInterface(u"cadeado"_s, cores.naContainerSecundario).pixmap(14, 14));
    };
    estilizarFaixas();
    connect(&_avisos, &tema::Avisos::mudou, this, estilizarFaixas);
    _vigia = new QFileSystemWatcher(this);
    _atrasoDaVigia = new QTimer(this);
    _atrasoDaVigia->setSingleShot(true);
    // A writer's several steps (a temporary, a rename) are looked at once, after them.
    _atrasoDaVigia->setInterval(150);
    connect(_atrasoDaVigia, &QTimer::timeout, this,
            [this] { assincrono::soltar(conferirDisco(), u"[editor] disco: "_s); });
    connect(_vigia, &QFileSystemWatcher::fileChanged, _atrasoDaVigia, qOverload<>(&QTimer::start));
    connect(_vigia, &QFileSystemWatcher::directoryChanged, _atrasoDaVigia, qOverload<>(&QTimer::start));
    _conferenciaRemota = new relogio::Temporizador(this);
    _conferenciaRemota->setRepetir(true);
    connect(_conferenciaRemota, &relogio::Temporizador::disparou, this, [this] {
        if (aberto() && isVisible()) assincrono::soltar(conferirDisco(), u"[editor] disco: "_s);
    });
    // The door set to refuse, or no longer: the code follows at once.
    connect(&_permissoes, &Permissoes::mudou, this, &EditorDeArquivo::_atualizar);

    auto* campo = new CampoDeCodigoDoEditor(this);
    _codigo = campo;
    _codigo->setObjectName(u"editor-codigo"_s);
    _codigo->setLineWrapMode(QPlainTextEdit::NoWrap);
    _codigo->setFrameShape(QFrame::NoFrame);
    _codigo->setFont(tema::atual().fonte(tema::Papel::monoespacado));
    _codigo->setTabStopDistance(_codigo->fontMetrics().horizontalAdvance(u' ') * 4);
    // The colours follow a change of theme without the editor being built again.
    const auto estilizar = [this] {
        const tema::Cores& cores = tema::atual().cores();
        // The selection is the accent at 22 %, drawn by the field over its lines' whole height;
        // its text keeps the code's colour (readable in both themes).
        const QColor destaque = tema::atual().escuro() ? QColor(0xFF82AAFF) : QColor(0xFF0969DA);
        _codigo->setStyleSheet(u"QPlainTextEdit#editor-codigo { background: %1; color: %2; border: none;"
                               " selection-background-color: transparent; selection-color: %2; }"_s.arg(
                                   tema::css(cores.superficie), tema::css(cores.naSuperficie)));
        static_cast<CampoDeCodigoDoEditor*>(_codigo)->definirCorDaSelecao(
            componentes::comAlfa(destaque, 0.22));
    };
    estilizar();
    connect(&_avisos, &tema::Avisos::mudou, this, estilizar);
    auto* area = new QHBoxLayout;
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);
    area->addWidget(new ReguaDoEditorDeArquivo(campo, this));
    area->addWidget(_codigo, 1);
    coluna->addLayout(area, 1);
    connect(_codigo, &QPlainTextEdit::textChanged, this, &EditorDeArquivo::_atualizar);
    connect(_codigo, &QPlainTextEdit::cursorPositionChanged, this, &EditorDeArquivo::_atualizar);

    _minimapa = new MinimapaDoEditorDeArquivo(_codigo);
    _minimapa->setVisible(false);
    _codigo->installEventFilter(this);

    coluna->addWidget(componentes::divisor(this));
    // The status line: whether the code may be edited, then the cursor's place in the text.
    auto* status = new QWidget(this);
    status->setObjectName(u"editor-linha-de-status"_s);
    status->setFixedHeight(29);
    auto* linhaDeStatus = new QHBoxLayout(status);
    linhaDeStatus->setContentsMargins(tema::espaco::m, 0, tema::espaco::m, 0);
    linhaDeStatus->setSpacing(tema::espaco::xs);
    _iconeDoModo = new QLabel(status);
    linhaDeStatus->addWidget(_iconeDoModo);
    _status = componentes::textoSimples(QString(), tema::Papel::legenda, c.naSuperficieVariante);
    _status->setObjectName(u"editor-status"_s);
    linhaDeStatus->addWidget(_status);
    _problemas = new QToolButton(status);
    _problemas->setObjectName(u"editor-problemas"_s);
    _problemas->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _problemas->setAutoRaise(true);
    _problemas->setVisible(false);
    connect(_problemas, &QToolButton::clicked, this, [this] {
        if (_analisarProblemas) _analisarProblemas();
    });
    linhaDeStatus->addWidget(_problemas);
    _posicao = new LinhaCortadaDoEditor(status);
    _posicao->setFont(tema::atual().fonte(tema::Papel::legenda));
    {
        QPalette paleta = _posicao->palette();
        paleta.setColor(QPalette::WindowText, c.naSuperficieVariante);
        _posicao->setPalette(paleta);
    }
    _posicao->setObjectName(u"editor-status-posicao"_s);
    _posicao->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A narrow editor cuts the line instead of growing for it.
    _posicao->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    linhaDeStatus->addWidget(_posicao, 1);
    coluna->addWidget(status);

    auto* atalhoSalvar = new QShortcut(QKeySequence::Save, this);
    atalhoSalvar->setContext(Qt::WidgetWithChildrenShortcut);
    connect(atalhoSalvar, &QShortcut::activated, this,
            [this] { assincrono::soltar(salvar(), u"[editor] salvar: "_s); });
    auto* atalhoBuscar = new QShortcut(QKeySequence::Find, this);
    atalhoBuscar->setContext(Qt::WidgetWithChildrenShortcut);
    connect(atalhoBuscar, &QShortcut::activated, this, &EditorDeArquivo::alternarBusca);
    _atualizar();
}

EditorDeArquivo::~EditorDeArquivo() {
    *_vivo = false;
    // A question this editor asked goes with it (the edits it was about are kept below): it
    // never stays over the next panel, nor holds the one that asked.
    if (auto* pergunta = qobject_cast<largura::Painel*>(_pergunta.data())) pergunta->fechar();
    // Unsaved edits are never lost with the panel: the next one takes them back.
    if (aberto()) {
        _guardarPosicao();
        rascunhos().insert(_chaveDoRascunho(), Rascunho{_caminho, _linhaDeBase, _codigo->toPlainText(),
                                                        _motivoSemGravar, _marcaDeOrdem, _bytesDeBase});
    }
}

QString EditorDeArquivo::_chaveDoRascunho() const {
    return _conversa + u'|' + projeto_painel::identidade(_projeto);
}

bool EditorDeArquivo::retomar() {
    const auto it = rascunhos().constFind(_chaveDoRascunho());
    if (it == rascunhos().cend() || aberto()) return false;
    const Rascunho r = *it;
    rascunhos().erase(it);
    // Nothing unsaved: the file is read again, as it is now.
    if (r.texto == r.linhaDeBase) {
        assincrono::soltar(abrir(r.caminho), u"[editor] retomar: "_s);
        return true;
    }
    _caminho = r.caminho;
    _linhaDeBase = r.linhaDeBase;
    _motivoSemGravar = r.motivoSemGravar;
    _marcaDeOrdem = r.marcaDeOrdem;
    _bytesDeBase = r.bytesDeBase;
    _caminhoReal = _caminho;
    if (!_projeto.remoto() && !_projeto.naRede()) try {
            _caminhoReal = arquivos_do_projeto::confinar(Zona{}, _caminho, _projeto);
        } catch (const std::exception&) {
            // Gone, or a link out now: the look at the disk below says so.
        }
    {
        const QSignalBlocker calado(_codigo);
        _codigo->setPlainText(r.texto);
    }
    _controlador = std::make_unique<ControladorDeCodigo>(_codigo, QFileInfo(_caminho).fileName(), _avisos);
    _controlador->colorir();
    _montarArquivo();
    _atualizar();
    _restaurarPosicao(_caminho);
    // No editor followed the file meanwhile: its disk is looked at now.
    _vigiar();
    assincrono::soltar(conferirDisco(), u"[editor] disco: "_s);
    Q_EMIT abriu(_caminho);
    return true;
}

bool EditorDeArquivo::alterado() const {
    return aberto() && _codigo->toPlainText() != _linhaDeBase;
}

QString EditorDeArquivo::erroAoSalvar() const {
    return _erro->isVisible() ? _erro->text() : QString();
}

bool EditorDeArquivo::_podeEditar() const {
    return motivoSomenteLeitura().isEmpty();
}

QString EditorDeArquivo::motivoSomenteLeitura() const {
    // The person's own edits do not wait on what the AI may do without asking; only a door the
    // person set to refuse (which refuses the person's writes too) keeps the file as it is.
    if (_permissoes.de(Zona{}, Capacidade::arquivos) == Permissao::negar)
        return idioma::t(
            u"Somente leitura: a permissão Arquivos está em Negar, e nada é gravado nos arquivos."_s);
    if (_linhasQuebradas) return _motivoSemGravar;
    return {};
}

QString EditorDeArquivo::_chave(const QString& caminho) const {
    return editor_de_arquivo::chavePosicao(_conversa, projeto_painel::identidade(_projeto), caminho);
}

QCoro::Task<bool> EditorDeArquivo::podeFechar() {
    if (!alterado()) co_return true;
    QPointer<EditorDeArquivo> eu = this;
    if (!isVisible()) co_return true;
    // Named before the await (see core/base/gcc12.h): the panel it opened is this editor's.
    auto perguntando =
        dialogos_da_conta::confirmar(this, u"alteracoes-nao-salvas"_s, idioma::t(u"Alterações não salvas"_s),
                                     idioma::t(u"Salvar ou descartar antes de fechar o arquivo."_s),
                                     idioma::t(u"Continuar editando"_s), idioma::t(u"Descartar"_s), true);
    _pergunta = largura::painelAberto(this);
    const bool descartar = co_await std::move(perguntando);
    co_return descartar || !eu;
}

QCoro::Task<bool> EditorDeArquivo::abrir(QString caminho) {
    QPointer<EditorDeArquivo> eu = this;
    // The file already open, its edits included: nothing to leave, nothing to read again (the
    // editor follows its disk).
    if (aberto() && QDir::cleanPath(caminho) == _caminho) co_return true;
    if (!co_await podeFechar()) co_return false;
    if (!eu) co_return false;
    _guardarPosicao();
    const Projeto projeto = _projeto;
    QString falha;
    arquivos_do_projeto::TextoLido lido;
    QString real = QDir::cleanPath(caminho);
    try {
        // A file of this computer is read at its real place, and only inside the project and
        // the fence: a link out of them is refused.
        if (!projeto.remoto() && !projeto.naRede())
            real = arquivos_do_projeto::confinar(Zona{}, real, projeto);
        lido = co_await arquivos_do_projeto::lerTexto(Zona{}, real, projeto, false);
    } catch (const ErroDeEstado& e) {
        falha = e.mensagem();
    } catch (const std::exception& e) {
        falha = QString::fromUtf8(e.what());
    }
    if (!eu) co_return false;
    if (!falha.isEmpty()) {
        AvisoNoTopo::avisarNoTopo(this, idioma::t(semExcecao(falha)));
        co_return false;
    }
    // The path shown and remembered is the one the tree gave, not where its links lead.
    _caminho = QDir::cleanPath(caminho);
    _caminhoReal = real;
    const QString mostrado = _tomarTexto(lido);
    _noDisco = NoDisco::igual;
    _erro->setVisible(false);
    _indice = 0;
    {
        const QSignalBlocker calado(_busca);
        _busca->clear();
    }
    _barraDeBusca->setVisible(false);
    _controlador.reset();
    {
        const QSignalBlocker calado(_codigo);
        _codigo->setPlainText(mostrado);
    }
    _marcarPedacos();
    _controlador = std::make_unique<ControladorDeCodigo>(_codigo, QFileInfo(_caminho).fileName(), _avisos);
    _controlador->colorir();
    _montarArquivo();
    _atualizar();
    _restaurarPosicao(_caminho);
    _vigiar();
    Q_EMIT abriu(_caminho);
    co_return true;
}

QString EditorDeArquivo::_tomarTexto(const arquivos_do_projeto::TextoLido& lido) {
    _bytesDeBase = lido.bytes;
    _marcaDeOrdem = lido.marcaDeOrdem;
    _motivoSemGravar = editor_de_arquivo::motivoSemGravar(lido);
    _linhasQuebradas = _motivoSemGravar.isEmpty() && editor_de_arquivo::temLinhaLonga(lido.texto);
    if (!_linhasQuebradas) {
        _linhasDosPedacos.clear();
        _linhaDeBase = lido.texto;
        return lido.texto;
    }
    _motivoSemGravar =
        idioma::t(u"Este arquivo tem linhas de mais de 10.000 caracteres (um arquivo minificado?): "
                  u"elas aparecem quebradas, só para leitura, e nada é gravado daqui. Para editá-lo, "
                  u"use outro editor."_s);
    editor_de_arquivo::TextoEmPedacos pedacos = editor_de_arquivo::emPedacos(lido.texto);
    _linhaDeBase = std::move(pedacos.texto);
    _linhasDosPedacos = std::move(pedacos.linhas);
    return _linhaDeBase;
}

void EditorDeArquivo::_marcarPedacos() {
    _codigo->setLineWrapMode(_linhasQuebradas ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    if (!_linhasQuebradas) return;
    int i = 0;
    for (QTextBlock b = _codigo->document()->begin(); b.isValid(); b = b.next(), ++i)
        b.setUserState(_linhasDosPedacos.value(i, 0));
}

void EditorDeArquivo::_montarArquivo() {
    componentes::tirarDaTela(_caminhoVisivel);
    _caminhoVisivel = new CaminhoNavegavel(
        caminho_navegavel::segmentosDoCaminho(_caminho, projeto::nomeVisivel(_projeto), _projeto.caminho),
        _navegar, 11.5, this);
    _lugarDoCaminho->addWidget(_caminhoVisivel);
    _aviso->setText(_motivoSemGravar);
    _aviso->setVisible(!_motivoSemGravar.isEmpty());
}

QCoro::Task<> EditorDeArquivo::fechar() {
    QPointer<EditorDeArquivo> eu = this;
    if (!co_await podeFechar() || !eu) co_return;
    limpar();
}

void EditorDeArquivo::limpar() {
    if (!aberto()) return;
    _guardarPosicao();
    _controlador.reset();
    _caminho.clear();
    _caminhoReal.clear();
    _linhaDeBase.clear();
    _bytesDeBase.clear();
    _motivoSemGravar.clear();
    _linhasQuebradas = false;
    _linhasDosPedacos.clear();
    _marcarPedacos();
    _noDisco = NoDisco::igual;
    _vigiar();
    _indice = 0;
    {
        const QSignalBlocker calado(_busca);
        _busca->clear();
    }
    _barraDeBusca->setVisible(false);
    _erro->setVisible(false);
    {
        const QSignalBlocker calado(_codigo);
        _codigo->clear();
    }
    Q_EMIT fechou();
}

QCoro::Task<> EditorDeArquivo::salvar() {
    if (!aberto() || _salvando || !alterado()) co_return;
    // The text in the editor is not the whole file (cut, or decoded with replacements):
    // writing it would lose or corrupt what the editor never showed.
    if (!_motivoSemGravar.isEmpty()) {
        _erro->setText(_motivoSemGravar);
        _erro->setVisible(true);
        co_return;
    }
    // Another writer changed the file meanwhile: the person chooses, nothing is overwritten.
    if (_noDisco != NoDisco::igual) {
        co_await resolverConflito();
        co_return;
    }
    co_await _gravar(_bytesDeBase);
}

QCoro::Task<> EditorDeArquivo::compararAlteracoes() {
    if (!aberto() || !isVisible()) co_return;
    const DiffProfissional diff = DiffProfissional::criar(_linhaDeBase, _codigo->toPlainText());
    auto construir = [diff](largura::Painel& painel) -> QWidget* {
        const tema::Cores& c = tema::atual().cores();
        QPointer<largura::Painel> p(&painel);
        auto* caixa = new QWidget;
        caixa->setObjectName(u"comparacao-do-editor"_s);
        auto* coluna = new QVBoxLayout(caixa);
        coluna->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::m, tema::espaco::m);
        auto* topo = new QHBoxLayout;
        topo->addWidget(componentes::iconeFixo(u"commit"_s, c.primaria, 20));
        auto* titulos = new QVBoxLayout;
        titulos->addWidget(componentes::textoSimples(idioma::t(u"Alterações não salvas"_s),
                                                     tema::Papel::tituloDeLista, c.naSuperficie, true));
        auto* contagem =
            componentes::textoSimples(u"+%1  \u2212%2"_s.arg(diff.adicionadas).arg(diff.removidas),
                                      tema::Papel::legenda, c.naSuperficieVariante);
        contagem->setObjectName(u"contagem-da-comparacao"_s);
        titulos->addWidget(contagem);
        topo->addLayout(titulos, 1);
        auto* fechar = componentes::botaoDeIcone(u"fechar"_s, idioma::t(u"Fechar"_s));
        QObject::connect(fechar, &QToolButton::clicked, caixa, [p] {
            if (p) p->fechar(QVariant());
        });
        topo->addWidget(fechar);
        coluna->addLayout(topo);
        if (diff.hunks.isEmpty()) {
            auto* nada = componentes::textoSimples(idioma::t(u"Nenhuma alteração."_s), tema::Papel::corpo,
                                                   c.naSuperficieVariante);
            nada->setAlignment(Qt::AlignCenter);
            coluna->addWidget(nada, 1);
            return caixa;
        }
        auto* linhas = new QListWidget;
        linhas->setObjectName(u"linhas-da-comparacao"_s);
        linhas->setFont(tema::atual().fonte(tema::Papel::monoespacado));
        linhas->setFrameShape(QFrame::NoFrame);
        const QColor verde(0xFF1F9D55);
        for (const HunkDoDiff& h : diff.hunks)
            for (const LinhaDoDiff& l : h.linhas) {
                // The file's lines are outside text: plain list rows.
                auto* item = new QListWidgetItem(editor_de_arquivo::linhaDaComparacao(l), linhas);
                const bool mais =
                    l.tipo == TipoLinhaDoDiff::adicionada || l.tipo == TipoLinhaDoDiff::movidaPara;
                const bool menos = l.tipo == TipoLinhaDoDiff::removida || l.tipo == TipoLinhaDoDiff::movidaDe;
                if (mais) {
                    item->setForeground(verde);
                    item->setBackground(componentes::comAlfa(verde, 0.08));
                } else if (menos) {
                    item->setForeground(c.erro);
                    item->setBackground(componentes::comAlfa(c.erro, 0.08));
                } else {
                    item->setForeground(c.naSuperficieVariante);
                }
            }
        coluna->addWidget(linhas, 1);
        return caixa;
    };
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = 720;
    opcoes.altura = std::min(640, int(window()->height() * 0.78));
    co_await largura::abrirPainel(this, std::move(construir), opcoes);
}

void EditorDeArquivo::alternarBusca() {
    _barraDeBusca->setVisible(!_barraDeBusca->isVisible());
    if (_barraDeBusca->isVisible()) _busca->setFocus();
    _atualizar();
}

void EditorDeArquivo::buscar(int direcao) {
    if (!aberto()) return;
    const QString termo = _busca->text().trimmed();
    const QString texto = _codigo->toPlainText();
    const QList<qsizetype> achados = observacao_ide::ocorrenciasNoTexto(texto, _busca->text());
    if (achados.isEmpty()) {
        _indice = 0;
        _atualizar();
        return;
    }
    _indice = editor_de_arquivo::proximoIndice(_indice, direcao, int(achados.size()));
    const qsizetype inicio = achados.at(_indice);
    irParaPosicao(editor_de_arquivo::linhaDoDeslocamento(texto, inicio), 1);
    QTextCursor cursor = _codigo->textCursor();
    cursor.setPosition(int(inicio));
    cursor.setPosition(int(inicio + termo.size()), QTextCursor::KeepAnchor);
    _codigo->setTextCursor(cursor);
    _atualizar();
}

void EditorDeArquivo::irParaPosicao(int linha, int coluna) {
    if (!aberto()) return;
    const QString texto = _codigo->toPlainText();
    const qsizetype deslocamento = editor_de_arquivo::deslocamentoDaPosicao(texto, linha, coluna);
    QTextCursor cursor = _codigo->textCursor();
    cursor.setPosition(int(deslocamento));
    _codigo->setTextCursor(cursor);
    // The text does not wrap, so the vertical scroll counts lines as the layout measured
    // them: two lines stay in view above the target, whatever the font's height.
    QScrollBar* barra = _codigo->verticalScrollBar();
    const int alvo = std::clamp(cursor.blockNumber() - 2, 0, barra->maximum());
    auto* animacao = new QPropertyAnimation(barra, "value", barra);
    animacao->setDuration(220);
    animacao->setEasingCurve(QEasingCurve::OutCubic);
    animacao->setStartValue(barra->value());
    animacao->setEndValue(alvo);
    animacao->start(QAbstractAnimation::DeleteWhenStopped);
}

void EditorDeArquivo::irParaSimbolo(int linha, const QString& nome) {
    if (!aberto()) return;
    const QString texto = _codigo->toPlainText();
    const qsizetype inicio = editor_de_arquivo::deslocamentoDaPosicao(texto, linha, 1);
    const qsizetype achado = nome.isEmpty() ? -1 : texto.indexOf(nome, inicio);
    if (achado < 0) {
        irParaPosicao(linha, 1);
        return;
    }
    const int linhaDoNome = editor_de_arquivo::linhaDoDeslocamento(texto, achado);
    irParaPosicao(linhaDoNome,
                  int(achado - editor_de_arquivo::deslocamentoDaPosicao(texto, linhaDoNome, 1)) + 1);
}

void EditorDeArquivo::_guardarPosicao() {
    if (!aberto()) return;
    const QString chave = _chave(_caminho);
    posicoesVerticais().insert(chave, _codigo->verticalScrollBar()->value());
    posicoesHorizontais().insert(chave, _codigo->horizontalScrollBar()->value());
}

void EditorDeArquivo::_restaurarPosicao(const QString& caminho) {
    const QString chave = _chave(caminho);
    QPointer<EditorDeArquivo> eu = this;
    // After the layout has measured the text, so the scroll ranges are known.
    QTimer::singleShot(0, this, [eu, chave, caminho] {
        if (!eu || eu->_caminho != caminho) return;
        QScrollBar* v = eu->_codigo->verticalScrollBar();
        QScrollBar* h = eu->_codigo->horizontalScrollBar();
        v->setValue(std::clamp(posicoesVerticais().value(chave, 0), 0, v->maximum()));
        h->setValue(std::clamp(posicoesHorizontais().value(chave, 0), 0, h->maximum()));
    });
}

void EditorDeArquivo::_atualizar() {
    const bool editavel = _podeEditar();
    _codigo->setReadOnly(!editavel || !aberto());
    // The door's lock has its bar and switch; long lines say why in the file's own notice.
    _motivoDaTrava->setText(motivoSomenteLeitura());
    _travado->setVisible(aberto() && !editavel && !_linhasQuebradas);
    _barraCompacta->definir({aberto() ? QFileInfo(_caminho).fileName() : QString(), aberto() && alterado(),
                             _salvando, aberto() && editavel});
    _comparar->setEnabled(alterado());
    _naoSalvo->setVisible(aberto() && alterado());
    const tema::Cores& c = tema::atual().cores();
    _iconeDoModo->setPixmap(
        recursos::iconeDaInterface(editavel ? u"editar"_s : u"cadeado"_s, c.naSuperficieVariante)
            .pixmap(14, 14));
    _status->setText(idioma::t(editavel ? u"Editor"_s : u"Somente leitura"_s));
    _abrirEm->setVisible(aberto() && _abrirEmIde != nullptr);
    const bool buscando = _barraDeBusca->isVisible();
    _botaoBuscar->setIcon(
        recursos::iconeDaInterface(buscando ? u"fechar"_s : u"buscar"_s, c.naSuperficieVariante));
    _botaoBuscar->setToolTip(idioma::t(buscando ? u"Fechar busca"_s : u"Buscar no arquivo"_s));
    if (!aberto()) {
        _posicao->clear();
        _contador->setText(u"0/0"_s);
        _anterior->setEnabled(false);
        _proxima->setEnabled(false);
        _posicionarContador();
        return;
    }
    const QString texto = _codigo->toPlainText();
    const int total = int(observacao_ide::ocorrenciasNoTexto(texto, _busca->text()).size());
    _contador->setText(total == 0 ? u"0/0"_s
                                  : QString::number(std::clamp(_indice, 0, total - 1) + 1) + u'/' +
                                        QString::number(total));
    _anterior->setEnabled(total > 0);
    _proxima->setEnabled(total > 0);
    _posicionarContador();
    _posicao->setText(
        editor_de_arquivo::textoDaPosicao(texto, _codigo->textCursor().position(), _projeto.remoto()));
    if (_minimapa->isVisible()) static_cast<MinimapaDoEditorDeArquivo*>(_minimapa)->definirTexto(texto);
    Q_EMIT mudou();
}

void EditorDeArquivo::definirAbrirEmIde(std::function<void(QWidget*)> abrir) {
    _abrirEmIde = std::move(abrir);
    _atualizar();
}

bool EditorDeArquivo::minimapaVisivel() const {
    return _minimapa && !_minimapa->isHidden();
}

void EditorDeArquivo::alternarMinimapa() {
    _minimapa->setVisible(_minimapa->isHidden());
    const tema::Cores& c = tema::atual().cores();
    _botaoDoMinimapa->setIcon(
        recursos::iconeDaInterface(u"lateral"_s, minimapaVisivel() ? c.primaria : c.naSuperficieVariante));
    if (minimapaVisivel()) {
        static_cast<MinimapaDoEditorDeArquivo*>(_minimapa)->definirTexto(_codigo->toPlainText());
        _posicionarMinimapa();
        _minimapa->raise();
    }
}

void EditorDeArquivo::_posicionarMinimapa() {
    // 8 px from the code's top, 9 from its right edge, 18 from its bottom.
    // Measured on the text's own area, so the scroll bars stay clear.
    const QRect area = _codigo->viewport()->geometry();
    _minimapa->setGeometry(area.right() - 9 - editor_de_arquivo::kLarguraDoMinimapa + 1, area.top() + 8,
                           editor_de_arquivo::kLarguraDoMinimapa, std::max(0, area.height() - 8 - 18));
}

void EditorDeArquivo::_posicionarContador() {
    _contador->adjustSize();
    const QRect dentro = _busca->rect();
    const int folga = tema::espaco::m;
    _contador->move(dentro.right() - folga - _contador->width() + 1,
                    (dentro.height() - _contador->height()) / 2);
    _busca->setTextMargins(0, 0, _contador->width() + folga, 0);
}

bool EditorDeArquivo::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == _codigo && evento->type() == QEvent::Resize && _minimapa) _posicionarMinimapa();
    if (objeto == _busca && evento->type() == QEvent::Resize && _contador) _posicionarContador();
    return QWidget::eventFilter(objeto, evento);
}

void EditorDeArquivo::definirAnalisarProblemas(std::function<void()> analisar) {
    _analisarProblemas = std::move(analisar);
    _problemas->setVisible(_analisarProblemas != nullptr);
    mostrarProblemas(0, false);
}

void EditorDeArquivo::mostrarProblemas(qsizetype total, bool analisando) {
    const tema::Cores& c = tema::atual().cores();
    _problemas->setEnabled(!analisando);
    _problemas->setIcon(analisando   ? recursos::iconeDaInterface(u"ampulheta"_s, c.naSuperficieVariante)
                        : total == 0 ? recursos::iconeDaInterface(u"check"_s, QColor(0xFF1F9D55))
                                     : recursos::iconeDaInterface(u"erro"_s, c.erro));
    _problemas->setText(idioma::t(u"Problemas %1"_s).arg(total));
}

void EditorDeArquivo::definirTestar(std::function<void(DestinoPrevia, QWidget*)> testar) {
    _testar = std::move(testar);
}
