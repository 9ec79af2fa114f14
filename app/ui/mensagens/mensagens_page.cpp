/*
 * Builds and drives the inbox page, from the stored conversations to the rows, the counters and
 * the conversation opened beside the list. recarregar reads conversations and search hits into
 * _conversas and _achados, and _reconstruir derives the screen from those, the current choice
 * (_escolha, _atendimento) and the live state, so a new filter needs no new read. State signals,
 * clicks and finished operations end in _reconstruir, which replaces the model's rows: pointers to
 * a row do not outlast it. Coroutines therefore copy what they need and, after an await, check
 * _vivo, a generation number or the signed-in account before touching the page. While a bulk
 * action runs, _ocupada freezes the selection of website chats.
 */
#include "ui/mensagens/mensagens_page.h"

#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/base/janela_secundaria.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "equipe/caixa_equipe.h"
#include "mensagens/atendente/atendente_estado.h"
#include "mensagens/mensageiros.h"
#include "mensagens/mensagens_api.h"
#include "mensagens/mensagens_estado.h"
#include "mensagens/visual_mensagens.h"
#include "plataforma/recursos.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/componentes.h"
#include "ui/base/dialogos_da_gaveta.h"
#include "ui/base/fluxo.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/base/navegador.h"
#include "ui/base/tema.h"
#include "ui/mensagens/acoes_janela_mensagens.h"
#include "ui/mensagens/atendimento_filtros.h"
#include "ui/mensagens/atendimento_page.h"
#include "ui/mensagens/aviso_mensagens.h"
#include "ui/mensagens/barra_selecao_site.h"
#include "ui/mensagens/cartao_dos_canais.h"
#include "ui/mensagens/conversa_mensagens_view.h"
#include "ui/mensagens/linha_da_caixa.h"
#include "ui/mensagens/nova_conversa_mensagens.h"

#include <QClipboard>
#include <QCoro/QCoroSignal>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// One factory shared by the whole program, created on first use and empty until instalar assigns
// through this reference. nova tests it before calling it.
std::function<ServicosDaPaginaDeMensagens()>& instalados() {
    static std::function<ServicosDaPaginaDeMensagens()> fonte;
    return fonte;
}

// The five chips, in order; the menu's "Mostrar" section lists eight.
constexpr FiltroDeMensagens kPilulas[] = {FiltroDeMensagens::precisaDeVoce, FiltroDeMensagens::todas,
                                          FiltroDeMensagens::atribuidas, FiltroDeMensagens::iaRespondendo,
                                          FiltroDeMensagens::naoLidas};
// This is also the table filtroDaChave searches, and the five chips rely on it too: a filter
// dropped from here would leave its chip's key unrecognised when clicked.
constexpr FiltroDeMensagens kMostrar[] = {FiltroDeMensagens::iaRespondendo,  FiltroDeMensagens::resolvidasIa,
                                          FiltroDeMensagens::arquivadasSite, FiltroDeMensagens::todas,
                                          FiltroDeMensagens::naoLidas,       FiltroDeMensagens::atribuidas,
                                          FiltroDeMensagens::precisaDeVoce,  FiltroDeMensagens::concluidas};

// Turns a key back into its filter. Clientes and equipe are tried apart because the "Mostrar" list
// lacks them. The channel filter is not resolved here, since it also needs a channel name; no
// result lets escolher go on to the "canal:" and "origem:" prefixes.
std::optional<FiltroDeMensagens> filtroDaChave(const QString& chave) {
    for (FiltroDeMensagens f : kMostrar)
        if (filtros_mensagens::chaveDoFiltro(f) == chave) return f;
    if (chave == filtros_mensagens::chaveDoFiltro(FiltroDeMensagens::clientes))
        return FiltroDeMensagens::clientes;
    if (chave == filtros_mensagens::chaveDoFiltro(FiltroDeMensagens::equipe))
        return FiltroDeMensagens::equipe;
    return std::nullopt;
}

// A count below 1 leaves the label alone; 3 adds " · 3".
QString rotuloComContagem(const QString& rotulo, int contagem) {
    return contagem >= 1 ? rotulo + u" · "_s + QString::number(contagem) : rotulo;
}

// Filters without a counter give 0, which rotuloComContagem shows as the plain label.
int contagemDe(FiltroDeMensagens f, const filtros_mensagens::Contagens& n) {
    switch (f) {
    case FiltroDeMensagens::naoLidas:
        return n.naoLidas;
    case FiltroDeMensagens::precisaDeVoce:
        return n.precisaDeVoce;
    case FiltroDeMensagens::arquivadasSite:
        return n.arquivadasSite;
    default:
        return 0;
    }
}

// The 1-pixel line between the list and the panel, in the theme's colour at paint time.
class DivisorVertical : public QWidget {
public:
    DivisorVertical() { setFixedWidth(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), tema::atual().cores().contornoVariante);
    }
};

// The archive table's texts of the bulk website-chat actions.
QString ts(const QString& texto) {
    return acoes_em_massa_site::textoSite(texto, Idioma::codigo());
}

// Qt buttons read a single & as the mark of a keyboard shortcut and hide it. Doubled, it shows as
// typed: "A & B" is stored as "A && B" and appears as "A & B". The text comes by value because
// replace changes it in place.
QString escaparE(QString texto) {
    return texto.replace(u'&', u"&&"_s);
}

} // namespace

void MensagensPage::instalar(std::function<ServicosDaPaginaDeMensagens()> fonte) {
    instalados() = std::move(fonte);
}

// The outer instalados() fetches the stored factory and the second pair of parentheses runs it, so
// services are gathered anew for each page. Without a message state the result is a plain page
// with only the title, because the constructor requires that state.
QWidget* MensagensPage::nova(Parametros parametros) {
    const ServicosDaPaginaDeMensagens s = instalados() ? instalados()() : ServicosDaPaginaDeMensagens{};
    if (!s.estado) {
        auto* vazia = new QWidget;
        QVBoxLayout* coluna = componentes::paginaEm(vazia);
        coluna->addWidget(componentes::rotulo(idioma::t(u"Conversas"_s), "tituloDePagina"));
        coluna->addStretch();
        return vazia;
    }
    return new MensagensPage(std::move(parametros), s);
}

// The order matters: the account source comes first because _montar already asks for the account,
// the widgets come before the signals whose handlers use them, and the stored origin comes before
// the first rebuild. Question functions that are already set are kept; only empty ones get the
// dialogs below.
MensagensPage::MensagensPage(Parametros parametros, ServicosDaPaginaDeMensagens servicos, QWidget* pai)
    : QWidget(pai), _parametros(std::move(parametros)), _servicos(std::move(servicos)) {
    setObjectName(u"mensagens-page"_s);
    Q_ASSERT(_servicos.estado);
    if (!_servicos.contaAtual) _servicos.contaAtual = [] { return MensagensApi::capturarSessao().conta(); };
    if (!perguntarNovaConversa)
        perguntarNovaConversa = [](QWidget* pai, QList<ContaMensageiro> contas)
            -> QCoro::Task<std::optional<std::pair<ContaMensageiro, QString>>> {
            // The dialog is a child of the page, so it can be destroyed while its answer is
            // awaited; the pointer is tested again afterwards. The account and number are read
            // before deleteLater, and only after acceptance.
            QPointer<DialogoNovaConversa> dialogo = new DialogoNovaConversa(std::move(contas), pai);
            dialogo->open();
            const int r = co_await qCoro(dialogo.data(), &QDialog::finished);
            std::optional<std::pair<ContaMensageiro, QString>> resultado;
            if (dialogo && r == QDialog::Accepted) resultado = std::pair{dialogo->conta(), dialogo->numero()};
            if (dialogo) dialogo->deleteLater();
            co_return resultado;
        };
    // The answer's meaning depends on the action: "sim" for a deletion, the typed text for tags, a
    // reason code for a conclusion. No value means the question was dismissed, and
    // _executarAcaoSite then sends nothing.
    if (!perguntarAcaoSite)
        perguntarAcaoSite = [](QWidget* pai, AcaoEmMassaSite acao,
                               int n) -> QCoro::Task<std::optional<QString>> {
            using dialogos_da_gaveta::BotaoDoDialogo;
            if (acao == AcaoEmMassaSite::excluir) {
                const std::optional<QVariant> v = co_await dialogos_da_gaveta::perguntar(
                    pai, ts(u"Excluir conversas do site"_s) + u" ("_s + QString::number(n) + u')',
                    ts(u"A conversa será removida do servidor e dos aparelhos da equipe. Você terá alguns "
                       u"segundos para desfazer."_s),
                    {BotaoDoDialogo{ts(u"Cancelar"_s), std::nullopt, u"cancelar"_s},
                     BotaoDoDialogo{ts(u"Excluir"_s), QVariant(true), u"excluir"_s, true, true}});
                if (v && v->toBool()) co_return u"sim"_s;
                co_return std::nullopt;
            }
            if (acao == AcaoEmMassaSite::etiquetas) {
                dialogos_da_gaveta::PedidoDeTexto pedido;
                pedido.titulo = ts(u"Etiquetar"_s);
                pedido.nota = ts(u"Adicionar etiquetas, separadas por vírgula."_s);
                pedido.rotuloOk = ts(u"Salvar"_s);
                pedido.chaveDoCampo = u"mensagens-etiquetar-campo"_s;
                co_return co_await dialogos_da_gaveta::pedirTexto(pai, pedido);
            }
            // Reached by whatever action is neither deletion nor tags. _executarAcaoSite asks only
            // for those two and the conclusion, so here the question is the reason, and the chosen
            // button's value goes on to the server request.
            const std::optional<QVariant> v = co_await dialogos_da_gaveta::perguntar(
                pai, ts(u"Motivo da conclusão"_s), QString(),
                {BotaoDoDialogo{ts(u"Resolvida"_s), QVariant(u"resolvida"_s), u"resolvida"_s},
                 BotaoDoDialogo{ts(u"Sem resposta"_s), QVariant(u"sem_resposta"_s), u"sem_resposta"_s},
                 BotaoDoDialogo{ts(u"Outro motivo"_s), QVariant(u"outro"_s), u"outro"_s}});
            if (v) co_return v->toString();
            co_return std::nullopt;
        };
    if (!perguntarOperacao) perguntarOperacao = menu_conversa_cliente::perguntasDaTela();
    // Both timers fire once per start. A repeating search wait would keep reloading the list, and
    // a repeating long press would touch the same row's selection again and again.
    _esperaDaBusca.setRepetir(false);
    _pressaoLonga.setRepetir(false);
    connect(&_pressaoLonga, &relogio::Temporizador::disparou, this, [this] {
        // The pressed row is found again by its key, since a rebuild during the press can move it.
        // The flag is set so that the click that follows the button's release does not also toggle
        // or open the row; tocarNaLinha consumes it.
        for (int i = 0; i < _modelo->rowCount(); ++i)
            if (_modelo->linha(i)->chave == _chaveDaPressao) {
                _engolirClique = true;
                selecionarNaLinha(i);
                break;
            }
    });
    connect(&_esperaDaBusca, &relogio::Temporizador::disparou, this,
            [this] { assincrono::soltar(recarregar(), u"[mensagens] busca: "_s); });
    _montar();
    _restaurarOrigem();
    connect(_servicos.estado, &MensagensEstado::mudou, this, &MensagensPage::_mudou);
    if (_servicos.atendente)
        connect(_servicos.atendente, &AtendenteEstado::mudou, this, &MensagensPage::_reconstruir);
    if (!_servicos.estado->carregado())
        assincrono::soltar(_servicos.estado->carregar(), u"[mensagens] carga da caixa: "_s);
    assincrono::soltar(recarregar(), u"[mensagens] recarga: "_s);
    if (!_parametros.conta.isEmpty() && !_parametros.conversa.isEmpty()) {
        // Set before the _reconstruir at the end, so that a wide window shows the conversation in
        // its panel at once. The pending action is tied to this same pair and _acaoPara hands it
        // out once.
        _aberta = std::pair{_parametros.conta, _parametros.conversa};
        if (!_parametros.acao.isEmpty()) _acaoPendente = _aberta;
        // A narrow window opens it as a page of its own once the list is on screen.
        QPointer<MensagensPage> eu(this);
        QMetaObject::invokeMethod(
            this,
            [eu] {
                // The width is judged here and not in the constructor: a page built without a
                // parent is its own window(), so only after it has been placed does ladoALado
                // measure the real window.
                if (eu && !eu->ladoALado() && eu->_aberta) eu->abrir(eu->_aberta->first, eu->_aberta->second);
            },
            Qt::QueuedConnection);
    }
    if (_servicos.caixaDaEquipe)
        connect(_servicos.caixaDaEquipe, &CaixaDaEquipe::mudou, this, &MensagensPage::_mudouEquipe);
    if (!_parametros.equipe.isEmpty() || !_parametros.convite.isEmpty() || !_parametros.sala.isEmpty()) {
        if (!_parametros.equipe.isEmpty() && _parametros.sala.isEmpty())
            _escolha.filtro = FiltroDeMensagens::equipe;
        // After the first frame, so that the list is on screen first.
        QPointer<MensagensPage> eu(this);
        QMetaObject::invokeMethod(
            this,
            [eu] {
                // The page may be gone by the time the queued call runs, hence the test. Being
                // queued also puts this step after the constructor's own _reconstruir.
                if (eu) assincrono::soltar(eu->_iniciarEquipe(), u"[mensagens] equipe: "_s);
            },
            Qt::QueuedConnection);
    }
    _reconstruir();
}

