// The text of Word, Excel and PowerPoint files: raw ZIP bytes, or a new document's package
// with fuzzed XML in its main parts. The first byte chooses which.
#include "alvo_fuzz.h"
#include "core/documentos/documentos.h"
#include "pacotes_fuzz.h"

LUMORA_INICIO_FUZZ

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    if (tamanho < 1) return 0;
    const QByteArray resto = alvo_fuzz::bytes(dados + 1, tamanho - 1);
    static const QString nomes[] = {u"a.docx"_qs, u"a.xlsx"_qs, u"a.pptx"_qs};
    const int modo = dados[0] % 6;
    const QString& nome = nomes[modo % 3];
    QByteArray arquivo = resto;
    if (modo >= 3) arquivo = pacotes_fuzz::montar(pacotes_fuzz::Tipo(modo - 3), resto);
    const Documentos::Leitura lida = Documentos::lerBytes(arquivo, nome);
    if (lida.motivo ? lida.motivo->isEmpty() : lida.texto.isEmpty()) __builtin_trap();
    if (lida.texto.size() > Documentos::kMaiorTexto) __builtin_trap();
    return 0;
}
