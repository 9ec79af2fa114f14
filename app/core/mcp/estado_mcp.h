#pragma once

// The observable side of the MCP registry: each server's stored connection state and the one
// signal screens listen to when the servers, a state, an error or a tool list change.

#include "core/mcp/mcp.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

class EstadosMcp : public QObject {
    Q_OBJECT
public:
    // The root's are made with its registry, and made again with it (`AppState::estadosMcp()`);
    // a test's own registry takes a set of its own.
    EstadosMcp() = default;

    // The stored state (desligado when none).
    EstadoMcp guardado(const QString& slug) const { return _estados.value(slug, EstadoMcp::desligado); }
    void definir(const QString& slug, EstadoMcp estado);
    void esquecer(const QString& slug);
    // A new connection of the slug; an older one that ends late must change nothing.
    qint64 novaConexao(const QString& slug) { return ++_conexoes[slug]; }
    bool conexaoAtual(const QString& slug, qint64 geracao) const { return _conexoes.value(slug) == geracao; }
    void avisar() { Q_EMIT mudou(); }
    // Forgets every stored state (the list is read again).
    void reiniciarEstados() { _estados.clear(); }
    // Every stored state becomes desligado (all channels closed).
    void desligarTodos();

Q_SIGNALS:
    // The servers, a state, an error or a tool list changed.
    void mudou();

private:
    friend class Mcp;
    // With the registry's stop (Mcp::pararTudo): every state and connection count goes.
    void reiniciar();

    QHash<QString, EstadoMcp> _estados;
    QHash<QString, qint64> _conexoes;
};

namespace mcp {

// incompativel for a reference to another device's process, erro after a failed attempt,
// desligado when switched off, else the stored state.
EstadoMcp estadoDe(const Mcp& registro, const ServidorMcp& servidor);
// The last error of the server ("" when none), as printed ("Exception: …").
QString erroDe(const Mcp& registro, const ServidorMcp& servidor);

} // namespace mcp
