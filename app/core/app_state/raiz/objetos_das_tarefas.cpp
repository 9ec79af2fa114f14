// The root's task registry, terminal registry and automatic connections, each made here on the
// root's host (objetos_da_raiz.h), so neither the tasks' wing nor the terminals' reaches into
// another wing for the process objects they work with; and the long-task wing's other objects,
// which the central state makes and hands down.

#include "core/app_state/app_state.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/religador/religador.h"
#include "core/app_state/servicos.h"
#include "core/projetos/projeto.h"
#include "core/tarefas/execucoes_externas.h"
#include "core/tarefas/executor_externo.h"
#include "core/tarefas/missao_longa.h"
#include "core/tarefas/recursos_tarefa.h"
#include "core/terminal/ambiente.h"
#include "core/terminal/conexao_automatica.h"
#include "data/store.h"

// The root's task registry: made on first use and kept until static destruction, as are the ones
// a test's remake replaces (a task's check or a worker's run may still resume on its own); the
// wings reach it through their hosts, the screens and the central state through servicos.h. The
// one let go of tells no one anything more and stops every task's tree and monitor.
namespace {
ParteFeitaNoUso<Tarefas>& tarefasDaRaiz(ObjetosDaRaiz& raiz) {
    static ParteFeitaNoUso<Tarefas> tarefas([&raiz] { return std::make_unique<Tarefas>(raiz); },
                                            [](Tarefas& antigas) {
                                                desligarAposentada(antigas);
                                                antigas.encerrarJa();
                                            },
                                            RefeitaPor::soPorTeste);
    return tarefas;
}
} // namespace

Tarefas& ObjetosDaRaiz::tarefas() {
    return *tarefasDaRaiz(*this);
}

// What the root named for the old registry goes with it.
void partes_da_raiz::refazerTarefas() {
    tarefasDaRaiz(objetosDaRaiz()).refazer();
    objetosDaRaiz().esquecerRespostasDasTarefas();
}

// The wings reach the terminal registry through their hosts, the central state and the
// screens through servicos.h.
Terminais& ObjetosDaRaiz::terminais() {
    static Terminais terminais(*this);
    return terminais;
}

std::optional<QString> ObjetosDaRaiz::conversaDosTerminais() {
    if (!_conversaDosTerminais) return std::nullopt;
    return AppState::instance().conversaAberta().idAberto();
}

void ObjetosDaRaiz::ligarConversaDosTerminais() {
    _conversaDosTerminais = true;
}

std::optional<QString> ObjetosDaRaiz::pastaDoShell(const Zona& zona) {
    if (!_pastaDoShell) return std::nullopt;
    const Projetos& projetos = this->projetos();
    return projetos.pastaDeTrabalhoDe(zona, projetos.atual(zona));
}

void ObjetosDaRaiz::ligarPastaDoShell(bool ligada) {
    _pastaDoShell = ligada;
}

QCoro::Task<std::optional<bool>> ObjetosDaRaiz::religarPeloCofre(std::shared_ptr<Terminal> terminal,
                                                                 Servidor servidor) {
    auto* religador = static_cast<Religador*>(_religador.data());
    if (!religador) co_return std::nullopt;
    co_return co_await religador->reconectarTerminalPeloCofre(std::move(terminal), std::move(servidor));
}

void ObjetosDaRaiz::definirReligador(QObject* religador) {
    _religador = religador;
}

// Kept by whoever names them, alive while they are named.
PerguntasDosTerminais* ObjetosDaRaiz::perguntasDosTerminais() {
    return _perguntasDosTerminais;
}

void ObjetosDaRaiz::definirPerguntasDosTerminais(PerguntasDosTerminais* perguntas) {
    _perguntasDosTerminais = perguntas;
}

// The automatic connections are the root's alone: the reconnection service and the account
// session reach them here, the screens through servicos.h; their attempts are the
// reconnection service's.
namespace {
ParteFeitaNoUso<ConexaoAutomatica>& conexaoDaRaiz() {
    static ParteFeitaNoUso<ConexaoAutomatica> conexao(
        [&raiz = objetosDaRaiz()] { return std::make_unique<ConexaoAutomatica>(raiz); },
        desligarAposentada<ConexaoAutomatica>, RefeitaPor::soPorTeste);
    return conexao;
}
} // namespace

ConexaoAutomatica& servicos::conexaoAutomatica() {
    return *conexaoDaRaiz();
}

// The old ones stop everything first, as the start's stop does; the reconnection service's
// hooks take the new ones from the store (AppState::_valoresIniciais).
void partes_da_raiz::refazerConexaoAutomatica() {
    if (ConexaoAutomatica* antiga = conexaoDaRaiz().feita()) antiga->pararTudo();
    conexaoDaRaiz().refazer();
}

// The environment probe: made on first use and kept to the end of the process, as are the ones a
// test's remake lets go of, since a probe still running reaches its own when it ends; the one let
// go of starts nothing more.
namespace {
ParteFeitaNoUso<Ambiente>& ambienteDaRaiz() {
    static ParteFeitaNoUso<Ambiente> ambiente([] { return std::make_unique<Ambiente>(); },
                                              [](Ambiente& antigo) { antigo.parar(); }, RefeitaPor::soPorTeste);
    return ambiente;
}
} // namespace

Ambiente& servicos::ambiente() {
    return *ambienteDaRaiz();
}

void partes_da_raiz::refazerAmbiente() {
    ambienteDaRaiz().refazer();
}

