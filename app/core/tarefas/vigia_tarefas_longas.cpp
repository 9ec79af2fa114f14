/*
 * Turns state changes of long missions into worded notices. conferir fetches the current list,
 * looks up each mission's earlier state in _vistos, stores the present one, and leaves it to the
 * free function eventoDaTarefaLonga to decide whether the change gives an event. The handler is
 * called inside the pass, in list order.
 */
#include "core/tarefas/vigia_tarefas_longas.h"

#include "core/avisos/push.h"
#include "core/texto/idioma.h"

#include <optional>

std::optional<EventoDeTarefaLonga>
vigia_tarefas_longas::eventoDaTarefaLonga(std::optional<EstadoMissaoLonga> anterior, const MissaoLonga& m,
                                          const QString& tituloDaConversa) {
    // An empty `anterior` equals no state, so a mission without an earlier state gets past this
    // test.
    if (anterior == m.estado) return std::nullopt;
    QString texto = tituloDaConversa.trimmed();
    if (texto.isEmpty()) texto = m.pedido.trimmed();
    texto = push::cortar(texto, 80);
    const QString detalhe = push::cortar(m.proximoPasso, 140);
    const QString link = push::ehIdDeConversa(m.conversaId)
                             ? u"lumora://conversa/" + m.conversaId + u"?aba=longa"
                             : QStringLiteral("lumora://tarefas?aba=longa");
    // Id, cycle and state make up the key: mission "m7" paused in cycle 3 gives "m7#3#pausada".
    // Pausing again in cycle 4 gives a different key, while a repeat within one cycle gives the
    // same one.
    const QString base = m.id + u'#' + QString::number(m.ciclo);
    const QString detalheOuTexto = detalhe.isEmpty() ? texto : detalhe;
    switch (m.estado) {
    case EstadoMissaoLonga::pausada:
        return EventoDeTarefaLonga{Idioma::texto(QStringLiteral("Tarefa longa pausada")), detalheOuTexto,
                                   base + u"#pausada", link};
    case EstadoMissaoLonga::concluida:
        return EventoDeTarefaLonga{Idioma::texto(QStringLiteral("Tarefa longa concluída")), texto,
                                   base + u"#concluida", link};
    case EstadoMissaoLonga::limiteAtingido:
        return EventoDeTarefaLonga{Idioma::texto(QStringLiteral("Tarefa longa chegou ao limite")),
                                   Idioma::texto(QStringLiteral("Toque para revisar e decidir se continua.")),
                                   base + u"#limite", link};
    case EstadoMissaoLonga::parada:
        return EventoDeTarefaLonga{Idioma::texto(QStringLiteral("Tarefa longa interrompida")), detalheOuTexto,
                                   base + u"#parada", link};
    default:
        return std::nullopt;
    }
}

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
        // The earlier state is copied out before the insert below overwrites it. Storing comes
        // ahead of the handler, so if the handler throws, this change is not announced again, and
        // the missions after it are compared on the next pass.
        if (const auto it = _vistos.constFind(m.id); it != _vistos.cend()) anterior = *it;
        _vistos.insert(m.id, m.estado);
        // A mission first seen already paused or ended is only recorded.
        if (!anterior && m.estado != EstadoMissaoLonga::ativa) continue;
        const QString titulo = _titulo ? _titulo(m.conversaId) : QString();
        if (const auto evento = vigia_tarefas_longas::eventoDaTarefaLonga(anterior, m, titulo);
            evento && _aoMudar)
            _aoMudar(*evento);
    }
}
