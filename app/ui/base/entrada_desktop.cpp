/*
 * Routes pastes and file drops around a text field to one attachment handler. `EntradaDesktop`
 * filters the field's keys and runs each paste as a coroutine, while the `SoltarArquivosDesktop`
 * inside it handles drags, both its own and those filtered from the field's viewport. The two
 * sides are tied by flags: a running paste disables the drop area, and a drop still being
 * delivered refuses further ones. The coroutines hold a QPointer to their widget and test it after
 * a wait, since the widget may be destroyed meanwhile.
 */
#include "ui/base/entrada_desktop.h"

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/tema.h"

#include <QBuffer>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace entrada_desktop {

bool ehAtalhoDeColar(const QKeyEvent& evento) {
    // Auto-repeat is refused, so holding the keys down matches here only on the first press.
    if (evento.type() != QEvent::KeyPress || evento.isAutoRepeat() || evento.key() != Qt::Key_V) return false;
    const Qt::KeyboardModifiers m = evento.modifiers();
    return (m & Qt::ControlModifier) && !(m & Qt::AltModifier) && !(m & Qt::ShiftModifier);
}

QCoro::Task<QList<ArquivoEscolhido>> lerArquivosDaAreaDeTransferencia() {
    QList<ArquivoEscolhido> arquivos;
    // The body has no co_await, so this pointer, which belongs to the clipboard, is never kept
    // across a suspension.
    const QMimeData* dados = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!dados) co_return arquivos;
    for (const QUrl& url : dados->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            arquivos << ArquivoEscolhido::doCaminho(url.toLocalFile());
    // Files win over an image: when the clipboard offers both, only the files are returned.
    if (!arquivos.isEmpty() || !dados->hasImage()) co_return arquivos;
    const QImage imagem = qvariant_cast<QImage>(dados->imageData());
    if (imagem.isNull()) co_return arquivos;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The image has no file behind it, so it is encoded as PNG in memory; if encoding yields no
    // bytes the list stays empty.
    imagem.save(&buffer, "PNG");
    if (!png.isEmpty()) arquivos << ArquivoEscolhido::daMemoria(png);
    co_return arquivos;
}

} // namespace entrada_desktop

// ---- The drop area

namespace {

// The hint over the whole area while files hover; it lets the pointer through.
class DicaDeSoltar : public QWidget {
public:
    explicit DicaDeSoltar(QWidget* pai) : QWidget(pai) {
        setObjectName(u"desktop-soltar-arquivos"_s);
        // Without this the hint, which covers the whole area, would take the pointer events meant
        // for the widgets below it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }
    QString texto() const { return idioma::t(u"Solte os arquivos aqui"_s); }

protected:
    void paintEvent(QPaintEvent*) override {
        const QColor primaria = tema::atual().cores().primaria;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath forma;
        // The outline is 2 px wide and centred on this path, so an inset of 1 px keeps the whole
        // stroke inside the widget.
        forma.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
        QColor fundo = primaria;
        fundo.setAlphaF(0.12f);
        p.fillPath(forma, fundo);
        p.setPen(QPen(primaria, 2));
        p.drawPath(forma);
        QFont f = tema::atual().fonte(tema::Papel::tituloDeLista);
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.setPen(primaria);
        p.drawText(rect(), Qt::AlignCenter, texto());
    }
};

// One local file among the URLs is enough; web links alone do not count, and the drop handler
// later skips them.
bool temArquivos(const QMimeData* dados) {
    if (!dados) return false;
    for (const QUrl& url : dados->urls())
        if (url.isLocalFile()) return true;
    return false;
}

} // namespace

SoltarArquivosDesktop::SoltarArquivosDesktop(QWidget* filho, QWidget* pai) : QWidget(pai) {
    setAcceptDrops(true);
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    if (filho) coluna->addWidget(filho);
    // Created after the layout and left out of it, so it floats over the child; its geometry is
    // kept up by hand in `resizeEvent` and `_definirPairando`.
    _sobreposicao = new DicaDeSoltar(this);
}

void SoltarArquivosDesktop::definirHabilitado(bool habilitado) {
    _habilitado = habilitado;
    // No leave event is certain to follow when the area is switched off in the middle of a drag,
    // so the hint is taken down here.
    if (!habilitado) _definirPairando(false);
}

void SoltarArquivosDesktop::vigiar(QWidget* filho) {
    if (filho) filho->installEventFilter(this);
}

bool SoltarArquivosDesktop::_aceita() const {
    return _habilitado && !_recebendo && isVisible();
}

void SoltarArquivosDesktop::_definirPairando(bool pairando) {
    // Drag moves arrive continuously; only a change of state touches the hint.
    if (_pairando == pairando) return;
    _pairando = pairando;
    _sobreposicao->setGeometry(rect());
    _sobreposicao->setVisible(pairando);
    if (pairando) _sobreposicao->raise();
}

void SoltarArquivosDesktop::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    _sobreposicao->setGeometry(rect());
}

