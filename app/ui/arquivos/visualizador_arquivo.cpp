/*
 * Loads one file at a time from a shared set of tabs and draws it as numbered code, a table, a
 * picture or a message. A change in the set reaches the panel through a signal; if the active
 * descriptor differs from the shown one, the header is rebuilt and a coroutine loads the file,
 * parsing documents on a worker thread. Loads are numbered, so a result that arrives after a newer
 * load began is dropped. Long code is rendered in steps, and one flag tells the program's own
 * scrolling from the person's. The first half holds the pure text and path rules, which need no
 * widget.
 */
#include "ui/arquivos/visualizador_arquivo.h"

#include "core/base/assincrono.h"
#include "core/documentos/documentos.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/texto/idioma.h"
#include "ui/arquivos/visualizador_de_imagens.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/caminho_navegavel.h"
#include "ui/base/componentes.h"
#include "ui/base/icones_arquivo.h"
#include "ui/base/tema.h"

#include <QClipboard>
#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace visualizador_arquivo {

int linhasParaALinha(int renderizadas, int linha) {
    if (linha <= 0 || renderizadas >= linha) return renderizadas;
    return int(std::ceil(double(linha + 40) / kLinhasPorPasso)) * kLinhasPorPasso;
}

int linhaNoTopo(int linha) {
    return std::clamp(linha - 3, 0, 1'000'000);
}

// The same target in pixels. The inner max keeps the upper bound from falling below 0, since
// std::clamp is undefined when its bounds are reversed; a negative `maximo` therefore yields 0.
double deslocamentoDaLinha(int linha, double maximo) {
    return std::clamp(linhaNoTopo(linha) * kAlturaDaLinha, 0.0, std::max(0.0, maximo));
}

QString textoDaFalha(QString texto) {
    for (const QString& prefixo : {u"FormatException: "_s, u"FileSystemException: "_s}) {
        // The prefix is looked for anywhere, not just at the start, and its first occurrence is
        // cut out; the text around it stays.
        const qsizetype i = texto.indexOf(prefixo);
        if (i >= 0) texto.remove(i, prefixo.size());
    }
    return texto;
}

bool ehPlanilha(const QString& extensao) {
    static const QSet<QString> planilhas{u"xlsx"_s, u"xls"_s, u"csv"_s, u"tsv"_s};
    return planilhas.contains(extensao.toLower());
}

namespace {
// A comma-separated text's records: commas and line breaks inside double quotes belong to
// the cell, and "" inside quotes is one quote.
QList<QStringList> registrosCsv(const QString& texto) {
    QList<QStringList> registros;
    QStringList atual;
    QString celula;
    // True while the scan is between quotes. It is what makes a comma or a line break part of the
    // cell instead of its end, so a quote that is never closed pulls the rest of the text into one
    // cell.
    bool aspas = false;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar ch = texto.at(i);
        if (aspas) {
            if (ch == u'"') {
                // Looks one character ahead to tell an escaped quote from a closing one. In
                // "b,""c""" the outer quotes disappear, each inner pair leaves one quote, and the
                // cell is b,"c" with its comma kept.
                if (i + 1 < texto.size() && texto.at(i + 1) == u'"') {
                    celula += u'"';
                    ++i;
                } else {
                    aspas = false;
                }
            } else {
                celula += ch;
            }
        } else if (ch == u'"') {
            aspas = true;
        } else if (ch == u',') {
            atual << celula;
            celula.clear();
        } else if (ch == u'\n') {
            // Lines may end in CR LF: the LF ends the record here, and the CR has already been
            // added to the cell, so it is taken off.
            if (celula.endsWith(u'\r')) celula.chop(1);
            atual << celula;
            registros << atual;
            atual.clear();
            celula.clear();
        } else {
            celula += ch;
        }
    }
    // The last record has no line break to close it, so it is added after the loop. Text that ends
    // in a line break, or is empty, thus yields a final record of one empty cell, which
    // linhasDaPlanilha drops.
    if (celula.endsWith(u'\r')) celula.chop(1);
    atual << celula;
    registros << atual;
    return registros;
}
} // namespace

// Turns text into table rows of equal length. Comma-separated text goes through the quote-aware
// scan; other text is cut line by line, with no quoting.
QList<QStringList> linhasDaPlanilha(const QString& texto, bool separadoPorVirgulas) {
    QList<QStringList> linhas;
    // A bar takes the blanks around it along, while a tab stands alone: "a | b", a tab and "c"
    // give the cells a, b and c.
    static const QRegularExpression separador(u"\\s*\\|\\s*|\\t"_s);
    if (separadoPorVirgulas) {
        for (const QStringList& r : registrosCsv(texto)) {
            // Only a record of a single blank cell counts as an empty line. A line such as ",,"
            // has three cells and stays as an empty row.
            if (r.size() == 1 && r.first().trimmed().isEmpty()) continue;
            linhas << r;
        }
    } else {
        for (const QString& linha : texto.split(u'\n')) {
            // Blank lines and lines starting with "## " make no row.
            if (linha.trimmed().isEmpty() || linha.startsWith(u"## "_s)) continue;
            QString l = linha;
            if (l.endsWith(u'\r')) l.chop(1);
            linhas << l.split(separador);
        }
    }
    // Short rows are padded with empty cells up to the longest one. _mostrarPlanilha depends on
    // this: it takes the column count from the first row alone.
    qsizetype colunas = 0;
    for (const QStringList& l : std::as_const(linhas))
        colunas = std::max(colunas, l.size());
    for (QStringList& l : linhas)
        while (l.size() < colunas)
            l << QString();
    return linhas;
}

