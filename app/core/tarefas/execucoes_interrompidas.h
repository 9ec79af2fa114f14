#pragma once

// The start-up step that closes the answers a stopped application left "streaming": a
// crash, a kill or a power cut ends a turn without its last save, and nothing else would
// ever finish that answer. Runs before the conversation list is read, so no screen shows
// such an answer as live.

#include <QCoro/QCoroTask>

class Db;
class InstanciaUnica;

namespace execucoes_interrompidas {

// Every assistant answer still "streaming", oldest first, is blocked as interrupted
// (`retomada_duravel::prepararInterrupcao`, one time for all) and saved. Returns how many.
// Nothing is touched in a secondary window process, nor while another main window of this
// person answers or another process holds the home's lock (`instancia_unica::sozinhoNaCasa`,
// taken here for this process's life): their answers may still be streaming for real. The
// single-instance socket this very process serves (a main start claims it before its boot) is
// no other window. `db` holds the answers; `instancia` is this process's single-instance socket.
QCoro::Task<int> recuperar(Db& db, const InstanciaUnica& instancia);

} // namespace execucoes_interrompidas
