// The chat page's frame: where the conversation list, the rail, the narrow app bar and the
// wide header go for the window's width, and the in-layout screens beside the rail.

#include "aprender/aprender_lumora.h"
#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/base/json.h"
#include "core/diagnostico/falha_de_sync.h"
#include "core/rede/transport_erro.h"
#include "core/terminal/ambiente.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "ia_local/ia_local.h"
#include "mensagens/mensagens_estado.h"
#include "novidades/tela.h"
#include "plataforma/recursos.h"
#include "sinapses/sinapses_estado.h"
#include "ui/ajustes/settings_page.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/componentes.h"
#include "ui/base/largura.h"
#include "ui/base/lumora_title_bar.h"
#include "ui/base/navegador.h"
#include "ui/base/tela_no_layout.h"
#include "ui/base/tema.h"
#include "ui/chat/acoes_da_bancada.h"
#include "ui/chat/bancada.h"
#include "ui/chat/chat_page.h"
#include "ui/chat/grade_do_mosaico.h"
#include "ui/chat/guia_no_chat.h"
#include "ui/chat/menu_conversa.h"
#include "ui/conexoes/conexoes_page.h"
#include "ui/equipe/chat_compartilhado_ui.h"
#include "ui/ia_local/ia_local_page.h"
#include "ui/ia_local/selo_da_ia_local.h"
#include "ui/mensagem/lista_de_mensagens.h"
#include "ui/mensagens/mensagens_page.h"
#include "ui/navegacao/conversation_drawer.h"
#include "ui/navegacao/conversation_header.h"
#include "ui/navegacao/linhas_da_gaveta.h"
#include "ui/navegacao/lumora_rail.h"
#include "ui/personalizar_page/personalizar_page.h"
#include "ui/sinapses/painel_da_sinapse.h"
#include "ui/sinapses/sinapse_no_chat.h"
#include "ui/tarefas/objetivo_conversa.h"
#include "ui/tarefas/tarefas_longas_page.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace chat_page {

// Picks one of three layouts for the chat page from the window's width, the saved list preference
// and the floating flag, then builds that frame and keeps it current. Resizes, shows, screen
// changes and the list toggle go through _aplicarModo, which stores _modo, shows or hides the side
// widgets and asks _atualizarMoldura for matching bars. Two text signatures decide whether the
// current bar is updated in place or replaced. _montarMoldura has to run first, because the rest
// works on what it creates. Sharing by link ends the file: a confirmation, a request, then a panel
// with the link.
ModoLateral modoLateral(double largura, bool recolhida, bool flutuante) {
    // Floating or narrow wins over the saved preference: a collapsed list in a narrow window is
    // still oculta, not recolhida.
    if (flutuante || !Tela::ehLargoPara(largura)) return ModoLateral::oculta;
    return recolhida ? ModoLateral::recolhida : ModoLateral::fixa;
}

// Asks for a visible side area and at least 600 of width, so 599 is refused in whatever mode and a
// floating page is refused at any width.
bool hospedaTelas(ModoLateral modo, bool flutuante, double largura) {
    return !flutuante && modo != ModoLateral::oculta && largura >= 600;
}

// Counts code points, not UTF-16 units, so the cut can't split an emoji's surrogate pair. Runs of
// spaces and line breaks are collapsed first and don't use up the limit.
QString tituloCurtoMobile(const QString& titulo) {
    const QString limpo = titulo.simplified();
    const QList<uint> pontos = limpo.toUcs4();
    // A title of 24 code points stays whole; one of 30 becomes its first 23 plus the ellipsis,
    // which is 24 again.
    if (pontos.size() <= 24) return limpo;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(pontos.constData()), 23) + u'…';
}

// The order settles a tie: with both flags set the green is returned. No value means no tint, and
// callers then use the theme's own colour.
std::optional<QColor> acentoDoChat(bool zu, bool codigo) {
    if (zu) return QColor::fromRgba(0xFF16A34A);
    if (codigo) return QColor::fromRgba(0xFF2563EB);
    return std::nullopt;
}

// Mixes each channel by weight and returns an opaque colour; the alpha of both inputs is ignored.
// A red of 37 at 0.10 over 255 gives 3.7 + 229.5, rounded to 233.
QColor misturar(const QColor& cor, double opacidade, const QColor& fundo) {
    const auto canal = [opacidade](double c, double f) {
        return int(std::lround(c * opacidade + f * (1 - opacidade)));
    };
    return QColor(canal(cor.red(), fundo.red()), canal(cor.green(), fundo.green()),
                  canal(cor.blue(), fundo.blue()));
}

// The ceiling is tested before adding: with teto 2 and one panel a second fits, and with two the
// drop is refused. The open conversation is refused too, as it already fills the main cell.
bool aceitaNoMosaico(const QString& id, const QString& aberta, const QStringList& mosaico, int teto) {
    return !id.isEmpty() && id != aberta && !mosaico.contains(id) && mosaico.size() < teto;
}

// Three queued of ten reads "3/10". An empty queue gives no value instead of "0/10", and the
// header takes that as no counter at all.
std::optional<QString> contadorDaFila(int naFila, int limite) {
    if (naFila <= 0) return std::nullopt;
    return QString::number(naFila) + u'/' + QString::number(limite);
}

} // namespace chat_page

namespace {

// Shared by the fixed list beside the chat, which has exactly this width, and by the drawer, which
// has it at most.
constexpr int larguraDaLateral = 300;

// The narrow window's drawer: the list slides over the page from the left edge, the rest of
// the window dimmed; a click outside or Escape closes it.
class GavetaSobreposta : public largura::Sobreposicao {
public:
    explicit GavetaSobreposta(QWidget* janela) : Sobreposicao(janela, u"gaveta-sobreposta"_s) {}

protected:
    // The overlay covers the whole window, while the drawer leaves 56 px free: a 400 px window
    // gets the full 300, a 320 px one gets 264, and one under 56 gets 0 instead of a negative
    // width.
    void posicionar() override {
        if (QWidget* janela = parentWidget()) setGeometry(janela->rect());
        // Some of the page stays visible at the right, so the drawer reads as one.
        moldura()->setGeometry(0, 0, std::min(larguraDaLateral, std::max(0, width() - 56)), height());
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, tema::atual().escuro() ? 150 : 90));
    }
};

// The chat area on a wide window: it takes a conversation dragged from the list, to open it
// beside the chat, and says so with a blue veil while an acceptable one hovers.
class AreaDoChat : public QWidget {
public:
    // These callbacks may stay empty, and each use tests for that. Without aceita every drag is
    // refused, which is how the floating page turns dropping off.
    std::function<bool(const QString&)> aceita;
    std::function<void(const QString&)> soltou;
    std::function<void(QSize)> redimensionou;

