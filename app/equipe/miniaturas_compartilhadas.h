#pragma once

// Media of shared team rooms: the reference of a room attachment, its address on the
// account server and its download with the signed-in account's key. A reference names the
// attachment by the SHA-256 of its bytes, so a download is taken only when the bytes are
// exactly those. Partial: the publisher of an answer's media and the cleaning of the room's
// action media are not built (no shared answers are published from this program yet).

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <optional>

namespace miniaturas_compartilhadas {

constexpr qint64 kMaiorAnexo = 4'194'304;
constexpr qint64 kPrazoMs = 20'000;

// The whole text is "/zu/equipe/sala/<32 hex>/anexo?id=<64 hex>" (lower-case hexadecimal).
bool ehMidiaCompartilhada(const QString& referencia);

// The base without trailing "/" followed by the reference, for an http or https base with a
// host and no user information, query or fragment; none otherwise.
std::optional<QUrl> enderecoDaMidiaCompartilhada(const QString& referencia, const QString& base);

// Where a reference is fetched, and with what.
struct AlvoDaMidia {
    QUrl endereco;
    QByteArray autorizacao; // "Bearer " and the team credential's key
};
// None unless the reference matches, an account is signed in with a sync provider, the team
// credential exists, the account and the provider did not change meanwhile, and the credential
// is for the provider's own base URL.
QCoro::Task<std::optional<AlvoDaMidia>> resolverMidiaCompartilhada(QString referencia);

// The attachment's bytes, or none: a GET of its address with the account's key, no redirect
// followed, within 20 s in all; taken only for a 200 of 1 to 4,194,304 bytes (declared and
// received) whose SHA-256 is the reference's id, while the account, its sync provider and the
// provider's key stay the same from the start to the end.
QCoro::Task<std::optional<QByteArray>> baixarMidiaCompartilhada(QString referencia);

} // namespace miniaturas_compartilhadas
