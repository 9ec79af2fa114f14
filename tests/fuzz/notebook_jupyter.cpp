// A notebook file from outside: read, listed for the model, edited and written back.
#include "alvo_fuzz.h"
#include "core/documentos/notebook_jupyter.h"

#include <exception>
#include <optional>

LUMORA_INICIO_FUZZ

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    const QString texto = QString::fromUtf8(alvo_fuzz::bytes(dados, tamanho));
    std::optional<NotebookJupyter> nb;
    try {
        nb.emplace(NotebookJupyter::ler(texto));
    } catch (const std::exception&) {
        return 0;
    }
    (void)nb->renderizar();
    const int n = nb->quantidade();
    for (int i = 1; i <= n && i <= 50; ++i) {
        try {
            (void)nb->fonteDe(i);
        } catch (const std::exception&) {
        }
    }
    try {
        nb->substituir(1, u"x = 1\nprint(x)"_qs, u"code"_qs);
    } catch (const std::exception&) {
    }
    try {
        nb->inserir(std::nullopt, u"# título"_qs, u"markdown"_qs);
    } catch (const std::exception&) {
    }
    // What it writes is a notebook it reads again.
    (void)NotebookJupyter::ler(nb->serializar()).renderizar();
    return 0;
}