    AreaDoChat() {
        setObjectName(u"area-do-chat"_s);
        setAcceptDrops(true);
        _veu = new QWidget(this);
        _veu->setObjectName(u"veu-do-mosaico"_s);
        // The veil lies over the chat, so it lets mouse events through to what is under it.
        _veu->setAttribute(Qt::WA_TransparentForMouseEvents);
        _veu->hide();
        // The veil is a plain QWidget with no paint code of its own; this filter lets the area
        // draw it from eventFilter.
        _veu->installEventFilter(this);
    }
    QWidget* veu() const { return _veu; }

protected:
    void dragEnterEvent(QDragEnterEvent* e) override { _avaliar(e); }
    // Judged again on each move, because the mosaic or the open conversation may change while the
    // drag hovers.
    void dragMoveEvent(QDragMoveEvent* e) override { _avaliar(e); }
    void dragLeaveEvent(QDragLeaveEvent*) override { _veu->hide(); }
    void dropEvent(QDropEvent* e) override {
        _veu->hide();
        const QString id = _id(e->mimeData());
        // The answer given while hovering isn't trusted at the drop: the id is read and tested
        // once more, since the last free place may have gone.
        if (!aceita || !aceita(id)) {
            e->ignore();
            return;
        }
        e->acceptProposedAction();
        if (soltou) soltou(id);
    }
    // The veil isn't in a layout, so it is stretched by hand. The new size is then reported, from
    // which the page works out how many panels fit.
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        _veu->setGeometry(rect());
        if (redimensionou) redimensionou(e->size());
    }
    bool eventFilter(QObject* objeto, QEvent* evento) override {
        if (objeto == _veu && evento->type() == QEvent::Paint) {
            _pintarVeu();
            // Returning true ends the paint event here, so the veil's own handler doesn't run
            // after the drawing.
            return true;
        }
        return QWidget::eventFilter(objeto, evento);
    }

private:
    // A drag from elsewhere has no such format and gives an empty id, which aceitaNoMosaico
    // refuses.
    static QString _id(const QMimeData* dados) {
        const QString tipo = QString::fromLatin1(linhas_da_gaveta::tipoDoArrasto);
        return dados && dados->hasFormat(tipo) ? QString::fromUtf8(dados->data(tipo)).trimmed() : QString();
    }
    // Takes the move event because QDragEnterEvent derives from it, so one method serves both
    // handlers.
    void _avaliar(QDragMoveEvent* e) {
        if (aceita && aceita(_id(e->mimeData()))) {
            e->acceptProposedAction();
            _veu->setGeometry(rect());
            // The veil was created in the constructor, before the grid joined this area, so it
            // would sit under the grid without being raised.
            _veu->raise();
            _veu->show();
        } else {
            e->ignore();
            _veu->hide();
        }
    }
    void _pintarVeu() {
        QPainter p(_veu);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor azul = QColor::fromRgba(0xFF2563EB);
        QColor fundo = azul;
        fundo.setAlphaF(0.08);
        p.fillRect(_veu->rect(), fundo);
        p.setPen(QPen(azul, 2));
        p.setBrush(Qt::NoBrush);
        // A 2 px pen is centred on its path, so the rectangle is moved in by 1 px; on the bare
        // edge half of the line would be clipped.
        p.drawRect(QRectF(_veu->rect()).adjusted(1, 1, -1, -1));
        QFont fonte = font();
        fonte.setBold(true);
        const QString texto = idioma::t(u"Solte para abrir ao lado"_s);
        const QFontMetrics medidas(fonte);
        // Leaves 16 px at each side of the text and 8 px above and below. Measuring the translated
        // text lets the pill fit each language.
        const QSize pilula(medidas.horizontalAdvance(texto) + 32, medidas.height() + 16);
        const QRect caixa(
            QPoint((_veu->width() - pilula.width()) / 2, (_veu->height() - pilula.height()) / 2), pilula);
        p.setPen(Qt::NoPen);
        p.setBrush(azul);
        p.drawRoundedRect(caixa, pilula.height() / 2.0, pilula.height() / 2.0);
        p.setPen(Qt::white);
        p.setFont(fonte);
        p.drawText(caixa, Qt::AlignCenter, texto);
    }

    QWidget* _veu;
};

// A button in the history's bottom-right corner, 12 from the right and 60 from the bottom.
void posicionarNoCanto(QWidget* historico, QWidget* botao) {
    if (!historico || !botao) return;
    // This geometry is in the coordinates of the history's parent, so the button must be a child
    // of that same parent for the corner to match.
    const QRect area = historico->geometry();
    const QSize tamanho = botao->size();
    // With the history at 0,0 and 800 by 600, a 36 px button goes to x 752 (800 - 12 - 36) and y
    // 504 (600 - 60 - 36).
    botao->move(area.x() + area.width() - 12 - tamanho.width(),
                area.y() + area.height() - 60 - tamanho.height());
    botao->raise();
}

// Keeps that button in its corner as the history changes size.
class CantoDoHistorico : public QObject {
public:
    // The button is the parent, so this helper is destroyed with it and nobody has to keep a
    // pointer to it.
    CantoDoHistorico(QWidget* historico, QWidget* botao)
        : QObject(botao), _historico(historico), _botao(botao) {
        historico->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override {
        if (objeto == _historico && (evento->type() == QEvent::Resize || evento->type() == QEvent::Move))
            posicionarNoCanto(_historico, _botao);
        // False passes the event on, so the history still handles its own resize and move.
        return false;
    }

private:
    QPointer<QWidget> _historico;
    QPointer<QWidget> _botao;
};

// Has no colour yet: pintarDivisor gives it one when the frame is refreshed, which also recolours
// it after a theme change.
QWidget* divisorVertical() {
    auto* d = new QFrame;
    d->setFrameShape(QFrame::NoFrame);
    d->setFixedWidth(1);
    d->setAttribute(Qt::WA_StyledBackground);
    d->setProperty("papel", u"divisorVertical"_s);
    return d;
}

void pintarDivisor(QWidget* d) {
    // The null test serves the floating page, which builds no dividers but goes through the same
    // refresh.
    if (d) d->setStyleSheet(u"background: %1;"_s.arg(tema::css(tema::atual().cores().divisor)));
}

// Returned without a parent, so the caller must add it to a layout. The icon's colour is fixed
// here, which is why a theme change needs a new bar. The tip doubles as the accessible name, since
// the button shows no text.
QToolButton* botaoDaMoldura(const QString& chave, const QString& icone, const QString& dica) {
    auto* b = new QToolButton;
    b->setObjectName(chave);
    b->setIcon(recursos::iconeDaInterface(icone, tema::atual().cores().naSuperficieVariante));
    b->setIconSize(QSize(tema::icone::barra, tema::icone::barra));
    b->setToolTip(dica);
    b->setAccessibleName(dica);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(34, 34);
    return b;
}

} // namespace

// ---- Building the frame

