/*
 * Draws the queue of prompts waiting in a conversation and lets the person pause, reorder, edit,
 * reprioritise or cancel them. The panel is thrown away and rebuilt from the queue's current
 * state: a change in the queue rebuilds it when a signature of what it shows differs, a timer does
 * so for the estimates, and a narrow panel keeps just a header that opens the same class as a
 * sheet. Each waiting prompt is a label with its own actions. Operations run as detached
 * coroutines behind a wrapper that turns an exception into a notice, and code resuming after an
 * await must first check that its widget still exists.
 */
#include "ui/filas/painel_da_fila.h"

#include "core/app_state/envio/fila_de_envio.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/relogio.h"
#include "core/fila_prompts/fila_compartilhada.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/dialogos_da_gaveta.h"
#include "ui/base/largura.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/miolo.h"
#include "ui/base/tema.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The icon's name doubles as the object name, so a caller that needs another name has to set it
// after this call.
QLabel* icone(const QString& nome, const QColor& cor, int lado, QWidget* pai = nullptr) {
    auto* l = new QLabel(pai);
    l->setPixmap(recursos::iconeDaInterface(nome, cor).pixmap(lado, lado));
    l->setFixedSize(lado, lado);
    l->setObjectName(nome);
    return l;
}

// A line that elides itself to its width and keeps its whole text as a tooltip.
class LinhaCortada : public QLabel {
public:
    // The whole text stays in _texto; what QLabel holds is just the version cut for the current
    // width.
    LinhaCortada(QString texto, QWidget* pai = nullptr) : QLabel(pai), _texto(std::move(texto)) {
        // Prompts come from the person or from other devices: plain text.
        setTextFormat(Qt::PlainText);
        setToolTip(componentes::dicaLiteral(_texto));
        setMinimumWidth(40);
        // The Ignored policy keeps the layout from using the text's natural width, so a long
        // prompt cannot stretch its row. The minimum of 40 px still leaves something to read.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        QLabel::setText(_texto);
    }
    const QString& textoInteiro() const { return _texto; }

protected:
    // Cuts again from _texto on each resize, not from the text on display, so a line that was
    // shortened gets its words back when it widens. Line breaks become spaces to keep it on one
    // line: "a\nb" is drawn as "a b", while the tooltip is built from the unchanged text.
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        QLabel::setText(
            fontMetrics().elidedText(QString(_texto).replace(u'\n', u' '), Qt::ElideRight, width()));
    }

private:
    QString _texto;
};

// A checkable pill button. The colours are written into the style sheet when it is made, so a chip
// does not follow a later colour change; the panel makes new ones when it rebuilds.
QPushButton* chip(const QString& texto, bool marcado, QWidget* pai = nullptr) {
    const tema::Cores& c = tema::atual().cores();
    auto* b = new QPushButton(componentes::textoDeBotao(texto), pai);
    b->setCheckable(true);
    // Set before the caller connects anything, so giving the chip its initial state triggers no
    // operation.
    b->setChecked(marcado);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(
        u"QPushButton { border: 1px solid %1; border-radius: 8px; padding: 4px 10px; color: %2; }"
        u"QPushButton:checked { background: %3; color: %4; border-color: %3; }"_s.arg(
            tema::css(c.contorno), tema::css(c.naSuperficie), tema::css(c.containerSecundario),
            tema::css(c.naContainerSecundario)));
    return b;
}

QPushButton* botaoComIcone(const QString& texto, const QString& nomeDoIcone, QWidget* pai = nullptr) {
    auto* b = componentes::botao(texto, nullptr, pai);
    b->setIcon(recursos::iconeDaInterface(nomeDoIcone, tema::atual().cores().primaria));
    b->setIconSize(QSize(18, 18));
    return b;
}

// Blank text, including text made of spaces or line breaks alone, gives way to a fixed phrase so
// that the row is not empty. Other text is returned as it is, untrimmed.
QString textoDaMensagem(const Message& m) {
    const QString texto = m.text();
    return texto.trimmed().isEmpty() ? idioma::t(u"Mensagem com anexos"_s) : texto;
}

// Without a duration the notice keeps the one that deTexto() gave it.
void avisar(QWidget* contexto, const QString& texto, std::optional<qint64> duracao = std::nullopt) {
    DescricaoDoAviso d = DescricaoDoAviso::deTexto(texto);
    if (duracao) d.duracaoMs = *duracao;
    AvisoNoTopo::avisarNoTopo(contexto, d);
}

} // namespace

// ---- The panel

PainelDaFilaDaConversa::PainelDaFilaDaConversa(std::optional<QString> conversaId, bool compacto,
                                               FilaDeEnvio& envio, QWidget* pai, tema::Avisos& avisos,
                                               AreaTrabalho& area)
    : PainelDaFilaDaConversa(std::move(conversaId), compacto ? Forma::compacta : Forma::pagina, envio, pai, avisos,
                             area) {
}

// The panel keeps references to the sending queue, the notifier and the work area, so all three
// must outlive it. The layout is created before the signals are connected and before the first
// rebuild, which already uses it.
PainelDaFilaDaConversa::PainelDaFilaDaConversa(std::optional<QString> conversaId, Forma forma,
                                               FilaDeEnvio& envio, QWidget* pai, tema::Avisos& avisos,
                                               AreaTrabalho& area)
    : QWidget(pai), _envio(envio), _avisos(avisos), _area(area), _conversaId(std::move(conversaId)), _forma(forma) {
    setObjectName(u"painelDaFila"_s);
    _raiz = new QVBoxLayout(this);
    _raiz->setContentsMargins(0, 0, 0, 0);
    _raiz->setSpacing(0);
    connect(&_envio, &FilaDeEnvio::mudou, this, &PainelDaFilaDaConversa::_aoMudarOEnvio);
    // Goes straight to the rebuild, without the signature check: colours are read while the
    // widgets are made and are no part of the signature, so a check would find nothing changed.
    connect(&_avisos, &tema::Avisos::mudou, this, &PainelDaFilaDaConversa::reconstruir);
    _relogio = new relogio::Temporizador(this);
    _relogio->setRepetir(true);
    // Estimates move with the clock even when the queue stays still. A hidden panel skips the
    // tick, so one that hid for having nothing to show comes back through a signal or another
    // conversation, not through this timer.
    connect(_relogio, &relogio::Temporizador::disparou, this, [this] {
        if (isVisible()) reconstruir();
    });
    _relogio->iniciar(kIntervaloMs);
    reconstruir();
}

