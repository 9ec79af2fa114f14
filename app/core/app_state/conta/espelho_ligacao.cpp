// The central state object as the host of the account mirror: its fields carry the
// sync status the screens show, its list and open conversation are what the mirror
// reloads and replaces, and its neighbours (notifications, companions, projects) are
// reached from here.

#include "core/app_state/app_state.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/modo_plano_conversa.h"

#include "core/avisos/notificacoes.h"
#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/espelho/vida_do_espelho.h"
#include "core/projetos/projeto.h"
#include "core/registros/ids.h"
#include "data/db.h"
#include "data/store.h"
#include "sinapses/sinapses_estado.h"

namespace {

class AnfitriaoAppState : public AnfitriaoDoEspelho {
public:
    explicit AnfitriaoAppState(AppState& e) : _e(e) {}

    std::optional<ProviderProfile> syncProvider() const override { return _e.syncProvider(); }
    QCoro::Task<QString> keyOf(QString id) override { co_return co_await _e.keyOf(std::move(id)); }
    QString contaDasConversas() const override { return _e.sessaoDaConta().contaDasConversas(); }
    std::optional<ZuAccount> conta() const override { return _e.sessaoDaConta().conta(); }
    bool emPrimeiroPlano() const override { return _e.emPrimeiroPlano; }

    bool sincronizando() const override { return _e.sincronizando; }
    void definirSincronizando(bool v) override { _e.sincronizando = v; }
    std::optional<QString> avisoDeSync() const override { return _e.erroDeSincronia; }
    void definirAvisoDeSync(std::optional<QString> aviso) override { _e.erroDeSincronia = std::move(aviso); }
    void definirProgressoDaSync(int baixadas, int conferidas, int planejadas) override {
        _e.conversasSincronizadas = baixadas;
        _e.paginasSincronizadas = conferidas;
        _e.paginasASincronizar = planejadas;
    }
    void notificar() override { _e.notificar(); }
    void marcarFalhaDeRede() override { _e.sessaoDaConta().marcarFalhaDeRede(); }
    void marcarRedeOk() override { _e.sessaoDaConta().marcarRedeOk(); }

    std::optional<Conversation> conversaAberta() const override { return _e.conversaAtual; }
    void mudarConversaAberta(const QString& id, const std::function<void(Conversation&)>& mudar) override {
        if (_e.conversaAtual && _e.conversaAtual->id == id) mudar(*_e.conversaAtual);
    }
    QList<Message> mensagensAbertas() const override { return _e.mensagens; }
    void substituirMensagemAberta(const Message& m) override {
        if (!_e.conversaAtual || _e.conversaAtual->id != m.conversationId) return;
        for (Message& x : _e.mensagens)
            if (x.id == m.id) x = m;
    }
    bool conversaOcupada(const QString& id) const override { return _e._conversaOcupada(id); }
    bool streaming() const override { return _e.streaming(); }
    bool filaVazia(const QString& id) const override { return _e.filaDe(id).isEmpty(); }
    bool sessaoCancelada(const QString& id) const override {
        const auto s = _e.sessoes.value(id);
        return s && s->cancelada;
    }
    std::optional<QString> idRemotoEmCache(const QString& chave) const override {
        const auto it = _e.idsRemotosDasMensagens.constFind(chave);
        return it != _e.idsRemotosDasMensagens.cend() ? std::optional(it.value()) : std::nullopt;
    }

    QCoro::Task<> refreshConversations() override { co_await _e.refreshConversations(); }
    // A silent reload publishes only while that conversation is still the open one.
    QCoro::Task<> reabrirConversa(QString id) override {
        const std::optional<QString> aberta = id;
        co_await _e.openConversation(id, aberta, false);
    }
    QCoro::Task<> abrirNoLugar(QString fica, QString sai) override {
        co_await _e.openConversation(fica, sai, false);
    }
    void recalcularLista() override { _e._recalcularLista(); }
    // The same cleanup as a deletion made here, without asking the server.
    QCoro::Task<bool> apagarConversaLocal(QString id) override {
        _e.stopEm(id);
        const QString semLapide;
        co_return co_await _e.deleteConversation(std::move(id), false, semLapide);
    }

    QCoro::Task<> lembrarAvisoMcp(QString conversaId, std::optional<AvisoMcp> aviso) override {
        co_await _e._lembrarAvisoMcp(conversaId, aviso);
    }
    void recuperarPlanosAprovados(QString id) override {
        assincrono::soltar(app_state::recuperarPlanosAprovados(_e, id), u"[plano] recuperação: "_qs);
    }
    QCoro::Task<> acertarMotorDe(Conversation conversa, bool modoCodigo) override {
        co_await _e._acertarMotorDe(conversa, modoCodigo);
    }
    void avisarDaConversa(QString idDaConversa, QString titulo, QString texto) override {
        assincrono::soltar(
            Notificacoes::instance().avisar(texto, titulo, Notificacoes::idDaConversa(idDaConversa)),
            u"[sync] aviso de conversa nova: "_qs);
    }
    // The MCP events session is not here yet.
    void esquecerSessaoMcp() override {}
    bool legadoJaJuntado(const QString& id, qint64 revisao) const override {
        return SinapsesEstado::instance().legadoJaJuntado(id, revisao);
    }
    void conversaDaContaChegou(QString id) override { SinapsesEstado::instance().conversaDaContaChegou(id); }