void ChatPage::_montarMoldura(QWidget* coluna) {
    // Until this layout exists, _aplicarModo and _atualizarMoldura return at once, so an early
    // resize event can't reach widgets that aren't built yet.
    _colunaDaPagina = new QVBoxLayout(this);
    _colunaDaPagina->setContentsMargins(0, 0, 0, 0);
    _colunaDaPagina->setSpacing(0);
    // The saved choice is read before the mode is worked out at the end of this method, so the
    // first layout already respects it.
    _lateralRecolhida = _servicos.store.lateralRecolhida();

    // The chat area: the wide header over the chat column.
    auto* area = new AreaDoChat;
    _areaDoChat = area;
    if (!_flutuante) {
        QPointer<ChatPage> eu = this;
        // Asked on each hover and at the drop, so it reads the open conversation and the mosaic
        // afresh. A page that has gone or a narrow layout refuses.
        area->aceita = [eu](const QString& id) {
            if (!eu || eu->_modo == ModoLateral::oculta) return false;
            const AreaTrabalho& mosaico = eu->_servicos.area;
            return chat_page::aceitaNoMosaico(id, eu->_conversa.idAberto().value_or(QString()),
                                              mosaico.mosaico(), mosaico.tetoDoMosaico());
        };
        // Captures the workspace rather than the page, as opening a panel needs nothing else.
        area->soltou = [&mosaico = _servicos.area](const QString& id) { mosaico.abrirNoMosaico(id); };
        // The space the chat area has tells how many conversations fit beside it.
        area->redimensionou = [eu](QSize tamanho) {
            if (eu && eu->_modo != ModoLateral::oculta)
                eu->_servicos.area.ajustarTetoDoMosaico(
                    area_trabalho::tetoDoMosaicoParaEspaco(tamanho.width(), tamanho.height()));
        };
    }
    // The header over the chat column is the mosaic's main cell; other conversations' panels
    // join it on a wide window.
    auto* celula = new QWidget;
    _colunaDaArea = new QVBoxLayout(celula);
    _colunaDaArea->setContentsMargins(0, 0, 0, 0);
    _colunaDaArea->setSpacing(0);
    // The side-panel bench frames the chat column in every layout.
    // A companion's own conversation has its panel at the right on a wide window.
    ConversaAberta* aberta = &_conversa;
    // The wrapping runs inward: companion panel, bench, chat column. The id comes from a function
    // called when needed, so the panel finds the conversation open at that moment and not the one
    // open now.
    _sinapseNoChat = new sinapse_page::SinapseNoChat(
        new Bancada(coluna, _conversa, _ajustes, _sessao, _lista, nullptr, _servicos.revisao,
                    _servicos.projetos, _servicos.area, _servicos.visualizadores, _servicos.avisos),
        [aberta] { return aberta->idAberto(); });
    // The panel doesn't watch the conversation by itself here; this connection makes it look again
    // after each change.
    connect(aberta, &ConversaAberta::mudou, _sinapseNoChat, &sinapse_page::SinapseNoChat::atualizar);
    _colunaDaArea->addWidget(_sinapseNoChat, 1);
    auto* pilhaDaArea = new QVBoxLayout(_areaDoChat);
    pilhaDaArea->setContentsMargins(0, 0, 0, 0);
    QPointer<ChatPage> pagina = this;
    // The grid gets a question, not an answer: whether panels may show depends on _modo, which
    // changes with the width long after this call.
    pilhaDaArea->addWidget(new GradeDoMosaico(
        celula, [pagina] { return pagina && !pagina->_flutuante && pagina->_modo != ModoLateral::oculta; },
        _conversa, nullptr, _servicos.area));
    if (!_flutuante) {
        // The learning guide's card heads the chat column.
        QPointer<ChatPage> eu = this;
        _guia = new GuiaNoChat(
            _servicos.aprender,
            [eu](const QString& alvo) {
                if (eu) eu->_irAoAlvoDoGuia(alvo);
            },
            nullptr, _servicos.avisos);
        // Index 0 puts the card above what the column already holds. The cast gives null for a
        // layout that isn't a box, and the insertion is then skipped.
        if (auto* pilha = qobject_cast<QBoxLayout*>(coluna->layout())) pilha->insertWidget(0, _guia);
    }

    _corpo = new QHBoxLayout;
    _corpo->setContentsMargins(0, 0, 0, 0);
    _corpo->setSpacing(0);
    if (_flutuante) {
        // A floating page gets the chat area alone: no rail, list, dividers or stage. Code that
        // touches those has to test _flutuante or the pointer first.
        _corpo->addWidget(_areaDoChat, 1);
    } else {
        _divisorDoTrilho = divisorVertical();
        auto* lista = new ConversationDrawer(true, true);
        lista->setObjectName(u"lateral-de-conversas"_s);
        lista->setFixedWidth(larguraDaLateral);
        QPointer<ChatPage> eu = this;
        connect(lista, &ConversationDrawer::ocultar, this, [eu] {
            if (eu) eu->_alternarLateral();
        });
        connect(lista, &ConversationDrawer::escolheu, this, [eu] {
            if (eu) eu->_escolheuNaLista();
        });
        _lateral = lista;
        _divisorDaLateral = divisorVertical();
        // In-layout screens take the chat area's place; the chat stays built underneath.
        _palco = new PalcoDasTelas(_areaDoChat);
        // The rail isn't added here: _montarTrilho inserts it at index 0, so the row reads rail,
        // divider, list, divider, stage. The stage has the stretch and takes the width left over.
        _corpo->addWidget(_divisorDoTrilho);
        _corpo->addWidget(_lateral);
        _corpo->addWidget(_divisorDaLateral);
        _corpo->addWidget(_palco, 1);
        // Runs after _corpo is set, because without that row it returns and builds nothing.
        _montarTrilho();
        // A screen opening or closing changes both the rail's highlighted entry and whether the
        // list shows, so the rail is rebuilt and the mode applied again.
        connect(&_servicos.telasNoLayout, &TelasNoLayout::mudou, this, [eu] {
            if (!eu) return;
            eu->_montarTrilho();
            eu->_aplicarModo();
        });
        _servicos.comandosDaBarra.registrarLateral(this, [eu] {
            if (eu) eu->_alternarLateral();
        });
    }
    _colunaDaPagina->addLayout(_corpo, 1);

    // While the person reads back, a round button goes to the end and follows again.
    _botaoDoFim = new QToolButton(coluna);
    _botaoDoFim->setObjectName(u"ir-ao-fim"_s);
    _botaoDoFim->setToolTip(idioma::t(u"Ir para o fim"_s));
    _botaoDoFim->setCursor(Qt::PointingHandCursor);
    _botaoDoFim->setFixedSize(36, 36);
    _botaoDoFim->setIconSize(QSize(20, 20));
    _botaoDoFim->hide();
    // The button is in no layout, so something has to move it when the history does. No pointer is
    // kept, as the button owns the helper.
    new CantoDoHistorico(_historico, _botaoDoFim);
    _estilizarBotaoDoFim();
    connect(&_servicos.avisos, &tema::Avisos::mudou, this, &ChatPage::_estilizarBotaoDoFim);
    QPointer<ChatPage> eu = this;
    connect(_botaoDoFim, &QToolButton::clicked, this, [eu] {
        if (!eu) return;
        // Set before the button is refreshed, which hides it while following, and before the
        // scroll itself begins.
        eu->_seguindoFim = true;
        eu->_atualizarBotaoDoFim();
        eu->_toBottom(true);
    });
    QScrollBar* barra = _historico->verticalScrollBar();
    connect(barra, &QScrollBar::valueChanged, this, [eu] {
        if (eu) eu->_atualizarBotaoDoFim();
    });
    // Both signals are needed: new text can lengthen the history without moving the bar's value,
    // and the distance to the end still changes.
    connect(barra, &QScrollBar::rangeChanged, this, [eu] {
        if (eu) eu->_atualizarBotaoDoFim();
    });

    // The mode comes first because the bars are chosen from it. _aplicarModo then finds it
    // unchanged, sets the visibility of the side widgets and rebuilds the bars only if the
    // companion column differs.
    _modo = chat_page::modoLateral(Tela::larguraDe(this), _lateralRecolhida, _flutuante);
    _atualizarMoldura();
    _aplicarModo();
}

