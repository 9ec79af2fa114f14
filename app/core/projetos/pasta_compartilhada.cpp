/*
 * Holds the one process-wide source that de() asks for a project's shared folder, and tells a
 * missing file by the opening words of its refusal.
 */
#include "core/projetos/pasta_compartilhada.h"

using namespace Qt::StringLiterals;

namespace {
PastaCompartilhada::Fonte& fonte() {
    static PastaCompartilhada::Fonte f;
    return f;
}
} // namespace

bool PastaCompartilhada::ehArquivoAusente(const ErroDePasta& e) {
    return e.mensagem().startsWith(u"Não achei esse arquivo"_s);
}

std::shared_ptr<PastaCompartilhada> PastaCompartilhada::de(const std::optional<Projeto>& projeto) {
    const Fonte& f = fonte();
    // An empty std::function tests false.
    return f ? f(projeto) : nullptr;
}

PastaCompartilhada::Fonte PastaCompartilhada::instalarFonte(Fonte nova) {
    Fonte antiga = std::move(fonte());
    fonte() = std::move(nova);
    return antiga;
}
