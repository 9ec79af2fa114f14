/*
 * Builds a page that shows the text read from an attached document, or a notice that nothing could
 * be read. The constructor puts up the bar and a spinner, then starts _carregar, which runs
 * carregarTexto on a pool thread and passes the result to _mostrar. _mostrar adds the finished
 * body after the spinner in _corpo; a PDF gets a second stack, _vistas, with its drawn pages and
 * its text. The _fechado flag makes fechou go out once, from fechar or from the destructor, and
 * abrirDocumento waits for that signal.
 */
#include "ui/arquivos/visualizador_doc.h"

#include "core/base/assincrono.h"
#include "core/documentos/documentos.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/texto/idioma.h"
#include "core/texto/texto_literal.h"
#include "plataforma/abrir_externo.h"
#include "plataforma/recursos.h"
#include "ui/arquivos/visualizador_midia.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/navegador.h"
#include "ui/base/tema.h"

#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>

#include <QCoro/QCoroFuture>

using namespace Qt::StringLiterals;

namespace {
// 64 << 20 is 67,108,864 bytes. A longer side file makes lerDispositivo throw LeituraExcedida, and
// carregarTexto then falls back to reading the document itself.
constexpr qint64 kMaiorTextoAoLado = 64 << 20;
} // namespace

namespace visualizador_doc {

// Touches no widget, which is what lets _carregar run it on a pool thread with its own copy of the
// part.
std::optional<QString> carregarTexto(const ContentPart& parte) {
    if (!parte.lido()) return std::nullopt;
    const QString caminho = parte.path().value_or(QString());
    if (caminho.isEmpty()) return std::nullopt;
    QFile lado(parte.caminhoDoTexto());
    if (lado.exists() && lado.open(QIODevice::ReadOnly)) {
        // The text kept beside the document; one past the ceiling is read again from the document.
        try {
            const QByteArray bytes = nucleo::lerDispositivo(lado, kMaiorTextoAoLado, lado.fileName());
            // Stateless makes a character cut off at the end of the bytes count as an error
            // instead of being held for a next chunk, so hasError below also catches a truncated
            // file.
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            QString texto = utf8.decode(bytes);
            // Bad UTF-8 or a read error rejects the side text. An empty file passes and returns an
            // empty string, which _corpoDoTexto later treats as no text.
            if (!utf8.hasError() && lado.error() == QFileDevice::NoError) return texto;
        } catch (const nucleo::LeituraExcedida&) {
        }
    }
    // Reached when the side file is missing, cannot be opened, is too long or did not decode.
    const Documentos::Leitura leitura = Documentos::ler(caminho);
    if (leitura.ok()) return leitura.texto;
    return std::nullopt;
}

// Takes the part by value because a coroutine's reference parameters could dangle once it
// suspends. With no current navigator it finishes at once and creates no page.
QCoro::Task<> abrirDocumento(QWidget* contexto, ContentPart parte) {
    Q_UNUSED(contexto);
    Navegador* nav = Navegador::atual();
    if (!nav) co_return;
    auto* pagina = new VisualizadorDoc(std::move(parte));
    // Shared between this coroutine and the lambda connected to the page, so the promise lives
    // until both have let go of it.
    auto fim = std::make_shared<QPromise<void>>();
    fim->start();
    QFuture<void> futuro = fim->future();
    // Connected before the page is pushed, so a close during the push is not missed. The
    // destructor also emits fechou, so the wait ends even when the page is destroyed without
    // fechar being called.
    QObject::connect(pagina, &VisualizadorDoc::fechou, [fim] { fim->finish(); });
    nav->empurrar(pagina);
    co_await futuro;
}

} // namespace visualizador_doc

namespace {

// A missing name and an empty one both give the translated generic title.
QString tituloDe(const ContentPart& parte) {
    const QString nome = parte.nome().value_or(QString());
    return nome.isEmpty() ? idioma::t(u"Documento"_s) : nome;
}

// The centred column of a body, up to `largura` wide.
QWidget* centrado(QWidget* conteudo, int largura) {
    auto* caixa = new QWidget;
    auto* linha = new QHBoxLayout(caixa);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->addStretch();
    conteudo->setMaximumWidth(largura);
    // The side stretches have factor 0, so the content takes the width first and they share what
    // is left past its maximum. With largura 560 in a 1000 pixel row, the content gets 560 and
    // each side 220.
    linha->addWidget(conteudo, 100);
    linha->addStretch();
    return caixa;
}

} // namespace

