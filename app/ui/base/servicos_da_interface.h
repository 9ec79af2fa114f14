#pragma once

// The interface's process objects, for the default arguments of the screens that take them:
// the window process's root (main/) makes them and hands them down. A screen takes the ones it
// uses through its constructor or its family's services object, defaulting to these, so a test
// or a second window can give it others; it never asks an object for itself.

namespace tema {
class Avisos;
}
namespace codigo_realce {
class MemoriaDoRealce;
}
namespace sinapse_page {
class PedidoDeAbrirSinapse;
}
class TelasNoLayout;
class FaixasDoTopo;
class AreaTrabalho;
class VisualizadoresDeArquivo;
class EstadoDasSanfonas;
class ServicosDasMidias;
class Navegadores;
class FalhasRecentes;
class ServicosDoDestino;
class ComandosDaBarraDesktop;
class MemoriaDaConversa;
class Formulas;
class BlocosCongelados;
class ConferidasDasEntregas;
class EstadosDosBlocosEditaveis;
class MensagensEstado;
class AtendenteEstado;

namespace servicos_ui {

// The theme's change signal (a new mode, scale or palette made the application's).
tema::Avisos& avisos();
// The screens opened inside the layout, beside the chat, and the stage that shows them.
TelasNoLayout& telasNoLayout();
// The banners at the top of the window.
FaixasDoTopo& faixasDoTopo();
// How the chat's work area is laid out: side panel, terminal dock, widths and the mosaic.
AreaTrabalho& areaTrabalho();
// The files shown in the in-app file viewer, as tabs per conversation.
VisualizadoresDeArquivo& visualizadoresDeArquivo();
// The open states of the chat's collapsible cards, by key.
EstadoDasSanfonas& sanfonas();
// What media on screen needs elsewhere: moving an image to the cloud, the viewer, saving.
ServicosDasMidias& midias();
// The in-app browser sessions, one per workspace.
Navegadores& navegadores();
// The recent background-task failures and which of them were seen.
FalhasRecentes& falhasRecentes();
// Where a notice leads when a person clicks it.
ServicosDoDestino& destinoDosAvisos();
// The title bar's commands the pages register (the side list's toggle among them).
ComandosDaBarraDesktop& comandosDaBarra();
// The register of the message rows built last.
MemoriaDaConversa& memoriaDaConversa();
// The formulas drawn in messages, and their cache.
Formulas& formulas();
// The frozen blocks of the answers drawn with tool groups, per message.
BlocosCongelados& blocosCongelados();
// What a finished task's delivery last found on the disk, shared by every chat screen.
ConferidasDasEntregas& conferidasDasEntregas();
// The memo of code coloured by syntax, shared by every screen that shows code.
codigo_realce::MemoriaDoRealce& memoriaDoRealce();
// The states of the editable prose blocks of the answers, by block key.
EstadosDosBlocosEditaveis& estadosDosBlocosEditaveis();
// The count of requests to open a companion's chat, which the chat page follows.
sinapse_page::PedidoDeAbrirSinapse& pedidoDeAbrirSinapse();
// The inbox's state (its count of conversations that need a person, on the rail).
MensagensEstado& mensagensEstado();
// The inbox's AI attendant state (its agents, modes and hand-overs), made with the inbox's state.
AtendenteEstado& atendenteEstado();

} // namespace servicos_ui
