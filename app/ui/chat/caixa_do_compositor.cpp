/*
 * Builds the chat composer and carries a prompt from the keyboard to the send queue.
 * CampoDoCompositor mirrors its text and caret with a shared EntradaComMencoes, and
 * CompositorDaConversa lays out the field, the attachments and the footer, refreshing them when a
 * service or its Entradas change. EstadoDoCompositor owns that controller, the ready attachments
 * and their preparation, and hands the composer callbacks through entradas. Its enviar may wait
 * for files and mentions, so it checks after each wait that the state still exists, and before
 * clearing the field after mentions that account, conversation and text are the same. When the
 * queue refuses the prompt, restaurar puts it back.
 */
#include "ui/chat/caixa_do_compositor.h"

#include "aprender/aprender_lumora.h"
#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/plano/plano_da_conversa.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/base/assincrono.h"
#include "core/conversas/tipo_da_conversa.h"
#include "core/diagnostico/falha_de_sync.h"
#include "core/ferramentas/ditado.h"
#include "core/fila_prompts/indisponibilidade_da_fila.h"
#include "core/indice/atalhos_compositor.h"
#include "core/projetos/projeto.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "plataforma/recursos.h"
#include "ui/arquivos/visualizador_de_imagens.h"
#include "ui/arquivos/visualizador_doc.h"
#include "ui/base/componentes.h"
#include "ui/base/entrada_desktop.h"
#include "ui/base/tema.h"
#include "ui/chat/anexos_do_compositor.h"
#include "ui/chat/chip_de_politica.h"
#include "ui/chat/compositor_da_conversa.h"
#include "ui/chat/folha_do_modelo.h"
#include "ui/chat/guarda_da_tela.h"
#include "ui/chat/guia_no_chat.h"
#include "ui/chat/mcp_conversa.h"
#include "ui/chat/medidor_da_conversa.h"
#include "ui/chat/mencoes_compositor.h"
#include "ui/chat/menu_de_atalhos.h"
#include "ui/chat/pastilhas_compositor.h"
#include "ui/chat/preparo_de_anexos.h"
#include "ui/navegacao/menu_arquivo_desktop.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The end of the footer: the model, dictation, stop and send buttons, placed here from the
// right as a row layout would, in a slot of one fixed size that always has room for the stop
// button too. The stop button coming and going moves nothing outside the slot, so nothing that
// holds the composer is laid out again (the slot has no layout to ask its parents for one).
// The slot takes a new size only when a button's own size changes.
class FimDoRodapeDoCompositor : public QWidget {
public:
    // The spacing is the footer row's own, so the buttons placed by hand here stand as far apart
    // as the widgets the row's layout places.
    explicit FimDoRodapeDoCompositor(int espacamento) : _espacamento(espacamento) {}

    // A widget, or a fixed space (no widget), in order from the left; a reserved widget
    // counts in the slot's width while hidden too.
    void acrescentar(QWidget* w, Qt::Alignment alinhamento = {}, bool reservado = false) {
        w->setParent(this);
        _itens.push_back({w, 0, alinhamento, reservado});
    }
    // A fixed space adds to the width by itself and does not count as a widget, so the normal
    // spacing is still added between the widgets on its two sides.
    void acrescentarEspaco(int largura) { _itens.push_back({nullptr, largura, {}, false}); }

    // Takes the size for what is shown and reserved, and places the shown ones.
    void dispor() {
        // A hidden widget has no size in a layout: a reserved one keeps the size it would have.
        const auto tamanhoDe = [](QWidget* w) {
            if (!w->isHidden()) return QWidgetItem(w).sizeHint();
            // The same bounds a layout item would apply, needed because QWidgetItem reports an
            // empty size for a hidden widget. An empty spacer has an invalid hint of -1 by -1, so
            // its fixed minimum is what gives it a width.
            return w->sizeHint()
                .expandedTo(w->minimumSizeHint())
                .expandedTo(w->minimumSize())
                .boundedTo(w->maximumSize());
        };
        // Widths as a row would give them, first with every reserved widget shown.
        const auto larguraTotal = [&](bool comReservados) {
            // Spacing goes in front of each counted widget except the first, so a skipped widget
            // takes its spacing away with it. The placing loop below has to follow the same rule,
            // or the last button would not end at the right edge.
            int total = 0;
            bool algum = false;
            for (const Item& i : _itens) {
                if (!i.w) {
                    total += i.espaco;
                    continue;
                }
                if (i.w->isHidden() && !(comReservados && i.reservado)) continue;
                total += (algum ? _espacamento : 0) + tamanhoDe(i.w).width();
                algum = true;
            }
            return total;
        };
        int altura = 0;
        for (const Item& i : _itens)
            if (i.w && (!i.w->isHidden() || i.reservado)) altura = std::max(altura, tamanhoDe(i.w).height());
        // The width counts the reserved widgets, while the start of the row counts just the shown
        // ones. With spacing 4 and widths of 100, a space of 3, 30, 32 (stop), 6 (gap) and 38, the
        // slot is 225 wide; with stop and gap hidden the row needs 179, so it starts at x 46 and
        // still ends at 225. A size change here brings resizeEvent and a second pass, which finds
        // the same size and ends there.
        setFixedSize(larguraTotal(true), altura);
        int x = width() - larguraTotal(false);
        bool algum = false;
        for (const Item& i : _itens) {
            if (!i.w) {
                x += i.espaco;
                continue;
            }
            if (i.w->isHidden()) continue;
            if (algum) x += _espacamento;
            algum = true;
            const int largura = tamanhoDe(i.w).width();
            // A temporary layout item applies the alignment and the widget's size limits to the
            // rectangle. It does not own the widget, so nothing is deleted when it goes out of
            // scope.
            QWidgetItem item(i.w);
            item.setAlignment(i.alinhamento);
            item.setGeometry(QRect(x, 0, largura, altura));
            x += largura;
        }
    }

protected:
    bool event(QEvent* e) override {
        // A button's size or visibility changed (a parent without a layout is told so).
        if (e->type() == QEvent::LayoutRequest) dispor();
        return QWidget::event(e);
    }
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        dispor();
    }

private:
    struct Item {
        QWidget* w;
        int espaco;
        Qt::Alignment alinhamento;
        bool reservado;
    };
    int _espacamento;
    std::vector<Item> _itens;
};

} // namespace

// ---- The text field

CampoDoCompositor::CampoDoCompositor(EntradaComMencoes* controlador, std::function<void(bool)> enviar,
                                     const Store& loja, QWidget* pai)
    : QPlainTextEdit(pai), _controlador(controlador), _enviar(std::move(enviar)), _loja(loja) {
    setObjectName(u"entrada-do-compositor"_s);
    setPlaceholderText(idioma::t(u"Peça qualquer coisa"_s));
    setTabChangesFocus(true);
    setFrameShape(QFrame::NoFrame);
    // The composer's frame draws the field; the general field padding would leave no room
    // for the line.
    setStyleSheet(u"QPlainTextEdit { background: transparent; padding: 0px; }"_s);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFont(tema::atual().fonte(tema::Papel::corpoGrande));
    document()->setDocumentMargin(6);
    // The controller's text is copied before the signals below are connected, so filling a new
    // field does not write its caret, at the start of the text, back over the controller's.
    if (_controlador->texto() != toPlainText()) setPlainText(_controlador->texto());
    connect(this, &QPlainTextEdit::textChanged, this, &CampoDoCompositor::_doCampo);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &CampoDoCompositor::_doCampo);
    connect(_controlador, &EntradaComMencoes::mudou, this, &CampoDoCompositor::_doControlador);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &CampoDoCompositor::_ajustarAltura);
    _ajustarAltura();
}

void CampoDoCompositor::insertFromMimeData(const QMimeData* dados) {
    // The field's own paste (its context menu): files and images become attachments through
    // the desktop entry; drops never get here (the drop area takes them).
    if (colar && dados == QGuiApplication::clipboard()->mimeData()) {
        colar();
        return;
    }
    QPlainTextEdit::insertFromMimeData(dados);
}

