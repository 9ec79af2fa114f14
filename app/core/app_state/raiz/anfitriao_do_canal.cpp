// What the executor channel reaches of its neighbours, answered by the central state.

#include "core/app_state/app_state.h"
#include "core/app_state/canal_executor/canal_do_executor.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/plano/plano_da_conversa.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/raiz/anfitrioes.h"
#include "core/app_state/raiz/leitura_da_raiz.h"
#include "core/app_state/revisao/revisao_de_alteracoes.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"
#include "core/app_state/trabalhadores/trabalhadores_da_conversa.h"
#include "core/app_state/turno/missoes_do_turno.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/espelho/espelho.h"
#include "core/tarefas/tarefas.h"

namespace {

using AnfitriaoDoCanalComPortas = ComTurnosDaRaiz<ComDonoDaRaiz<ComLeituraDaRaiz<AnfitriaoDoCanal>>>;

// Links the executor channel to the central state: account and device, conversations, turns, the
// account mirror, plan, review and parallel tasks. Plain reads come back as values, while plan and
// review are handed out as live references, so what the channel changes through them lands in the
// same objects the rest of the program uses. Coroutine arguments are taken by value and moved on,
// so a suspended task does not lean on the caller's variables.
class AnfitriaoDoCanalDaRaiz final : public AnfitriaoDoCanalComPortas {
public:
    // The parameter raiz feeds the three layers because _raiz is not yet bound while the bases are
    // being built.
    explicit AnfitriaoDoCanalDaRaiz(AppState& raiz)
        : AnfitriaoDoCanalComPortas(raiz.portasDaRaiz(), raiz.portasDaRaiz(), raiz.leituraDosProvedores()),
          _raiz(raiz) {}

    // ---- Providers and the account session
    std::optional<ZuAccount> conta() const override { return _raiz.sessaoDaConta().conta(); }
    QCoro::Task<QString> garantirIdAparelho() override { return _raiz.sessaoDaConta().garantirIdAparelho(); }
    QCoro::Task<> registrarAparelho() override { return _raiz.sessaoDaConta().registrarAparelho(); }

    // ---- Conversations and turns
    QCoro::Task<bool> abrirConversaPorLink(QString conversaId) override {
        return _raiz.conversaAberta().abrirConversaPorLink(std::move(conversaId));
    }
    // The list is returned by value, so the channel can walk it while the real one changes.
    QList<Conversation> conversasListadas() const override { return _raiz.lista().conversas(); }
    // The explicit false keeps this stop independent of the default that pararEm uses when called
    // with the id alone.
    void pararRespostaSemMissao(const QString& conversaId) override {
        _raiz.sessoesDoTurno().pararEm(conversaId, false);
    }
    // The trailing false is chosen here and is not open to the channel.
    QCoro::Task<bool> retomarTurno(QString conversaId, QString mensagemId) override {
        return _raiz.missoes().retomarTarefa(std::move(conversaId), std::move(mensagemId), false);
    }
    // Translates the missions' own refusal into the channel's type. An empty result means there is
    // no refusal and must stay empty. The fields are filled by position, so the reason has to come
    // before the transient flag.
    std::optional<RecusaDeRetomada> recusaDaRetomada(const QString& conversaId) const override {
        const auto recusa = _raiz.missoes().recusaDaRetomada(conversaId);
        if (!recusa) return std::nullopt;
        return RecusaDeRetomada{recusa->motivo, recusa->transitoria};
    }
    // The mirror belongs to the account sync and is reached through it, so both this write and the
    // remote id lookup below use the same one.
    QCoro::Task<> aplicarConversaDaConta(ProviderProfile perfil, ZuConversation remota) override {
        return _raiz.sincronia().espelho().aplicarConversaDaConta(std::move(perfil), std::move(remota));
    }
    QString idRemotoDaMensagem(const Conversation& conversa, const Message& mensagem) const override {
        return _raiz.sincronia().espelho().idRemotoDaMensagem(conversa, mensagem);
    }
    PlanoDaConversa& plano() override { return _raiz.plano(); }
    RevisaoDeAlteracoes& revisao() override { return _raiz.revisao(); }
    // revalidarGit is passed along without being run here; the workers receive the function itself
    // and can start the check when they need it.
    QCoro::Task<Tarefa> iniciarTarefaParalela(QString conversaId, QString instrucao, QString titulo,
                                              std::function<QCoro::Task<>()> revalidarGit) override {
        return _raiz.trabalhadores().iniciarTarefaParalela(std::move(conversaId), std::move(instrucao),
                                                           std::move(titulo), std::move(revalidarGit));
    }

private:
    AppState& _raiz;
};

} // namespace

std::unique_ptr<AnfitriaoDoCanal> criarAnfitriaoDoCanal(AppState& raiz) {
    return std::make_unique<AnfitriaoDoCanalDaRaiz>(raiz);
}