// Running coroutines hold their own copy of this shared flag. They read it after an await and
// leave without touching members once it is false.
MensagensPage::~MensagensPage() {
    *_vivo = false;
}

// Asked anew on each call, which is how _mudou and the coroutines notice that another account
// signed in.
QString MensagensPage::_eu() const {
    return _servicos.contaAtual();
}

QList<ContaMensageiro> MensagensPage::_contas() const {
    return _servicos.estado->contas();
}

// Measures the window, not the page, and the limit itself counts as wide.
bool MensagensPage::ladoALado() const {
    return window()->width() >= kLarguraLadoALado;
}

// ---- Building

void MensagensPage::_montar() {
    const tema::Cores& c = tema::atual().cores();
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    coluna->addWidget(_montarCabecalho());
    coluna->addWidget(componentes::divisor());

    auto* corpo = new QHBoxLayout;
    corpo->setContentsMargins(0, 0, 0, 0);
    corpo->setSpacing(0);
    coluna->addLayout(corpo, 1);

    _lista = new QWidget;
    _lista->setObjectName(u"mensagens-coluna"_s);
    auto* v = new QVBoxLayout(_lista);
    v->setContentsMargins(0, tema::espaco::p, 0, 0);
    v->setSpacing(tema::espaco::p);
    _busca = new QLineEdit;
    _busca->setObjectName(u"mensagens-busca"_s);
    _busca->setPlaceholderText(idioma::t(u"Buscar conversa ou mensagem"_s));
    _busca->addAction(recursos::iconeDaInterface(u"buscar"_s, c.naSuperficieVariante),
                      QLineEdit::LeadingPosition);
    _busca->setClearButtonEnabled(true);
    connect(_busca, &QLineEdit::textChanged, this, &MensagensPage::_buscar);
    auto* margemDaBusca = new QHBoxLayout;
    margemDaBusca->setContentsMargins(tema::espaco::m, 0, tema::espaco::m, 0);
    margemDaBusca->addWidget(_busca);
    v->addLayout(margemDaBusca);
    v->addWidget(_montarFiltros());
    QPointer<MensagensPage> eu(this);
    _barraSelecao = new BarraSelecaoSite(
        [eu] {
            if (eu) eu->cancelarSelecao();
        },
        [eu] {
            if (eu) eu->selecionarTodas();
        },
        [eu](AcaoEmMassaSite acao) {
            if (eu) assincrono::soltar(eu->acaoSelecionadas(acao), u"[mensagens] ação em massa: "_s);
        });
    _barraSelecao->hide();
    v->addWidget(_barraSelecao);

    _faixa = new QFrame;
    _faixa->setObjectName(u"mensagens-faixa-estado"_s);
    auto* h = new QHBoxLayout(_faixa);
    h->setContentsMargins(tema::espaco::m, tema::espaco::xs, tema::espaco::m, tema::espaco::xs);
    _iconeDaFaixa = new QLabel;
    _textoDaFaixa = componentes::rotulo(QString(), "legenda");
    h->addWidget(_iconeDaFaixa, 0, Qt::AlignTop);
    h->addWidget(_textoDaFaixa, 1);
    _faixa->hide();
    v->addWidget(_faixa);

    _area = new QStackedWidget;
    _carregando = new QWidget;
    auto* vc = new QVBoxLayout(_carregando);
    vc->addWidget(componentes::girador(28, 3), 0, Qt::AlignCenter);
    _area->addWidget(_carregando);

    _modelo = new ModeloDaCaixa(this);
    _delegado = new DelegadoDaCaixa(this);
    _visao = new QListView;
    _visao->setObjectName(u"mensagens-lista"_s);
    _visao->setModel(_modelo);
    _visao->setItemDelegate(_delegado);
    // Lets the view measure one row and use that height for all. It holds because the delegate's
    // sizeHint ignores the index; a height that varied by row would break scrolling and hit
    // testing.
    _visao->setUniformItemSizes(true);
    _visao->setMouseTracking(true);
    _visao->setFrameShape(QFrame::NoFrame);
    // Selection lives in _selecao and reaches the painter through LinhaExibida::selecionada. Qt's
    // own selection is off so that there are not two sets that could disagree.
    _visao->setSelectionMode(QAbstractItemView::NoSelection);
    _visao->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _visao->setContextMenuPolicy(Qt::CustomContextMenu);
    _visao->setStyleSheet(tema::atual().estiloDeRolagem() + u"QListView { background: transparent; }"_s);
    _visao->viewport()->setAttribute(Qt::WA_Hover);
    connect(_visao, &QListView::clicked, this, &MensagensPage::_tocar);
    // Two filters are needed: key presses arrive at the view, mouse presses at its viewport.
    // eventFilter tells them apart by the object.
    _visao->installEventFilter(this);
    _visao->viewport()->installEventFilter(this);
    connect(_visao, &QListView::customContextMenuRequested, this, &MensagensPage::_menuDaLinha);
    _area->addWidget(_visao);

    _vazio = new QWidget;
    _vazio->setObjectName(u"mensagens-vazio"_s);
    auto* vv = new QVBoxLayout(_vazio);
    vv->setContentsMargins(28, 28, 28, 28);
    vv->addStretch();
    _iconeDoVazio = new QLabel;
    _iconeDoVazio->setAlignment(Qt::AlignCenter);
    vv->addWidget(_iconeDoVazio);
    vv->addSpacing(12);
    _tituloDoVazio = componentes::rotulo(QString(), "tituloDeLista");
    _tituloDoVazio->setAlignment(Qt::AlignCenter);
    vv->addWidget(_tituloDoVazio);
    vv->addSpacing(tema::espaco::xs);
    _explicacaoDoVazio = componentes::rotulo(QString(), "legenda");
    _explicacaoDoVazio->setAlignment(Qt::AlignCenter);
    vv->addWidget(_explicacaoDoVazio);
    vv->addStretch(2);
    _area->addWidget(_vazio);
    v->addWidget(_area, 1);
    corpo->addWidget(_lista);

    _divisor = new DivisorVertical;
    corpo->addWidget(_divisor);

    // Holds the "choose one" placeholder for good, plus the view of the open conversation or room
    // while there is one.
    _painel = new QStackedWidget;
    _painel->setObjectName(u"mensagens-painel"_s);
    _escolhaUma = new QWidget;
    auto* ve = new QVBoxLayout(_escolhaUma);
    ve->addStretch();
    ve->addWidget(componentes::iconeFixo(u"conversa"_s, c.naSuperficieVariante, 48), 0, Qt::AlignCenter);
    QLabel* escolha = componentes::rotulo(idioma::t(u"Escolha uma conversa"_s), "secundario");
    escolha->setObjectName(u"mensagens-escolha-uma"_s);
    escolha->setAlignment(Qt::AlignCenter);
    ve->addWidget(escolha);
    ve->addStretch();
    _painel->addWidget(_escolhaUma);
    corpo->addWidget(_painel, 1);
    // Last, because it touches the list, the divider, the panel and the delegate, which must all
    // exist by now.
    _aplicarLayout();
}

QWidget* MensagensPage::_montarCabecalho() {
    const tema::Cores& c = tema::atual().cores();
    auto* barra = new QWidget;
    barra->setObjectName(u"mensagens-cabecalho"_s);
    barra->setFixedHeight(56);
    auto* h = new QHBoxLayout(barra);
    h->setContentsMargins(tema::espaco::g, 0, tema::espaco::p, 0);
    h->setSpacing(tema::espaco::p);
    QLabel* titulo = componentes::rotulo(idioma::t(u"Conversas"_s), "tituloDaBarra");
    titulo->setWordWrap(false);
    h->addWidget(titulo);
    QLabel* cadeado = componentes::iconeFixo(u"cadeado"_s, c.naSuperficieVariante, 14);
    cadeado->setObjectName(u"mensagens-privacidade"_s);
    cadeado->setToolTip(
        idioma::t(u"Canais: histórico neste aparelho e repasse cifrado por até 7 dias. Equipe: "
                  u"histórico compartilhado no servidor."_s)
            .toHtmlEscaped());
    h->addWidget(cadeado);
    h->addStretch();
    QToolButton* nova = componentes::botaoDeIcone(u"adicionar"_s, idioma::t(u"Nova conversa"_s));
    nova->setObjectName(u"mensagens-nova-conversa"_s);
    QPointer<QToolButton> ancora(nova);
    connect(nova, &QToolButton::clicked, this, [this, ancora] {
        if (ancora) assincrono::soltar(escolherNovaConversa(ancora), u"[mensagens] nova conversa: "_s);
    });
    h->addWidget(nova);
    _maisDoCabecalho = componentes::botaoDeIcone(u"pontos"_s, idioma::t(u"Mais"_s));
    _maisDoCabecalho->setObjectName(u"mensagens-mais"_s);
    connect(_maisDoCabecalho, &QToolButton::clicked, this, &MensagensPage::_menuDoCabecalho);
    h->addWidget(_maisDoCabecalho);
    return barra;
}

