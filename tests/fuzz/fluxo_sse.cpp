// A provider's event stream: bytes cut into reads where the fuzzer says, split into lines by
// the shared reader, and read into events by one vendor's reader (the first byte chooses).
#include "alvo_fuzz.h"
#include "core/rede/transport_http.h"
#include "llm/anthropic.h"
#include "llm/gemini.h"
#include "llm/openai_compat.h"
#include "llm/transport_fluxo.h"

#include <exception>
#include <memory>

LUMORA_INICIO_FUZZ

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    if (tamanho < 2) return 0;
    std::unique_ptr<transport::LeitorDeLinhas> leitor;
    switch (dados[0] % 4) {
    case 0:
        leitor = AnthropicTransport::leitorDoFluxoParaTeste();
        break;
    case 1:
        leitor = GeminiTransport::leitorDoFluxoParaTeste();
        break;
    case 2: leitor = std::make_unique<OpenAiCompat::LeitorDoFluxo>(false); break;
    default: leitor = std::make_unique<OpenAiCompat::LeitorDoFluxo>(true); break;
    }
    // Reads of 1..64 bytes, so lines and UTF-8 sequences are cut everywhere.
    const qsizetype passo = qsizetype(dados[1] % 64) + 1;
    const QByteArray corpo = alvo_fuzz::bytes(dados + 2, tamanho - 2);
    transport::DivisorDeLinhas divisor;
    for (qsizetype i = 0; i < corpo.size(); i += passo) {
        QStringList linhas;
        try {
            linhas = divisor.alimentar(corpo.mid(i, passo));
        } catch (const std::exception&) {
            // A line past the stream's ceiling ends the answer with its error.
            return 0;
        }
        std::exception_ptr falha;
        (void)transport::eventosDaLeitura(*leitor, linhas, falha);
        if (falha || leitor->terminou()) return 0;
    }
    std::exception_ptr falha;
    (void)transport::eventosDaLeitura(*leitor, divisor.terminar(), falha);
    if (falha) return 0;
    try {
        (void)leitor->fechar();
    } catch (const std::exception&) {
    }
    return 0;
}
