#pragma once

// The in-app browser sessions, one per workspace (a conversation id; "_avulsa" for none).
// A session keeps its tabs and whether each is loading; the registry makes a session on
// first use and lets readers look one up without making it.

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>

struct AbaDoNavegador {
    QString endereco;
    bool carregando = false;
};

class SessaoDeNavegador : public QObject {
    Q_OBJECT
public:
    const QList<AbaDoNavegador>& abas() const { return _abas; }
    void definirAbas(QList<AbaDoNavegador> abas);
    // Some tab is loading.
    bool carregando() const;

Q_SIGNALS:
    void mudou();

private:
    QList<AbaDoNavegador> _abas;
};

class Navegadores : public QObject {
    Q_OBJECT
public:
    Navegadores() = default;

    // The workspace's session, made on first use.
    SessaoDeNavegador* de(const QString& chave);
    // The workspace's session, or none; makes nothing.
    SessaoDeNavegador* existente(const QString& chave) const;
    // Drops the session of a deleted conversation (exactly that id), when it has one.
    void descartar(const QString& conversaId);

Q_SIGNALS:
    // A session was made.
    void mudou();

private:
    static QString _chave(const QString& chave);
    QHash<QString, std::shared_ptr<SessaoDeNavegador>> _sessoes;
};
