#pragma once

// External executors: machines outside this computer (a build or test runner, the house
// cloud) that run a command on a repository revision on request. This file holds the
// records of the "lumora.executor.v1" protocol, its client and HTTP transport, and the
// catalogue of configured executors, kept in "executores/catalogo.json" under Application
// Support. The registry of runs sent to them is execucoes_externas.h.

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

// One configured executor.
struct ConfiguracaoExecutorExterno {
    QString id;
    QString name;
    QUrl endpoint;
    // Name of the credential in the vault; empty for none.
    QString vaultReference;
    bool networkAllowed = false;

    // Texts trimmed, a missing value empty, the endpoint parsed as a URL; validated.
    // Throws json::ErroDeFormato.
    static ConfiguracaoExecutorExterno fromJson(const Json& objeto);
    // "id", "name", "endpoint", "vaultReference" (only when set), "networkAllowed".
    Json toJson() const;
    // Throws json::ErroDeFormato with the reason shown to the person.
    void validar() const;
};

// A request to run a command on an executor. Keys in this order in JSON.
struct PedidoExecucaoExterna {
    QString id;
    QString conversationId;
    QString repository;
    QString revision;
    QString platform;
    QString command;
    int timeoutMinutes = 45;
    int budgetCents = 0;
    bool networkAllowed = false;

    // The time limit is written held to 1..1,440 and a negative budget as 0.
    Json toJson() const;
    // Texts in text form (missing: empty), the time limit 45 and the budget 0 when absent;
    // a number field holding something else throws json::ErroDeFormato.
    static PedidoExecucaoExterna fromJson(const Json& objeto);
    // Throws json::ErroDeFormato "Pedido de execução externa inválido.".
    void validar() const;
};

enum class EstadoExecucaoExterna { aguardando, rodando, pausada, concluida, falhou, cancelada };

namespace executor_externo {
QString nomeDoEstado(EstadoExecucaoExterna estado);
// A name outside the six reads as `falhou`.
EstadoExecucaoExterna estadoPeloNome(const QString& nome);
// concluida, falhou and cancelada.
bool estadoFinal(EstadoExecucaoExterna estado);
} // namespace executor_externo

// A run as the executor reports it.
struct ExecucaoExterna {
    QString id; // the executor's run id
    EstadoExecucaoExterna state = EstadoExecucaoExterna::falhou;
    qint64 estimatedCostCents = 0;
    qint64 queuePosition = 0;

    // A number field holding something else throws json::ErroDeFormato.
    static ExecucaoExterna fromJson(const Json& objeto);
};

// What an executor offers.
struct CapacidadesExecutorExterno {
    QStringList platforms;
    qint64 concurrencyLimit = 0;
    bool costEstimate = false;
    QString executorVersion;
    QString system;
    QString architecture;
    qint64 freeDiskBytes = 0;

    static CapacidadesExecutorExterno fromJson(const Json& objeto);
};

// The outcome of a connection test.
struct DiagnosticoExecutorExterno {
    qint64 latenciaMs = 0;
    std::optional<CapacidadesExecutorExterno> capacidades;
    QString erro; // empty on success
};

// One protocol call: endpoint, method name, body (without "method") and the credential's
// vault reference; gives the answer object.
using TransporteExecutorExterno =
    std::function<QCoro::Task<Json>(QUrl endpoint, QString metodo, Json corpo, QString referenciaCofre)>;

namespace executor_externo {

inline constexpr char kProtocolo[] = "lumora.executor.v1";
// The whole exchange of one call, and the largest answer read.
inline constexpr qint64 kPrazoDaChamadaMs = 30'000;
inline constexpr qint64 kLimiteDaResposta = 1'048'576;

// Reads a secret by its vault reference (the vault's "apikey_" + reference).
using LeitorDeSegredo = std::function<QCoro::Task<std::optional<QString>>(QString referencia)>;

// The HTTPS transport: one new HTTP client per call, closed when the call ends; the
// credential, when the configuration names one, as a bearer token; at most 1 MiB of
// answer; a status outside 2xx and an answer that is not a JSON object fail.
TransporteExecutorExterno transporteHttpExecutorExterno(LeitorDeSegredo lerSegredo);

// The text a person reads for a failure raised by these calls.
QString textoDaFalha(std::exception_ptr falha);

} // namespace executor_externo

// The client of one executor. It holds no state between calls.
class ClienteExecutorExterno {
public:
    // Validates the configuration (json::ErroDeFormato).
    ClienteExecutorExterno(ConfiguracaoExecutorExterno configuracao, TransporteExecutorExterno transporte);

    const ConfiguracaoExecutorExterno& configuracao() const { return _configuracao; }

    QCoro::Task<CapacidadesExecutorExterno> capacidades() const;
    // Never fails: a failed capabilities call gives its text and no capabilities.
    QCoro::Task<DiagnosticoExecutorExterno> diagnosticar() const;
    // The estimate in cents, or none when the executor gave none.
    QCoro::Task<std::optional<qint64>> estimar(PedidoExecucaoExterna pedido) const;
    QCoro::Task<ExecucaoExterna> submeter(PedidoExecucaoExterna pedido) const;
    QCoro::Task<ExecucaoExterna> estado(QString idDaExecucao) const;
    // The artefact objects as received (items that are not objects dropped).
    QCoro::Task<QList<Json>> artefatos(QString idDaExecucao) const;
    QCoro::Task<> cancelar(QString idDaExecucao) const;

private:
    void _conferirRede(const PedidoExecucaoExterna& pedido) const;
    ConfiguracaoExecutorExterno _configuracao;
    TransporteExecutorExterno _transporte;

    // The result object of one call, within 30 s.
    QCoro::Task<Json> _chamar(QString metodo, Json parametros) const;
};

// The program's one is the root's; a test of the catalogue alone makes its own (the file is
// the same).
class CatalogoExecutoresExternos : public QObject {
    Q_OBJECT
public:
    CatalogoExecutoresExternos() = default;

    // The house cloud executor's id, which is also its vault reference.
    static inline const QString kIdNuvemDaCasa = QStringLiteral("talvex-nuvem");

    // Reads the catalogue file; an unreadable or incompatible file is set aside and the
    // catalogue starts empty. Never fails.
    QCoro::Task<> carregar();
    // In insertion order.
    QList<ConfiguracaoExecutorExterno> itens() const { return _configuracoes; }
    std::optional<ConfiguracaoExecutorExterno> porId(const QString& id) const;
    // Validates, adds or replaces by id, writes the file.
    QCoro::Task<> salvar(ConfiguracaoExecutorExterno configuracao);
    // Writes only when something was removed.
    QCoro::Task<> remover(QString id);
    // Saves the house cloud executor for that endpoint and returns it.
    QCoro::Task<ConfiguracaoExecutorExterno> registrarNuvemDaCasa(QString endpoint);

    static QString arquivoParaTeste();
    // Writes the whole table to the file, atomically (the folder is made when missing).
    QCoro::Task<> persistirParaTeste();

Q_SIGNALS:
    void mudou();

private:
    // Writes the table; on failure puts `anteriores` back and passes the failure on.
    QCoro::Task<> _persistirOuDesfazer(QList<ConfiguracaoExecutorExterno> anteriores);
    QList<ConfiguracaoExecutorExterno> _configuracoes;
};
