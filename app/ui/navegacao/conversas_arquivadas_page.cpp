/*
 * Loads the archived conversations of the current owner and shows one of four stacked views:
 * spinner, failure, empty or rows. `_carregar` captures the owner and the archived ids, reads the
 * matching conversations without blocking, and fills the rows when the answer still belongs to the
 * latest load. Session and list changes go through `mudouParaTeste`, which compares with what was
 * captured and loads again only on a difference. Opening and unarchiving check that captured owner
 * first, so a row left from another account does nothing.
 */
#include "ui/navegacao/conversas_arquivadas_page.h"

#include "core/app_state/conta/dono_local.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "data/store.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One archived conversation: a click opens it, a secondary click offers the menu.
class LinhaArquivada : public QFrame {
public:
    std::function<void()> aoAbrir;
    std::function<void(QPoint)> aoPedirMenu;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The release must also fall inside the row, so dragging off it cancels the click.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && aoAbrir) aoAbrir();
        QFrame::mouseReleaseEvent(e);
    }
    void contextMenuEvent(QContextMenuEvent* e) override {
        if (aoPedirMenu) aoPedirMenu(e->globalPos());
    }
};

// Centres sideways only: the stretch at the end keeps the content at the top. The widget has no
// parent here; the stack it is added to takes it.
QWidget* centrado(QWidget* conteudo, QWidget* extra = nullptr) {
    auto* area = new QWidget;
    auto* coluna = new QVBoxLayout(area);
    coluna->setContentsMargins(0, tema::espaco::ggg, 0, tema::espaco::ggg);
    coluna->setSpacing(tema::espaco::m);
    // A wrapped text takes the whole width and centres its lines; a narrower cell would
    // cut its second line.
    const auto juntar = [coluna](QWidget* w) {
        if (qobject_cast<QLabel*>(w) && static_cast<QLabel*>(w)->wordWrap())
            coluna->addWidget(w);
        else
            coluna->addWidget(w, 0, Qt::AlignHCenter);
    };
    juntar(conteudo);
    if (extra) juntar(extra);
    coluna->addStretch();
    return area;
}

QLabel* icone(const QString& nome, int lado) {
    auto* l = new QLabel;
    l->setPixmap(
        recursos::iconeDaInterface(nome, tema::atual().cores().naSuperficieVariante).pixmap(lado, lado));
    l->setFixedSize(lado, lado);
    return l;
}

} // namespace

ConversasArquivadasPage::ConversasArquivadasPage(const SessaoDaConta& sessao, ListaDeConversas& lista,
                                                 ConversaAberta& aberta, QWidget* pai,
                                                 std::function<Store&()> loja, std::function<Db&()> banco,
                                                 tema::Avisos& avisos)
    : QWidget(pai), _sessao(sessao), _lista(lista), _aberta(aberta), _loja(std::move(loja)),
      _banco(std::move(banco)), _avisos(avisos) {
    setObjectName(QStringLiteral("conversas-arquivadas"));
    QVBoxLayout* coluna = componentes::paginaEm(this, 620);
    coluna->addWidget(componentes::rotulo(idioma::t(u"Arquivadas"_qs), "tituloDePagina"));

    _pilha = new QStackedWidget;
    coluna->addWidget(_pilha, 1);

    auto* girando = new QProgressBar;
    girando->setObjectName(QStringLiteral("carregando"));
    girando->setRange(0, 0);
    girando->setTextVisible(false);
    girando->setFixedSize(160, tema::espaco::xs);
    // The stack's pages must be added in the order of `Estado`, because `_mostrar` uses the enum's
    // value as the page index: spinner 0, failure 1, empty 2, rows 3.
    _pilha->addWidget(centrado(girando));

    auto* falha =
        componentes::rotulo(idioma::t(u"Não consegui abrir as conversas arquivadas."_qs), "secundario");
    falha->setAlignment(Qt::AlignHCenter);
    _tentarDeNovo =
        componentes::botaoDeIcone(u"atualizar"_qs, idioma::t(u"Tentar novamente"_qs), nullptr, _avisos);
    _tentarDeNovo->setObjectName(QStringLiteral("tentar-novamente"));
    _tentarDeNovo->setText(idioma::t(u"Tentar novamente"_qs));
    _tentarDeNovo->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(_tentarDeNovo, &QToolButton::clicked, this, &ConversasArquivadasPage::_carregar);
    _pilha->addWidget(centrado(falha, _tentarDeNovo));

    auto* vazia = componentes::rotulo(idioma::t(u"Nenhuma conversa arquivada"_qs), "secundario");
    vazia->setObjectName(QStringLiteral("nenhuma-arquivada"));
    vazia->setAlignment(Qt::AlignHCenter);
    _pilha->addWidget(centrado(icone(u"arquivo"_qs, 40), vazia));

    auto* rolagem = new QScrollArea;
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    auto* conteudo = new QWidget;
    conteudo->setObjectName(QStringLiteral("linhas-arquivadas"));
    _linhas = new QVBoxLayout(conteudo);
    _linhas->setContentsMargins(0, 0, 0, 0);
    _linhas->setSpacing(tema::espaco::xxs);
    // This trailing stretch keeps short lists at the top; `_montarLinhas` counts on it being the
    // last item.
    _linhas->addStretch();
    rolagem->setWidget(conteudo);
    _pilha->addWidget(rolagem);

    // The owner comes from the account session; archiving goes through the list, which
    // reloads and announces it.
    connect(&_sessao, &SessaoDaConta::mudou, this, &ConversasArquivadasPage::mudouParaTeste);
    connect(&_lista, &ListaDeConversas::mudou, this, &ConversasArquivadasPage::mudouParaTeste);
    // Colours of the rows follow the theme.
    connect(&_avisos, &tema::Avisos::mudou, this, &ConversasArquivadasPage::_montarLinhas);
    _carregar();
}