PainelDaFilaDaConversa::~PainelDaFilaDaConversa() = default;

QString PainelDaFilaDaConversa::textoDaFalha() {
    return idioma::t(u"A fila mudou ou está offline. Confira a ordem e tente novamente."_s);
}

// Setting the same conversation again does nothing. An empty value is accepted and leaves the
// panel with nothing to show.
void PainelDaFilaDaConversa::definirConversa(std::optional<QString> conversaId) {
    if (conversaId == _conversaId) return;
    _conversaId = std::move(conversaId);
    reconstruir();
}

// Any one of these sources is enough to keep the panel up. With no prompt waiting but one failure
// recorded, for example, it still appears, with a header that counts 0. A true result also
// guarantees that _conversaId holds a value, which the building methods rely on when they
// dereference it.
bool PainelDaFilaDaConversa::_algoAMostrar() const {
    if (!_conversaId) return false;
    const QString& id = *_conversaId;
    return !_envio.filaDe(id).isEmpty() || !FilasDePrompts::itensRodandoNaFila(id).isEmpty() ||
           !FilasDePrompts::falhasDaFila(id).isEmpty() || !FilasDePrompts::avisosDaFila(id).isEmpty() ||
           !FilasDePrompts::impressaoDaChaveNova(id).isEmpty();
}

// Gathers what the panel shows into one string, so that two states can be compared without
// building widgets. With nothing to show it is empty. A new piece of information drawn by the
// panel should be added here too, or a change in it alone will wait for the next timer tick.
QString PainelDaFilaDaConversa::_assinaturaDoQueMostra() const {
    if (!_algoAMostrar()) return {};
    const QString& id = *_conversaId;
    // A JSON array keeps the parts apart, so two neighbouring texts cannot run together and look
    // like a different pair.
    Json partes = Json::array();
    for (const Message& m : _envio.filaDe(id))
        partes.push_back(m.toRow().toJson());
    for (const Message& m : FilasDePrompts::itensRodandoNaFila(id)) {
        partes.push_back(m.toRow().toJson());
        partes.push_back(json::js(painel_da_fila::rotuloPrevisaoDaFila(id, m.id)));
    }
    partes.push_back(json::js(painel_da_fila::rotuloPrevisaoDaFila(id)));
    partes.push_back(_envio.filaParadaDe(id).has_value());
    partes.push_back(FilasDePrompts::pararFilaEmErro(id));
    if (const auto compartilhada = FilasDePrompts::filaCompartilhadaDe(id)) {
        partes.push_back(compartilhada->retrato);
        partes.push_back(compartilhada->pronta);
        // Of the outbox just the size is taken: the list only needs to know whether something is
        // still waiting to go out.
        partes.push_back(compartilhada->caixaDeSaida.size());
        partes.push_back(compartilhada->limite());
    }
    for (const QString& aviso : FilasDePrompts::avisosDaFila(id))
        partes.push_back(json::js(aviso));
    partes.push_back(json::js(FilasDePrompts::impressaoDaChaveNova(id)));
    for (const FalhaDaFila& f : FilasDePrompts::falhasDaFila(id))
        partes.push_back(json::js(f.id + u'\n' + f.motivo));
    return QString::fromStdString(partes.dump());
}

// Drops signals that change nothing visible, which spares the person a rebuild under the pointer.
// During a rebuild the comparison is skipped, because _assinatura already describes the new state
// while the widgets may have been made from an older one; the call then goes on to reconstruir(),
// which queues itself.
void PainelDaFilaDaConversa::_aoMudarOEnvio() {
    // The estimates are kept fresh by the panel's own timer; the rows change with the queue.
    if (!_reconstruindo && _assinaturaDoQueMostra() == _assinatura) return;
    reconstruir();
}

// Rebuilds just when the width crosses kLarguraEstreita, not at each pixel. The call is queued
// because this runs inside a layout pass, where replacing the children would pull them from under
// the layout. The sheet has no narrow form.
void PainelDaFilaDaConversa::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    const bool estreitoAgora = _forma != Forma::folha && width() < kLarguraEstreita;
    if (estreitoAgora != _estreito)
        QMetaObject::invokeMethod(this, &PainelDaFilaDaConversa::reconstruir, Qt::QueuedConnection);
}

