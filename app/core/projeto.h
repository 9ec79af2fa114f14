#pragma once

// Projects the person registered. So far only what a turn asks: a registered project
// by name and its catalogue identity; the registry's storage and checks are still
// missing (projects are registered by code, tests included).

#include <QList>
#include <QString>
#include <optional>

class Projeto {
public:
    QString nome;
    QString caminho;
    // "local", "ssh" or "rede".
    QString onde = QStringLiteral("local");
    QString host;
    QString usuario;
    int porta = 22;
    QString dono;
    // Stable identity in the project catalogue; empty when it has none.
    QString id;

    bool remoto() const { return onde == u"ssh"; }
    bool naRede() const { return onde == u"rede"; }
    // The catalogue identity: the stable id, else "legado:" and the name.
    QString identidadeNoCatalogo() const;
};

class Projetos {
public:
    static Projetos& instance();

    // None for an empty or unknown name.
    std::optional<Projeto> porNome(const QString& nome) const;
    void registrar(Projeto projeto);
    // A local project belongs to this computer when its folder is here.
    bool daquiMesmo(const Projeto& projeto) const;

    const QList<Projeto>& todos() const { return _projetos; }
    // Forgets every project (the account they belonged to was left).
    void esquecerTudo() { _projetos.clear(); }

    // Test-only.
    void _reiniciarParaTeste() { _projetos.clear(); }

private:
    Projetos() = default;
    QList<Projeto> _projetos;
};
