#include "core/tarefas/vigia_tarefas_longas.h"

#include <optional>

VigiaDeTarefasLongas::VigiaDeTarefasLongas(AoMudar aoMudar, Fonte fonte, Titulo titulo)
    : _fonte(std::move(fonte)), _aoMudar(std::move(aoMudar)), _titulo(std::move(titulo)) {}

void VigiaDeTarefasLongas::conferir() {
    const QList<MissaoLonga> missoes = _fonte ? _fonte() : QList<MissaoLonga>{};
    if (!_armada) {
        _armada = true;
        for (const MissaoLonga& m : missoes)
            _vistos.insert(m.id, m.estado);
        return;
    }
    for (const MissaoLonga& m : missoes) {
        std::optional<EstadoMissaoLonga> anterior;
        if (const auto it = _vistos.constFind(m.id); it != _vistos.cend()) anterior = *it;
        _vistos.insert(m.id, m.estado);
        if (!anterior && m.estado != EstadoMissaoLonga::ativa) continue;
        const QString titulo = _titulo ? _titulo(m.conversaId) : QString();
        if (const auto evento = push::eventoDaTarefaLonga(anterior, m, titulo); evento && _aoMudar) _aoMudar(*evento);
    }
}
