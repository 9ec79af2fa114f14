// The parallel queue: parallel tasks (workers in their own git work area) wait paused for a
// slot and start strictly first in, first out, one dispatch at a time; their place in the
// queue, re-queueing and removing a waiting one.

#include "core/tarefas/tarefas.h"

#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/git/git_paralelo.h"
#include "core/texto/idioma.h"
#include "data/store.h"

#include <QHash>

using namespace Qt::StringLiterals;
using models::EstadoTarefa;

namespace {

// The most agents that run at once whatever the preferences say, and the answer used while the
// preferences have not loaded.
constexpr int kLimiteDoAparelho = 8;
constexpr int kPorConversa = 4;

// Looks at type and state alone, so an agent that did not come through the queue, or that belongs
// to another account, takes up a slot too.
bool agenteRodando(const Tarefa& t) {
    return t.tipo == models::TipoTarefa::agente && t.estado == EstadoTarefa::rodando;
}

} // namespace

int Tarefas::limiteParalelas() const {
    Store& s = _anfitriao.store();
    if (!s.preferenciasCarregadas()) return kLimiteDoAparelho;
    // The floor of 1 keeps the queue able to move: a preference of 0 counts as 1, and one of 12 as
    // 8.
    const int simultaneas = std::clamp(s.limitesParaHardware(s.hardwareTarefaLonga()).simultaneas, 1, kLimiteDoAparelho);
    return std::min(kLimiteDoAparelho, simultaneas);
}

// The queue is not stored anywhere: it is derived on each call from the waiting flag, and what
// comes back are copies that do not follow later changes.
QList<Tarefa> Tarefas::filaParalelaDaConta() const {
    // The list is newest first: the queue is creation order.
    QList<Tarefa> fila;
    for (auto it = _tarefas.crbegin(); it != _tarefas.crend(); ++it)
        if (it->aguardandoVaga && pertenceAContaAtual(*it)) fila << *it;
    return fila;
}

// The task itself is skipped, so it never counts against itself. With a limit of 8 and five other
// agents running, four of them in this conversation, 5 < 8 holds but 4 < 4 does not, and there is
// no slot.
bool Tarefas::temVagaParalela(const Tarefa& tarefa) const {
    int rodando = 0;
    int naConversa = 0;
    for (const Tarefa& t : _tarefas) {
        if (!agenteRodando(t) || t.id == tarefa.id) continue;
        ++rodando;
        if (t.conversaId == tarefa.conversaId) ++naConversa;
    }
    return rodando < limiteParalelas() && naConversa < kPorConversa;
}

