#pragma once

// The secret vault behind the settings store. Secrets never fall back to a file in
// clear: when the vault cannot do what was asked, the caller gets CofreIndisponivel.

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>
#include <stdexcept>

// The vault could not store, remove or safely read a secret. Printed as
// "cofre indisponível: " followed by the message.
class CofreIndisponivel : public std::runtime_error {
public:
    // Why: the vault did not answer or failed, or it answered that its keyring is locked
    // or missing (a fresh desktop where no default keyring exists yet) — something the
    // person can act on — or that this desktop has no secret service at all (no backend,
    // no session bus).
    enum class Causa { semResposta, trancado, ausente };

    explicit CofreIndisponivel(const QString& mensagem, Causa causa = Causa::semResposta);
    const QString& mensagem() const { return _mensagem; }
    Causa causa() const { return _causa; }

    // The message of any failure: a CofreIndisponivel's own message, else its printed form.
    static QString mensagemDe(std::exception_ptr falha);
    // Any failure as a CofreIndisponivel: a CofreIndisponivel as it is (with its cause), else
    // one carrying the failure's printed form.
    static CofreIndisponivel de(std::exception_ptr falha);

private:
    QString _mensagem;
    Causa _causa;
};

// Read, write and delete a text under a name. All three are asynchronous and may
// fail with CofreIndisponivel carrying the platform's error text.
class CofreSeguro {
public:
    virtual ~CofreSeguro() = default;
    virtual QCoro::Task<std::optional<QString>> ler(QString nome) = 0;
    virtual QCoro::Task<> gravar(QString nome, QString valor) = 0;
    // Deleting a name that holds nothing succeeds.
    virtual QCoro::Task<> apagar(QString nome) = 0;
};

// Items of the application's own service in the desktop's secret store (the Secret
// Service on Linux, the Keychain on macOS), through QtKeychain. A failed call drops the
// desktop connection and is tried once more on a new one, so a keyring created or
// unlocked while the program runs is used at the next call.
class CofreKeychain : public CofreSeguro {
public:
    explicit CofreKeychain(QString servico = QStringLiteral("Lumora"));
    QCoro::Task<std::optional<QString>> ler(QString nome) override;
    QCoro::Task<> gravar(QString nome, QString valor) override;
    QCoro::Task<> apagar(QString nome) override;

private:
    QString _servico;
};
