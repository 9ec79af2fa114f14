#pragma once

// The bodies of the background-worker and agent-team tools: delegating an instruction to a
// worker, listing, guiding and cancelling the conversation's own workers, creating and
// showing an agent team, and a team worker's message to its team. Who may call what is
// decided by the calling conversation: a worker's own conversation never creates workers or
// teams, and only it sends team messages.

class Ferramentas;

namespace corpos_trabalhadores {

void registrar(Ferramentas& executor);

} // namespace corpos_trabalhadores
