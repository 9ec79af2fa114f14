#pragma once

// The conversation drawer: the column that leads to every conversation. Header (icon,
// product label, version, search, organise and hide), "Novo chat", the search field, the
// tabs (Chats, Local, Remoto) when the list style asks for them, and the list itself:
// pinned conversations first, folders in their saved order, the loose chats, the archived
// folders in a section of their own, "mais" rows under groups cut short and "Carregar
// mais" at the end. Only the visible rows are built. Its wiring (listeners, the folder
// check, the cloud look-up and the cached lists) is ConversationDrawerState.

#include "core/app_state/servicos.h"
#include "core/conversas/lista_de_conversas.h"
#include "core/conversas/status_na_lista.h"
#include "core/projetos/projeto.h"
#include "core/registros/models_lista.h"
#include "core/tarefas/missao_longa.h"
#include "core/tarefas/tarefas.h"
#include "core/terminal/terminal.h"
#include "equipe/conversa_da_caixa.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/servicos_da_interface.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QSet>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class CaixaDaEquipe;
class ConversationDrawerState;
struct DadosDaLinha;
struct DadosDaSala;
class MenuDaConta;
class QLineEdit;
class QToolButton;
class QLabel;
class QPushButton;
class QVBoxLayout;
class RotuloLumora;

// One tab of the drawer.
struct AbaDaGaveta {
    QString rotulo;
    int tipo = 0;
    int total = 0;
    bool operator==(const AbaDaGaveta&) const = default;
};

