#pragma once

// The companions' state. So far only what a turn asks: the companion that owns a
// conversation and the folders released to it; the companions themselves are still
// missing (they are registered by code, tests included).

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

struct Sinapse {
    QString id;
    QStringList conversas;
    QStringList pastas;
};

class SinapsesEstado {
public:
    static SinapsesEstado& instance();

    std::optional<Sinapse> daConversa(const QString& conversaId) const;
    QStringList pastasDe(const QString& sinapseId) const;
    void registrar(Sinapse sinapse) { _sinapses.insert(sinapse.id, std::move(sinapse)); }

    // Test-only.
    void _reiniciarParaTeste() { _sinapses.clear(); }

private:
    SinapsesEstado() = default;
    QHash<QString, Sinapse> _sinapses;
};
