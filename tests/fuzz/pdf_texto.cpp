// A PDF's text read from any bytes: a reason or a text, within a second and the memory cap.
#include "alvo_fuzz.h"
#include "core/documentos/pdf_texto.h"

LUMORA_INICIO_FUZZ

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    const QByteArray entrada = alvo_fuzz::bytes(dados, tamanho);
    const ResultadoPdf r = PdfTexto::extrair(entrada);
    // A failure always names its reason; a success always has text.
    if (r.erro ? r.erro->isEmpty() : r.texto.isEmpty()) __builtin_trap();
    const auto inflado = PdfTexto::inflar(entrada, 1 << 20);
    if (inflado && inflado->size() > (1 << 20)) __builtin_trap();
    return 0;
}