// Shared by the widget's own drag handlers and the event filter. The result matters to the filter:
// true stops the event there, false lets the watched child handle it too.
bool SoltarArquivosDesktop::_tratar(QEvent* evento) {
    switch (evento->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
        auto* e = static_cast<QDragMoveEvent*>(evento);
        if (!temArquivos(e->mimeData()) || !_aceita()) {
            e->ignore();
            return false;
        }
        e->acceptProposedAction();
        _definirPairando(true);
        return true;
    }
    case QEvent::DragLeave:
        _definirPairando(false);
        return false;
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(evento);
        // A drop without local files, such as dragged text, is left to the field.
        if (!temArquivos(e->mimeData())) return false;
        _definirPairando(false);
        if (!_aceita()) {
            e->ignore();
            // Refused, yet reported as handled: returning false would let the text field insert
            // the files' addresses.
            return true;
        }
        e->acceptProposedAction();
        QList<ArquivoEscolhido> arquivos;
        for (const QUrl& url : e->mimeData()->urls())
            if (url.isLocalFile()) arquivos << ArquivoEscolhido::doCaminho(url.toLocalFile());
        // Must be set before the task starts. QCoro tasks run eagerly, so a handler that never
        // suspends reaches the end, where the flag is cleared, before the call below returns;
        // setting it afterwards would block every later drop.
        _recebendo = true;
        assincrono::soltar(
            [](QPointer<SoltarArquivosDesktop> eu, QList<ArquivoEscolhido> lista) -> QCoro::Task<> {
                // The lambda captures nothing and takes its data as parameters, which are copied
                // into the coroutine frame and so outlive the lambda object. The exception is
                // stored so that the check on the widget comes before it is reported.
                std::exception_ptr falha;
                try {
                    if (eu && eu->aoSoltar) {
                        auto entrega = eu->aoSoltar(std::move(lista));
                        co_await std::move(entrega);
                    }
                } catch (...) {
                    falha = std::current_exception();
                }
                if (!eu) co_return;
                if (falha && eu->aoErro) eu->aoErro(falha);
                // Cleared last, so the area still refuses drops while the error handler runs.
                eu->_recebendo = false;
            }(this, std::move(arquivos)),
            u"[anexos] soltar: "_s);
        return true;
    }
    default:
        return false;
    }
}

void SoltarArquivosDesktop::dragEnterEvent(QDragEnterEvent* evento) {
    _tratar(evento);
}

void SoltarArquivosDesktop::dragMoveEvent(QDragMoveEvent* evento) {
    _tratar(evento);
}

void SoltarArquivosDesktop::dragLeaveEvent(QDragLeaveEvent* evento) {
    _tratar(evento);
}

void SoltarArquivosDesktop::dropEvent(QDropEvent* evento) {
    _tratar(evento);
}

bool SoltarArquivosDesktop::eventFilter(QObject* alvo, QEvent* evento) {
    switch (evento->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
        // Files go to the drop area, never into the text as their addresses.
        if (_tratar(evento)) return true;
        break;
    default:
        break;
    }
    return QWidget::eventFilter(alvo, evento);
}

// ---- The entry

EntradaDesktop::EntradaDesktop(QPlainTextEdit* foco, QWidget* filho, QWidget* pai) : QWidget(pai) {
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    _soltar = new SoltarArquivosDesktop(filho);
    coluna->addWidget(_soltar);
    _soltar->aoSoltar = [this](QList<ArquivoEscolhido> arquivos) -> QCoro::Task<> {
        // The handler is looked up at each drop, so it can be assigned after construction. Without
        // one, an already finished task is returned and the awaiting side needs no special case.
        if (!aoReceberArquivos) return []() -> QCoro::Task<> { co_return; }();
        return aoReceberArquivos(std::move(arquivos));
    };
    _soltar->aoErro = [this](std::exception_ptr) { _mostrarErro(); };
    // Comes last because it installs `_soltar` as a filter on the field's viewport.
    definirFoco(foco);
}

