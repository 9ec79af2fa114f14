// The account sync as the host of the conversation mirror: its own fields carry the sync
// status the screens show and the workspace views, and everything else the mirror asks for
// (the list, the open conversation, turns, the account) goes through the sync's own host.
// Companions, notifications and the projects registry are reached directly.

#include "core/app_state/sincronia/sincronia_da_conta.h"

#include "core/app_state/servicos.h"
#include "core/avisos/notificacoes.h"
#include "core/base/assincrono.h"
#include "core/espelho/vida_do_espelho.h"
#include "core/mcp/mcp_eventos_api.h"
#include "core/projetos/projeto.h"
#include "data/db.h"
#include "data/store.h"
#include "sinapses/sinapses_estado.h"

#include <algorithm>

// Lets the mirror call back into the service that owns it: the service holds both this adapter and
// the mirror, and the mirror is built on the adapter. A request enters through a SincroniaDaConta
// method, goes down to _espelho, and comes back through these overrides, which touch the service's
// private fields or pass on to _a. The status setters only store their value, and screens hear of
// it when notificar emits mudou. _ligarEspelho has to run before the forwarding methods, since
// they dereference _espelho without a test.
class SincroniaDaConta::AnfitriaoDoEspelhoDaSincronia final : public AnfitriaoDoEspelho {
public:
    explicit AnfitriaoDoEspelhoDaSincronia(SincroniaDaConta& s) : _s(s), _a(s._anfitriao) {}

    // The providers as the sync's own host reads them.
    QList<ProviderProfile> provedores() const override { return _a.provedores(); }
    std::optional<ProviderProfile> provedorDaSincronia() const override { return _a.provedorDaSincronia(); }
    std::optional<ProviderProfile> provedorAtivo() const override { return _a.provedorAtivo(); }
    QCoro::Task<QString> chaveDoPerfil(QString id) override {
        co_return co_await _a.chaveDoPerfil(std::move(id));
    }
    QString contaDasConversas() const override { return _a.contaDasConversas(); }
    QString idDaConta() const override { return _a.idDaConta(); }
    std::optional<ZuAccount> conta() const override { return _a.conta(); }
    bool emPrimeiroPlano() const override { return _a.emPrimeiroPlano(); }
    bool encerrando() const override { return _a.encerrando(); }
    Db& banco() override { return servicos::db(); }
    Store& loja() override { return servicos::store(); }
    Projetos& registroDeProjetos() override { return servicos::projetos(); }

    bool sincronizando() const override { return _s._sincronizando; }
    void definirSincronizando(bool v) override { _s._sincronizando = v; }
    std::optional<QString> avisoDeSync() const override { return _s._erroDeSincronia; }
    void definirAvisoDeSync(std::optional<QString> aviso) override { _s._erroDeSincronia = std::move(aviso); }
    // The three counters are written together without a signal, so a caller that wants them shown
    // follows with notificar.
    void definirProgressoDaSync(int baixadas, int conferidas, int planejadas) override {
        _s._conversasSincronizadas = baixadas;
        _s._paginasSincronizadas = conferidas;
        _s._paginasASincronizar = planejadas;
    }
    void notificar() override { Q_EMIT _s.mudou(); }
    void marcarFalhaDeRede() override { _a.marcarFalhaDeRede(); }
    void marcarRedeOk() override { _a.marcarRedeOk(); }

    std::optional<Conversation> conversaAberta() const override { return _a.conversaAberta(); }
    void mudarConversaAberta(const QString& id, const std::function<void(Conversation&)>& mudar) override {
        _a.mudarConversaAberta(id, mudar);
    }
    QList<Message> mensagensAbertas() const override { return _a.mensagensAbertas(); }
    void substituirMensagemAberta(const Message& m) override { _a.substituirMensagemAberta(m); }
    bool conversaOcupada(const QString& id) const override { return _a.conversaOcupada(id); }
    bool streaming() const override { return _a.streaming(); }
    bool filaVazia(const QString& id) const override { return _a.filaVazia(id); }
    bool sessaoCancelada(const QString& id) const override { return _a.sessaoCancelada(id); }
    // A key that was never cached gives nullopt, while a cached empty string still comes back as a
    // value; callers can tell the two apart.
    std::optional<QString> idRemotoEmCache(const QString& chave) const override {
        const auto it = _s._idsRemotosDasMensagens.constFind(chave);
        return it != _s._idsRemotosDasMensagens.cend() ? std::optional(it.value()) : std::nullopt;
    }