// A call made while another dispatch is under way returns at once. The loop rereads the queue on
// every turn, so a turn sees what was queued during the waits of the one before.
QCoro::Task<> Tarefas::despacharParalelas() {
    if (_despachando || _pararTudoEmCurso > 0 || !_agentes(AgentesDasTarefas::Controle::executar)) co_return;
    _despachando = true;
    std::exception_ptr falhaGeral;
    try {
        while (true) {
            const QList<Tarefa> fila = filaParalelaDaConta();
            if (fila.isEmpty() || _pararTudoEmCurso > 0) break;
            const Tarefa cabeca = fila.first();
            // Strictly first in, first out: a head held back by its own conversation's limit
            // holds every later task back too.
            if (!temVagaParalela(cabeca)) break;
            const QString id = cabeca.id;
            auto aindaEsperando = [this, &cabeca]() -> const Tarefa* {
                const Tarefa* r = _registrada(cabeca);
                return r && r->aguardandoVaga ? r : nullptr;
            };
            std::exception_ptr falha;
            bool seguir = false;
            try {
                exigirDono(cabeca);
                const Tarefa* r = aindaEsperando();
                if (_pararTudoEmCurso > 0 || !r || !temVagaParalela(*r)) break;
                // Thrown into the handler below, so a head without a work area leaves the queue
                // instead of blocking it.
                if (!r->areaGit) throw FalhaGitParalelo(u"area_divergente"_s);
                const GitParalelo git;
                const AreaGitParalela area = *r->areaGit;
                co_await git.validar(area);
                exigirDono(cabeca);
                // The list may have changed during the validation, so the entry is looked up again
                // and every condition checked once more before it is touched.
                Tarefa* e = _porIdEditavel(id);
                if (_pararTudoEmCurso > 0 || !e || !Tarefas::mesmaEntrada(*e, cabeca) || !e->aguardandoVaga ||
                    !temVagaParalela(*e))
                    break;
                // No wait separates the last slot check from this change, so the slot is already
                // counted as taken while the save is pending.
                e->aguardandoVaga = false;
                e->estado = EstadoTarefa::rodando;
                co_await persistir();
                exigirDono(cabeca);
                e = _porIdEditavel(id);
                if (_pararTudoEmCurso == 0 && e && Tarefas::mesmaEntrada(*e, cabeca) &&
                    e->estado == EstadoTarefa::rodando) {
                    const Tarefa copia = *e;
                    Q_EMIT mudou();
                    _executarNoFundo(copia);
                    seguir = true;
                } else {
                    // A stop of everything that began during the save undoes the start. The task
                    // ends up paused and out of the queue, since its waiting flag is already
                    // cleared.
                    if (e && Tarefas::mesmaEntrada(*e, cabeca) && e->estado == EstadoTarefa::rodando) {
                        e->estado = EstadoTarefa::pausada;
                        co_await persistir();
                    }
                    break;
                }
            } catch (...) {
                // A handler cannot contain co_await, so the error is kept here and dealt with
                // after the block.
                falha = std::current_exception();
            }
            if (falha) {
                // The head leaves the queue paused; the rest waits for the next dispatch.
                if (Tarefa* e = _porIdEditavel(id)) {
                    e->aguardandoVaga = false;
                    e->estado = EstadoTarefa::pausada;
                    _adicionarEvento(*e, u"pausa"_s, u"Trabalho pausado"_s, depuracao::textoDoErro(falha));
                }
                co_await persistir();
                Q_EMIT mudou();
                break;
            }
            if (!seguir) break;
        }
    } catch (...) {
        falhaGeral = std::current_exception();
    }
    // Reached after a failure too; if the flag stayed set, every later dispatch would return at
    // once.
    _despachando = false;
    if (falhaGeral) std::rethrow_exception(falhaGeral);
}

// True means the task was queued, not that it started. Its place follows creation order, so an
// older task queued again goes ahead of newer ones already waiting.
QCoro::Task<bool> Tarefas::enfileirarParalela(QString id) {
    Tarefa* t = _porIdEditavel(id);
    if (!t || !t->areaParalela || !t->conversaFilhaId.isEmpty() || t->estado != EstadoTarefa::pausada ||
        t->aguardandoVaga || !pertenceAContaAtual(*t))
        co_return false;
    t->aguardandoVaga = true;
    co_await persistir();
    Q_EMIT mudou();
    co_await despacharParalelas();
    co_return true;
}

QCoro::Task<bool> Tarefas::cancelarParalelaNaFila(QString id) {
    Tarefa* t = _porIdEditavel(id);
    if (!t || !t->aguardandoVaga || !pertenceAContaAtual(*t)) co_return false;
    t->aguardandoVaga = false;
    t->estado = EstadoTarefa::parada;
    t->fim = relogio::agoraMs();
    co_await persistir();
    Q_EMIT mudou();
    co_return true;
}

// The answer counts the tasks ahead, so the head gets 0; a task that is not in the queue gets
// none.
std::optional<int> Tarefas::posicaoEstimadaNaFilaParalela(const Tarefa& tarefa) const {
    // Slots another account holds cannot be accounted for.
    for (const Tarefa& t : _tarefas)
        if (agenteRodando(t) && !pertenceAContaAtual(t)) return std::nullopt;
    const QList<Tarefa> fila = filaParalelaDaConta();
    qsizetype i = -1;
    for (qsizetype k = 0; k < fila.size(); ++k)
        if (Tarefas::mesmaEntrada(fila[k], tarefa)) {
            i = k;
            break;
        }
    if (i < 0) return std::nullopt;
    // Plays the queue forward on top of what runs now. If a conversation has three agents running
    // and two queued, the first raises its count from 3 to 4 and gets a position, while the second
    // finds 4 and gets none.
    QHash<QString, int> porConversa;
    for (const Tarefa& t : _tarefas)
        if (agenteRodando(t)) ++porConversa[t.conversaId];
    for (qsizetype k = 0; k <= i; ++k) {
        int& n = porConversa[fila[k].conversaId];
        // That task would wait for its own conversation rather than for a slot.
        if (n >= kPorConversa) return std::nullopt;
        ++n;
    }
    return int(i);
}
