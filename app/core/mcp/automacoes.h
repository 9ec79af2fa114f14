#pragma once

// Scheduled automations. So far what the account mirror needs: the list with its deletion
// markers (kept in memory), the list sent to the account and the adoption of its answer;
// the schedule, the runner, the storage and the screens are still missing, so running one
// hands it to `executor`.

#include "core/base/json.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

// One automation in its stored JSON form ("id", "titulo", "instrucao", "frequencia",
// "proxima_execucao", "ativa", "revisao", "intervalo_minutos", …).
struct Automacao {
    Json dados = Json::object();

    QString id() const;
    QString aparelhoId() const;
    bool pendenteSync() const;
};

class Automacoes {
public:
    static Automacoes& instance();
    static constexpr qint64 intervaloPadraoMinutos = 60;

    const QList<Automacao>& todas() const { return _lista; }
    const QMap<QString, qint64>& apagadas() const { return _apagadas; }
    const QString& idAparelho() const { return _idAparelho; }

    // Adds or replaces by id (pending sync) and asks for a sync.
    void salvar(Automacao automacao);
    // Removes it, keeping a deletion marker with its revision, and asks for a sync.
    void apagar(const QString& id);

    // Every automation without "intervalo_minutos" and with "aparelho_id" (its own, else
    // this device's), then one {"id", "revisao", "apagada": true, "aparelho_id"} per marker.
    Json paraSincronia(const QString& idAparelho) const;
    // Adopts the account's list for this device; answers the ids whose run-now request is
    // newer than its confirmation (now confirmed).
    QStringList aplicarSincronia(const Json& daConta, const QString& idAparelho);
    // Runs the automation at once when it exists and `podeRodar` lets it (through
    // `executor`, which applies the normal permission checks of a run).
    void executarAgora(const QString& id);

    std::function<void(const Automacao&)> executor;
    // Whether an automation may run now; none lets every automation run.
    std::function<bool(const Automacao&)> podeRodar;
    // Called after every change (the central state object installs its sync).
    std::function<void()> aoMudar;

    void reiniciarParaTeste();

private:
    Automacoes() = default;
    QList<Automacao> _lista;
    QMap<QString, qint64> _apagadas;
    QString _idAparelho;
};