VisualizadorDoc::VisualizadorDoc(ContentPart parte, QWidget* pai) : QWidget(pai), _parte(std::move(parte)) {
    setObjectName(u"visualizador-doc"_s);
    setProperty("papel", u"pagina"_s);
    // A QWidget subclass does not paint its style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    const tema::Cores& c = tema::atual().cores();
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);

    // The bar: back, the name over its kind and size, and "Abrir fora do app" for a copy.
    auto* barra = new QWidget;
    barra->setProperty("papel", u"barra"_s);
    barra->setAttribute(Qt::WA_StyledBackground);
    auto* linha = new QHBoxLayout(barra);
    linha->setContentsMargins(tema::espaco::p, tema::espaco::p, tema::espaco::p, tema::espaco::p);
    linha->setSpacing(tema::espaco::p);
    auto* voltar = componentes::botaoDeIcone(u"voltar"_s, idioma::t(u"Voltar"_s));
    voltar->setObjectName(u"visualizador-doc-voltar"_s);
    connect(voltar, &QToolButton::clicked, this, &VisualizadorDoc::fechar);
    linha->addWidget(voltar);
    auto* nomes = new QVBoxLayout;
    nomes->setSpacing(0);
    auto* titulo = componentes::rotulo(tituloDe(_parte), "tituloDaBarra");
    titulo->setObjectName(u"visualizador-doc-titulo"_s);
    titulo->setWordWrap(false);
    // Lets the label shrink below the width of its text, so a long file name does not force the
    // page wider.
    titulo->setMinimumWidth(1);
    // Qt tooltips render text that looks like rich text as markup, and a file name is arbitrary
    // text, so it goes through dicaLiteral first.
    titulo->setToolTip(texto_literal::dicaLiteral(tituloDe(_parte)));
    nomes->addWidget(titulo);
    const QString tipo = Documentos::rotuloDe(_parte.nome().value_or(QString())) + u" · "_s +
                         Documentos::tamanhoEscrito(_parte.tamanho().value_or(0));
    auto* legenda = componentes::textoSimples(tipo, tema::Papel::legenda, c.naSuperficieVariante);
    legenda->setObjectName(u"visualizador-doc-tipo"_s);
    nomes->addWidget(legenda);
    linha->addLayout(nomes, 1);
    // Without a path there is no copy to open, so the button is left out; abrirFora checks the
    // path again for other callers.
    if (!_parte.path().value_or(QString()).isEmpty()) {
        auto* fora = componentes::botaoDeIcone(u"abrirFora"_s, idioma::t(u"Abrir fora do app"_s));
        fora->setObjectName(u"visualizador-doc-abrir-fora"_s);
        connect(fora, &QToolButton::clicked, this, &VisualizadorDoc::abrirFora);
        linha->addWidget(fora);
    }
    coluna->addWidget(barra);

    // The spinner takes index 0 here, and _mostrar relies on that when it selects index 1 for the
    // body.
    _corpo = new QStackedWidget;
    auto* carregando = new QWidget;
    auto* meio = new QVBoxLayout(carregando);
    meio->addStretch();
    meio->addWidget(componentes::girador(32, 3), 0, Qt::AlignHCenter);
    meio->addStretch();
    _corpo->addWidget(carregando);
    coluna->addWidget(_corpo, 1);
    // Must stay last: the coroutine runs at once up to its first wait. For a part that was not
    // read there is no wait, so _mostrar runs inside the constructor and needs _corpo ready. In
    // that case carregou has already been emitted when the constructor returns, and estado() tells
    // the outcome.
    assincrono::soltar(_carregar(), u"[visualizador-doc]"_s);
}

// Covers a page destroyed by its parent without fechar, so whoever waits on fechou is still
// released.
VisualizadorDoc::~VisualizadorDoc() {
    if (!_fechado) {
        _fechado = true;
        Q_EMIT fechou();
    }
}

QCoro::Task<> VisualizadorDoc::_carregar() {
    // The page can be destroyed while the worker reads, so this pointer is checked before any
    // member is used again.
    QPointer<VisualizadorDoc> eu = this;
    const ContentPart parte = _parte;
    std::optional<QString> texto;
    if (parte.lido()) {
        // The lambda owns a copy of the part, so the worker does not depend on the page staying
        // alive.
        auto ler = [parte] { return visualizador_doc::carregarTexto(parte); };
        texto = co_await QtConcurrent::run(ler);
    }
    if (!eu) co_return;
    _mostrar(texto);
}

