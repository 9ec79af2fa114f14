#pragma once

// Image and video generation: the reading of a generation status that a server
// streams, and the image request the tool runner observes. Video generation joins
// this module later.

#include "core/json.h"
#include "llm/openai_compat.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

namespace geracao_midia {

// A valid status as an object of "kind", "provenance", "state" and, when they apply
// and are in range, "queuePosition" and "estimatedSeconds"; none for anything else.
std::optional<Json> normalizarGeracaoMidia(const Json& valor);

// One image from the OpenAI-compatible transport. With progress wanted, each status
// of kind "image" from the house GPUs reaches `aoStatus` while the call runs.
// `transporte` must outlive the call.
QCoro::Task<ImagemGerada> gerarImagemObservavel(std::function<void(const Json&)> aoStatus, QString apiKey,
                                                bool querProgresso, QString modelo, QString descricao,
                                                ProviderProfile perfil, QString tamanho,
                                                OpenAiCompat& transporte);

} // namespace geracao_midia
