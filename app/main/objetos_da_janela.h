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
    // Test-only, at the window root's test reset: the screen caches a case's widgets keep by
    // reference (the code colouring's memo, the editable blocks' states, the checked deliveries)
    // are kept to the end of the process instead of going with this object, as an answer on its
    // way (a colouring from the script engine) may still reach a widget of the case.
    void guardarCachesDasTelasParaTeste();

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
// Drops the root's objects, each made anew on its next use: for the tests that go through the
// root's own screens and need them as a fresh process has them.
void reiniciarParaTeste();
} // namespace objetos_da_janela
