#pragma once

// Media that live only on the account server (files of the account's media library, the
// files and covers of videos made there), named in messages and actions by a private route.
// The route becomes an address on the signed-in account's server and the bytes come with
// the account's key; anything about the account, the provider or the key that changes while
// a download runs refuses it. It answers with the bytes or with nothing, never an error:
// callers show their own placeholder.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <optional>

class QNetworkAccessManager;

namespace midia_privada {

// 4 MiB for a cover, 32 MiB for anything else.
constexpr qint64 kLimiteDaCapa = 4'194'304;
constexpr qint64 kLimiteDaMidia = 33'554'432;
constexpr qint64 kPrazoMs = 20'000;

// The https address of `rota` on the server at `base`, or nothing for a route that is not
// private or a base that is not a clean https address.
std::optional<QUrl> enderecoDaMidiaPrivada(const QString& rota, const QString& base);

// The bytes of a private medium of the signed-in account, or nothing (see above). `cliente`,
// when given, is used and left open; else a client is made for the download and closed at its
// end. At most 20 s.
QCoro::Task<std::optional<QByteArray>> baixarMidiaPrivadaDaConta(QString rota, QNetworkAccessManager* cliente = nullptr);

} // namespace midia_privada
