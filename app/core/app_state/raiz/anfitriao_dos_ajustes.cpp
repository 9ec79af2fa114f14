// What AjustesDaConversa reaches of its neighbours, answered by the central state.

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/raiz/anfitrioes.h"
#include "core/app_state/raiz/leitura_da_raiz.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "sync/zu_sync.h"

#include <algorithm>

namespace {

using AnfitriaoDosAjustesComPortas = ComConversaAbertaDaRaiz<ComEdicaoDaRaiz<
    ComRecargaDaRaiz<ComTurnosDaRaiz<ComProvedorDaConversaDaRaiz<ComLeituraDaRaiz<AnfitriaoDosAjustes>>>>>>;

// Hosts the conversation settings service by passing its calls on to the root's services. Each
// call looks its service up through the root, so this object keeps no conversation or provider
// state of its own. The nested port classes it derives from answer the shared reads and edits
// (open conversation, list reload, busy state, providers), and the methods here add what those
// ports do not cover. Edits of the open message list first check that the conversation is the open
// one, while turns, account mirroring and opening conversations are awaited on their own services.
class AnfitriaoDosAjustesDaRaiz final : public AnfitriaoDosAjustesComPortas {
public:
    // The port classes take their arguments from the outside in. The five around ComLeituraDaRaiz
    // each consume one portasDaRaiz(), and ComLeituraDaRaiz gets the providers' reading last.
    // Adding or dropping a layer in the alias changes how many ports must be passed here.
    explicit AnfitriaoDosAjustesDaRaiz(AppState& raiz)
        : AnfitriaoDosAjustesComPortas(raiz.portasDaRaiz(), raiz.portasDaRaiz(), raiz.portasDaRaiz(),
                                       raiz.portasDaRaiz(), raiz.portasDaRaiz(), raiz.leituraDosProvedores()),
          _raiz(raiz) {}

    // A conversation that is not open is left alone and nothing is reported. The new messages go
    // at the end in the order given, with no check for ids already in the list.
    void acrescentarMensagensAbertas(const QString& conversaId, const QList<Message>& novas) override {
        if (_raiz.conversaAberta().ehAberta(conversaId))
            _raiz.conversaAberta().mudarMensagens([&](QList<Message>& lista) { lista << novas; });
    }
    void removerMensagemAberta(const QString& conversaId, const QString& mensagemId) override {
        if (_raiz.conversaAberta().ehAberta(conversaId))
            _raiz.conversaAberta().mudarMensagens([&](QList<Message>& lista) {
                // Drops every message with this id; an unknown id leaves the list as it was.
                lista.removeIf([&](const Message& m) { return m.id == mensagemId; });
            });
    }
    QCoro::Task<> novaConversa() override { co_await _raiz.conversaAberta().novaConversa(); }
    void novoChat() override { _raiz.conversaAberta().novoChat(); }
    // The id is taken by value because the coroutine's frame must own it while abrirConversa is
    // suspended.
    QCoro::Task<> reabrirConversa(QString id) override {
        const std::optional<QString> aberta = id;
        co_await _raiz.conversaAberta().abrirConversa(id, aberta, false);
    }

    std::optional<Conversation> conversaDaLista(const QString& id) const override {
        const QList<Conversation>& conversas = _raiz.lista().conversas();
        const auto it = std::find_if(conversas.cbegin(), conversas.cend(),
                                     [&](const Conversation& c) { return c.id == id; });
        // Returns a copy, so editing it does not change the list. No value means only that the
        // list does not hold the id now.
        return it == conversas.cend() ? std::nullopt : std::optional(*it);
    }

    bool ehDaCasa(const ProviderProfile& perfil) const override {
        return _raiz.provedores().ehDaCasa(perfil);
    }
    std::optional<QString> motorDaCasaCorrigido(const QString& modelo, bool modoCodigo) const override {
        return Provedores::motorDaCasaCorrigido(modelo, modoCodigo);
    }
    bool podeZu() const override { return _raiz.sessaoDaConta().podeZu(); }
    bool temConta() const override { return _raiz.sessaoDaConta().contaConectada(); }
    QCoro::Task<> aplicarConversaDaConta(ProviderProfile perfil, ZuConversation remota) override {
        co_await _raiz.sincronia().espelho().aplicarConversaDaConta(perfil, remota);
    }
    QCoro::Task<> sincronizarModeloDaConversa(Conversation conversa) override {
        co_await _raiz.sincronia().sincronizarModeloDaConversa(conversa);
    }

    QCoro::Task<> responderPedidoGuardado(Conversation conversa, Message pedido) override {
        // The stored request goes in the third argument and the second stays empty; the workers'
        // host calls gerar the other way round, with its message second.
        co_await _raiz.motor().gerar(conversa, std::nullopt, pedido);
    }
    QCoro::Task<> tituloProvisorio(Conversation conversa, QString texto) override {
        co_await _raiz.motor().tituloProvisorio(conversa, texto);
    }
    qint64 instanteDepoisDe(const QList<Message>& mensagens) const override {
        return FilaDeEnvio::instanteDepoisDe(mensagens);
    }

private:
    // Held by reference, so the root must outlive this host.
    AppState& _raiz;
};

} // namespace

std::unique_ptr<AnfitriaoDosAjustes> criarAnfitriaoDosAjustes(AppState& raiz) {
    return std::make_unique<AnfitriaoDosAjustesDaRaiz>(raiz);
}