QWidget* MensagensPage::_montarFiltros() {
    // The chips wrap on a narrow list; the customer-service bar follows on its own row, with
    // its views once some account's data is loaded.
    auto* filtros = new QWidget;
    auto* coluna = new QVBoxLayout(filtros);
    coluna->setContentsMargins(tema::espaco::m, 0, tema::espaco::m, 0);
    coluna->setSpacing(tema::espaco::xs);
    _chips = new QWidget;
    _chips->setObjectName(u"mensagens-filtro-conta"_s);
    // Compact chips: the five and "Mais" fit the 380-pixel list in two rows.
    _chips->setStyleSheet(
        u"QPushButton[papel=\"ficha\"] { padding: 2px 8px; border-radius: 12px; font-size: 12px; }"
        u"QToolButton { font-size: 12px; }"_s);
    auto* fluxo = new LayoutDeFluxo(tema::espaco::xs, tema::espaco::xs, Qt::AlignLeft, _chips);
    fluxo->setContentsMargins(0, 0, 0, 0);
    // The same key serves as the chip's object name and as the value given to escolher. The text
    // stays empty here; _atualizarChips writes it with the counters on each rebuild.
    for (FiltroDeMensagens f : kPilulas) {
        QPushButton* chip = componentes::botao(QString(), "ficha");
        chip->setObjectName(filtros_mensagens::chaveDoFiltro(f));
        // A checkable button flips itself when clicked. The rebuild that escolher starts sets each
        // chip's state again from _escolha.filtro, so clicking the active chip leaves it checked.
        chip->setCheckable(true);
        const QString valor = filtros_mensagens::chaveDoFiltro(f);
        connect(chip, &QPushButton::clicked, this, [this, valor] { escolher(valor); });
        fluxo->addWidget(chip);
        _pilulas.append({f, chip});
    }
    _mais = new QToolButton;
    _mais->setObjectName(u"mensagens-filtro"_s);
    _mais->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _mais->setToolTip(idioma::t(u"Filtros"_s));
    _mais->setAccessibleName(idioma::t(u"Filtros"_s));
    connect(_mais, &QToolButton::clicked, this, &MensagensPage::_menuDoFiltro);
    fluxo->addWidget(_mais);
    coluna->addWidget(_chips);
    QStringList ids;
    for (const ContaMensageiro& conta : _contas())
        ids << conta.id;
    QPointer<MensagensPage> eu(this);
    // This filter works on conversations already loaded, so a change rebuilds the rows and reads
    // nothing.
    _barra = new FiltrosAtendimento(ids, nullptr, [eu](FiltroAtendimento filtro) {
        if (!eu) return;
        eu->_atendimento = std::move(filtro);
        eu->_reconstruir();
    });
    _barra->setObjectName(u"atendimento-filtros-"_s + _eu());
    coluna->addWidget(_barra);
    return filtros;
}

void MensagensPage::_aplicarLayout() {
    const bool lado = ladoALado();
    _divisor->setVisible(lado);
    _painel->setVisible(lado);
    if (lado)
        _lista->setFixedWidth(kLarguraDaLista);
    else {
        // setFixedWidth sets both the minimum and the maximum, so both must be undone for the list
        // to fill a narrow window again. QWIDGETSIZE_MAX is Qt's value for no maximum.
        _lista->setMinimumWidth(0);
        _lista->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    _delegado->definirEstreita(window()->width() < 600);
}

void MensagensPage::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    // isHidden tells what the last _aplicarLayout asked for, even while the page is not on screen,
    // where isVisible would be false. Rows and panel are rebuilt only when the resize crosses the
    // side-by-side limit, not at every pixel of a drag.
    const bool antes = !_painel->isHidden();
    _aplicarLayout();
    if (antes != ladoALado()) _reconstruir();
}

// ---- State

filtros_mensagens::Contexto MensagensPage::_contexto() const {
    // The three functions ask the state objects when called, so who answers and who is assigned
    // are current without a reload. With no attendant state nothing counts as automatic, and an
    // unassigned conversation gives an empty id. They hold bare pointers and suit use within one
    // call, as here, not storage.
    filtros_mensagens::Contexto ctx;
    MensagensEstado* estado = _servicos.estado;
    AtendenteEstado* atendente = _servicos.atendente;
    ctx.exigePessoa = [estado](const ConversaMsg& c) { return estado->exigePessoa(c); };
    ctx.automatico = [atendente](const ConversaMsg& c) {
        return atendente && atendente->modoEfetivo(c.conta_id, c.conversa_id).modo == u"automatico";
    };
    ctx.atribuidaA = [estado](const ConversaMsg& c) {
        const std::optional<Json> a = estado->atribuidaA(c.conta_id, c.conversa_id);
        return a ? registros_mensagens::textoDe(*a, "id") : QString();
    };
    ctx.eu = _eu();
    ctx.atendimento = _atendimento;
    return ctx;
}

QList<std::pair<QString, QString>> MensagensPage::_opcoesDeOrigem() const {
    QList<std::pair<QString, QString>> r = filtros_mensagens::opcoesDeOrigem(_contas(), _conversas);
    // Then each team, with its rooms (archived ones too).
    if (_servicos.equipes) {
        const QList<ConversaDaCaixa> salas = _salas();
        for (const ResumoEquipe& e : _servicos.equipes()) {
            const auto n = std::count_if(salas.begin(), salas.end(),
                                         [&](const ConversaDaCaixa& s) { return s.equipeId() == e.id; });
            // A team's key is its id behind "@equipe:", which keeps it apart from account origins
            // and lets _menuDoFiltro pick the group icon. The number is a count of its rooms:
            // three rooms in a team called X read "Equipe · X (3)".
            r.append({u"@equipe:"_s + e.id,
                      idioma::t(u"Equipe"_s) + u" · "_s + e.nome + u" ("_s + QString::number(n) + u')'});
        }
    }
    return r;
}

void MensagensPage::_restaurarOrigem() {
    const QString eu = _eu();
    // Recorded even when nothing can be restored, because _mudou compares it with the signed-in
    // account to detect a switch. The origin is emptied first so that one account's choice does
    // not carry over to the next.
    _donoDaOrigem = eu;
    _escolha.origem.clear();
    if (!eu.isEmpty() && _servicos.store) _escolha.origem = _servicos.store->origemDasMensagens(eu);
}

// The account is noted before the rebuild and the choice is stored under it. The screen changes at
// once, without waiting for the write.
void MensagensPage::_escolherOrigem(const QString& origem) {
    const QString eu = _eu();
    _escolha.origem = origem;
    _reconstruir();
    if (!eu.isEmpty() && _servicos.store)
        assincrono::soltar(_servicos.store->setOrigemDasMensagens(eu, origem), u"[mensagens] origem: "_s);
}

// Accepts a filter key, "canal:<name>" or "origem:<key>", the values entradasDoFiltro produces.
// Choosing a filter keeps the origin and choosing an origin keeps the filter. A value of none of
// these kinds changes neither.
void MensagensPage::escolher(const QString& valor) {
    // Every choice in the filter row starts the selection over.
    if (!_ocupada) _selecao.limpar();
    if (const std::optional<FiltroDeMensagens> f = filtroDaChave(valor)) {
        _escolha.filtro = *f;
        _reconstruir();
    } else if (valor.startsWith(u"canal:"_s)) {
        _escolha.filtro = FiltroDeMensagens::canal;
        // "canal:" has six characters, so "canal:site" gives "site". Filter and channel are both
        // set before the rebuild, since the channel filter means nothing without its name.
        _escolha.canal = valor.mid(6);
        _reconstruir();
    } else if (valor.startsWith(u"origem:"_s)) {
        // "origem:" alone leaves an empty key, which stands for all origins.
        _escolherOrigem(valor.mid(7));
    }
}

void MensagensPage::_mudou() {
    // Must be read before _restaurarOrigem, which records the new account as the owner.
    const bool outraConta = _eu() != _donoDaOrigem;
    // Rows, hits and selection of the previous account are dropped here rather than when the
    // reload ends, so the rebuild below no longer shows them.
    if (outraConta) {
        _selecao.limpar();
        _conversas.clear();
        _achados.clear();
        _restaurarOrigem();
    }
    QStringList ids;
    for (const ContaMensageiro& conta : _contas())
        ids << conta.id;
    _barra->definirContas(ids);
    // recarregar notes this counter before it reads. Equal values mean that the list already
    // loaded, or being loaded, began after the last counted change; a change that arrives during a
    // read makes them differ.
    if (_servicos.estado->mudancas() != _versaoVista) {
        // A burst of changes makes one reload, not one per change (each reads every
        // conversation): changes in one turn of the event loop share the reload it starts, and
        // those while a reload runs make one more when it ends. A reload whose reads were done
        // before it awaited them ends at once, so the burst cannot count on one being under
        // way. Another account's list starts at once.
        if (outraConta)
            assincrono::soltar(recarregar(), u"[mensagens] recarga: "_s);
        else if (_recargasEmCurso > 0)
            _recargaPendente = true;
        else
            _agendarRecarga();
    }
    // Only what the rows show of the inbox changed (who answers, assignments): the loaded
    // list is rebuilt; the reload rebuilds again when it ends.
    _reconstruir();
}

void MensagensPage::_buscar() {
    if (!_ocupada) _selecao.limpar();
    // Only the wait starts here. The text is not passed along: recarregar reads the field when the
    // wait has ended.
    _esperaDaBusca.iniciar(kEsperaDaBuscaMs);
}

void MensagensPage::_agendarRecarga() {
    // exchange sets the flag and returns its former value, so only the first call in a turn queues
    // work. Three changes in one turn make one queued reload: the second and third calls find true
    // and leave.
    if (std::exchange(_recargaAgendada, true)) return;
    QMetaObject::invokeMethod(
        this,
        [eu = QPointer<MensagensPage>(this)] {
            if (!eu) return;
            // Cleared before the reload starts, so that a change arriving while it runs can queue
            // another.
            eu->_recargaAgendada = false;
            assincrono::soltar(eu->recarregar(), u"[mensagens] recarga: "_s);
        },
        Qt::QueuedConnection);
}

QCoro::Task<> MensagensPage::recarregar() {
    // The newest reload wins. If number 5 starts while 4 awaits its reads, 4 later finds 4 != 5
    // and drops its results, so a slow old search cannot replace a newer one.
    const qint64 geracao = ++_geracaoDaRecarga;
    const QString eu = _eu();
    ++_recargasEmCurso;
    // A guard for the end of the coroutine: a shared_ptr runs its deleter even for a null pointer,
    // so this runs on every co_return and on an exception. Only the last reload to finish takes
    // the pending mark, because the count is tested first, and it queues another only if the state
    // has moved on since the version last read.
    const std::shared_ptr<void> fim(nullptr, [eu = QPointer<MensagensPage>(this)](void*) {
        if (!eu || --eu->_recargasEmCurso > 0 || !std::exchange(eu->_recargaPendente, false)) return;
        if (eu->_servicos.estado->mudancas() == eu->_versaoVista) return;
        eu->_agendarRecarga();
    });
    const QString busca = _busca->text().trimmed();
    MensagensEstado* estado = _servicos.estado;
    // Noted before the reads, not after them: a change that lands in between must still look
    // unseen to _mudou and to the guard above.
    _versaoVista = estado->mudancas();
    const std::shared_ptr<bool> vivo = _vivo;
    // *vivo comes first because the rest reads members, which are gone once the page is destroyed.
    // The generation rejects an older reload and the account one started for somebody else; eu
    // here is the account id.
    const auto atual = [&] { return *vivo && geracao == _geracaoDaRecarga && _eu() == eu; };
    std::shared_ptr<BancoMensagens> banco;
    try {
        banco = co_await estado->banco(MensagensApi::capturarSessao());
    } catch (...) {
        // Another account meanwhile: the reload it started wins.
    }
    if (!*vivo) co_return;
    // With no message store there is nothing to read, yet the load counts as finished, or the
    // spinner would stay. A superseded reload leaves that to the newer one.
    if (!banco) {
        if (!atual()) co_return;
        _carregada = true;
        ++_recargasConcluidas;
        _reconstruir();
        co_return;
    }
    // Results go to locals first. A read that fails halfway or is superseded leaves the rows
    // already shown as they were, and the list and its search hits are replaced together.
    std::vector<ConversaMsg> conversas;
    std::vector<BancoMensagens::Achado> achados;
    try {
        const BancoMensagens::Contas contas = estado->idsDasContas();
        conversas = co_await banco->conversas(contas);
        if (!busca.isEmpty() && *vivo) achados = co_await banco->buscar(busca, contas);
    } catch (...) {
        // A failure also ends the loading state, so the page shows the earlier rows or the empty
        // text beside the notice instead of a spinner without end.
        if (*vivo && atual()) {
            visual_mensagens::avisarMensagens(
                this, mensagens_api::textoDoErroDeMensagens(std::current_exception()));
            _carregada = true;
            ++_recargasConcluidas;
            _reconstruir();
        }
        co_return;
    }
    if (!atual()) co_return;
    _conversas = std::move(conversas);
    _achados = std::move(achados);
    // Only marked here: the selection is reconciled with the visible website chats, and
    // _reconstruir is where those are worked out.
    _conciliarSelecao = true;
    _carregada = true;
    ++_recargasConcluidas;
    if (_aberta) {
        // Searches the full load, before filter and search are applied. The open conversation
        // therefore stays in the panel when a filter hides its row, and closes only when it is no
        // longer among the loaded ones.
        const bool existe = std::any_of(_conversas.begin(), _conversas.end(), [&](const ConversaMsg& c) {
            return c.conta_id == _aberta->first && c.conversa_id == _aberta->second;
        });
        if (!existe) _aberta.reset();
    }
    _reconstruir();
}

