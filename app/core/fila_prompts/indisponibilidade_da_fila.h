#pragma once

// Why a send into a conversation's shared prompt queue was refused, as the chat screens
// tell it.

#include <QString>
#include <optional>

namespace FilasDePrompts {

// A translated sentence when the send (`paraComputador`: it asked for the queue) was meant
// for the computer while this device, which does not run the conversation's shared queue,
// still answers or holds queued prompts for it; or when a send for the queue, or any send of
// a conversation that must go through its shared queue, finds no shared queue here. None
// otherwise.
std::optional<QString> indisponibilidadeDaFila(const std::optional<QString>& conversaId, bool paraComputador);

} // namespace FilasDePrompts