// The modifiers are tested in order of priority: Shift breaks the line even together with Ctrl,
// Ctrl sends to the queue whatever the setting says, and a bare Enter sends only when the store's
// option is on. With the option off it reaches the base class, which breaks the line.
void CampoDoCompositor::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (e->modifiers() & Qt::ShiftModifier) {
            insertPlainText(u"\n"_s);
            return;
        }
        if (e->modifiers() & Qt::ControlModifier) {
            _enviar(true);
            return;
        }
        if (_loja.sendOnEnter()) {
            _enviar(false);
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(e);
}

// Copies text, caret and selection to the controller, on text changes and on caret moves alike.
// The flag is shared with _doControlador: without it the controller's change signal would come
// back and set the field while it is still reporting its own edit.
void CampoDoCompositor::_doCampo() {
    if (_sincronizando) return;
    _sincronizando = true;
    const QTextCursor c = textCursor();
    _controlador->definirValor(toPlainText(), c.position());
    if (c.hasSelection()) _controlador->definirSelecao(c.anchor(), c.position());
    _sincronizando = false;
}

void CampoDoCompositor::_doControlador() {
    if (_sincronizando) return;
    _sincronizando = true;
    // Text is set only when it differs, because setPlainText moves the caret to the start and
    // clears the undo history; setting it on each echo would make typing impossible.
    if (toPlainText() != _controlador->texto()) setPlainText(_controlador->texto());
    const int cursor = _controlador->cursor();
    // A negative cursor from the controller leaves the caret where it is. One past the end is held
    // to the text's length, so 12 in a text of 8 becomes 8, since QTextCursor refuses positions
    // out of range.
    if (cursor >= 0 && textCursor().position() != cursor) {
        QTextCursor c = textCursor();
        c.setPosition(std::min(cursor, int(toPlainText().size())));
        setTextCursor(c);
    }
    _sincronizando = false;
}

// The layout of a QPlainTextEdit measures its document's height in lines, not pixels, hence the
// clamp to 1..6. With a line spacing of 20, three lines give 60 + 12 of margin + 4 = 76, taking
// the contents margins as zero. At a spacing of 24, six lines would give 160 and are cut to 150;
// past that the field scrolls.
void CampoDoCompositor::_ajustarAltura() {
    const int linhas = std::clamp(int(document()->size().height()), 1, 6);
    const QMargins m = contentsMargins();
    const int altura = fontMetrics().lineSpacing() * linhas + 2 * int(document()->documentMargin()) +
                       m.top() + m.bottom() + 2 * frameWidth() + 4;
    setFixedHeight(std::min(altura, 150));
}

// ---- The composer

namespace {

// The model sheet from the composer's selector; once it closed, the guide hears that the
// person found the model button (unless the guide moved to another account meanwhile).
QCoro::Task<> abrirFolhaDoModelo(QPointer<QToolButton> ancora,
                                 std::function<QCoro::Task<>(QString)> aoEscolherNivel,
                                 std::optional<Conversation> conversa, AprenderLumora* guia) {
    // The guide's generation is read before the wait, so that observar gets the one that held when
    // the sheet opened. The parameters are taken by value because this coroutine outlives the
    // click that started it; guia is a bare pointer used after the wait, so it must live as long
    // as the sheet.
    const int geracao = guia ? guia->geracao() : 0;
    const std::optional<QString> id = conversa ? std::optional<QString>(conversa->id) : std::nullopt;
    auto folha = folha_do_modelo::showModelSheet(ancora, std::move(aoEscolherNivel), conversa, id);
    co_await std::move(folha);
    if (guia) guia->observar(u"modelo"_s, geracao);
}

// Trims only the end, so indentation at the start survives, and a text of blanks alone becomes
// empty. Paired with juntarDitado it gives exactly one space at the seam: "Olá  " and "mundo" make
// "Olá mundo", while an empty base gives the dictated text without a leading space.
QString semBrancosNoFim(const QString& texto) {
    qsizetype fim = texto.size();
    while (fim > 0 && texto.at(fim - 1).isSpace())
        --fim;
    return texto.left(fim);
}

QString juntarDitado(const QString& base, const QString& ditado) {
    return base.isEmpty() ? ditado : base + u' ' + ditado;
}

// A sheet set again, even the same one, polishes the widget and its children again: the
// footer is brought up to date on every change of the state, so only a new sheet is set.
void folhaDoRodapeSeMudou(QWidget* w, const QString& folha) {
    if (w->styleSheet() != folha) w->setStyleSheet(folha);
}

} // namespace

CompositorDaConversa::CompositorDaConversa(Entradas entradas, ServicosDoChat servicos, QWidget* pai)
    : QWidget(pai), _servicos(servicos), _aberta(servicos.conversaAberta), _ajustes(servicos.ajustes),
      _plano(servicos.plano), _provedores(servicos.provedores), _sessao(servicos.sessaoDaConta),
      _lista(servicos.lista), _motor(servicos.motor), _sessoes(servicos.sessoes), _e(std::move(entradas)) {
    setObjectName(u"compositor-da-conversa"_s);
    // The widgets come first: the slots connected below and the _atualizar at the end use them
    // without testing for null.
    _montar();
    connect(&_aberta, &ConversaAberta::mudou, this, &CompositorDaConversa::_atualizar);
    connect(&_ajustes, &AjustesDaConversa::mudou, this, &CompositorDaConversa::_atualizar);
    connect(&_plano, &PlanoDaConversa::mudou, this, &CompositorDaConversa::_atualizar);
    connect(&_provedores, &Provedores::mudou, this, &CompositorDaConversa::_atualizar);
    connect(&_sessao, &SessaoDaConta::mudou, this, &CompositorDaConversa::_atualizar);
    connect(&_motor, &MotorDoTurno::mudou, this, &CompositorDaConversa::_atualizar);
    connect(&_sessoes, &SessoesDoTurno::mudou, this, &CompositorDaConversa::_atualizar);
    // A theme change needs more than _atualizar: the frame's sheet holds colours written into it,
    // and the attachment row is built for one theme. _reconstruirAnexos also refreshes the notices
    // and the footer.
    connect(&_servicos.avisos, &tema::Avisos::mudou, this, [this] {
        _estilizar();
        _reconstruirAnexos();
    });
    if (_e.preparo)
        connect(_e.preparo, &PreparoDeAnexos::mudou, this, &CompositorDaConversa::_reconstruirAnexos);
    connect(&_servicos.ditado, &Ditado::mudou, this, &CompositorDaConversa::_ditadoMudou);
    connect(&_servicos.ditado, &Ditado::parcialMudou, this, &CompositorDaConversa::_parcialDoDitado);
    _atualizar();
}

// Most callbacks built in _montar read _e when they fire, so replacing it is enough for them; the
// paste and drop area holds its own copy of aoAvisar and gets the new one here. The controller,
// the guide and the dictation owner were bound to child widgets at build time and are not bound
// again, so later Entradas must carry the same ones.
void CompositorDaConversa::definir(Entradas entradas) {
    if (_e.preparo != entradas.preparo) {
        // Drops the links from the old preparation to this composer alone; other listeners keep
        // theirs. This has to happen while _e still holds the old pointer.
        if (_e.preparo) disconnect(_e.preparo, nullptr, this, nullptr);
        if (entradas.preparo)
            connect(entradas.preparo, &PreparoDeAnexos::mudou, this,
                    &CompositorDaConversa::_reconstruirAnexos);
    }
    _e = std::move(entradas);
    _entradaDesktop->aoAvisar = _e.aoAvisar;
    _atualizar();
}

// Entradas wins over the services here and in gerando: an owner that names a conversation or a
// generating state is shown that one, and the others follow the open conversation and the running
// sessions.
std::optional<Conversation> CompositorDaConversa::conversaEfetiva() const {
    return _e.conversa ? _e.conversa : _aberta.atual();
}

bool CompositorDaConversa::gerando() const {
    return _e.gerando ? *_e.gerando : _sessoes.streaming();
}

QObject* CompositorDaConversa::_donoDoDitado() {
    return _e.donoDoDitado ? _e.donoDoDitado : this;
}

