// The work place of a turn, prepared after the placeholder and before the first model
// call: the plan-mode admission, the named project and whether it is on this computer,
// the direct-edit mark of the execution record, and the route's system text. The
// memory, project memory, parallel and isolated areas, map, instructions and route
// list wait for their services.

#include "core/app_state/app_state.h"
#include "core/app_state/ids.h"
#include "core/app_state/pedido_da_rota.h"
#include "core/app_state/turno.h"
#include "core/erros.h"
#include "core/idioma.h"
#include "llm/runtime_oficial.h"

QCoro::Task<> AppState::_prepararLugar(std::shared_ptr<Turno> t) {
    const Conversation& c = t->conversa;
    const QString nome = c.projeto.trimmed();
    if (!nome.isEmpty()) t->projetoNomeado = Projetos::instance().porNome(nome);

    if (t->modoPlano) {
        const bool ssh = t->projetoNomeado && t->projetoNomeado->remoto();
        const QString doRuntime = runtime_oficial::mensagemRuntimePlanoIndisponivel(t->perfil.runtimeId);
        if (auto recusa = app_state::recusaDoPlano(c.zu, t->perfil, c.origem, ssh, doRuntime))
            throw ErroDeEstado(*recusa);
    }

    t->projetoIndisponivel = !nome.isEmpty() && !t->projetoNomeado;
    t->projetoEfetivo = t->projetoIndisponivel ? std::nullopt : t->projetoNomeado;

    const bool codigo = modoCodigoDe(c, t->zona);
    Message& m = *t->placeholder;
    const bool localOuSemProjeto =
        !t->projetoEfetivo || (!t->projetoEfetivo->remoto() && !t->projetoEfetivo->naRede());
    if (!t->modoPlano && codigo && t->projetoEfetivo && localOuSemProjeto && m.execucao &&
        !Store::instancia().isolamentoGit()) {
        m.execucao->definir("destino_da_tarefa", json::js(t->projetoEfetivo->nome));
        m.execucao->definir("estado_da_promocao", "direta");
        m.execucao->definir("edicao_direta", true);
        m.execucao->definir("atualizada_em", app_state::nowMs());
        co_await _persistirMensagemAgora(t->sessao, m);
    }

    app_state::EntradasDoTextoDeSistema e;
    e.modoPlano = t->modoPlano;
    e.contaOficial = t->perfil.usaContaOficial();
    e.modoCodigo = codigo;
    e.projetoIndisponivel = t->projetoIndisponivel ? nome : QString();
    e.promptDaConversa = c.systemPrompt;
    e.promptGlobal = Store::instancia().globalSystemPrompt();
    e.promptDoPerfil = t->perfil.systemPrompt;
    t->textoDeSistema = app_state::textoDeSistema(e);
}
