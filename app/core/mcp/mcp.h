#pragma once

// The configured MCP tool servers: their records, slugs and JSON forms, the stored list
// ("mcp_servidores", tokens only in the vault, a readable snapshot in the home folder), one
// lasting channel per connected server with its cached tools (re-read every 600 s and on the
// server's notice), the account sync queue ("mcp_fila_sync") and the replacement of the
// account's servers, and the model's side: tool descriptions, calls, resources and prompts.

#include "core/base/json.h"
#include "core/mcp/resultado_mcp.h"
#include "core/portas/transport_tipos.h"
#include "core/registros/objetos_do_processo.h"
#include "core/registros/zona.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ServidorMcp {
public:
    QString nome;
    QString slugGravado; // the stored slug; may be empty
    // As typed, credentials included ("https://ana:…@host", "?token=…"): they stay in memory
    // and in the vault, never in preferences or the account (see toJson).
    QString url;
    QString token; // in memory only: never written to preferences or sent to the account
    bool tokenNoCofre = false;
    // The stored address lost credentials that the vault keeps ("url_no_cofre").
    bool urlNoCofre = false;
    QString comando;
    QString versaoCatalogo;
    bool referenciaLocal = false; // "referencia_local": a reference to a server of another device
    QString aparelhoOrigem;
    bool ligado = true;
    bool exclusivo = false;
    bool permiteProjetoLocal = true;
    bool permiteProjetoRemoto = true;
    int timeoutFerramentaSegundos = 300;
    QString tipoExecucao; // "processo_local" for a server run as a local process

    // The stored slug, else the name lower-cased with every run outside a-z/0-9 turned
    // into "_" and the "_" at both ends removed.
    QString slug() const;
    // Runs here as a process (a command line): the channel is the process's standard streams.
    bool local() const { return !comando.isEmpty(); }
    // A process here or a reference to one of another device: never leaves the device as such.
    bool processoLocal() const;
    // A token exists for it, in memory or in some device's vault.
    bool temToken() const { return !token.isEmpty() || tokenNoCofre; }

    ServidorMcp comToken(const QString& novo) const;
    ServidorMcp comNome(const QString& novo) const;

    // Never the token ("token_no_cofre" says one exists), nor the address's credentials
    // ("url_no_cofre" says it had some).
    Json toJson() const;
    // Texts by their text form; "ligado" on unless exactly false, the other switches on only
    // when exactly true; "timeout_ferramenta_segundos" 300 unless an integer text.
    static ServidorMcp fromJson(const Json& objeto);
    // A local process travels only as a reference (no command, no address); `idAparelho`
    // names its origin when it has none.
    Json paraSincronia(const QString& idAparelho) const;
};

namespace mcp_fila {
// The id of a new queued operation: the time in microseconds, above every id queued.
qint64 novoId(const std::vector<Json>& fila);
} // namespace mcp_fila

struct FerramentaSpec;
class CanalMcp;
namespace relogio {
class Temporizador;
}

// One tool a server listed.
struct FerramentaMcp {
    QString slugDoServidor;
    QString nome;
    QString descricao;
    EsquemaCompartilhado inputSchema;
    // "destructiveHint" or "x-lumora-confirmation": confirmed before every call.
    bool pedeConfirmacao = false;
    std::optional<QString> titulo;

    // The trimmed title, else the readable form of the name.
    QString tituloAmigavel() const;
    // "mcp__" + server + "__" + tool.
    QString nomeCompleto() const;
};

// A server's state, in this order.
enum class EstadoMcp { desligado, incompativel, conectando, pronto, erro };

class EstadosMcp;

// What the MCP registry uses of the rest of the program: the settings store (the list, the
// categories, the vault's tokens and addresses, the account queue), the permission doors
// every call passes, the servers a conversation may use and the account's sync. The root
// answers it with its process objects as they are at each call (a test that replaces one is
// seen at once).
class AnfitriaoDoMcp : public virtual StoreDoProcesso, public virtual PermissoesDoProcesso {
public:
    // The slugs a conversation may use; none when it cannot be found or nothing answers yet
    // (a tool call then goes unchecked, a resource or prompt tool is refused).
    virtual QCoro::Task<std::optional<QSet<QString>>> escopoDaConversa(QString conversaId) = 0;
    // A change was queued for the account: a sync of the servers may start.
    virtual void mcpsEnfileirados() = 0;
};

class Mcp : public QObject {
    Q_OBJECT
public:
    // The program's registry is the root's (`AppState::mcp()`, on the root's host, with the
    // states made with it) and is handed down; tests make their own with a host of their own.
    Mcp(AnfitriaoDoMcp& anfitriao, EstadosMcp& estados);
    ~Mcp() override;

    // The host the registry was made on.
    AnfitriaoDoMcp& anfitriao() const { return _anfitriao; }
    // The servers' stored states and the change signal this registry reports to.
    EstadosMcp& estados() const { return _estados; }

