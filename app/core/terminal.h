#pragma once

// The conversations' terminals. So far only the registry's answer to "where does this
// conversation's terminal run"; the terminals themselves (PTY, SSH client, reconnects)
// are still missing.

#include <QHash>
#include <QString>
#include <optional>

class Terminal {
public:
    QString host; // empty: this computer
    QString usuario;
    int porta = 22;

    bool emSsh() const { return !host.isEmpty(); }
};

class Terminais {
public:
    static Terminais& instance();

    // The terminal registered under an id; creates nothing.
    std::optional<Terminal> registrado(const QString& id) const;
    void registrar(const QString& id, Terminal terminal);
    void fecharTodos() { _terminais.clear(); }

private:
    Terminais() = default;
    QHash<QString, Terminal> _terminais;
};
