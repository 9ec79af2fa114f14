#pragma once

// The unread counter of the icon badge: recomputed whenever a source of unread things
// notifies, and handed to the badge queue. No account signed in gives 0 (the account
// session is read and listened to through the account door the central state installs);
// signed in, the listed conversations whose finished work is still unseen count (the
// conversation statuses and the central state object are listened to). The messaging inbox and
// the teams join it when they exist.

#include <QCoro/QCoroTask>

namespace contador_nao_lidas {

// Once per process; a second call does nothing.
void ligarContadorNaoLidas();
// Stops listening and clears the badge.
QCoro::Task<> desligarContadorNaoLidas();
// The count as the sources give it now.
int contagemAtual();

bool _ligado();

} // namespace contador_nao_lidas
