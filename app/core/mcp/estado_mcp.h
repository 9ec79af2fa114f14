#pragma once

// The connection side of the configured MCP servers: each server's state and last error,
// and the one signal screens listen to when the servers, a state or a tool list change.
// A server run as a local process is connected by listing its tools once (conectando,
// then pronto or erro); for the others the lasting client is still missing.

#include "core/mcp/mcp.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

// A server's state, in this order.
enum class EstadoMcp { desligado, incompativel, conectando, pronto, erro };

class EstadosMcp : public QObject {
    Q_OBJECT
public:
    static EstadosMcp& instance();
    // Test-only.
    void reiniciarParaTeste();

    // The stored state (desligado when none).
    EstadoMcp guardado(const QString& slug) const { return _estados.value(slug, EstadoMcp::desligado); }
    void definir(const QString& slug, EstadoMcp estado);
    void esquecer(const QString& slug);
    // A new connection of the slug; an older one that ends late must change nothing.
    qint64 novaConexao(const QString& slug) { return ++_conexoes[slug]; }
    bool conexaoAtual(const QString& slug, qint64 geracao) const { return _conexoes.value(slug) == geracao; }
    void avisar() { Q_EMIT mudou(); }

Q_SIGNALS:
    // The servers, a state, an error or a tool list changed.
    void mudou();

private:
    EstadosMcp() = default;
    QHash<QString, EstadoMcp> _estados;
    QHash<QString, qint64> _conexoes;
};

namespace mcp {

// incompativel for a reference to another device's process, erro after a failed attempt,
// desligado when switched off, else the stored state.
EstadoMcp estadoDe(const Mcp& registro, const ServidorMcp& servidor);
// The last error of the server ("" when none), as printed ("Exception: …").
QString erroDe(const Mcp& registro, const ServidorMcp& servidor);
// Lists the tools of a switched-on server run as a local process; other servers only get
// the connection request. The limit of one connection is kLimiteDaConexaoMs.
inline constexpr qint64 kLimiteDaConexaoMs = 30'000;

} // namespace mcp
