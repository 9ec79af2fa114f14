#pragma once

// External executors: machines outside this computer (a build or test runner, the house
// cloud) that run a command on a repository revision on request. So far the executor's
// configuration record and the catalogue of configured executors, kept in
// "executores/catalogo.json" under Application Support.

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>

// One configured executor.
struct ConfiguracaoExecutorExterno {
    QString id;
    QString name;
    QUrl endpoint;
    // Name of the credential in the vault; empty for none.
    QString vaultReference;
    bool networkAllowed = false;

    // Texts trimmed, a missing value empty, the endpoint parsed as a URL; validated.
    // Throws json::ErroDeFormato.
    static ConfiguracaoExecutorExterno fromJson(const Json& objeto);
    // "id", "name", "endpoint", "vaultReference" (only when set), "networkAllowed".
    Json toJson() const;
    // Throws json::ErroDeFormato with the reason shown to the person.
    void validar() const;
};

class CatalogoExecutoresExternos : public QObject {
    Q_OBJECT
public:
    static CatalogoExecutoresExternos& instance();

    // The house cloud executor's id, which is also its vault reference.
    static inline const QString kIdNuvemDaCasa = QStringLiteral("talvex-nuvem");

    // Reads the catalogue file; an unreadable or incompatible file is set aside and the
    // catalogue starts empty. Never fails.
    QCoro::Task<> carregar();
    // In insertion order.
    QList<ConfiguracaoExecutorExterno> itens() const { return _configuracoes; }
    std::optional<ConfiguracaoExecutorExterno> porId(const QString& id) const;
    // Validates, adds or replaces by id, writes the file.
    QCoro::Task<> salvar(ConfiguracaoExecutorExterno configuracao);
    // Writes only when something was removed.
    QCoro::Task<> remover(QString id);
    // Saves the house cloud executor for that endpoint and returns it.
    QCoro::Task<ConfiguracaoExecutorExterno> registrarNuvemDaCasa(QString endpoint);

    static QString _arquivo();
    void reiniciarParaTeste() { _configuracoes.clear(); }

Q_SIGNALS:
    void mudou();

private:
    CatalogoExecutoresExternos() = default;
    QCoro::Task<> _gravar();
    QList<ConfiguracaoExecutorExterno> _configuracoes;
};
