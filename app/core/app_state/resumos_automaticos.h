#pragma once

// Beside `AppState`, as free functions over it: the automatic summary of a conversation,
// a few "• " topics its own model writes. Requests for one conversation are folded into
// one run at a time (a request made during a run makes exactly one more run after it).

#include <QCoro/QCoroTask>
#include <QString>

class AppState;

namespace app_state {

// Makes (or, with `forcar`, remakes) the summary of conversation `id` from its finished
// prompts and answers; needs at least two of them. A failure keeps the old summary and
// only writes "[resumo-automatico] <id>: <error>" to the debug output.
QCoro::Task<> atualizarResumoAutomatico(AppState& estado, QString id, bool forcar);
// The stored summary, or an empty text.
QString resumoDaConversa(const AppState& estado, const QString& id);
// The summary of that conversation is being made now.
bool resumoEmCurso(const AppState& estado, const QString& id);
// Deleting a conversation forgets its runner (its summary and mark go with the conversation).
void esquecerSincroniaDeResumo(AppState& estado, const QString& id);
// Every runner, when the state object is reset.
void esquecerSincroniasDeResumo(AppState& estado);

} // namespace app_state
