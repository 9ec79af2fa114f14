#pragma once

// The MCP page (Habilidades in the account menu): the configured servers, each with its switch,
// rename and removal, a server of one's own added by hand (a command, or an HTTPS address),
// and the MCP store,
// whose offered items are added with one action — a managed npm package through the install
// dialog first, a remote server by its address, a local item that is not reviewed only once
// the person read its command and said yes.

#include "core/app_state/servicos.h"
#include "core/mcp/mcp.h"
#include "core/mcp/mcp_loja.h"
#include "ui/mcp/mcp_eventos_painel.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QWidget>
#include <functional>
#include <optional>

class LinhaDeEstado;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

// A server of the person's own, as the form hands it over: a command run here on its
// standard streams, or an HTTPS address (exactly one of the two).
struct PedidoDeServidorProprio {
    QString nome;
    QString comando;
    QString endereco;
    // Sent to the address only (never with a command).
    QString token;
    // The time limit of one tool call, as typed.
    QString minutos = QStringLiteral("5");
    // "Utilidade": may join a conversation midway; else "Sistema", fixed in it once used.
    bool utilidade = false;
    bool exclusivo = false;
    bool permiteProjetoLocal = false;
    bool permiteProjetoRemoto = false;
    // Editing a server or setting up a store item: the slug it keeps, whatever its name, and the
    // catalogue version it records.
    QString slug;
    QString versaoCatalogo;
};

// What the server form starts from: nothing (a new server), a configured server to edit, or a
// store item that must be set up before it can be used.
struct OrigemDoFormulario {
    QList<ServidorMcp> configurados;
    std::optional<ServidorMcp> servidor;
    std::optional<ItemDaLojaMcp> item;
    // The edited server's category is "utilidade".
    bool utilidade = false;
    // An account keeps the remote servers in sync (the form's closing note says so).
    bool comConta = false;
};

namespace mcp_page {
// Why the form's values cannot make a server (translated); none when they can. A command is
// one line; an address is https with a host. The name is optional (the command's program or
// the address's host stands in) but never one another configured server's slug already has
// (a request that keeps its slug is checked by that slug, its own server left out).
std::optional<QString> recusaDoServidorProprio(const PedidoDeServidorProprio& pedido,
                                               const QList<ServidorMcp>& configurados);
// The name the server is stored under: the typed one, else the command's program or the host.
QString nomeDoServidorProprio(const PedidoDeServidorProprio& pedido);
// The typed minutes, trimmed, as a whole number in 1..30; 5 when it is not one.
int minutosDaFerramenta(const QString& texto);
// The server a checked request makes: the command or the address with its token, the time limit,
// and both project permissions off for exclusive use.
ServidorMcp servidorDoPedido(const PedidoDeServidorProprio& pedido);
// The skills page's MCP filter over a server: "ativas" those on, "local" a command or a
// reference to another computer's process, "remoto" neither; any other key keeps all.
bool servidorPassaNoFiltro(const ServidorMcp& servidor, const QString& filtro);
// What the search reads of a server: its name, each tool's name and description, then each of
// its optional resources' "nome" and "descricao".
QString textoDeBuscaDoServidor(const ServidorMcp& servidor, const QList<FerramentaMcp>& ferramentas,
                               const QList<Json>& adicionais = {});
// The store's items still to offer, by category (code-unit order, the empty one first), each in
// catalogue order: never the house server, none a configured server already has by slug or
// name, "ativas" none, "local" those with a command, "remoto" those without, and those whose
// name or category holds the search.
QList<std::pair<QString, QList<ItemDaLojaMcp>>> gruposDaLoja(const QList<ItemDaLojaMcp>& itens,
                                                             const QList<ServidorMcp>& configurados,
                                                             const QString& filtro, const QString& busca);
// The store offers another version of the managed package this server runs. Without a stored
// version the command's path must hold the offered version as one whole piece.
bool temAtualizacao(const ServidorMcp& servidor, const ItemDaLojaMcp* item);
} // namespace mcp_page

// The server form: its name, its kind (a command on this computer or an address) and that
// command or address, checked before it closes; empty for a new server, filled from a server
// being edited or a store item being set up.
class FormularioServidorProprio : public QDialog {
    Q_OBJECT
public:
    explicit FormularioServidorProprio(QList<ServidorMcp> configurados, QWidget* pai = nullptr);
    explicit FormularioServidorProprio(OrigemDoFormulario origem, QWidget* pai = nullptr);
    QLineEdit* campoNome() const { return _nome; }
    QLineEdit* campoValor() const { return _valor; }
    QRadioButton* opcaoComando() const { return _comando; }
    QRadioButton* opcaoEndereco() const { return _endereco; }
    QLineEdit* campoToken() const { return _token; }
    QLineEdit* campoMinutos() const { return _minutos; }
    QPushButton* botaoContinuar() const { return _continuar; }
    QString erro() const;
    PedidoDeServidorProprio pedido() const;
    // Opens the form over `pai`; the request once it is valid, none when given up.
    static QCoro::Task<std::optional<PedidoDeServidorProprio>> pedir(QWidget* pai, OrigemDoFormulario origem);

private:
    void _aoMudarTipo();
    void _tentar();

