// Another assistant's local history as JSON lines: each line read with the importer's depth
// limit and made into what the person saw, for each of the sources the importer knows.
#include "alvo_fuzz.h"
#include "core/conversas/falas_importadas.h"
#include "core/conversas/identidade_importada_legada.h"

LUMORA_INICIO_FUZZ

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    if (tamanho < 1) return 0;
    static const QString fontes[] = {u"claude-code"_qs, u"codex"_qs, u"gemini-cli"_qs};
    const QString& fonte = fontes[dados[0] % 3];
    LeitorDeFalasDoHistorico leitor(fonte);
    for (const QByteArray& linha : alvo_fuzz::bytes(dados + 1, tamanho - 1).split('\n')) {
        const QString texto = QString::fromUtf8(linha).trimmed();
        const auto valor = json::tentarLer(texto.toUtf8(), falas_importadas::kProfundidadeMaxima);
        if (!valor) continue;
        (void)falaVisivelDoHistorico(*valor);
        (void)falas_importadas::textoVisivel(*valor);
        if (!valor->is_object()) continue;
        (void)IdentidadeLegadaDaImportacao::mensagemDoEvento(*valor, fonte);
        if (const auto fala = leitor.ler(*valor); fala && fala->texto.isEmpty()) __builtin_trap();
    }
    return 0;
}
