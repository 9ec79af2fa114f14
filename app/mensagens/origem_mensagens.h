#pragma once

// Where an inbox conversation came from, as clean text: the host of a web page named by a
// website-chat account or a visitor note, an account's allowed domains, the origin name
// shown beside a conversation and the unique labels of the inbox's origin filter. Input is
// distrusted: an origin that looks like an address with a path, credentials or a scheme is
// never shown as a name.

#include "core/base/json.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace origem_mensagens {

// The lower-case host of a web address or bare host name ("https://" assumed); empty for
// white space inside, a scheme other than http(s), user information, a host without a dot
// or with a "*".
QString hostDaOrigem(const QString& texto);
// The distinct hosts of a JSON list of texts, first occurrence first; empty for any other value.
QStringList dominiosDaOrigem(const Json& valor);
// The host of the page named in a website-chat opening note ("Visitante do site · ... ·
// página: https://..."); empty for any other text.
QString hostDaNotaDoSite(const QString& nota);
// The origin name of a conversation of an account: for the website chat, a clean host (of the
// site host, else of the nickname) or a nickname that carries no address parts; for other
// channels the origin name (else the nickname) followed by " · " and the hint when it adds one.
QString nomeDaOrigem(const QString& apelido, const QString& canal, const QString& nomeDaOrigem,
                     const QString& dica, const QString& hostDoSite);
// A label not in `usados` built from `base` (with " · " and `extra` when the base is taken,
// then " #2", " #3"...), added to `usados`, followed by " (contagem)".
QString rotuloUnico(const QString& base, qint64 contagem, QSet<QString>& usados, const QString& extra = {});

} // namespace origem_mensagens