// ---- Rebuild

void MensagensPage::_reconstruir() {
    // Runs in one go without awaiting: filter and search, merge with the rooms, rows, selection
    // bar, counters, status strip, the page of the list area, and the side panel last. It reads
    // the loaded lists without changing them, so it can be called as often as the state changes.
    const filtros_mensagens::Contexto ctx = _contexto();
    const QString busca = _busca->text().trimmed();
    std::vector<ConversaMsg> filtradas = filtros_mensagens::filtradas(_conversas, _escolha, ctx);
    // Points into _achados instead of copying messages; this holds because nothing in this
    // function changes that vector.
    QHash<QString, const MensagemMsg*> previaDoAchado;
    if (!busca.isEmpty()) {
        QSet<QString> chaves;
        for (const auto& [conversa, mensagem] : _achados) {
            // Added before the message is looked at, so a conversation found without a matching
            // message (mensagem empty) still stays in the results. When a conversation has several
            // matching messages, the first one becomes its preview.
            chaves.insert(conversa.chave());
            if (mensagem && !previaDoAchado.contains(conversa.chave()))
                previaDoAchado.insert(conversa.chave(), &*mensagem);
        }
        filtradas = filtros_mensagens::restritasABusca(std::move(filtradas), chaves);
    }
    const QList<ConversaDaCaixa> salas =
        filtros_mensagens::salasFiltradas(_salas(), _escolha, _atendimento, busca);
    const QList<ConversaUnificada> unificada = caixa_unificada::juntarCaixas(filtradas, salas);
    const bool lado = ladoALado();
    const QString eu = ctx.eu;
    MensagensEstado* estado = _servicos.estado;
    QList<LinhaExibida> linhas;
    linhas.reserve(unificada.size());
    // Refilled in the order shown before anything asks about the selection: the reconciliation
    // just below, range selection, "select all" and selecionadas() all work on this list.
    _sitesVisiveis.clear();
    for (const ConversaUnificada& u : unificada)
        if (u.conversa() && u.conversa()->canal() == u"site") _sitesVisiveis.push_back(*u.conversa());
    // exchange makes this a single pass after a load. Rebuilds caused by other changes leave the
    // selection's content alone, and selecionadas() skips chats that are not visible.
    if (std::exchange(_conciliarSelecao, false)) _selecao.conciliar(_chavesDosSites());
    for (const ConversaUnificada& u : unificada) {
        if (u.sala()) linhas << _linhaDaSala(*u.sala(), lado);
        if (!u.conversa()) continue;
        const ConversaMsg& c = *u.conversa();
        // May be empty when the account is no longer in the state. The name is then built without
        // it and the origin falls back to the conversation's own origem_site.
        const std::optional<ContaMensageiro> conta = estado->conta(c.conta_id);
        const auto mensageiro = Mensageiros::de(c.canal());
        LinhaExibida l;
        // Names the row across rebuilds: the menus and the long press keep this key and look the
        // row up again instead of trusting its number.
        l.chave = u"mensagens-conversa-"_s + c.conta_id + u'-' + c.conversa_id;
        l.contaId = c.conta_id;
        l.conversaId = c.conversa_id;
        l.nome = c.nomeComOrigem(conta ? &*conta : nullptr);
        l.iniciais = c.iniciais();
        // Derived from the conversation id, not the name, so renaming a contact does not change
        // the avatar's colour.
        l.corDoAvatar = visual_mensagens::corDoContato(c.conversa_id);
        l.icone = linha_da_caixa::iconeDoCanal(mensageiro->icone());
        l.corDoIcone = mensageiro->cor();
        l.origem = mensageiro->nome() + u" · "_s + (conta ? conta->origem(c.origem_site) : c.origem_site);
        l.etiqueta = linha_da_caixa::textoDaEtiqueta(c.etiquetas);
        l.etiquetasDica = c.etiquetas.join(u", "_s);
        // Taken from the first tag, the one whose text the chip shows.
        if (!c.etiquetas.isEmpty()) l.corDaEtiqueta = visual_mensagens::corDoContato(c.etiquetas.first());
        // The first case that applies wins: a scheduled deletion, the message the search found, a
        // colleague answering, an unsent draft, then the last message. So a conversation with a
        // draft shows the matching message while it is a search hit and the draft otherwise.
        if (c.exclusao_site_ate > 0)
            l.previa = idioma::t(u"Exclusão agendada."_s);
        else if (const MensagemMsg* m = previaDoAchado.value(c.chave()); m && !busca.isEmpty())
            l.previa = m->previa();
        else if (const std::optional<Json> quem = estado->quemResponde(c.conta_id, c.conversa_id))
            l.previa = registros_mensagens::textoDe(*quem, "nome") + u' ' + idioma::t(u"está respondendo…"_s);
        else if (!c.rascunho.isEmpty())
            l.previa = idioma::t(u"Rascunho"_s) + u": "_s + c.rascunho;
        else
            l.previa = c.previaComAutor(eu);
        // Needing a person outranks the AI mark: a conversation for which both hold shows only
        // "precisa".
        if (_servicos.atendente && _servicos.atendente->precisa(c.conta_id, c.conversa_id))
            l.marcador = LinhaExibida::Marcador::precisa;
        else if (ctx.automatico(c) || c.previa_autor == u"ia")
            l.marcador = LinhaExibida::Marcador::ia;
        l.atividade = u.atividade();
        // Unread messages are shown only where a person is required. The cap is applied before
        // narrowing to int: 3,000,000,000 would not fit in one and becomes 1,000,000.
        l.naoLidas = estado->exigePessoa(c) ? int(std::min<qint64>(c.nao_lidas, 1'000'000)) : 0;
        // Highlighted only side by side; in a narrow window a conversation opens as a screen of
        // its own, and no row stands for it.
        l.destacada = lado && _aberta && _aberta->first == c.conta_id && _aberta->second == c.conversa_id;
        l.selecionavel = c.canal() == u"site";
        l.selecionada = l.selecionavel && _selecao.contem(c.chave());
        linhas << std::move(l);
    }
    _modelo->definir(std::move(linhas));
    _delegado->definirSelecaoAtiva(_selecao.ativa());
    _barraSelecao->setVisible(_selecao.ativa());
    if (_selecao.ativa()) {
        QPointer<MensagensPage> eu(this);
        // The actions are passed as a function, so what is enabled is worked out when the bar asks
        // for it and not frozen at this rebuild. The number counts the selected chats that are
        // visible.
        _barraSelecao->definir(int(selecionadas().size()), _ocupada, [eu] {
            QList<BarraSelecaoSite::Entrada> r;
            if (eu)
                for (const EntradaDaAcao& e : eu->entradasDasAcoes())
                    r.append({e.acao, e.texto, e.habilitada});
            return r;
        });
    }

    // Counted over the loaded conversations and the origin, not over the filtered rows, so the
    // numbers on the chips do not depend on the search text. Rooms are not among those
    // conversations, hence the separate addition to the unread count.
    filtros_mensagens::Contagens contagens = filtros_mensagens::contagens(_conversas, _escolha.origem, ctx);
    contagens.naoLidas += filtros_mensagens::salasNaoLidas(_salas());
    _atualizarChips(contagens);
    _atualizarFaixa();
    _maisDoCabecalho->setVisible(!entradasDoCabecalho().isEmpty());

    // The spinner shows only until the first load ends. Later reloads keep the list on screen,
    // because _carregada is not set back here or in recarregar.
    if (!_carregada)
        _area->setCurrentWidget(_carregando);
    else if (_modelo->rowCount() > 0)
        _area->setCurrentWidget(_visao);
    else {
        const tema::Cores& c = tema::atual().cores();
        const bool buscando = !busca.isEmpty();
        // Three empty texts. A search, or a filter other than "todas" and "precisaDeVoce", gives
        // "Nada encontrado."; "todas" without a search gives the welcome; "precisaDeVoce" without
        // a search gives the check mark and how many conversations the AI handles. A search wins
        // over the filter: a failed search under "precisaDeVoce" still says nothing was found.
        if (buscando || _escolha.filtro != FiltroDeMensagens::precisaDeVoce) {
            _iconeDoVazio->setPixmap(recursos::iconeDaInterface(u"conversa"_s, c.primaria).pixmap(52, 52));
            const bool nada = buscando || _escolha.filtro != FiltroDeMensagens::todas;
            _tituloDoVazio->setText(nada ? idioma::t(u"Nada encontrado."_s)
                                         : idioma::t(u"Sua equipe e seus clientes no mesmo lugar"_s));
            _explicacaoDoVazio->setText(
                nada ? QString()
                     : idioma::t(
                           u"Mensagens novas chegam na hora. O que você responde pelo app do celular também "
                           u"aparece aqui. Este aparelho recebe a partir de agora; o histórico de outro "
                           u"aparelho não é copiado."_s));
        } else {
            _iconeDoVazio->setPixmap(recursos::iconeDaInterface(u"check"_s, c.primaria).pixmap(32, 32));
            _tituloDoVazio->setText(idioma::t(u"Nada precisa de você agora"_s));
            // The number is put in after the translation, so each language can place {n} where its
            // sentence needs it.
            _explicacaoDoVazio->setText(
                idioma::t(u"A IA está cuidando de {n} conversas"_s)
                    .replace(u"{n}"_s, QString::number(filtros_mensagens::cuidadasPelaIa(_conversas, ctx))));
        }
        // Hidden when empty, so a blank label takes no room under the title.
        _explicacaoDoVazio->setVisible(!_explicacaoDoVazio->text().isEmpty());
        _area->setCurrentWidget(_vazio);
    }
    _atualizarPainel();
}

QStringList MensagensPage::textosDoVazio() const {
    if (_area->currentWidget() != _vazio) return {};
    QStringList r{_tituloDoVazio->text()};
    if (!_explicacaoDoVazio->text().isEmpty()) r << _explicacaoDoVazio->text();
    return r;
}