// Joins the pieces with a middle dot, for example "CPP · 120 linhas · UTF-8 · Linha 7" in
// Portuguese. Without an extension the first piece is left out, and without a target line the last
// one.
QString resumoDoCodigo(const QString& extensao, int total, int linha) {
    QString r = (extensao.isEmpty() ? QString() : extensao.toUpper() + u" · "_s) + QString::number(total) +
                u' ' + idioma::t(u"Linhas"_s).toLower() + u" · UTF-8"_s;
    if (linha > 0) r += u" · "_s + idioma::t(u"Linha"_s) + u' ' + QString::number(linha);
    return r;
}

QString avisoDeCorte(int desenhadas, int total) {
    return idioma::t(u"Arquivo grande: mostrando as primeiras"_s) + u' ' + QString::number(desenhadas) +
           u'/' + QString::number(total) + u' ' + idioma::t(u"Linhas"_s).toLower() + u'.';
}

namespace {

// A source that is a file of this computer: a path or a "file" address without a host.
QString caminhoLocalDe(const QString& caminho) {
    // An empty result means "not a local file" and sends carregar to the fetch. That covers data,
    // http and https sources, a file address that names a host, and a blank source; anything else
    // is taken as a path.
    const QString c = caminho.trimmed();
    if (c.startsWith(u"file:"_s, Qt::CaseInsensitive)) {
        const QUrl url(c);
        return url.host().isEmpty() ? url.toLocalFile() : QString();
    }
    if (c.startsWith(u"data:"_s, Qt::CaseInsensitive) || c.startsWith(u"http:"_s, Qt::CaseInsensitive) ||
        c.startsWith(u"https:"_s, Qt::CaseInsensitive))
        return {};
    return c;
}

// The text of a document file, on a worker: opened without waiting for a writer, refused
// unless it is a regular file, read up to the documents' ceiling, then parsed as untrusted
// bytes (the parser's own ceilings hold).
Documentos::Leitura lerDocumento(const QString& caminho, const QString& nome) {
    const QByteArray nativo = QFile::encodeName(caminho);
    // O_NONBLOCK keeps the open from hanging on a named pipe, and O_CLOEXEC keeps the descriptor
    // out of programs started meanwhile. From here on, each way out of the function has to close
    // it.
    const int fd = ::open(nativo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {{}, errno == ENOENT ? u"Arquivo não encontrado"_s : u"Não consegui ler o arquivo"_s};
    struct stat st{};
    // The check uses the open descriptor, not the path, so it holds for the very file that is read
    // even if the path is replaced in between.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {{}, u"Não é um arquivo comum"_s};
    }
    // Refuses an oversized file before reading a byte. The read below carries the same ceiling
    // because the file can still grow after this check.
    if (st.st_size > Documentos::tetoDeTamanho) {
        ::close(fd);
        return {{}, u"Arquivo grande demais para o visualizador"_s};
    }
    QByteArray bytes;
    try {
        bytes = nucleo::lerDescritor(fd, Documentos::tetoDeTamanho, caminho);
    } catch (const nucleo::LeituraExcedida&) {
        ::close(fd);
        return {{}, u"Arquivo grande demais para o visualizador"_s};
    } catch (const std::exception&) {
        ::close(fd);
        return {{}, u"Não consegui ler o arquivo"_s};
    }
    ::close(fd);
    // Parsing works on the bytes in memory, after the descriptor is closed; the name goes along
    // with them.
    return Documentos::lerBytes(bytes, nome);
}

// Compares exactly, without the lowercasing that ehPlanilha does, so the extension has to arrive
// in lowercase.
bool ehImagem(const QString& extensao) {
    static const QStringList imagens{u"jpg"_s, u"jpeg"_s, u"png"_s, u"webp"_s, u"gif"_s};
    return imagens.contains(extensao);
}

} // namespace

