// The conversation list of the current local owner and opening a conversation. So far
// the list loads one page of the owner's conversations (search, paging) and groups it;
// filters, project completion, counts and imported histories are still missing.

#include "core/app_state/app_state.h"
#include "core/app_state/modo_codigo.h"
#include "core/registros/ids.h"
#include "data/db.h"

QCoro::Task<> AppState::refreshConversations() {
    const qint64 geracao = ++geracaoDaLista;
    const QString dono = contaDasConversas();
    Db::FiltroDaLista filtro;
    filtro.conta = dono;
    filtro.query = busca;
    filtro.limit = tamanhoDaPagina + 1;
    QList<Conversation> lidas = co_await Db::instance().listConversations(filtro);
    // A newer load, or another owner, wins.
    if (geracao != geracaoDaLista || dono != contaDasConversas()) co_return;
    temMaisConversas = lidas.size() > tamanhoDaPagina;
    if (temMaisConversas) lidas = lidas.mid(0, tamanhoDaPagina);
    conversas = std::move(lidas);
    filtroPublicado = filtroPedido;
    pastasCompletadas.clear();
    _recalcularLista();
    notificar();
}

QCoro::Task<Conversation> AppState::newConversation(std::optional<QString> projeto,
                                                    std::optional<ProviderProfile> provedor,
                                                    bool reaproveitarVazia) {
    const QString pasta = projeto.value_or(QString());
    if (reaproveitarVazia && conversaAtual && mensagens.isEmpty() && conversaAtual->projeto == pasta &&
        (!provedor || provedor->id == conversaAtual->providerId))
        co_return *conversaAtual;
    if (!provedor) provedor = activeProvider();
    if (!provedor && !provedores.isEmpty()) provedor = provedores.first();
    Store& s = Store::instance();
    const bool preferencias = s.preferenciasCarregadas();
    const qint64 agora = app_state::nowMs();
    Conversation c(app_state::newId(), QStringLiteral("Nova conversa"), provedor ? provedor->id : QString(),
                   provedor ? provedor->model : QString(), agora, agora, contaDasConversas());
    c.projeto = pasta;
    if (preferencias) {
        c.thinking = s.defaultThinking();
        c.webMode = s.defaultWebMode();
        c.web = c.webMode == u"on";
        c.vision = s.defaultVision();
        c.zu = s.defaultZu() && pasta.trimmed().isEmpty();
    }
    c.codigo = app_state::codigoCanonico(c.zu, c.projeto);
    conversaAtual = c;
    mensagens.clear();
    ++geracaoDaAbertura;
    co_await _adotarMcpsDaTelaLimpa(c.id);
    co_await Db::instance().upsertConversation(c);
    co_await s.setActiveConversation(c.id);
    notificar();
    co_return c;
}

void AppState::_recalcularLista() {
    QStringList recolhidos;
    for (const QString& g : std::as_const(gruposRecolhidos))
        recolhidos << (g.startsWith(u"p:") ? g.mid(2) : g);
    const QSet<QString> conjunto(recolhidos.begin(), recolhidos.end());
    Store& s = Store::instance();
    const bool aberto = s.preferenciasCarregadas();
    linhas = models::agruparConversas(conversas, agrupamento, aberto ? s.ordemPastas() : QStringList(),
                                      aberto ? s.pastas() : QStringList(), conjunto);
}

QCoro::Task<> AppState::_abrirConversa(QString id, std::optional<QString> atualEsperada, bool notificarDepois,
                                       bool persistirComoAtiva) {
    const qint64 geracao = notificarDepois ? ++geracaoDaAbertura : geracaoDaAbertura;
    const QString dono = contaDasConversas();
    auto aindaVale = [&] {
        if (geracao != geracaoDaAbertura || dono != contaDasConversas()) return false;
        if (!notificarDepois) {
            const std::optional<QString> atual =
                conversaAtual ? std::optional(conversaAtual->id) : std::nullopt;
            if (atual != atualEsperada) return false;
        }
        return true;
    };
    const std::optional<Conversation> conversa = co_await Db::instance().getConversation(id);
    if (!conversa || !aindaVale() || !app_state::pertenceAoDono(conversa->conta, dono)) co_return;
    QList<Message> lidas = co_await Db::instance().listMessages(id);
    if (!aindaVale()) co_return;
    conversaAtual = conversa;
    mensagens = std::move(lidas);
    if (persistirComoAtiva) co_await Store::instance().setActiveConversation(id);
    if (notificarDepois) notificar();
}

QHash<QString, TrabalhoNaLista> AppState::trabalhoDasConversasNaLista() const {
    QHash<QString, TrabalhoNaLista> mapa;
    for (auto it = sessoes.begin(); it != sessoes.end(); ++it) {
        const auto& s = it.value();
        const QString& id = it.key();
        if (s->ocupada() || (!filaDe(id).isEmpty() && !filasParadas.contains(id)))
            mapa.insert(id, TrabalhoNaLista::rodando);
        else if (mapa.value(id) != TrabalhoNaLista::rodando &&
                 (s->trabalhoNaLista == TrabalhoNaLista::falhou ||
                  (s->respostaViva && s->respostaViva->status == QLatin1String(models::statusFalhou))))
            mapa.insert(id, TrabalhoNaLista::falhou);
    }
    return mapa;
}