void CompositorDaConversa::_ditadoMudou() {
    const bool gravando = _servicos.ditado.gravando();
    // A new recording starts from the text in the composer then.
    if (gravando && !_estavaGravando) _baseDoDitado.reset();
    _estavaGravando = gravando;
}

void CompositorDaConversa::_parcialDoDitado() {
    const Ditado& d = _servicos.ditado;
    // The dictation service is shared, so a partial text is taken only by a visible composer whose
    // owner started the recording; otherwise words would land in a composer that did not ask for
    // them.
    if (d.parcial().isEmpty() || !isVisible() || d.dono() != _donoDoDitado()) return;
    // The base is the text from before the first partial, and each partial is joined to that base
    // rather than to the field. With base "Olá", the partials "tudo" and "tudo bem" give "Olá
    // tudo" and then "Olá tudo bem"; joined to the field, the second would give "Olá tudo tudo
    // bem".
    if (!_baseDoDitado) _baseDoDitado = semBrancosNoFim(_e.controlador->texto());
    const QString texto = juntarDitado(*_baseDoDitado, d.parcial());
    _e.controlador->definirValor(texto, int(texto.size()));
}

void CompositorDaConversa::ditou(const QString& ditado) {
    if (ditado.trimmed().isEmpty() || !isVisible()) return;
    // Taking the base out also clears it, so a later dictation does not start from an old text.
    // When no partial arrived there is no base, and the final text is added to what the field
    // holds now.
    const QString base = _baseDoDitado ? *std::exchange(_baseDoDitado, std::nullopt)
                                       : semBrancosNoFim(_e.controlador->texto());
    const QString texto = juntarDitado(base, ditado);
    _e.controlador->definirValor(texto, int(texto.size()));
    _entrada->setFocus(Qt::OtherFocusReason);
}

void CompositorDaConversa::focarNoFim() {
    _entrada->setFocus(Qt::OtherFocusReason);
    QTextCursor c = _entrada->textCursor();
    c.movePosition(QTextCursor::End);
    _entrada->setTextCursor(c);
}

void CompositorDaConversa::_estilizar() {
    const tema::Cores& cores = tema::atual().cores();
    // The selector names this one frame, so the border and the background do not spread to the
    // frames inside it.
    _caixa->setStyleSheet(
        u"QFrame#compositor { background: %1; border: 1px solid %2; border-radius: %3px; }"_s.arg(
            tema::css(cores.campo), tema::css(cores.cartaoBorda), QString::number(tema::raio::campo)));
}