namespace conversation_drawer {

// Rows of the list besides the grouped rows of the central state.
struct MaisDaPasta {
    QString grupo;
    int restantes = 0;
};
struct CabecalhoDosArquivados {
    int quantidade = 0;
};
struct InicioDosChats {};
struct FimDasFixadas {};
// A shared AI room of the team inbox, among the loose chats by its last activity.
struct LinhaDeSalaCompartilhada {
    ConversaDaCaixa sala;
};

using LinhaDaGaveta =
    std::variant<models::CabecalhoDeGrupo, models::LinhaDeConversa, MaisDaPasta, CabecalhoDosArquivados,
                 InicioDosChats, FimDasFixadas, LinhaDeSalaCompartilhada>;

struct OpcaoDeOrganizacao {
    QString rotulo; // translated
    QString valor;
};

// One entry of the folder menu. `detalhe` is the second line of the dropdown form.
struct EntradaDaPasta {
    QString icone;
    bool perigo = false;
    QString rotulo; // translated
    QString valor;
    QString detalhe; // translated; "" for none
    QString chave;
};
// What the folder menu knows of the folder's place.
struct SituacaoDaPasta {
    bool temProjeto = false;
    bool ssh = false;
    bool local = false; // a local folder (here or on another device)
    bool ausente = false;
    bool daquiMesmo = false;
    bool podeAbrir = false;
    bool podeReconectar = false;
    // The automatic-connection label's state; none without an automatic destination.
    std::optional<bool> autoLigada;
};
// The entries in the order of the menu at the pointer; the dropdown form (`noPonteiro`
// false) moves "Remover da lista" and "Localizar…" just before "Excluir pasta" and adds the
// second lines.
QList<EntradaDaPasta> entradasDaPasta(const SituacaoDaPasta& s, bool noPonteiro);
// The manage-files dialog for a window of `janela`.
QSize tamanhoDoGerenciador(QSize janela);
// "“nome” guarda N conversa(s). O que faço com elas?", translated piece by piece.
QString perguntaDaPastaComConversas(const QString& nome, int quantidade);

// Tab kinds.
inline constexpr int abaChats = 0, abaLocal = 1, abaRemoto = 2;
// Rows a group shows at first, and how many more each "mais" adds.
inline constexpr int limiteInicialPorGrupo = 20, passoPorGrupo = 20;

// "p:" followed by a name.
bool grupoEhPasta(const QString& chave);
// The label of a group key; `recentes` names folders (display name, SSH host).
QString rotuloDoGrupo(const QString& chave, const QList<Projeto>& recentes, int anoAtual);
// "agora", "N min", "N h", "N d", else "dd/mm" on the local calendar.
QString quando(qint64 ms, qint64 agoraMs);
// 0 for no project, 2 for a remote one, else 1.
int tipoDaConversaNaLista(const QString& projeto, const QSet<QString>& remotos);
// The tab kind to show after a build.
int tipoDeAbaParaContexto(bool contextoMudou, std::optional<int> tipoDaAberta, const QList<int>& tipos,
                          int atual);
QList<OpcaoDeOrganizacao> opcoesDeOrganizacaoDaLista();

struct EntradasDasAbas {
    QStringList pastasDoChat;
    QList<Projeto> recentes;
    QMap<QString, int> contagemPorProjeto;
    int soltas = 0;
};
struct AbasCalculadas {
    QList<AbaDaGaveta> abas;
    QSet<QString> locais;
    QSet<QString> remotos;
};
AbasCalculadas calcularAbas(const EntradasDasAbas& entradas);
// The list filter of a tab; none without tabs.
std::optional<FiltroDaLista> filtroDaAba(bool temAbas, int tipo, const QSet<QString>& locais,
                                         const QSet<QString>& remotos);

struct EntradasDasLinhas {
    QList<models::LinhaDaLista> agrupadas;
    QList<Conversation> carregadas;
    // The current tab kind; -1 without tabs.
    int aba = -1;
    QHash<QString, int> limitePorGrupo;
    bool mostrarArquivados = false;
    bool arquivadosRecolhidos = false;
    int quantosArquivados = 0;
    // A folder name whose group goes to the archived section.
    std::function<bool(const QString&)> pastaArquivada;
    // The kind of a folder's group (1 or 2).
    std::function<int(const QString&)> tipoDaPasta;
    std::function<int(const Conversation&)> tipoDaConversa;
};
// The rows to show, in order.
QList<LinhaDaGaveta> calcularLinhas(const EntradasDasLinhas& entradas);
// Conversation rows of the grouped rows whose kind is `aba` (all of them for -1).
int contarLinhasDeConversa(const QList<models::LinhaDaLista>& agrupadas, int aba,
                           const QSet<QString>& remotos);
// The rooms `compartilhadas` (the inbox's shared rooms without a local chat listed) whose
// name holds the search text, compared trimmed and in lower case; all for an empty search.
QList<ConversaDaCaixa> salasDaBusca(const QList<ConversaDaCaixa>& compartilhadas, const QString& busca);
// `linhas` with `salas` merged among the loose chats (not pinned, no project) by last
// activity: `atividade` gives a chat's in milliseconds, a room's is its own.
// What the row of `sala` shows: its name (else "Conversa compartilhada"), the team (none for a
// personal share), its last activity as `quando`, its unread count; active while its mirror
// "sala_" + id is `abertaId`.
DadosDaSala dadosDaSala(const ConversaDaCaixa& sala, const QString& abertaId, qint64 agoraMs);
QList<LinhaDaGaveta> mesclarSalas(const QList<LinhaDaGaveta>& linhas, const QList<ConversaDaCaixa>& salas,
                                  const std::function<qint64(const Conversation&)>& atividade);

} // namespace conversation_drawer

class ListaPreguicosa;

