// What FilaDeEnvio and the prompt queues reach of their neighbours, answered by the central state.

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/app_state.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/lista/lista_de_conversas.h"
#include "core/app_state/plano/plano_da_conversa.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/raiz/anfitrioes.h"
#include "core/app_state/raiz/equipes_da_raiz.h"
#include "core/app_state/raiz/leitura_da_raiz.h"
#include "core/app_state/religador/religador.h"
#include "core/app_state/servicos.h"
#include "core/app_state/sincronia/sincronia_da_conta.h"
#include "core/app_state/trabalhadores/trabalhadores_da_conversa.h"
#include "core/app_state/turno/escuta.h"
#include "core/app_state/turno/missoes_do_turno.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/mcp/mcp.h"
#include "core/tarefas/missao_longa.h"
#include "data/db.h"
#include "data/store.h"
#include "sync/zu_sync.h"

namespace {

using AnfitriaoDoEnvioComPortas = ComEdicaoDaRaiz<ComVidaDaRaiz<ComLeituraDaRaiz<AnfitriaoDoEnvio>>>;

// Serves both the prompt queues and the sending code, which share this one object: the first group
// of overrides answers the queues, the second the sending itself. Most calls go straight to the
// owner in AppState or to the process services. The ones that do more guard the message list on
// screen, translate search blocks between two enums, or filter settings that come from a shared
// chat. Changes to the visible messages first check that the conversation is the open one, since a
// queue can work on a conversation nobody is looking at.
class AnfitriaoDoEnvioDaRaiz final : public AnfitriaoDoEnvioComPortas {
public:
    // The layers take their arguments from the outside in, edition, life, then reading, and are
    // built before _raiz, which is why the parameter is used for them.
    explicit AnfitriaoDoEnvioDaRaiz(AppState& raiz)
        : AnfitriaoDoEnvioComPortas(raiz.portasDaRaiz(), raiz.portasDaRaiz(), raiz.leituraDosProvedores()),
          _raiz(raiz) {}

    // ---- VizinhosDasFilas
    QCoro::Task<QString> garantirIdAparelho() override { return _raiz.sessaoDaConta().garantirIdAparelho(); }
    std::optional<ZuAccount> conta() const override { return _raiz.sessaoDaConta().conta(); }
    QString contaDasConversas() const override { return _raiz.sessaoDaConta().contaDasConversas(); }
    // A copy of the open conversation, empty when none is open; editing it does not change what is
    // on screen.
    std::optional<Conversation> conversaAberta() const override { return _raiz.conversaAberta().atual(); }
    QList<Message> mensagensAbertas() const override { return _raiz.conversaAberta().mensagens(); }
    // Shows a stored list of messages without losing an answer that is still being written. A
    // conversation that is not open is left alone, because the list on screen belongs to another
    // one.
    void mostrarMensagensGuardadas(const QString& conversaId, QList<Message> guardadas) override {
        if (!_raiz.conversaAberta().ehAberta(conversaId)) return;
        // The live answer is held by the turn session and can be ahead of what was stored. Showing
        // the stored list alone would put the older text back on screen, so the live message is
        // merged in whenever there is one.
        const auto viva = _raiz.sessoesDoTurno().respostaVivaDe(conversaId);
        _raiz.conversaAberta().mudarMensagens(viva ? app_state::retratoComMensagemViva(guardadas, *viva)
                                                   : std::move(guardadas));
    }
    QList<Conversation> conversasDaLista() const override { return _raiz.lista().conversas(); }
    bool modoCodigoDe(const Conversation& conversa) const override {
        return _raiz.ajustes().modoCodigoDe(conversa);
    }
    bool conversaOcupada(const QString& conversaId) const override {
        return _raiz.sessoesDoTurno().conversaOcupada(conversaId);
    }
    bool conversaGerando(const QString& conversaId) const override {
        return _raiz.sessoesDoTurno().conversaGerando(conversaId);
    }
    std::optional<Message> respostaVivaDe(const QString& conversaId) const override {
        return _raiz.sessoesDoTurno().respostaVivaDe(conversaId);
    }
    // Leaves the second argument of pararEm at its default, unlike pararResposta further down,
    // which passes false. The two are not interchangeable.
    void pararConversa(const QString& conversaId) override { _raiz.sessoesDoTurno().pararEm(conversaId); }
    QCoro::Task<> gerar(Conversation conversa, Message mensagem) override {
        return _raiz.motor().gerar(std::move(conversa), std::move(mensagem));
    }
    QString erroParaTela(const std::optional<QString>& erro) const override {
        return _raiz.erroParaTela(erro);
    }
    QCoro::Task<Json> lerPlanoDoServidor(QString conversaId, QString mensagemRemota) override {
        return _raiz.plano().lerPlanoDoTurno(std::move(conversaId), std::move(mensagemRemota));
    }
    QString hashDoPlano(const QString& texto) const override { return app_state::hashDoPlano(texto); }
    bool planoJaTemResposta(const QList<Message>& mensagens, const Message& execucao) const override {
        return app_state::planoJaTemResposta(mensagens, execucao);
    }
    Store& store() const override { return servicos::store(); }
    Db& db() const override { return servicos::db(); }
    MissoesLongas& missoesLongas() const override { return servicos::missoesLongas(); }

