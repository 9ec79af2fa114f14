#pragma once

// The sentence people read for a failed answer, from the error stored on its message.

#include <QString>
#include <QStringList>
#include <optional>

namespace app_state {

// By the first rule that holds: no error, an expired session, an administrator (the stored
// text with secrets taken out), a vault that did not give the key, a fence, a refused
// request, a sentence already written for people, an empty answer, an unfinished
// certification, a timeout, a network failure, else the general sentence.
QString erroParaTela(const std::optional<QString>& erro, bool souAdmin);

// Failure sentences already written for people, in the order added; a sentence is kept once.
// Interface thread only.
const QStringList& frasesJaLegiveis();
void guardarFraseLegivel(const QString& frase);
// Test-only: the kept sentences are forgotten.
void esquecerFrasesLegiveisParaTeste();

} // namespace app_state
