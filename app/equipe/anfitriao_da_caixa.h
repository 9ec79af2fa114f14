#pragma once

// What the team inbox asks of the rest of the program for an arrival while the application
// is in the background: the desktop notification, the sender's photo on it, and what a tap on
// it shows first; and the settings store of the moment, whose local account the room pages
// check their views and downloads against.

#include "core/avisos/avatar_do_aviso.h"
#include "core/registros/objetos_do_processo.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

class AnfitriaoDaCaixa : public virtual StoreDoProcesso {
public:
    virtual ~AnfitriaoDaCaixa() = default;

    // Shows a desktop notification (the system's notifications); `aoTocar` runs on its tap.
    virtual QCoro::Task<> notificarNoDesktop(QString texto, QString titulo, int id,
                                             std::optional<RemetenteDoAviso> remetente,
                                             std::function<void()> aoTocar) = 0;
    // The sender's photo for a notification (the guarded team photo fetch).
    virtual QCoro::Task<std::optional<QByteArray>> fotoDoAviso(QString caminho) = 0;
    // A tapped desktop notification first shows and focuses the main window.
    virtual void tocarNoDesktop() = 0;
};
