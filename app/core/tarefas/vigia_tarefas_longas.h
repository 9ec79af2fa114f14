#pragma once

// The long-mission state watch: each pass compares every mission's state with the one seen
// on the previous pass and hands each notable change (paused, finished, at its limit,
// stopped) to a handler as one notice event. The first pass only records.

#include "core/tarefas/missao_longa.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// One announcement of a long mission's change.
struct EventoDeTarefaLonga {
    QString titulo;
    QString texto;
    QString chave;
    QString link;

    bool operator==(const EventoDeTarefaLonga&) const = default;
};

namespace vigia_tarefas_longas {

// The announcement of a mission that moved from `anterior` to its present state; none
// when the state did not change or the new state is not one the person must hear of.
std::optional<EventoDeTarefaLonga> eventoDaTarefaLonga(std::optional<EstadoMissaoLonga> anterior,
                                                       const MissaoLonga& missao,
                                                       const QString& tituloDaConversa);

} // namespace vigia_tarefas_longas

class VigiaDeTarefasLongas {
public:
    using AoMudar = std::function<void(const EventoDeTarefaLonga&)>;
    using Fonte = std::function<QList<MissaoLonga>()>;
    using Titulo = std::function<QString(const QString& conversaId)>;

    VigiaDeTarefasLongas(AoMudar aoMudar, Fonte fonte, Titulo titulo);

    // One pass. A mission seen before, or one that is active now, is asked about; missions
    // gone from the list keep their last state. A failure of the handler is passed on.
    void conferir();
    bool armada() const { return _armada; }

private:
    Fonte _fonte;
    AoMudar _aoMudar;
    Titulo _titulo;
    QHash<QString, EstadoMissaoLonga> _vistos;
    bool _armada = false;
};
