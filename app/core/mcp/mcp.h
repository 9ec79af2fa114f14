#pragma once

// The configured MCP tool servers. So far what a conversation's choice, the house server
// and the account mirror read and change: the servers' fields, slugs and JSON forms,
// adding (token into the vault), removing, switching on and off, the account sync queue
// ("mcp_fila_sync") and the replacement of the account's servers, and the tools a
// connection read; the client and the stored list are still missing, so connecting only
// announces the request.

#include "core/base/json.h"
#include "core/permissoes/zona.h"
#include "llm/transport_tipos.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class ServidorMcp {
public:
    QString nome;
    QString slugGravado; // the stored slug; may be empty
    QString url;
    QString token;
    bool tokenNoCofre = false;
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
    // Run as a process on this device (a command line): never leaves the device as such.
    bool processoLocal() const;

    // The account entry; never the token ("token_no_cofre" says one exists).
    Json toJson() const;
    // "ligado" on unless false; "timeout_ferramenta_segundos" 300 unless a number.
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

// What one MCP tool call gave back: its text and its images (base64 and MIME type).
struct ResultadoMcp {
    QString texto;
    QList<ImagemB64> imagens;
};

class Mcp : public QObject {
    Q_OBJECT
public:
    static Mcp& instance();

    // The tools this service runs: "mcp__" + server + "__" + tool, and the four generic ones.
    static bool minha(const QString& nome);
    // The server-side name of a model's tool name; generic names unchanged.
    static QString nomeCurto(const QString& nome);
    // Runs one MCP tool for the conversation after its permission; failures (a refusal
    // included) are thrown. So far only servers run as local processes are reached, one
    // process per call.
    QCoro::Task<ResultadoMcp> executar(Zona zona, QString nome, Json argumentos, QString conversaId);
    // Whether a server is switched on in a conversation (the central state installs it);
    // unset means every switched-on server may serve.
    std::function<bool(const QString& conversaId, const QString& slug)> ligadoNaConversa;

    static inline const QString kSlugDaCasa = QStringLiteral("lumora_casa");

    const QList<ServidorMcp>& servidores() const { return _servidores; }
    // Every configured server except the house one, in their order.
    QList<ServidorMcp> externos() const;
    void registrar(ServidorMcp servidor);

    // Adds the server, or replaces the one with its slug; its token goes to the vault.
    // Answers an error text, or none.
    QCoro::Task<std::optional<QString>> adicionar(ServidorMcp servidor);
    // Forgets the server with that slug and its token.
    QCoro::Task<> remover(ServidorMcp servidor);
    // Switches the server with that slug on or off; on asks for its connection.
    QCoro::Task<> alternar(ServidorMcp servidor, bool ligado);
    // (Re)connects a switched-on server and reads its tools again.
    QCoro::Task<> conectar(ServidorMcp servidor);

    // Queues a change for the account ("salvar" or "apagar"), one per slug, the newest
    // winning, and asks for a sync. The house server is never queued.
    QCoro::Task<> _enfileirarConta(QString operacao, ServidorMcp servidor);
    // Puts the account's list in place of the account servers: the device's own local
    // processes stay (an incoming reference to one renames it), the house server stays
    // only with `manterCasa`; incoming tokens go to the vault and dropped servers' tokens
    // leave it; switched-on servers without a command are connected.
    QCoro::Task<> substituirRemotosDaConta(QList<ServidorMcp> daConta, bool manterCasa);
    // The tools a connection read from a server (each {"name", "description",
    // "inputSchema"}), kept with the time they were read.
    void definirFerramentas(const QString& slug, Json ferramentas);
    // For the switched-on servers of the set that have a tool list: one tool description per
    // tool, named "mcp__" + server + "__" + tool; the description names the server unless
    // it is the house server.
    QList<FerramentaSpec> especsPara(const QSet<QString>& slugs) const;
    // Asks for a fresh tool list of every switched-on server whose list is missing or
    // older than 10 minutes; does not wait.
    void relerFerramentasSeVelhas();
    // The names of the tools a server offered when they were last read; empty until then.
    QStringList ferramentasDe(const ServidorMcp& servidor) const;
    // Why a server could not connect, or "".
    QString falhaDe(const QString& slug) const { return _falhas.value(slug); }
    static constexpr char16_t kSemCredencial[] =
        u"Credencial MCP indisponível no cofre seguro deste aparelho.";

    // Called after every queued change (the central state object installs its sync).
    std::function<void()> aoPedirSincronia;

    // "utilidade" when the person marked the slug so, else "sistema".
    static QString categoriaDe(const QString& slug);
    static bool ehSistema(const QString& slug) { return categoriaDe(slug) == u"sistema"; }

    // Test-only.
    void reiniciarParaTeste() {
        _servidores.clear();
        _falhas.clear();
        _ferramentas.clear();
        aoPedirSincronia = nullptr;
        ligadoNaConversa = nullptr;
    }

Q_SIGNALS:
    // A switched-on server should be (re)connected and its tools read again.
    void conexaoPedida(const QString& slug);

private:
    Mcp() = default;
    QList<ServidorMcp> _servidores;
    QHash<QString, QString> _falhas;
    struct FerramentasLidas {
        Json lista = Json::array();
        qint64 lidasEm = 0;
    };
    QHash<QString, FerramentasLidas> _ferramentas;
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

// One server named in a turn's MCP paragraph.
struct EntradaMcpDaConversa {
    bool fixo = false;
    QString nome;
    QString slug;
};
// The MCP paragraph of a turn's system text; "" for no servers.
QString instrucaoDosMcpsDaConversa(const QList<EntradaMcpDaConversa>& entradas);

} // namespace mcp
