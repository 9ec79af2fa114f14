#pragma once

// The registry of runs sent to external executors: it survives restarts (the file
// "executores/execucoes.json" under Application Support), sends again a submission the
// executor never confirmed, and keeps every unfinished run in step with its executor (a
// pass every 10 s while the program runs). Also the rule of which remote actions a
// conversation can take.

#include "core/base/fila_serial.h"
#include "core/tarefas/executor_externo.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace relogio {
class Temporizador;
}

// One run in the registry. Keys in this order in JSON.
struct RegistroExecucaoExterna {
    QString localId; // the request's id
    QString executorId;
    PedidoExecucaoExterna request;
    QString remoteId; // empty until the executor confirms the submission
    EstadoExecucaoExterna state = EstadoExecucaoExterna::aguardando;
    qint64 createdAt = 0; // ms since the epoch
    qint64 updatedAt = 0;
    qint64 estimatedCostCents = 0;
    QList<Json> artifacts;
    QString error; // the last failure's text; written only when set
    qint64 queuePosition = 0; // not stored

    Json toJson() const;
    // Throws json::ErroDeFormato for a request that is not an object, a number field
    // holding something else, or "artifacts" that is not a list.
    static RegistroExecucaoExterna fromJson(const Json& objeto);
};

// The outcome of preparing a run: the estimate, when the executor gave one.
struct PreparacaoExecucaoExterna {
    std::optional<qint64> estimatedCostCents;
};

// What the registry reaches outside itself, answered by whoever makes it.
class AnfitriaoDasExecucoesExternas {
public:
    virtual ~AnfitriaoDasExecucoesExternas() = default;
    // The client of that executor, over the transport the program's start puts in place; none
    // before.
    virtual std::optional<ClienteExecutorExterno>
    clienteDe(const ConfiguracaoExecutorExterno& configuracao) = 0;
};

// The program's one is the root's; a test of the registry alone makes its own (the file is the
// same).
class ExecucoesExternas : public QObject {
    Q_OBJECT
public:
    explicit ExecucoesExternas(AnfitriaoDasExecucoesExternas& anfitriao);
    ~ExecucoesExternas() override;

    static constexpr int kMaximoDeRegistros = 200;
    static constexpr qint64 kIntervaloDaReconciliacaoMs = 10'000;

    // Loads the registry file; an unreadable file or another schema is copied aside and the
    // registry starts empty, a record that cannot be read is left out. Never fails.
    QCoro::Task<> carregar();
    // Newest first.
    QList<RegistroExecucaoExterna> registros() const;
    std::optional<RegistroExecucaoExterna> porId(const QString& localId) const;

    QCoro::Task<PreparacaoExecucaoExterna> preparar(ConfiguracaoExecutorExterno configuracao,
                                                    PedidoExecucaoExterna pedido);
    QCoro::Task<RegistroExecucaoExterna> submeter(ConfiguracaoExecutorExterno configuracao,
                                                  PedidoExecucaoExterna pedido);
    // Completes when the record holds the executor's current state.
    QCoro::Task<> atualizar(QString localId, ConfiguracaoExecutorExterno configuracao);
    // Completes when the run is marked cancelled.
    QCoro::Task<> cancelar(QString localId, ConfiguracaoExecutorExterno configuracao);
    // Looks at every unfinished run once; a pass already running makes this return at once.
    QCoro::Task<> reconciliar(const CatalogoExecutoresExternos& catalogo);

    // The pass every 10 s (and one right away), for the life of the process until parar.
    void iniciarReconciliacaoPeriodica(const CatalogoExecutoresExternos& catalogo);
    void pararReconciliacaoPeriodica();

    static QString arquivoParaTeste();
    ClienteExecutorExterno _cliente(const ConfiguracaoExecutorExterno& configuracao) const;


Q_SIGNALS:
    void mudou();

private:
    RegistroExecucaoExterna* _registro(const QString& localId);
    QCoro::Task<> _persistir();
    QCoro::Task<RegistroExecucaoExterna> _submeter(ConfiguracaoExecutorExterno configuracao,
                                                   PedidoExecucaoExterna pedido);

    QList<RegistroExecucaoExterna> _execucoes; // oldest first
    bool _reconciliando = false;
    // Submissions in flight by local id: a second one for the same run waits for the first
    // instead of sending the request again.
    QMap<QString, std::shared_ptr<class SinalDeFim>> _enviando;
    FilaSerial _gravacoes;
    std::unique_ptr<relogio::Temporizador> _pulso;
    AnfitriaoDasExecucoesExternas& _anfitriao;

    // The first 100 items, each rebuilt from its known keys.
    static QList<Json> _sanitizarArtefatos(const QList<Json>& itens);
};

// The remote actions possible for a conversation.
struct CapacidadesRemotas {
    bool acompanhar = false;
    bool controlar = false;
    bool executar = false;
    QString motivo; // empty when running is possible
};

namespace capacidades_remotas {

CapacidadesRemotas capacidadesRemotasPara(bool conversaDeCodigo, bool missaoEmExecutorOnline, bool projetoLocal,
                                          bool aparelhoPareadoOnline, bool temProjeto, bool sshConectado);

} // namespace capacidades_remotas
