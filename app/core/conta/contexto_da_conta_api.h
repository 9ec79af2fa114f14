#pragma once

// A guard for services that call the account server: capture before the call, check
// after it, so that an answer for the previous account is never applied to a new one.

#include <QString>

class ContextoDaContaApi {
public:
    struct Captura {
        QString baseUrl;
        QString idDaConta;
        QString idDoProvedor;
        bool operator==(const Captura&) const = default;
    };

    // The sync provider's base URL and id and the signed-in account's id ("" when missing).
    Captura capturar() const;
    bool atual(const Captura& captura) const;
    // Throws ErroDeEstado with the interface language's text when the account changed.
    void conferir(const Captura& captura) const;
    // The account-changed error itself, for guards that keep a generation of their own.
    [[noreturn]] static void falharContaMudou();
};