// Resolves a descriptor to a file, a text or both, and throws std::runtime_error with a translated
// sentence on failure. The descriptor is taken by value because the coroutine uses it again after
// being suspended. A result without text is how an image is told to the panel.
QCoro::Task<Carregado> carregar(ArquivoVisualizavel arquivo) {
    // Null and empty differ here: an empty, non-null string is content, and shows as an empty file
    // instead of being read from the source.
    const bool temConteudo = !arquivo.conteudo.isNull();
    if (temConteudo && arquivo.caminhoLocal.trimmed().isEmpty())
        co_return Carregado{std::nullopt, arquivo.conteudo};
    QString local = caminhoLocalDe(arquivo.caminhoLocal);
    if (local.isEmpty()) {
        // A "data:" or web source: fetched into a temporary file under the fetch's own caps.
        const QString mime =
            arquivo.tipoDeMidia.isEmpty() ? Documentos::mimeDe(arquivo.nome) : arquivo.tipoDeMidia;
        // Whatever the fetch throws is replaced by one general sentence, so its technical wording
        // does not reach the panel.
        try {
            local = co_await visualizador_de_imagens::arquivoDaFonte(arquivo.caminhoLocal.trimmed(), mime,
                                                                     arquivo.nome);
        } catch (const std::exception&) {
            throw std::runtime_error(idioma::t(u"Não consegui ler o arquivo"_s).toStdString());
        }
    } else {
        // These checks run even when the descriptor brings its own content, so content tied to a
        // local path that no longer exists is an error and is not shown.
        const QFileInfo info(local);
        if (!info.exists()) throw std::runtime_error(idioma::t(u"Arquivo não encontrado"_s).toStdString());
        if (!info.isFile()) throw std::runtime_error(idioma::t(u"Não é um arquivo comum"_s).toStdString());
    }
    Carregado r{local, std::nullopt};
    // Content in the descriptor wins over what the file holds. The path is still returned, because
    // download and export prefer a real file.
    if (temConteudo) {
        r.texto = arquivo.conteudo;
        co_return r;
    }
    // An image is not read as a document: the panel decodes it straight from the path.
    if (ehImagem(Documentos::extensaoDe(arquivo.nome))) co_return r;
    const QString nome = arquivo.nome;
    // The worker gets its own copies of the strings, so it does not depend on this coroutine while
    // it runs on another thread.
    auto ler = [local, nome] { return lerDocumento(local, nome); };
    const Documentos::Leitura leitura = co_await QtConcurrent::run(ler);
    if (!leitura.ok()) {
        // The reader's reasons are short Portuguese phrases of this program: translated.
        const QString motivo = leitura.motivo.value_or(QString()).trimmed();
        // The message travels as UTF-8 inside the exception, and _carregar turns it back with
        // fromUtf8. An empty reason falls back to the general sentence so the panel has something
        // to show.
        throw std::runtime_error(
            idioma::t(motivo.isEmpty() ? u"Não consegui ler o arquivo"_s : motivo).toStdString());
    }
    r.texto = leitura.texto;
    co_return r;
}

} // namespace visualizador_arquivo

// ---- The code view

namespace {

// The strip of line numbers beside the text. It hands its painting back to the editor because the
// block geometry it needs is protected in QPlainTextEdit. Being the editor's child, it cannot
// outlive the pointer it holds.
class MargemDoCodigo : public QWidget {
public:
    explicit MargemDoCodigo(CodigoVisual* codigo) : QWidget(codigo), _codigo(codigo) {
        setObjectName(u"numeros-das-linhas"_s);
    }
    QSize sizeHint() const override { return {_codigo->larguraDaMargem(), 0}; }

protected:
    void paintEvent(QPaintEvent* evento) override { _codigo->pintarMargem(evento); }

private:
    CodigoVisual* _codigo;
};

} // namespace

CodigoVisual::CodigoVisual(QWidget* pai) : QPlainTextEdit(pai) {
    setObjectName(u"codigo-do-arquivo"_s);
    setReadOnly(true);
    // Without wrapping, one line of the file is one row, and the vertical scroll bar counts rows.
    // Setting it to a line index, as _irParaLinha does, relies on that.
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setFrameShape(QFrame::NoFrame);
    // Comes after setReadOnly, which sets interaction flags of its own; in the other order
    // selection by keyboard would be lost.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFont(tema::atual().fonte(tema::Papel::monoespacado));
    const tema::Cores& c = tema::atual().cores();
    setStyleSheet(
        u"QPlainTextEdit#codigo-do-arquivo { background: %1; color: %2; padding: 0; margin: 0; border: none; "
        u"border-radius: 0; }"_s.arg(tema::css(c.superficie), tema::css(c.naSuperficie)));
    _margem = new MargemDoCodigo(this);
    // The strip grows with the digits of the last number, for example from 999 to 1000 lines, so
    // the room reserved for it follows the block count.
    connect(this, &QPlainTextEdit::blockCountChanged, this,
            [this] { setViewportMargins(larguraDaMargem(), 0, 0, 0); });
    // Keeps the strip in step with the text: a vertical scroll moves its pixels by the same
    // amount, and any other update repaints the same band of rows.
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& area, int dy) {
        if (dy)
            _margem->scroll(0, dy);
        else
            _margem->update(0, area.y(), _margem->width(), area.height());
    });
    // Scrolled to the end of what is rendered: the next lines are rendered.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int valor) {
        // Ignores moves made by the program, positions short of the end, and text already rendered
        // in full. Without the first test, replacing the text below would call this handler again.
        if (_movendo || valor < verticalScrollBar()->maximum() || _renderizadas >= _linhas.size()) return;
        // Rendering replaces the whole text and sends the bar back to the top, so the position is
        // kept and restored. The person stays on the same line, with new lines below it.
        const int topo = valor;
        _renderizar(_renderizadas + visualizador_arquivo::kLinhasPorPasso);
        _movendo = true;
        verticalScrollBar()->setValue(topo);
        _movendo = false;
    });
    setViewportMargins(larguraDaMargem(), 0, 0, 0);
}

