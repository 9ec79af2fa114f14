#include "ui/base/servicos_da_interface.h"

#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/avisos/notificacoes.h"
#include "core/avisos/push.h"
#include "core/diagnostico/log_local.h"
#include "data/store.h"
#include "main/objetos_da_janela.h"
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
#include "ui/chat/entrega_da_tarefa.h"
#include "ui/chat/sanfona_de_acoes.h"
#include "ui/mensagem/bloco_de_texto_editavel.h"
#include "ui/mensagem/codigo_realce.h"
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
        new EstadosDaCaixa({&servicos::notificacoes, &pushDaRaiz, &servicos::log, &servicos::store});
    return *estados;
}

} // namespace

// The window process's root hands these down; until each is one of its members, it is the
// process's one object of its kind.
namespace servicos_ui {

tema::Avisos& avisos() {
    static tema::Avisos avisos;
    return avisos;
}
TelasNoLayout& telasNoLayout() {
    return objetos_da_janela::daRaiz().telasNoLayout();
}
FaixasDoTopo& faixasDoTopo() {
    return objetos_da_janela::daRaiz().faixasDoTopo();
}
AreaTrabalho& areaTrabalho() {
    return objetos_da_janela::daRaiz().areaTrabalho();
}
VisualizadoresDeArquivo& visualizadoresDeArquivo() {
    return objetos_da_janela::daRaiz().visualizadoresDeArquivo();
}
EstadoDasSanfonas& sanfonas() {
    return objetos_da_janela::daRaiz().sanfonas();
}
ServicosDasMidias& midias() {
    return objetos_da_janela::daRaiz().midias();
}
Navegadores& navegadores() {
    return objetos_da_janela::daRaiz().navegadores();
}
FalhasRecentes& falhasRecentes() {
    return objetos_da_janela::daRaiz().falhasRecentes();
}
ServicosDoDestino& destinoDosAvisos() {
    return objetos_da_janela::daRaiz().destinoDosAvisos();
}
ComandosDaBarraDesktop& comandosDaBarra() {
    return objetos_da_janela::daRaiz().comandosDaBarra();
}
MemoriaDaConversa& memoriaDaConversa() {
    return objetos_da_janela::daRaiz().memoriaDaConversa();
}
Formulas& formulas() {
    return objetos_da_janela::daRaiz().formulas();
}
BlocosCongelados& blocosCongelados() {
    return objetos_da_janela::daRaiz().blocosCongelados();
}
ConferidasDasEntregas& conferidasDasEntregas() {
    return objetos_da_janela::daRaiz().conferidasDasEntregas();
}
codigo_realce::MemoriaDoRealce& memoriaDoRealce() {
    return objetos_da_janela::daRaiz().memoriaDoRealce();
}
EstadosDosBlocosEditaveis& estadosDosBlocosEditaveis() {
    return objetos_da_janela::daRaiz().estadosDosBlocosEditaveis();
}
sinapse_page::PedidoDeAbrirSinapse& pedidoDeAbrirSinapse() {
    return objetos_da_janela::daRaiz().pedidoDeAbrirSinapse();
}
MensagensEstado& mensagensEstado() {
    return estadosDaCaixa().mensagens();
}
AtendenteEstado& atendenteEstado() {
    return estadosDaCaixa().atendente();
}

} // namespace servicos_ui