// The services the drawer reads and drives, each the process's own unless a test gives
// another. The drawer listens to the change signals of those it shows.
struct ServicosDaGaveta {
    // The rows, counts, tabs and folders, and what the menus do to them.
    ListaDeConversas& lista = servicos::lista();
    // The history sync's progress is shown; the conversation menu switches a conversation's
    // sync and the folder menu runs a workspace pass.
    SincroniaDaConta& sincronia = servicos::sincronia();
    // The open conversation is marked and followed by the tabs; rows open, create and move
    // conversations.
    ConversaAberta& conversaAberta = servicos::conversaAberta();
    // The live turns mark their rows.
    MotorDoTurno& motor = servicos::motor();
    // The first streaming conversation is the one the tray names.
    SessoesDoTurno& sessoes = servicos::sessoesDoTurno();
    // The local owner, the signed-in account, the unread count and the foreground flag.
    SessaoDaConta& sessaoDaConta = servicos::sessaoDaConta();
    // The header's mode and the rows' MCP marks.
    const AjustesDaConversa& ajustes = servicos::ajustes();
    // The sync profile for the cloud look-ups, and the account block's reading.
    Provedores& provedores = servicos::provedores();
    // The reconnection of a remote folder.
    Religador& religador = servicos::religador();
    // The folders' projects, the terminals of remote ones, the live tasks and missions of the
    // rows.
    Projetos& projetos = servicos::projetos();
    Terminais& terminais = servicos::terminais();
    Tarefas& tarefas = servicos::tarefas();
    MissoesLongas& missoes = servicos::missoesLongas();
    // The team inbox: its shared AI rooms join the chats, each row opens its room.
    CaixaDaEquipe& caixa = servicos::caixaDaEquipe();
    // The work area's mosaic: rows open beside the chat and are marked while there.
    AreaTrabalho& area = servicos_ui::areaTrabalho();
    // The preferences: the folders, the projects' catalogue and the local account's generation,
    // asked for at each read.
    std::function<Store&()> loja = &servicos::store;
    // The stored conversations and messages the conversation menu reads, asked for at each read.
    std::function<Db&()> banco = &servicos::db;
    // A deleted conversation's browser sessions and file viewer tabs go with it (both asked
    // for then).
    std::function<Navegadores&()> navegadores = &servicos_ui::navegadores;
    std::function<VisualizadoresDeArquivo&()> visualizadores = &servicos_ui::visualizadoresDeArquivo;
    // A screen open in the layout unmarks the open conversation's row.
    TelasNoLayout& telas = servicos_ui::telasNoLayout();
    // The theme's changes: the drawer is drawn again.
    tema::Avisos& avisos = servicos_ui::avisos();
    // The folders' automatic SSH connections: their marks and switches.
    ConexaoAutomatica& conexoes = servicos::conexaoAutomatica();
    // The rows' live statuses (running, waiting, done unread).
    StatusDasConversas& status = servicos::statusDasConversas();
    // The shared folders' clients, which the folder card measures through.
    PastasEmRede& pastasEmRede = servicos::pastasEmRede();
};

class ConversationDrawer : public QWidget {
    Q_OBJECT
public:
    // `fixo`: docked beside the rail (else an overlay drawer with the account menu at the
    // bottom); `comOcultar`: the header offers the hide button.
    explicit ConversationDrawer(bool fixo, bool comOcultar = false, ServicosDaGaveta servicos = {},
                                QWidget* pai = nullptr);
    // Clears the central state's list filter, which reloads the full list.
    ~ConversationDrawer() override;