int CodigoVisual::larguraDaMargem() const {
    // Counts the digits of the rendered lines, not of the whole file, and reserves at least three:
    // 7 lines take three digits, 12000 take five. The floor keeps the text from shifting in small
    // files.
    const int digitos = std::max(3, int(QString::number(std::max(1, blockCount())).size()));
    return tema::espaco::m + fontMetrics().horizontalAdvance(u'9') * digitos;
}

void CodigoVisual::pintarMargem(QPaintEvent* evento) {
    const tema::Cores& c = tema::atual().cores();
    QPainter p(_margem);
    p.fillRect(evento->rect(), c.containerMaisBaixo);
    p.setPen(c.naSuperficieVariante);
    p.setFont(font());
    // Starts at the first block on screen, not at the top of the document, so the cost depends on
    // the visible rows and not on the size of the file.
    QTextBlock bloco = firstVisibleBlock();
    int numero = bloco.blockNumber();
    int topo = qRound(blockBoundingGeometry(bloco).translated(contentOffset()).top());
    int base = topo + qRound(blockBoundingRect(bloco).height());
    while (bloco.isValid() && topo <= evento->rect().bottom()) {
        // Skips rows above the band being repainted. Block numbers start at 0 and the numbers
        // shown at 1.
        if (bloco.isVisible() && base >= evento->rect().top())
            p.drawText(0, topo, _margem->width() - tema::espaco::p, fontMetrics().height(), Qt::AlignRight,
                       QString::number(numero + 1));
        bloco = bloco.next();
        // The bottom of one row is the top of the next, so the full geometry is asked for just
        // once, before the loop.
        topo = base;
        base = topo + qRound(blockBoundingRect(bloco).height());
        ++numero;
    }
}

void CodigoVisual::resizeEvent(QResizeEvent* evento) {
    QPlainTextEdit::resizeEvent(evento);
    // No layout manages the strip, so it is placed by hand, after the base class has handled the
    // new size. A change of the viewport margins resizes the viewport and also arrives here, which
    // is how the strip gets its new width.
    const QRect r = contentsRect();
    _margem->setGeometry(QRect(r.left(), r.top(), larguraDaMargem(), r.height()));
}

// Takes a new text and a 1-based target line, with 0 for none, renders enough to contain the
// target and scrolls to it.
void CodigoVisual::mostrar(const QString& texto, int linha) {
    QString limpo = texto;
    limpo.replace(u"\r\n"_s, u"\n"_s);
    _linhas = limpo.split(u'\n');
    // A final line break ends the last line and does not start another: "a", "b" and a closing
    // break make two lines. Empty text keeps its single empty line.
    if (_linhas.size() > 1 && _linhas.last().isEmpty()) _linhas.removeLast();
    _linha = linha;
    // Has to be zeroed before rendering. With the old count, a new text that is not longer would
    // look already rendered and the previous one would stay on screen.
    _renderizadas = 0;
    _renderizar(visualizador_arquivo::linhasParaALinha(visualizador_arquivo::kLinhasPorPasso, linha));
    // After the layout has its size, so the scroll bar knows its range.
    QPointer<CodigoVisual> eu = this;
    QTimer::singleShot(0, this, [eu] {
        if (eu) eu->_irParaLinha();
    });
    _irParaLinha();
}

// The button's way to the next step. It is also the way when the rendered lines all fit on screen,
// since the bar then has nowhere to move and the scroll handler does not run.
void CodigoVisual::mostrarMais() {
    const int topo = verticalScrollBar()->value();
    _renderizar(_renderizadas + visualizador_arquivo::kLinhasPorPasso);
    _movendo = true;
    verticalScrollBar()->setValue(topo);
    _movendo = false;
}

void CodigoVisual::_renderizar(int linhas) {
    const int quantas = std::min(linhas, int(_linhas.size()));
    // Stops when there is nothing new to add. The first rendering of a text, with the count still
    // at 0, is let through.
    if (quantas <= _renderizadas && _renderizadas != 0) return;
    _renderizadas = quantas;
    // The lines come from outside: plain text, never markup.
    _movendo = true;
    // The flag covers the scroll that replacing the text causes. It is false again on return, so a
    // caller that restores a position has to raise it once more around its own setValue.
    setPlainText(_linhas.mid(0, quantas).join(u'\n'));
    _movendo = false;
    setViewportMargins(larguraDaMargem(), 0, 0, 0);
    Q_EMIT renderizou();
}

void CodigoVisual::_irParaLinha() {
    // Moved by the viewer, not by the person: renders nothing more.
    _movendo = true;
    // Lowers the flag on both ways out, including the early return for no target line.
    const auto fim = qScopeGuard([this] { _movendo = false; });
    if (_linha <= 0) {
        verticalScrollBar()->setValue(0);
        return;
    }
    verticalScrollBar()->setValue(
        std::min(visualizador_arquivo::linhaNoTopo(_linha), verticalScrollBar()->maximum()));
}

// Counts from 0, while the target line given to mostrar counts from 1.
int CodigoVisual::primeiraLinhaVisivel() const {
    return firstVisibleBlock().blockNumber();
}

// ---- The viewer panel