// Replaces the whole content with one made from the current state. The signature is taken first,
// then the old content leaves, and then the new one is built; rows are not updated in place.
void PainelDaFilaDaConversa::reconstruir() {
    // Building can cause resizes and signals that ask for another rebuild. Such a nested call is
    // put off to the event loop, since running it here would replace _conteudo while the outer
    // call is still filling it.
    if (_reconstruindo) {
        QMetaObject::invokeMethod(this, &PainelDaFilaDaConversa::reconstruir, Qt::QueuedConnection);
        return;
    }
    _reconstruindo = true;
    // The guard clears the flag on each way out, including the early return when there is nothing
    // to show. Left set, it would make later calls queue themselves again and again.
    const auto aoSair = qScopeGuard([this] { _reconstruindo = false; });
    _assinatura = _assinaturaDoQueMostra();
    // Cleared before the old rows leave, so the drag code cannot map a point onto a list that is
    // going away. It stays null when the new content has no list, as in the narrow form or with no
    // prompt waiting.
    _listaDeEtiquetas = nullptr;
    if (_conteudo) {
        _raiz->removeWidget(_conteudo);
        // Out of the tree at once (a search of the panel never meets the old rows), deleted
        // later (a click on one of them may still be running).
        componentes::tirarDaTela(_conteudo);
        _conteudo = nullptr;
    }
    if (!_algoAMostrar()) {
        // An inline panel gives its space back to the conversation. A sheet is shown by its own
        // host, so it stays visible and merely becomes empty.
        if (_forma != Forma::folha) setVisible(false);
        return;
    }
    if (_forma != Forma::folha) setVisible(true);
    // Before the first layout the parent's width is what the panel will get.
    const int disponivel = width() > 0 && testAttribute(Qt::WA_Resized) ? width()
                           : parentWidget()                             ? parentWidget()->width()
                                                                        : width();
    // Stored so that resizeEvent() can tell when the form drawn here no longer fits the width.
    _estreito = _forma != Forma::folha && disponivel < kLarguraEstreita;

    auto* corpo = new QWidget;
    corpo->setObjectName(u"corpoDaFila"_s);
    auto* coluna = new QVBoxLayout(corpo);
    const int margem = _forma == Forma::compacta ? tema::espaco::p : tema::espaco::m;
    coluna->setContentsMargins(margem, tema::espaco::p, margem, tema::espaco::p);
    coluna->setSpacing(tema::espaco::p);
    // A wide panel keeps its controls on the header's row: one row less under the messages.
    const bool controlesNoCabecalho =
        !_estreito && _forma != Forma::folha && disponivel >= kLarguraDosControlesNoCabecalho;
    coluna->addWidget(_cabecalho(_estreito, controlesNoCabecalho));
    // The narrow form has no list and no controls: both are reached through the sheet. Otherwise
    // the controls go in exactly one place, the header or the top of the list.
    if (!_estreito) coluna->addWidget(_lista(!controlesNoCabecalho));
    // Remembers the ceiling in force for this build. The window's resize filter compares against
    // it and rebuilds only if the value moved.
    _tetoAplicado = _tetoDaListaInline();
    // The panel may be built before it sits in its final window, so the window is looked up again
    // at each rebuild. The filter is taken off the former window first, and a panel that is its
    // own window is not observed.
    if (QWidget* janela = window(); janela && janela != this && janela != _janelaObservada) {
        if (_janelaObservada) _janelaObservada->removeEventFilter(this);
        _janelaObservada = janela;
        janela->installEventFilter(this);
    }
    // The sheet is taller than its rows: they stay at its top.
    if (_forma == Forma::folha) coluna->addStretch(1);

    // In each form _conteudo ends up as the outermost widget, the one the next rebuild has to
    // remove. The page form wraps the body first, passing kLarguraMaxima.
    if (_forma == Forma::pagina) {
        _conteudo = new Miolo(corpo, kLarguraMaxima);
    } else {
        _conteudo = corpo;
    }
    _raiz->addWidget(_conteudo);
}

// Needs _conversaId to hold a value, which reconstruir() has checked before calling. In the narrow
// form `clicavel` makes the whole header a way into the sheet, beside the button.
QWidget* PainelDaFilaDaConversa::_cabecalho(bool clicavel, bool comControles) {
    const tema::Cores& c = tema::atual().cores();
    const QString id = *_conversaId;
    auto* cabecalho = new QWidget;
    cabecalho->setObjectName(u"cabecalhoDaFila"_s);
    auto* linha = new QHBoxLayout(cabecalho);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(tema::espaco::m);
    const bool parada = _envio.filaParadaDe(id).has_value();

    auto* textos = new QVBoxLayout;
    textos->setSpacing(tema::espaco::xxs);
    QString titulo;
    if (_forma == Forma::folha) {
        titulo = idioma::t(u"Fila de prompts"_s);
    } else {
        const auto compartilhada = FilasDePrompts::filaCompartilhadaDe(id);
        // A shared queue brings its own limit; a local one uses the sending queue's maximum. With
        // 3 waiting, a limit of 20 and the queue stopped, the title reads "3 na fila (máx. 20) ·
        // Em pausa".
        const int capacidade = compartilhada ? compartilhada->limite() : _envio.filaMaxima();
        // The capacity is named as such, so the two numbers are never read as a progress.
        titulo = idioma::t(u"{n} na fila (máx. {max})"_s)
                     .replace(u"{n}"_s, QString::number(_envio.filaDe(id).size()))
                     .replace(u"{max}"_s, QString::number(capacidade));
        if (parada) titulo += u" · "_s + idioma::t(u"Em pausa"_s);
        linha->addWidget(icone(parada ? u"pausa"_s : u"fila"_s, c.primaria, tema::icone::lista));
    }
    auto* rotuloDoTitulo =
        componentes::rotulo(titulo, _forma == Forma::folha ? "tituloDeDialogo" : "tituloDeLista");
    rotuloDoTitulo->setObjectName(u"tituloDaFila"_s);
    rotuloDoTitulo->setWordWrap(false);
    if (_forma != Forma::folha) {
        // The title's two numbers say little on their own: the tooltip names them.
        const auto compartilhada = FilasDePrompts::filaCompartilhadaDe(id);
        const int capacidade = compartilhada ? compartilhada->limite() : _envio.filaMaxima();
        rotuloDoTitulo->setToolTip(idioma::t(u"{n} prompts esperando, de até {max} que a fila comporta"_s)
                                       .replace(u"{n}"_s, QString::number(_envio.filaDe(id).size()))
                                       .replace(u"{max}"_s, QString::number(capacidade)));
    }
    auto* previsao = componentes::rotulo(painel_da_fila::rotuloPrevisaoDaFila(id), "legenda");
    previsao->setObjectName(u"previsaoDaFila"_s);
    previsao->setWordWrap(false);
    textos->addWidget(rotuloDoTitulo);
    textos->addWidget(previsao);
    linha->addLayout(textos, 1);
    if (comControles) linha->addLayout(_controles());

    if (clicavel) {
        auto* expandir = componentes::botaoDeIcone(u"expandir"_s, idioma::t(u"Fila de prompts"_s));
        expandir->setObjectName(u"abrirFolhaDaFila"_s);
        connect(expandir, &QToolButton::clicked, this,
                [this] { assincrono::soltar(abrirFolha(), u"[fila] a folha da fila falhou: "_s); });
        linha->addWidget(expandir);
        cabecalho->setCursor(Qt::PointingHandCursor);
        // The filter recognises this widget by its object name, so renaming it would stop the
        // header from responding to clicks.
        cabecalho->installEventFilter(this);
    }
    return cabecalho;
}

