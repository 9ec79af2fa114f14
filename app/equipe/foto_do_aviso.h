#pragma once

// Team photos fetched with the team credential: the one rule for the address a photo path
// from the server may become (so the key never leaves for another host), and the small,
// guarded fetch of a sender's photo for a desktop notification.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <optional>

namespace foto_do_aviso {

// The most a notification photo may hold.
inline constexpr qint64 kTeto = 131'072;
inline constexpr qint64 kPrazoMs = 5'000;

// The address of a team photo: only for a plain "/zu/equipe/foto/<name>" reference (no
// scheme, authority, fragment or "..", an optional "v" version as its only query key) under a
// base without user information that is https (plain http only to this machine's loopback
// when `httpLocal`); the result keeps the base's origin.
std::optional<QUrl> enderecoDaFotoDaEquipe(const QString& baseUrl, const QString& foto, bool httpLocal);

// The sender's photo for a notification, or none at the first rule that fails: the address
// rule above over https only, the signed-in account's credential, one fetch without redirects
// within 5 s, status 200, at most 131,072 bytes declared and read, and bytes that decode as an
// image.
QCoro::Task<std::optional<QByteArray>> fotoDaEquipeParaAviso(QString caminho);

} // namespace foto_do_aviso
