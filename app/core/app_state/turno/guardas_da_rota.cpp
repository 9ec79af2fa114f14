/*
 * Holds a route to what it captured when it was built: owner, accounts, named project and answer
 * id. Each check compares that snapshot with the live services and throws at the first mismatch.
 * Tool runs form a chain of completion signals, where a run waits for the one before it and is
 * checked again when its turn comes. Closing sets a flag, completes the signal shared by the
 * zones' edit contexts and then drains the tracked runs. The guards must be owned by a shared_ptr,
 * because the callbacks obtain themselves through shared_from_this or weak_from_this.
 */
#include "core/app_state/turno/guardas_da_rota.h"

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/plano/plano_da_conversa.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/app_state/turno/turno.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/checkpoints/checkpoint.h"
#include "core/conversas/status_na_lista.h"
#include "core/isolamento/isolamento_git.h"
#include "core/nucleo/cerca.h"
#include "core/permissoes/contexto_de_edicao.h"
#include "core/permissoes/modo_plano.h"
#include "core/permissoes/permissoes.h"
#include "core/texto/idioma.h"
#include "data/store.h"

#include <QFileInfo>

namespace {

// Gives an empty owner while the preferences are not loaded, so a route built at that moment is
// refused as soon as a non-empty key appears.
QString donoAtual() {
    return servicos::store().preferenciasCarregadas() ? servicos::store().chaveDoDonoDasTarefas() : QString();
}

} // namespace

// ---- The route's guards

GuardasDaRota::GuardasDaRota(MotorDoTurno& motor, std::shared_ptr<Turno> turno)
    : plano(ModoPlano::ativo(turno->zona)),
      codigo(motor.anfitriao().ajustes().modoCodigoDe(turno->conversa, turno->zona)), _motor(motor),
      _anfitriao(motor.anfitriao()), _t(std::move(turno)) {
    // `plano` and `codigo` are declared before `_t`, so they read `turno` before it is moved away;
    // from here on only `_t` may be used.
    _dono = donoAtual();
    _conta = _anfitriao.sessaoDaConta().contaDasConversas();
    _contaEsperada = _t->contaEsperada.value_or(_conta);
    _mensagemId = _t->placeholder ? _t->placeholder->id : QString();
    _nomeado = servicos::projetos().porNome(_t->conversa.projeto);
}

void GuardasDaRota::validarDonoDoTurno() const {
    const QString conta = _anfitriao.sessaoDaConta().contaDasConversas();
    // The first two comparisons catch a switch since the route began, the third a conversation
    // that belongs to another account. Only the conversation's side is normalised, so " ABC " is
    // compared as "abc" with the account exactly as the service gives it.
    if (donoAtual() != _dono || conta != _conta || _t->conversa.conta.trimmed().toLower() != conta)
        throw json::ErroDeFormato("account_changed");
}

void GuardasDaRota::validarCofreDoTurno() const {
    // The owner goes first, so a changed account is reported as such and not as a project
    // mismatch.
    validarDonoDoTurno();
    // The project is looked up again by name and compared by stable identity, so a name that now
    // finds a different project fails.
    const auto agora = servicos::projetos().porNome(_t->conversa.projeto);
    const auto& doTurno = _t->projetoEfetivo;
    if (!agora || !doTurno || doTurno->naRede() || !_nomeado ||
        agora->identidadeEstavel() != _nomeado->identidadeEstavel())
        throw json::ErroDeFormato("project_mismatch");
    // The turn works in another folder: the session's isolated area, or a worker's
    // parallel area that is still bound to this very task.
    if (doTurno->identidadeEstavel() != agora->identidadeEstavel()) {
        const auto& area = _t->sessao->areaIsolada;
        const bool naAreaIsolada = area && area->caminho() == doTurno->caminho;
        // The parallel-area check, with its task lookups and path resolution, runs only when the
        // folder is not the session's isolated area.
        if (!naAreaIsolada && !areaParalelaContinuaVinculada()) throw json::ErroDeFormato("project_mismatch");
    }
    Permissoes& permissoes = servicos::permissoes();
    if (permissoes.de(_t->zona, Capacidade::arquivos) == Permissao::negar ||
        !permissoes.dentroDaCerca(_t->zona, agora->caminho))
        throw json::ErroDeFormato("files_permission_denied");
}

// Follows the links from the turn to the account, the task, the conversations and finally the
// folders on disk, returning false at the first one that no longer holds.
bool GuardasDaRota::areaParalelaContinuaVinculada() const {
    const Turno& t = *_t;
    if (!t.areaParalela || !t.tarefa || !t.projetoEfetivo) return false;
    const AreaGitParalela& area = *t.areaParalela;
    const Tarefa& tarefa = *t.tarefa;
    Store& store = servicos::store();
    if (!store.preferenciasCarregadas() || store.geracaoContaLocal() != t.geracaoDaConta) return false;
    if (!t.conversa.segundoPlano || t.conversa.conversaPaiId != tarefa.conversaId ||
        tarefa.conversaFilhaId != t.conversa.id || tarefa.donoLocal != t.donoDasTarefas)
        return false;
    Tarefas& tarefas = servicos::tarefas();
    if (!tarefas.pertenceAContaAtual(tarefa)) return false;
    const auto doId = tarefas.porId(tarefa.id);
    const auto daConversa = tarefas.porConversaFilha(t.conversa.id);
    // The stored task is reached by two ways, its id and its child conversation, and both must
    // match the turn's copy. A task without an area also fails here, since an empty optional
    // differs from one that holds `area`.
    if (!doId || !Tarefas::mesmaEntrada(*doId, tarefa) || !daConversa ||
        !Tarefas::mesmaEntrada(*daConversa, tarefa) || daConversa->areaGit != std::optional(area))
        return false;
    if (tarefa.pastaDeTrabalho != area.caminho || t.projetoEfetivo->remoto() ||
        t.projetoEfetivo->caminho != area.caminho)
        return false;
    // A folder that cannot be resolved (gone, unreadable) counts as no longer bound.
    const QString resolvida = nucleo::caminhoReal(area.caminho);
    // The recorded path must already be its own real path: if "/w/t1" has become a link to
    // "/w/t2", it resolves to "/w/t2" and is refused.
    if (resolvida.isEmpty() || resolvida != area.caminho || !t.projetoNomeado) return false;
    const QString origem = nucleo::caminhoReal(t.projetoNomeado->caminho);
    // The empty test keeps an origin that cannot be resolved from matching an area whose recorded
    // origin is empty.
    return !origem.isEmpty() && origem == area.origem;
}

