// The mission cycle of a foreground Code turn: opened before the answer, closed after
// its final save by the same turn.

#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/servicos.h"
#include "core/app_state/trabalhadores/trabalhadores_da_conversa.h"
#include "core/app_state/turno/missoes_do_turno.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/turno.h"
#include "core/base/assincrono.h"
#include "core/projetos/projeto.h"
#include "core/registros/ids.h"
#include "core/tarefas/tarefas.h"
#include "core/turno/conclusao_tarefa.h"

namespace {

// Blank counts as empty, but the text chosen is returned untrimmed: (" oi ", "x") gives " oi ",
// and ("  ", "x") gives "x".
QString naoVazio(const QString& a, const QString& b) {
    return a.trimmed().isEmpty() ? b : a;
}

} // namespace

// Returns true when the turn may go on, with or without a mission, and false when it must stop
// because its prompt has to wait for a slot. The prepared execution record is set in either case.
QCoro::Task<bool> MotorDoTurno::_abrirCicloDaMissao(std::shared_ptr<Turno> t) {
    const QString id = t->conversa.id;
    t->missao = servicos::missoesLongas().daConversa(id);
    t->retomada = _anfitriao.missoes().retomadasPendentes().contains(id);
    QString ultimoTexto;
    if (_anfitriao.conversaAberta().ehAberta(id)) {
        const QList<Message>& mensagens = _anfitriao.conversaAberta().mensagens();
        // Walks from the newest message back. Prompts still in the queue are passed over, as they
        // have not been sent yet.
        for (auto it = mensagens.crbegin(); it != mensagens.crend(); ++it)
            if (it->role == u"user" && !it->naFila()) {
                ultimoTexto = it->text();
                break;
            }
    }
    const QString armazenado = t->missao ? t->missao->pedido : QString();
    const QString textoDaFila = t->mensagem ? t->mensagem->text() : QString();
    QString pedido;
    // A resumed mission keeps its stored prompt even if the queue brought other text: stored
    // "corrigir os testes" wins over a queued "continue". Otherwise the order is queued text, last
    // sent text, stored prompt, each skipped when blank.
    if (t->retomada && !armazenado.trimmed().isEmpty())
        pedido = armazenado;
    else
        pedido = naoVazio(textoDaFila, naoVazio(ultimoTexto, armazenado));

    // A resumption carries on with the execution record it was saved with; starting a new one
    // would lose what that record holds.
    if (t->retomada)
        t->execucaoPreparada = _anfitriao.missoes().retomadasPendentes().value(id).execucao;
    else
        t->execucaoPreparada = ConclusaoDeterministica::iniciar(app_state::nowMs(), false, true, pedido);

    MissoesDoTurno& missoes = _anfitriao.missoes();
    const auto [executorId, executorRotulo] = missoes.executorDaMissao(id, t->conversa);
    const QString projetoId = missoes.projetoIdDaConversa(t->conversa);
    // Runs before the cycle starts, which is then opened under the same project id.
    co_await servicos::missoesLongas().migrarProjetoLegado(t->conversa.projeto, id, projetoId);

    const bool emAndamento = t->missao && t->missao->emAndamento();
    // A plain question opens no mission, unless the turn resumes one or one is in progress: the
    // same question asked during an active mission does start a cycle.
    const bool iniciar = t->retomada || emAndamento || !ConclusaoDeterministica::ehConsulta(pedido);
    if (!iniciar) co_return true;

    const PoliticaTarefasLongas politica = _anfitriao.politicaTarefasLongas();
    QStringList criterios;
    if (t->execucaoPreparada)
        if (const Json* c = json::campo(t->execucaoPreparada->toJson(), "criterios"); c && c->is_array())
            for (const Json& v : *c)
                criterios << json::formaDeTexto(v);
    t->missaoIniciada = co_await servicos::missoesLongas().iniciarCiclo(
        app_state::nowMs(), id, executorRotulo, executorId, t->modelo, pedido, criterios, politica, projetoId,
        t->perfil.id);
    // A null result stops the turn only while the long-task policy is active. With the policy off,
    // the turn goes on without a mission.
    if (!t->missaoIniciada && politica.ativas) {
        // No mission slot: the prompt waits at the head of its queue for the next drain.
        t->sessao->gerando = false;
        Q_EMIT mudou();
        // Awaited before the drain is scheduled, so that the drain finds the prompt back in place.
        // A turn that did not come from a queued message has nothing to put back.
        if (t->mensagem) co_await _anfitriao.envio().reenfileirarAguardandoVaga(t->conversa, *t->mensagem);
        _anfitriao.envio().agendarFila();
        co_return false;
    }
    co_return true;
}

// Needs the placeholder in its final state, since the decision about the mission is taken from
// that message and the session's cost.
QCoro::Task<> MotorDoTurno::_fecharCicloDaMissao(std::shared_ptr<Turno> t) {
    if (!t->placeholder) co_return;
    const Message& mensagem = *t->placeholder;
    const QString id = t->conversa.id;
    {
        // The turn's processes are released before the cycle is concluded, so the decision comes
        // after that release.
        auto soltar = _anfitriao.missoes().soltarProcessosDoTurno(id, mensagem.id);
        co_await std::move(soltar);
    }
    const auto decisao = co_await servicos::missoesLongas().concluirCiclo(
        app_state::nowMs(), id, t->sessao->custoCentavos, mensagem, _anfitriao.politicaTarefasLongas());
    t->decisao = decisao;
    // Set even when no decision came back: a failure later in the turn then does not record a
    // failed finalization over a cycle already closed.
    t->missaoSalva = true;
    if (!decisao) co_return;
    const MissaoLonga& missao = decisao->missao;
    // Linked tasks that all ended while the turn ran: their ends are the next cycle.
    const bool todasTerminaram =
        !missao.tarefas.isEmpty() && std::all_of(missao.tarefas.cbegin(), missao.tarefas.cend(),
                                                 [](const TarefaDaMissao& x) { return x.terminouEm.has_value(); });
    // An empty list does not count as finished, though all_of alone would say so. With three tasks
    // and two ended, nothing is reported here.
    if (todasTerminaram)
        for (const TarefaDaMissao& x : missao.tarefas)
            if (const auto tarefa = servicos::tarefas().porId(x.id))
                assincrono::soltar(_anfitriao.missoes().aoTerminarTarefaDaMissao(*tarefa),
                                   QStringLiteral("[missao] fim de tarefa: "));
    // This and the follow-ups around it are detached, so the turn can end while they wait. The
    // conditions are independent, and more than one may hold.
    if (missao.estado == EstadoMissaoLonga::aguardandoTarefa)
        assincrono::soltar(_anfitriao.missoes().vigiarEsperaDeProcesso(id, missao.id),
                           QStringLiteral("[missao] vigia: "));
    // The message id, cycle number and mission id are passed as they stood at the decision, along
    // with the delay it chose.
    if (decisao->continuar)
        assincrono::soltar(_anfitriao.missoes().continuarMissaoAutomaticamente(
                               id, missao.ultimaMensagemId, decisao->esperaMs, missao.ciclo, missao.id),
                           QStringLiteral("[missao] continuação: "));
}
