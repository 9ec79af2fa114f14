// What a send asks of the long-task side: the mission slot, the local Markdown copy of a
// conversation and the companion fence a background worker runs in.

#include "core/app_state/app_state.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/mcp/automacoes.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/casa_lumora.h"
#include "core/tarefas/missao_longa.h"
#include "core/tarefas/tarefas.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "sinapses/sinapses_estado.h"

namespace {

// An automation of a companion's routine that talks in this conversation.
bool rotinaDeSinapseNaConversa(const QString& conversaId) {
    for (const Automacao& a : Automacoes::instance().todas()) {
        const Json* sinapse = json::campo(a.dados, "sinapse_id");
        const Json* conversa = json::campo(a.dados, "conversa_id");
        if (!sinapse || !sinapse->is_string() || json::qs(*sinapse).isEmpty()) continue;
        if (conversa && conversa->is_string() && json::qs(*conversa) == conversaId) return true;
    }
    return false;
}

} // namespace

QCoro::Task<> AppState::_naCercaDaSinapse(Tarefa tarefa, Zona zona, std::function<QCoro::Task<>(Zona)> acao) {
    if (tarefa.areaParalela) {
        co_await Permissoes::rodarNaTarefaParalela(std::move(zona), std::move(acao));
        co_return;
    }
    const std::optional<Conversation> conversa = co_await Db::instance().getConversation(tarefa.conversaId);
    const std::optional<Sinapse> sinapse = SinapsesEstado::instance().daConversa(tarefa.conversaId);
    if (!sinapse) {
        // A companion's conversation whose companion is not here must not run unfenced.
        const bool daSinapse =
            (conversa && conversa->origem == u"sinapse") || rotinaDeSinapseNaConversa(tarefa.conversaId);
        if (daSinapse)
            throw ErroDeEstado(idioma::t(QStringLiteral("Abra a Zerudad na sua conta antes de continuar.")));
        co_await acao(std::move(zona));
        co_return;
    }
    if (sinapse->estado == u"pausada")
        throw ErroDeEstado(idioma::t(QStringLiteral("Esta Zerudad está pausada.")));
    co_await Permissoes::rodarNaCercaDaSinapse(
        std::move(zona), SinapsesEstado::instance().pastasDe(sinapse->id), std::move(acao));
}

bool AppState::_deveAguardarVagaDaMissao(const Conversation& conversa) const {
    if (!modoCodigoDe(conversa) || conversa.segundoPlano) return false;
    const PoliticaTarefasLongas politica = politicaTarefasLongas();
    return politica.ativas && !MissoesLongas::instance().podeIniciarCiclo(conversa.id, politica);
}

QCoro::Task<> AppState::_arquivarLocalmente(Conversation conversa) {
    if (conversa.segundoPlano) co_return;
    // A copy that cannot be written must not undo the send that asked for it.
    try {
        const QList<Message> guardadas = co_await Db::instance().listMessages(conversa.id);
        co_await CasaLumora::arquivarConversa(std::move(conversa), guardadas);
    } catch (...) {
        depuracao::escrever(u"[casa-lumora] não arquivei conversa: "_qs +
                            depuracao::textoDoErro(std::current_exception()));
    }
}
