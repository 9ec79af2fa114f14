#include "ui/base/servicos_da_interface.h"

#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/avisos/notificacoes.h"
#include "core/avisos/push.h"
#include "core/diagnostico/log_local.h"
#include "mensagens/estados_da_caixa.h"
#include "ui/ajustes/navegadores.h"
#include "ui/arquivos/visualizadores_de_arquivo.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/destino_do_aviso.h"
#include "ui/base/faixa_do_topo.h"
#include "ui/base/lumora_title_bar.h"
#include "ui/base/servicos_das_midias.h"
#include "ui/base/tela_no_layout.h"
#include "ui/base/tema.h"
#include "ui/chat/sanfona_de_acoes.h"
#include "ui/mensagem/formulas.h"
#include "ui/mensagem/mensagem_viva.h"
#include "ui/mensagem/respostas_intercaladas.h"
#include "ui/sinapses/pedido_de_abrir_sinapse.h"
#include "ui/tarefas/falhas_recentes.h"

namespace {

// The inbox's states, made on first use and never destroyed: their loops and timers may still
// wake after the shutdown stopped them, and find them there.
EstadosDaCaixa& estadosDaCaixa() {
    static EstadosDaCaixa* estados =
        new EstadosDaCaixa({&Notificacoes::instance, &pushDaRaiz, &LogLocal::instance});
    return *estados;
}

} // namespace

// The window process's root hands these down; until each is one of its members, it is the
// process's one object of its kind.
namespace servicos_ui {

tema::Avisos& avisos() {
    return tema::Avisos::instance();
}
TelasNoLayout& telasNoLayout() {
    return TelasNoLayout::instance();
}
FaixasDoTopo& faixasDoTopo() {
    return FaixasDoTopo::instance();
}
AreaTrabalho& areaTrabalho() {
    return AreaTrabalho::instance();
}
VisualizadoresDeArquivo& visualizadoresDeArquivo() {
    return VisualizadoresDeArquivo::instance();
}
EstadoDasSanfonas& sanfonas() {
    return EstadoDasSanfonas::instance();
}
ServicosDasMidias& midias() {
    return ServicosDasMidias::instance();
}
Navegadores& navegadores() {
    return Navegadores::instance();
}
FalhasRecentes& falhasRecentes() {
    return FalhasRecentes::instance();
}
ServicosDoDestino& destinoDosAvisos() {
    return ServicosDoDestino::instance();
}
ComandosDaBarraDesktop& comandosDaBarra() {
    return ComandosDaBarraDesktop::instance();
}
MemoriaDaConversa& memoriaDaConversa() {
    return MemoriaDaConversa::instance();
}
Formulas& formulas() {
    return Formulas::instance();
}
BlocosCongelados& blocosCongelados() {
    return BlocosCongelados::instance();
}
sinapse_page::PedidoDeAbrirSinapse& pedidoDeAbrirSinapse() {
    return sinapse_page::PedidoDeAbrirSinapse::instance();
}
MensagensEstado& mensagensEstado() {
    return estadosDaCaixa().mensagens();
}
AtendenteEstado& atendenteEstado() {
    return estadosDaCaixa().atendente();
}

} // namespace servicos_ui
