#pragma once

// Every request the business inbox makes to the account server goes through here: the
// signed-in account's key (read once per account context), one HTTP client shared by all
// messaging requests, and the messaging session. A session is the account context captured
// when a piece of work starts; it travels with that work as an explicit value and is checked
// after every wait, so an answer that arrives after the person switched accounts is refused
// ("A conta mudou…") instead of being written into the new account's inbox.
//
// Paths are relative to "/zu/mensagens" and begin with "/"; every id placed in a path goes
// through `segmento`, so a server-given id can never reach another API path.

#include "core/base/json.h"
#include "core/portas/contexto_da_conta_api.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <exception>
#include <optional>

class SessaoDeMensagens {
public:
    ContextoDaContaApi::Captura captura;
    qint64 geracao = 0;

    // The signed-in account of the session ("" when it started signed out).
    const QString& conta() const { return captura.idDaConta; }
    bool atual() const;
    // Throws the account-changed error when the session is no longer current.
    void conferir() const;
    bool operator==(const SessaoDeMensagens&) const = default;
};

class MensagensApi {
public:
    using Consulta = QList<QPair<QString, QString>>;
    struct Credencial {
        QString baseUrl;
        QString chave;
    };
    static constexpr qint64 kPrazoPadraoMs = 25'000;
    // The most an answer's body may hold (the account client's own ceiling).
    static constexpr qint64 kTetoPadrao = 128LL * 1024 * 1024;

    static SessaoDeMensagens capturarSessao();
    // The account's base URL and key, or none (signed out, no sync provider, an empty key,
    // or the account changed while the key was read). A key is cached per session.
    static QCoro::Task<std::optional<Credencial>> credencial(SessaoDeMensagens sessao);
    // One request in the session; the decoded JSON object of the answer. Fails with
    // "Entre na sua conta Lumora para usar Mensagens." without a credential, with the
    // account-changed error when the session went stale (before or after the answer), and
    // with the account-server client's LlmException for statuses and time-outs.
    static QCoro::Task<Json> pedir(SessaoDeMensagens sessao, QString metodo, QString caminho,
                                   std::optional<Json> corpo, std::optional<Consulta> query, qint64 prazoMs) {
        return pedir(std::move(sessao), std::move(metodo), std::move(caminho), std::move(corpo),
                     std::move(query), prazoMs, kTetoPadrao);
    }
    // The same with its own ceiling on the answer's body (the queue's batches are larger than
    // any other answer).
    static QCoro::Task<Json> pedir(SessaoDeMensagens sessao, QString metodo, QString caminho,
                                   std::optional<Json> corpo, std::optional<Consulta> query, qint64 prazoMs,
                                   qint64 teto);
    static QCoro::Task<Json> pedir(SessaoDeMensagens sessao, QString metodo, QString caminho) {
        return pedir(std::move(sessao), std::move(metodo), std::move(caminho), std::nullopt, std::nullopt,
                     kPrazoPadraoMs);
    }
    static QCoro::Task<Json> pedir(SessaoDeMensagens sessao, QString metodo, QString caminho, Json corpo) {
        return pedir(std::move(sessao), std::move(metodo), std::move(caminho),
                     std::optional<Json>(std::move(corpo)), std::nullopt, kPrazoPadraoMs);
    }
    // The bytes of a channel account's medium: GET "/conta/{account}/midia" {"id"} with the
    // account's key on the shared client, within 60 s, status exactly 200 and 1 to kMaiorMidia
    // bytes. Fails with "Entre na sua conta Lumora." without a credential, with the
    // account-changed error when the session went stale, and with "A plataforma não entregou
    // este arquivo." for anything else (a refusal, a redirect, a body over the cap).
    static constexpr qint64 kMaiorMidia = 16LL * 1024 * 1024;
    static constexpr qint64 kPrazoDaMidiaMs = 60'000;
    static QCoro::Task<QByteArray> baixarMidia(SessaoDeMensagens sessao, QString contaId, QString midiaId);
    // Every session and key taken before is stale from now on; the shared client is dropped
    // (requests still running on it fail, and their callers see a stale session).
    static void esquecer();
    // One path segment, percent-encoded ("/", "?", "#", "%" and "+" included); an empty, "."
    // or ".." id is refused.
    static QString segmento(const QString& id);

private:
    // Test-only: how many times a key was read from the account.
    static int _leiturasDaChave();
};

namespace mensagens_api {

// The sentence screens and tools show for a failure: the server's "message" of an API error
// when it is not blank, else that error's own text; a state error's text; otherwise
// "Não consegui falar com o servidor. Tente de novo." (translated).
QString textoDoErroDeMensagens(std::exception_ptr erro);

// The bytes of a file the messaging API makes (a report export) at `caminho` with the query:
// one bounded GET with the account's key, within 60 s, status exactly 200 and at most
// kMaiorArquivo bytes. Fails with "Entre na sua conta Lumora." without a credential, with
// the account-changed error when the account changed meanwhile, and with "Não consegui gerar o
// arquivo agora." for anything else.
inline constexpr qint64 kMaiorArquivo = 64LL * 1024 * 1024;
inline constexpr qint64 kPrazoDoArquivoMs = 60'000;
QCoro::Task<QByteArray> baixarDeMensagens(QString caminho, MensagensApi::Consulta query);

} // namespace mensagens_api
