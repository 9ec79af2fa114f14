#pragma once

// Why a send into a conversation's shared prompt queue was refused, as the chat screens
// tell it.

#include <QString>
#include <optional>

class AppState;

namespace FilasDePrompts {

// A translated sentence when the send (`paraComputador`: it asked for the queue) was
// meant for a shared queue that another device executes while this device still answers
// or holds queued prompts for the conversation, or when the conversation runs through a
// shared queue that does not exist here; none otherwise.
std::optional<QString> indisponibilidadeDaFila(const AppState& estado,
                                               const std::optional<QString>& conversaId, bool paraComputador);

} // namespace FilasDePrompts
