#pragma once

// The conversation tools: a question to the person, a suggested new conversation, a
// message queued in another conversation, and the step list of the current answer.

class Ferramentas;

namespace corpos_conversa {

void registrar(Ferramentas& executor);

} // namespace corpos_conversa
