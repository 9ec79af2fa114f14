// The root's notices, push session and icon badge, made here on the root's host
// (objetos_da_raiz.h), so the notices' wing does not reach into another wing for the
// preferences it reads.

#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/avisos/bandeja.h"
#include "core/avisos/contador_icone.h"
#include "core/avisos/notificacoes.h"
#include "core/avisos/push.h"

// Made on first use (as before) and kept for the whole process: the wings that post notices
// reach them through their hosts (notificacoes()), the screens and the window root through
// servicos.h.
Notificacoes& ObjetosDaRaiz::notificacoes() {
    static Notificacoes notificacoes(*this);
    return notificacoes;
}

Notificacoes& servicos::notificacoes() {
    return objetosDaRaiz().notificacoes();
}

// Made on first use (as before) and kept for the whole process; only the root names it.
PushLumora& pushDaRaiz() {
    static PushLumora push(objetosDaRaiz());
    return push;
}

// Made on first use and kept for the whole process, serving the badge's channel from then on.
ContadorIcone& servicos::contadorIcone() {
    static ContadorIcone& icone = []() -> ContadorIcone& {
        static ContadorIcone unico;
        unico.servirNoCanal();
        return unico;
    }();
    return icone;
}

// Made on first use and kept for the whole process.
Bandeja& servicos::bandeja() {
    static Bandeja bandeja;
    return bandeja;
}
