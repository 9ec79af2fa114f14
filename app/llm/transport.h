#pragma once

// The contract between the system and every language-model transport.

#include "llm/transport_cancelamento.h"
#include "llm/transport_erro.h"
#include "llm/transport_http.h"

#include <QString>

class LlmTransport {
public:
    virtual ~LlmTransport() = default;

    // Readable text of an HTTP failure. `daCasa`: the answer came from the house server
    // (only there does a 402 mean the house balance ran out).
    static QString humanError(int status, const QString& corpo, bool daCasa = true);
};