void ConversasArquivadasPage::_mostrar(Estado estado) {
    _estado = estado;
    _pilha->setCurrentIndex(int(estado));
}

// Captures owner and ids before reading, so `mudouParaTeste` can later tell whether what is shown
// is out of date. Until the preferences are loaded the set of ids is empty.
void ConversasArquivadasPage::_carregar() {
    const Store& s = _loja();
    _conta = _sessao.contaDasConversas();
    _ids = s.preferenciasCarregadas() ? s.conversasArquivadas() : QSet<QString>();
    // Each load takes a new number. If load 3 starts while load 2 is still reading, load 2 finds
    // `_geracao` at 3 when it resumes and leaves without touching the page.
    const quint64 geracao = ++_geracao;
    ++_carregamentos;
    _mostrar(Estado::carregando);
    Db::FiltroDaLista filtro;
    filtro.conta = _conta;
    filtro.somenteIds = _ids;
    // The coroutine takes all it needs as parameters, which live in its own frame; captures would
    // go away with this local lambda while the read is still waiting.
    auto carregar = [](QPointer<ConversasArquivadasPage> pagina, quint64 geracao, Db::FiltroDaLista filtro,
                       Db& banco) -> QCoro::Task<> {
        // Stays without a value when the read throws, which tells a failure from an archive that
        // was read and is empty.
        std::optional<QList<Conversation>> lidas;
        try {
            lidas = co_await banco.listConversations(filtro);
        } catch (...) {
            depuracao::escrever(u"[arquivadas] nao li a lista: "_qs +
                                depuracao::textoDoErro(std::current_exception()));
        }
        // A later load, or a page already gone, wins.
        if (!pagina || geracao != pagina->_geracao) co_return;
        if (!lidas) {
            pagina->_mostrar(Estado::falhou);
            co_return;
        }
        pagina->_conversas = *lidas;
        pagina->_montarLinhas();
        pagina->_mostrar(lidas->isEmpty() ? Estado::vazia : Estado::lista);
    };
    assincrono::soltar(
        carregar(QPointer<ConversasArquivadasPage>(this), geracao, std::move(filtro), _banco()),
        u"[arquivadas] "_qs);
}

void ConversasArquivadasPage::mudouParaTeste() {
    if (!isVisible()) return;
    const Store& s = _loja();
    const QSet<QString> ids = s.preferenciasCarregadas() ? s.conversasArquivadas() : QSet<QString>();
    // Equal sizes plus containment mean equal sets: with {a, b} captured and {a} now, containment
    // alone would hold and the change would be missed.
    if (_sessao.contaDasConversas() == _conta && ids.size() == _ids.size() && _ids.contains(ids)) return;
    _carregar();
}

void ConversasArquivadasPage::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    // Changes made while it was hidden count now.
    mudouParaTeste();
}

void ConversasArquivadasPage::_montarLinhas() {
    // Stops at one item, the stretch. Layout item and widget are separate objects, so both are
    // deleted.
    while (_linhas->count() > 1) {
        QLayoutItem* item = _linhas->takeAt(0);
        delete item->widget();
        delete item;
    }
    for (qsizetype i = 0; i < _conversas.size(); ++i)
        _linhas->insertWidget(int(i), _linha(_conversas[i]));
}