void MensagensPage::_atualizarChips(const filtros_mensagens::Contagens& n) {
    for (const auto& [f, chip] : std::as_const(_pilulas)) {
        chip->setText(
            escaparE(rotuloComContagem(idioma::t(filtros_mensagens::rotuloDoFiltro(f)), contagemDe(f, n))));
        chip->setChecked(_escolha.filtro == f);
    }
    // With an origin chosen, the button names it after "Mais" and its icon takes the primary
    // colour, so an active restriction is visible without opening the menu.
    const QString origem = filtros_mensagens::rotuloDaOrigem(_opcoesDeOrigem(), _escolha.origem);
    const tema::Cores& c = tema::atual().cores();
    _mais->setText(
        escaparE(origem.isEmpty() ? idioma::t(u"Mais"_s) : idioma::t(u"Mais"_s) + u" · "_s + origem));
    _mais->setIcon(
        recursos::iconeDaInterface(u"organizar"_s, origem.isEmpty() ? c.naSuperficieVariante : c.primaria));
    _mais->setProperty("destacado", !origem.isEmpty());
}

void MensagensPage::_atualizarFaixa() {
    QString texto;
    QString icone;
    for (const ContaMensageiro& conta : _contas()) {
        const Json& meta = _servicos.estado->metaDaConta(conta.id);
        // The warning needs an explicit boolean false. A missing field, or one of another type,
        // says nothing about the channel and shows no warning.
        const Json* recebendo = meta.is_object() ? json::campo(meta, "recebendo") : nullptr;
        if (conta.souDono() && recebendo && recebendo->is_boolean() && !recebendo->get<bool>()) {
            texto = idioma::t(
                u"Conectado, mas a Meta ainda não está mandando as mensagens para o Lumora. Desconecte "
                u"e conecte de novo pelo WhatsApp Business do celular."_s);
            icone = u"aviso"_s;
            // Leaving the loop makes this warning win over import progress, even progress written
            // by an account earlier in the list. Only the account's owner gets it.
            break;
        }
        const qint64 progresso =
            meta.is_object() ? registros_mensagens::truncado(meta, "historico_progresso") : 0;
        // Only 1 to 99 count as an import under way: 0 means none and 100 means finished. With two
        // accounts importing, at 40 and 70, the later one in the list is shown.
        if (progresso > 0 && progresso < 100) {
            texto =
                idioma::t(u"Importando o histórico do celular…"_s) + u' ' + QString::number(progresso) + u'%';
            icone = u"relogio"_s;
        }
    }
    _textoDaFaixa->setText(texto);
    if (!icone.isEmpty())
        _iconeDaFaixa->setPixmap(
            recursos::iconeDaInterface(icone, tema::atual().cores().naSuperficieVariante).pixmap(16, 16));
    _faixa->setVisible(!texto.isEmpty());
}

QString MensagensPage::textoDaFaixa() const {
    // isHidden reflects the last setVisible on the strip itself, so the answer is right even while
    // the page is not on screen.
    return _faixa->isHidden() ? QString() : _textoDaFaixa->text();
}

void MensagensPage::_atualizarPainel() {
    // An open room takes the panel first; when _mostrarSala reports true, the conversation is not
    // considered.
    if (_mostrarSala()) return;
    if (!ladoALado() || !_aberta) {
        if (_vista) {
            // removeWidget only takes the view out of the stack and does not destroy it, hence the
            // deleteLater. The delay also lets a handler of that view which led to this rebuild
            // finish.
            _painel->removeWidget(_vista);
            _vista->deleteLater();
        }
        _painel->setCurrentWidget(_escolhaUma);
        return;
    }
    const QString chave = u"mensagens-aberta-"_s + _aberta->first + u'-' + _aberta->second;
    // The object name doubles as the identity of what is open. _reconstruir comes here at every
    // state change, and without this exit each one would replace the view the user is reading or
    // typing in.
    if (_vista && _vista->objectName() == chave) return;
    if (_vista) {
        _painel->removeWidget(_vista);
        _vista->deleteLater();
    }
    try {
        ConversaMensagensView::Opcoes opcoes;
        opcoes.acao = _acaoPara(_aberta->first, _aberta->second);
        opcoes.embutida = true;
        opcoes.estado = _servicos.estado;
        _vista = new ConversaMensagensView(_aberta->first, _aberta->second, nullptr, std::move(opcoes));
        _vista->setObjectName(chave);
        _painel->addWidget(_vista);
        _painel->setCurrentWidget(_vista);
    } catch (const std::exception&) {
        // Nobody signed in to the inbox any more: nothing to show beside the list.
        _aberta.reset();
        _painel->setCurrentWidget(_escolhaUma);
    }
}

// ---- Opening

QString MensagensPage::_acaoPara(const QString& conta, const QString& conversa) {
    // A notice's action is for the conversation it named, once: another conversation opened
    // later from the same page is not taken over or answered on its behalf.
    if (!_acaoPendente || _acaoPendente->first != conta || _acaoPendente->second != conversa) return {};
    // Cleared before returning, so a later rebuild or a second opening of the same conversation
    // gets an empty action.
    _acaoPendente.reset();
    return _parametros.acao;
}

void MensagensPage::abrir(const QString& conta, const QString& conversa) {
    // Tells a running _iniciarEquipe that something else was opened meanwhile, so it stops instead
    // of opening its own target on top.
    ++_geracaoDaAbertura;
    if (ladoALado()) {
        _aberta = std::pair{conta, conversa};
        // An open room has priority in _atualizarPainel, so it must be cleared for the
        // conversation to appear. The view itself is created there, during the rebuild.
        _salaAberta.reset();
        _reconstruir();
        return;
    }
    // In a narrow window the conversation is pushed as a screen, which needs a surrounding
    // navigator; a page outside one opens nothing. The rows and _aberta are left as they are.
    Navegador* nav = Navegador::de(this);
    if (!nav) return;
    try {
        ConversaMensagensView::Opcoes opcoes;
        opcoes.acao = _acaoPara(conta, conversa);
        opcoes.estado = _servicos.estado;
        auto* tela = new ConversaMensagensView(conta, conversa, nullptr, std::move(opcoes));
        tela->setObjectName(u"mensagens-aberta-"_s + conta + u'-' + conversa);
        QPointer<ConversaMensagensView> t(tela);
        tela->definirAoVoltar([t] {
            if (Navegador* n = t ? Navegador::de(t) : nullptr) n->voltar();
        });
        nav->empurrar(tela);
    } catch (const std::exception&) {
        // Nobody signed in to the inbox: nothing to open.
    }
}

QCoro::Task<ResultadoJanelaFlutuante> MensagensPage::abrirEmJanela(QString conta, QString conversa) {
    // The window reads its text scale from the settings store: a page given none opens none.
    if (!_servicos.store) co_return ResultadoJanelaFlutuante::falhou;
    // The ids come into this coroutine by value because they must outlast the caller's strings,
    // which may be gone after the first await.
    co_return co_await acoes_janela_mensagens::abrirEmJanela(
        {*_servicos.estado, *_servicos.store, _servicos.janelasFlutuantes()}, this, std::move(conta),
        std::move(conversa));
}

void MensagensPage::_tocar(const QModelIndex& indice) {
    // The clicked signal carries no modifier keys, so they are read from the application at the
    // moment of the click.
    tocarNaLinha(indice.row(), QGuiApplication::keyboardModifiers());
}

void MensagensPage::tocarNaLinha(int linha, Qt::KeyboardModifiers teclas) {
    // Eats the one click that ends a long press, and resets the mark while doing so. Without it,
    // the release would act a second time on the row just selected.
    if (std::exchange(_engolirClique, false)) return;
    const LinhaExibida* l = _modelo->linha(linha);
    if (!l) return;
    // Gives the list the keyboard, so that Escape and Ctrl+A reach eventFilter.
    _visao->setFocus();
    if (!l->salaId.isEmpty()) {
        // A copy: opening rebuilds the rows.
        const QString id = l->salaId;
        for (const ConversaDaCaixa& s : _salas())
            if (s.id() == id) {
                assincrono::soltar(abrirSala(s), u"[mensagens] sala: "_s);
                break;
            }
        return;
    }
    const bool controle = teclas & (Qt::ControlModifier | Qt::MetaModifier);
    // On a website chat a plain click opens it while nothing is selected and changes the selection
    // once something is; Ctrl or Meta toggles from the start and Shift selects a range. While a
    // bulk action runs, such a click does nothing, not even open. Rows that cannot be selected go
    // on to the code below.
    if (l->selecionavel && (_selecao.ativa() || controle || (teclas & Qt::ShiftModifier))) {
        if (const ConversaMsg* c = _conversaDaLinha(linha)) {
            const ConversaMsg conversa = *c;
            if (!_ocupada) {
                _visao->setFocus();
                _selecao.tocar(conversa.chave(), _chavesDosSites(), _selecao.ativa() || controle,
                               teclas & Qt::ShiftModifier);
                _reconstruir();
            }
        }
        return;
    }
    // Copies, because _reconstruir below replaces the rows that l points into. Opening a
    // conversation this way also ends the selection, unless a bulk action is using it.
    const QString conta = l->contaId;
    const QString conversa = l->conversaId;
    if (!_ocupada && _selecao.ativa()) {
        _selecao.limpar();
        _reconstruir();
    }
    abrir(conta, conversa);
}

const ConversaMsg* MensagensPage::_conversaDaLinha(int linha) const {
    // Matches by ids, not by position: the model's rows are filtered, ordered and mixed with
    // rooms, while _conversas is not. The pointer is good until the next load replaces that
    // vector, so callers that act on the conversation copy it first. A row number out of range
    // gives null.
    const LinhaExibida* l = _modelo->linha(linha);
    if (!l) return nullptr;
    for (const ConversaMsg& c : _conversas)
        if (c.conta_id == l->contaId && c.conversa_id == l->conversaId) return &c;
    return nullptr;
}

QString MensagensPage::_telefoneDe(const ConversaMsg& c) {
    // The phone the visitor gave comes first. Otherwise a WhatsApp id is taken as a number only if
    // it is 6 to 15 digits and nothing else: "123456" gives "+123456", while "12345" or an id with
    // letters gives an empty text, and the menu then offers no phone.
    if (c.perfil_visitante && !c.perfil_visitante->telefone.isEmpty()) return c.perfil_visitante->telefone;
    static const QRegularExpression numero(u"^[0-9]{6,15}$"_s);
    if (c.canal() == u"whatsapp" && numero.match(c.conversa_id).hasMatch()) return u"+"_s + c.conversa_id;
    return {};
}

// Pairs of value and label. The values are what escolherNaLinha branches on, and one it does not
// know goes to menu_conversa_cliente::executar, so a new entry needs its handling in one of the
// two.
QList<std::pair<QString, QString>> MensagensPage::entradasDaLinha(int linha) const {
    QList<std::pair<QString, QString>> r;
    const ConversaMsg* c = _conversaDaLinha(linha);
    if (!c) return r;
    r.append({u"abrir"_s, idioma::t(u"Abrir"_s)});
    // Offered only for an account the state still knows, and not from inside a secondary window.
    if (_servicos.estado->conta(c->conta_id) && !janela_secundaria::janelaSecundaria())
        r.append({u"janela"_s, idioma::t(u"Abrir em nova janela"_s)});
    if (c->nao_lidas > 0)
        r.append({u"lida"_s, idioma::t(u"Marcar como lida"_s)});
    else
        r.append({u"nao-lida"_s, idioma::t(u"Marcar como não lida"_s)});
    for (const menu_conversa_cliente::Entrada& e :
         menu_conversa_cliente::operacoesDaConversa(*c, _servicos.estado->conta(c->conta_id)))
        r.append({e.valor, idioma::t(e.rotulo)});
    if (c->perfil_visitante && !c->perfil_visitante->email.isEmpty())
        r.append({u"email"_s, idioma::t(u"Copiar e-mail"_s)});
    if (!_telefoneDe(*c).isEmpty()) r.append({u"telefone"_s, idioma::t(u"Copiar telefone"_s)});
    return r;
}

