// What ConversaAberta reaches of its neighbours, answered by the central state.

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/raiz/anfitrioes.h"
#include "core/app_state/raiz/leitura_da_raiz.h"
#include "core/app_state/religador/religador.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"

namespace {

using AnfitriaoDaConversaAbertaComPortas =
    ComRecargaDaRaiz<ComTurnosDaRaiz<ComDonoDaRaiz<ComLeituraDaRaiz<AnfitriaoDaConversaAberta>>>>;

// Passes each question or order of the open conversation to the part of the root that owns the
// matter: account, providers, sync, settings, turns, queue or reconnector. Beyond its ports it
// holds only the reference to the root, so an answer is read at the moment of the call and never
// cached here. The ports shared with other hosts come from the stacked base templates, and this
// class adds the rest. Some coroutine methods hand back the neighbour's own task; others await it
// and so keep their arguments alive until it ends.
class AnfitriaoDaConversaAbertaDaRaiz final : public AnfitriaoDaConversaAbertaComPortas {
public:
    // The base takes one argument for each layer of the alias: three ports for the reload, turn
    // and owner layers, then the provider reading for `ComLeituraDaRaiz`. Adding or removing a
    // layer changes this list too. The root is kept by reference and must outlive this object.
    explicit AnfitriaoDaConversaAbertaDaRaiz(AppState& raiz)
        : AnfitriaoDaConversaAbertaComPortas(raiz.portasDaRaiz(), raiz.portasDaRaiz(), raiz.portasDaRaiz(),
                                             raiz.leituraDosProvedores()),
          _raiz(raiz) {}

    bool contaConectada() const override { return _raiz.sessaoDaConta().contaConectada(); }

    bool conversaSemMotor(const Conversation& conversa) const override {
        return _raiz.provedores().conversaSemMotor(conversa);
    }
    QCoro::Task<bool> realocarConversa(Conversation conversa, QString avisoDaCasa,
                                       QString avisoSemMotor) override {
        return _raiz.provedores().realocarConversa(std::move(conversa), std::move(avisoDaCasa),
                                                   std::move(avisoSemMotor));
    }
    // Asked of the class and not of the root's instance: the call is given just the model and the
    // code mode, with no conversation.
    std::optional<QString> motorDaCasaCorrigido(const QString& modelo, bool modoCodigo) const override {
        return Provedores::motorDaCasaCorrigido(modelo, modoCodigo);
    }

    EspelhoDaConta& espelho() override { return _raiz.sincronia().espelho(); }
    QCoro::Task<> sincronizarEspaco() override { return _raiz.sincronia().sincronizarEspaco(); }

    // The empty screen has no conversation, so a null id stands where a conversation's id would
    // go.
    void esquecerModoDaTelaVazia() override { _raiz.ajustes().esquecerModoEscolhido(QString()); }
    QCoro::Task<> adotarMcpsDaTelaLimpa(QString novoId) override {
        return _raiz.ajustes().adotarMcpsDaTelaLimpa(std::move(novoId));
    }
    // The engine's task reads the conversation only before it first waits.
    QCoro::Task<> acertarMotorDe(Conversation conversa, bool modoCodigo) override {
        // Awaited and not returned: `conversa` lives in this coroutine's frame until the settings'
        // task ends. A plain return would destroy the parameter as soon as the task was handed
        // back, even if that task still referred to it.
        co_await _raiz.ajustes().acertarMotorDe(conversa, modoCodigo);
    }
    bool modoCodigoDe(const Conversation& conversa) const override {
        return _raiz.ajustes().modoCodigoDe(conversa);
    }
    bool zu(const Conversation& conversa) const override { return _raiz.ajustes().zu(conversa); }

    std::optional<Message> mensagemViva(const QString& conversaId) const override {
        return _raiz.sessoesDoTurno().mensagemViva(conversaId);
    }
    // Goes straight to the engine with the request as the third argument and nothing in the
    // second, so answering again does not pass through the queue as `enviar` does.
    QCoro::Task<> responderDeNovo(Conversation conversa, Message pedido) override {
        return _raiz.motor().gerar(std::move(conversa), std::nullopt, std::move(pedido));
    }

    void restaurarFila(const QString& conversaId) override { _raiz.envio().restaurarFila(conversaId); }
    bool filaVazia(const QString& conversaId) const override {
        return _raiz.envio().filaDe(conversaId).isEmpty();
    }
    bool filaCompartilhadaVinculada(const QString& conversaId) const override {
        return _raiz.envio().vinculada(conversaId);
    }
    // A static call: the conversation is all it is given, and the root's queue instance takes no
    // part.
    QCoro::Task<> prepararFilaCompartilhada(Conversation conversa) override {
        return FilasDePrompts::prepararFilaCompartilhada(std::move(conversa));
    }
    bool ehCompartilhada(const QString& conversaId) const override {
        return _raiz.envio().ehCompartilhada(conversaId);
    }
    std::optional<QString> envioRecusadoEm(const Conversation& conversa,
                                           const QString& texto) const override {
        return _raiz.envio().envioRecusadoEm(conversa, texto);
    }
    // The task carries no value, so the caller learns that the sending call has ended but not with
    // what result. An exception still reaches whoever awaits it.
    QCoro::Task<> enviar(QString texto, QList<ContentPart> anexos) override {
        co_await _raiz.envio().enviar(std::move(texto), std::move(anexos));
    }
    QCoro::Task<> enviarEm(QString conversaId, QString texto, QList<ContentPart> anexos) override {
        co_await _raiz.envio().enviarEm(std::move(conversaId), std::move(texto), std::move(anexos));
    }
    QCoro::Task<> arquivarLocalmente(Conversation conversa) override {
        return _raiz.envio().arquivarLocalmente(std::move(conversa));
    }

    QString conversaDoReligador() const override { return _raiz.religador().conversaDoReligador(); }
    void pararReligador() override { _raiz.religador().pararReligador(); }
    QCoro::Task<bool> conectarEReligar(QString conversaId, QString nomeDoProjeto) override {
        return _raiz.religador().conectarEReligar(std::move(conversaId), std::move(nomeDoProjeto));
    }
    QCoro::Task<bool> conectarProjetoRemoto(QString terminalId, QString nomeDoProjeto, bool forcar) override {
        return _raiz.religador().conectarProjetoRemoto(std::move(terminalId), std::move(nomeDoProjeto),
                                                       forcar);
    }

private:
    AppState& _raiz;
};

} // namespace

// The class is local to this file, so the rest of the program holds it through the interface
// alone. The caller owns the object and must drop it before the root goes.
std::unique_ptr<AnfitriaoDaConversaAberta> criarAnfitriaoDaConversaAberta(AppState& raiz) {
    return std::make_unique<AnfitriaoDaConversaAbertaDaRaiz>(raiz);
}
