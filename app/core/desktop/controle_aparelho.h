#pragma once

// The application's end of the native device-control channel
// ("parlatro.zu/controle_aparelho"), used by the device-control tools. No host here
// serves it, so every call fails with "A integração nativa de controle não foi carregada.".

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QString>

class ControleAparelho {
public:
    // Sends the action with its arguments (plus "acao"); the reply as an object (the
    // callers read "ok" and "mensagem"). Throws ErroDeEstado.
    static QCoro::Task<Json> agir(QString acao, Json argumentos);
    // The device's state (the callers read "janela" or "pacote"). Throws ErroDeEstado.
    static QCoro::Task<Json> observar();
};
