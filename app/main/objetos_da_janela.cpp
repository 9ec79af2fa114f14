#include "main/objetos_da_janela.h"

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/desktop/deep_links.h"
#include "ui/ajustes/navegadores.h"
#include "ui/arquivos/visualizadores_de_arquivo.h"
#include "ui/base/area_trabalho.h"
#include "ui/base/destino_do_aviso.h"
#include "ui/base/faixa_do_topo.h"
#include "ui/base/lumora_title_bar.h"
#include "ui/base/servicos_das_midias.h"
#include "ui/base/tela_no_layout.h"
#include "ui/chat/entrega_da_tarefa.h"
#include "ui/chat/sanfona_de_acoes.h"
#include "ui/mensagem/bloco_de_texto_editavel.h"
#include "ui/mensagem/codigo_realce.h"
#include "ui/mensagem/formulas.h"
#include "ui/mensagem/mensagem_viva.h"
#include "ui/mensagem/respostas_intercaladas.h"
#include "ui/sinapses/pedido_de_abrir_sinapse.h"
#include "ui/tarefas/falhas_recentes.h"

#include <memory>
#include <vector>

namespace {

std::unique_ptr<ObjetosDaJanela> g_objetos;

// The object `guardado` held, kept to the end of the process instead of destroyed; `parar`, when
// given, first stops what it still does.
template <typename T> void guardarAteOFim(std::unique_ptr<T>& guardado, void (*parar)(T&) = nullptr) {
    static std::vector<std::unique_ptr<T>> guardados;
    if (!guardado) return;
    if (parar) parar(*guardado);
    guardados.push_back(std::move(guardado));
}

// A list of banners retired: tells no one anything more, then lets every banner go, which takes
// its stack off the screen.
void pararFaixas(FaixasDoTopo& faixas) {
    desligarAposentada(faixas);
    const QList<FaixaPtr> mostradas = faixas.faixas();
    for (const FaixaPtr& faixa : mostradas)
        faixas.dispensar(faixa);
}

// The object `guardado` holds, made with `argumentos` on first use.
template <typename T, typename... Argumentos>
T& feito(std::unique_ptr<T>& guardado, Argumentos&&... argumentos) {
    if (!guardado) guardado = std::make_unique<T>(std::forward<Argumentos>(argumentos)...);
    return *guardado;
}

// The work area's readings: the central state's open conversation, its code flag and ZU mode,
// and the store of this moment.
class AreaTrabalhoNaRaiz final : public AnfitriaoDaAreaTrabalho {
public:
    std::optional<QString> idDaConversaAberta() override {
        const auto& aberta = AppState::instance().conversaAberta().atual();
        return aberta ? std::optional<QString>(aberta->id) : std::nullopt;
    }
    bool modoCodigo() override {
        const auto& aberta = AppState::instance().conversaAberta().atual();
        return aberta && aberta->codigo;
    }
    bool modoZu() override { return AppState::instance().ajustes().zu(); }
    Store& store() override { return servicos::store(); }
};

} // namespace

ObjetosDaJanela::ObjetosDaJanela() = default;
ObjetosDaJanela::~ObjetosDaJanela() = default;

Navegadores& ObjetosDaJanela::navegadores() {
    return feito(_navegadores);
}

BlocosCongelados& ObjetosDaJanela::blocosCongelados() {
    return feito(_blocosCongelados);
}

ConferidasDasEntregas& ObjetosDaJanela::conferidasDasEntregas() {
    return feito(_conferidasDasEntregas);
}

codigo_realce::MemoriaDoRealce& ObjetosDaJanela::memoriaDoRealce() {
    return feito(_memoriaDoRealce);
}

EstadosDosBlocosEditaveis& ObjetosDaJanela::estadosDosBlocosEditaveis() {
    return feito(_estadosDosBlocosEditaveis);
}

MemoriaDaConversa& ObjetosDaJanela::memoriaDaConversa() {
    return feito(_memoriaDaConversa);
}

Formulas& ObjetosDaJanela::formulas() {
    return feito(_formulas, servicos::motorJs());
}

EstadoDasSanfonas& ObjetosDaJanela::sanfonas() {
    return feito(_sanfonas);
}

FalhasRecentes& ObjetosDaJanela::falhasRecentes() {
    return feito(_falhasRecentes, servicos::tarefas());
}

ComandosDaBarraDesktop& ObjetosDaJanela::comandosDaBarra() {
    return feito(_comandosDaBarra);
}

VisualizadoresDeArquivo& ObjetosDaJanela::visualizadoresDeArquivo() {
    return feito(_visualizadoresDeArquivo);
}

sinapse_page::PedidoDeAbrirSinapse& ObjetosDaJanela::pedidoDeAbrirSinapse() {
    return feito(_pedidoDeAbrirSinapse);
}

ServicosDasMidias& ObjetosDaJanela::midias() {
    return feito(_midias);
}

ServicosDoDestino& ObjetosDaJanela::destinoDosAvisos() {
    return feito(_destinoDosAvisos);
}

TelasNoLayout& ObjetosDaJanela::telasNoLayout() {
    return feito(_telasNoLayout);
}

FaixasDoTopo& ObjetosDaJanela::faixasDoTopo() {
    return feito(_faixasDoTopo);
}

AreaTrabalho& ObjetosDaJanela::areaTrabalho() {
    if (!_anfitriaoDaArea) _anfitriaoDaArea = std::make_unique<AreaTrabalhoNaRaiz>();
    return feito(_areaTrabalho, *_anfitriaoDaArea);
}

DeepLinks& ObjetosDaJanela::deepLinks() {
    return feito(_deepLinks);
}

// The one it replaces is kept to the end of the process, not destroyed: a link the case left on
// its way may still finish on it.
void ObjetosDaJanela::refazerDeepLinksParaTeste() {
    guardarAteOFim(_deepLinks);
}

void ObjetosDaJanela::refazerAreaTrabalhoParaTeste() {
    // Its readings stay: they hold nothing of their own, and the one retired still reads them.
    guardarAteOFim(_areaTrabalho, desligarAposentada<AreaTrabalho>);
}

void ObjetosDaJanela::refazerFaixasDoTopoParaTeste() {
    guardarAteOFim(_faixasDoTopo, pararFaixas);
}

void ObjetosDaJanela::refazerTelasNoLayoutParaTeste() {
    guardarAteOFim(_telasNoLayout, desligarAposentada<TelasNoLayout>);
}

void ObjetosDaJanela::refazerTodosParaTeste() {
    guardarAteOFim(_memoriaDoRealce);
    guardarAteOFim(_estadosDosBlocosEditaveis);
    guardarAteOFim(_conferidasDasEntregas);
    refazerAreaTrabalhoParaTeste();
    refazerFaixasDoTopoParaTeste();
    refazerTelasNoLayoutParaTeste();
    _deepLinks.reset();
    _destinoDosAvisos.reset();
    _midias.reset();
    _pedidoDeAbrirSinapse.reset();
    _visualizadoresDeArquivo.reset();
    _comandosDaBarra.reset();
    _falhasRecentes.reset();
    _sanfonas.reset();
    _formulas.reset();
    _memoriaDaConversa.reset();
    _blocosCongelados.reset();
    _navegadores.reset();
}

namespace objetos_da_janela {

ObjetosDaJanela& daRaiz() {
    if (!g_objetos) g_objetos = std::make_unique<ObjetosDaJanela>();
    return *g_objetos;
}

} // namespace objetos_da_janela
