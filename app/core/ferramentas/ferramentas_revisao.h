#pragma once

// The review of one file of a turn's checkpoint and of its hunks, through the executor's
// checks (the file door open, every path inside the allowed folders); what was restored
// is noted in the permission history. The checkpoint (with its accepted hunks) is updated in
// place. The whole-file and whole-turn operations are members of `Ferramentas`.

#include "core/checkpoints/revisao_do_checkpoint.h"
#include "core/projetos/projeto.h"
#include "core/registros/zona.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

class Ferramentas;

namespace ferramentas {

// One file of the checkpoint set against its before-state.
QCoro::Task<ArquivoParaRevisao> revisarArquivoDoCheckpoint(Ferramentas& executor, Zona zona,
                                                           std::shared_ptr<CheckpointDoTurno> checkpoint,
                                                           QString caminho, QString conversaId,
                                                           std::optional<Projeto> projeto);
// One hunk of a file undone or accepted, where the file lives (this computer, the SSH
// server over its live connection, a paired device's folder).
QCoro::Task<ResultadoDeRestauracao> desfazerHunkDoCheckpoint(Ferramentas& executor, Zona zona,
                                                             std::shared_ptr<CheckpointDoTurno> checkpoint,
                                                             QString caminho, int hunk, QString conversaId,
                                                             std::optional<Projeto> projeto);
QCoro::Task<> aceitarTrechoDoCheckpoint(Ferramentas& executor, Zona zona,
                                        std::shared_ptr<CheckpointDoTurno> checkpoint, QString caminho,
                                        int hunk, QString conversaId, std::optional<Projeto> projeto);

} // namespace ferramentas