void GuardasDaRota::validarExecucaoDaFerramenta() const {
    validarDonoDoTurno();
    if (_t->sessao->cancelada || _fechadas) throw EdicaoEncerrada();
    if (codigo && _t->projetoEfetivo && !_t->projetoEfetivo->naRede()) validarCofreDoTurno();
}

void GuardasDaRota::conferirLeituraDoPlano() const {
    if (!plano) return;
    try {
        _anfitriao.plano().conferirContaDoPlano(_t->conversa, _contaEsperada);
        const auto& sessao = _t->sessao;
        // Sessions are compared by pointer, so a newer answer in the same conversation fails, and
        // so does a conversation with no live session.
        if (sessao->cancelada || _anfitriao.sessoes().sessoes().value(_t->conversa.id) != sessao ||
            sessao->mensagemId != _mensagemId)
            throw ErroDeEstado(idioma::t(QStringLiteral("A conta mudou durante o envio.")));
    } catch (...) {
        // Reached from either failure above; the conversation is stopped before the error reaches
        // the caller.
        _anfitriao.sessoes().pararEm(_t->conversa.id, false);
        throw;
    }
}

Zona GuardasDaRota::zonaDaExecucao() {
    // The strong reference travels inside the zone's callbacks, so the guards live as long as any
    // copy of the zone does.
    auto self = shared_from_this();
    Zona zona = _t->zona;
    zona.donoDasPermissoes = servicos::store().donoDasPermissoes();
    zona.projetoDasPermissoes = _nomeado ? _nomeado->identidadeNoCatalogo() : QString();
    zona.edicao = std::make_shared<const ContextoDeEdicao>(_inicioDoFechamento,
                                                           [self] { self->validarExecucaoDaFerramenta(); });
    zona.guardaDoCheckpoint = [self] { self->validarDonoDoTurno(); };
    return zona;
}

QCoro::Task<RespostaFerramenta> GuardasDaRota::executarRastreado(Acao acao) {
    // Checked before anything is queued: a refused call never waits.
    validarExecucaoDaFerramenta();
    auto self = shared_from_this();
    // The predecessor is read and replaced with no wait in between, so two calls cannot pick the
    // same one. With calls A, B and C, B waits for A's signal and C for B's.
    const std::shared_ptr<SinalDeFim> anterior = _ultima;
    const auto esta = std::make_shared<SinalDeFim>();
    _ultima = esta;
    _rastreadas.append(esta);

    // The run is bound to its conversation, so the list shows it working and a question the
    // run asks marks that conversation as waiting for the person.
    Zona zona = zonaDaExecucao();
    const std::shared_ptr<const ContextoDeEdicao> edicao = zona.edicao;
    std::function<QCoro::Task<RespostaFerramenta>(Zona)> naVez =
        [self, anterior, edicao, acao = std::move(acao)](Zona z) -> QCoro::Task<RespostaFerramenta> {
        edicao->checar();
        if (anterior) co_await ContextoDeEdicao::aguardar(z, anterior);
        // Account, project or permissions may have changed while this run waited, so the check
        // made at the call is not enough.
        self->validarExecucaoDaFerramenta();
        RespostaFerramenta r = co_await acao(std::move(z));
        // A result that arrives after a stop is refused.
        edicao->checar();
        co_return r;
    };

    // The error is held so that the bookkeeping below happens on success and failure alike; a
    // signal left incomplete would keep the next run waiting.
    std::exception_ptr erro;
    RespostaFerramenta resultado;
    try {
        const QString conversaId = _t->conversa.id;
        resultado = co_await StatusDasConversas::naConversa<RespostaFerramenta>(std::move(zona), conversaId,
                                                                                std::move(naVez));
    } catch (...) {
        erro = std::current_exception();
    }
    _rastreadas.removeOne(esta);
    // A later call may already have put its own signal here, and clearing that one would break the
    // chain for the call after it.
    if (_ultima == esta) _ultima.reset();
    esta->completar();
    if (erro) std::rethrow_exception(erro);
    co_return resultado;
}

QCoro::Task<> GuardasDaRota::encerrarFerramentasRuntime() {
    if (!_encerramento) {
        // The closing object belongs to the guards, so a strong reference in its callback would
        // form a cycle and neither would be freed.
        std::weak_ptr<GuardasDaRota> fraca = weak_from_this();
        _encerramento = std::make_shared<EncerramentoFerramentasRuntime>([fraca]() -> QCoro::Task<> {
            const auto self = fraca.lock();
            if (!self) co_return;
            // The flag is set before the signal completes, so a run woken by the signal already
            // finds the tools closed.
            self->_fechadas = true;
            self->_inicioDoFechamento->completar();
            co_await EncerramentoFerramentasRuntime::drenar(self->_rastreadas);
        });
    }
    // The closing object outlives this call even when the guards go first.
    const auto encerramento = _encerramento;
    co_await encerramento->concluir();
}
