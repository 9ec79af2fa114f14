// The root's diagnostics, which the low layers reach through the place installed here.

#include "core/app_state/diagnosticos_da_raiz.h"

#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/base/atividade.h"
#include "core/diagnostico/diagnosticos_do_processo.h"

#include <memory>

namespace {

// The one a test's remake replaces stops its watch and is kept to the end of the process: a
// heartbeat worker still starting, or a sample on its way, resumes on it and finds it stopped.
ParteFeitaNoUso<DiagnosticosDoProcesso>& diagnosticosDaRaiz() {
    static ParteFeitaNoUso<DiagnosticosDoProcesso> diagnosticos(
        [] { return std::make_unique<DiagnosticosDoProcesso>(); },
        [](DiagnosticosDoProcesso& aposentados) { aposentados.parar(); });
    return diagnosticos;
}

} // namespace

namespace diagnosticos_da_raiz {

void ligar() {
    diagnosticos::instalar([]() -> DiagnosticosDoProcesso& { return *diagnosticosDaRaiz(); });
    atividade::instalar([]() -> atividade::Registro& { return (*diagnosticosDaRaiz()).atividade; });
}

} // namespace diagnosticos_da_raiz