// Builds the widget tree once, from the constructor, and leaves sizes, labels and visibility that
// depend on state to _atualizar. From top to bottom the box holds the no-vision notice, the
// waiting line, the attachments, the shortcut menu, the mention chips, the field and the footer;
// the caution text stands below the box.
void CompositorDaConversa::_montar() {
    auto* externo = new QVBoxLayout(this);
    externo->setContentsMargins(0, 0, 0, 0);
    externo->setSpacing(0);
    auto* conteudo = new QWidget;
    auto* pilha = new QVBoxLayout(conteudo);
    pilha->setContentsMargins(0, 0, 0, 0);
    pilha->setSpacing(tema::espaco::xs);
    _caixa = new QFrame;
    _caixa->setObjectName(u"compositor"_s);
    _caixa->setAttribute(Qt::WA_StyledBackground);
    _estilizar();
    auto* coluna = new QVBoxLayout(_caixa);
    coluna->setContentsMargins(tema::espaco::p, tema::espaco::p, tema::espaco::p, tema::espaco::p);
    coluna->setSpacing(tema::espaco::xs);

    _avisoSemVisao = new QWidget;
    _avisoSemVisao->setObjectName(u"aviso-modelo-sem-visao"_s);
    {
        auto* h = new QHBoxLayout(_avisoSemVisao);
        h->setContentsMargins(6, 2, 6, 2);
        h->setSpacing(tema::espaco::p);
        auto* icone = new QLabel;
        icone->setObjectName(u"icone"_s);
        h->addWidget(icone, 0, Qt::AlignTop);
        auto* t = componentes::rotulo(
            idioma::t(u"Este modelo não enxerga imagens: as fotos não serão enviadas a ele."_s), "legenda");
        t->setWordWrap(true);
        h->addWidget(t, 1);
    }
    coluna->addWidget(_avisoSemVisao);

    // The callbacks handed out below hold this guarded pointer rather than a bare one, since a
    // menu, a sheet or a coroutine may call back after the composer is destroyed; it then reads as
    // null.
    QPointer<CompositorDaConversa> eu = this;
    _espera = new LinhaEnvioAguardando([eu] {
        if (eu && eu->_e.aoCancelarEspera) eu->_e.aoCancelarEspera();
    });
    coluna->addWidget(_espera);

    _faixaDeAnexos = new FaixaDeAnexos;
    _ligarFaixaDeAnexos();
    coluna->addWidget(_faixaDeAnexos);

    _entrada = new CampoDoCompositor(
        _e.controlador,
        [eu](bool enfileirar) {
            if (!eu) return;
            const auto& acao = enfileirar ? eu->_e.aoEnfileirar : eu->_e.aoEnviar;
            if (acao) acao();
        },
        _servicos.store);
    _menu = new MenuDeAtalhos(_e.controlador, _entrada, _servicos.comandos, _servicos.mencoes);
    // The sources are gathered each time the menu asks, so the mentions offered follow the
    // conversation, messages and attachments of that moment. An owner that shows its own messages
    // gets those instead of the open conversation's.
    _menu->definirMencoesExtras([eu]() -> QList<MencaoPrompt> {
        if (!eu) return {};
        const std::optional<Conversation> conversa = eu->conversaEfetiva();
        const QList<Message> mensagens =
            eu->_e.mensagensNaTela ? *eu->_e.mensagensNaTela : eu->_aberta.mensagens();
        return mencoes_compositor::fontesDeMencoes(eu->_lista, conversa, mensagens, eu->_e.anexos);
    });
    coluna->addWidget(_menu);
    coluna->addWidget(new ChipsDeMencoes(_e.controlador, nullptr, _servicos.avisos));
    coluna->addWidget(_entrada);

    // The footer: "+", the pills strip, the model selector, dictation, stop and send.
    _rodape = new QWidget;
    _rodape->setObjectName(u"rodape-do-compositor"_s);
    // This filter and the one on the strip's viewport feed eventFilter, where a change of width
    // reaches the footer. It is set before the strip exists, hence the null test on _pastilhas
    // there.
    _rodape->installEventFilter(this);
    auto* linha = new QHBoxLayout(_rodape);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(tema::espaco::xs);
    _controles = new QToolButton;
    _controles->setObjectName(u"compositor-anexar"_s);
    _controles->setToolTip(idioma::t(u"Anexar e ajustar"_s));
    _controles->setCursor(Qt::PointingHandCursor);
    _controles->setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(_controles, &QToolButton::clicked, this, [eu] {
        if (!eu) return;
        compositor_da_conversa::Controles c;
        c.conversa = eu->_e.conversa;
        c.anexar = [eu] {
            if (eu && eu->_e.aoAnexarArquivos) eu->_e.aoAnexarArquivos();
        };
        // The entry is left unset when the owner takes no images or gives no level callback below,
        // so the controls can tell that the choice does not exist. The inner lambdas test again,
        // because _e may have been replaced while the controls were open.
        if (eu->_e.aoAnexarImagens)
            c.anexarImagens = [eu](bool daCamera) {
                if (eu && eu->_e.aoAnexarImagens) eu->_e.aoAnexarImagens(daCamera);
            };
        c.enfileirar = [eu] {
            if (eu && eu->_e.aoEnfileirar) eu->_e.aoEnfileirar();
        };
        if (eu->_e.aoEscolherNivel)
            c.aoEscolherNivel = [eu](QString nivel) {
                if (eu && eu->_e.aoEscolherNivel)
                    assincrono::soltar(eu->_e.aoEscolherNivel(nivel), u"[compositor] nível: "_s);
            };
        assincrono::soltar(
            compositor_da_conversa::abrirControles(eu->_controles, eu->_rodape->width(), c, eu->_servicos),
            u"[compositor] controles: "_s);
    });
    linha->addWidget(_controles, 0, Qt::AlignVCenter);

    _pastilhas = new QScrollArea;
    _pastilhas->setObjectName(u"pastilhas-compositor"_s);
    _pastilhas->setFrameShape(QFrame::NoFrame);
    _pastilhas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _pastilhas->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport sets the width of the inner strip, and both scroll bars are off. What does not
    // fit is therefore neither scrolled nor squeezed but hidden by _recortarPastilhas.
    _pastilhas->setWidgetResizable(true);
    _pastilhas->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    _pastilhas->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
    auto* faixa = new QWidget;
    faixa->setObjectName(u"faixa-de-pastilhas"_s);
    faixa->setStyleSheet(u"QWidget#faixa-de-pastilhas { background: transparent; }"_s);
    auto* pastilhas = new QHBoxLayout(faixa);
    pastilhas->setContentsMargins(0, 0, 0, 0);
    pastilhas->setSpacing(tema::espaco::xs);
    _pastilhaDoTipo = new PastilhaDoCompositor({});
    _pastilhaDoTipo->setObjectName(u"pastilha-tipo"_s);
    pastilhas->addWidget(_pastilhaDoTipo);
    _pastilhaMcp = new PastilhaMcp(_e.conversa, false, _servicos);
    pastilhas->addWidget(_pastilhaMcp);
    _chipDePolitica = new ChipDePolitica(false, nullptr, _servicos.permissoes, _servicos.avisos);
    pastilhas->addWidget(_chipDePolitica);
    _medidor = new MedidorDaConversa(_e.conversa, _e.mensagensNaTela, false, _aberta, _provedores, _motor,
                                     _sessoes, _servicos.janelaDoContexto, nullptr, _servicos.store);
    pastilhas->addWidget(_medidor);
    // A pill keeps its label whole: short of room the strip ends at its edge instead.
    for (QWidget* pilula :
         std::initializer_list<QWidget*>{_pastilhaDoTipo, _pastilhaMcp, _chipDePolitica, _medidor})
        pilula->setSizePolicy(QSizePolicy::Fixed, pilula->sizePolicy().verticalPolicy());
    pastilhas->addStretch();
    _pastilhas->setWidget(faixa);
    _pastilhas->viewport()->installEventFilter(this);
    linha->addWidget(_pastilhas, 0, Qt::AlignVCenter);
    linha->addStretch(1);

    _seletorDeModelo = new QToolButton;
    _seletorDeModelo->setObjectName(u"compositor-seletor-modelo"_s);
    _seletorDeModelo->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _seletorDeModelo->setAutoRaise(true);
    _seletorDeModelo->setCursor(Qt::PointingHandCursor);
    _seletorDeModelo->setLayoutDirection(Qt::LeftToRight);
    connect(_seletorDeModelo, &QToolButton::clicked, this, [eu] {
        if (!eu) return;
        // The conversation is copied at the click, so the sheet keeps working on the one it was
        // opened for even if another opens while it is up.
        const std::optional<Conversation> conversa = eu->conversaEfetiva();
        assincrono::soltar(
            abrirFolhaDoModelo(eu->_seletorDeModelo, eu->_e.aoEscolherNivel, conversa, eu->_e.guia),
            u"[modelos] folha: "_s);
    });
    auto* fim = new FimDoRodapeDoCompositor(linha->spacing());
    fim->setObjectName(u"fim-do-rodape"_s);
    _fimDoRodape = fim;
    // With a guide, the slot gets a wrapper around the selector instead of the selector itself, so
    // the guide can point at it; the same choice is made for the whole box further down.
    if (_e.guia)
        fim->acrescentar(
            new AlvoAprender(*_e.guia, u"modelo"_s, _seletorDeModelo, nullptr, _servicos.avisos));
    else
        fim->acrescentar(_seletorDeModelo);
    fim->acrescentarEspaco(3);
    _ditado = new BotaoDitado(
        _donoDoDitado(),
        [eu](const QString& texto) {
            if (eu) eu->ditou(texto);
        },
        false, nullptr, _servicos.ditado);
    fim->acrescentar(_ditado, Qt::AlignVCenter);
    _parar = new QToolButton;
    _parar->setObjectName(u"compositor-parar"_s);
    _parar->setToolTip(idioma::t(u"Parar"_s));
    _parar->setCursor(Qt::PointingHandCursor);
    connect(_parar, &QToolButton::clicked, this, [eu] {
        if (!eu) return;
        // An owner that runs its own turn gives aoParar; without it the sessions service is
        // stopped. The focus then returns to the field, since the stop button that was clicked is
        // about to hide.
        if (eu->_e.aoParar)
            eu->_e.aoParar();
        else
            eu->_sessoes.parar();
        eu->_entrada->setFocus(Qt::OtherFocusReason);
    });
    fim->acrescentar(_parar, Qt::AlignVCenter, true);
    // The gap between stop and send is a widget, not a fixed space, so that it can hide together
    // with the stop button. Being reserved, it counts in the slot's width even then.
    _vaoDoParar = new QWidget;
    fim->acrescentar(_vaoDoParar, {}, true);
    _enviar = new QToolButton;
    _enviar->setObjectName(u"enviar"_s);
    _enviar->setCursor(Qt::PointingHandCursor);
    connect(_enviar, &QToolButton::clicked, this, [eu] {
        if (!eu) return;
        // Focus moves before the callback runs, so that whatever the owner does with the focus
        // while sending is not undone here.
        eu->_entrada->setFocus(Qt::OtherFocusReason);
        if (eu->_e.aoEnviar) eu->_e.aoEnviar();
    });
    fim->acrescentar(_enviar, Qt::AlignVCenter);
    linha->addWidget(fim);
    coluna->addWidget(_rodape);
    if (_e.guia)
        pilha->addWidget(new AlvoAprender(*_e.guia, u"rascunho"_s, _caixa, nullptr, _servicos.avisos));
    else
        pilha->addWidget(_caixa);

    auto* ressalva = componentes::rotulo(
        idioma::t(u"O Lumora pode cometer erros. Por isso, lembre-se de conferir informações relevantes."_s),
        "legenda");
    ressalva->setObjectName(u"compositor-ressalva"_s);
    ressalva->setAlignment(Qt::AlignHCenter);
    ressalva->setWordWrap(true);
    // Caps the caution text at two lines of its font, so a very narrow window cannot make it push
    // the composer up.
    ressalva->setMaximumHeight(ressalva->fontMetrics().lineSpacing() * 2 + 2);
    pilha->addWidget(ressalva);

    // Paste and drop around the whole composer; a paste or drop read while the account or
    // the conversation changed has no effect.
    _entradaDesktop = new EntradaDesktop(_entrada, conteudo);
    _entradaDesktop->setObjectName(u"entrada-desktop"_s);
    _entradaDesktop->colarTexto = [controlador = _e.controlador](std::function<bool()> valido) {
        return anexos::colarTextoDaAreaDeTransferencia(controlador, std::move(valido));
    };
    _entradaDesktop->aoReceberArquivos = [eu](QList<ArquivoEscolhido> arquivos) -> QCoro::Task<> {
        if (eu && eu->_e.aoReceberArquivos) eu->_e.aoReceberArquivos(std::move(arquivos));
        co_return;
    };
    // Names the place a paste or drop belongs to as the local account's generation and the
    // conversation's id, such as "4|abc", or "4|" with no conversation. The store is captured on
    // its own, so the account half can be read after the composer is gone.
    _entradaDesktop->identidade = [eu, loja = &_servicos.store]() -> QString {
        const std::optional<Conversation> c = eu ? eu->conversaEfetiva() : std::nullopt;
        return QString::number(loja->geracaoContaLocal()) + u'|' + (c ? c->id : QString());
    };
    _entradaDesktop->aoAvisar = _e.aoAvisar;
    _entrada->colar = [eu] {
        if (eu) eu->_entradaDesktop->pedirColagem();
    };
    externo->addWidget(_entradaDesktop);
}