QWidget* ConversasArquivadasPage::_linha(const Conversation& conversa) {
    const tema::Cores& c = tema::atual().cores();
    auto* linha = new LinhaArquivada;
    linha->setObjectName(u"arquivada-"_qs + conversa.id);
    linha->setCursor(Qt::PointingHandCursor);
    linha->setAttribute(Qt::WA_Hover);
    // The rule names the row's own object, so the hover colour does not spread to the labels and
    // button inside it.
    linha->setStyleSheet(
        QStringLiteral("QFrame#%1 { border-radius: %2px; } QFrame#%1:hover { background: %3; }")
            .arg(linha->objectName())
            .arg(tema::raio::pequeno)
            .arg(tema::css(c.hover)));
    auto* fila = new QHBoxLayout(linha);
    fila->setContentsMargins(tema::espaco::m, tema::espaco::p, tema::espaco::p, tema::espaco::p);
    fila->setSpacing(tema::espaco::m);
    fila->addWidget(icone(u"arquivo"_qs, tema::icone::lista));
    QLabel* titulo = componentes::rotuloDeTexto(idioma::tituloDaConversa(conversa.title));
    titulo->setProperty("papel", QStringLiteral("tituloDeLista"));
    titulo->setMinimumWidth(0);
    // Ignoring the title's width hint lets a long title be squeezed instead of widening the row.
    titulo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    fila->addWidget(titulo, 1);
    auto* volta =
        componentes::botaoDeIcone(u"desarquivar"_qs, idioma::t(u"Desarquivar"_qs), nullptr, _avisos);
    volta->setObjectName(QStringLiteral("desarquivar"));
    fila->addWidget(volta);

    const QString id = conversa.id;
    // The row's callbacks are plain functions, which Qt does not disconnect when the page goes, so
    // they hold a guarded pointer and test it.
    QPointer<ConversasArquivadasPage> pagina(this);
    connect(volta, &QToolButton::clicked, this, [this, id] { desarquivar(id); });
    linha->aoAbrir = [pagina, id] {
        if (pagina) pagina->abrir(id);
    };
    linha->aoPedirMenu = [pagina, id, linha](QPoint onde) {
        if (!pagina) return;
        auto* menu = new QMenu(linha);
        // The menu frees itself on closing; being a child of the row, it also goes if the row is
        // rebuilt first.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(menu->addAction(idioma::t(u"Abrir"_qs)), &QAction::triggered, pagina, [pagina, id] {
            if (pagina) pagina->abrir(id);
        });
        QObject::connect(menu->addAction(idioma::t(u"Desarquivar"_qs)), &QAction::triggered, pagina,
                         [pagina, id] {
                             if (pagina) pagina->desarquivar(id);
                         });
        menu->popup(onde);
    };
    return linha;
}

// Does nothing unless the owner is still the captured one, the id is still archived and the
// conversation is among the loaded ones. A conversation that names another owner is refused as
// well; one without an owner is accepted.
void ConversasArquivadasPage::abrir(const QString& conversaId) {
    const Store& s = _loja();
    if (_sessao.contaDasConversas() != _conta || !s.preferenciasCarregadas() ||
        !s.conversasArquivadas().contains(conversaId))
        return;
    const auto achada = std::find_if(_conversas.cbegin(), _conversas.cend(),
                                     [&](const Conversation& c) { return c.id == conversaId; });
    if (achada == _conversas.cend()) return;
    const QString dono = app_state::normalizarDono(achada->conta);
    if (!dono.isEmpty() && dono != _conta) return;
    auto abrirNoChat = [](QPointer<ConversasArquivadasPage> pagina, ConversaAberta& aberta,
                          const SessaoDaConta& sessao, QString id, QString conta) -> QCoro::Task<> {
        co_await aberta.abrirConversa(id, true, true);
        // The account may have changed during the wait; the page then stays open, since the
        // request to close belongs to the earlier owner.
        if (pagina && sessao.contaDasConversas() == conta) Q_EMIT pagina->pediuFechar();
    };
    assincrono::soltar(
        abrirNoChat(QPointer<ConversasArquivadasPage>(this), _aberta, _sessao, conversaId, _conta),
        u"[arquivadas] "_qs);
}

void ConversasArquivadasPage::desarquivar(const QString& conversaId) {
    if (_sessao.contaDasConversas() != _conta) return;
    // The row is not removed here: it goes when the list's change signal leads to a load with the
    // new set of ids.
    assincrono::soltar(_lista.definirConversaArquivada(conversaId, false), u"[arquivadas] "_qs);
}
