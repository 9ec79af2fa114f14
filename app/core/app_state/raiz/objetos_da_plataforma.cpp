// The root's side of the platform kits: the opener every screen and wing hands its addresses
// and files to (plataforma/abrir_externo.h), and the desktop's reduced-motion setting the screens
// follow (plataforma/movimento_reduzido.h).

#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/app_state/servicos.h"
#include "plataforma/movimento_reduzido.h"

#include <memory>

namespace {
// Only a test puts another in place, and only its seam puts the desktop's back: the root's own
// reset leaves it, as a case may reset the root after naming its opener. The one replaced holds
// nothing, and is kept to the end of the process as its holder keeps every part it retires.
ParteFeitaNoUso<abrir_externo::Abridor>& abridorDaRaiz() {
    static ParteFeitaNoUso<abrir_externo::Abridor> abridor(
        [] { return std::make_unique<abrir_externo::AbridorDoDesktop>(); }, {}, RefeitaPor::soPorTeste);
    return abridor;
}
} // namespace

abrir_externo::Abridor& ObjetosDaRaiz::abridor() {
    return *abridorDaRaiz();
}

void ObjetosDaRaiz::substituirAbridorParaTeste(std::unique_ptr<abrir_externo::Abridor> abridor) {
    if (!abridor) abridor = std::make_unique<abrir_externo::AbridorDoDesktop>();
    abridorDaRaiz().substituir(std::move(abridor));
}

namespace {
// Made on first use, reading the portal, and kept for the whole process; only a test's seam
// puts another in place. The one replaced tells no screen anything more, and is kept to the end
// of the process, as a screen made before may still hold it.
ParteFeitaNoUso<MovimentoReduzido>& movimentoDaRaiz() {
    static ParteFeitaNoUso<MovimentoReduzido> movimento([] { return MovimentoReduzido::doPortal(); },
                                                        desligarAposentada<MovimentoReduzido>,
                                                        RefeitaPor::soPorTeste);
    return movimento;
}
} // namespace

MovimentoReduzido& servicos::movimentoReduzido() {
    return *movimentoDaRaiz();
}

void ObjetosDaRaiz::refazerMovimentoReduzidoParaTeste() {
    movimentoDaRaiz().substituir(std::make_unique<MovimentoReduzido>());
}
