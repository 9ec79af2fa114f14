#pragma once

// The team server's one door. Every team request goes to the account server's base URL
// followed by "/zu/equipe" and its path, with the signed-in account's key, and is dropped
// when the account changed while it ran.

#include "core/base/json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class EquipeApi {
public:
    // The address of a team path (it begins with "/"): the base without blanks and trailing
    // "/", then "/zu/equipe" and the path.
    static QString endereco(const QString& baseUrl, const QString& caminho);

    // Sends one request within `prazoMs` and answers the decoded JSON: an object as it
    // came, an empty body as an empty object, any other value as {"data": value}. Throws
    // without a signed-in account ("Entre na sua conta Lumora para usar a Equipe."), when
    // the account changed meanwhile, and on HTTP and connection failures.
    static QCoro::Task<Json> pedir(QByteArray metodo, QString caminho,
                                   std::optional<Json> corpo = std::nullopt, qint64 prazoMs = 20'000);

    // What a team request goes with: the sync provider's base URL and that profile's key.
    struct Credencial {
        QString baseUrl;
        QString chave;
    };
    // The credential of the signed-in account, or none when nobody is signed in, there is no
    // sync provider, its key is empty, or the account changed while the key was read.
    // (Read each time: no credential is kept.)
    static QCoro::Task<std::optional<Credencial>> credencial();

    // The address of a room attachment: the base without blanks and trailing "/", then
    // "/zu/equipe/sala/<sala>/anexo" with the one query parameter "id" set to `anexo`.
    static QString enderecoDoAnexo(const QString& baseUrl, const QString& sala, const QString& anexo);
};