// Builds a complete new rail each time instead of updating the old one, because the highlighted
// entry is given to its constructor. It is called once while the frame is built and again at each
// screen change.
void ChatPage::_montarTrilho() {
    if (_flutuante || !_corpo) return;
    QPointer<ChatPage> eu = this;
    // Makes the handler for one rail entry. The key, the factory and the destination are kept by
    // value, since the rail calls the handler long after this method has returned; a page that has
    // gone opens nothing.
    const auto abrir = [eu](const QString& chave, std::function<QWidget*()> tela, DestinoDoTrilho destino) {
        return [eu, chave, tela = std::move(tela), destino] {
            if (eu) tela_no_layout::abrirTela(eu, chave, tela, destino, Navegador::atual());
        };
    };
    ChamadasDoTrilho c;
    // Home isn't a screen of its own: closing the one that is open uncovers the chat, which stays
    // built under it.
    c.aoInicio = [&telas = _servicos.telasNoLayout] { telas.fechar(); };
    c.aoAjustes = abrir(
        u"ajustes"_s, [] { return new SettingsPage(u"conta"_s); }, DestinoDoTrilho::ajustes);
    c.aoConexoes = abrir(
        u"conexoes"_s, [] { return new ConexoesCentralPage; }, DestinoDoTrilho::conexoes);
    c.aoPersonalizar = abrir(
        u"personalizar"_s, [] { return PersonalizarPage::doSistema(); }, DestinoDoTrilho::personalizar);
    // Holds the function and not its result, so the local AI object is asked for when its page or
    // badge is built, not each time the rail is.
    const std::function<IaLocal&()> ia = _servicos.iaLocal;
    c.aoIaLocal = abrir(
        u"iaLocal"_s, [ia] { return new IaLocalPage(AbaDaIaLocal::visao, true, &ia()); },
        DestinoDoTrilho::iaLocal);
    c.seloDaIaLocal = [ia](QWidget* botao) { return new SeloDaIaLocal(ia(), botao); };
    // The missions are followed on the long tasks page, in follow mode: limits are set from the
    // settings, on the computer that runs the work.
    c.aoTarefas = abrir(
        u"tarefas-longas"_s, [] { return new TarefasLongasPage(true); }, DestinoDoTrilho::tarefas);
    c.missoesAtivas = &lumora_rail::missoesParaAcompanhar;
    // The inbox's unread count of conversations that need a person (none: no channel connected).
    c.mensagens = [&caixa = _servicos.mensagensEstado] { return caixa.contagemDoTrilho(); };
    c.aoMensagens = abrir(
        u"mensagens"_s, [] { return MensagensPage::nova({}); }, DestinoDoTrilho::mensagens);
    // With no screen open there is no highlighted destination, and the rail marks home.
    const DestinoDoTrilho destacado =
        _servicos.telasNoLayout.destinoDestacado().value_or(DestinoDoTrilho::inicio);
    // The rail redraws on the changes of the inbox it counts: the page's own.
    ServicosDoTrilho doTrilho{_servicos.telasNoLayout, _servicos.missoes, _servicos.avisos,
                              [&caixa = _servicos.mensagensEstado]() -> MensagensEstado& { return caixa; }};
    auto* novo = new LumoraRail(destacado, false, std::move(c), _servicos.sessaoDaConta, _servicos.provedores,
                                nullptr, std::move(doTrilho));
    if (_trilho) {
        // replaceWidget hands back the old layout item, which now belongs to the caller. Deleting
        // the item frees the slot but leaves the rail widget itself alive.
        delete _corpo->replaceWidget(_trilho, novo);
        // Later: the rail's own button may be the one that asked for this.
        _trilho->hide();
        _trilho->deleteLater();
    } else {
        _corpo->insertWidget(0, novo);
    }
    _trilho = novo;
    // A new rail knows nothing of the mode, so without this line it would appear in a narrow
    // window.
    _trilho->setVisible(_modo != ModoLateral::oculta);
}

// Works out the layout from the width as it is now, so calling it again with nothing changed is
// harmless. Visibility is set on each call, while the costlier refresh of the bars waits for a
// real difference.
void ChatPage::_aplicarModo() {
    if (!_colunaDaPagina) return;
    const double larguraDaJanela = Tela::larguraDe(this);
    const ModoLateral modo = chat_page::modoLateral(larguraDaJanela, _lateralRecolhida, _flutuante);
    // Compared before _modo is overwritten on the next line; after that the difference would be
    // lost.
    const bool mudou = modo != _modo;
    _modo = modo;
    // The header's companion button and the companion's column take turns at 1000 px.
    const bool comColuna = sinapse_page::SinapseNoChat::comColuna(larguraDaJanela);
    const bool colunaMudou = comColuna != _comColunaDaSinapse;
    // Stored before the refresh, because the structure signature and both bars read it to decide
    // on the companion's button.
    _comColunaDaSinapse = comColuna;
    if (!_flutuante) {
        const bool lateral = _modo != ModoLateral::oculta;
        const bool telaAberta = _servicos.telasNoLayout.atual().has_value();
        if (_trilho) _trilho->setVisible(lateral);
        _divisorDoTrilho->setVisible(lateral);
        // An open screen takes the list's room even in the wide layout, but the rail stays so the
        // person can leave the screen.
        const bool listaFixa = _modo == ModoLateral::fixa && !telaAberta;
        _lateral->setVisible(listaFixa);
        _divisorDaLateral->setVisible(listaFixa);
        // Wide again: the drawer's list is beside the chat now.
        if (lateral && _gavetaSobreposta)
            static_cast<largura::Sobreposicao*>(_gavetaSobreposta.data())->fechar();
    }
    // Resize events come in quick succession; most leave mode and column as they were and skip the
    // signatures altogether.
    if (mudou || colunaMudou) _atualizarMoldura();
    if (auto* grade = _areaDoChat ? _areaDoChat->findChild<GradeDoMosaico*>() : nullptr) grade->atualizar();
}

void ChatPage::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    _aplicarModo();
}

void ChatPage::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    _aplicarModo();
    _tomarOTeclado();
    // Once per page, though showEvent runs again each time the page is shown.
    if (!_sondaAdiantada) {
        // The first turn asks which programs this computer has. Asked here, once the page has
        // painted, its programs start and end while the person writes, instead of competing
        // with the first answer for the cores (and that turn waiting for them). What the first
        // send compiles on its first use is done then too, out of its key press.
        _sondaAdiantada = true;
        // The page is the timer's context, so the call is cancelled if the page is destroyed
        // first. The lambda itself captures only the environment.
        QTimer::singleShot(kAdiantarSondaMs, this, [&ambiente = _servicos.ambiente] {
            ambiente.adiantar();
            FilaDeEnvio::prepararOPrimeiroEnvio();
        });
    }
}

void ChatPage::_alternarLateral() {
    _lateralRecolhida = !_lateralRecolhida;
    // In a narrow window the preference flips but the mode remains oculta, so nothing moves until
    // the window is wide. The refresh after this call ends at the signature test when nothing
    // differs.
    _aplicarModo();
    _atualizarMoldura();
    // The store and the value are passed as parameters because they are kept in the coroutine's
    // frame. Captures would live in the temporary lambda, gone at the first suspension. The list
    // has already moved, so the screen doesn't wait for the save.
    assincrono::soltar(
        [](Store& loja, bool valor) -> QCoro::Task<> {
            co_await loja.setLateralRecolhida(valor);
        }(_servicos.store, _lateralRecolhida),
        u"[chat] lateral: "_s);
}

// Targets other than the settings do nothing.
void ChatPage::_irAoAlvoDoGuia(const QString& alvo) {
    // The library has no screen yet; the settings open as the rail opens them.
    if (alvo == u"ajustes"_s) openSettings();
}

// Called for the fixed list and for the drawer alike. An open screen would cover the chat, so it
// is closed to show the conversation just chosen.
void ChatPage::_escolheuNaLista() {
    _servicos.telasNoLayout.fechar();
}

ConversationDrawer* ChatPage::gavetaAberta() const {
    const auto* sobre = static_cast<const largura::Sobreposicao*>(_gavetaSobreposta.data());
    // An overlay that has been closed may still exist for a while, so a pointer that isn't null is
    // not enough to call the drawer open.
    return sobre && !sobre->fechado() ? sobre->findChild<ConversationDrawer*>() : nullptr;
}

