#pragma once

// The SSH host keys the person accepted, so a later connection can tell a known
// server from a new one and from one whose key changed. Held in memory; once loaded from
// the settings store (by the boot) every change is saved there.

#include "core/ssh/anfitriao_do_ssh.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <optional>

enum class Reconhecimento {
    novo,      // no key is stored for the server
    conhecido, // a stored key of the server equals the presented one
    trocado,   // the server's stored keys differ from the presented one
};

class ChavesConhecidas {
public:
    // The program's keys are the root's, made on the root's host
    // (core/app_state/raiz/objetos_das_integracoes.cpp): the terminals reach them through their
    // host, the screens through servicos.h.
    explicit ChavesConhecidas(AnfitriaoDoSsh& anfitriao) : _anfitriao(anfitriao) {}

    // Replaces the content with the keys kept in the settings store (which must be open) and
    // saves every later change there. Before it, changes stay in memory.
    void carregarDaLoja();
    // Replaces the content with the stored JSON text; unreadable text leaves what was
    // read before the failure and writes a debug line. Saves nothing.
    void carregar(const std::optional<QString>& texto);

    // The server key: the host, ":" and the port. Host names are compared without
    // regard to case or surrounding blanks, as the name system does.
    static QString chaveDe(const QString& host, int porta);
    std::optional<QString> guardada(const QString& host, int porta, const QString& tipo) const;
    // A type not stored for a server that has others: known when it is one of their keys,
    // else changed.
    Reconhecimento conferir(const QString& host, int porta, const QString& tipo, const QString& chave) const;
    // The stored key of that type, else the first one stored for the server.
    std::optional<QString> guardadaDoServidor(const QString& host, int porta, const QString& tipo) const;
    // Stores the key as the server's only one and saves: trusting a changed key, of whatever
    // type, leaves none of the server's earlier keys trusted.
    QCoro::Task<> confiar(QString host, int porta, QString tipo, QString chave);
    QString paraJson() const;

private:
    QCoro::Task<> _gravar();

    AnfitriaoDoSsh& _anfitriao;
    QMap<QString, QMap<QString, QString>> _chaves;
    bool _naLoja = false;
};
