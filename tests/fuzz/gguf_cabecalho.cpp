// A GGUF model file's header: the typed key-value pairs read with every count and length
// checked against the bytes left, and the layer count, context and KV bytes per token worked
// out from them.
#include "alvo_fuzz.h"
#include "ia_local/leitor_gguf.h"

LUMORA_INICIO_FUZZ

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    const auto c = leitor_gguf::deBytes(alvo_fuzz::bytes(dados, tamanho));
    // A KV size is never zero or negative: either a positive sum or nothing.
    if (c && c->kvBytesPorToken && *c->kvBytesPorToken <= 0) __builtin_trap();
    return 0;
}