// Serves three kinds of object: the observed window, the narrow header and the handles of the
// labels. They are told apart by pointer or object name.
bool PainelDaFilaDaConversa::eventFilter(QObject* alvo, QEvent* evento) {
    // The window's height bounds the inline list: a new height that moves the bound redraws it.
    if (alvo == _janelaObservada && evento->type() == QEvent::Resize) {
        // The ceiling is clamped, so many height changes leave it where it was and cost nothing.
        // The rebuild is queued to let the window finish its own resize first.
        if (_forma != Forma::folha && isVisible() && _tetoDaListaInline() != _tetoAplicado)
            QMetaObject::invokeMethod(this, &PainelDaFilaDaConversa::reconstruir, Qt::QueuedConnection);
        // The window must still receive its own resize event, so it is not consumed.
        return false;
    }
    if (alvo->objectName() == u"cabecalhoDaFila"_s && evento->type() == QEvent::MouseButtonRelease) {
        assincrono::soltar(abrirFolha(), u"[fila] a folha da fila falhou: "_s);
        return true;
    }
    // Dragging starts only from a label's handle; the drop place is where the pointer lets go.
    if (alvo->objectName() == u"alca"_s && _listaDeEtiquetas) {
        // The handle is created as a direct child of its label, and this is how the prompt being
        // dragged is found.
        auto* etiqueta = qobject_cast<EtiquetaDaFila*>(alvo->parent());
        if (evento->type() == QEvent::MouseButtonPress && etiqueta) {
            // Queue positions start at 1 and list indexes at 0, so the prompt in position 3 starts
            // its drag from index 2. The lower bound keeps a position of 0 from becoming -1, which
            // means that no drag is under way.
            _arrastando = std::max(0, _envio.posicaoNaFila(etiqueta->mensagem()) - 1);
            // Consuming the press is enough to start: Qt sends the matching release to the widget
            // that was pressed, so the handle gets it even if the pointer has left the row.
            return true;
        }
        if (evento->type() == QEvent::MouseButtonRelease && _arrastando >= 0) {
            const auto* solto = static_cast<QMouseEvent*>(evento);
            // Mapped to the list inside the scroll area, not to the visible window onto it, so the
            // scrolled distance is already counted.
            const QPoint ponto = _listaDeEtiquetas->mapFromGlobal(solto->globalPosition().toPoint());
            const int n = int(_envio.filaDe(*_conversaId).size());
            // Rows have a fixed height and no spacing, so a division gives the index: a drop two
            // and a half rows down lands on index 2. Above the first row or below the last one,
            // the clamp picks the nearest end.
            const int para = std::clamp(ponto.y() / kAlturaPorPrompt, 0, std::max(0, n - 1));
            // The drag ends here even when the prompt is dropped on its own place and nothing is
            // reordered.
            const int de = std::exchange(_arrastando, -1);
            if (para != de) soltar(de, para);
            return true;
        }
    }
    return QWidget::eventFilter(alvo, evento);
}

// Both arguments are indexes from 0, with `para` the place the prompt should end up in.
void PainelDaFilaDaConversa::soltar(int de, int para) {
    if (!_conversaId) return;
    const QString id = *_conversaId;
    // The reorder counts its insertion place in the list before the removal.
    const int insercao = de < para ? para + 1 : para;
    acao([id, de, insercao]() { return FilasDePrompts::reordenarFilaEm(id, de, insercao); });
}

// Runs an operation without making the caller wait. A false result and an exception lead to the
// same notice, so an operation reports a refusal by returning false or by throwing.
void PainelDaFilaDaConversa::acao(std::function<QCoro::Task<bool>()> operacao) {
    // The coroutine captures nothing and receives all it needs as parameters, which live in its
    // frame. Captures would belong to this local lambda, which is gone once the method returns.
    // Keeping `op` in the frame also keeps the operation's own captures alive across its awaits.
    auto corrida = [](QPointer<PainelDaFilaDaConversa> painel,
                      std::function<QCoro::Task<bool>()> op) -> QCoro::Task<> {
        bool certo = false;
        try {
            certo = co_await op();
        } catch (const std::exception& e) {
            depuracao::escrever(u"[fila] a operação da fila falhou: "_s + QString::fromUtf8(e.what()));
        }
        // The panel may have been destroyed during the await; the notice then has no widget to
        // belong to and is left out.
        if (!certo && painel) avisar(painel, textoDaFalha());
    };
    assincrono::soltar(corrida(QPointer<PainelDaFilaDaConversa>(this), std::move(operacao)),
                       u"[fila] a operação da fila falhou: "_s);
}

// Returns a layout with no parent widget yet; the header or the list takes it in.
QHBoxLayout* PainelDaFilaDaConversa::_controles() {
    const QString id = *_conversaId;
    const auto compartilhada = FilasDePrompts::filaCompartilhadaDe(id);
    const bool parada = _envio.filaParadaDe(id).has_value();
    auto* controles = new QHBoxLayout;
    controles->setSpacing(tema::espaco::p);
    auto* alternar = botaoComIcone(parada ? idioma::t(u"Continuar"_s) : idioma::t(u"Pausar fila"_s),
                                   parada ? u"play"_s : u"pausa"_s);
    alternar->setObjectName(u"alternarFila"_s);
    // The click acts on the state the button was drawn with, so it does what its label says even
    // if the queue has moved since.
    connect(alternar, &QPushButton::clicked, this, [this, id, parada] {
        acao([this, id, parada]() -> QCoro::Task<bool> {
            // Resuming a shared queue waits for the server: its refusal shows the notice.
            if (parada)
                co_await FilasDePrompts::retomarFila(id);
            else
                _envio.desativarFilaEm(id);
            // Both branches end in true, so the failure notice for this button comes from an
            // exception alone.
            co_return true;
        });
    });
    controles->addWidget(alternar);
    auto* pararEmErro = chip(idioma::t(u"Parar em erro"_s), FilasDePrompts::pararFilaEmErro(id));
    pararEmErro->setObjectName(u"pararEmErro"_s);
    // Connected to clicked and not toggled: it carries the new state and is not emitted by
    // setChecked(), so drawing the chip starts no operation.
    connect(pararEmErro, &QPushButton::clicked, this, [this, id](bool marcado) {
        acao([id, marcado]() -> QCoro::Task<bool> {
            co_await FilasDePrompts::definirPararFilaEmErro(id, marcado);
            co_return true;
        });
    });
    controles->addWidget(pararEmErro);
    if (compartilhada) {
        const Json* v = json::campo(compartilhada->retrato, "notify");
        // A missing or non-boolean "notify" counts as off. The type is tested before get<bool>(),
        // which would throw on another type.
        auto* avisarAoTerminar =
            chip(idioma::t(u"Avisar ao terminar"_s), v && v->is_boolean() && v->get<bool>());
        avisarAoTerminar->setObjectName(u"avisarAoTerminar"_s);
        connect(avisarAoTerminar, &QPushButton::clicked, this, [this, id](bool marcado) {
            acao([id, marcado]() {
                // The task's own result goes back to acao(), so here a plain false also shows the
                // notice.
                return FilasDePrompts::configurarFilaCompartilhada(id, u"settings"_s, marcado);
            });
        });
        controles->addWidget(avisarAoTerminar);
    }
    return controles;
}

