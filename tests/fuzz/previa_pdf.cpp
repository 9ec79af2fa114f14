// The page bounds a PDF preview reads from the file's plain text before any rasteriser sees it.
#include "alvo_fuzz.h"
#include "core/documentos/previa_pdf.h"

#include <cmath>

LUMORA_INICIO_FUZZ

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    const auto caixa = previa_pdf::maiorCaixaPdfParaTeste(alvo_fuzz::bytes(dados, tamanho));
    if (caixa && (!std::isfinite(caixa->altura) || !std::isfinite(caixa->largura))) __builtin_trap();
    return 0;
}
