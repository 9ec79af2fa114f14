// The root's language choice, which the texts' layer reaches through the place installed here.

#include "core/app_state/idioma_da_raiz.h"

#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/texto/idioma.h"

#include <memory>

namespace {

// The one a test's remake replaces is kept to the end of the process, as the root's other parts
// are; nothing reaches it after (a change a case left waiting on the store's write applies to the
// choice of the moment it resumes).
ParteFeitaNoUso<EscolhaDoIdioma>& idiomaDaRaiz() {
    static ParteFeitaNoUso<EscolhaDoIdioma> idioma([] { return std::make_unique<EscolhaDoIdioma>(); }, {},
                                                   RefeitaPor::soPorTeste);
    return idioma;
}

} // namespace

namespace idioma_da_raiz {

void ligar() {
    idioma::instalar([]() -> EscolhaDoIdioma& { return *idiomaDaRaiz(); });
}

} // namespace idioma_da_raiz

namespace partes_da_raiz {

void refazerIdioma() {
    idiomaDaRaiz().refazer();
    // Qt's own texts follow the fresh choice's Portuguese.
    Idioma::aplicar(QStringLiteral("pt"));
}

} // namespace partes_da_raiz
