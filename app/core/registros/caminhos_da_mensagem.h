#pragma once

// A message whose files now live at another path (an isolated area's work carried into the
// project, an area's file accepted into it): the message's own words name the new place.

#include "core/registros/models.h"

#include <QString>
#include <functional>

namespace caminhos_da_mensagem {

// Rewrites, in place and through `novoTexto`: every text part (rebuilt as a plain local text
// part; an absent text counts as empty), the path of every other part that has one, and each
// AI action's label, detail, diff and output and its media's source and thumbnail. Every
// other field is kept.
void reescrever(Message& mensagem, const std::function<QString(const QString&)>& novoTexto);

} // namespace caminhos_da_mensagem