void MensagensPage::escolherNaLinha(int linha, const QString& valor) {
    const ConversaMsg* c = _conversaDaLinha(linha);
    if (!c) return;
    // A copy, since opening or running an operation can lead to a reload that replaces _conversas
    // while the work still needs the conversation.
    const ConversaMsg conversa = *c;
    if (valor == u"abrir")
        abrir(conversa.conta_id, conversa.conversa_id);
    else if (valor == u"janela" && !janela_secundaria::janelaSecundaria())
        assincrono::soltar(abrirEmJanela(conversa.conta_id, conversa.conversa_id), u"[mensagens] janela: "_s);
    else if (valor == u"lida" || valor == u"nao-lida")
        assincrono::soltar(_servicos.estado->marcarLeituraLocal(conversa.conta_id, conversa.conversa_id,
                                                                valor == u"lida",
                                                                MensagensApi::capturarSessao()),
                           u"[mensagens] leitura: "_s);
    else if (valor == u"email" && conversa.perfil_visitante)
        QGuiApplication::clipboard()->setText(conversa.perfil_visitante->email);
    else if (valor == u"telefone" && !_telefoneDe(conversa).isEmpty())
        QGuiApplication::clipboard()->setText(_telefoneDe(conversa));
    else
        assincrono::soltar(menu_conversa_cliente::executar(this, {_servicos.estado, _servicos.atendente},
                                                           conversa, valor, perguntarOperacao),
                           u"[mensagens] operação: "_s);
}

void MensagensPage::_menuDaLinha(const QPoint& onde) {
    // A click below the last row gives an invalid index, whose row is -1. No conversation matches,
    // entradasDaLinha returns nothing and no menu appears.
    const int linha = _visao->indexAt(onde).row();
    const QPoint global = _visao->viewport()->mapToGlobal(onde);
    const ConversaMsg* c = _conversaDaLinha(linha);
    // The bulk menu is for website chats that accept bulk actions; other conversations get the
    // single-conversation menu.
    if (c && c->canal() == u"site" && _alvo(*c).emMassa)
        _menuSite(linha, global);
    else
        _menuCliente(linha, global);
}

void MensagensPage::_menuCliente(int linha, const QPoint& global) {
    const QList<std::pair<QString, QString>> entradas = entradasDaLinha(linha);
    if (entradas.isEmpty()) return;
    const QString chave = _modelo->linha(linha)->chave;
    QList<largura::ItemDoPonteiro> itens;
    for (const auto& [valor, rotulo] : entradas)
        itens.append({valor == u"janela"                          ? u"abas"_s
                      : valor == u"atribuir"                      ? u"conta"_s
                      : valor == u"transferir"                    ? u"setaNordeste"_s
                      : valor == u"etiquetas"                     ? u"organizar"_s
                      : valor == u"concluir"                      ? u"check"_s
                      : valor == u"reabrir"                       ? u"desfazer"_s
                      : valor == u"spam"                          ? u"escudoAlerta"_s
                      : valor == u"email" || valor == u"telefone" ? u"copiar"_s
                      : valor.contains(u"lida"_s)                 ? u"check"_s
                                                                  : u"conversa"_s,
                      valor == u"spam", rotulo, valor});
    QPointer<MensagensPage> eu(this);
    // A coroutine without captures, on purpose: parameters are copied into its frame, whereas
    // captures would live in the lambda object, which is destroyed when this function returns with
    // the menu still open.
    auto menu = [](QPointer<MensagensPage> eu, QPoint global, QList<largura::ItemDoPonteiro> itens,
                   QString chave) -> QCoro::Task<> {
        const std::optional<QVariant> v = co_await largura::menuNoPonteiro(eu, global, std::move(itens));
        if (!eu || !v) co_return;
        // The rows may have changed while the menu was open: act on the same conversation.
        for (int i = 0; i < eu->_modelo->rowCount(); ++i)
            if (eu->_modelo->linha(i)->chave == chave) {
                eu->escolherNaLinha(i, v->toString());
                break;
            }
    };
    assincrono::soltar(menu(eu, global, std::move(itens), chave), u"[mensagens] menu: "_s);
}

// ---- Menus

QList<std::pair<QString, QString>> MensagensPage::entradasDoFiltro() const {
    QList<std::pair<QString, QString>> r;
    const filtros_mensagens::Contagens n =
        filtros_mensagens::contagens(_conversas, _escolha.origem, _contexto());
    for (FiltroDeMensagens f : kMostrar)
        r.append({filtros_mensagens::chaveDoFiltro(f),
                  rotuloComContagem(idioma::t(filtros_mensagens::rotuloDoFiltro(f)), contagemDe(f, n))});
    r.append({filtros_mensagens::chaveDoFiltro(FiltroDeMensagens::clientes),
              idioma::t(filtros_mensagens::rotuloDoFiltro(FiltroDeMensagens::clientes))});
    for (const QString& canal : _servicos.estado->canaisConectados())
        r.append({u"canal:"_s + canal, Mensageiros::de(canal)->nome()});
    const QList<std::pair<QString, QString>> origens = _opcoesDeOrigem();
    // With a single origin there is nothing to choose between, so the section stays empty.
    if (origens.size() > 1)
        for (const auto& [chave, rotulo] : origens)
            r.append({u"origem:"_s + chave, rotulo});
    return r;
}

void MensagensPage::_menuDoFiltro() {
    const QList<std::pair<QString, QString>> entradas = entradasDoFiltro();
    SecaoDoMenu mostrar{idioma::t(u"Mostrar"_s).toUpper(), {}};
    SecaoDoMenu tipo{idioma::t(u"Tipo de conversa"_s).toUpper(), {}};
    SecaoDoMenu origem{idioma::t(u"Origem"_s).toUpper(), {}};
    // The flat list is sorted into sections by the form of its value: "origem:" goes to the
    // origins, "canal:" and the clients key to the conversation types, the rest to "Mostrar". The
    // values stay whole, because escolher receives them as they are.
    for (const auto& [valor, rotulo] : entradas) {
        ItemDoMenu item;
        item.rotulo = rotulo;
        item.valor = valor;
        item.chave = valor.startsWith(u"origem:"_s) ? u"mensagens-origem-opcao-"_s + valor.mid(7) : valor;
        if (valor.startsWith(u"origem:"_s)) {
            // "origem:" alone is all origins and gets the globe, a team gets the group icon.
            // Otherwise the channel is the part of the key before its first colon: "origem:site:7"
            // becomes "site:7", then "site".
            item.icone = valor == u"origem:" ? u"globo"_s
                         : valor.startsWith(u"origem:@equipe:"_s)
                             ? u"grupos"_s
                             : linha_da_caixa::iconeDoCanal(
                                   Mensageiros::de(valor.mid(7).section(u':', 0, 0))->icone());
            item.marcado = valor.mid(7) == _escolha.origem;
            origem.itens << item;
        } else if (valor.startsWith(u"canal:"_s) ||
                   valor == filtros_mensagens::chaveDoFiltro(FiltroDeMensagens::clientes)) {
            item.icone = valor.startsWith(u"canal:"_s)
                             ? linha_da_caixa::iconeDoCanal(Mensageiros::de(valor.mid(6))->icone())
                             : u"conversa"_s;
            // A channel is ticked only when the channel filter is active and names it;
            // _escolha.canal keeps its last value after another filter is chosen, so it is not
            // enough by itself.
            item.marcado = valor.startsWith(u"canal:"_s)
                               ? _escolha.filtro == FiltroDeMensagens::canal && _escolha.canal == valor.mid(6)
                               : _escolha.filtro == FiltroDeMensagens::clientes;
            tipo.itens << item;
        } else {
            item.marcado = filtroDaChave(valor) == _escolha.filtro;
            mostrar.itens << item;
        }
    }
    QPointer<MensagensPage> eu(this);
    const QString dono = _eu();
    auto menu = [](QPointer<MensagensPage> eu, QList<SecaoDoMenu> secoes, QString dono) -> QCoro::Task<> {
        // Runs before the first await, since the task starts at once, so the page still exists
        // here. After the menu closes it has to be tested.
        const QPoint global = eu->_mais->mapToGlobal(QPoint(0, eu->_mais->height()));
        const std::optional<QVariant> v = co_await menuComSecoes(eu, global, std::move(secoes));
        if (!eu || !v) co_return;
        const QString valor = v->toString();
        // An origin offered before an account switch names another account's inbox.
        if (valor.startsWith(u"origem:"_s) && eu->_eu() != dono) co_return;
        eu->escolher(valor);
    };
    assincrono::soltar(menu(eu, {mostrar, tipo, origem}, dono), u"[mensagens] filtros: "_s);
}

QList<ContaMensageiro> MensagensPage::contasComModelos() const {
    QList<ContaMensageiro> r;
    // Message templates need both the right to answer on the account and a channel that uses them.
    for (const ContaMensageiro& conta : _contas())
        if (conta.possoResponder() && Mensageiros::de(conta.canal())->usaModelos()) r << conta;
    return r;
}

QList<std::pair<QString, QString>> MensagensPage::entradasDoCabecalho() const {
    QList<std::pair<QString, QString>> r;
    // Each inbox's customer-service settings come first.
    for (const ContaMensageiro& conta : _contas())
        r.append({kPrefixoDoAtendimento + conta.id,
                  idioma::t(u"Zurorovavov Eve"_s) + u" · "_s + conta.origem(QString())});
    if (_servicos.configuracoesDaEquipe)
        r.append({u"equipe-configuracoes"_s, idioma::t(u"Configurações da equipe"_s)});
    if (_servicos.abrirAtendente) r.append({u"atendente"_s, idioma::t(u"Atendente IA"_s)});
    r.append({u"contas"_s, idioma::t(u"Contas e equipe"_s)});
    if (!contasComModelos().isEmpty()) r.append({u"modelos"_s, idioma::t(u"Modelos de mensagem"_s)});
    const QList<ContaMensageiro> contas = _contas();
    // With one account, choosing it or "all" would show the same list, so neither is offered.
    if (contas.size() >= 2) {
        r.append({u"*"_s, idioma::t(u"Todas as contas"_s)});
        for (const ContaMensageiro& conta : contas)
            r.append({conta.id, conta.origem(QString())});
    }
    return r;
}

void MensagensPage::escolherNoCabecalho(const QString& valor) {
    // Tested first because an account id follows the prefix, so the whole value matches none of
    // the fixed names below.
    if (valor.startsWith(kPrefixoDoAtendimento)) {
        _abrirAtendimento(valor.mid(kPrefixoDoAtendimento.size()));
        return;
    }
    if (valor == u"equipe-configuracoes") {
        _configurarEquipe(std::nullopt);
        return;
    }
    if (valor == u"atendente") {
        if (_servicos.abrirAtendente)
            assincrono::soltar(_servicos.abrirAtendente(this), u"[mensagens] atendente: "_s);
        return;
    }
    if (valor == u"modelos") {
        assincrono::soltar(_abrirModelos(), u"[mensagens] modelos: "_s);
        return;
    }
    if (valor == u"contas") {
        // A copy, so that filling in the page's own state as the default leaves the page's
        // services unchanged.
        ServicosDaEquipeDaCaixa s = _servicos.contasEEquipe;
        if (!s.estado) s.estado = _servicos.estado;
        assincrono::soltar(equipe_da_caixa::mostrarContasEEquipe(this, std::move(s)),
                           u"[mensagens] contas e equipe: "_s);
        return;
    }
    // Whatever was not handled above is taken for an account id and stored as the origin; "*"
    // becomes the empty origin, meaning all. A new fixed entry must return before this line or it
    // would be saved as an origin.
    _escolherOrigem(valor == u"*" ? QString() : valor);
}

