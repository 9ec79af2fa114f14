#pragma once

// The window process's own interface objects. The window root makes each on first use and
// owns it; servicos_ui:: (ui/base/servicos_da_interface.h) hands them down to the screens,
// which take them through their constructors or services.

#include <memory>

class AnfitriaoDaAreaTrabalho;
class AreaTrabalho;
class BlocosCongelados;
class ConferidasDasEntregas;
class EstadosDosBlocosEditaveis;
class ComandosDaBarraDesktop;
class DeepLinks;
class EstadoDasSanfonas;
class FaixasDoTopo;
class FalhasRecentes;
class Formulas;
class MemoriaDaConversa;
class Navegadores;
struct ServicosDasMidias;
struct ServicosDoDestino;
class TelasNoLayout;
class VisualizadoresDeArquivo;
namespace codigo_realce {
class MemoriaDoRealce;
}
namespace sinapse_page {
class PedidoDeAbrirSinapse;
}

class ObjetosDaJanela {
public:
    ObjetosDaJanela();
    ~ObjetosDaJanela();
    ObjetosDaJanela(const ObjetosDaJanela&) = delete;
    ObjetosDaJanela& operator=(const ObjetosDaJanela&) = delete;

    Navegadores& navegadores();
    BlocosCongelados& blocosCongelados();
    ConferidasDasEntregas& conferidasDasEntregas();
    codigo_realce::MemoriaDoRealce& memoriaDoRealce();
    EstadosDosBlocosEditaveis& estadosDosBlocosEditaveis();
    MemoriaDaConversa& memoriaDaConversa();
    Formulas& formulas();
    EstadoDasSanfonas& sanfonas();
    FalhasRecentes& falhasRecentes();
    ComandosDaBarraDesktop& comandosDaBarra();
    VisualizadoresDeArquivo& visualizadoresDeArquivo();
    sinapse_page::PedidoDeAbrirSinapse& pedidoDeAbrirSinapse();
    ServicosDasMidias& midias();
    ServicosDoDestino& destinoDosAvisos();
    TelasNoLayout& telasNoLayout();
    FaixasDoTopo& faixasDoTopo();
    AreaTrabalho& areaTrabalho();
    DeepLinks& deepLinks();
    // Test-only: the links' object in use leaves the root; a fresh one, not yet started, is made
    // on the next use.
    void refazerDeepLinksParaTeste();
    // Test-only: the work area in use leaves the root; the next use makes a fresh one, with no
    // layouts, no mosaic, the default sizes and ceiling, not yet loaded. The one replaced is kept
    // to the end of the process, telling no one anything more, as the screens of a case hold it
    // by reference.
    void refazerAreaTrabalhoParaTeste();
    // Test-only: the banners in use leave the root; the next use makes a fresh list, with no
    // banners and no stack. The one replaced tells no one anything more, takes its stack off the
    // screen and is kept to the end of the process, as a banner of a case may still reach it.
    void refazerFaixasDoTopoParaTeste();
    // Test-only: the in-layout screens in use leave the root; the next use makes a fresh one,
    // nothing open, not hosted, no navigator, generation 0. The one replaced is kept to the end
    // of the process, telling no one anything more, as the stage and the areas of a case hold it
    // by reference.
    void refazerTelasNoLayoutParaTeste();
    // Test-only: every object of the window root is made again on its next use, as a fresh
    // process has it. The ones a case's widgets keep by reference (the code colouring's memo, the
    // editable blocks' states, the checked deliveries, the work area, the banners and the
    // in-layout screens) are kept to the end of the process instead of destroyed, as an answer on
    // its way (a colouring from the script engine) may still reach a widget of the case; the rest
    // go, in the order this object's own destruction takes them.
    void refazerTodosParaTeste();

private:
    std::unique_ptr<Navegadores> _navegadores;
    std::unique_ptr<BlocosCongelados> _blocosCongelados;
    std::unique_ptr<ConferidasDasEntregas> _conferidasDasEntregas;
    std::unique_ptr<codigo_realce::MemoriaDoRealce> _memoriaDoRealce;
    std::unique_ptr<EstadosDosBlocosEditaveis> _estadosDosBlocosEditaveis;
    std::unique_ptr<MemoriaDaConversa> _memoriaDaConversa;
    std::unique_ptr<Formulas> _formulas;
    std::unique_ptr<EstadoDasSanfonas> _sanfonas;
    std::unique_ptr<FalhasRecentes> _falhasRecentes;
    std::unique_ptr<ComandosDaBarraDesktop> _comandosDaBarra;
    std::unique_ptr<VisualizadoresDeArquivo> _visualizadoresDeArquivo;
    std::unique_ptr<sinapse_page::PedidoDeAbrirSinapse> _pedidoDeAbrirSinapse;
    std::unique_ptr<ServicosDasMidias> _midias;
    std::unique_ptr<ServicosDoDestino> _destinoDosAvisos;
    std::unique_ptr<TelasNoLayout> _telasNoLayout;
    std::unique_ptr<FaixasDoTopo> _faixasDoTopo;
    // The work area's readings come before it, so they outlive it.
    std::unique_ptr<AnfitriaoDaAreaTrabalho> _anfitriaoDaArea;
    std::unique_ptr<AreaTrabalho> _areaTrabalho;
    std::unique_ptr<DeepLinks> _deepLinks;
};

namespace objetos_da_janela {
// The window root's, made on first use and kept to the end of the process.
ObjetosDaJanela& daRaiz();
} // namespace objetos_da_janela
