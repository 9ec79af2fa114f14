#pragma once

// The sentence people read for a failed answer, from the error stored on its message.

#include <QString>
#include <optional>

namespace app_state {

// By the first rule that holds: no error, an expired session, an administrator (the stored
// text with secrets taken out), a fence, a refused request, a sentence already written for
// people, an empty answer, an unfinished certification, a timeout, a network failure, else
// the general sentence.
QString erroParaTela(const std::optional<QString>& erro, bool souAdmin);

} // namespace app_state