QCoro::Task<> MensagensPage::_abrirModelos() {
    const QList<ContaMensageiro> contas = contasComModelos();
    std::optional<ContaMensageiro> conta;
    // Asks only when it has to: a single account is taken directly, then one whose id is the
    // chosen origin, and the menu comes last. With no eligible account nothing opens.
    if (contas.size() == 1) conta = contas.first();
    for (const ContaMensageiro& c : contas)
        if (!conta && c.id == _escolha.origem) conta = c;
    QPointer<MensagensPage> eu(this);
    if (!conta && !contas.isEmpty()) {
        QList<largura::ItemDoPonteiro> itens;
        for (const ContaMensageiro& c : contas)
            itens.append({linha_da_caixa::iconeDoCanal(Mensageiros::de(c.canal())->icone()), false,
                          c.apelido.isEmpty() ? Mensageiros::de(c.canal())->nome() : c.apelido, c.id});
        const QPoint global = _maisDoCabecalho->mapToGlobal(QPoint(0, _maisDoCabecalho->height()));
        const std::optional<QVariant> v = co_await largura::menuNoPonteiro(this, global, std::move(itens));
        if (!eu || !v) co_return;
        for (const ContaMensageiro& c : contas)
            if (c.id == v->toString()) conta = c;
    }
    if (conta && eu) co_await canais_mensagens::abrirModelos(eu, *conta);
}

void MensagensPage::_menuDoCabecalho() {
    QList<largura::ItemDoPonteiro> itens;
    for (const auto& [valor, rotulo] : entradasDoCabecalho()) {
        QString icone = u"globo"_s;
        if (valor == u"modelos")
            icone = u"documento"_s;
        else if (valor == u"equipe-configuracoes")
            icone = u"grupos"_s;
        else if (valor == u"atendente")
            icone = u"atendente"_s;
        else if (valor.startsWith(kPrefixoDoAtendimento))
            icone = u"ajustes"_s;
        else if (valor == u"contas")
            icone = u"conta"_s;
        else if (valor != u"*")
            icone = linha_da_caixa::iconeDoCanal(Mensageiros::de(valor.section(u':', 0, 0))->icone());
        itens.append({icone, false, rotulo, valor});
    }
    if (itens.isEmpty()) return;
    QPointer<MensagensPage> eu(this);
    const QString dono = _eu();
    auto menu = [](QPointer<MensagensPage> eu, QList<largura::ItemDoPonteiro> itens,
                   QString dono) -> QCoro::Task<> {
        const QPoint global = eu->_maisDoCabecalho->mapToGlobal(QPoint(0, eu->_maisDoCabecalho->height()));
        const std::optional<QVariant> v = co_await largura::menuNoPonteiro(eu, global, std::move(itens));
        // A choice offered before an account switch names another account's inbox.
        if (!eu || !v || eu->_eu() != dono) co_return;
        eu->escolherNoCabecalho(v->toString());
    };
    assincrono::soltar(menu(eu, std::move(itens), dono), u"[mensagens] mais: "_s);
}

// ---- New conversation

QCoro::Task<> MensagensPage::novaConversa() {
    const QList<ContaMensageiro> contas = _contas();
    if (const std::optional<QString> aviso = nova_conversa_mensagens::avisoSemContas(contas)) {
        visual_mensagens::avisarMensagens(this, *aviso);
        co_return;
    }
    const std::shared_ptr<bool> vivo = _vivo;
    // Taken before the question is asked, so the conversation is created and stored for the
    // account that opened the dialog even if another signs in while it is open.
    const SessaoDeMensagens sessao = MensagensApi::capturarSessao();
    const std::optional<std::pair<ContaMensageiro, QString>> escolha =
        co_await perguntarNovaConversa(this, nova_conversa_mensagens::contasElegiveis(contas));
    if (!*vivo || !escolha || escolha->second.trimmed().isEmpty()) co_return;
    const ContaMensageiro conta = escolha->first;
    try {
        const QString id =
            co_await Mensageiros::de(conta.canal())->novaConversa(sessao, conta, escolha->second);
        if (id.isEmpty() || !*vivo) co_return;
        // The order counts: the conversation is written to the store, the reload then finds it,
        // and only then is it opened. Opened before the reload, it could be missing from the
        // loaded list, and recarregar closes an open conversation it does not find.
        if (std::shared_ptr<BancoMensagens> banco = co_await _servicos.estado->banco(sessao))
            co_await banco->abrirConversa(conta.id, id);
        if (!*vivo) co_return;
        co_await recarregar();
        if (*vivo) abrir(conta.id, id);
    } catch (...) {
        if (*vivo)
            visual_mensagens::avisarMensagens(
                this, mensagens_api::textoDoErroDeMensagens(std::current_exception()));
    }
}

// ---- Website chats selected for bulk actions

namespace {

std::optional<AcaoEmMassaSite> acaoDoNome(const QString& nome) {
    // The reverse of nomeNoFio, found by trying each action, so the names are defined in one
    // place. An unknown name gives no action.
    for (AcaoEmMassaSite a : acoes_em_massa_site::kAcoes)
        if (acoes_em_massa_site::nomeNoFio(a) == nome) return a;
    return std::nullopt;
}

} // namespace

QStringList MensagensPage::_chavesDosSites() const {
    QStringList r;
    r.reserve(qsizetype(_sitesVisiveis.size()));
    // The keys keep the order of the rows, which is what the selection receives to work out a
    // Shift range.
    for (const ConversaMsg& c : _sitesVisiveis)
        r << c.chave();
    return r;
}

std::vector<ConversaMsg> MensagensPage::selecionadas() const {
    std::vector<ConversaMsg> r;
    // Only visible chats count. One that was selected and then hidden by a filter is neither
    // counted in the bar nor acted on.
    for (const ConversaMsg& c : _sitesVisiveis)
        if (_selecao.contem(c.chave())) r.push_back(c);
    return r;
}

AlvoDeSelecaoSite MensagensPage::_alvo(const ConversaMsg& c) const {
    // Judged from the account and its data as they are now. This is why _executarAcaoSite asks
    // again after its question instead of reusing the first verdict.
    return acoes_em_massa_site::alvoDeConversaSite(c, _servicos.estado->conta(c.conta_id),
                                                   _servicos.estado->metaDaConta(c.conta_id));
}

void MensagensPage::_selecionar(const ConversaMsg& c, bool alternar) {
    if (_ocupada || c.canal() != u"site") return;
    _visao->setFocus();
    _selecao.tocar(c.chave(), _chavesDosSites(), alternar,
                   QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
    _reconstruir();
}

void MensagensPage::selecionarNaLinha(int linha, bool alternar) {
    if (const ConversaMsg* c = _conversaDaLinha(linha)) _selecionar(ConversaMsg(*c), alternar);
}

void MensagensPage::selecionarTodas() {
    // While an action runs the selection stays as it was sent; acaoSelecionadas decides what
    // becomes of it at the end.
    if (_ocupada) return;
    _selecao.todas(_chavesDosSites());
    _reconstruir();
}

void MensagensPage::cancelarSelecao() {
    if (_ocupada) return;
    _selecao.limpar();
    _reconstruir();
}

QList<MensagensPage::EntradaDaAcao> MensagensPage::entradasDasAcoes() const {
    QList<AlvoDeSelecaoSite> alvos;
    for (const ConversaMsg& c : selecionadas())
        alvos << _alvo(c);
    QList<EntradaDaAcao> r;
    for (AcaoEmMassaSite a : acoes_em_massa_site::kAcoes) {
        const QString rotulo = ts(acoes_em_massa_site::rotulo(a));
        // A blocked action stays in the list, disabled, with the reason after its label, so the
        // user sees why and not just that it is missing. One selected chat that does not allow it
        // is judged together with all the others.
        if (const std::optional<QString> porque = selecao_site::impedimentoDaAcaoSite(a, alvos))
            r.append({a, rotulo + u": "_s + ts(*porque), false});
        else
            r.append({a, rotulo, true});
    }
    return r;
}

QList<std::tuple<QString, QString, bool>> MensagensPage::prepararMenuSite(int linha) {
    QList<std::tuple<QString, QString, bool>> r;
    const ConversaMsg* c = _conversaDaLinha(linha);
    if (_ocupada || !c) return r;
    // The actions apply to selecionadas(), not to the clicked row, so a row outside the selection
    // is selected first. A row already in it leaves the selection whole, and the menu then acts on
    // all of it.
    if (!_selecao.contem(c->chave())) _selecionar(ConversaMsg(*c), false);
    // Opening and the single-conversation menu make sense for one chat only.
    if (selecionadas().size() == 1) {
        r.append({u"abrir"_s, idioma::t(u"Abrir"_s), true});
        r.append({u"mais"_s, idioma::t(u"Mais opções"_s), true});
    }
    for (const EntradaDaAcao& e : entradasDasAcoes())
        r.append({u"acao:"_s + acoes_em_massa_site::nomeNoFio(e.acao), e.texto, e.habilitada});
    return r;
}

void MensagensPage::escolherNoMenuSite(int linha, const QString& valor) {
    const ConversaMsg* c = _conversaDaLinha(linha);
    if (!c || _ocupada) return;
    const ConversaMsg conversa = *c;
    if (valor == u"abrir") {
        _selecao.limpar();
        _reconstruir();
        abrir(conversa.conta_id, conversa.conversa_id);
    } else if (valor == u"mais") {
        // The place of the first click is not kept, so the second menu appears at the centre of
        // the row.
        const QRect r = _visao->visualRect(_modelo->index(linha));
        _menuCliente(linha, _visao->viewport()->mapToGlobal(r.center()));
    } else if (const std::optional<AcaoEmMassaSite> a = acaoDoNome(valor.mid(5));
               a && valor.startsWith(u"acao:"_s)) {
        // Only an action the menu offered enabled, judged again now.
        for (const EntradaDaAcao& e : entradasDasAcoes())
            if (e.acao == *a && e.habilitada)
                assincrono::soltar(acaoSelecionadas(*a), u"[mensagens] ação em massa: "_s);
    }
}

void MensagensPage::_menuSite(int linha, const QPoint& global) {
    const QList<std::tuple<QString, QString, bool>> entradas = prepararMenuSite(linha);
    if (entradas.isEmpty()) return;
    // Read after prepararMenuSite, which may have selected the row and so rebuilt the model.
    const QString chave = _modelo->linha(linha)->chave;
    const QString dono = _eu();
    auto* menu = new QMenu(this);
    menu->setObjectName(u"mensagens-menu-site"_s);
    menu->setStyleSheet(u"QMenu::item { min-height: 32px; padding: 8px 16px; }"_s);
    // popup returns at once and nobody waits for the menu, so it deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const auto& [valor, texto, habilitada] : entradas) {
        QAction* a = menu->addAction(texto);
        a->setData(valor);
        a->setEnabled(habilitada);
        // A disabled entry carries its reason after the label; smaller type keeps the longer text
        // compact.
        if (!habilitada) {
            QFont f = a->font();
            f.setPixelSize(12);
            a->setFont(f);
        }
    }
    QPointer<MensagensPage> eu(this);
    connect(menu, &QMenu::triggered, this, [eu, chave, dono](QAction* a) {
        // The rows may have changed while the menu was open: act on the same conversation, for
        // the same account.
        if (!eu || !eu->isVisible() || eu->_eu() != dono) return;
        for (int i = 0; i < eu->_modelo->rowCount(); ++i)
            if (eu->_modelo->linha(i)->chave == chave) {
                eu->escolherNoMenuSite(i, a->data().toString());
                break;
            }
    });
    menu->popup(global);
}

