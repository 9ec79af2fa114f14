#pragma once

// The author of a message in a shared chat: a view over the author's map (keys
// such as "id", "sid", "fid", "nome", "foto", "aviso"). The shared-chat services
// that fill and read it join this module later.

#include "core/base/json.h"

#include <QString>

class AutorDaMensagem {
public:
    // Takes a copy of a JSON object; anything else gives an empty author.
    explicit AutorDaMensagem(Json mapa);

    const Json& mapa() const { return _mapa; }
    // Text form of a key's value; empty when missing or null.
    QString texto(const char* chave) const;

private:
    Json _mapa;
};