void VisualizadorDoc::_mostrar(const std::optional<QString>& texto) {
    // Built first for PDFs too, because _corpoDoTexto also sets _estado: estado() reports on the
    // text even while the pages are the view shown.
    QWidget* doTexto = _corpoDoTexto(texto);
    const QString caminho = _parte.path().value_or(QString());
    // Either name can mark a PDF, in any letter case: a copy without a suffix whose part is named
    // "Contrato.PDF" qualifies. If the copy no longer exists there is nothing to draw, and the
    // text body is used alone.
    const bool pdf =
        !caminho.isEmpty() && QFileInfo::exists(caminho) &&
        (QFileInfo(caminho).suffix().compare(u"pdf"_s, Qt::CaseInsensitive) == 0 ||
         QFileInfo(_parte.nome().value_or(QString())).suffix().compare(u"pdf"_s, Qt::CaseInsensitive) == 0);
    if (!pdf) {
        _corpo->addWidget(doTexto);
        _corpo->setCurrentIndex(1);
        Q_EMIT carregou();
        return;
    }
    // A PDF shows its pages as drawn, and beside them the text the AI read from it.
    const tema::Cores& c = tema::atual().cores();
    auto* vistas = new QWidget;
    auto* col = new QVBoxLayout(vistas);
    col->setContentsMargins(0, tema::espaco::p, 0, 0);
    col->setSpacing(tema::espaco::p);
    auto* escolha = new QHBoxLayout;
    escolha->setContentsMargins(tema::espaco::gg, 0, tema::espaco::gg, 0);
    escolha->setSpacing(tema::espaco::xs);
    _verPaginas = componentes::botao(idioma::t(u"Páginas"_s));
    _verPaginas->setObjectName(u"visualizador-doc-ver-paginas"_s);
    _verTexto = componentes::botao(idioma::t(u"Texto que a IA leu"_s));
    _verTexto->setObjectName(u"visualizador-doc-ver-texto"_s);
    for (QPushButton* b : {_verPaginas, _verTexto}) {
        // A checkable button flips itself when clicked. _verAsPaginas then sets both buttons, so
        // clicking the chosen one leaves it checked.
        b->setCheckable(true);
        b->setStyleSheet(u"QPushButton { border-radius: 10px; padding: 4px 12px; color: %1; }"
                         u"QPushButton:checked { background: %2; color: %3; }"_s.arg(
                             tema::css(c.naSuperficieVariante), tema::css(c.containerPrimario),
                             tema::css(c.naContainerPrimario)));
        escolha->addWidget(b);
    }
    escolha->addStretch();
    col->addLayout(escolha);
    _vistas = new QStackedWidget;
    auto* fundo = new QWidget;
    fundo->setObjectName(u"visualizador-doc-fundo-paginas"_s);
    fundo->setAttribute(Qt::WA_StyledBackground);
    fundo->setStyleSheet(
        u"#visualizador-doc-fundo-paginas { background: %1; }"_s.arg(tema::css(c.containerMaisAlto)));
    auto* dentro = new QVBoxLayout(fundo);
    dentro->setContentsMargins(0, 0, 0, 0);
    // The callback is stored inside PaginasPdf, so it holds a guarded pointer to this page instead
    // of a bare one.
    QPointer<VisualizadorDoc> eu = this;
    _paginas = new PaginasPdf(caminho, [eu] {
        if (eu) eu->abrirFora();
    });
    dentro->addWidget(_paginas);
    // Pages go in at index 0 and text at index 1, the order _verAsPaginas and mostraPaginas count
    // on.
    _vistas->addWidget(fundo);
    _vistas->addWidget(doTexto);
    col->addWidget(_vistas, 1);
    connect(_verPaginas, &QPushButton::clicked, this, [this] { _verAsPaginas(true); });
    connect(_verTexto, &QPushButton::clicked, this, [this] { _verAsPaginas(false); });
    // Pages that cannot be drawn leave the text, and no way back to them.
    auto conferir = [this] {
        if (!_paginas || !_paginas->falhou()) return;
        _verPaginas->hide();
        _verAsPaginas(false);
    };
    connect(_paginas, &PaginasPdf::mudou, this, conferir);
    _verAsPaginas(true);
    // PaginasPdf can fail inside its own constructor, when the file is over the size ceiling, and
    // its mudou then fires before the connection above exists. This direct call catches that case,
    // and it follows _verAsPaginas(true) so the switch to the text is not undone.
    conferir();
    _corpo->addWidget(vistas);
    _corpo->setCurrentIndex(1);
    // Marks the end of the text loading; the pages may still be arriving one by one.
    Q_EMIT carregou();
}

void VisualizadorDoc::_verAsPaginas(bool paginas) {
    // _vistas exists for PDFs alone, and both buttons are created before it, so this one test
    // covers the three pointers.
    if (!_vistas) return;
    _vistas->setCurrentIndex(paginas ? 0 : 1);
    _verPaginas->setChecked(paginas);
    _verTexto->setChecked(!paginas);
}

bool VisualizadorDoc::mostraPaginas() const {
    return _vistas && _vistas->currentIndex() == 0;
}

