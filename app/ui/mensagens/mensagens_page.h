#pragma once

// The inbox page: one list of the channel conversations of the signed-in account's inboxes,
// with the search field, the quick filters, the origin choice and
// the customer-service filter bar above it, a strip about the connected channels, and the
// conversation opened beside the list in a wide window (860 px and more) or as a page of its
// own otherwise. The rail's messages button and the messaging notices open it.
//
// The list is a model painted by a delegate: only the rows in view are drawn. Every reload
// reads the store off the interface thread; a reload overtaken by a newer one, by an account
// switch or by the page's closing is dropped.

#include "core/app_state/servicos.h"
#include "core/base/relogio.h"
#include "core/desktop/janelas_flutuantes.h"
#include "equipe/equipe_estado.h"
#include "mensagens/atendente/atendimento_modelos.h"
#include "mensagens/banco/banco_mensagens.h"
#include "mensagens/caixa_unificada.h"
#include "mensagens/filtros_mensagens.h"
#include "mensagens/mensagens_api.h"
#include "mensagens/site/acoes_em_massa_site.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/mensagens/equipe_da_caixa.h"
#include "ui/mensagens/linha_da_caixa.h"
#include "ui/mensagens/menu_conversa_cliente.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

class AtendenteEstado;
class CaixaDaEquipe;
class BarraSelecaoSite;
class ConversaMensagensView;
class DelegadoDaCaixa;
class FiltrosAtendimento;
class MensagensEstado;
class ModeloDaCaixa;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;
class Store;

// What the page reads and listens to, handed down by the start (tests hand their own).
struct ServicosDaPaginaDeMensagens {
    MensagensEstado* estado = nullptr;
    AtendenteEstado* atendente = nullptr;
    // Where the chosen origin of each signed-in account is kept.
    Store* store = nullptr;
    // The signed-in account's id ("" when nobody is signed in).
    std::function<QString()> contaAtual;
    // The team screens the header menu and the team parameters lead to; each entry is offered
    // only when the start gave its way there. The team settings page for a team (none: the
    // active one) with an invitation token to open; the AI attendant's page over the window;
    // making a team the active one.
    std::function<QWidget*(std::optional<QString> equipe, std::optional<QString> convite)>
        configuracoesDaEquipe;
    std::function<QCoro::Task<>(QWidget* contexto)> abrirAtendente;
    std::function<QCoro::Task<>(QString equipe)> escolherEquipe;
    // What the "Contas e equipe" sheet uses (its inbox state is the page's when unset).
    ServicosDaEquipeDaCaixa contasEEquipe;
    // The person's teams, the active one (none without teams), and the team screens' creation
    // of a team conversation of a kind ("direta", "grupo", "canal", "ia") under an anchor.
    std::function<QList<ResumoEquipe>()> equipes;
    std::function<std::optional<ResumoEquipe>()> equipeAtiva;
    std::function<QCoro::Task<>(QWidget* contexto, ResumoEquipe equipe, QString tipo, QWidget* ancora)>
        criarConversaDaEquipe;
    // The team inbox whose rooms join the list (none: channel conversations only), and the
    // room screens: a room's page (beside the list with its close action, or a page of its
    // own), a shared AI room's own opening, one room read from the team server (the answer of
    // GET "/sala/<id>") when the inbox does not list it, and the team's sentence for a failure.
    CaixaDaEquipe* caixaDaEquipe = nullptr;
    std::function<QWidget*(QString sala, QString equipe, bool embutida, std::function<void()> fechar)>
        salaDaEquipe;
    std::function<QCoro::Task<>(QWidget* contexto, QString sala, QString equipe)> abrirSalaDeIa;
    std::function<QCoro::Task<Json>(QString sala)> buscarSala;
    std::function<QString(std::exception_ptr)> textoDoErroDaEquipe;
    // What starts a conversation's own messages window, asked for when one opens.
    std::function<JanelasFlutuantes&()> janelasFlutuantes = &servicos::janelasFlutuantes;
};

class MensagensPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLarguraLadoALado = 860;
    static constexpr int kLarguraDaLista = 380;
    static constexpr qint64 kEsperaDaBuscaMs = 300;
    // Held this long on a website chat's row, a press toggles its selection.
    static constexpr qint64 kPressaoLongaMs = 500;

    struct Parametros {
        // A conversation to open at start and the action handed to its view (to that one only).
        QString conta, conversa, acao;
        // A team to make active (the list starts at the team filter), and an invitation that
        // opens the team settings instead of anything else.
        QString equipe, convite;
        // A team room to open at start (the list then keeps its own filter).
        QString sala;
    };

    MensagensPage(Parametros parametros, ServicosDaPaginaDeMensagens servicos, QWidget* pai = nullptr);
    ~MensagensPage() override;

    // The page with the services the start installed (none installed: an empty page). The
    // start hands a source, read when a page is made, so that installing makes nothing early.
    static QWidget* nova(Parametros parametros);
    static void instalar(std::function<ServicosDaPaginaDeMensagens()> fonte);

    bool ladoALado() const;
    bool carregada() const { return _carregada; }
    FiltroDeMensagens filtro() const { return _escolha.filtro; }
    const QString& origem() const { return _escolha.origem; }
    std::optional<std::pair<QString, QString>> aberta() const { return _aberta; }
    qint64 recargasIniciadas() const { return _geracaoDaRecarga; }
    qint64 recargasConcluidas() const { return _recargasConcluidas; }
    // Some reload still runs (also one that will be dropped when it ends) or is about to.
    bool recarregando() const { return _recargasEmCurso > 0 || _recargaAgendada; }
    const ModeloDaCaixa& modelo() const { return *_modelo; }
    // What the empty state shows now (title and explanation), empty while rows show.
    QStringList textosDoVazio() const;
    QString textoDaFaixa() const;
    // A chip's or a menu entry's value: a filter key ("pilula-…"), "canal:<kind>" or
    // "origem:<key>"; anything else is ignored.
    void escolher(const QString& valor);
    // The entries of the filter menu (value, label) as it would open now.
    QList<std::pair<QString, QString>> entradasDoFiltro() const;
    // The labels and values of a row's context menu.
    QList<std::pair<QString, QString>> entradasDaLinha(int linha) const;
    void escolherNaLinha(int linha, const QString& valor);

    // The header's "more" menu (value, label): "atendimento-pro:" + account id for each inbox's
    // customer-service settings, "equipe-configuracoes", "atendente", "contas", "modelos", then
    // with two accounts or more "*" (every account) and one entry per account id.
    QList<std::pair<QString, QString>> entradasDoCabecalho() const;
    void escolherNoCabecalho(const QString& valor);
    // The accounts whose templates the person may use.
    QList<ContaMensageiro> contasComModelos() const;

    void abrir(const QString& conta, const QString& conversa);
    // Opens a team room: a shared AI room in its own chat, any other beside the list or as a
    // page of its own.
    QCoro::Task<> abrirSala(ConversaDaCaixa sala);
    const std::optional<ConversaDaCaixa>& salaAberta() const { return _salaAberta; }
    QCoro::Task<> recarregar();
    // The header button: with teams, which team (two or more) and what kind of conversation
    // first; a team conversation goes to the team screens, a customer to the channel flow.
    QCoro::Task<> escolherNovaConversa(QWidget* ancora);
    // The drop-down choices of that flow, under the anchor (tests answer them): the title row
    // and the items; the chosen item's value.
    std::function<QCoro::Task<std::optional<QString>>(QWidget* ancora, QString titulo,
                                                      QList<ItemDoMenu> itens)>
        perguntarEscolha;
    // The header button's channel flow: the dialog, the server's start, the store, the list.
    QCoro::Task<> novaConversa();
    // Where the dialog of the flow is built (tests answer it).
    std::function<QCoro::Task<std::optional<std::pair<ContaMensageiro, QString>>>(QWidget*,
                                                                                  QList<ContaMensageiro>)>
        perguntarNovaConversa;
    // Opens a conversation in a messages window of its own.
    QCoro::Task<ResultadoJanelaFlutuante> abrirEmJanela(QString conta, QString conversa);

    // ---- Website chats selected for bulk actions
    const SelecaoDeConversasSite& selecao() const { return _selecao; }
    bool ocupada() const { return _ocupada; }
    // The selected conversations the list shows now, in its order: what the bar, the menus
    // and the actions work on.
    std::vector<ConversaMsg> selecionadas() const;
    // A tap on a row with these keys held: a website chat joins or leaves the selection while
    // something is selected or a modifier is held; otherwise the conversation opens.
    void tocarNaLinha(int linha, Qt::KeyboardModifiers teclas);
    // The row's checkbox and a long press.
    void selecionarNaLinha(int linha, bool alternar = true);
    void selecionarTodas();
    void cancelarSelecao();
    // The actions menu as it would open now, each translated and enabled or not with its reason.
    struct EntradaDaAcao {
        AcaoEmMassaSite acao;
        QString texto;
        bool habilitada = true;
    };
    QList<EntradaDaAcao> entradasDasAcoes() const;
    // A secondary click on a website chat of an inbox with bulk actions: selects it when it is
    // not selected, then the entries (value, text, enabled): "abrir" and "mais" for one
    // conversation, then every action as "acao:<name>".
    QList<std::tuple<QString, QString, bool>> prepararMenuSite(int linha);
    void escolherNoMenuSite(int linha, const QString& valor);
    // Runs an action over the selection; true when the server's answer was applied.
    QCoro::Task<bool> acaoSelecionadas(AcaoEmMassaSite acao);
    // The question an action asks first (tests answer it): for "excluir" any text confirms,
    // for "etiquetas" the typed text, for "concluir" the reason's code; none cancels.
    std::function<QCoro::Task<std::optional<QString>>(QWidget*, AcaoEmMassaSite, int)> perguntarAcaoSite;
    BarraSelecaoSite* barraDeSelecao() const { return _barraSelecao; }
    // What the row menu's operations ask (tests answer it).
    menu_conversa_cliente::Perguntar perguntarOperacao;

protected:
    void resizeEvent(QResizeEvent* evento) override;
    bool eventFilter(QObject* alvo, QEvent* evento) override;