// Without a usable window height there is nothing to take a share of, so the fixed maximum
// applies. Otherwise a window 600 px high offers 100 px, which is then raised to two rows or
// lowered to kAlturaMaximaInline if it falls outside them.
int PainelDaFilaDaConversa::_tetoDaListaInline() const {
    // Inline the list takes at most a sixth of the window's height (never less than two rows),
    // so the queue does not push the conversation off a small window.
    const QWidget* janela = window();
    if (!janela || janela == this || janela->height() <= 0) return kAlturaMaximaInline;
    return std::clamp(janela->height() / 6, 2 * kAlturaPorPrompt, kAlturaMaximaInline);
}

// Builds, from top to bottom, the controls if asked, the sync hint, the running prompts, the
// waiting ones, the key fingerprint, the warnings and the failures. Needs _conversaId to hold a
// value.
QWidget* PainelDaFilaDaConversa::_lista(bool comControles) {
    const tema::Cores& c = tema::atual().cores();
    const QString id = *_conversaId;
    auto* caixa = new QWidget;
    caixa->setObjectName(u"listaDaFila"_s);
    auto* coluna = new QVBoxLayout(caixa);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(tema::espaco::p);
    const auto compartilhada = FilasDePrompts::filaCompartilhadaDe(id);

    if (comControles) {
        QHBoxLayout* controles = _controles();
        controles->addStretch();
        coluna->addLayout(controles);
    }

    // Shown while the shared queue is not ready or while something in its outbox has yet to leave
    // this device.
    if (compartilhada && (!compartilhada->pronta || !compartilhada->caixaDeSaida.isEmpty())) {
        auto* aguardando = componentes::rotulo(
            idioma::t(u"Aguardando sincronização. O executor precisa estar conectado."_s), "legenda");
        aguardando->setObjectName(u"aguardandoSincronizacao"_s);
        coluna->addWidget(aguardando);
    }

    // Prompts running on the executor device.
    for (const Message& m : FilasDePrompts::itensRodandoNaFila(id)) {
        auto* linha = new QWidget;
        linha->setObjectName(u"rodando-"_s + m.id);
        auto* h = new QHBoxLayout(linha);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(tema::espaco::p);
        h->addWidget(icone(u"play"_s, c.primaria, 18), 0, Qt::AlignTop);
        auto* textos = new QVBoxLayout;
        textos->setSpacing(0);
        textos->addWidget(new LinhaCortada(textoDaMensagem(m)));
        // Without an estimate the header already says so once.
        QString estado = idioma::t(u"Executando no aparelho vinculado"_s);
        if (FilasDePrompts::previsaoDaFila(id, m.id))
            estado += u" · "_s + painel_da_fila::rotuloPrevisaoDaFila(id, m.id);
        textos->addWidget(componentes::rotulo(estado, "legenda"));
        h->addLayout(textos, 1);
        coluna->addWidget(linha);
    }

    // The waiting prompts, in order.
    const QList<Message> fila = _envio.filaDe(id);
    if (!fila.isEmpty()) {
        auto* etiquetas = new QWidget;
        etiquetas->setObjectName(u"etiquetasDaFila"_s);
        auto* col = new QVBoxLayout(etiquetas);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        // The sheet uses the compact labels as well; just the page form has full ones.
        const bool compacta = _forma != Forma::pagina;
        for (const Message& m : fila) {
            auto* etiqueta = new EtiquetaDaFila(m, compacta, _envio, nullptr, _area);
            // The drop calculation divides by this same constant, so the rows must keep exactly
            // this height and the column must stay without margins or spacing.
            etiqueta->setFixedHeight(kAlturaPorPrompt);
            // The panel, not the label, handles the drag, since a drop needs the whole list to
            // find its place.
            etiqueta->alca()->installEventFilter(this);
            col->addWidget(etiqueta);
        }
        col->addStretch();
        auto* rolagem = new QScrollArea;
        rolagem->setObjectName(u"rolagemDaFila"_s);
        rolagem->setFrameShape(QFrame::NoFrame);
        rolagem->setWidgetResizable(true);
        rolagem->setWidget(etiquetas);
        rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        const int teto = _forma == Forma::folha ? kAlturaMaximaNaFolha : _tetoDaListaInline();
        // A short queue takes just the height of its rows. Past the ceiling the area stops growing
        // and scrolls.
        rolagem->setFixedHeight(std::min(int(fila.size()) * kAlturaPorPrompt, teto));
        coluna->addWidget(rolagem);
        // Assigned only when there are rows; this is what enables the drag code in eventFilter().
        _listaDeEtiquetas = etiquetas;
    }

    // The fingerprint of a content key this device began to use: the server hands it over
    // unsigned, so the person compares it with the other device's.
    if (const QString impressao = FilasDePrompts::impressaoDaChaveNova(id); !impressao.isEmpty()) {
        auto* linha = new QHBoxLayout;
        linha->setSpacing(tema::espaco::p);
        linha->addWidget(icone(u"cadeado"_s, c.primaria, 18), 0, Qt::AlignTop);
        auto* texto = componentes::rotulo(
            idioma::t(
                u"Chave desta fila compartilhada: %1. Confira se os outros aparelhos mostram a mesma."_s)
                .arg(impressao),
            "legenda");
        texto->setObjectName(u"impressaoDaChave"_s);
        // The fingerprint is inserted into the sentence as data, so it must not be read as markup.
        texto->setTextFormat(Qt::PlainText);
        texto->setTextInteractionFlags(Qt::TextSelectableByMouse);
        texto->setWordWrap(true);
        linha->addWidget(texto, 1);
        coluna->addLayout(linha);
    }

    // Warnings about the shared queue itself.
    const QStringList avisos = FilasDePrompts::avisosDaFila(id);
    for (qsizetype i = 0; i < avisos.size(); ++i) {
        auto* linha = new QHBoxLayout;
        linha->setSpacing(tema::espaco::p);
        linha->addWidget(icone(u"aviso"_s, c.erro, 18), 0, Qt::AlignTop);
        auto* texto = componentes::rotulo(avisos[i], "legenda");
        // Warnings are plain texts without an id, so their place in the list tells their object
        // names apart.
        texto->setObjectName(u"avisoDaFila-"_s + QString::number(i));
        texto->setWordWrap(true);
        linha->addWidget(texto, 1);
        coluna->addLayout(linha);
    }

    // The first two failures of a shared queue.
    const QList<FalhaDaFila> falhas = FilasDePrompts::falhasDaFila(id);
    for (qsizetype i = 0; i < std::min<qsizetype>(2, falhas.size()); ++i) {
        auto* linha = new QHBoxLayout;
        linha->setSpacing(tema::espaco::p);
        linha->addWidget(icone(u"erro"_s, c.erro, 18), 0, Qt::AlignTop);
        auto* motivo = componentes::rotulo(falhas[i].motivo);
        motivo->setObjectName(u"falha-"_s + falhas[i].id);
        motivo->setStyleSheet(u"color: %1;"_s.arg(tema::css(c.erro)));
        // Room for two lines of text plus 2 px, so a long reason cannot push the rest of the panel
        // down.
        motivo->setMaximumHeight(motivo->fontMetrics().lineSpacing() * 2 + 2);
        linha->addWidget(motivo, 1);
        coluna->addLayout(linha);
    }
    return caixa;
}

