#pragma once

// The configured MCP tool servers. So far only what a conversation's choice reads: the
// servers' flags and slugs, registered by code; the client, storage, vault tokens and
// tool specifications are still missing.

#include <QList>
#include <QString>

class ServidorMcp {
public:
    QString nome;
    QString slugGravado; // the stored slug; may be empty
    QString url;
    QString comando;
    bool ligado = true;
    bool referenciaLocal = false; // "referencia_local": a reference to a server of another device
    bool permiteProjetoLocal = true;
    bool permiteProjetoRemoto = true;

    // The stored slug, else the name lower-cased with every run outside a-z/0-9 turned
    // into "_" and the "_" at both ends removed.
    QString slug() const;
};

class Mcp {
public:
    static Mcp& instance();

    static inline const QString kSlugDaCasa = QStringLiteral("lumora_casa");

    const QList<ServidorMcp>& servidores() const { return _servidores; }
    // Every configured server except the house one, in their order.
    QList<ServidorMcp> externos() const;
    void registrar(ServidorMcp servidor);

    // Test-only.
    void _reiniciarParaTeste() { _servidores.clear(); }

private:
    Mcp() = default;
    QList<ServidorMcp> _servidores;
};