void ChatPage::_abrirGaveta() {
    // Asking twice doesn't stack two drawers: while one is open the second call ends here.
    if (_flutuante || gavetaAberta() || !window()) return;
    auto* gaveta = new GavetaSobreposta(window());
    auto* lista = new ConversationDrawer(false);
    QPointer<ChatPage> eu = this;
    QPointer<GavetaSobreposta> sobre = gaveta;
    // The drawer is the connection's context, so the connection ends with it. Both pointers are
    // tested apart, because closing the drawer and handling the choice don't depend on each other.
    connect(lista, &ConversationDrawer::escolheu, gaveta, [eu, sobre] {
        if (sobre) sobre->fechar();
        if (eu) eu->_escolheuNaLista();
    });
    gaveta->definirConteudo(lista);
    gaveta->show();
    gaveta->raise();
    // The drawer takes the keyboard from the composer, so that Escape reaches it.
    gaveta->setFocus();
    _gavetaSobreposta = gaveta;
    assincrono::soltar(_sessao.atualizarNaoLidas(), u"[chat] nao lidas: "_s);
}

// ---- The app bar, the header and their actions

void ChatPage::_atualizarBotaoDoFim() {
    if (!_botaoDoFim) return;
    const bool compartilhada = _conversa.atual() && _envio.ehCompartilhada(_conversa.atual()->id);
    // With a maximum of 1000 the button shows up to a value of 879; from 880 on, the person counts
    // as being near the end. A shared chat never shows it.
    QScrollBar* barra = _historico->verticalScrollBar();
    // Near the end the page follows again by itself.
    const bool mostrar = !_seguindoFim && !compartilhada && barra->value() < barra->maximum() - 120;
    if (mostrar == _botaoDoFim->isVisible()) return;
    // Placed before it appears, so it isn't seen for a moment at an old position.
    if (mostrar) posicionarNoCanto(_historico, _botaoDoFim);
    _botaoDoFim->setVisible(mostrar);
}

// Runs again on each theme notice, as the icon and the style sheet hold fixed colours. The 18 px
// radius is half of the button's 36, which makes it round.
void ChatPage::_estilizarBotaoDoFim() {
    const tema::Cores& cores = tema::atual().cores();
    _botaoDoFim->setIcon(recursos::iconeDaInterface(u"chevronBaixo"_s, cores.naSuperficie));
    _botaoDoFim->setStyleSheet(u"QToolButton { background: %1; border: 1px solid %2; border-radius: 18px; }"
                               u"QToolButton:hover { background: %3; }"_s.arg(
                                   tema::css(cores.containerMaisAlto), tema::css(cores.cartaoBorda),
                                   tema::css(cores.superficieVariante)));
}

// Joins what decides which widgets the bars hold and how they are coloured or translated. A new
// widget that appears under some condition needs that condition here, or the old bar stays after
// it changes.
QString ChatPage::_assinaturaDaEstruturaDaMoldura() const {
    const std::optional<Conversation>& aberta = _conversa.atual();
    QStringList partes{QString::number(int(_modo)), QString::number(int(tema::atual().escuro())),
                       Idioma::codigo(), QString::number(int(_ajustes.zu())),
                       QString::number(int(_ajustes.modoCodigoDe(aberta)))};
    if (aberta) {
        // Several values enter as yes or no on purpose. The project counts as empty or not, and
        // the queue as having a counter or not: going from 0 to 1 changes the structure, from 2 to
        // 3 doesn't.
        partes << aberta->id << QString::number(int(aberta->zu)) << QString::number(int(aberta->codigo))
               << QString::number(int(aberta->projeto.trimmed().isEmpty()))
               << QString::number(int(_conversa.regrasDoProjetoAtivasEm(aberta->id)))
               << QString::number(int(
                      chat_page::contadorDaFila(int(_envio.filaDe(aberta->id).size()), _envio.filaMaxima())
                          .has_value()));
        // The companion's button comes with its conversation's companion.
        const std::optional<Zerudad> sinapse = servicos::sinapses().daConversa(aberta->id);
        partes << (sinapse ? sinapse->id : QString()) << QString::number(int(_comColunaDaSinapse));
    }
    return partes.join(u'|');
}

// Adds to the structure what can change inside an existing bar: the title, the project and the
// queue's numbers. Whether there are messages counts too, because the menu offers sharing from the
// first one on.
QString ChatPage::_assinaturaDaMoldura() const {
    const std::optional<Conversation>& aberta = _conversa.atual();
    QStringList partes{_assinaturaDaEstruturaDaMoldura(),
                       QString::number(int(_conversa.mensagens().isEmpty()))};
    if (aberta)
        partes << aberta->title << aberta->projeto << QString::number(_envio.filaDe(aberta->id).size())
               << QString::number(_envio.filaMaxima());
    return partes.join(u'|');
}

namespace {
// Declared ahead because the refresh below uses it before its body appears. Both unnamed
// namespaces are the same one within this file, so this is the same function.
MenuDaConversa::Dados dadosDoMenuDoCabecalho(ChatPage* pagina, const ConversaAberta& aberta);
} // namespace

// Edits the widgets that are already there, found by object name or type. Renaming one where it is
// built would make its update here silently stop.
void ChatPage::_atualizarConteudoDaMoldura() {
    // One bar exists at a time: the app bar when narrow, otherwise the header. The caller has
    // checked that there is one, so this isn't null.
    QWidget* barra = _barraDoApp ? _barraDoApp : _cabecalho;
    const std::optional<Conversation>& aberta = _conversa.atual();
    // The plain bar shown without a conversation isn't a ConversationHeader; the cast gives null
    // for it and the step is skipped.
    if (auto* cabecalho = qobject_cast<ConversationHeader*>(_cabecalho); cabecalho && aberta)
        cabecalho->definirConversa(*aberta);
    if (auto* titulo = _barraDoApp ? _barraDoApp->findChild<QLabel*>(u"titulo-da-barra"_s) : nullptr) {
        const QString completo =
            idioma::tituloDaConversa(aberta ? aberta->title : idioma::t(u"Nova conversa"_s));
        const QString curto = chat_page::tituloCurtoMobile(completo);
        if (titulo->text() != curto) titulo->setText(curto);
        // The full title's tip sits on the block around the label, where _montarBarraDoApp put it,
        // so it is renewed on the parent.
        titulo->parentWidget()->setToolTip(componentes::dicaLiteral(completo));
    }
    // Only the text changes here. Whether the counter exists belongs to the structure, so a queue
    // that empties goes through a rebuild instead.
    if (auto* contador = barra->findChild<QLabel*>(u"contador-fila-prompts"_s); contador && aberta)
        if (const std::optional<QString> texto =
                chat_page::contadorDaFila(int(_envio.filaDe(aberta->id).size()), _envio.filaMaxima());
            texto && *texto != contador->text())
            contador->setText(*texto);
    // The menu gets fresh data even when the title is the same, since the first message is what
    // makes sharing available.
    if (auto* menu = barra->findChild<MenuDaConversa*>())
        menu->definirDados(dadosDoMenuDoCabecalho(this, _conversa));
}