// Shows this same class in its sheet form, for the conversation selected at the moment of opening;
// a later definirConversa() on this panel does not reach the sheet.
QCoro::Task<> PainelDaFilaDaConversa::abrirFolha() {
    if (!_conversaId) co_return;
    FilaDeEnvio* envio = &_envio;
    tema::Avisos* avisos = &_avisos;
    AreaTrabalho* area = &_area;
    const std::optional<QString> conversa = _conversaId;
    // The builder captures plain pointers and a copy of the conversation instead of `this`,
    // because the panel may go away while the sheet is open. The objects behind the pointers must
    // outlive the sheet.
    std::function<QWidget*(largura::Painel&)> construir = [envio, avisos, area,
                                                           conversa](largura::Painel&) -> QWidget* {
        return new PainelDaFilaDaConversa(conversa, Forma::folha, *envio, nullptr, *avisos, *area);
    };
    QWidget* contexto = this;
    const std::optional<QColor> semCor;
    co_await largura::mostrarPainel(construir, contexto, semCor, true, true);
}

// ---- The label

EtiquetaDaFila::EtiquetaDaFila(Message mensagem, bool compacta, FilaDeEnvio& envio, QWidget* pai, AreaTrabalho& area)
    : QWidget(pai), _envio(envio), _area(area), _mensagem(std::move(mensagem)), _compacta(compacta) {
    // The label works on its own copy of the message and does not refresh it: when the queue
    // changes, the panel makes new labels.
    const tema::Cores& c = tema::atual().cores();
    setObjectName(u"linha-fila-"_s + _mensagem.id);
    setMinimumHeight(kAlturaMinima);
    auto* linha = new QHBoxLayout(this);
    linha->setContentsMargins(tema::espaco::xs, tema::espaco::xs, tema::espaco::xs, tema::espaco::xs);
    linha->setSpacing(tema::espaco::p);

    // It must be a child of the label itself, because the panel reaches the label through the
    // handle's parent. The object name is likewise what the panel's filter looks for.
    _alca = icone(u"alca"_s, c.naSuperficieVariante, 18, this);
    _alca->setObjectName(u"alca"_s);
    _alca->setCursor(Qt::OpenHandCursor);
    linha->addWidget(_alca);

    // Read once; a change of order alters the panel's signature and so brings new labels with new
    // numbers.
    const int posicao = _envio.posicaoNaFila(_mensagem);
    auto* numero = componentes::rotulo(QString::number(posicao), "tituloDeLista");
    numero->setObjectName(u"numero"_s);
    numero->setWordWrap(false);
    linha->addWidget(numero);

    auto* textos = new QVBoxLayout;
    textos->setSpacing(0);
    auto* texto = new LinhaCortada(textoDaMensagem(_mensagem));
    texto->setObjectName(u"texto"_s);
    if (_compacta) {
        QFont menor = texto->font();
        // A compact label uses slightly smaller text: 10 pt becomes 9.2 pt.
        menor.setPointSizeF(menor.pointSizeF() * 0.92);
        texto->setFont(menor);
    }
    textos->addWidget(texto);
    // Without an estimate the panel's header already says so once; the row keeps its text.
    if (FilasDePrompts::previsaoDaFila(_conversaId(), _mensagem.id)) {
        auto* previsao = new LinhaCortada(painel_da_fila::rotuloPrevisaoDaFila(_conversaId(), _mensagem.id));
        previsao->setProperty("papel", u"legenda"_s);
        previsao->setObjectName(u"previsao"_s);
        textos->addWidget(previsao);
    }
    linha->addLayout(textos, 1);

    _posicao = componentes::rotulo(rotuloDaPosicaoParaTeste(posicao), "legenda");
    _posicao->setObjectName(u"rotuloDaPosicao"_s);
    _posicao->setWordWrap(false);
    // Starts hidden, since the width is not known yet; resizeEvent() decides.
    _posicao->setVisible(false);
    linha->addWidget(_posicao);

    const bool compartilhada = FilasDePrompts::filaCompartilhadaDe(_conversaId()) != nullptr;
    // The wording depends on whether the queue is shared, but both buttons lead to the same
    // _orientar().
    auto* orientar =
        botaoComIcone(compartilhada ? idioma::t(u"Rodar agora"_s) : idioma::t(u"Orientar"_s), u"avancar"_s);
    orientar->setObjectName(u"orientar-"_s + _mensagem.id);
    connect(orientar, &QPushButton::clicked, this, [this] { _seguro([this] { return _orientar(); }); });
    linha->addWidget(orientar);

    auto* cancelar = componentes::botaoDeIcone(u"lixeira"_s, idioma::t(u"Cancelar mensagem"_s));
    cancelar->setObjectName(u"cancelar"_s);
    connect(cancelar, &QToolButton::clicked, this, [this] { _seguro([this] { return _cancelar(); }); });
    linha->addWidget(cancelar);

    _opcoes = componentes::botaoDeIcone(u"pontos"_s, idioma::t(u"Opções da fila"_s));
    _opcoes->setObjectName(u"opcoes"_s);
    connect(_opcoes, &QToolButton::clicked, this,
            [this] { _seguro([this] { return abrirMenuParaTeste(); }); });
    linha->addWidget(_opcoes);
}