bool ObjetosDaRaiz::conversaVisivel(const QString& conversaId) {
    return _visibilidadeDasTarefas && _visibilidadeDasTarefas(conversaId);
}

QString ObjetosDaRaiz::servidorDaConversa(const QString& conversaId) {
    return _servidorDasTarefas ? _servidorDasTarefas(conversaId) : QString();
}

void ObjetosDaRaiz::tarefaTerminou(const Tarefa& tarefa) {
    if (_fimDasTarefas) _fimDasTarefas(tarefa);
}

AgentesDasTarefas* ObjetosDaRaiz::agentes() {
    return _agentesDasTarefas;
}

void ObjetosDaRaiz::definirVisibilidadeDasTarefas(std::function<bool(const QString&)> visivel) {
    _visibilidadeDasTarefas = std::move(visivel);
}

void ObjetosDaRaiz::definirServidorDasTarefas(std::function<QString(const QString&)> servidor) {
    _servidorDasTarefas = std::move(servidor);
}

void ObjetosDaRaiz::definirFimDasTarefas(std::function<void(const Tarefa&)> aoTerminar) {
    _fimDasTarefas = std::move(aoTerminar);
}

void ObjetosDaRaiz::definirAgentesDasTarefas(AgentesDasTarefas* agentes) {
    _agentesDasTarefas = agentes;
}

void ObjetosDaRaiz::esquecerRespostasDasTarefas() {
    _visibilidadeDasTarefas = nullptr;
    _servidorDasTarefas = nullptr;
    _fimDasTarefas = nullptr;
    _agentesDasTarefas = nullptr;
}

QCoro::Task<SessaoAutomatica> ObjetosDaRaiz::conectarAutomatica(DestinoAutomatico destino) {
    co_return co_await AppState::instance().religador().conectarAutomatico(std::move(destino));
}

namespace {
// Never destroyed, nor the ones a test's remake replaces: the runs' periodic pass may still be
// under way while the process ends.
ParteFeitaNoUso<CatalogoExecutoresExternos>& catalogoDosExecutores() {
    static auto* const catalogo = new ParteFeitaNoUso<CatalogoExecutoresExternos>(
        [] { return std::make_unique<CatalogoExecutoresExternos>(); },
        desligarAposentada<CatalogoExecutoresExternos>, RefeitaPor::soPorTeste);
    return *catalogo;
}

ParteFeitaNoUso<ExecucoesExternas>& execucoesDosExecutores() {
    static auto* const execucoes = new ParteFeitaNoUso<ExecucoesExternas>(
        [] { return std::make_unique<ExecucoesExternas>(objetosDaRaiz()); },
        desligarAposentada<ExecucoesExternas>, RefeitaPor::soPorTeste);
    return *execucoes;
}
} // namespace

CatalogoExecutoresExternos& AppState::executoresExternos() {
    return *catalogoDosExecutores();
}

ExecucoesExternas& AppState::execucoesExternas() {
    return *execucoesDosExecutores();
}

// The runs' periodic pass holds the catalogue it was started with: both are made again
// together, the old pass stopped first; the next boot starts the new runs' pass.
void partes_da_raiz::refazerExecutoresExternos() {
    if (ExecucoesExternas* execucoes = execucoesDosExecutores().feita())
        execucoes->pararReconciliacaoPeriodica();
    execucoesDosExecutores().refazer();
    catalogoDosExecutores().refazer();
}

// Kept by the root's host, which the task registry asks at each check, so a check never makes
// the central state; never destroyed (a check may still be under way while the process ends).
namespace {
ParteFeitaNoUso<RecursosTarefaLonga>& recursosDaRaiz() {
    static auto* const recursos = new ParteFeitaNoUso<RecursosTarefaLonga>(
        [] { return std::make_unique<RecursosTarefaLonga>(); }, desligarAposentada<RecursosTarefaLonga>,
        RefeitaPor::soPorTeste);
    return *recursos;
}
} // namespace

RecursosTarefaLonga& ObjetosDaRaiz::recursosDasTarefas() {
    return *recursosDaRaiz();
}

void partes_da_raiz::refazerRecursosDasTarefas() {
    recursosDaRaiz().refazer();
}

RecursosTarefaLonga& AppState::recursosDasTarefas() {
    return objetosDaRaiz().recursosDasTarefas();
}

// Kept by the root's host too, for the same reason: a task's protective pause stops missions.
namespace {
ParteFeitaNoUso<MissoesLongas>& missoesDaRaiz() {
    static auto* const missoes =
        new ParteFeitaNoUso<MissoesLongas>([] { return std::make_unique<MissoesLongas>(); },
                                           desligarAposentada<MissoesLongas>, RefeitaPor::soPorTeste);
    return *missoes;
}
} // namespace

MissoesLongas& ObjetosDaRaiz::missoesLongas() {
    return *missoesDaRaiz();
}

void partes_da_raiz::refazerMissoesLongas() {
    missoesDaRaiz().refazer();
}

MissoesLongas& AppState::missoesLongas() {
    return objetosDaRaiz().missoesLongas();
}

// The client reads its credential from the vault of the moment.
std::optional<ClienteExecutorExterno>
ObjetosDaRaiz::clienteDe(const ConfiguracaoExecutorExterno& configuracao) {
    if (!AppState::instance().transporteDosExecutoresLigado()) return std::nullopt;
    return ClienteExecutorExterno(configuracao,
                                  executor_externo::transporteHttpExecutorExterno([this](QString referencia) {
                                      return store().readKey(std::move(referencia));
                                  }));
}
