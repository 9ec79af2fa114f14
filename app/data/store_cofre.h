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
    explicit CofreIndisponivel(const QString& mensagem);
    const QString& mensagem() const { return _mensagem; }

    // The message of any failure: a CofreIndisponivel's own message, else its printed form.
    static QString mensagemDe(std::exception_ptr falha);

private:
    QString _mensagem;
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
// Service on Linux, the Keychain on macOS), through QtKeychain.
class CofreKeychain : public CofreSeguro {
public:
    explicit CofreKeychain(QString servico = QStringLiteral("Lumora"));
    QCoro::Task<std::optional<QString>> ler(QString nome) override;
    QCoro::Task<> gravar(QString nome, QString valor) override;
    QCoro::Task<> apagar(QString nome) override;

private:
    QString _servico;
};
