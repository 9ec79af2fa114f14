#pragma once

// Image and video generation: the image request the tool runner observes (the reading of
// a generation status lives with the records, core/registros/status_de_geracao). Video
// generation joins this module later.

#include "core/base/json.h"
#include "core/registros/status_de_geracao.h"
#include "llm/openai_compat.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

namespace geracao_midia {

// One image from the OpenAI-compatible transport. With progress wanted, each status
// of kind "image" from the house GPUs reaches `aoStatus` while the call runs.
// `transporte` must outlive the call.
QCoro::Task<ImagemGerada> gerarImagemObservavel(std::function<void(const Json&)> aoStatus, QString apiKey,
                                                bool querProgresso, QString modelo, QString descricao,
                                                ProviderProfile perfil, QString tamanho,
                                                OpenAiCompat& transporte);

} // namespace geracao_midia