VisualizadorArquivo::VisualizadorArquivo(QString chave, QWidget* pai, VisualizadoresDeArquivo& abas)
    : QWidget(pai), _chave(std::move(chave)), _visualizadores(abas) {
    // The key picks this panel's set of tabs in the shared object, which is held by reference and
    // has to outlive the panel.
    setObjectName(u"visualizador-de-arquivo"_s);
    const tema::Cores& c = tema::atual().cores();
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    _abas = new QTabBar(this);
    _abas->setObjectName(u"abas-de-arquivos"_s);
    _abas->setTabsClosable(true);
    _abas->setExpanding(false);
    _abas->setElideMode(Qt::ElideMiddle);
    _abas->setUsesScrollButtons(true);
    _abas->setDocumentMode(true);
    coluna->addWidget(_abas);
    _cabecalho = new QWidget(this);
    _cabecalho->setObjectName(u"visualizador-cabecalho"_s);
    new QHBoxLayout(_cabecalho);
    coluna->addWidget(_cabecalho);
    coluna->addWidget(componentes::divisor(this));
    // Holds four pages: message, code, table and picture. Loading, failure and "nothing open"
    // share the message page.
    _corpo = new QStackedWidget(this);
    _aviso = componentes::textoSimples(QString(), tema::Papel::corpo, c.naSuperficieVariante);
    _aviso->setObjectName(u"aviso-do-visualizador"_s);
    _aviso->setAlignment(Qt::AlignCenter);
    _aviso->setWordWrap(true);
    _aviso->setTextFormat(Qt::PlainText);
    _aviso->setContentsMargins(tema::espaco::g, tema::espaco::g, tema::espaco::g, tema::espaco::g);
    _corpo->addWidget(_aviso);
    _areaDoCodigo = new QWidget;
    auto* colunaDoCodigo = new QVBoxLayout(_areaDoCodigo);
    colunaDoCodigo->setContentsMargins(0, 0, 0, 0);
    colunaDoCodigo->setSpacing(0);
    _resumoDoCodigo = componentes::textoSimples(QString(), tema::Papel::legenda, c.naSuperficieVariante);
    _resumoDoCodigo->setObjectName(u"visualizador-resumo-do-codigo"_s);
    _resumoDoCodigo->setFixedHeight(34);
    _resumoDoCodigo->setContentsMargins(tema::espaco::m, 0, tema::espaco::m, 0);
    colunaDoCodigo->addWidget(_resumoDoCodigo);
    _codigo = new CodigoVisual;
    colunaDoCodigo->addWidget(_codigo, 1);
    _barraDeCorte = new QWidget;
    _barraDeCorte->setObjectName(u"visualizador-mais-linhas"_s);
    auto* corte = new QHBoxLayout(_barraDeCorte);
    corte->setContentsMargins(tema::espaco::m, 4, tema::espaco::m, 4);
    _textoDoCorte = componentes::textoSimples(QString(), tema::Papel::legenda, c.naSuperficieVariante);
    _textoDoCorte->setObjectName(u"texto-do-corte"_s);
    corte->addWidget(_textoDoCorte, 1);
    auto* mais = componentes::botao(idioma::t(u"Mostrar mais linhas"_s));
    mais->setObjectName(u"mostrar-mais-linhas"_s);
    corte->addWidget(mais);
    // The button renders a step, the code view signals it, and _atualizarCorte refreshes the bar
    // with the new counts. Scrolling to the end takes the same path from the signal on.
    connect(mais, &QPushButton::clicked, _codigo, &CodigoVisual::mostrarMais);
    connect(_codigo, &CodigoVisual::renderizou, this, &VisualizadorArquivo::_atualizarCorte);
    _barraDeCorte->setVisible(false);
    colunaDoCodigo->addWidget(_barraDeCorte);
    _corpo->addWidget(_areaDoCodigo);
    _areaDaPlanilha = new QWidget;
    auto* colunaDaPlanilha = new QVBoxLayout(_areaDaPlanilha);
    colunaDaPlanilha->setContentsMargins(0, 0, 0, 0);
    _planilha = new QTableWidget;
    _planilha->setObjectName(u"visualizador-planilha"_s);
    _planilha->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _planilha->horizontalHeader()->setVisible(false);
    _planilha->verticalHeader()->setVisible(false);
    _planilha->setWordWrap(false);
    colunaDaPlanilha->addWidget(_planilha, 1);
    _planilhaVazia =
        componentes::textoSimples(idioma::t(u"Planilha vazia"_s), tema::Papel::corpo, c.naSuperficieVariante);
    _planilhaVazia->setObjectName(u"planilha-vazia"_s);
    _planilhaVazia->setAlignment(Qt::AlignCenter);
    colunaDaPlanilha->addWidget(_planilhaVazia, 1);
    _corpo->addWidget(_areaDaPlanilha);
    _rolagemDaImagem = new QScrollArea;
    _rolagemDaImagem->setFrameShape(QFrame::NoFrame);
    _rolagemDaImagem->setWidgetResizable(true);
    _imagem = new QLabel;
    _imagem->setObjectName(u"imagem-do-arquivo"_s);
    _imagem->setAlignment(Qt::AlignCenter);
    _rolagemDaImagem->setWidget(_imagem);
    _corpo->addWidget(_rolagemDaImagem);
    coluna->addWidget(_corpo, 1);

    // Adding, removing and selecting tabs in _aoMudarAbas also fires this signal. The flag keeps
    // those changes from being sent back as if the person had picked a tab.
    connect(_abas, &QTabBar::currentChanged, this, [this](int i) {
        if (!_ajustandoAbas && i >= 0) _visualizadores.focar(_chave, i);
    });
    // Closing is just requested from the shared set; the strip itself changes when the set signals
    // back.
    connect(_abas, &QTabBar::tabCloseRequested, this,
            [this](int i) { _visualizadores.fechar(_chave, i); });
    connect(&_visualizadores, &VisualizadoresDeArquivo::mudou, this,
            &VisualizadorArquivo::_aoMudarAbas);
    // Picks up files that were already open, since the signal tells of later changes alone. It
    // comes last because it uses the widgets built above.
    _aoMudarAbas();
}