void ChatPage::_atualizarMoldura() {
    if (!_colunaDaPagina) return;
    // Each local account has its own place in the guide.
    if (!_flutuante) _servicos.aprender.usarConta(_sessao.contaDasConversas());
    const QString assinatura = _assinaturaDaMoldura();
    // Callers may ask for a refresh freely: equal signatures end it here, with no widget touched.
    if (assinatura == _assinaturaDaMolduraFeita) return;
    _assinaturaDaMolduraFeita = assinatura;
    // A new title, the first prompt or another count in the queue: the same bars, updated.
    const QString estrutura = _assinaturaDaEstruturaDaMoldura();
    // Besides an equal structure a bar must exist, so the first call always builds one.
    if (estrutura == _estruturaDaMolduraFeita && (_barraDoApp || _cabecalho)) {
        _atualizarConteudoDaMoldura();
        return;
    }
    _estruturaDaMolduraFeita = estrutura;

    // The page's background carries the mode's tint.
    const tema::Cores& cores = tema::atual().cores();
    const std::optional<QColor> acento =
        chat_page::acentoDoChat(_ajustes.zu(), _ajustes.modoCodigoDe(_conversa.atual()));
    // The page takes 4% of the accent and the bars 10%, so the bars stand out on the same tint.
    // Without an accent the style sheet is emptied, which removes an earlier one.
    const QColor fundo = acento ? chat_page::misturar(*acento, 0.04, cores.fundo) : cores.fundo;
    setStyleSheet(acento ? u"ChatPage { background: %1; }"_s.arg(tema::css(fundo)) : QString());
    // The history paints the page's colour itself, so the streaming answer repaints it alone.
    if (_historico) _historico->definirFundo(fundo);
    pintarDivisor(_divisorDoTrilho);
    pintarDivisor(_divisorDaLateral);

    // Deletes the old bar later, not now: the button that shows the list sits in the header, and
    // its click can lead to this very replacement. The pointer is taken by reference, so the
    // member itself ends up with the new bar or null.
    const auto trocar = [](QLayout* layout, QWidget*& antigo, QWidget* novo, int indice) {
        if (antigo) {
            antigo->hide();
            antigo->deleteLater();
            layout->removeWidget(antigo);
        }
        antigo = novo;
        if (novo) static_cast<QBoxLayout*>(layout)->insertWidget(indice, novo);
    };
    const bool estreita = _modo == ModoLateral::oculta;
    // Each slot is either filled or emptied, so switching layouts removes the other bar. Index 0
    // puts the app bar above the whole row, while the header sits only above the chat cell.
    trocar(_colunaDaPagina, _barraDoApp, estreita ? _montarBarraDoApp() : nullptr, 0);
    trocar(_colunaDaArea, _cabecalho, estreita ? nullptr : _montarCabecalho(), 0);
}

QWidget* ChatPage::_montarBarraDoApp() {
    const tema::Cores& cores = tema::atual().cores();
    const std::optional<Conversation>& aberta = _conversa.atual();
    auto* barra = new QFrame;
    barra->setObjectName(u"barra-do-app"_s);
    barra->setAttribute(Qt::WA_StyledBackground);
    const std::optional<QColor> acento =
        chat_page::acentoDoChat(_ajustes.zu(), _ajustes.modoCodigoDe(aberta));
    const QColor fundo = acento ? chat_page::misturar(*acento, 0.10, cores.barraDeApp) : cores.barraDeApp;
    // The selector names this frame, so the background and the bottom line don't spread to the
    // labels and buttons inside it.
    barra->setStyleSheet(u"QFrame#barra-do-app { background: %1; border-bottom: 1px solid %2; }"_s.arg(
        tema::css(fundo), tema::css(cores.divisor)));
    barra->setMinimumHeight(52);
    auto* linha = new QHBoxLayout(barra);
    linha->setContentsMargins(tema::espaco::xs, tema::espaco::xs, tema::espaco::p, tema::espaco::xs);
    linha->setSpacing(tema::espaco::xs);
    // A floating page has no list to open, so its bar starts with the icon. Its mode is always
    // oculta, which makes this the bar it uses.
    if (!_flutuante) {
        auto* menu = botaoDaMoldura(u"abrir-gaveta"_s, u"lista"_s, idioma::t(u"Conversas"_s));
        QPointer<ChatPage> eu = this;
        connect(menu, &QToolButton::clicked, this, [eu] {
            if (eu) eu->_abrirGaveta();
        });
        linha->addWidget(menu);
    }
    auto* icone = new QLabel;
    icone->setObjectName(u"icone-da-barra"_s);
    // A project made of spaces counts as none, the same test the structure signature uses, so icon
    // and signature agree.
    const bool comProjeto = aberta && !aberta->projeto.trimmed().isEmpty();
    icone->setPixmap(
        recursos::iconeDaInterface(comProjeto ? u"pasta"_s : u"conversa"_s, cores.naSuperficieVariante)
            .pixmap(20, 20));
    linha->addWidget(icone);
    linha->addSpacing(tema::espaco::xs);

    const QString completo = idioma::tituloDaConversa(aberta ? aberta->title : idioma::t(u"Nova conversa"_s));
    auto* bloco = new QWidget;
    // The label may show a shortened title, so the tip holds the full one. dicaLiteral wraps it
    // because it is text typed by a person.
    bloco->setToolTip(componentes::dicaLiteral(completo));
    auto* coluna = new QVBoxLayout(bloco);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    auto* titulo = componentes::rotulo(chat_page::tituloCurtoMobile(completo), "tituloDaBarra");
    titulo->setObjectName(u"titulo-da-barra"_s);
    coluna->addWidget(titulo);
    if (aberta && _conversa.regrasDoProjetoAtivasEm(aberta->id)) {
        auto* regras = componentes::rotulo(idioma::t(u"Regras do projeto ativas"_s), "legenda");
        regras->setObjectName(u"regras-do-projeto"_s);
        coluna->addWidget(regras);
    }
    // The stretch gives the title the free width and pushes the actions to the right end.
    linha->addWidget(bloco, 1);
    // A narrow window has no companion column: its panel opens from here.
    if (const std::optional<Zerudad> sinapse =
            aberta ? servicos::sinapses().daConversa(aberta->id) : std::nullopt;
        sinapse && !_comColunaDaSinapse)
        linha->addWidget(new sinapse_page::DetalhesDaSinapse(sinapse->id));
    for (QWidget* acao : _acoesDoCabecalho())
        linha->addWidget(acao);
    return barra;
}

QWidget* ChatPage::_montarCabecalho() {
    const tema::Cores& cores = tema::atual().cores();
    const std::optional<Conversation>& aberta = _conversa.atual();
    QToolButton* mostrar = nullptr;
    // The button that brings the list back exists in the collapsed layout alone; in the fixed one
    // the list is already visible, and the pointer stays null.
    if (_modo == ModoLateral::recolhida) {
        mostrar =
            botaoDaMoldura(u"mostrar-conversas"_s, u"chevronDireita"_s, idioma::t(u"Mostrar conversas"_s));
        QPointer<ChatPage> eu = this;
        connect(mostrar, &QToolButton::clicked, this, [eu] {
            if (eu) eu->_alternarLateral();
        });
    }
    if (aberta) {
        // The 44 matches the fixed height of the plain bar below, so the chat doesn't jump when
        // the first conversation opens.
        ConversationHeader::Dados d{44, false, *aberta};
        d.inicio = mostrar;
        d.regrasAtivas = _conversa.regrasDoProjetoAtivasEm(aberta->id);
        d.acoes = _acoesDoCabecalho();
        // Beside a wide window's companion column the button would open the same panel again.
        if (const std::optional<Zerudad> sinapse = servicos::sinapses().daConversa(aberta->id);
            sinapse && !_comColunaDaSinapse)
            d.sinapse = new sinapse_page::DetalhesDaSinapse(sinapse->id);
        auto* h = new ConversationHeader(std::move(d));
        // Both kinds of header get this same name, so a lookup by name finds the current one in
        // either case.
        h->setObjectName(u"cabecalho-do-chat"_s);
        return h;
    }
    // No conversation yet: a plain bar with the mode's tint.
    auto* barra = new QFrame;
    barra->setObjectName(u"cabecalho-do-chat"_s);
    barra->setAttribute(Qt::WA_StyledBackground);
    // The rest of the method serves a chat with no conversation, which still needs the title, the
    // show button and the menu.
    barra->setFixedHeight(44);
    const std::optional<QColor> acento =
        chat_page::acentoDoChat(_ajustes.zu(), _ajustes.modoCodigoDe(aberta));
    const QColor fundo = acento ? chat_page::misturar(*acento, 0.10, cores.fundo) : cores.fundo;
    QColor borda = cores.contornoVariante;
    borda.setAlphaF(0.4);
    barra->setStyleSheet(u"QFrame#cabecalho-do-chat { background: %1; border-bottom: 1px solid %2; }"_s.arg(
        tema::css(fundo), tema::css(borda)));
    auto* linha = new QHBoxLayout(barra);
    linha->setContentsMargins(tema::espaco::p, 0, tema::espaco::p, 0);
    linha->setSpacing(tema::espaco::p);
    if (mostrar) linha->addWidget(mostrar);
    auto* icone = new QLabel;
    icone->setPixmap(recursos::iconeDaInterface(u"conversa"_s, cores.naSuperficieVariante).pixmap(18, 18));
    linha->addWidget(icone);
    auto* titulo = componentes::rotulo(idioma::t(u"Nova conversa"_s), "tituloDeLista");
    titulo->setObjectName(u"titulo-do-cabecalho"_s);
    linha->addWidget(titulo, 1);
    for (QWidget* acao : _acoesDoCabecalho())
        linha->addWidget(acao);
    return barra;
}