EntradaDesktop::~EntradaDesktop() {
    // The field may outlive this widget or be gone already, hence the QPointer test. `_soltar` is
    // still valid here, as child widgets are deleted after this body.
    if (_foco) {
        _foco->removeEventFilter(this);
        _foco->removeEventFilter(_soltar);
        if (_foco->viewport()) _foco->viewport()->removeEventFilter(_soltar);
    }
}

void EntradaDesktop::definirFoco(QPlainTextEdit* foco) {
    if (_foco == foco) return;
    if (_foco) {
        _foco->removeEventFilter(this);
        if (_foco->viewport()) _foco->viewport()->removeEventFilter(_soltar);
    }
    _foco = foco;
    if (_foco) {
        // Keys are filtered on the editor itself, while drags are watched on its viewport, the
        // child widget that receives them in a scroll area.
        _foco->installEventFilter(this);
        _soltar->vigiar(_foco->viewport());
    }
}

void EntradaDesktop::definirHabilitado(bool habilitado) {
    _habilitado = habilitado;
    _atualizarSoltar();
}

void EntradaDesktop::_atualizarSoltar() {
    // The drop area follows both flags, so the end of a paste cannot re-enable it if the entry was
    // disabled meanwhile.
    _soltar->definirHabilitado(_habilitado && !_colando);
}

bool EntradaDesktop::_ativo() const {
    return isVisible();
}

void EntradaDesktop::pedirColagem() {
    // A request made while disabled, hidden or already pasting is dropped, not queued.
    if (!_habilitado || _colando || !_ativo()) return;
    assincrono::soltar(_colar(), u"[anexos] colar: "_s);
}

bool EntradaDesktop::eventFilter(QObject* alvo, QEvent* evento) {
    if (alvo == _foco && evento->type() == QEvent::KeyPress && _ativo()) {
        auto* tecla = static_cast<QKeyEvent*>(evento);
        if (entrada_desktop::ehAtalhoDeColar(*tecla)) {
            // Always taken, so the field never pastes on its own.
            pedirColagem();
            return true;
        }
        if (tecla->matches(QKeySequence::Paste)) {
            // The platform's other paste keys reach the same paste.
            pedirColagem();
            return true;
        }
    }
    return QWidget::eventFilter(alvo, evento);
}

void EntradaDesktop::_mostrarErro() {
    const QString texto = idioma::t(u"Não consegui colar o anexo"_s);
    // A set `aoAvisar` replaces the top notice instead of adding to it.
    if (aoAvisar) {
        aoAvisar(texto);
        return;
    }
    DescricaoDoAviso d = DescricaoDoAviso::deTexto(texto);
    AvisoNoTopo::avisarNoTopo(this, d);
}

QCoro::Task<> EntradaDesktop::_colar() {
    QPointer<EntradaDesktop> eu = this;
    // Set before the first wait, so a second request in the meantime is turned away and the drop
    // area is closed.
    _colando = true;
    _atualizarSoltar();
    const QString contexto = identidade ? identidade() : QString();
    const std::function<bool()> valido = [eu, contexto] {
        // Tested again after each wait. If the identity was "a" when the paste began and is "b"
        // once the clipboard has been read, nothing is inserted or delivered. `eu` goes first
        // because the rest reads members.
        return eu && eu->_habilitado && (!eu->identidade || eu->identidade() == contexto) && eu->_ativo();
    };
    try {
        auto leitura = lerArquivos ? lerArquivos() : entrada_desktop::lerArquivosDaAreaDeTransferencia();
        const QList<ArquivoEscolhido> arquivos = co_await std::move(leitura);
        if (valido()) {
            if (arquivos.isEmpty()) {
                if (colarTexto) {
                    // The condition is handed over as well, so a custom text paste can repeat the
                    // test after waits of its own.
                    auto colar = colarTexto(valido);
                    co_await std::move(colar);
                } else if (_foco) {
                    // A plain field takes the text over its selection, as its own paste would.
                    const QString texto = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
                    if (!texto.isEmpty()) _foco->insertPlainText(texto);
                }
                if (valido() && aoColarTexto) aoColarTexto();
            } else if (aoReceberArquivos) {
                auto entrega = aoReceberArquivos(arquivos);
                co_await std::move(entrega);
            }
            if (valido() && _foco) _foco->setFocus(Qt::OtherFocusReason);
        }
    } catch (...) {
        if (eu) _mostrarErro();
    }
    // Everything below touches members, so a widget destroyed during the paste ends here without a
    // signal.
    if (!eu) co_return;
    _colando = false;
    _atualizarSoltar();
    // Emitted after the flag is cleared, so a listener sees the entry idle and may ask for another
    // paste.
    Q_EMIT colagemTerminou();
}
