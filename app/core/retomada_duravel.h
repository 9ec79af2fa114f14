#pragma once

// Durable resume of interrupted tasks. So far only what the account mirror asks: the
// reconciliation of a task this device marked as interrupted with a completed answer
// that arrived from the account server.

#include "core/models.h"

namespace retomada_duravel {

inline constexpr char16_t kSemComprovante[] = u"A conclusão remota chegou sem comprovante verificável do "
                                              u"mesmo handoff. Confira o destino antes de retomar.";

// When `local`'s task record is "interrompida" and `recebida` is a completed assistant
// answer with text: a valid proof of the same handoff in `recebida` turns the local record
// "transferida"; anything else keeps it interrupted with a blocked proof and blocks
// `recebida` ("handoff_sem_comprovante") with the local record. Otherwise nothing changes.
void reconciliarConclusaoRemota(Message& recebida, Message& local);

} // namespace retomada_duravel
