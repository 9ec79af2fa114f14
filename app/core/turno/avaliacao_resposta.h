#pragma once

// A thumbs-up or thumbs-down on an answer, with an optional reason, as the normalised
// event the account server receives as coding evidence.

#include "core/base/json.h"

#include <QString>

namespace avaliacao_resposta {

// The reason trimmed and lower-cased when it is one of the known reasons, else empty.
QString normalizarMotivoAvaliacao(const QString& motivo);

struct DadosDaAvaliacao {
    QString version;
    qint64 build = 0;
    QString provider;
    QString model;
    QString mode;   // "code", "zu", anything else counts as chat
    QString status; // the answer's status
    QString rating; // "up" or "down"
    QString reason;
    QString previousRating;
    QString previousReason;
    qint64 tools = 0;
    qint64 tests = 0;
    qint64 failures = 0;
    qint64 fallbacks = 0;
    qint64 durationMs = 0;
    qint64 tokens = 0;
};

// The event object, keys in the wire order. Throws ErroDeArgumento when the rating is
// neither "up" nor "down"; every other value is normalised or limited to its range.
Json eventoDeAvaliacaoResposta(const DadosDaAvaliacao& d);

} // namespace avaliacao_resposta
