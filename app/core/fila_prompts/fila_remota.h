#pragma once

// This device's client of one conversation's shared prompt queue: the queue lives on the
// account server, several devices of the account feed it and one executor device runs it.
// The client keeps the last accepted snapshot, an outbox of additions the server has not
// accepted yet, the leases held as executor and the finishes still to report, persists all
// of it after every change, runs every network step of its queue one after the other and
// rebases operations after revision conflicts.

#include "core/base/fila_serial.h"
#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// A refused queue step: "queue_changed", "account_changed", "invalid_lease", "queue_full",
// "unsupported_requirements", "offline", "not_saved" (this device could not store the queue's
// state).
class ConflitoNaFila : public std::runtime_error {
public:
    explicit ConflitoNaFila(const QString& codigo)
        : std::runtime_error("ConflitoNaFila: " + codigo.toStdString()), codigo(codigo) {}
    QString codigo;
};

class FilaRemota : public std::enable_shared_from_this<FilaRemota> {
public:
    // Sends one request of this queue: none reads the snapshot, an operation posts it and
    // answers the operation reply.
    using Pedido = std::function<QCoro::Task<Json>(std::optional<Json> operacao)>;
    // Stores the persisted form.
    using Persistencia = std::function<QCoro::Task<>(Json forma)>;

    explicit FilaRemota(QString aparelhoId = {}, Pedido pedir = {}, Persistencia persistir = {});
    virtual ~FilaRemota() = default;

    QString aparelhoId;
    // The last accepted snapshot.
    Json retrato = Json::object();
    // Operations the server has not accepted yet.
    QList<Json> caixaDeSaida;
    // Leases held here as executor, by item id; never persisted.
    QHash<QString, QString> leases;
    // The last synchronisation succeeded.
    bool pronta = false;
    // The queue state was cleared: no later step writes anything.
    bool descartada = false;
    // Run after the state changed.
    std::function<void()> aoMudar;
    // The conversation (its id on the server) this queue belongs to; when set, a snapshot
    // naming another one is refused.
    QString conversaDaFila;

    // {"snapshot", "outbox", "finishes", "local_attachments"}.
    Json persistivel() const;
    // Replaces the state with a saved one; json::ErroDeFormato for a malformed form.
    void restaurar(const Json& forma);
    // Clears the queue state: nothing is written or sent any more.
    void descartar();

    // "revision" of the snapshot, 0 when absent.
    qint64 revisao() const;
    // "limit" of the snapshot held to 0..15; 15 when absent.
    int limite() const;
    bool executor() const;
    bool pausada() const;
    // The snapshot's items, then additions still on their way ("pending_sync").
    QList<Json> itens() const;
    // Item id -> version of every snapshot item that holds its payload.
    QHash<QString, qint64> versoesConhecidas() const;
    bool temFinalizacoesPendentes() const { return !_finalizacoes.isEmpty(); }
    bool finalizando(const QString& itemId) const;
    // None when absent; json::ErroDeFormato "unsupported_requirements" unless a list of at
    // most one "plan_readonly_v1".
    static QStringList requisitosDoItem(const Json& item);
    // Every requirement is "plan_readonly_v1" and the executor declared it.
    bool suportaRequisitos(const QStringList& requisitos) const;

    // Reads the queue, sends pending finishes and works through the outbox.
    QCoro::Task<> sincronizar();
    // Puts an addition in the outbox and tries to send it; ConflitoNaFila "queue_full" when
    // the waiting items already fill the queue.
    QCoro::Task<> adicionar(QString itemId, Json payload, QStringList requisitos);
    // One operation on the current (or the given) revision; a conflict fails "queue_changed".
    QCoro::Task<Json> operar(QString acao, Json corpo, std::optional<qint64> revisaoEsperada = std::nullopt);
    // Claims a waiting item for this executor; true when the server granted a lease.
    virtual QCoro::Task<bool> tomarVez(QString itemId);
    // One heartbeat of a held lease.
    QCoro::Task<> pulso(QString itemId);
    // Reports the end of a claimed item; the finish is kept until the server accepts it.
    QCoro::Task<> terminar(QString itemId, QString estado, Json resultado);

    // Only on the executor: fingerprints of parts that may name files on this disk.
    void autorizarAnexosLocais(const QString& itemId, const QStringList& digitais);
    bool anexoLocalAutorizado(const QString& itemId, const QString& digital) const;

private:
    template <typename T> QCoro::Task<T> _exclusivo(std::function<QCoro::Task<T>()> acao) {
        return _serie.executar<T>(std::move(acao));
    }
    QCoro::Task<> _sincronizar();
    QCoro::Task<> _adicionar(QString itemId, Json payload, QStringList requisitos);
    QCoro::Task<Json> _operar(QString acao, Json corpo, qint64 revisao);
    QCoro::Task<> _pulso(QString itemId);
    QCoro::Task<> _terminar(QString itemId, QString estado, Json resultado);
    // Accepts a snapshot unless its revision is older; throws for a malformed one.
    void _receber(const Json& snapshot);
    QCoro::Task<> _finalizarPendentes();
    QCoro::Task<> _persistir();
    void _mudou();
    // Items waiting: "queued" ones of the snapshot, or of the merged list with additions.
    qsizetype _esperando(bool comPendentes) const;
    const Json* _itemDoRetrato(const QString& itemId) const;

    Pedido _pedir;
    Persistencia _persistencia;
    QStringList _capacidades;
    QHash<QString, QSet<QString>> _anexosLocais;
    // Finishes not accepted yet, in the order they were made.
    QList<QPair<QString, Json>> _finalizacoes;
    FilaSerial _serie;
};
