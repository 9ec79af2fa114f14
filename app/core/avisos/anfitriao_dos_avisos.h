#pragma once

// What the notices use of the rest of the program: the preferences (whether desktop notices are
// on, whether their content is hidden, the person's switches per kind of notice and the push
// registration). The root answers it with its store as it is at each call.

#include "core/avisos/avatar_do_aviso.h"
#include "core/registros/models_provedor.h"
#include "core/registros/objetos_do_processo.h"

#include <QString>
#include <optional>

class Notificacoes;

class AnfitriaoDosAvisos : public virtual StoreDoProcesso {};

// Who draws the sender of a finished AI answer's notice (the screens' drawing, which the
// window's start names on the root's host).
class RemetentesDasRespostas {
public:
    virtual ~RemetentesDasRespostas() = default;
    virtual RemetenteDoAviso remetenteDaResposta(const QString& modelo,
                                                 const std::optional<ProviderProfile>& perfil) = 0;
};

// What the desktop notices ask besides the preferences: what the click on a notice without an
// action of its own does (shows and focuses the main window, where this process has one), and
// the sender drawn on a finished AI answer's notice.
class AnfitriaoDasNotificacoes : public virtual AnfitriaoDosAvisos {
public:
    virtual void tocarNoComputador() = 0;
    // None: the product's sender.
    virtual std::optional<RemetenteDoAviso> remetenteDaResposta(const QString& modelo,
                                                                const std::optional<ProviderProfile>& perfil) = 0;
};

// What the push session uses besides the preferences: the desktop notices a notice for the
// other devices is first shown with here.
class AnfitriaoDoPush : public virtual AnfitriaoDosAvisos, public virtual NotificacoesDoProcesso {};