void CompositorDaConversa::_ligarFaixaDeAnexos() {
    QPointer<CompositorDaConversa> eu = this;
    connect(_faixaDeAnexos, &FaixaDeAnexos::removerPedido, this, [eu](int i) {
        if (eu && eu->_e.aoRemoverAnexo) eu->_e.aoRemoverAnexo(i);
    });
    connect(_faixaDeAnexos, &FaixaDeAnexos::removerEmPreparoPedido, this, [eu](const AnexoPtr& a) {
        if (eu && eu->_e.preparo) eu->_e.preparo->remover(a);
    });
    connect(_faixaDeAnexos, &FaixaDeAnexos::tentarDeNovoPedido, this, [eu](const AnexoPtr& a) {
        if (eu && eu->_e.preparo) eu->_e.preparo->tentarDeNovo(a);
    });
    // The pending images open in the image viewer; a document in the document viewer.
    connect(_faixaDeAnexos, &FaixaDeAnexos::abrirImagensPedido, this,
            [eu](const QStringList& caminhos, int inicio) {
                // The index comes from a click on a row that may have been rebuilt since, so one
                // outside the list opens nothing.
                if (!eu || inicio < 0 || inicio >= caminhos.size()) return;
                assincrono::soltar(visualizador_de_imagens::abrirImagem(eu.data(), caminhos, inicio, {},
                                                                        eu->_sessao, eu->_provedores),
                                   u"[visualizador]"_s);
            });
    connect(_faixaDeAnexos, &FaixaDeAnexos::abrirDocumentoPedido, this, [eu](const ContentPart& parte) {
        if (eu)
            assincrono::soltar(visualizador_doc::abrirDocumento(eu.data(), parte), u"[visualizador-doc]"_s);
    });
    connect(_faixaDeAnexos, &FaixaDeAnexos::menuDoDocumentoPedido, this,
            [eu](const ContentPart& parte, const QString& nome, const QPoint& ondeNaTela) {
                if (!eu) return;
                // The path is copied here because the part is a reference valid only during the
                // signal, while the menu asks for the file later. A part without a path gives an
                // empty string.
                const QString caminho = parte.path().value_or(QString());
                menu_arquivo_desktop::menuArquivoDesktop(
                    eu.data(), ondeNaTela, nome, [caminho]() -> QCoro::Task<QString> { co_return caminho; });
            });
}

void CompositorDaConversa::_reconstruirAnexos() {
    const QList<AnexoPtr> itens = _e.preparo ? _e.preparo->itens() : QList<AnexoPtr>{};
    _faixaDeAnexos->definir(_e.anexos, itens);
    // Noted right after the row is built, so that the next _atualizar finds the same signature and
    // leaves the row alone.
    _assinaturaDosAnexos = _assinaturaDasEntradas();
    _atualizarAvisos();
    _atualizarRodape();
}

// Joins the theme and each ready attachment's type, path and name: in the dark theme one document
// might give "1|doc:/a.pdf:a.pdf". A theme switch changes the first character, and adding,
// removing or reordering changes the rest. Files still in preparation are not part of it.
QString CompositorDaConversa::_assinaturaDasEntradas() const {
    QStringList partes{QString::number(int(tema::atual().escuro()))};
    for (const ContentPart& p : _e.anexos)
        partes << p.type() + u':' + p.path().value_or(QString()) + u':' + p.nome().value_or(QString());
    return partes.join(u'|');
}

void CompositorDaConversa::_atualizarAvisos() {
    _espera->setVisible(_e.aguardandoEnvio);
    const tema::Cores& cores = tema::atual().cores();
    _avisoSemVisao->setVisible(compositor_da_conversa::mostraAvisoSemVisao(
        compositor_da_conversa::veImagens(_provedores, conversaEfetiva()), _e.anexos));
    if (auto* icone = _avisoSemVisao->findChild<QLabel*>(u"icone"_s))
        icone->setPixmap(recursos::iconeDaInterface(u"info"_s, cores.naSuperficieVariante).pixmap(16, 16));
}

// The single slot for changes in the services, called often while an answer streams. The costlier
// steps are therefore kept behind comparisons: the project lookup behind its name, the attachment
// row behind its signature.
void CompositorDaConversa::_atualizar() {
    const std::optional<Conversation> conversa = conversaEfetiva();
    _menu->definirConversaId(conversa ? conversa->id : QString());
    const QString nome = conversa ? conversa->projeto.trimmed() : QString();
    if (nome != _projetoDoMenu) {
        _projetoDoMenu = nome;
        _menu->definirProjeto(nome.isEmpty() ? std::nullopt : _servicos.projetos.porNome(nome));
    }
    _pastilhaMcp->definirConversa(_e.conversa);
    // The meter measures the messages shown, or the open conversation's when it is the one.
    std::optional<QList<Message>> medidas = _e.mensagensNaTela;
    if (!medidas)
        medidas = conversa && _aberta.ehAberta(conversa->id) ? _aberta.mensagens() : QList<Message>{};
    _medidor->definir(_e.conversa, medidas);
    // The attachment row is built again only when the ready attachments changed (the
    // preparation's own changes rebuild it too).
    if (_assinaturaDasEntradas() != _assinaturaDosAnexos) {
        _reconstruirAnexos();
        // _reconstruirAnexos has already refreshed the notices and the footer, so going on would
        // do both twice.
        return;
    }
    _atualizarAvisos();
    _atualizarRodape();
}

bool CompositorDaConversa::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == _rodape && evento->type() == QEvent::Resize) {
        const auto* r = static_cast<QResizeEvent*>(evento);
        // Only a new width counts: _atualizarRodape sets heights itself, and answering those would
        // make the footer refresh itself again for its own change.
        if (r->size().width() != r->oldSize().width()) _atualizarRodape();
    }
    if (_pastilhas && objeto == _pastilhas->viewport() && evento->type() == QEvent::Resize)
        _recortarPastilhas();
    return QWidget::eventFilter(objeto, evento);
}

QList<QWidget*> CompositorDaConversa::_pilulas() const {
    return {_pastilhaDoTipo, _pastilhaMcp, _chipDePolitica, _medidor};
}

// The pills that do not fit whole in the strip's width are left out, from the last one on,
// keeping their place so the strip's size does not change with what it shows.
void CompositorDaConversa::_recortarPastilhas() {
    const int livre = _pastilhas->viewport()->width();
    const int espaco = _pastilhas->widget()->layout()->spacing();
    int x = 0;
    // Once a pill fails to fit, the ones after it are left out too, even a narrower one that would
    // fit, so the order has no holes. In a strip of 200 with spacing 4, pills of 90 and 60 end at
    // 154; the next of 70 would start at 158 and reach 228, so it is hidden.
    bool cabe = true;
    for (QWidget* pilula : _pilulas()) {
        // The property tells the two kinds of hidden pill apart. One hidden for want of room is
        // still wanted and is measured again; one hidden by the footer's rules is skipped and
        // takes no width.
        const bool querida = !pilula->isHidden() || pilula->property("foraDaFaixa").toBool();
        if (!querida) continue;
        const int w = pilula->sizeHint().width();
        cabe = cabe && x + w <= livre;
        x += w + espaco;
        pilula->setProperty("foraDaFaixa", !cabe);
        QSizePolicy politica = pilula->sizePolicy();
        politica.setRetainSizeWhenHidden(!cabe);
        pilula->setSizePolicy(politica);
        pilula->setVisible(cabe);
    }
}

