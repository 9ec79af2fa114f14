#pragma once

// A guard for services that call the account server: capture before the call, check
// after it, so that an answer for the previous account is never applied to a new one. A
// guard that keeps clients of its own raises its generation when it forgets them: every
// capture taken before is stale from then on.

#include <QString>

class ContextoDaContaApi {
public:
    struct Captura {
        QString baseUrl;
        QString idDaConta;
        QString idDoProvedor;
        qint64 geracao = 0;
        bool operator==(const Captura&) const = default;
    };

    // The sync provider's base URL and id, the signed-in account's id ("" when missing) and
    // this guard's generation.
    Captura capturar() const;
    bool atual(const Captura& captura) const;
    // Throws ErroDeEstado with the interface language's text when the account changed.
    void conferir(const Captura& captura) const;
    // The account-changed error itself, for guards that keep a generation of their own.
    [[noreturn]] static void falharContaMudou();

    qint64 geracao() const { return _geracao; }
    void avancarGeracao() { ++_geracao; }

private:
    qint64 _geracao = 0;
};
