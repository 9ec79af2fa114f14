#include "sinapses/rotinas_no_pc.h"

#include "core/automacoes/automacoes.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/tarefas/tarefas.h"
#include "data/db.h"
#include "sinapses/missoes_da_sinapse.h"
#include "sinapses/sinapses_estado.h"

using namespace Qt::StringLiterals;

namespace RotinasNoPc {

namespace {

QCoro::Task<> gravarFundo(Conversation conversa, QString estado) {
    conversa.estadoSegundoPlano = std::move(estado);
    conversa.updatedAt = relogio::agoraMs();
    co_await Db::instance().upsertConversation(std::move(conversa));
}

} // namespace

QCoro::Task<> recuperar(Zerudad sinapse) {
    if (sinapse.estado == u"pausada") co_return;
    SinapsesEstado& estado = SinapsesEstado::instance();
    Tarefas& tarefas = Tarefas::instance();
    const QString conta = estado._conta();
    const QList<Automacao> foto = Automacoes::instance().todas();
    for (const Automacao& a : foto) {
        if (a.sinapseId != sinapse.id || !MissoesDaSinapse::podeExecutar(a)) continue;
        // Only the routines still switched on.
        if (!a.ativa) continue;
        const std::optional<Tarefa> tarefa = tarefas.porId(a.ultimaTarefaId);
        if (!tarefa) continue;
        using models::EstadoTarefa;
        const bool emAberto = a.executando || a.ultimoEstado == u"interrompida";
        if (emAberto && (tarefa->estado == EstadoTarefa::terminou || tarefa->estado == EstadoTarefa::falhou)) {
            co_await estado.finalizarTarefaDaRotina(*tarefa);
            continue;
        }
        if (tarefa->estado != EstadoTarefa::parada || tarefa->conversaId != estado.conversaDe(sinapse.id)) continue;
        if (tarefa->conversaFilhaId.isEmpty()) continue;
        const std::optional<Conversation> filha = co_await Db::instance().getConversation(tarefa->conversaFilhaId);
        if (!filha || filha->estadoSegundoPlano != u"interrompida" || estado._conta() != conta) continue;
        co_await gravarFundo(*filha, u"pausada"_s);
        const bool pausou = tarefas.trocarParadaEPausada(tarefa->id, true);
        std::exception_ptr falha;
        bool retomou = false;
        if (pausou) {
            try {
                retomou = co_await tarefas.retomar(tarefa->id);
            } catch (...) {
                falha = std::current_exception();
            }
        }
        if (retomou) {
            co_await Automacoes::instance().registrarRetomada(a.id);
            continue;
        }
        // Everything as it was: the task stopped, its conversation cut short.
        tarefas.trocarParadaEPausada(tarefa->id, false);
        const std::optional<Conversation> atual = co_await Db::instance().getConversation(tarefa->conversaFilhaId);
        co_await gravarFundo(atual.value_or(*filha), u"interrompida"_s);
        if (falha) std::rethrow_exception(falha);
        throw ErroDeEstado(u"sinapse_recovery_pending"_s);
    }
}

} // namespace RotinasNoPc
