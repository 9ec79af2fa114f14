// What RevisaoDeAlteracoes reaches of its neighbours, answered by the central state.

#include "core/app_state/app_state.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/raiz/anfitrioes.h"
#include "core/app_state/revisao/revisao_de_alteracoes.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"

namespace {

class AnfitriaoDaRevisaoDaRaiz final : public AnfitriaoDaRevisao {
public:
    explicit AnfitriaoDaRevisaoDaRaiz(AppState& raiz) : _raiz(raiz) {}

    // ---- The account session
    QString contaDasConversas() const override { return _raiz.sessaoDaConta().contaDasConversas(); }

    // ---- The open conversation
    std::optional<Conversation> conversaAberta(const QString& conversaId) const override {
        if (!_raiz.conversaAberta().ehAberta(conversaId)) return std::nullopt;
        return _raiz.conversaAberta().atual();
    }
    std::optional<QList<Message>> mensagensAbertas(const QString& conversaId) const override {
        if (!_raiz.conversaAberta().ehAberta(conversaId)) return std::nullopt;
        return _raiz.conversaAberta().mensagens();
    }
    void substituirMensagemAberta(const Message& mensagem) override {
        _raiz.conversaAberta().substituirMensagem(mensagem);
    }

    // ---- Turns
    bool conversaOcupada(const QString& conversaId) const override {
        return _raiz.sessoesDoTurno().conversaOcupada(conversaId);
    }

private:
    AppState& _raiz;
};

} // namespace

std::unique_ptr<AnfitriaoDaRevisao> criarAnfitriaoDaRevisao(AppState& raiz) {
    return std::make_unique<AnfitriaoDaRevisaoDaRaiz>(raiz);
}
