#pragma once

// What a conversation's engine can do, read from its provider and its model's metadata.

class AppState;
class Conversation;

namespace app_state {

// Whether the conversation's model sees images: its provider supports vision and the
// model's metadata does not deny it.
bool veImagensNaConversa(const AppState& estado, const Conversation& conversa);

} // namespace app_state
