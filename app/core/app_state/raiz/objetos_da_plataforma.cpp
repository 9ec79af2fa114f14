// The root's side of the platform kits: the opener every screen and wing hands its addresses
// and files to (plataforma/abrir_externo.h), the desktop's reduced-motion setting the screens
// follow (plataforma/movimento_reduzido.h), the host's side of the photo notices
// (plataforma/avisos_com_foto.h), the process's method channels (plataforma/canal_de_metodos.h)
// and the single-instance socket (plataforma/instancia_unica.h), the last three named in
// raiz/partes_da_plataforma.h.

#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/raiz/partes_da_plataforma.h"
#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/app_state/servicos.h"
#include "plataforma/avisos_com_foto.h"
#include "plataforma/canal_de_metodos.h"
#include "plataforma/instancia_unica.h"
#include "plataforma/movimento_reduzido.h"

#include <memory>

namespace {
// Only a test puts another in place, and only its seam puts the desktop's back: retiring a root
// leaves it, as a case may make a fresh root after naming its opener. The one replaced holds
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

namespace {
// Made on first use; only a test's seam makes it again. The one retired follows the desktop's
// clicks and closings no more; a handler it installed on the channel stays until the channel's
// handlers go, and it is kept to the end of the process.
ParteFeitaNoUso<avisos_com_foto::AvisosComFoto>& avisosComFotoDaRaiz() {
    static ParteFeitaNoUso<avisos_com_foto::AvisosComFoto> avisos(
        [] { return std::make_unique<avisos_com_foto::AvisosComFoto>(); },
        [](avisos_com_foto::AvisosComFoto& aposentados) { aposentados.desligar(); }, RefeitaPor::soPorTeste);
    return avisos;
}
} // namespace

avisos_com_foto::AvisosComFoto& partes_da_plataforma::avisosComFoto() {
    return *avisosComFotoDaRaiz();
}

void partes_da_plataforma::refazerAvisosComFotoParaTeste() {
    avisosComFotoDaRaiz().refazer();
}

namespace {
// The process's method channels: made on first use and kept for the whole process; only a test's
// seam makes them again. The ones retired serve nobody more, and are kept to the end of the
// process, as a call on its way, or a case, may still hold one.
ParteFeitaNoUso<CanaisDeMetodos>& canaisDaRaiz() {
    static ParteFeitaNoUso<CanaisDeMetodos> canais(
        [] { return std::make_unique<CanaisDeMetodos>(); },
        [](CanaisDeMetodos& aposentados) { aposentados.desligar(); }, RefeitaPor::soPorTeste);
    return canais;
}
CanaisDeMetodos& canaisDoProcesso() {
    return *canaisDaRaiz();
}
[[maybe_unused]] const bool canaisEntregues = (canais_de_metodos::definirFonte(&canaisDoProcesso), true);
} // namespace

void partes_da_plataforma::refazerCanaisDeMetodosParaTeste() {
    canaisDaRaiz().refazer();
}

namespace {
// Only a test's seam makes it again; the one retired serves no more (its socket and the peers
// it was reading go with its server) and is kept to the end of the process, as its holder keeps
// every part it retires.
ParteFeitaNoUso<InstanciaUnica>& instanciaDaRaiz() {
    static ParteFeitaNoUso<InstanciaUnica> instancia(
        [] { return std::make_unique<InstanciaUnica>(); },
        [](InstanciaUnica& aposentada) { aposentada.pararDeServir(); }, RefeitaPor::soPorTeste);
    return instancia;
}
} // namespace

InstanciaUnica& partes_da_plataforma::instanciaUnica() {
    return *instanciaDaRaiz();
}

void partes_da_plataforma::refazerInstanciaUnicaParaTeste() {
    instanciaDaRaiz().refazer();
}
