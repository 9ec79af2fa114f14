#pragma once

// The companions' state. So far only what a turn asks: the companion that owns a
// conversation and the folders released to it; the companions themselves are still
// missing (they are registered by code, tests included).

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

struct Automacao;

struct Sinapse {
    QString id;
    QStringList conversas;
    QStringList pastas;
    // "ativa" or "pausada".
    QString estado = QStringLiteral("ativa");
    // The name the companion introduces itself with (last, so the positional
    // initialisers written before it keep their meaning).
    QString nome;
};

class SinapsesEstado {
public:
    static SinapsesEstado& instance();

    std::optional<Sinapse> daConversa(const QString& conversaId) const;
    QStringList pastasDe(const QString& sinapseId) const;
    // A companion's routine may run when the companion that owns its conversation is here
    // and not paused. Partial: the account, load and mission checks come with the
    // companions themselves.
    bool podeExecutarRotina(const Automacao& automacao) const;
    void registrar(Sinapse sinapse) { _sinapses.insert(sinapse.id, std::move(sinapse)); }

    // Legacy companion conversations merged into the account's copy, with the revision
    // they were merged at ("legados_juntados", "legados_revisoes").
    bool legadoJaJuntado(const QString& conversaId, qint64 revisao) const;
    void marcarLegadoJuntado(const QString& conversaId, qint64 revisao);
    // The account's copy of a companion conversation was written here. Linking it to its
    // companion is still missing; the arrival is kept.
    void conversaDaContaChegou(const QString& conversaId) { _chegadas.append(conversaId); }
    const QStringList& _conversasChegadas() const { return _chegadas; }

    // Test-only.
    void reiniciarParaTeste() {
        _sinapses.clear();
        _legados.clear();
        _chegadas.clear();
    }

private:
    SinapsesEstado() = default;
    QHash<QString, Sinapse> _sinapses;
    QHash<QString, qint64> _legados;
    QStringList _chegadas;
};