namespace {
// Used both when the menu is built and when it is updated, so the two can't disagree on what it
// offers. With no conversation or no messages, compartilhar stays empty.
MenuDaConversa::Dados dadosDoMenuDoCabecalho(ChatPage* pagina, const ConversaAberta& aberta) {
    MenuDaConversa::Dados d;
    d.conversa = aberta.atual();
    // Sharing needs something to show. There is no notices inbox to open from here, so the
    // menu offers none and shows no unread mark.
    if (aberta.atual() && !aberta.mensagens().isEmpty()) {
        QPointer<ChatPage> eu = pagina;
        d.compartilhar = [eu] {
            if (eu) assincrono::soltar(eu->_compartilhar(), u"[chat] compartilhar: "_s);
        };
    }
    return d;
}

// The new menu has no parent yet; the bar that receives it through _acoesDoCabecalho adopts it.
MenuDaConversa* menuDoCabecalho(ChatPage* pagina, const ConversaAberta& aberta) {
    const ServicosDoChat& s = pagina->servicos();
    return new MenuDaConversa(dadosDoMenuDoCabecalho(pagina, aberta),
                              menu_conversa::AcoesDoMenu::doSistema(s.sessaoDaConta, s.lista,
                                                                    s.conversaAberta, s.provedores, s.revisao,
                                                                    s.store, s.banco, s.area)
                                  .comSalasDe(s.compartilhado));
}
} // namespace

// Creates new widgets at each call, so the result must go into a bar straight away. They are
// listed in the order shown: counter, bench actions, people, menu.
QList<QWidget*> ChatPage::_acoesDoCabecalho() {
    QList<QWidget*> acoes;
    // The counter, the bench and the people belong to a conversation; without one the menu stands
    // alone.
    if (!_conversa.atual()) return acoes << menuDoCabecalho(this, _conversa);
    const QString id = _conversa.atual()->id;
    if (const std::optional<QString> contador =
            chat_page::contadorDaFila(int(_envio.filaDe(id).size()), _envio.filaMaxima())) {
        auto* rotulo = new QLabel(*contador);
        // _atualizarConteudoDaMoldura looks for this name to change the number without rebuilding
        // the bar.
        rotulo->setObjectName(u"contador-fila-prompts"_s);
        rotulo->setToolTip(idioma::t(u"Fila de prompts"_s));
        rotulo->setFixedHeight(22);
        rotulo->setAlignment(Qt::AlignCenter);
        const tema::Cores& cores = tema::atual().cores();
        QColor fundo = cores.primaria;
        fundo.setAlphaF(0.12);
        rotulo->setStyleSheet(u"QLabel { color: %1; background: %2; border-radius: 9px; padding: 1px 8px;"
                              " font-weight: 600; }"_s.arg(tema::css(cores.primaria), tema::css(fundo)));
        acoes << rotulo;
    }
    acoes << new AcoesDaBancadaNoCabecalho(_conversa, _motor, _servicos.sessoes, nullptr, _servicos.area,
                                           _servicos.daBancada());
    // A shared chat shows the people of its room beside its menu (hidden while the chat is not
    // shared; it shows once it is, without the header being built again).
    acoes << new FotinhasDoChatCompartilhado(
        id, chat_compartilhado_ui::servicosDasAcoes(_servicos.compartilhado, servicos::equipeEstado()));
    acoes << menuDoCabecalho(this, _conversa);
    return acoes;
}

// ---- Sharing by link

namespace {

// The readable text of a failure, without the printed form's lead-in.
QString textoDaFalha(std::exception_ptr falha) {
    // Handlers are tried from the top, so the specific types must stay above std::exception; one
    // that derives from it would otherwise lose its own text.
    try {
        // A null pointer throws nothing and falls through to the empty text at the end, as an
        // unknown type does. Callers then put in a phrase of their own.
        if (falha) std::rethrow_exception(falha);
    } catch (const ErroDeEstado& e) {
        return e.mensagem();
    } catch (const LlmException& e) {
        return e.mensagem;
    } catch (const CofreIndisponivel&) {
        return falha_de_sync::fraseDoCofreQueNaoRespondeu();
    } catch (const std::exception& e) {
        QString s = QString::fromUtf8(e.what());
        // The prefix has 11 characters with its colon and space, so "Exception: no network"
        // becomes "no network".
        if (s.startsWith(u"Exception: "_s)) s.remove(0, 11);
        return s;
    } catch (...) {
    }
    return {};
}

// The stretch comes first and holds the buttons to the right, in the order given.
QWidget* linhaDeBotoes(const QList<QPushButton*>& botoes) {
    auto* linha = new QWidget;
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(tema::espaco::p);
    h->addStretch(1);
    for (QPushButton* b : botoes)
        h->addWidget(b);
    return linha;
}

// Publishing is one step away from anyone reading the conversation: the person says so first.
QWidget* confirmacaoDoCompartilhamento(largura::Painel& painel) {
    auto* corpo = new QWidget;
    auto* coluna = new QVBoxLayout(corpo);
    coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
    coluna->setSpacing(tema::espaco::m);
    coluna->addWidget(componentes::rotulo(idioma::t(u"Compartilhar esta conversa?"_s), "tituloDeDialogo"));
    auto* texto = componentes::rotulo(
        idioma::t(u"Vou criar um link que mostra esta conversa como ela está agora. Conforme a sua conta, "
                  u"qualquer pessoa com o link poderá ler."_s),
        "secundario");
    texto->setWordWrap(true);
    coluna->addWidget(texto);
    coluna->addStretch(1);
    auto* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
    cancelar->setObjectName(u"cancelar-compartilhamento"_s);
    auto* criar = componentes::botao(idioma::t(u"Criar link"_s), "preenchido");
    criar->setObjectName(u"confirmar-compartilhamento"_s);
    // The buttons hold a guarded pointer, so a click that arrives after the panel has gone does
    // nothing.
    QPointer<largura::Painel> p = &painel;
    QObject::connect(cancelar, &QPushButton::clicked, corpo, [p] {
        if (p) p->fechar();
    });
    // The word passed here is what _compartilhar waits for. Cancelling closes with no value, and
    // any other way out counts as a refusal too.
    QObject::connect(criar, &QPushButton::clicked, corpo, [p] {
        if (p) p->fechar(QVariant(u"criar"_s));
    });
    coluna->addWidget(linhaDeBotoes({cancelar, criar}));
    // Enter never publishes by accident.
    cancelar->setDefault(true);
    return corpo;
}

} // namespace

