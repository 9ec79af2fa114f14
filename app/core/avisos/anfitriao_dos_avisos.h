#pragma once

// What the notices use of the rest of the program: the preferences (whether desktop notices are
// on, whether their content is hidden, the person's switches per kind of notice and the push
// registration). The root answers it with its store as it is at each call.

#include "core/registros/objetos_do_processo.h"

class Notificacoes;

class AnfitriaoDosAvisos : public virtual StoreDoProcesso {};

// What the push session uses besides the preferences: the desktop notices a notice for the
// other devices is first shown with here.
class AnfitriaoDoPush : public virtual AnfitriaoDosAvisos, public virtual NotificacoesDoProcesso {};
