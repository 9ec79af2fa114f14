#pragma once

// The long-mission state watch: each pass compares every mission's state with the one seen
// on the previous pass and hands each notable change (paused, finished, at its limit,
// stopped) to a handler as one notice event. The first pass only records.

#include "core/avisos/push.h"
#include "core/tarefas/missao_longa.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>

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