QString VisualizadorArquivo::erro() const {
    // The label also carries the loading and empty messages, so its text counts as an error only
    // in the error state.
    return _estado == Estado::erro ? _aviso->text() : QString();
}

void VisualizadorArquivo::_aoMudarAbas() {
    const VisualizadoresDeArquivo& v = _visualizadores;
    const QList<ArquivoVisualizavel> abas = v.abas(_chave);
    const int ativa = v.indiceAtivo(_chave);
    _ajustandoAbas = true;
    // Tabs are matched by position: surplus ones go from the end and the rest are renamed in
    // place, so closing the first of three removes the last tab and retitles the other two.
    while (_abas->count() > abas.size())
        _abas->removeTab(_abas->count() - 1);
    for (int i = 0; i < abas.size(); ++i) {
        // A file's name is outside text: a tab shows it as written.
        const QString nome = abas.at(i).nome.isEmpty() ? abas.at(i).identidade() : abas.at(i).nome;
        if (i >= _abas->count())
            _abas->addTab(nome);
        else
            _abas->setTabText(i, nome);
        _abas->setTabToolTip(i, abas.at(i).identidade());
    }
    if (ativa >= 0) _abas->setCurrentIndex(ativa);
    // One file needs no strip of tabs.
    _abas->setVisible(abas.size() >= 2);
    _ajustandoAbas = false;
    const std::optional<ArquivoVisualizavel> agora = v.de(_chave);
    if (!agora) {
        _atual.reset();
        // Advancing the number makes a load still in progress drop its result, which would
        // otherwise replace the message shown here.
        ++_cargas;
        _arquivo.reset();
        _estado = Estado::pronto;
        _aviso->setText(idioma::t(u"Abra um arquivo da conversa ou do projeto para visualizar."_s));
        _corpo->setCurrentWidget(_aviso);
        return;
    }
    // Another file, or a newer descriptor of the same one (another line or content): reloaded.
    if (_atual && _atual->identidade() == agora->identidade() &&
        _atual->caminhoLocal == agora->caminhoLocal && _atual->conteudo == agora->conteudo &&
        _atual->linha == agora->linha && _atual->tipoDeMidia == agora->tipoDeMidia)
        return;
    _atual = agora;
    _montarCabecalho();
    assincrono::soltar(_carregar(), u"[visualizador] carregar: "_s);
}

QCoro::Task<> VisualizadorArquivo::_carregar() {
    // The panel can be destroyed while the load is suspended, so after the wait it is looked at
    // through this pointer first.
    QPointer<VisualizadorArquivo> eu = this;
    // Opening A and then B gives loads 1 and 2. If A finishes last, 1 no longer matches the
    // counter and its result is dropped.
    const int minha = ++_cargas;
    // A copy, because _atual can change or be emptied during the wait.
    const ArquivoVisualizavel arquivo = *_atual;
    const auto atual = [&eu, minha] { return eu && eu->_cargas == minha; };
    _estado = Estado::carregando;
    _arquivo.reset();
    _texto.reset();
    _habilitarAcoes();
    _aviso->setText(idioma::t(u"Carregando…"_s));
    _corpo->setCurrentWidget(_aviso);
    QString falha;
    visualizador_arquivo::Carregado carregado;
    try {
        carregado = co_await visualizador_arquivo::carregar(arquivo);
    } catch (const std::exception& e) {
        falha = QString::fromUtf8(e.what());
        if (falha.isEmpty()) falha = idioma::t(u"Não consegui ler o arquivo"_s);
    }
    // Has to come before any use of a member: the panel may be gone, or may already belong to a
    // newer load.
    if (!atual()) co_return;
    // Enables the buttons again on success and on failure. It runs as the coroutine ends, so
    // listeners of `carregou` are called before that.
    const auto fim = qScopeGuard([this] { _habilitarAcoes(); });
    if (!falha.isEmpty()) {
        _estado = Estado::erro;
        _aviso->setText(visualizador_arquivo::textoDaFalha(falha));
        _corpo->setCurrentWidget(_aviso);
        Q_EMIT carregou();
        co_return;
    }
    _arquivo = carregado.arquivo;
    _texto = carregado.texto;
    const QString extensao = Documentos::extensaoDe(arquivo.nome).toLower();
    // The text decides first and the extension second, so content given for a file with an image's
    // name is shown as code.
    if (carregado.texto && visualizador_arquivo::ehPlanilha(extensao)) {
        // Only csv uses the comma parser. The other spreadsheet extensions are cut at bars and
        // tabs.
        _mostrarPlanilha(*carregado.texto, extensao == u"csv");
        _corpo->setCurrentWidget(_areaDaPlanilha);
        _estado = Estado::pronto;
    } else if (carregado.texto) {
        _codigo->mostrar(*carregado.texto, arquivo.linha);
        _resumoDoCodigo->setText(visualizador_arquivo::resumoDoCodigo(
            extensao, int(carregado.texto->count(u'\n')) + 1, arquivo.linha));
        _corpo->setCurrentWidget(_areaDoCodigo);
        _estado = Estado::pronto;
    } else {
        // No text means carregar took the file for an image. A missing path or bytes that cannot
        // be decoded give a null image, shown as a read error.
        const QImage figura(carregado.arquivo.value_or(QString()));
        if (figura.isNull()) {
            _estado = Estado::erro;
            _aviso->setText(idioma::t(u"Não consegui ler o arquivo"_s));
            _corpo->setCurrentWidget(_aviso);
        } else {
            // Kept at full size, so that each resize scales from the original and not from an
            // already reduced copy.
            _figura = QPixmap::fromImage(figura);
            _mostrarImagem();
            _corpo->setCurrentWidget(_rolagemDaImagem);
            _estado = Estado::pronto;
        }
    }
    Q_EMIT carregou();
}