// Brings the footer in line with the conversation, the settings and the width. The order matters:
// pills cut for width are first restored, then each rule decides what should be shown, and only
// then is the strip cut again; the end slot is placed last, when its buttons have their final
// sizes.
void CompositorDaConversa::_atualizarRodape() {
    const tema::Cores& cores = tema::atual().cores();
    // What was left out for want of room comes back before this width decides again.
    for (QWidget* pilula : _pilulas()) {
        // If the mark stayed on, a pill that the rules below hide would still count as wanted in
        // _recortarPastilhas and be shown again.
        if (!pilula->property("foraDaFaixa").toBool()) continue;
        pilula->setProperty("foraDaFaixa", false);
        QSizePolicy politica = pilula->sizePolicy();
        politica.setRetainSizeWhenHidden(false);
        pilula->setSizePolicy(politica);
        pilula->setVisible(true);
    }
    const std::optional<Conversation> conversa = conversaEfetiva();
    const int largura = _rodape->width();
    const bool largo = compositor_da_conversa::rodapeLargo(largura);
    // Taken from the conversation when there is one, else from the settings. In the choice below
    // it comes before code mode, and chat is what remains.
    const bool zu = conversa ? conversa->zu : _ajustes.zu();
    const TipoDaConversa tipo = zu                                ? TipoDaConversa::zu
                                : _ajustes.modoCodigoDe(conversa) ? TipoDaConversa::code
                                                                  : TipoDaConversa::chat;
    const pastilhas_compositor::EstiloDoTipo estilo =
        pastilhas_compositor::estiloDoTipo(tipo, cores.naSuperficieVariante);
    _pastilhaDoTipo->definir({estilo.icone, estilo.cor, pastilhas_compositor::dicaDoTipo(tipo),
                              largo ? std::optional<QString>(estilo.rotulo) : std::nullopt, true, false,
                              nullptr});
    _pastilhaMcp->setVisible(!zu && _ajustes.temMcpParaEscolher());
    _pastilhaMcp->definirCompacto(!largo);
    _chipDePolitica->setVisible(!zu);
    _chipDePolitica->definirCompacto(!largo);
    _medidor->atualizar();
    // Comes after atualizar so that in a narrow footer hiding the meter has the last word.
    if (!largo) _medidor->setVisible(false);
    _pastilhas->setMaximumWidth(compositor_da_conversa::larguraDasPastilhas(largura));
    _pastilhas->setFixedHeight(std::max(28, _pastilhas->widget()->sizeHint().height()));
    // Short of room the strip gives way down to 34: a floor taken from the current width would
    // hold the whole window at the width it had.
    _pastilhas->setMinimumWidth(std::min(_pastilhas->widget()->sizeHint().width(), 34));
    _recortarPastilhas();
    // Once the row has laid out at this width, the strip's own width is known.
    QTimer::singleShot(0, this, [eu = QPointer<CompositorDaConversa>(this)] {
        if (eu) eu->_recortarPastilhas();
    });

    // The "+" button: its marks beside it when narrow or in plan mode, primary when any is on.
    const QStringList marcas = compositor_da_conversa::marcasLigadas(_plano, _ajustes, conversa);
    const bool plano = conversa && _plano.modoPlanoEm(conversa->id);
    const QColor corDoMais = marcas.isEmpty() ? cores.naSuperficieVariante : cores.primaria;
    // The marks, three at most, are drawn when the footer is narrow or the plan mode is on; a wide
    // footer without plan mode shows them by colour alone.
    const QStringList mostradas = (!largo || plano) ? marcas.mid(0, 3) : QStringList();
    const QString chaveDaArte = QString::number(corDoMais.rgba(), 16) + u'|' + mostradas.join(u',');
    // The picture is drawn again only when its colour or marks change, since this method runs at
    // each change of state. Both parts of the key are needed: a theme switch changes the colour
    // with the same marks.
    if (chaveDaArte != _chaveDaArteDoMais) {
        _chaveDaArteDoMais = chaveDaArte;
        const int lado = 18;
        // One cell of 20 for the plus and one for each mark: two marks make a picture 60 wide,
        // with the marks as 12 pixel squares at x 22 and 42.
        QPixmap arte((lado + 2) * int(1 + mostradas.size()), lado);
        arte.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixmap is turned into an icon; a pixmap
            // should not be copied while it is still being painted on.
            QPainter p(&arte);
            recursos::iconeDaInterface(u"adicionar"_s, corDoMais).paint(&p, QRect(0, 0, lado, lado));
            for (int i = 0; i < mostradas.size(); ++i)
                recursos::iconeDaInterface(mostradas[i], corDoMais)
                    .paint(&p, QRect((lado + 2) * (i + 1) + 2, 3, lado - 6, lado - 6));
        }
        _controles->setIcon(QIcon(arte));
        _controles->setIconSize(arte.size());
    }
    _controles->setProperty("marcas", mostradas);
    const QString folhaDoMais =
        u"QToolButton { background: %1; border: none; border-radius: 14px; padding: 5px; }"
        u"QToolButton:hover { background: %2; }"_s.arg(tema::css(cores.hover), tema::css(cores.foco));
    folhaDoRodapeSeMudou(_controles, folhaDoMais);

    // The model: the conversation's, else its provider's default.
    const std::optional<ProviderProfile> perfil = _provedores.provedorDaConversa(conversa);
    // An empty model name counts as none, so the provider's default takes its place. With neither,
    // the button shows the generic word and no status is looked up.
    QString modelo = conversa && !conversa->model.isEmpty() ? conversa->model : QString();
    if (modelo.isEmpty() && perfil) modelo = perfil->model;
    const auto status =
        perfil && !modelo.isEmpty() ? Provedores::statusDoModelo(*perfil, modelo) : std::nullopt;
    // A model whose status is unknown counts as online, so the dot does not warn without a reason;
    // losing contact with the account turns it grey whatever the model's status is.
    const bool online = (!status || status->second == u"online") && !_sessao.semContato();
    QString rotulo = modelo.isEmpty() ? idioma::t(u"Modelo"_s) : _provedores.rotuloDoModelo(modelo);
    QString dica = rotulo;
    const int larguraDoSeletor = largo ? 260 : 190;
    if (folha_do_modelo::modeloEscolheRaciocinio(_ajustes, conversa)) {
        const QString nivel =
            folha_do_modelo::rotuloDoNivelDeRaciocinio(_ajustes.nivelRaciocinioDe(conversa));
        if (larguraDoSeletor >= 120) rotulo += u" · "_s + nivel;
        dica += u" · "_s + idioma::t(u"Raciocínio"_s) + u": "_s + nivel;
    }
    if (_pontoOnline != online) {
        // Drawn again only when the answer flips. The 7 pixel dot sits at 4.5, which centres it in
        // the 16 pixel icon.
        _pontoOnline = online;
        QPixmap ponto(16, 16);
        ponto.fill(Qt::transparent);
        {
            QPainter p(&ponto);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(online ? 0xFF16A34A : 0xFF94A3B8));
            p.drawEllipse(QRectF(4.5, 4.5, 7, 7));
        }
        _seletorDeModelo->setIcon(QIcon(ponto));
    }
    // The text is cut 40 pixels short of the button's limit, at 220 or 150, to leave room for the
    // dot and the padding. The tooltip keeps the label uncut.
    _seletorDeModelo->setMaximumWidth(larguraDoSeletor);
    // A model's label comes from its provider: shown as written.
    _seletorDeModelo->setText(componentes::textoDeBotao(
        _seletorDeModelo->fontMetrics().elidedText(rotulo, Qt::ElideRight, larguraDoSeletor - 40)));
    _seletorDeModelo->setToolTip(componentes::dicaLiteral(dica));
    folhaDoRodapeSeMudou(_seletorDeModelo, u"QToolButton { color: %1; border: none; padding: 4px 6px; }"
                                           u"QToolButton:hover { background: %2; border-radius: 8px; }"_s.arg(
                                               tema::css(cores.naSuperficie), tema::css(cores.hover)));

    // Stop while generating; send always (to the queue while generating).
    const bool emCurso = gerando();
    const int ladoParar = largo ? 32 : 30;
    _parar->setVisible(emCurso);
    _parar->setFixedSize(ladoParar, ladoParar);
    _parar->setIcon(recursos::iconeDaInterface(u"parar"_s, cores.naErro));
    // The radius is half the side, which makes the button a circle: 16 for 32 and 15 for 30. The
    // send button below does the same with 19 and 17.
    folhaDoRodapeSeMudou(_parar, u"QToolButton { background: %1; border: none; border-radius: %2px; }"_s.arg(
                                     tema::css(cores.erro), QString::number(ladoParar / 2)));
    _vaoDoParar->setVisible(emCurso);
    _vaoDoParar->setFixedWidth(largo ? 6 : 3);
    const int ladoEnviar = largo ? 38 : 34;
    _enviar->setFixedSize(ladoEnviar, ladoEnviar);
    _enviar->setIconSize({18, 18});
    _enviar->setIcon(recursos::iconeDaInterface(emCurso ? u"fila"_s : u"enviar"_s, cores.naPrimaria));
    folhaDoRodapeSeMudou(_enviar, u"QToolButton { background: %1; border: none; border-radius: %2px; }"
                                  u"QToolButton:hover { background: %3; }"_s.arg(
                                      tema::css(cores.primaria), QString::number(ladoEnviar / 2),
                                      tema::css(cores.primaria.lighter(112))));
    // A file in preparation changes only the send button's tooltip; the button stays enabled,
    // since a send pressed now is held by EstadoDoCompositor until the files are ready.
    bool preparando = false;
    if (_e.preparo)
        for (const AnexoPtr& a : _e.preparo->itens())
            preparando = preparando || a->estado() == EstadoDoAnexo::preparando;
    _enviar->setToolTip(
        compositor_da_conversa::dicaDoEnviar(emCurso, preparando, _servicos.store.sendOnEnter()));
    _ditado->definirEstreito(!largo);
    // Places the buttons at once with the sizes set above instead of waiting for the layout
    // request to be delivered. The cast holds because _montar stores exactly this type in the
    // field.
    static_cast<FimDoRodapeDoCompositor*>(_fimDoRodape)->dispor();
}

