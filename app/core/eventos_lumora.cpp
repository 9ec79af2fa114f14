/*
 * Hands events to listeners through one shared bus, dropping them in plan mode.
 */
#include "core/eventos_lumora.h"

#include "core/modo_plano.h"

EventosLumora& EventosLumora::instance() {
    static EventosLumora e;
    return e;
}

QCoro::Task<> EventosLumora::emitir(Zona zona, EventoLumora evento) {
    if (ModoPlano::ativo(zona)) co_return;
    Q_EMIT emitido(evento);
}