void VisualizadorArquivo::_montarCabecalho() {
    auto* linha = static_cast<QHBoxLayout*>(_cabecalho->layout());
    // takeAt passes the layout item to the caller, which has to delete it; the widget inside is a
    // separate object and is taken off the screen on its own.
    while (QLayoutItem* item = linha->takeAt(0)) {
        if (QWidget* w = item->widget()) componentes::tirarDaTela(w);
        delete item;
    }
    // The old buttons are leaving, and _habilitarAcoes would otherwise reach them through stale
    // pointers.
    _acoes.clear();
    if (!_atual) return;
    const tema::Cores& c = tema::atual().cores();
    linha->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::p, tema::espaco::p);
    linha->setSpacing(tema::espaco::p);
    const TipoDeArquivoVisual visual = icones_arquivo::visualDoArquivo(_atual->nome);
    linha->addWidget(componentes::iconeFixo(visual.icone, visual.corNo(c), 22));
    auto* textos = new QVBoxLayout;
    textos->setSpacing(0);
    // The name and the path are outside text: plain labels.
    auto* nome = componentes::textoSimples(_atual->nome, tema::Papel::tituloDeLista, c.naSuperficie, true);
    nome->setObjectName(u"visualizador-nome"_s);
    nome->setMinimumWidth(40);
    // The label's own width is ignored by the layout, so a long name does not force the panel to
    // widen.
    nome->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    textos->addWidget(nome);
    // A trail from the explicit identity, else the source when it is not an address.
    QString trilha = _atual->identidadeExplicita.trimmed();
    if (trilha.isEmpty() && !_atual->caminhoLocal.contains(u"://"_s)) trilha = _atual->caminhoLocal.trimmed();
    const QList<SegmentoDeCaminho> segmentos =
        trilha.contains(u'/') || trilha.contains(u'\\')
            ? caminho_navegavel::segmentosDoCaminho(trilha, QString(), QString())
            : QList<SegmentoDeCaminho>{};
    // A trail needs at least two segments to be worth showing; below that the kind of file takes
    // its place.
    if (segmentos.size() >= 2) {
        auto* caminho = new CaminhoNavegavel(segmentos, {}, 10.5);
        caminho->setObjectName(u"visualizador-caminho"_s);
        textos->addWidget(caminho);
    } else {
        auto* tipo = componentes::textoSimples(Documentos::rotuloDe(_atual->nome), tema::Papel::legenda,
                                               c.naSuperficieVariante);
        tipo->setObjectName(u"visualizador-tipo"_s);
        textos->addWidget(tipo);
    }
    auto* caixa = new QWidget;
    caixa->setLayout(textos);
    linha->addWidget(caixa, 1);
    // Builds a header button and also registers it in _acoes, which is what lets a load disable
    // it.
    const auto botao = [&](const QString& chave, const QString& icone, const QString& dica) {
        auto* b = componentes::botaoDeIcone(icone, dica);
        b->setObjectName(chave);
        linha->addWidget(b);
        _acoes << b;
        return b;
    };
    connect(botao(u"visualizador-copiar"_s, u"copiar"_s, idioma::t(u"Copiar conteúdo"_s)),
            &QToolButton::clicked, this, &VisualizadorArquivo::copiar);
    QPointer<VisualizadorArquivo> eu = this;
    const QString mime =
        _atual->tipoDeMidia.isEmpty() ? Documentos::mimeDe(_atual->nome) : _atual->tipoDeMidia;
    const QString nomeDoArquivo = _atual->nome;
    connect(botao(u"visualizador-baixar"_s, u"baixar"_s, idioma::t(u"Baixar"_s)), &QToolButton::clicked, this,
            [eu, mime, nomeDoArquivo] {
                if (!eu) return;
                // The source is asked for at the click, not when the header is built, because the
                // header exists before the load has found or fetched the file.
                const QString fonte = eu->fonteParaSaida();
                assincrono::soltar(visualizador_de_imagens::baixarArquivo(eu, fonte, mime, nomeDoArquivo),
                                   u"[visualizador] baixar: "_s);
            });
    connect(botao(u"visualizador-exportar"_s, u"abrirFora"_s, idioma::t(u"Exportar"_s)),
            &QToolButton::clicked, this, [eu, mime, nomeDoArquivo] {
                if (!eu) return;
                const QString fonte = eu->fonteParaSaida();
                assincrono::soltar(
                    visualizador_de_imagens::compartilharArquivo(eu, fonte, mime, nomeDoArquivo),
                    u"[visualizador] exportar: "_s);
            });
    _habilitarAcoes();
}