QCoro::Task<> ChatPage::_compartilhar() {
    QPointer<ChatPage> eu = this;
    // The conversation the person asked to share, whatever is open when the request runs.
    const auto aberta = _conversa.atual();
    const QString conversaId = aberta ? aberta->id : QString();
    auto pergunta = largura::abrirPainel(this, confirmacaoDoCompartilhamento, {440, 260});
    const std::optional<QVariant> confirmou = co_await std::move(pergunta);
    // The page is tested first, as it may have closed while the question was open. Nothing is sent
    // without the exact word from the create button.
    if (!eu || !confirmou || confirmou->toString() != u"criar"_s) co_return;

    std::optional<Json> resposta;
    QString falha;
    // The handler only turns the failure into text. The page is tested after it, so success and
    // failure share one check before anything is shown.
    try {
        auto pedido = _lista.compartilharConversa(conversaId);
        resposta = co_await std::move(pedido);
    } catch (...) {
        falha = textoDaFalha(std::current_exception());
    }
    if (!eu) co_return;
    // A missing, non-object or empty answer counts as failure even when nothing was thrown; falha
    // is empty in that case and the general phrase is shown.
    if (!resposta || !resposta->is_object() || resposta->empty()) {
        eu->_aviso(falha.isEmpty() ? idioma::t(u"Não consegui compartilhar."_s) : falha);
        co_return;
    }
    const Json* campoUrl = resposta->contains("url") ? &(*resposta)["url"] : nullptr;
    // A string is taken as it is and another type is turned into text. A missing or null field
    // leaves the link empty instead of raising an error on the conversion.
    const QString url = !campoUrl || campoUrl->is_null() ? QString()
                        : campoUrl->is_string() ? QString::fromStdString(campoUrl->get<std::string>())
                                                : json::texto(*campoUrl);
    // Only a boolean true counts. If the field is missing, the panel announces the wider reach,
    // that anyone with the link can read.
    const bool exigeConta = resposta->contains("exige_conta") && (*resposta)["exige_conta"] == true;

    ListaDeConversas* lista = &_lista;
    // Captures by value, so the panel's buttons don't lean on this method's locals. The id is the
    // one fixed at the start, so stopping acts on the shared conversation even if another is open
    // by then.
    const std::function<QWidget*(largura::Painel&)> construir = [eu, lista, url, exigeConta,
                                                                 conversaId](largura::Painel& painel) {
        const tema::Cores& cores = tema::atual().cores();
        auto* corpo = new QWidget;
        corpo->setObjectName(u"painel-compartilhado"_s);
        auto* coluna = new QVBoxLayout(corpo);
        coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
        coluna->setSpacing(tema::espaco::m);
        coluna->addWidget(componentes::rotulo(idioma::t(u"Conversa compartilhada"_s), "tituloDeDialogo"));
        auto* link = new QLineEdit(url);
        link->setObjectName(u"link-compartilhado"_s);
        link->setReadOnly(true);
        // Shows a long link from its beginning instead of its end.
        link->setCursorPosition(0);
        link->setStyleSheet(
            u"QLineEdit { border: 1px solid %1; border-radius: %2px; padding: 6px 8px; }"_s.arg(
                tema::css(cores.cartaoBorda), QString::number(tema::raio::pequeno)));
        coluna->addWidget(link);
        auto* quem = new QWidget;
        auto* linhaQuem = new QHBoxLayout(quem);
        linhaQuem->setContentsMargins(0, 0, 0, 0);
        linhaQuem->setSpacing(tema::espaco::p);
        auto* icone = new QLabel;
        icone->setObjectName(exigeConta ? u"icone-cadeado"_s : u"icone-globo"_s);
        icone->setPixmap(
            recursos::iconeDaInterface(exigeConta ? u"cadeado"_s : u"globo"_s, cores.naSuperficieVariante)
                .pixmap(18, 18));
        linhaQuem->addWidget(icone, 0, Qt::AlignTop);
        auto* alcance =
            componentes::rotulo(exigeConta ? idioma::t(u"Quem abrir precisa ter conta no Lumora."_s)
                                           : idioma::t(u"Qualquer pessoa com o link consegue ler."_s));
        alcance->setObjectName(u"alcance-do-link"_s);
        alcance->setWordWrap(true);
        linhaQuem->addWidget(alcance, 1);
        coluna->addWidget(quem);
        auto* nota = componentes::rotulo(
            idioma::t(u"O link mostra a conversa como ela está agora. Compartilhe de novo "
                      u"depois de conversar mais, para atualizar o que aparece lá."_s),
            "legenda");
        nota->setWordWrap(true);
        coluna->addWidget(nota);
        coluna->addStretch(1);
        auto* parar = componentes::botao(idioma::t(u"Parar de compartilhar"_s));
        parar->setObjectName(u"parar-de-compartilhar"_s);
        auto* copiar = componentes::botao(idioma::t(u"Copiar link"_s), "preenchido");
        copiar->setObjectName(u"copiar-link"_s);
        QPointer<largura::Painel> p = &painel;
        // The link reaches the clipboard before the panel closes; the closing value only tells
        // _compartilhar to show its notice.
        QObject::connect(copiar, &QPushButton::clicked, corpo, [p, url] {
            QGuiApplication::clipboard()->setText(url);
            if (p) p->fechar(QVariant(u"copiado"_s));
        });
        QObject::connect(parar, &QPushButton::clicked, corpo, [eu, lista, p, parar, conversaId] {
            // A second click would send another request while the first is still running.
            parar->setEnabled(false);
            // Captures nothing and takes what it needs as parameters, which are copied into the
            // coroutine's frame. The button's lambda and the panel may both be gone when the
            // request returns.
            auto derrubar = [](QPointer<ChatPage> pagina, ListaDeConversas* lista,
                               QPointer<largura::Painel> painel, QString id) -> QCoro::Task<> {
                QString falha;
                try {
                    auto pedido = lista->descompartilharConversa(id);
                    co_await std::move(pedido);
                } catch (...) {
                    falha = textoDaFalha(std::current_exception());
                    // Below, an empty falha means success, so a failure with no readable text must
                    // be given one or it would be announced as done.
                    if (falha.isEmpty()) falha = idioma::t(u"Não consegui parar de compartilhar."_s);
                }
                // Closes without a value, so the code waiting on the panel doesn't also announce a
                // copied link. If the person has closed it already, only the page's notice
                // remains.
                if (painel) painel->fechar();
                // A failed revocation must not read as done: the link may still be open.
                if (pagina)
                    pagina->_aviso(falha.isEmpty() ? idioma::t(u"Link derrubado."_s) : falha,
                                   !falha.isEmpty());
            };
            assincrono::soltar(derrubar(eu, lista, p, conversaId), u"[chat] descompartilhar: "_s);
        });
        coluna->addWidget(linhaDeBotoes({parar, copiar}));
        return corpo;
    };
    auto painel = largura::abrirPainel(eu, construir, {520, 400});
    const std::optional<QVariant> escolha = co_await std::move(painel);
    // Closing the panel in some other way ends quietly, and the page is tested again because it
    // may have gone while the panel was open.
    if (eu && escolha && escolha->toString() == u"copiado"_s) eu->_aviso(idioma::t(u"Link copiado"_s));
}