    QCoro::Task<> recarregarConversas() override { co_await _a.recarregarConversas(); }
    // A silent reload publishes only while that conversation is still the open one.
    QCoro::Task<> reabrirConversa(QString id) override {
        // The same id is needed for both arguments. Argument evaluation order is not fixed in C++,
        // so reading id next to std::move(id) in one call could yield an emptied string; the copy
        // is taken first.
        const QString aberta = id;
        co_await _a.abrirConversa(std::move(id), aberta);
    }
    QCoro::Task<> abrirNoLugar(QString fica, QString sai) override {
        // Here the two ids differ: fica is the conversation to load, and sai takes the place of
        // the one expected to be open.
        co_await _a.abrirConversa(std::move(fica), std::move(sai));
    }
    void recalcularLista() override { _a.recalcularLista(); }
    // The same cleanup as a deletion made here, without asking the server.
    QCoro::Task<bool> apagarConversaLocal(QString id) override {
        co_return co_await _a.apagarConversaLocal(std::move(id));
    }

    QCoro::Task<> lembrarAvisoMcp(QString conversaId, std::optional<AvisoMcp> aviso) override {
        co_await _a.lembrarAvisoMcp(std::move(conversaId), std::move(aviso));
    }
    void recuperarPlanosAprovados(QString id) override {
        // This override is not a coroutine and cannot await, so the task is handed off and the
        // caller goes on without its outcome.
        assincrono::soltar(_a.recuperarPlanosAprovados(std::move(id)), u"[plano] recuperação: "_qs);
    }
    QCoro::Task<> acertarMotorDe(Conversation conversa, bool modoCodigo) override {
        co_await _a.acertarMotorDe(std::move(conversa), modoCodigo);
    }
    void avisarDaConversa(QString idDaConversa, QString titulo, QString texto) override {
        // The text goes before the title in this call, the reverse of the order in which this
        // override receives them.
        assincrono::soltar(
            servicos::notificacoes().avisar(texto, titulo, Notificacoes::idDaConversa(idDaConversa)),
            u"[sync] aviso de conversa nova: "_qs);
    }
    // Calls of the MCP events client still under way fail at their next account check.
    void esquecerSessaoMcp() override { McpEventosApi::esquecer(); }
    bool legadoJaJuntado(const QString& id, qint64 revisao) const override {
        return _a.legadoDaSinapseJuntado(id, revisao);
    }
    void conversaDaContaChegou(QString id) override { _a.conversaDaSinapseChegou(id); }

    // This and chatsZuNaConta return references to the service's own containers, not copies. A
    // caller that suspends while iterating could find them changed on resuming, so it should take
    // a copy first.
    const QHash<QString, QString>& pastaDoChatNaConta() const override {
        return _s._projetoDaConversaNoEspaco;
    }
    const QSet<QString>& chatsZuNaConta() const override { return _s._conversasZuNoEspaco; }
    void definirVistasDoEspaco(QHash<QString, QString> pastaDoChat, QSet<QString> pastasComChat,
                               QSet<QString> chatsZu, QSet<QString> chatsCodigo) override {
        _s.definirVistasDoEspaco(std::move(pastaDoChat), std::move(pastasComChat), std::move(chatsZu),
                                 std::move(chatsCodigo));
    }

    QList<Json> projetosDoEspaco() const override {
        QList<Json> r;
        const QString aparelho = esteAparelho();
        for (const Projeto& p : servicos::projetos().recentes()) {
            // A folder check is present when verified and not marked absent.
            const bool presente = p.pastaEstado && !p.pastaEstado->ausenteDesde;
            // p is const, so the owner stamp affects only the JSON being built and leaves the
            // registry's entry as it was.
            r.append(projeto::carimbarDonoDeProjetoLocalLegado(aparelho, presente, p).toSyncJson());
        }
        return r;
    }
    QCoro::Task<> substituirProjetosDoEspaco(QList<Json> projetos) override {
        QList<Projeto> lista;
        for (const Json& p : projetos)
            lista.append(Projeto::fromSyncJson(p));
        // The whole list is converted before the registry is touched, so an exception while
        // reading one entry leaves the recents unchanged.
        servicos::projetos().substituirRecentes(lista);
        // Nothing is awaited here; this statement is what makes the function a coroutine, which
        // its QCoro::Task<> return type needs.
        co_return;
    }
    QString esteAparelho() const override { return Projetos::esteAparelho(); }

private:
    // Both members are references and own nothing, so this object must not be used after the
    // service or its host is gone.
    SincroniaDaConta& _s;
    AnfitriaoDaSincronia& _a;
};