    // ---- AnfitriaoDoEnvio
    bool temProvedores() const override { return _raiz.provedores().temProvedorConfigurado(); }
    // Asks about the provider of this very conversation, so it can be false while temProvedores is
    // true: another provider may be configured, but not one that resolves for this conversation.
    bool temProvedorPara(const Conversation& conversa) const override {
        return _raiz.provedores().provedorDaConversa(conversa).has_value();
    }
    bool carregandoConta() const override { return _raiz.sessaoDaConta().carregandoConta(); }
    QString normalizarDono(const QString& conta) const override { return app_state::normalizarDono(conta); }
    bool pertenceAoDono(const QString& conta, const QString& dono) const override {
        return app_state::pertenceAoDono(conta, dono);
    }
    // Adds a message to the screen, or refreshes one already there, provided its conversation is
    // open.
    void acrescentarMensagemAberta(const Message& mensagem) override {
        if (!_raiz.conversaAberta().ehAberta(mensagem.conversationId)) return;
        _raiz.conversaAberta().mudarMensagens([&](QList<Message>& lista) {
            // Removing the same id first keeps ids unique on screen. The message always ends up
            // last: adding a new version of b to a, b, c gives a, c, b.
            lista.removeIf([&](const Message& m) { return m.id == mensagem.id; });
            lista.append(mensagem);
        });
    }
    // Nothing happens when the conversation is not open, and an id that is not in the list leaves
    // its contents as they were.
    void removerMensagemAberta(const QString& conversaId, const QString& mensagemId) override {
        if (!_raiz.conversaAberta().ehAberta(conversaId)) return;
        _raiz.conversaAberta().mudarMensagens([&](QList<Message>& lista) {
            lista.removeIf([&](const Message& m) { return m.id == mensagemId; });
        });
    }
    // Replaces the whole list exactly as given. No live answer is merged here, so a caller with a
    // turn in progress needs mostrarMensagensGuardadas instead.
    void substituirMensagensAbertas(const QString& conversaId, QList<Message> mensagens) override {
        if (_raiz.conversaAberta().ehAberta(conversaId))
            _raiz.conversaAberta().mudarMensagens(std::move(mensagens));
    }
    // Both optional arguments are left empty and the flag is false, so sending has no say in how
    // the new conversation is set up.
    QCoro::Task<Conversation> novaConversa() override {
        return _raiz.conversaAberta().novaConversa(std::nullopt, std::nullopt, false);
    }
    QCoro::Task<> recarregarLista() override { return _raiz.lista().recarregarConversas(); }
    QCoro::Task<> tituloProvisorio(Conversation conversa, QString texto) override {
        return _raiz.motor().tituloProvisorio(std::move(conversa), std::move(texto));
    }
    bool reconectando(const QString& conversaId) const override {
        return _raiz.religador().reconectando(conversaId);
    }
    // Both halves are needed: some wait must be running, and it must be for this conversation. A
    // wait for conversation A answers false when asked about B.
    bool religadorEsperando(const QString& conversaId) const override {
        return _raiz.religador().religadorEsperando() &&
               _raiz.religador().conversaDoReligador() == conversaId;
    }
    // Turns the settings' reason for blocking a search into a sending result. An empty answer
    // means the text may go ahead.
    std::optional<ResultadoEnvio> bloqueioDePesquisa(const Conversation& conversa,
                                                     const QString& texto) const override {
        const auto bloqueio = _raiz.ajustes().bloqueioDePesquisa(conversa, texto);
        if (!bloqueio) return std::nullopt;
        // Two outcomes are told apart: desligada becomes internetDesligada, and whatever else
        // blocks becomes internetIndisponivel.
        return *bloqueio == BloqueioDePesquisa::desligada ? ResultadoEnvio::internetDesligada
                                                          : ResultadoEnvio::internetIndisponivel;
    }
    // The way back from bloqueioDePesquisa, for recording the block in the conversation. Pass a
    // result that came from there: any value other than internetDesligada is recorded as
    // indisponivel, including ones that have nothing to do with search.
    QCoro::Task<> registrarBloqueioDePesquisa(Conversation conversa, QString texto, QList<ContentPart> anexos,
                                              ResultadoEnvio resultado) override {
        return _raiz.ajustes().registrarBloqueioDePesquisa(
            std::move(conversa), std::move(texto), std::move(anexos),
            resultado == ResultadoEnvio::internetDesligada ? BloqueioDePesquisa::desligada
                                                           : BloqueioDePesquisa::indisponivel);
    }
    // The message id travels with the text and attachments, and all of them are moved into the
    // task, so the caller must not read them afterwards.
    QCoro::Task<bool> entregarAoAgenteDaVps(Conversation conversa, QString texto, QList<ContentPart> anexos,
                                            QString mensagemId) override {
        return _raiz.ajustes().entregarAoAgenteDaVps(std::move(conversa), std::move(texto), std::move(anexos),
                                                     std::move(mensagemId));
    }
    QSet<QString> mcpsCravadosDe(const Conversation& conversa) const override {
        return _raiz.ajustes().mcpsCravadosDe(conversa);
    }
    Json ajustesDaConversa(const Conversation& conversa) const override {
        return _raiz.ajustes().ajustesDaConversa(conversa);
    }
    // The id of the provider used for sync, or an empty string when there is none; callers have to
    // test for empty before using it.
    QString provedorDaNuvem() const override {
        const std::optional<ProviderProfile> p = _raiz.provedores().provedorDaSincronia();
        return p ? p->id : QString();
    }
    // Applies settings that arrive for a shared conversation. An argument without a value is
    // passed on without one, so the list code can tell a setting that was not sent from one that
    // was.
    QCoro::Task<> ajustarConversaCompartilhada(QString id, std::optional<QStringList> mcps,
                                               std::optional<QString> modelo, std::optional<QString> thinking,
                                               std::optional<QString> web) override {
        // Another person's settings turn on only MCP servers this desktop has and keeps on: an
        // id it does not know, or a server switched off here, never reaches its turns.
        if (mcps) {
            // Slugs of the servers that are switched on here, gathered on each call so that a
            // server turned off a moment ago is already left out.
            QSet<QString> daqui;
            for (const ServidorMcp& s : servicos::mcp().servidores())
                if (s.ligado) daqui.insert(s.slug());
            // With a on, b off and c unknown here, a list of a, b, c is cut to a. If nothing
            // survives, an empty list is still passed on, which is not the same as no list at all.
            // The id in this lambda is a server's, not the conversation's.
            mcps->removeIf([&daqui](const QString& id) { return !daqui.contains(id); });
        }
        return _raiz.lista().ajustarConversaCompartilhada(std::move(id), std::move(mcps), std::move(modelo),
                                                          std::move(thinking), std::move(web));
    }
    PoliticaTarefasLongas politicaTarefasLongas() const override {
        return _raiz.trabalhadores().politicaTarefasLongas();
    }
    bool modoPlanoEm(const QString& conversaId) const override {
        return _raiz.plano().modoPlanoEm(conversaId);
    }
    QString conferirContaDoPlano(const Conversation& conversa,
                                 const std::optional<QString>& esperada) const override {
        return _raiz.plano().conferirContaDoPlano(conversa, esperada);
    }
    bool algoAndando() const override { return _raiz.sessoesDoTurno().algoAndando(); }
    // The same stop the channel host uses for pararRespostaSemMissao, with the flag given as
    // false.
    void pararResposta(const QString& conversaId) override {
        _raiz.sessoesDoTurno().pararEm(conversaId, false);
    }
    QCoro::Task<bool> esperarRespostaEncerrar(QString conversaId) override {
        return _raiz.motor().esperarRespostaEncerrar(std::move(conversaId));
    }
    void acompanharFinalizacao(std::function<QCoro::Task<>()> operacao) override {
        _raiz.motor().acompanharFinalizacaoPosResposta(std::move(operacao));
    }
    // Waits are kept in two places, timers in each session and pending resumptions in the
    // missions, so both have to be cleared. Clearing just one would leave the other able to wake a
    // turn later.
    void cancelarEsperasDosTurnos() override {
        // as_const keeps the loop from detaching a Qt container and copying it. Empty session
        // pointers are skipped.
        for (const auto& sessao : std::as_const(_raiz.sessoesDoTurno().sessoes()))
            if (sessao) sessao->cancelarTemporizadores();
        _raiz.missoes().esquecerRetomadasPendentes();
    }
    QString idRemotoDaMensagem(const Conversation& conversa, const Message& mensagem) const override {
        return _raiz.sincronia().espelho().idRemotoDaMensagem(conversa, mensagem);
    }
    void definirErroDeSincronia(QString erro) override {
        _raiz.sincronia().mostrarErroDeSincronia(std::move(erro));
    }

    // ---- Shared chats
    ChatCompartilhado& chatCompartilhado() override { return _raiz.equipes().chat(); }

private:
    AppState& _raiz;
};

} // namespace

// Callers get the interface alone; the class stays private to this unit. The caller owns the
// result and must drop it before the AppState goes.
std::unique_ptr<AnfitriaoDoEnvio> criarAnfitriaoDoEnvio(AppState& raiz) {
    return std::make_unique<AnfitriaoDoEnvioDaRaiz>(raiz);
}
