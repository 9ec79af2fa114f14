#pragma once

// The operations media on screen need from other parts of the system: moving a message's
// image into the account's cloud, opening the image viewer, asking where to save a file. The
// message pieces, the viewers and the project tree share them; the window root makes the one
// they share, and the start-up code (or a test) fills it.

#include "core/registros/midias_ferramenta.h"
#include "core/registros/models.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

class QWidget;

struct ServicosDasMidias {
    // Moves the image at `posicao` of the message into the account's cloud or out of it;
    // answers success, with the failure text (empty for none) beside.
    std::function<QCoro::Task<std::pair<bool, QString>>(Message mensagem, int posicao, bool paraANuvem)>
        alternarNuvem;
    // Opens the image viewer at `indice` of the given media.
    std::function<void(QWidget* contexto, QList<MidiaDaAcao> midias, QStringList legendas, int indice)>
        abrirImagem;
    // Where to save a ready file (none: the person cancelled).
    std::function<std::optional<QString>(QWidget* contexto, QString nomeSugerido)> ondeSalvar;
};
