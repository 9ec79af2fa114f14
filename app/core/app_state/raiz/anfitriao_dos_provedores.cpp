// What Provedores reaches of its neighbours, answered by the central state.

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/raiz/anfitrioes.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/oferta_de_ferramentas.h"

namespace {

// Hosts the providers service, passing its questions and orders to the conversation, list,
// settings, account, tool offer and sync services of the root. It derives straight from the
// interface, without the shared port classes, so the reads of the open conversation are answered
// here too. Reads come back by value, while changes go through the service that owns the data. The
// account and sync calls are awaited, so each one ends only when the work behind it does.
class AnfitriaoDosProvedoresDaRaiz final : public AnfitriaoDosProvedores {
public:
    explicit AnfitriaoDosProvedoresDaRaiz(AppState& raiz) : _raiz(raiz) {}

    std::optional<Conversation> conversaAberta() const override { return _raiz.conversaAberta().atual(); }
    // The caller gets its own list value, so later changes to the conversation list do not reach
    // it and it can be walked while the list changes.
    QList<Conversation> conversasDaLista() const override { return _raiz.lista().conversas(); }
    // There is no check here that id is the open conversation; the id goes along with the edit for
    // editarAtual to deal with.
    void mudarConversaAberta(const QString& id, const std::function<void(Conversation&)>& mudar) override {
        _raiz.conversaAberta().editarAtual(id, mudar);
    }
    // This touches the list's entry only. The open conversation is changed separately, through
    // mudarConversaAberta.
    void definirMotorNaLista(const QString& id, const QString& providerId, const QString& modelo) override {
        _raiz.lista().definirMotorNaPagina(id, providerId, modelo);
    }
    void definirAvisoDoMotor(const QString& conversaId, const QString& aviso) override {
        _raiz.ajustes().mostrarAvisoDoMotor(conversaId, aviso);
    }

    bool souAdmin() const override { return _raiz.sessaoDaConta().souAdmin(); }
    bool capacidadeDoModeloEm(const Conversation& conversa, const QString& capacidade) const override {
        return _raiz.ofertaDeFerramentas().capacidadeDoModeloEm(conversa, capacidade);
    }

    bool sincronizando() const override { return _raiz.sincronia().sincronizando(); }
    // An exception thrown by the account load comes out of this task through the await, as nothing
    // here catches it.
    QCoro::Task<> carregarConta(bool forcar) override {
        co_await _raiz.sessaoDaConta().carregarContaPeloGancho(forcar);
    }
    QCoro::Task<> sincronizarMcps() override { co_await _raiz.sincronia().sincronizarMcps(); }
    QCoro::Task<> sincronizar(int paginas) override { co_await _raiz.sincronia().sincronizar(paginas); }
    QCoro::Task<> ligarEventos() override { co_await _raiz.sessaoDaConta().ligarEventosPeloGancho(); }

private:
    AppState& _raiz;
};

} // namespace

std::unique_ptr<AnfitriaoDosProvedores> criarAnfitriaoDosProvedores(AppState& raiz) {
    return std::make_unique<AnfitriaoDosProvedoresDaRaiz>(raiz);
}