    const QHash<QString, QString>& pastaDoChatNaConta() const override {
        return _e.projetoDaConversaNoEspaco;
    }
    const QSet<QString>& chatsZuNaConta() const override { return _e.conversasZuNoEspaco; }
    void definirVistasDoEspaco(QHash<QString, QString> pastaDoChat, QSet<QString> pastasComChat,
                               QSet<QString> chatsZu, QSet<QString> chatsCodigo) override {
        _e.projetoDaConversaNoEspaco = std::move(pastaDoChat);
        _e.projetosUsadosNaConta = std::move(pastasComChat);
        _e.conversasZuNoEspaco = std::move(chatsZu);
        _e.conversasCodigoNoEspaco = std::move(chatsCodigo);
    }

    QList<Json> projetosDoEspaco() const override {
        QList<Json> r;
        const QString aparelho = esteAparelho();
        for (const Projeto& p : Projetos::instance().recentes()) {
            // A folder check is present when verified and not marked absent.
            const bool presente = p.pastaEstado && !p.pastaEstado->ausenteDesde;
            r.append(projeto::carimbarDonoDeProjetoLocalLegado(aparelho, presente, p).toSyncJson());
        }
        return r;
    }
    QCoro::Task<> substituirProjetosDoEspaco(QList<Json> projetos) override {
        QList<Projeto> lista;
        for (const Json& p : projetos)
            lista.append(Projeto::fromSyncJson(p));
        Projetos::instance().substituirRecentes(lista);
        co_return;
    }
    QString esteAparelho() const override { return Projetos::_esteAparelho(); }

private:
    AppState& _e;
};

} // namespace

void AppState::_ligarEspelho() {
    // The mirror being replaced may still wait on the server or the database: it is
    // retired, freed when its last step ends, and reaches this object through the same
    // host, which therefore lives as long as this object.
    vida_do_espelho::aposentar(std::move(_espelho));
    if (!_anfitriaoDoEspelho) _anfitriaoDoEspelho = std::make_unique<AnfitriaoAppState>(*this);
    _espelho = std::make_unique<EspelhoDaConta>(*_anfitriaoDoEspelho);
    _sincronizarGancho = [this](int paginas) { return sincronizar(paginas); };
}

EspelhoDaConta& AppState::espelho() {
    return *_espelho;
}

QCoro::Task<int> AppState::sincronizar(int paginas) {
    co_return co_await _espelho->sincronizar(paginas);
}

QCoro::Task<> AppState::sincronizarEspaco() {
    co_await _espelho->sincronizarEspaco();
}

QCoro::Task<> AppState::_finalizarEspelhoRemoto(ProviderProfile perfil, Conversation conversa,
                                                Message resposta) {
    co_await _espelho->_finalizarEspelhoRemoto(std::move(perfil), std::move(conversa), std::move(resposta));
}

QCoro::Task<> AppState::_sincronizarModeloDaConversa(Conversation conversa) {
    co_await _espelho->sincronizarModeloNoServidor(std::move(conversa));
}

void AppState::tentarSyncPendenteAoVoltar() {
    _espelho->tentarSyncPendenteAoVoltar();
}

QCoro::Task<bool> AppState::recuperarDoServidor() {
    co_return co_await _espelho->recuperarDoServidor();
}

QCoro::Task<> AppState::alternarSincronia(QString conversaId) {
    co_await _espelho->alternarSincronia(std::move(conversaId));
}

QCoro::Task<> AppState::_puxarUma(ProviderProfile perfil, ZeViru cliente, QString idRemoto, qint64 revisao) {
    co_await _espelho->_puxarUma(std::move(perfil), std::move(cliente), std::move(idRemoto), revisao);
}

QCoro::Task<bool> AppState::aplicarExclusaoRemota(ZuDeletedConversation registro) {
    co_return co_await _espelho->aplicarExclusaoRemota(std::move(registro));
}

void AppState::_esquecerNovaSync() {
    _espelho->_esquecerNovaSync();
}

namespace app_state {

int paginasParaSincronizarConta(qint64 conversas) {
    const qint64 paginas = conversas > 0 ? (conversas + 49) / 50 : 2;
    return static_cast<int>(std::clamp<qint64>(paginas, 1, 100));
}

} // namespace app_state
