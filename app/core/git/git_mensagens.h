#pragma once

// The fixed sentences of the guided git flow, translated for display.

#include <QString>
#include <QStringList>

namespace git_mensagens {

// The refusal sentences of the guided git flow and its request operations, in order.
const QStringList& frases();

// A fixed sentence comes back translated; "Caminho inválido: …" and the conflict backup
// sentence keep what follows their prefix; the request-identity failure becomes its
// sentence; anything else (git's own output) is given back unchanged.
QString localizarSaidaGit(const QString& texto);

// The text of the failure raised when a request has no complete identity.
QString textoDaPrSemIdentidade();

} // namespace git_mensagens