void VisualizadorArquivo::_habilitarAcoes() {
    // The buttons also work after a failed load, when the source may still be downloaded or copied
    // as a path.
    for (QWidget* b : std::as_const(_acoes))
        b->setEnabled(_estado != Estado::carregando);
}

void VisualizadorArquivo::copiar() {
    if (!_atual) return;
    // Without a loaded text, as with an image, the source is copied instead.
    QGuiApplication::clipboard()->setText(_texto.value_or(_atual->caminhoLocal));
    AvisoNoTopo::esconderAvisos();
    DescricaoDoAviso aviso = DescricaoDoAviso::deTexto(idioma::t(u"Copiado"_s));
    aviso.duracaoMs = 900;
    AvisoNoTopo::avisarNoTopo(this, aviso);
}

QString VisualizadorArquivo::fonteParaSaida() {
    // Order of preference: the loaded file, the descriptor's source, then a copy written from the
    // text. The file is checked again because it may have been removed since the load.
    if (_arquivo && QFileInfo(*_arquivo).isFile()) return *_arquivo;
    if (_atual && !_atual->caminhoLocal.trimmed().isEmpty()) return _atual->caminhoLocal.trimmed();
    // Generated content: kept in the private folder of copies, reused by a second export.
    const QString texto = _texto.value_or(_atual ? _atual->conteudo : QString());
    const QString extensao = _atual ? Documentos::extensaoDe(_atual->nome) : QString();
    const std::optional<QString> copia =
        copias_do_visualizador::guardar(texto.toUtf8(), extensao.isEmpty() ? u"txt"_s : extensao,
                                        _visualizadores);
    // An empty string tells the caller that no copy could be kept.
    if (!copia) return {};
    _arquivo = copia;
    return *copia;
}

void VisualizadorArquivo::_atualizarCorte() {
    const int total = _codigo->linhasDoTexto();
    const int desenhadas = _codigo->linhasRenderizadas();
    _barraDeCorte->setVisible(desenhadas < total);
    _textoDoCorte->setText(visualizador_arquivo::avisoDeCorte(desenhadas, total));
}

void VisualizadorArquivo::_mostrarPlanilha(const QString& texto, bool separadoPorVirgulas) {
    const QList<QStringList> linhas = visualizador_arquivo::linhasDaPlanilha(texto, separadoPorVirgulas);
    // Clearing removes the old cells but keeps the table's dimensions, so the row and column
    // counts are set again below.
    _planilha->clear();
    _planilhaVazia->setVisible(linhas.isEmpty());
    _planilha->setVisible(!linhas.isEmpty());
    if (linhas.isEmpty()) return;
    const tema::Cores& c = tema::atual().cores();
    _planilha->setRowCount(int(linhas.size()));
    _planilha->setColumnCount(int(linhas.first().size()));
    for (int r = 0; r < linhas.size(); ++r)
        for (int k = 0; k < linhas.at(r).size(); ++k) {
            // Cells are the file's text: plain items.
            auto* item = new QTableWidgetItem(linhas.at(r).at(k));
            // The first row is styled as a heading but remains an ordinary row that scrolls with
            // the others.
            if (r == 0) {
                QFont f = item->font();
                f.setWeight(QFont::DemiBold);
                item->setFont(f);
                item->setBackground(componentes::comAlfa(c.containerPrimario, 0.42));
            }
            _planilha->setItem(r, k, item);
        }
    _planilha->resizeColumnsToContents();
    // Fits the columns to their contents first and then limits them to 88..280 pixels, so one long
    // cell cannot push the others out of view.
    for (int k = 0; k < _planilha->columnCount(); ++k)
        _planilha->setColumnWidth(k, std::clamp(_planilha->columnWidth(k), 88, 280));
}

void VisualizadorArquivo::_mostrarImagem() {
    if (_figura.isNull()) return;
    // Fitted to the panel, never enlarged past the picture's own size.
    const QSize caixa =
        _rolagemDaImagem->viewport()->size() - QSize(2 * tema::espaco::m, 2 * tema::espaco::m);
    // A 1000 x 500 picture in a 400 x 400 box becomes 400 x 200, while a 200 x 100 one keeps its
    // size. The box is held to at least 1 x 1, since a panel narrower than its margins would make
    // it negative.
    QSize alvo = _figura.size();
    if (alvo.width() > caixa.width() || alvo.height() > caixa.height())
        alvo.scale(caixa.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio);
    _imagem->setPixmap(_figura.scaled(alvo, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void VisualizadorArquivo::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    // Only a picture depends on the panel's size here; while another page is shown, the one kept
    // from before is not scaled.
    if (_corpo->currentWidget() == _rolagemDaImagem) _mostrarImagem();
}
