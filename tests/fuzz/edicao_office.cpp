// Edits of an existing Word, Excel or PowerPoint file whose parts came from outside: raw ZIP
// bytes, or a new document's package with fuzzed XML. The first byte chooses which.
#include "alvo_fuzz.h"
#include "pacotes_fuzz.h"

#include <exception>

LUMORA_INICIO_FUZZ

namespace {

QByteArray editar(pacotes_fuzz::Tipo tipo, const QByteArray& arquivo) {
    switch (tipo) {
    case pacotes_fuzz::Tipo::word: {
        static const Json trocas = json::ler(QByteArray(R"j([{"antigo": "linha", "novo": "outra"},
                                                           {"antigo": "a", "novo": "<&>"}])j"));
        return DocumentosOffice::editarWord(arquivo, trocas, u"fim"_qs);
    }
    case pacotes_fuzz::Tipo::planilha: {
        static const Json alteracoes = json::ler(QByteArray(R"j([{"celula": "A1", "valor": "x"},
            {"celula": "C7", "formula": "SUM(A1:B2)"}, {"celula": "XFD1048576", "valor": 3},
            {"celula": "B2", "valor": null}])j"));
        return PlanilhasExcel::editar(arquivo, alteracoes, {});
    }
    case pacotes_fuzz::Tipo::apresentacao: break;
    }
    static const Json trocas = json::ler(QByteArray(R"j([{"slide": 1, "antigo": "a", "novo": "b"},
                                                       {"slide": 2, "antigo": "dois", "novo": "três"}])j"));
    return DocumentosOffice::editarPowerPoint(arquivo, trocas);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    if (tamanho < 1) return 0;
    const QByteArray resto = alvo_fuzz::bytes(dados + 1, tamanho - 1);
    const int modo = dados[0] % 6;
    const auto tipo = pacotes_fuzz::Tipo(modo % 3);
    QByteArray editado;
    try {
        const QByteArray arquivo = modo >= 3 ? pacotes_fuzz::montar(tipo, resto) : resto;
        editado = editar(tipo, arquivo);
    } catch (const std::exception&) {
        // A refusal with its reason is the expected answer to a broken file.
        return 0;
    }
    // What an edit writes is a package the reader opens again (a throw here ends the run).
    PacoteZip relido(editado);
    return 0;
}
