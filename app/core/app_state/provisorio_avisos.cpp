// Temporary until the owner's branch lands.

#include "core/app_state/app_state.h"

QCoro::Task<> AppState::_arquivarLocalmente(Conversation) {
    co_return;
}