    // The tools this service runs: "mcp__" + server + "__" + tool, and the four generic ones.
    static bool minha(const QString& nome);
    // The server-side name of a model's tool name; generic names unchanged.
    static QString nomeCurto(const QString& nome);
    static bool generica(const QString& nome);
    // Runs one MCP tool (or a generic resource or prompt tool) for the conversation after its
    // permission; failures (a refusal included) are thrown as ready sentences for the model.
    QCoro::Task<ResultadoMcp> executar(Zona zona, QString nome, Json argumentos, QString conversaId);

    static inline const QString kSlugDaCasa = QStringLiteral("lumora_casa");
    static constexpr char16_t kSemCredencial[] =
        u"Credencial MCP indisponível no cofre seguro deste aparelho.";

    const QList<ServidorMcp>& servidores() const { return _servidores; }
    // Every configured server except the house one, in their order.
    QList<ServidorMcp> externos() const;
    std::optional<ServidorMcp> porSlug(const QString& slug) const;
    // Puts a record in place (or at the end) without storing or queueing it (tests, plugins).
    void registrar(ServidorMcp servidor);

    // Rebuilds the list from "mcp_servidores" with the tokens the store holds (boot).
    void carregar();
    // Connects every switched-on server that is not a reference, arms the 600 s re-read.
    void acordar();
    // Adds the server, or replaces the one with its slug; its token goes to the vault. With
    // `aguardarConexao` the server must connect, else nothing of it stays (an earlier record
    // comes back). Answers a refusal or failure text, or none.
    QCoro::Task<std::optional<QString>> adicionar(ServidorMcp servidor) { return adicionar(std::move(servidor), false); }
    QCoro::Task<std::optional<QString>> adicionar(ServidorMcp servidor, bool aguardarConexao);
    // Forgets the server with that slug and its token; a vault failure is thrown afterwards.
    QCoro::Task<> remover(ServidorMcp servidor);
    // Switches the server with that slug on or off; nothing for a reference.
    QCoro::Task<> alternar(ServidorMcp servidor, bool ligado);
    // Renames, keeping the slug; the new record, or none.
    QCoro::Task<std::optional<ServidorMcp>> renomear(ServidorMcp servidor, QString nome);
    // (Re)connects a switched-on server and lists its tools; failures become its state.
    QCoro::Task<> conectar(ServidorMcp servidor);
    // Closes every channel (shutdown).
    QCoro::Task<> fecharTodos();

    // Puts the account's list in place of the account servers: the device's own local
    // processes stay (an incoming reference to one renames it), the house server stays
    // only with `manterCasa`; incoming tokens go to the vault and dropped servers' tokens
    // leave it; switched-on servers without a command are connected.
    QCoro::Task<> substituirRemotosDaConta(QList<ServidorMcp> daConta, bool manterCasa);

    // Tools as a listing gave them, the server then ready as after its connection (tests and
    // callers that listed them elsewhere).
    void definirFerramentas(const QString& slug, Json ferramentas);
    // For the ready servers of the set: one tool description per tool, then the resource and
    // the prompt tools when some of them announce those. From the cache only.
    QList<FerramentaSpec> especsPara(const QSet<QString>& slugs) const;
    // Re-reads the tools of every open channel listed 600 s ago or more; does not wait.
    void relerFerramentasSeVelhas();
    // The cached tools of a server; empty until listed.
    QList<FerramentaMcp> ferramentasDe(const ServidorMcp& servidor) const;
    QStringList nomesDasFerramentasDe(const ServidorMcp& servidor) const;
    EstadoMcp estadoDe(const ServidorMcp& servidor) const;
    QString erroDe(const ServidorMcp& servidor) const { return _falhas.value(servidor.slug()); }
    // Why a server could not connect, or "".
    QString falhaDe(const QString& slug) const { return _falhas.value(slug); }
    // The open channel of a server, or none.
    std::shared_ptr<CanalMcp> canalDe(const QString& slug) const { return _canais.value(slug); }
    // The server's open channel announces the capability ("resources", "prompts").
    bool anuncia(const ServidorMcp& servidor, const char* capacidade) const;
    // The description marked with the server's name.
    static QString descricaoComServidor(const ServidorMcp& servidor, const QString& descricao);

    // "utilidade" when the person marked the slug so, else "sistema".
    QString categoriaDe(const QString& slug) const;
    bool ehSistema(const QString& slug) const { return categoriaDe(slug) == u"sistema"; }
    QCoro::Task<> definirCategoria(QString slug, QString categoria);

    // Lets go of everything that still runs, at once: every channel is dropped (a server's
    // process ends without being waited for), the re-read stops, and a connection still under
    // way finds itself displaced and closes its own channel. What the registry a test's remake
    // lets go of does, so no server of a case runs on into the next.
    void pararTudo();