    bool temAbas() const;
    QList<AbaDaGaveta> abasDaLista();
    int indiceDaAba();
    int tipoDaAbaAtual();
    void irParaAba(int indice);
    std::optional<FiltroDaLista> filtroDaAba();
    QList<conversation_drawer::LinhaDaGaveta> linhasParaMostrar();
    int quantosArquivados();
    // The last row "Carregar mais 50" is shown.
    bool comCarregarMais();
    // Every row's action, as the list's buttons run them.
    void tocarMaisDaPasta(const QString& grupo);
    void alternarMostrarArquivados();
    void alternarBusca();
    bool buscando() const { return _buscando; }
    QLineEdit* campoDeBusca() const { return _campoDeBusca; }
    ConversationDrawerState* fiacao() const { return _fiacao.get(); }
    // The account block of the sliding drawer; null in the docked one.
    MenuDaConta* menuDaConta() const { return _menuDaConta; }
    // Row widgets built now (the visible ones).
    int linhasConstruidas() const;
    // Row widgets made since the drawer was (a row whose content is unchanged is kept).
    int linhasFeitas() const;
    // The widget of row `indice` (the last one may be "Carregar mais"), scrolled into view.
    QWidget* linha(int indice);
    // Runs the organisation menu's choice ("direta", "abas", "mostrar-arquivados", "arquivadas").
    QCoro::Task<> escolherOrganizacao(QString valor);

protected:
    // The drawer paints its whole background itself (the list's colour, then its sheet's),
    // so a spinner turning in a row paints nothing above the drawer.
    void paintEvent(QPaintEvent* evento) override;
    bool event(QEvent* evento) override;

Q_SIGNALS:
    // A choice that should dismiss the drawer (overlay screens, a narrow layout's drawer).
    void escolheu();
    void ocultar();

private:
    void _montar();
    void _montarCabecalho();
    void _seguirConversa();
    void _montarLista();
    // The actions under the Local and Remoto tabs; none under Chats.
    void _montarAcoesDaAba(int tipo);
    QWidget* _construirLinha(int indice);
    int _alturaDaLinha(int indice) const;
    QWidget* _construirCabecalho(const models::CabecalhoDeGrupo& cabecalho);
    QWidget* _construirConversa(const Conversation& conversa);
    QWidget* _construirSala(const ConversaDaCaixa& sala);
    // A conversation's last activity in milliseconds: its update time, raised to its shared
    // room's activity and, while an answer is being generated in it, to now.
    qint64 _atividadeDe(const Conversation& conversa) const;
    DadosDaLinha _dadosDaConversa(const Conversation& conversa) const;
    // What row `indice` shows, when it is a conversation; empty for every other row.
    QString _chaveDaLinha(int indice) const;
    void _fechar();
    void _menuDeAgrupamento();
    void _menuDaConversa(QWidget* linha, QPoint global, const QString& id, const QString& titulo);
    void _menuDaPasta(QWidget* cabecalho, const QString& nome, int quantidade, QPoint global);
    bool _desteAparelho(const Projeto& projeto) const;

public:
    // The folder flows (the folder menu's actions), also reachable alone.
    conversation_drawer::SituacaoDaPasta situacaoDaPasta(const std::optional<Projeto>& projeto) const;
    QCoro::Task<> excluirPastaParaTeste(QString nome);
    QCoro::Task<> renomearPastaParaTeste(QString nome);
    QCoro::Task<> reconectarPastaParaTeste(Projeto projeto);
    QCoro::Task<> gerenciarArquivosParaTeste(Projeto projeto);
    void abrirPastaNoSistemaParaTeste(const Projeto& projeto);
    const QSet<QString>& reconectando() const { return pastasReconectando; }

private:
    // The drawer is on screen: flows stop without a word when it is not.
    bool _mostrada() const;
    void _avisar(const QString& texto);

    ServicosDaGaveta _servicos;
    bool _fixo;
    std::unique_ptr<ConversationDrawerState> _fiacao;
    // State of the list.
    int _revisaoDasLinhas = 0;
    // Counts the team inbox's changes: the shared rooms among the chats follow it.
    int _revisaoDaCaixa = 0;
    bool _mostrarArquivados = false;
    bool _arquivadosRecolhidos = false;
    bool _buscando = false;
    int _abaAtual = 0;
    QString _conversaSeguida;
    QString _estiloSeguido;
    QSet<QString> _projetosLocais;
    QSet<QString> _projetosRemotos;
    QHash<QString, int> _limitePorGrupo;
    QSet<QString> pastasReconectando;
    QHash<QString, StatusNaLista> _status;
    QHash<QString, status_na_lista::ResumoDaPasta> _resumos;
    QList<conversation_drawer::LinhaDaGaveta> _linhas;
    bool _carregarMais = false;
    QString _assinaturaDasLinhas;
    bool _filtroAgendado = false;

    // Widgets.
    RotuloLumora* _rotulo = nullptr;
    QLabel* _versao = nullptr;
    QToolButton* _busca = nullptr;
    QToolButton* _organizar = nullptr;
    QLineEdit* _campoDeBusca = nullptr;
    QLabel* _sincronia = nullptr;
    QWidget* _barraDeAbas = nullptr;
    // Under the Local and Remoto tabs: choose or add a project, or a connection.
    QWidget* _acoesDaAba = nullptr;
    int _tipoDasAcoes = -1;
    QVBoxLayout* _colunaDaLista = nullptr;
    ListaPreguicosa* _lista = nullptr;
    QLabel* _vazia = nullptr;
    MenuDaConta* _menuDaConta = nullptr;

    QCoro::Task<> _acaoDaPasta(QWidget* cabecalho, QString valor, QString nome,
                               std::optional<Projeto> projeto, int quantidade);

    // A refused credential: asks the password, keeps it in the vault and reconnects.
    QCoro::Task<> _corrigirCredencial(Projeto projeto, QString terminalId);
    QCoro::Task<> _reordenarPastas(QString arrastada, QString alvo);
};