// Position 1 or lower reads as next in line; position 3 reads "Na fila · 3".
QString EtiquetaDaFila::rotuloDaPosicaoParaTeste(int posicao) {
    if (posicao <= 1) return idioma::t(u"Próxima na fila"_s);
    return idioma::t(u"Na fila"_s) + u" · "_s + QString::number(posicao);
}

// The position in words is an extra for wide labels of the page form. The number at the left stays
// in all of them.
void EtiquetaDaFila::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    _posicao->setVisible(!_compacta && width() >= kLarguraDaPosicao);
}

void EtiquetaDaFila::paintEvent(QPaintEvent* evento) {
    QWidget::paintEvent(evento);
    QPainter p(this);
    p.setPen(QPen(tema::atual().cores().divisor, tema::linha::divisor));
    p.drawLine(0, 0, width(), 0);
}

// Hides the notices on display first, so quick actions one after another do not pile up, and shows
// this one for two seconds.
void EtiquetaDaFila::_aviso(const QString& texto) {
    AvisoNoTopo::esconderAvisos();
    avisar(this, texto, 2'000);
}

// The label's counterpart of the panel's acao(), with the same use of parameters to keep the
// action alive in the frame. Its tasks return nothing, so just an exception brings the general
// failure notice; a refusal is told by the action itself.
void EtiquetaDaFila::_seguro(std::function<QCoro::Task<>()> acao) {
    auto corrida = [](QPointer<EtiquetaDaFila> eu, std::function<QCoro::Task<>()> a) -> QCoro::Task<> {
        bool falhou = false;
        try {
            co_await a();
        } catch (const std::exception& e) {
            falhou = true;
            depuracao::escrever(u"[fila] a ação da etiqueta falhou: "_s + QString::fromUtf8(e.what()));
        }
        if (falhou && eu) eu->_aviso(PainelDaFilaDaConversa::textoDaFalha());
    };
    assincrono::soltar(corrida(QPointer<EtiquetaDaFila>(this), std::move(acao)),
                       u"[fila] a ação da etiqueta falhou: "_s);
}

// Reprioritising changes the queue, which can make the panel replace its labels during the await.
// The pointer is therefore checked before _aviso() touches the label again.
QCoro::Task<> EtiquetaDaFila::_orientar() {
    QPointer<EtiquetaDaFila> eu(this);
    const bool agora = co_await _envio.redirecionarMensagemDaFila(_conversaId(), _mensagem.id);
    if (!eu) co_return;
    _aviso(agora ? idioma::t(u"Mensagem priorizada e enviada como próxima."_s)
                 : idioma::t(u"A mensagem foi priorizada e aguarda a resposta atual encerrar."_s));
}

QCoro::Task<> EtiquetaDaFila::_cancelar() {
    QPointer<EtiquetaDaFila> eu(this);
    QList<dialogos_da_gaveta::BotaoDoDialogo> botoes;
    // "Voltar" carries no value and the confirmation carries true, so testing whether there is a
    // value is enough to know the answer.
    botoes.append({idioma::t(u"Voltar"_s), std::nullopt, u"voltar"_s, false, false});
    botoes.append({idioma::t(u"Cancelar mensagem"_s), QVariant(true), u"confirmarCancelar"_s, false, true});
    const QString titulo = idioma::t(u"Cancelar mensagem?"_s);
    const QString corpo =
        idioma::t(u"Ela ainda não foi enviada. As outras mensagens da fila serão preservadas."_s);
    QWidget* contexto = this;
    const std::optional<QVariant> escolha =
        co_await dialogos_da_gaveta::perguntar(contexto, titulo, corpo, botoes);
    // If the label disappeared while the question was open, nothing is removed, even after a
    // confirmation.
    if (!eu || !escolha) co_return;
    // Everything the removal needs is copied before the await, and nothing of the label is used
    // after it, since the removal may cause the label to be replaced.
    const QString conversa = _conversaId();
    const QString id = _mensagem.id;
    FilaDeEnvio& envio = _envio;
    co_await envio.removerDaFilaEm(conversa, id);
}

QCoro::Task<> EtiquetaDaFila::abrirMenuParaTeste() {
    QPointer<EtiquetaDaFila> eu(this);
    const bool compartilhada = FilasDePrompts::filaCompartilhadaDe(_conversaId()) != nullptr;
    const auto parada = _envio.filaParadaDe(_conversaId());
    // Only a queue the person switched off offers "Ativar fila". One stopped for another reason
    // still offers "Desativar fila".
    const bool desativada = parada && parada->motivo == MotivoDaParada::desativada;
    QList<largura::ItemDoPonteiro> itens;
    itens.append({u"editar"_s, false, idioma::t(u"Editar mensagem"_s), u"editar"_s});
    // The side chat is offered for local queues only.
    if (!compartilhada)
        itens.append({u"lateral"_s, false, idioma::t(u"Abrir no chat lateral"_s), u"lateral"_s});
    itens.append({desativada ? u"play"_s : u"pausa"_s, false,
                  desativada ? idioma::t(u"Ativar fila"_s) : idioma::t(u"Desativar fila"_s), u"alternar"_s});
    itens.append({u"seta_baixo"_s, false, idioma::t(u"Mover para baixo"_s), u"baixo"_s});
    itens.append({u"lixeira"_s, true, idioma::t(u"Cancelar mensagem"_s), u"cancelar"_s});
    // The menu opens just below the options button; if that is not visible, it opens at the
    // window's top left corner.
    QPoint ponto;
    if (_opcoes && _opcoes->isVisible())
        ponto = _opcoes->mapToGlobal(QPoint(0, _opcoes->height()));
    else if (window())
        ponto = window()->mapToGlobal(QPoint(0, 0));
    QWidget* contexto = this;
    const std::optional<QVariant> valor = co_await largura::menuNoPonteiro(contexto, ponto, itens);
    if (!eu || !valor) co_return;
    const QString escolhido = valor->toString();
    co_await escolherParaTeste(escolhido);
}

// Carries out a menu choice by its value; an unknown value does nothing. References and ids are
// copied to locals first, so the code after an await does not have to reach them through a label
// that may be gone.
QCoro::Task<> EtiquetaDaFila::escolherParaTeste(QString valor) {
    QPointer<EtiquetaDaFila> eu(this);
    FilaDeEnvio& envio = _envio;
    AreaTrabalho& area = _area;
    const QString conversa = _conversaId();
    const QString id = _mensagem.id;
    if (valor == u"editar"_s) {
        co_await _editar();
    } else if (valor == u"lateral"_s) {
        const std::optional<QString> nova =
            co_await envio.abrirMensagemDaFilaEmNovoChat(conversa, id);
        if (eu && nova) area.abrirNoMosaico(*nova);
    } else if (valor == u"alternar"_s) {
        // The reason is read again now: the queue may have moved while the menu was open.
        const auto parada = envio.filaParadaDe(conversa);
        // The same test as in the menu: just the switched-off state is resumed, and any other
        // state leads to switching the queue off.
        if (parada && parada->motivo == MotivoDaParada::desativada)
            envio.retomarFilaEm(conversa);
        else
            envio.desativarFilaEm(conversa);
    } else if (valor == u"baixo"_s) {
        const bool moveu = co_await envio.moverMensagemDaFilaParaBaixo(conversa, id);
        // A false result is told to the person as the prompt already being last.
        if (eu && !moveu) _aviso(idioma::t(u"Esta já é a última mensagem da fila."_s));
    } else if (valor == u"cancelar"_s) {
        co_await _cancelar();
    }
}

QCoro::Task<> EtiquetaDaFila::_editar() {
    QPointer<EtiquetaDaFila> eu(this);
    const QString inicial = _mensagem.text();
    // The builder takes a copy of the text and not the label, so the editor stays usable if the
    // queue changes and the label is replaced.
    std::function<QWidget*(largura::Painel&)> construir = [inicial](largura::Painel& painel) -> QWidget* {
        auto* caixa = new QWidget;
        caixa->setObjectName(u"editarMensagemDaFila"_s);
        auto* coluna = new QVBoxLayout(caixa);
        coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
        coluna->setSpacing(tema::espaco::m);
        coluna->addWidget(componentes::rotulo(idioma::t(u"Editar mensagem da fila"_s), "tituloDeDialogo"));
        auto* campo = new QPlainTextEdit(inicial);
        campo->setObjectName(u"campo"_s);
        const int linhaDeTexto = campo->fontMetrics().lineSpacing();
        // The field holds between 3 and 10 lines of text plus 16 px: with lines of 20 px, from 76
        // to 216 px high.
        campo->setMinimumHeight(linhaDeTexto * 3 + 16);
        campo->setMaximumHeight(linhaDeTexto * 10 + 16);
        coluna->addWidget(campo);
        auto* botoes = new QHBoxLayout;
        botoes->addStretch();
        auto* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
        cancelar->setObjectName(u"cancelar"_s);
        auto* salvar = componentes::botao(idioma::t(u"Salvar"_s), "preenchido");
        salvar->setObjectName(u"salvar"_s);
        botoes->addWidget(cancelar);
        botoes->addWidget(salvar);
        coluna->addLayout(botoes);
        // The panel is watched through a QPointer, so a click that arrives after it is gone does
        // nothing.
        QPointer<largura::Painel> p(&painel);
        QObject::connect(cancelar, &QPushButton::clicked, cancelar, [p] {
            if (p) p->fechar(std::nullopt);
        });
        QObject::connect(salvar, &QPushButton::clicked, salvar, [p, campo] {
            // An emptied field still closes with a value, unlike "Cancelar", which closes with
            // none. The empty text thus goes on to the queue, and its refusal shows the notice
            // below.
            if (p) p->fechar(QVariant(campo->toPlainText()));
        });
        campo->setFocus();
        return caixa;
    };
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = 520;
    opcoes.altura = 420;
    opcoes.dispensavel = true;
    QWidget* contexto = this;
    const std::optional<QVariant> texto = co_await largura::abrirPainel(contexto, construir, opcoes);
    // Without a result, or with the label gone in the meantime, the edit is dropped and the queue
    // stays as it was.
    if (!eu || !texto) co_return;
    const QString conversa = _conversaId();
    const QString id = _mensagem.id;
    const QString novo = texto->toString();
    FilaDeEnvio& envio = _envio;
    const bool salvou = co_await envio.editarMensagemNaFila(conversa, id, novo);
    if (eu && !salvou) _aviso(idioma::t(u"A mensagem vazia não foi salva."_s));
}

namespace painel_da_fila {

// The time is a parameter, so the same estimate gives the same text for a given clock.
QString rotuloPrevisaoDaFila(const std::optional<PrevisaoDaFila>& previsao, const QDateTime& agoraLocal) {
    if (!previsao) return idioma::t(u"Estimativa indisponível"_s);
    // A negative remainder, from an estimate already overrun, counts as zero.
    const qint64 segundos = std::max<qint64>(0, previsao->restanteMs / 1000);
    // Minutes are rounded up and are at least 1: 60 s gives 1, 61 s gives (61 + 59) / 60 = 2, and
    // 0 s still gives 1.
    const qint64 minutos = std::max<qint64>(1, (segundos + 59) / 60);
    const QDateTime fim = previsao->terminaEm(agoraLocal);
    return idioma::t(u"Estimativa"_s) + u": ≈ "_s + QString::number(minutos) + u' ' + idioma::t(u"min"_s) +
           u" · "_s + idioma::t(u"termina"_s) + u" ~"_s + fim.toString(u"HH:mm"_s);
}

// Without an item the estimate asked for is the conversation's, as in the header; with one it is
// that prompt's. The clock is converted to local time because the label shows an hour of the day.
QString rotuloPrevisaoDaFila(const QString& conversaId, const std::optional<QString>& itemId) {
    return rotuloPrevisaoDaFila(FilasDePrompts::previsaoDaFila(conversaId, itemId),
                                relogio::agora().toLocalTime());
}

} // namespace painel_da_fila