private:
    void _montar();
    QWidget* _montarCabecalho();
    QWidget* _montarFiltros();
    void _mudou();
    void _agendarRecarga();
    void _buscar();
    void _reconstruir();
    void _atualizarChips(const filtros_mensagens::Contagens& n);
    void _atualizarFaixa();
    void _atualizarPainel();
    void _aplicarLayout();
    void _restaurarOrigem();
    void _escolherOrigem(const QString& origem);
    void _menuDoFiltro();
    void _menuDoCabecalho();
    QCoro::Task<> _abrirModelos();
    void _menuDaLinha(const QPoint& onde);
    void _tocar(const QModelIndex& indice);
    filtros_mensagens::Contexto _contexto() const;
    QList<std::pair<QString, QString>> _opcoesDeOrigem() const;
    QList<ContaMensageiro> _contas() const;
    // The customer-service settings of one inbox, above the page.
    void _abrirAtendimento(const QString& conta);
    static inline const QString kPrefixoDoAtendimento = QStringLiteral("atendimento-pro:");
    QString _eu() const;
    QString _acaoPara(const QString& conta, const QString& conversa);
    const ConversaMsg* _conversaDaLinha(int linha) const;
    void _menuCliente(int linha, const QPoint& global);
    QCoro::Task<> _iniciarEquipe();
    QCoro::Task<> _abrirSalaDoParametro(std::function<bool()> atual);
    void _mudouEquipe();
    QList<ConversaDaCaixa> _salas() const;
    LinhaExibida _linhaDaSala(const ConversaDaCaixa& sala, bool lado) const;
    // The open room's page beside the list; false when none is to be shown there.
    bool _mostrarSala();
    void _configurarEquipe(std::optional<QString> convite);
    void _menuSite(int linha, const QPoint& global);
    void _selecionar(const ConversaMsg& c, bool alternar);
    QStringList _chavesDosSites() const;
    AlvoDeSelecaoSite _alvo(const ConversaMsg& c) const;
    QCoro::Task<bool> _executarAcaoSite(AcaoEmMassaSite acao, std::vector<ConversaMsg> conversas);
    QCoro::Task<> _desfazer(QString operacao, QStringList chaves, SessaoDeMensagens sessao);
    // The visitor's phone, else "+" and a WhatsApp id of 6 to 15 digits; "" for none.
    static QString _telefoneDe(const ConversaMsg& c);

    Parametros _parametros;
    ServicosDaPaginaDeMensagens _servicos;
    filtros_mensagens::Escolha _escolha;
    FiltroAtendimento _atendimento;
    QString _donoDaOrigem;
    std::vector<ConversaMsg> _conversas;
    std::vector<BancoMensagens::Achado> _achados;
    std::optional<std::pair<QString, QString>> _aberta;
    std::optional<ConversaDaCaixa> _salaAberta;
    QPointer<QWidget> _vistaDaSala;
    // The initial conversation, while its action has not been handed to a view.
    std::optional<std::pair<QString, QString>> _acaoPendente;
    bool _carregada = false;
    qint64 _versaoVista = -1;
    qint64 _geracaoDaRecarga = 0;
    qint64 _recargasConcluidas = 0;
    int _recargasEmCurso = 0;
    bool _recargaPendente = false;
    bool _recargaAgendada = false;
    qint64 _geracaoDaAbertura = 0;
    relogio::Temporizador _esperaDaBusca;
    relogio::Temporizador _pressaoLonga;
    // The row a press started on, and whether its long press already acted (then the release
    // is no tap).
    QString _chaveDaPressao;
    bool _engolirClique = false;
    std::shared_ptr<bool> _vivo = std::make_shared<bool>(true);
    SelecaoDeConversasSite _selecao;
    bool _ocupada = false;
    bool _conciliarSelecao = false;
    // The website chats among the rows, in list order.
    std::vector<ConversaMsg> _sitesVisiveis;
    BarraSelecaoSite* _barraSelecao = nullptr;

    QWidget* _lista = nullptr;
    QWidget* _divisor = nullptr;
    QStackedWidget* _painel = nullptr;
    QWidget* _escolhaUma = nullptr;
    QPointer<ConversaMensagensView> _vista;
    QLineEdit* _busca = nullptr;
    FiltrosAtendimento* _barra = nullptr;
    QWidget* _chips = nullptr;
    QList<std::pair<FiltroDeMensagens, QPushButton*>> _pilulas;
    QToolButton* _mais = nullptr;
    QToolButton* _maisDoCabecalho = nullptr;
    QWidget* _faixa = nullptr;
    QLabel* _textoDaFaixa = nullptr;
    QLabel* _iconeDaFaixa = nullptr;
    QStackedWidget* _area = nullptr;
    QWidget* _carregando = nullptr;
    QListView* _visao = nullptr;
    ModeloDaCaixa* _modelo = nullptr;
    DelegadoDaCaixa* _delegado = nullptr;
    QWidget* _vazio = nullptr;
    QLabel* _iconeDoVazio = nullptr;
    QLabel* _tituloDoVazio = nullptr;
    QLabel* _explicacaoDoVazio = nullptr;
};
