#pragma once

// A conversation's shared prompt queue: one queue on the account server that several
// devices feed, run by one executor device at a time. So far only what the local drain
// and the turn read of it: its items, whether this device runs it, its requirements
// and the claim of an item. The server traffic itself is still missing: a queue made
// here answers what its snapshot says and claims nothing.

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class FilaRemota {
public:
    virtual ~FilaRemota() = default;

    // The server snapshot ("items", "executor_id", "revision", "supported_requirements", …).
    Json snapshot = Json::object();
    // Local operations not synced yet ({"op": "add", "item": {…}} adds an item).
    QList<Json> outbox;
    // This device's id, to tell whether it is the executor.
    QString idDoAparelho;
    bool sincronizada = false;
    bool fechada = false;
    bool descartada = false;
    // Leases this device holds, by item id.
    QHash<QString, Json> leases;

    // The snapshot's items plus local "add" operations not synced yet.
    QList<Json> itens() const;
    // The snapshot's "executor_id" is this device.
    bool executor() const;
    qint64 revisao() const;
    // Each requirement is "plan_readonly_v1" and listed in "supported_requirements".
    bool suportaRequisitos(const QStringList& requisitos) const;
    // The item's "requirements" (none when absent); throws json::ErroDeFormato
    // "unsupported_requirements" when it is not a list, has more than one entry or
    // names anything but "plan_readonly_v1".
    static QStringList requisitosDoItem(const Json& item);
    // Claims the item for this device; true when claimed.
    virtual QCoro::Task<bool> tomarVez(QString itemId);
};
