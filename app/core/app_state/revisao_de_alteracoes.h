#pragma once

// Review of one changed file and of its hunks, from the screens: the review operations of
// the central state that work below the level of a whole file. Each runs in the same
// review context as undoing a file or a turn (the account and the conversation must not
// change meanwhile) and, when it changes files, only while no answer of the conversation
// runs; the outcome is recorded in the answer's task record and saved.

#include "core/projetos/revisao_do_checkpoint.h"

#include <QCoro/QCoroTask>
#include <QString>

class AppState;

namespace app_state {

// The file of the answer's checkpoint set against its before-state.
QCoro::Task<ArquivoParaRevisao> revisarArquivo(AppState& estado, QString conversaId, QString mensagemId,
                                               QString caminho);
// Undoes hunk `hunk` (its id in the review's diff) of one file; an incomplete result is
// recorded as pending and returned, not thrown.
QCoro::Task<ResultadoDeRestauracao> desfazerHunk(AppState& estado, QString conversaId, QString mensagemId,
                                                 QString caminho, int hunk);
// Records hunk `hunk` of one file as accepted.
QCoro::Task<> aceitarHunk(AppState& estado, QString conversaId, QString mensagemId, QString caminho,
                          int hunk);

} // namespace app_state
