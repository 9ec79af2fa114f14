#pragma once

// A website visitor's identity as the helpdesk bridge reports it: name, e-mail, phone,
// customer id and sign-up page, with how far it can be trusted ("site_login",
// "guest_informado" or "unverified"). Accepted only after strict checks (lengths in code
// points, no control characters, an https sign-up page, a plausible time, a 64-hex source
// reference); a newer but weaker report never replaces a verified identity of the same source.

#include "core/base/json.h"

#include <QString>
#include <optional>

class PerfilVisitanteSite {
public:
    QString nome;
    QString email;
    QString telefone;
    QString id_cliente;
    QString cadastro_url;
    QString kind;
    QString source_ref;
    qint64 asof = 0;
    qint64 mensagem = 0;
    qint64 identificado_em = 0;

    static constexpr qint64 kAsofMaximo = 253402300799; // the end of the year 9999
    static constexpr qint64 kIdMaximo = 2147483647;

    // The checks over a profile object, with the id of the message that carried it.
    static std::optional<PerfilVisitanteSite> lerParaTeste(const Json& objeto, qint64 mensagem);
    // The stored form (toJson) read back; none for anything invalid.
    static std::optional<PerfilVisitanteSite> doCache(const Json& valor);
    // A "perfil" event of a bridge account; none for anything invalid.
    static std::optional<PerfilVisitanteSite> deEvento(const Json& evento);

    Json toJson() const;
    // The profile to keep of the current and a new one.
    static std::optional<PerfilVisitanteSite> mesclar(const std::optional<PerfilVisitanteSite>& atual,
                                                      const std::optional<PerfilVisitanteSite>& novo);

    bool operator==(const PerfilVisitanteSite&) const = default;

private:
    // A positive decimal id below 2^31 without leading zeros.
    static std::optional<qint64> _id(const QString& texto);

    // Whether the account is one the helpdesk bridge serves.
    static bool _caixa(const QString& conta);

    PerfilVisitanteSite _com(std::optional<qint64> asof, std::optional<qint64> identificado_em,
                             std::optional<qint64> mensagem) const;
};