// ---- The owner's state and the send road

EstadoDoCompositor::EstadoDoCompositor(Dono dono, QObject* pai, ServicosDoChat servicos)
    : QObject(pai), _dono(std::move(dono)), _aberta(servicos.conversaAberta), _envio(servicos.envio),
      _sessao(servicos.sessaoDaConta), _comandos(servicos.comandos), _provedores(servicos.provedores),
      _loja(servicos.store), _leituras{servicos.projetos, servicos.ferramentas, servicos.banco,
                                       servicos.mencoes} {
    _controlador = new EntradaComMencoes(this);
    QPointer<EstadoDoCompositor> eu = this;
    // The preparation gets two callbacks: one turns a chosen file into content parts, the other
    // receives finished parts and adds them to the ready attachments. The guarded pointer keeps a
    // file that finishes late from reaching a state that is gone.
    _preparo = new PreparoDeAnexos(
        [eu](AnexoPtr a, std::function<void(QString)> etapa,
             std::function<bool()> valido) -> QCoro::Task<QList<ContentPart>> {
            auto avisar = [eu](QString texto) {
                if (eu && eu->_dono.avisar) eu->_dono.avisar(texto, true);
            };
            return anexos::prepararEscolhido(a->arquivo, std::move(valido), avisar, std::move(etapa),
                                             !a->ehImagem);
        },
        [eu](QList<ContentPart> partes) {
            if (eu) eu->adicionarAnexos(partes);
        },
        this);
    connect(_preparo, &PreparoDeAnexos::mudou, this, &EstadoDoCompositor::_preparoMudou);
}

EstadoDoCompositor::~EstadoDoCompositor() {
    // Done in the destructor's body, while the members its callbacks use still exist; as a child
    // object it would otherwise be deleted only later, by QObject's own destructor.
    _preparo->dispose();
}

// The conversation a prompt would go to now: the owner's fixed one, else the open one. It can
// change while a send waits, so enviar and _preparoMudou keep the earlier value and compare. No
// value means no conversation yet, and the send then goes without a target.
std::optional<QString> EstadoDoCompositor::destino() const {
    return _dono.conversaId ? _dono.conversaId : _aberta.idAberto();
}

// A snapshot: the attachments and the waiting flag are copied, so after mudou the owner has to ask
// again and hand the result to definir. Fields not set here, such as aoParar or gerando, are the
// owner's to fill; left empty, the composer falls back on the shared services.
CompositorDaConversa::Entradas EstadoDoCompositor::entradas() {
    QPointer<EstadoDoCompositor> eu = this;
    CompositorDaConversa::Entradas e;
    e.controlador = _controlador;
    e.anexos = _anexos;
    e.aoEnviar = [eu] {
        if (eu) assincrono::soltar(eu->enviar(false), u"[compositor] envio: "_s);
    };
    e.aoEnfileirar = [eu] {
        if (eu) assincrono::soltar(eu->enviar(true), u"[compositor] envio: "_s);
    };
    e.aoRemoverAnexo = [eu](int i) {
        if (eu) eu->removerAnexo(i);
    };
    e.preparo = _preparo;
    e.aguardandoEnvio = _pendente.has_value();
    e.aoCancelarEspera = [eu] {
        if (eu) eu->cancelarEspera();
    };
    return e;
}

void EstadoDoCompositor::receber(const QList<ArquivoEscolhido>& arquivos, std::function<bool()> aindaValido) {
    if (arquivos.isEmpty()) return;
    QPointer<EstadoDoCompositor> eu = this;
    _preparo->receber(
        arquivos, std::move(aindaValido),
        [eu](QString texto) {
            if (eu && eu->_dono.avisar) eu->_dono.avisar(texto, true);
        },
        false);
}

// Gives no value when the picker failed, the state is gone or the account changed while it was
// open, so files chosen under one account do not enter another. It only returns the files; handing
// them to receber is the caller's step.
QCoro::Task<std::optional<QList<ArquivoEscolhido>>> EstadoDoCompositor::escolherArquivos(
    QWidget* janela, std::function<QCoro::Task<QList<ArquivoEscolhido>>()> seletor, bool daCamera) {
    QPointer<EstadoDoCompositor> eu = this;
    QPointer<QWidget> pai = janela;
    // The store is reached through a local reference because after the wait this object may no
    // longer exist, and its members with it.
    const Store& loja = _loja;
    const qint64 geracao = loja.geracaoContaLocal();
    if (!seletor) seletor = [pai]() { return anexos::escolherArquivosDoSistema(pai); };
    std::optional<QList<ArquivoEscolhido>> arquivos;
    QString falha;
    try {
        auto escolha = seletor();
        arquivos = co_await std::move(escolha);
    } catch (const std::exception& e) {
        // The failure is just noted here and reported after the check below, because the notice
        // goes through the state, which has to be alive.
        falha = QString::fromUtf8(e.what());
    }
    if (!eu || loja.geracaoContaLocal() != geracao) co_return std::nullopt;
    if (!falha.isEmpty()) {
        if (eu->_dono.avisar) eu->_dono.avisar(anexos::erroDoSeletor(falha, daCamera), true);
        co_return std::nullopt;
    }
    co_return arquivos;
}

void EstadoDoCompositor::adicionarAnexos(const QList<ContentPart>& partes) {
    if (partes.isEmpty()) return;
    _anexos += partes;
    Q_EMIT mudou();
}

void EstadoDoCompositor::removerAnexo(int indice) {
    // An index from a row already out of date is ignored instead of removing the wrong place past
    // the end of the list.
    if (indice < 0 || indice >= _anexos.size()) return;
    _anexos.removeAt(indice);
    Q_EMIT mudou();
}

// Gives up only the held send; the text, the ready attachments and the files in preparation stay,
// so the person can go on editing.
void EstadoDoCompositor::cancelarEspera() {
    _pendente.reset();
    Q_EMIT mudou();
}

// Undoes the clearing made by enviar after a failed delivery. It takes the text as typed, not the
// expanded one, so shortcuts come back as the person wrote them.
void EstadoDoCompositor::restaurar(const QString& digitado, const QList<MencaoPrompt>& mencoes,
                                   const QList<ContentPart>& partes) {
    _controlador->definirTexto(digitado);
    _controlador->restaurar(mencoes);
    // Mention parts are left out because the mentions return through the controller and are
    // prepared anew at the next send; kept here, they would go twice. From a document A and a
    // mention B, with C attached meanwhile, the list becomes A, C.
    QList<ContentPart> anexos;
    for (const ContentPart& p : partes)
        if (p.type() != u"mencao"_s) anexos << p;
    // Attachments added while the send was in flight stay after the restored ones.
    _anexos = anexos + _anexos;
    Q_EMIT mudou();
}