QWidget* VisualizadorDoc::_corpoDoTexto(const std::optional<QString>& texto) {
    const tema::Cores& c = tema::atual().cores();
    // Text made of whitespace counts as unreadable here, even though carregarTexto returns it as a
    // value.
    if (texto && !texto->trimmed().isEmpty()) {
        auto* area = new QWidget;
        auto* col = new QVBoxLayout(area);
        col->setContentsMargins(tema::espaco::gg, tema::espaco::g, tema::espaco::gg, 0);
        col->setSpacing(tema::espaco::p);
        auto* nota = componentes::textoSimples(idioma::t(u"É este o texto que a IA recebeu deste arquivo."_s),
                                               tema::Papel::legenda, c.naSuperficieVariante);
        nota->setObjectName(u"visualizador-doc-nota"_s);
        col->addWidget(nota);
        auto* leitor = new QTextEdit;
        leitor->setObjectName(u"visualizador-doc-texto"_s);
        leitor->setReadOnly(true);
        leitor->setFrameShape(QFrame::NoFrame);
        leitor->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        leitor->setStyleSheet(u"QTextEdit { background: transparent; "_s +
                              componentes::estiloDeTextoSimples(13.5, c.naSuperficie) + u" }"_s);
        // Plain text only: a document's text is never markup.
        leitor->setPlainText(*texto);
        leitor->document()->setDocumentMargin(0);
        QTextCursor cursor(leitor->document());
        // The line height is a block format, so it is merged over the whole document after
        // setPlainText has created the blocks. 145 is a percentage: lines stand 1.45 times their
        // natural height apart.
        cursor.select(QTextCursor::Document);
        QTextBlockFormat bloco;
        bloco.setLineHeight(145, QTextBlockFormat::ProportionalHeight);
        cursor.mergeBlockFormat(bloco);
        col->addWidget(leitor, 1);
        _estado = Estado::texto;
        return centrado(area, 1180);
    } else {
        auto* area = new QWidget;
        auto* col = new QVBoxLayout(area);
        col->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::gg);
        col->setSpacing(tema::espaco::p);
        col->addStretch();
        auto* icone = componentes::iconeFixo(u"olhoFechado"_s, c.naSuperficieVariante, 40);
        col->addWidget(icone, 0, Qt::AlignHCenter);
        auto* titulo = componentes::textoSimples(idioma::t(u"O app não conseguiu ler este arquivo"_s),
                                                 tema::Papel::corpoGrande, c.naSuperficie, true);
        titulo->setObjectName(u"visualizador-doc-falha"_s);
        titulo->setAlignment(Qt::AlignHCenter);
        titulo->setWordWrap(true);
        col->addWidget(titulo);
        // The stored reason passes through idioma::t like the fixed texts, so it is shown in the
        // interface language when a translation exists.
        if (const QString motivo = _parte.motivo().value_or(QString()); !motivo.isEmpty()) {
            auto* razao = componentes::textoSimples(idioma::t(motivo), tema::Papel::corpo, c.naSuperficie);
            razao->setObjectName(u"visualizador-doc-motivo"_s);
            razao->setAlignment(Qt::AlignHCenter);
            razao->setWordWrap(true);
            col->addWidget(razao);
        }
        auto* explica = componentes::textoSimples(
            idioma::t(u"A IA não enxerga o conteúdo dele — só o nome do arquivo."_s), tema::Papel::corpo,
            c.naSuperficieVariante);
        explica->setAlignment(Qt::AlignHCenter);
        explica->setWordWrap(true);
        col->addWidget(explica);
        col->addStretch();
        _estado = Estado::semTexto;
        return centrado(area, 560);
    }
}

// Checks both the copy's file name and the part's name, because they can differ: a part named
// "fatura.pdf.exe" is refused even if its copy ends in ".pdf".
void VisualizadorDoc::abrirFora() {
    const QString caminho = _parte.path().value_or(QString());
    if (caminho.isEmpty()) return;
    // A document can come with a message from elsewhere: a program or launcher under a
    // document's name is not handed to the system to run.
    if (visualizador_midia::extensaoExecutavel(QFileInfo(caminho).fileName()) ||
        visualizador_midia::extensaoExecutavel(_parte.nome().value_or(QString()))) {
        AvisoNoTopo::avisarNoTopo(
            this,
            idioma::t(u"Este tipo de arquivo não abre aqui por segurança. Baixe se confiar na origem."_s));
        return;
    }
    // Made absolute first, since fromLocalFile on a relative path would give a relative URL.
    abrir_externo::abrir(QUrl::fromLocalFile(QFileInfo(caminho).absoluteFilePath()));
}

// The flag is set before the signal, so a slot that calls fechar again returns at once and the
// destructor does not emit a second time. The page is taken off the stack when its direct parent
// is a Navegador; otherwise the signal is the whole effect.
void VisualizadorDoc::fechar() {
    if (_fechado) return;
    _fechado = true;
    Q_EMIT fechou();
    if (auto* nav = qobject_cast<Navegador*>(parentWidget())) nav->retirar(this);
}