    OrigemDoFormulario _origem;
    QLineEdit* _nome = nullptr;
    QLineEdit* _valor = nullptr;
    QLineEdit* _token = nullptr;
    QLabel* _rotuloDoToken = nullptr;
    QLineEdit* _minutos = nullptr;
    QRadioButton* _sistema = nullptr;
    QRadioButton* _utilidade = nullptr;
    QLabel* _explicacaoDaCategoria = nullptr;
    QAbstractButton* _exclusivo = nullptr;
    QAbstractButton* _permiteLocal = nullptr;
    QAbstractButton* _permiteRemoto = nullptr;
    QRadioButton* _comando = nullptr;
    QRadioButton* _endereco = nullptr;
    QLabel* _rotuloDoValor = nullptr;
    QLabel* _erro = nullptr;
    QPushButton* _continuar = nullptr;
    // The field shows the command or the address; the other waits here.
    QString _comandoGuardado, _enderecoGuardado;
    bool _mostrandoComando = false;
};

class McpPage : public QWidget {
    Q_OBJECT
public:
    struct Servicos {
        // The configured servers, in their order.
        std::function<QList<ServidorMcp>()> servidores;
        // The account service's base URL the store is fetched from.
        std::function<QString()> baseDaLoja;
        std::function<QCoro::Task<ResultadoLojaMcp>(QString)> buscarLoja;
        // Adds and connects a server; the error text, or none.
        std::function<QCoro::Task<std::optional<QString>>(ServidorMcp)> adicionar;
        // Runs the install dialog for a managed package; the command, or none.
        std::function<std::optional<QString>(QWidget*, const ItemDaLojaMcp&, const QString&)> instalar;
        // Shows a not-reviewed item's exact command and asks whether it may run here; none
        // refuses.
        std::function<bool(QWidget*, const ItemDaLojaMcp&, const QString&)> confirmarComando;
        // A server's tool names: servers with the event tools get the notifications card.
        std::function<QStringList(const ServidorMcp&)> ferramentasDe;
        std::optional<ServicosDeEventosMcp> eventos;
        CartaoEventosDoMcp::Abrir abrirEventos;
        // Opens the scheduled reports of every connection (none: the row is not offered).
        std::function<void(QWidget*)> abrirRelatorios;
        // A configured server's switch, new name and removal (its process and vault entry go).
        std::function<QCoro::Task<>(ServidorMcp, bool)> alternar;
        std::function<QCoro::Task<std::optional<ServidorMcp>>(ServidorMcp, QString)> renomear;
        std::function<QCoro::Task<>(ServidorMcp)> remover;
        // Asks for a server's new name, starting from the current one; none when given up.
        std::function<QCoro::Task<std::optional<QString>>(QWidget*, QString)> pedirNome;
        // The server form; none when given up. Without it the page offers none.
        std::function<QCoro::Task<std::optional<PedidoDeServidorProprio>>(QWidget*, OrigemDoFormulario)>
            pedirServidorProprio;
        // "Remover servidor?" with the server's name; true only for "Remover". None removes at once.
        std::function<bool(QWidget*, const ServidorMcp&)> confirmarRemocao;
        // The account's sync of the server list: whether there is an account to sync with, whether
        // a sync runs, its last failure and a sync now (read again at every redraw).
        std::function<bool()> temContaDeSincronia;
        std::function<bool()> sincronizandoMcps;
        std::function<QString()> erroDaSincroniaMcp;
        std::function<QCoro::Task<>()> sincronizarMcps;
        // A server's state, last error and listed tools (with their descriptions, for the search),
        // and every configured server, the house one included (the store hides what they are).
        std::function<EstadoMcp(const ServidorMcp&)> estadoDe;
        std::function<QString(const ServidorMcp&)> erroDe;
        std::function<QList<FerramentaMcp>(const ServidorMcp&)> ferramentasListadas;
        std::function<QList<ServidorMcp>()> todosOsServidores;
        // Connects a server again (a row in error).
        std::function<QCoro::Task<>(ServidorMcp)> reconectar;
        // Marks a slug's category ("utilidade" or "sistema").
        std::function<QCoro::Task<>(QString, QString)> definirCategoria;
        // A slug's category ("utilidade" or "sistema"), the catalogue's skills a server serves
        // and the opener of a skill's sheet, for the server's sheet.
        std::function<QString(const QString&)> categoriaDe;
        std::function<QList<Json>(const ServidorMcp&)> adicionaisDe;
        std::function<void(QWidget*, Json)> abrirHabilidade;
    };