    // A tool list's signature: names, descriptions and input schemas in order (titles and
    // confirmation flags left out); a re-read with an unchanged signature repaints nothing.
    static QString assinaturaParaTeste(const QList<FerramentaMcp>& lista);
    // Whether the two lists' signatures are equal, found without building them.
    static bool mesmaAssinaturaParaTeste(const QList<FerramentaMcp>& a, const QList<FerramentaMcp>& b);

Q_SIGNALS:
    // A connection attempt of a server began.
    void conexaoPedida(const QString& slug);

private:
    AnfitriaoDoMcp& _anfitriao;
    EstadosMcp& _estados;
    QCoro::Task<> _gravar();
    void _desconectar(const QString& slug);
    void _esquecerConexao(const QString& slug);
    QCoro::Task<QList<FerramentaMcp>> _listarFerramentas(ServidorMcp servidor, std::shared_ptr<CanalMcp> canal);
    QCoro::Task<> _atualizarFerramentas(QString slug, std::shared_ptr<CanalMcp> canal);
    // Puts a server's listed tools in place; its built tool descriptions go with them unless
    // `mesmaAssinatura` says the list reads as before.
    void _guardarFerramentas(const QString& slug, QList<FerramentaMcp> lista, bool mesmaAssinatura = false);
    // One server's tool descriptions, built from its cached tools on first use and kept until
    // its tool list or its name changes.
    struct EspecsDoServidor {
        QString nomeDoServidor;
        QList<FerramentaSpec> especs; // the first of each name
    };
    QList<FerramentaSpec> _especsDe(const ServidorMcp& servidor, const QString& slug,
                                    const QList<FerramentaMcp>& lista) const;
    EstadoMcp _estadoDe(const ServidorMcp& servidor, const QString& slug) const;
    bool _anuncia(const QString& slug, const char* capacidade) const;
    void _aoAvisar(const QString& slug, const CanalMcp* canal, const QString& metodo);
    QCoro::Task<std::shared_ptr<CanalMcp>> _canalDe(ServidorMcp servidor);
    QCoro::Task<ResultadoMcp> _executarGenerica(Zona zona, QString nome, Json argumentos, QString conversaId);
    QCoro::Task<QList<Json>> _paginar(std::shared_ptr<CanalMcp> canal, QString metodo, QString lista);
    QCoro::Task<QString> _listarRecursos(ServidorMcp servidor, std::shared_ptr<CanalMcp> canal);
    QCoro::Task<QString> _listarPrompts(ServidorMcp servidor, std::shared_ptr<CanalMcp> canal);
    static ResultadoMcp _mensagensDoPrompt(const Json& resposta);
    static QList<FerramentaSpec> _especsDeRecursos(const QStringList& slugs);
    static QList<FerramentaSpec> _especsDePrompts(const QStringList& slugs);
    static Json _campoServidor(const QStringList& slugs);

    QList<ServidorMcp> _servidores;
    QHash<QString, QString> _falhas;
    QHash<QString, QList<FerramentaMcp>> _ferramentas;
    mutable QHash<QString, EspecsDoServidor> _especs;
    // The last answer of especsPara and what it was built from: the same servers' kept lists
    // (held here, so their buffers stay theirs) and the same resource and prompt servers
    // give it again without a copy.
    struct UltimaOferta {
        QList<QList<FerramentaSpec>> porServidor;
        QStringList comRecursos;
        QStringList comPrompts;
        QList<FerramentaSpec> especs;
    };
    mutable std::optional<UltimaOferta> _ultimaOferta;
    QHash<QString, qint64> _listadasEmUs;
    QHash<QString, std::shared_ptr<CanalMcp>> _canais;
    std::unique_ptr<relogio::Temporizador> _releitura;
    // Channels whose closing still runs after they left `_canais` (`fecharTodos` waits for them).
    int _fechamentos = 0;

    // Queues a change for the account ("salvar" or "apagar"), one per slug, the newest
    // winning, and asks for a sync. The house server is never queued.
    QCoro::Task<> _enfileirarConta(QString operacao, ServidorMcp servidor);
};

// Why a server cannot serve a conversation, in the order they are checked.
enum class BloqueioMcp { aparelhoIncompativel, projetoLocal, projetoRemoto };
// Why a conversation's pinned servers refuse a change.
enum class RecusaTravaMcp { fixoNaConversa, outroSistemaFixo };

namespace mcp {

// `contexto`: 0 chat, 1 local project, 2 remote project.
std::optional<BloqueioMcp> bloqueioDoMcp(const ServidorMcp& servidor, int contexto);
// An exclusive server switched on becomes the whole selection; a plain one first drops
// the exclusive ones; switching off removes the slug.
QSet<QString> proximaSelecaoMcp(const QSet<QString>& atual,
                                const std::function<bool(const QString&)>& exclusivo, bool ligar,
                                const QString& slug);
std::optional<RecusaTravaMcp> recusaDaTravaMcp(const QSet<QString>& cravados,
                                               const std::function<bool(const QString&)>& ehSistema,
                                               bool ligar, const QSet<QString>& novaSelecao,
                                               const QString& slug);

// The readable form of a tool name: "getUserInfo" gives "Get user info".
QString nomeLegivelDeFerramentaMcp(const QString& nome);
// The failure text says the server does not know the tool.
bool _ferramentaSumiu(const QString& texto);

// One server named in a turn's MCP paragraph.
struct EntradaMcpDaConversa {
    bool fixo = false;
    QString nome;
    QString slug;
};
// The MCP paragraph of a turn's system text; "" for no servers.
QString instrucaoDosMcpsDaConversa(const QList<EntradaMcpDaConversa>& entradas);

} // namespace mcp
