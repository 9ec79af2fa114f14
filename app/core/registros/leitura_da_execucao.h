#pragma once

// What the screens read from a task-run record beyond its stage: the effective stage,
// the completion proof, resumption, the request, and the turn checkpoint as the record
// stores it (paths, whether each file changed or was put back). Values only.

#include "core/registros/execucao_tarefa.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace leitura_da_execucao {

// "concluida" when the run's proof is valid, else the stored stage.
QString etapaEfetiva(const ExecucaoDaTarefa& execucao);
// The person's request ("pedido").
QString pedido(const ExecucaoDaTarefa& execucao);
// The proof holds: state "concluida", persistence confirmed, at least one confirmed
// action, no failures or pending items and, for code changes, a persisted file.
bool comprovanteValido(const ExecucaoDaTarefa& execucao);
// The paths the run persisted, from its proof.
QStringList arquivosPersistidos(const ExecucaoDaTarefa& execucao);
// The run offers resumption and has not finished.
bool podeRetomar(const ExecucaoDaTarefa& execucao);

} // namespace leitura_da_execucao

// One file of a stored turn checkpoint.
struct ArquivoSalvoDoCheckpoint {
    QString caminho;
    QString caminhoDestino; // the real project's path when the turn ran in an isolated area
    bool alterado = false;  // the after-state (or the destination's) differs from the before-state
    bool restaurado = false;
};

// The turn checkpoint kept in a task-run record (key "checkpoint").
struct CheckpointSalvo {
    QString id;
    qint64 criadoEm = 0;
    QString estado;
    QList<ArquivoSalvoDoCheckpoint> arquivos;

    // Not restored, and some changed file is not put back yet.
    bool podeDesfazer() const;
    // None when the record holds no checkpoint object or its id is blank.
    static std::optional<CheckpointSalvo> de(const ExecucaoDaTarefa& execucao);
};
