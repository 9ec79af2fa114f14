#pragma once

// The older reading of outside histories, kept only to recognise conversations imported
// by earlier versions without a session id (through the content signature of what they
// read): no channel test, both copies of a doubled message, and another text rule.

#include "core/base/json.h"
#include "core/conversas/falas_importadas.h"

#include <optional>

class IdentidadeLegadaDaImportacao {
public:
    // The legacy fala of one event; its text may be empty.
    static std::optional<Fala> mensagemDoEvento(const Json& evento, const QString& fonte);
    // The legacy fala of a message object.
    static std::optional<Fala> mensagemGenerica(const Json& mensagem, const QString& padrao = {});
    // Nothing below `falas_importadas::kProfundidadeMaxima` levels.
    static QString texto(const Json& valor, int profundidade = 0);
};