bool MensagensPage::eventFilter(QObject* alvo, QEvent* evento) {
    if (alvo == _visao->viewport()) {
        if (evento->type() == QEvent::MouseButtonPress) {
            auto* m = static_cast<QMouseEvent*>(evento);
            const LinhaExibida* l = _modelo->linha(_visao->indexAt(m->position().toPoint()).row());
            // Cleared at each press. A long press that ends without a click, such as one dragged
            // off the row, would otherwise leave the mark set and eat the next, unrelated click.
            _engolirClique = false;
            // Only the left button on a selectable row can start a long press. An empty key means
            // none, and stops a wait left from before.
            _chaveDaPressao = l && l->selecionavel && m->button() == Qt::LeftButton ? l->chave : QString();
            if (!_chaveDaPressao.isEmpty())
                _pressaoLonga.iniciar(kPressaoLongaMs);
            else
                _pressaoLonga.parar();
        } else if (evento->type() == QEvent::MouseButtonRelease) {
            // A release before the wait ends makes it an ordinary click.
            _pressaoLonga.parar();
        }
    }
    if (alvo == _visao && evento->type() == QEvent::KeyPress && !_ocupada) {
        auto* tecla = static_cast<QKeyEvent*>(evento);
        // Escape is consumed only when there is a selection to cancel; otherwise it goes on, so
        // that it can still serve whatever else listens for it. Ctrl+A below follows the same rule
        // when no website chat is visible.
        if (tecla->key() == Qt::Key_Escape && _selecao.ativa()) {
            cancelarSelecao();
            return true;
        }
        if (tecla->key() == Qt::Key_A && (tecla->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) &&
            !_sitesVisiveis.empty()) {
            selecionarTodas();
            return true;
        }
    }
    // Mouse events above are only observed, not consumed, so the list still produces its clicks.
    return QWidget::eventFilter(alvo, evento);
}

QCoro::Task<bool> MensagensPage::acaoSelecionadas(AcaoEmMassaSite acao) {
    if (_ocupada) co_return false;
    // The targets are fixed here, before the first await, so rows arriving or leaving while the
    // question is open do not change what is sent.
    std::vector<ConversaMsg> alvos = selecionadas();
    // Set before the first await: it keeps a second action from starting and freezes the
    // selection. The rebuild passes the busy state on to the bar.
    _ocupada = true;
    _reconstruir();
    const std::shared_ptr<bool> vivo = _vivo;
    const bool feito = co_await _executarAcaoSite(acao, std::move(alvos));
    if (!*vivo) co_return feito;
    // Reached after a refusal or a caught error too, since _executarAcaoSite turns both into
    // false. The selection is cleared only after success, so a cancelled or failed action can be
    // tried again on the same chats.
    _ocupada = false;
    if (feito) _selecao.limpar();
    _reconstruir();
    co_return feito;
}

QCoro::Task<bool> MensagensPage::_executarAcaoSite(AcaoEmMassaSite acao, std::vector<ConversaMsg> conversas) {
    const SessaoDeMensagens sessao = MensagensApi::capturarSessao();
    const std::shared_ptr<bool> vivo = _vivo;
    // Notices appear only if the page exists, is on screen and the session is still the one that
    // started the action. The page's flag is tested first because isVisible needs a living page.
    const auto mostrada = [&] { return *vivo && isVisible() && sessao.atual(); };
    QStringList chaves;
    for (const ConversaMsg& c : conversas)
        if (!chaves.contains(c.chave())) chaves << c.chave();
    try {
        // Checks the session and then whether each chat still accepts the action; a reason against
        // it becomes an exception whose text the catch below shows. It runs twice, before the
        // question and again before sending.
        const auto conferir = [&] {
            sessao.conferir();
            QList<AlvoDeSelecaoSite> alvos;
            for (const ConversaMsg& c : conversas)
                alvos << _alvo(c);
            if (const std::optional<QString> porque = selecao_site::impedimentoDaAcaoSite(acao, alvos))
                throw ErroDeEstado(ts(*porque));
        };
        conferir();
        std::optional<QStringList> etiquetas;
        std::optional<QString> motivo;
        if (acao == AcaoEmMassaSite::excluir || acao == AcaoEmMassaSite::etiquetas ||
            acao == AcaoEmMassaSite::concluir) {
            const std::optional<QString> resposta =
                co_await perguntarAcaoSite(this, acao, int(conversas.size()));
            if (!*vivo || !isVisible() || !resposta) co_return false;
            if (acao == AcaoEmMassaSite::etiquetas) {
                etiquetas = acoes_em_massa_site::etiquetasDigitadas(*resposta);
                // Text that yields no tags, such as an empty field, counts as a cancellation.
                if (etiquetas->isEmpty()) co_return false;
            } else if (acao == AcaoEmMassaSite::concluir) {
                motivo = *resposta;
            }
        }
        // The state may have changed while the question was open.
        conferir();
        // One fresh identifier per execution. It goes with the request and again with the undo,
        // which is how the undo names the action to take back.
        const QString operacao = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const Json resposta = co_await MensagensApi::pedir(
            sessao, u"POST"_s, u"/site/conversas/acoes"_s,
            acoes_em_massa_site::corpoDaAcao(operacao, acao, conversas, etiquetas, motivo));
        const std::optional<std::vector<Json>> eventos =
            acoes_em_massa_site::eventosConfirmados(resposta, chaves);
        // The reply is checked against the keys that were sent. Without a full confirmation
        // nothing is applied locally, and the user is asked to refresh the list.
        if (!eventos) throw ErroDeEstado(ts(u"Não foi possível confirmar a ação. Atualize a lista."_s));
        for (const Json& e : *eventos) {
            // Checked before every event, because each apply is an await during which another
            // account can sign in, and these events belong to the account that sent the action.
            sessao.conferir();
            co_await _servicos.estado->aplicar(e);
        }
        if (mostrada()) {
            const qint64 u = acoes_em_massa_site::segundosParaDesfazer(resposta);
            AvisoNoTopo::esconderAvisos();
            DescricaoDoAviso d = DescricaoDoAviso::deTexto(
                ts(acao == AcaoEmMassaSite::excluir ? u"Exclusão agendada."_s : u"Conversas atualizadas."_s));
            // The notice lasts as long as the undo is offered: 10 seconds give 10,000 ms and the
            // button, 0 gives 4,000 ms and no button.
            d.duracaoMs = u >= 1 ? u * 1000 : 4'000;
            if (u > 0) {
                QPointer<MensagensPage> eu(this);
                // Copies of the identifier, the keys and the session, since the notice outlives
                // this coroutine. The page is held weakly: if it is gone, the button does nothing.
                d.acao = AcaoDoAviso{ts(u"Desfazer"_s), [eu, operacao, chaves, sessao] {
                                         if (eu)
                                             assincrono::soltar(eu->_desfazer(operacao, chaves, sessao),
                                                                u"[mensagens] desfazer: "_s);
                                     }};
                d.persistente = true;
            }
            AvisoNoTopo::avisarNoTopo(this, d);
        }
        // The action counts as done even when the page was left and no notice was shown.
        co_return true;
    } catch (...) {
        if (mostrada())
            visual_mensagens::avisarMensagens(
                this, mensagens_api::textoDoErroDeMensagens(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<> MensagensPage::_desfazer(QString operacao, QStringList chaves, SessaoDeMensagens sessao) {
    const std::shared_ptr<bool> vivo = _vivo;
    const auto mostrada = [&] { return *vivo && isVisible() && sessao.atual(); };
    // Tested again when the button is pressed: the page may be off screen or the session replaced
    // since the action.
    if (!mostrada()) co_return;
    try {
        const Json resposta = co_await MensagensApi::pedir(sessao, u"POST"_s, u"/site/conversas/desfazer"_s,
                                                           Json{{"operacao", json::js(operacao)}});
        // The same rule as for the action: the reply must confirm the same keys before its events
        // are applied. There is no notice of success; the change shows through the state the
        // events update.
        const std::optional<std::vector<Json>> eventos =
            acoes_em_massa_site::eventosConfirmados(resposta, chaves);
        if (!eventos) throw ErroDeEstado(ts(u"Não foi possível confirmar a ação. Atualize a lista."_s));
        for (const Json& e : *eventos) {
            sessao.conferir();
            co_await _servicos.estado->aplicar(e);
        }
    } catch (...) {
        if (mostrada())
            visual_mensagens::avisarMensagens(
                this, mensagens_api::textoDoErroDeMensagens(std::current_exception()));
    }
}

// ---- Team parameters and settings

QCoro::Task<> MensagensPage::_iniciarEquipe() {
    // Taking a new number makes this the current opening. A later abrir raises it again and
    // atual() turns false, so the team's room does not open over what the user picked.
    const qint64 geracao = ++_geracaoDaAbertura;
    const QString eu = _eu();
    const std::shared_ptr<bool> vivo = _vivo;
    // Still current: the page is there, nothing else was opened meanwhile and the same account
    // is signed in.
    const auto atual = [&] { return *vivo && geracao == _geracaoDaAbertura && _eu() == eu; };
    if (!_parametros.convite.isEmpty()) {
        // An invitation opens the team settings and nothing else.
        if (atual()) _configurarEquipe(_parametros.convite);
        co_return;
    }
    if (!_parametros.equipe.isEmpty() && _servicos.escolherEquipe) {
        try {
            // A failure is reported but does not end the start: the room asked for is still tried
            // below, if the page is current.
            co_await _servicos.escolherEquipe(_parametros.equipe);
        } catch (...) {
            if (atual())
                visual_mensagens::avisarMensagens(
                    this, mensagens_api::textoDoErroDeMensagens(std::current_exception()));
        }
    }
    if (*vivo && atual() && !_parametros.sala.isEmpty()) co_await _abrirSalaDoParametro(atual);
}

void MensagensPage::_configurarEquipe(std::optional<QString> convite) {
    if (!_servicos.configuracoesDaEquipe) return;
    Navegador* nav = Navegador::de(this);
    if (!nav) return;
    // The team comes from the page's parameters, unless an open room belongs to a team, which then
    // wins: the settings are those of what is on screen. With neither, no team is passed.
    std::optional<QString> equipe =
        _parametros.equipe.isEmpty() ? std::nullopt : std::optional<QString>(_parametros.equipe);
    if (_salaAberta && !_salaAberta->equipeId().isEmpty()) equipe = _salaAberta->equipeId();
    // A null result means there is no screen to show, and nothing is pushed.
    if (QWidget* tela = _servicos.configuracoesDaEquipe(equipe, std::move(convite))) {
        tela->setObjectName(u"mensagens-configuracoes-da-equipe"_s);
        nav->empurrar(tela);
    }
}

void MensagensPage::_abrirAtendimento(const QString& conta) {
    // An inbox that went away since the menu opened opens nothing.
    std::optional<ContaMensageiro> achada;
    for (const ContaMensageiro& c : _contas())
        if (c.id == conta) achada = c;
    Navegador* nav = Navegador::de(this);
    if (!achada || !nav) return;
    auto* tela = new AtendimentoPage(*achada);
    tela->setObjectName(u"atendimento-"_s + conta);
    QPointer<AtendimentoPage> t(tela);
    // The screen is its own context object, so the connection ends with it and does not depend on
    // this page. The navigator is looked up when the signal arrives, from where the screen is by
    // then.
    connect(tela, &AtendimentoPage::fechar, tela, [t] {
        if (Navegador* n = t ? Navegador::de(t) : nullptr) n->voltar();
    });
    nav->empurrar(tela);
}