    explicit McpPage(Servicos servicos, QWidget* pai = nullptr);
    // The program's own services (the registry, the store at the account's address, the
    // system dialogs); doSistema builds the page on them. The registry is `registro`, the
    // teams the events are read for `equipes`.
    static Servicos servicosDoSistema(Mcp& registro = servicos::mcp(),
                                      const EquipeEstado& equipes = servicos::equipeEstado());
    static McpPage* doSistema();
    // The same page on these services (the system's, completed by the caller).
    static McpPage* doSistema(Servicos servicos);
    // The system's `confirmarComando`: a warning with the command as plain text; true only for
    // "Adicionar e rodar".
    static bool confirmarComandoNaoRevisado(QWidget* pai, const ItemDaLojaMcp& item, const QString& comando);
    // The system's `confirmarRemocao`.
    static bool confirmarRemocaoDoServidor(QWidget* pai, const ServidorMcp& servidor);

    void carregarLoja();
    // Builds the server list again when a server, its switch or its event tools changed.
    void atualizarServidores();
    void adicionarDaLoja(const ItemDaLojaMcp& item);
    // "Adicionar servidor": the form, then, for a command, the command shown whole and
    // confirmed before it first runs; stored and connected as the store's servers are.
    void adicionarServidorProprio();
    // Adds a request the form made (checked again here); `item`: the store item it set up,
    // whose connection is waited for; `editado`: the server it replaces.
    void adicionarPedido(const PedidoDeServidorProprio& pedido, const std::optional<ItemDaLojaMcp>& item = {},
                         const std::optional<ServidorMcp>& editado = {});
    // The form on a configured server, or on a store item that needs setting up.
    void editarServidor(const ServidorMcp& servidor);
    void configurarItem(const ItemDaLojaMcp& item);
    // "Sincronizar agora".
    void sincronizarAgora();
    // The controls of a configured server's row.
    void alternarServidor(const ServidorMcp& servidor, bool ligado);
    void renomearServidor(const ServidorMcp& servidor);
    // The server's sheet, over the page; "Renomear" there asks for the new name.
    void abrirFicha(const ServidorMcp& servidor);
    // "Remover servidor?" first, then the registry removes it.
    void removerServidor(const ServidorMcp& servidor);
    // The skills page's search and MCP filter, over the servers and the store.
    void definirBuscaEFiltro(const QString& busca, const QString& filtro);
    QString textoDoEstado() const { return _ultimoEstado; }
    bool carregando() const { return _carregando; }

private:
    void _abrirFormulario(OrigemDoFormulario origem);
    void _atualizarCabeca(qsizetype listados);
    void _mostrarEstadoDaLoja();
    void _montarServidores();
    void _montarLoja(const ResultadoLojaMcp& r);
    // The store's items that are still to offer (the servers' rows follow).
    void _montarItensDaLoja();
    // The rows and, once the store answered, its items.
    void _montarTudo();
    void _mostrar(const QString& texto, bool erro);
    // `categoria`: "utilidade" or "sistema", set once it connected; "" leaves it.
    // `daLoja`: a store item, whose outcome is told at the top of the window.
    void _adicionarEConectar(ServidorMcp s, QString categoria = {}, bool daLoja = false);

    Servicos _s;
    QLabel* _contagem = nullptr;
    QLabel* _nuvem = nullptr;
    QAbstractButton* _sincronizar = nullptr;
    QWidget* _progresso = nullptr;
    QWidget* _erroDaLoja = nullptr;
    QLabel* _textoDoErroDaLoja = nullptr;
    QWidget* _tituloDaLoja = nullptr;
    QVBoxLayout* _servidores = nullptr;
    QVBoxLayout* _loja = nullptr;
    LinhaDeEstado* _estado = nullptr;
    QString _ultimoEstado;
    QString _assinaturaDosServidores;
    EntradaRelatoriosProgramados* _entradaRelatorios = nullptr;
    QString _busca;
    QString _filtro = QStringLiteral("todos");
    std::optional<ResultadoLojaMcp> _ultimaLoja;
    bool _carregando = false;
};