void EstadoDoCompositor::_preparoMudou() {
    // Runs a send that was waiting for its files, once none is in preparation. The request is
    // taken out before anything else, because the send and its signals can lead back here and a
    // request still in place would be sent twice.
    if (_pendente && !_preparo->ocupado()) {
        const EnvioPendente pendente = *std::exchange(_pendente, std::nullopt);
        // A waiting send of another account or another conversation is dropped silently.
        if (_preparo->temErro()) {
            if (_dono.avisar)
                _dono.avisar(
                    idioma::t(u"Um anexo não ficou pronto. Tente de novo ou remova antes de enviar."_s),
                    true);
        } else if (_loja.geracaoContaLocal() == pendente.geracao && destino() == pendente.conversaId) {
            assincrono::soltar(enviar(pendente.enfileirar), u"[compositor] envio: "_s);
        }
    }
    Q_EMIT mudou();
}

// The send road: checks and expansion, a possible hold for files, the mentions, then clearing the
// field and delivering. Until the clearing nothing is taken from the person, so the earlier exits
// need no repair; after it, a refusal or an exception goes through restaurar.
QCoro::Task<> EstadoDoCompositor::enviar(bool enfileirar) {
    QPointer<EstadoDoCompositor> eu = this;
    // The services outlive the state, which may go while a step waits.
    FilaDeEnvio& envio = _envio;
    SessaoDaConta& sessao = _sessao;
    const auto avisar = [eu](const QString& texto, bool erro) {
        if (eu && eu->_dono.avisar) eu->_dono.avisar(texto, erro);
    };
    if (_dono.podeEnviar && !_dono.podeEnviar()) co_return;
    const QString digitado = _controlador->texto();
    // Both texts are kept: the expanded one is delivered, while the typed one is compared after
    // the wait for mentions and restored on failure.
    const QString expandido = AtalhosDoCompositor::expandir(digitado, _comandos.itens());
    if (expandido != digitado) assincrono::soltar(sessao.contarUsoDeRecurso(), u"[comandos] uso: "_s);

    // Files still in preparation count as content, so a prompt made of one unfinished file is held
    // below instead of being taken for empty.
    const bool temAlgo = !expandido.trimmed().isEmpty() || !_anexos.isEmpty() || !_preparo->vazio() ||
                         !_controlador->mencoes().isEmpty();
    if (!temAlgo) co_return;
    if (_provedores.provedores().isEmpty() && _dono.semProvedor) {
        _dono.semProvedor();
        co_return;
    }
    if (_preparo->temErro()) {
        avisar(idioma::t(u"Um anexo não ficou pronto. Tente de novo ou remova antes de enviar."_s), true);
        co_return;
    }
    if (_preparo->ocupado()) {
        // Records where and how the send was asked, for _preparoMudou to finish. Asking again
        // while files are still being prepared replaces the request, so the last choice between
        // sending and queueing holds and one prompt goes out.
        _pendente = EnvioPendente{_loja.geracaoContaLocal(), destino(), enfileirar};
        Q_EMIT mudou();
        co_return;
    }
    // While mentions are prepared the text is still in the field, so a second Enter would send the
    // same prompt again; this flag stops it.
    if (_preparandoMencoes) co_return;

    // Where the prompt goes, as it is now: the send stops when the account or that
    // conversation changed across an await.
    const Store& loja = _loja;
    const qint64 geracao = loja.geracaoContaLocal();
    const std::optional<QString> alvo = destino();
    // Tests eu first, so the state's members are not touched once it is gone. The generation
    // catches a change of account even when the conversation id happens to match, as with two
    // empty targets.
    const auto mesmoLugar = [eu, &loja, geracao, alvo] {
        return eu && loja.geracaoContaLocal() == geracao && eu->destino() == alvo;
    };
    const std::optional<Conversation> conversa = _dono.conversa ? _dono.conversa() : std::nullopt;
    const QList<MencaoPrompt> mencoes = _controlador->mencoes();
    QList<ContentPart> partes = _anexos;

    if (!mencoes.isEmpty()) {
        _preparandoMencoes = true;
        // What a mention may refer to: the documents already in the conversation's messages, then
        // the attachments at hand. This list only feeds the preparation; the old documents are not
        // added to the prompt by being in it.
        QList<ContentPart> fontes;
        const QList<Message> mensagens = _dono.mensagens ? _dono.mensagens() : QList<Message>{};
        for (const Message& m : mensagens)
            for (const ContentPart& p : m.parts)
                if (p.type() == u"doc"_s) fontes << p;
        fontes += partes;
        std::optional<QList<ContentPart>> preparadas;
        std::exception_ptr falha;
        try {
            auto preparo =
                mencoes_compositor::prepararMencoes(sessao, conversa, fontes, mencoes, expandido, _leituras);
            preparadas = co_await std::move(preparo);
        } catch (...) {
            // The exception is kept rather than handled here, so that success and failure share
            // the same first steps: leave if the state is gone, then lower the flag.
            falha = std::current_exception();
        }
        if (!eu) co_return;
        // Lowered before any of the exits below; left raised after a failure it would block later
        // sends for good.
        _preparandoMencoes = false;
        if (falha) {
            avisar(falha_de_sync::textoDaFalhaDePreparo(falha), true);
            co_return;
        }
        // The person moved on meanwhile (another conversation, or kept typing): no send.
        if (!mesmoLugar() || _controlador->texto() != digitado) co_return;
        // The attachments as they are now: a file that became ready (or was removed) while
        // the mentions were prepared goes with the prompt, never cleared unsent.
        partes = _anexos + *preparadas;
    }

    // The field is emptied before the delivery is awaited, so the next prompt can be typed right
    // away and a second Enter finds nothing to send. The local copies of text, mentions and parts
    // are what restaurar needs if the delivery fails.
    _controlador->clear();
    _anexos.clear();
    Q_EMIT mudou();
    if (_dono.aoEntregar) _dono.aoEntregar();

    ResultadoEnvio resultado = ResultadoEnvio::vazio;
    try {
        // Uses the target read earlier, not destino() again, because aoEntregar has just run and
        // may have changed what is open.
        auto entrega = alvo ? envio.enviarEm(*alvo, expandido, partes, enfileirar, false)
                            : envio.enviar(expandido, partes, enfileirar, false);
        resultado = co_await std::move(entrega);
    } catch (...) {
        const std::exception_ptr falha = std::current_exception();
        // The state may have gone during the delivery; there is then no field to restore and no
        // owner to tell.
        if (!eu) co_return;
        restaurar(digitado, mencoes, partes);
        avisar(falha_de_sync::textoDaFalhaDePreparo(falha), true);
        co_return;
    }
    if (!eu) co_return;

    // Results that leave the switch keep the field empty and go on to depoisDeEntregar. A full
    // queue and an unavailable one did not take the prompt, so they restore it and return before
    // that step.
    switch (resultado) {
    case ResultadoEnvio::enviado:
    case ResultadoEnvio::enfileirado:
    case ResultadoEnvio::vazio:
    case ResultadoEnvio::internetDesligada:
    case ResultadoEnvio::internetIndisponivel:
        break;
    case ResultadoEnvio::enfileiradoEmPausa:
        avisar(idioma::t(u"Entrou na fila — mas a fila está em pausa. Toque em Continuar."_s), false);
        break;
    case ResultadoEnvio::filaCheia:
        restaurar(digitado, mencoes, partes);
        avisar(idioma::t(u"A fila está cheia"_s) + u" ("_s + QString::number(envio.filaMaxima()) + u"). "_s +
                   idioma::t(u"Espere terminar ou limpe a fila."_s),
               true);
        co_return;
    case ResultadoEnvio::indisponivel:
        // The queue may have no reason to give; the prompt is then restored without a notice.
        if (const std::optional<QString> motivo =
                FilasDePrompts::indisponibilidadeDaFila(destino(), enfileirar))
            avisar(*motivo, true);
        restaurar(digitado, mencoes, partes);
        co_return;
    }
    // The owner's last step, run only after a delivery that was not refused. The task is kept in a
    // local so that it lives across the wait, and nothing of this object is used after it.
    if (_dono.depoisDeEntregar) {
        auto depois = _dono.depoisDeEntregar();
        co_await std::move(depois);
    }
}
