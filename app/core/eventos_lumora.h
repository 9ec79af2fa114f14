#pragma once

// The application event bus: what happens during an AI turn. So far only publishing
// an event to the bus's listeners; the hooks that run on events are still missing.

#include "core/json.h"
#include "core/zona.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

enum class TipoEventoLumora { promptEnviado, tarefaConcluida, cancelamento, tarefaFalhou };

struct EventoLumora {
    TipoEventoLumora tipo = TipoEventoLumora::promptEnviado;
    QString conversaId;
    QString tarefaId;
    QString projetoId;
    Json dados = Json::object();
    qint64 quando = 0;
};

class EventosLumora : public QObject {
    Q_OBJECT
public:
    static EventosLumora& instance();

    // Publishes the event; does nothing in plan mode.
    QCoro::Task<> emitir(Zona zona, EventoLumora evento);

Q_SIGNALS:
    void emitido(const EventoLumora& evento);

private:
    EventosLumora() = default;
};