// Can be called again to start over with a fresh mirror: the current one is handed away first,
// then a new one takes its place.
void SincroniaDaConta::_ligarEspelho() {
    // The mirror being replaced may still wait on the server or the database: it is
    // retired, freed when its last step ends, and reaches this service through the same
    // host, which therefore lives as long as this service.
    vida_do_espelho::aposentar(std::move(_espelho));
    // Created on the first call and then kept. Replacing it here would leave a retired mirror that
    // is still finishing with a dangling reference to its host.
    if (!_anfitriaoDoEspelho) _anfitriaoDoEspelho = std::make_unique<AnfitriaoDoEspelhoDaSincronia>(*this);
    _espelho = std::make_unique<EspelhoDaConta>(*_anfitriaoDoEspelho);
}

// When a substitute is set it answers in full and the mirror is not touched. The other forwarding
// methods below have no such detour and go straight to _espelho.
QCoro::Task<int> SincroniaDaConta::sincronizar(int paginas) {
    if (_substitutoDeSincronizar) co_return co_await _substitutoDeSincronizar(paginas);
    co_return co_await _espelho->sincronizar(paginas);
}

QCoro::Task<> SincroniaDaConta::sincronizarEspaco() {
    co_await _espelho->sincronizarEspaco();
}

// The parameters are taken by value because the coroutine can outlive the caller's statement; its
// frame owns them across each suspension and can move them on.
QCoro::Task<> SincroniaDaConta::finalizarEspelhoRemoto(ProviderProfile perfil, Conversation conversa,
                                                       Message resposta) {
    co_await _espelho->finalizarEspelhoRemoto(std::move(perfil), std::move(conversa), std::move(resposta));
}

QCoro::Task<> SincroniaDaConta::sincronizarModeloDaConversa(Conversation conversa) {
    co_await _espelho->sincronizarModeloNoServidor(std::move(conversa));
}

void SincroniaDaConta::tentarSyncPendenteAoVoltar() {
    _espelho->tentarSyncPendenteAoVoltar();
}

QCoro::Task<bool> SincroniaDaConta::recuperarDoServidor() {
    co_return co_await _espelho->recuperarDoServidor();
}

QCoro::Task<> SincroniaDaConta::alternarSincronia(QString conversaId) {
    co_await _espelho->alternarSincronia(std::move(conversaId));
}

QCoro::Task<> SincroniaDaConta::puxarUma(ProviderProfile perfil, ZuSync cliente, QString idRemoto,
                                         qint64 revisao) {
    co_await _espelho->puxarUma(std::move(perfil), std::move(cliente), std::move(idRemoto), revisao);
}

QCoro::Task<bool> SincroniaDaConta::aplicarExclusaoRemota(ZuDeletedConversation registro) {
    co_return co_await _espelho->aplicarExclusaoRemota(std::move(registro));
}

void SincroniaDaConta::esquecerNovaSync() {
    _espelho->esquecerNovaSync();
}

namespace app_state {

int paginasParaSincronizarConta(qint64 conversas) {
    // Rounds up to pages of 50: 50 conversations give 1 page, 51 give 2, and 120 give (120 + 49) /
    // 50 = 3. A count of zero or less gives 2 pages.
    const qint64 paginas = conversas > 0 ? (conversas + 49) / 50 : 2;
    // The clamp runs in 64 bits before the cast, so a huge count cannot be cut to a wrong int:
    // 5001 conversations give 101 pages, held to 100.
    return static_cast<int>(std::clamp<qint64>(paginas, 1, 100));
}

} // namespace app_state
