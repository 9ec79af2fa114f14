// Which MCP servers a conversation chose and which of them really serve it where it
// works (no project, a project here, a project or terminal on an SSH host).

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/servicos.h"
#include "core/base/assincrono.h"
#include "core/projetos/projeto.h"
#include "core/registros/ids.h"
#include "core/registros/presets.h"
#include "core/terminal/terminal.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "data/store.h"

#include <QUrl>

// With no conversation given and none open, the stored default for new conversations answers.
bool AjustesDaConversa::zu(const std::optional<Conversation>& conversa) const {
    const std::optional<Conversation> c = _ouAberta(conversa);
    return c ? c->zu : servicos::store().defaultZu();
}

QList<ServidorMcp> AjustesDaConversa::servidoresMcpExternos() const {
    return servicos::mcp().externos();
}

// The selection of the empty screen is stored under the empty key, which is used here when there
// is no conversation. With [a, old] stored and a and b installed, the result is {a}.
QSet<QString> AjustesDaConversa::mcpsSelecionadosDe(const std::optional<Conversation>& conversa) const {
    const std::optional<Conversation> c = _ouAberta(conversa);
    const QString chave = c ? c->id : QString();
    QSet<QString> conhecidos;
    for (const ServidorMcp& s : servidoresMcpExternos())
        conhecidos.insert(s.slug());
    // Slugs of removed servers stay in the preference; they simply match nothing.
    QSet<QString> escolhidos;
    for (const QString& slug : servicos::store().mcpsPorConversa().value(chave))
        if (conhecidos.contains(slug)) escolhidos.insert(slug);
    return escolhidos;
}

// Tells where the conversation works. An SSH terminal is checked first and wins over the project,
// so a local project with an SSH terminal counts as projetoRemoto.
ContextoMcp AjustesDaConversa::contextoMcpDe(const std::optional<Conversation>& conversa) const {
    const std::optional<Conversation> c = _ouAberta(conversa);
    const QString projeto = c ? c->projeto.trimmed() : QString();
    if (c) {
        const auto terminal = servicos::terminais().registrado(c->id);
        if (terminal && terminal->emSsh()) return ContextoMcp::projetoRemoto;
    }
    if (!projeto.isEmpty()) {
        const auto p = servicos::projetos().porNome(projeto);
        // A project name that is no longer registered falls through to projetoLocal, not to chat,
        // so the limits for projects still apply.
        if (p && p->remoto()) return ContextoMcp::projetoRemoto;
        return ContextoMcp::projetoLocal;
    }
    return ContextoMcp::chat;
}

// Narrows the selection to the servers that can serve right now. The result follows the order of
// the server list, not of the selection, and holds each slug once.
QStringList AjustesDaConversa::mcpsAtivosDe(const std::optional<Conversation>& conversa) const {
    const std::optional<Conversation> c = _ouAberta(conversa);
    if (c ? c->zu : zu()) return {};
    const ContextoMcp contexto = contextoMcpDe(c);
    const QSet<QString> escolhidos = mcpsSelecionadosDe(c);
    QStringList ativos;
    for (const ServidorMcp& s : servidoresMcpExternos()) {
        const QString slug = s.slug();
        // These servers are only left out of the result. Their slug stays in the stored selection,
        // so a server that is switched on again serves the conversation without a new choice.
        if (!escolhidos.contains(slug) || !s.ligado || s.referenciaLocal) continue;
        // In a plain chat neither permission is read. In projetoLocal, a server with
        // permiteProjetoLocal false and permiteProjetoRemoto true is left out.
        const bool serve =
            contexto == ContextoMcp::chat ||
            (contexto == ContextoMcp::projetoLocal ? s.permiteProjetoLocal : s.permiteProjetoRemoto);
        if (serve && !ativos.contains(slug)) ativos << slug;
    }
    return ativos;
}

// ---- Offered, pinned and switched servers

QSet<QString> AjustesDaConversa::mcpsOferecidosEm(const Conversation& conversa) const {
    // ZU uses its own tools, so not even the house server is offered.
    if (conversa.zu) return {};
    const QStringList ativos = mcpsAtivosDe(conversa);
    // An active exclusive server stands alone and also pushes out the house server. If several
    // were active, the first in the server list would win.
    for (const ServidorMcp& s : servidoresMcpExternos())
        if (s.exclusivo && ativos.contains(s.slug())) return {s.slug()};
    QSet<QString> oferecidos(ativos.cbegin(), ativos.cend());
    // The house server needs no selection: it joins plain chats and stays out of code mode.
    if (!modoCodigoDe(conversa)) oferecidos.insert(Mcp::kSlugDaCasa);
    return oferecidos;
}

// An absent list means that no conversation is legacy. Legacy conversations neither gain pins nor
// have them read, so the lock never holds them.
bool AjustesDaConversa::_mcpLegado(const QString& conversaId) const {
    return servicos::store().mcpConversasLegadas().value_or(QStringList()).contains(conversaId);
}

QSet<QString> AjustesDaConversa::mcpsCravadosDe(const std::optional<Conversation>& conversa) const {
    const std::optional<Conversation> c = _ouAberta(conversa);
    if (!c || c->id.isEmpty() || c->zu || _mcpLegado(c->id)) return {};
    const QStringList lista = servicos::store().mcpsCravados().value(c->id);
    return QSet<QString>(lista.cbegin(), lista.cend());
}

// Pins the servers active now to the conversation. Pins only grow here: with [b] pinned and a and
// b active, [a, b] is stored; a later call with only a active writes nothing and emits nothing.
QCoro::Task<> AjustesDaConversa::cravarMcpsDe(Conversation conversa) {
    if (conversa.zu || conversa.id.isEmpty() || _mcpLegado(conversa.id)) co_return;
    const QStringList ativos = mcpsAtivosDe(conversa);
    if (ativos.isEmpty()) co_return;
    MapaDeListas mapa = servicos::store().mcpsCravados();
    QStringList cravados = mapa.value(conversa.id);
    bool faltava = false;
    for (const QString& a : ativos)
        if (!cravados.contains(a)) {
            cravados << a;
            faltava = true;
        }
    if (!faltava) co_return;
    // Sorted so that the stored list does not depend on the order in which servers were pinned.
    cravados.sort();
    mapa.insert(conversa.id, cravados);
    co_await servicos::store().setMcpsCravados(mapa);
    Q_EMIT mudou();
}

// Pins alone do not count: a pinned server that was switched off or is not allowed in this place
// gives false.
bool AjustesDaConversa::mcpCravadoNaConversa(const std::optional<Conversation>& conversa) const {
    const QSet<QString> cravados = mcpsCravadosDe(conversa);
    if (cravados.isEmpty()) return false;
    for (const QString& a : mcpsAtivosDe(conversa))
        if (cravados.contains(a)) return true;
    return false;
}

// Unlike mcpCravadoNaConversa, this does not ask whether the server is active. A pinned system
// server keeps its hold on the conversation while switched off, as long as it is still installed.
std::optional<ServidorMcp>
AjustesDaConversa::mcpSistemaFixoDe(const std::optional<Conversation>& conversa) const {
    const QSet<QString> cravados = mcpsCravadosDe(conversa);
    if (cravados.isEmpty()) return std::nullopt;
    for (const ServidorMcp& s : servidoresMcpExternos())
        if (cravados.contains(s.slug()) && servicos::mcp().ehSistema(s.slug())) return s;
    return std::nullopt;
}

QString AjustesDaConversa::_textoDaTravaMcp(RecusaTravaMcp recusa,
                                            const std::optional<Conversation>& conversa) const {
    if (recusa == RecusaTravaMcp::fixoNaConversa)
        return idioma::t("Este MCP ficou fixo nesta conversa. Para usar outro, abra uma nova conversa.");
    // The name is looked up only for the message; if no pinned system server is found, the text
    // says just "MCP".
    const auto fixo = mcpSistemaFixoDe(conversa);
    return idioma::t("Esta conversa está ligada a") + u' ' + (fixo ? fixo->nome : u"MCP"_qs) + u". "_qs +
           idioma::t("Para usar outro MCP, abra uma nova conversa.");
}

// Returns the text to show when the change is refused, and nullopt when it was made or there was
// nothing to do. The refusals come before the first write, so a refused call leaves selection,
// conversation and connection as they were.
QCoro::Task<std::optional<QString>>
AjustesDaConversa::alternarMcpNaConversa(ServidorMcp servidor, bool ligar,
                                         std::optional<Conversation> conversa) {
    if (!conversa) conversa = _anfitriao.conversaAberta();
    if (conversa ? conversa->zu : zu())
        co_return idioma::t(
            "A ZU usa somente as ferramentas próprias dela. Abra um chat novo para usar MCP externo.");
    const QString slug = servidor.slug();
    if (slug == Mcp::kSlugDaCasa) co_return std::nullopt;
    // Checked only when switching on, so that a server disabled meanwhile can still be taken out
    // of the conversation.
    if (ligar && !servidor.ligado)
        co_return idioma::t("Ative este servidor MCP em Habilidades antes de usá-lo.");
    if (ligar) {
        const auto bloqueio = mcp::bloqueioDoMcp(servidor, static_cast<int>(contextoMcpDe(conversa)));
        if (bloqueio) switch (*bloqueio) {
            case BloqueioMcp::projetoRemoto:
                co_return idioma::t(
                    "Este MCP não pode ser usado junto de servidor remoto. Altere a compatibilidade "
                    "dele em Habilidades.");
            case BloqueioMcp::projetoLocal:
                co_return idioma::t(
                    "Este MCP não pode ser usado junto de projeto local. Altere a compatibilidade "
                    "dele em Habilidades.");
            case BloqueioMcp::aparelhoIncompativel:
                co_return idioma::t(
                    "Este MCP foi instalado como processo em outro computador. Abra a conversa "
                    "naquele computador para usá-lo.");
            }
    }
    // Without a conversation the choice goes under the empty key; adotarMcpsDaTelaLimpa later
    // moves it to the new conversation.
    const QString chave = conversa ? conversa->id : QString();
    MapaDeListas mapa = servicos::store().mcpsPorConversa();
    const QStringList guardada = mapa.value(chave);
    const auto exclusivo = [](const QString& s) {
        for (const ServidorMcp& c : servicos::mcp().servidores())
            if (c.slug() == s) return c.exclusivo;
        return false;
    };
    const QSet<QString> nova =
        mcp::proximaSelecaoMcp(QSet<QString>(guardada.cbegin(), guardada.cend()), exclusivo, ligar, slug);
    const auto ehSistema = [](const QString& s) { return servicos::mcp().ehSistema(s); };
    // The lock is given the whole new selection, not just the clicked slug, so it can also judge
    // pinned servers that would drop out of it.
    if (const auto recusa = mcp::recusaDaTravaMcp(mcpsCravadosDe(conversa), ehSistema, ligar, nova, slug))
        co_return _textoDaTravaMcp(*recusa, conversa);

    // QSet has no fixed order, so the list is sorted to keep the stored value the same for the
    // same choice.
    QStringList lista(nova.cbegin(), nova.cend());
    lista.sort();
    if (lista.isEmpty())
        mapa.remove(chave);
    else
        mapa.insert(chave, lista);
    co_await servicos::store().setMcpsPorConversa(mapa);

    // An MCP server and internet research exclude each other.
    if (ligar && conversa && conversa->web) {
        // web and webMode describe one setting and change together; atualizarAtual derives web
        // from the mode in the same way.
        conversa->web = false;
        conversa->webMode = QStringLiteral("off");
        conversa->updatedAt = app_state::nowMs();
        co_await servicos::db().upsertConversation(*conversa);
        const Conversation gravada = *conversa;
        // The open copy gets the stored row too, or its next full write would switch research on
        // again.
        _anfitriao.mudarConversaAberta(gravada.id, [&gravada](Conversation& c) { c = gravada; });
    }
    // Not awaited: the choice is already stored and stands even when the connection fails, which
    // is only logged.
    if (ligar)
        assincrono::soltar(servicos::mcp().conectar(servidor), QStringLiteral("[mcp] conexão falhou: "));
    Q_EMIT mudou();
    co_return std::nullopt;
}

// Without a conversation given or open, this clears the empty screen's choice. Only the selection
// goes; pins are kept in another map.
QCoro::Task<> AjustesDaConversa::limparMcpsDaConversa(std::optional<Conversation> conversa) {
    if (!conversa) conversa = _anfitriao.conversaAberta();
    MapaDeListas mapa = servicos::store().mcpsPorConversa();
    mapa.remove(conversa ? conversa->id : QString());
    co_await servicos::store().setMcpsPorConversa(mapa);
    Q_EMIT mudou();
}

// take also removes the empty key, so the next empty screen starts without a choice: {"": [a]}
// with the new id 7 becomes {7: [a]}. An empty choice clears what was stored under the new id.
QCoro::Task<> AjustesDaConversa::adotarMcpsDaTelaLimpa(QString novoId) {
    MapaDeListas mapa = servicos::store().mcpsPorConversa();
    const QStringList daTela = mapa.take(QString());
    if (!daTela.isEmpty())
        mapa.insert(novoId, daTela);
    else
        mapa.remove(novoId);
    co_await servicos::store().setMcpsPorConversa(mapa);
}

// ---- Scope for the MCP service, the empty screen's choice and the turn's paragraph

QCoro::Task<std::optional<QSet<QString>>>
AjustesDaConversa::escopoMcpDaConversa(std::optional<QString> conversaId) {
    // The two empty answers differ: nullopt is a scope that could not be confirmed, while an empty
    // set is a known conversation that is offered nothing, as in ZU mode.
    if (!conversaId || conversaId->isEmpty()) co_return std::nullopt;
    std::optional<Conversation> achada = _anfitriao.conversaDaLista(*conversaId);
    if (!achada) {
        try {
            achada = co_await servicos::db().getConversation(*conversaId);
        } catch (...) {
            // An unconfirmed scope: the MCP service refuses rather than guessing.
            co_return std::nullopt;
        }
    }
    if (!achada) co_return std::nullopt;
    co_return mcpsOferecidosEm(*achada);
}

// Choosing a server also answers the empty screen's question about the mode. The mark is set
// before the wait, while the open conversation is surely the one the person chose in.
QCoro::Task<std::optional<QString>> AjustesDaConversa::escolherMcp(ServidorMcp servidor) {
    const std::optional<Conversation> aberta = _anfitriao.conversaAberta();
    _modoEscolhido.insert(aberta ? aberta->id : QString());
    const auto resposta = co_await alternarMcpNaConversa(std::move(servidor), true);
    // alternarMcpNaConversa emits only after a change. A refusal still leaves the new mode mark,
    // which the screen must see.
    Q_EMIT mudou();
    co_return resposta;
}

QCoro::Task<std::optional<QString>> AjustesDaConversa::abrirNovaConversaComMcp(ServidorMcp servidor) {
    // Must come first, because escolherMcp acts on what is open; otherwise the server would join
    // the conversation being left.
    _anfitriao.novoChat();
    co_return co_await escolherMcp(std::move(servidor));
}

// Asks whether a server the person added under another slug leads to one of the house's hosts. The
// house server itself is skipped, so its being offered does not make this true.
bool AjustesDaConversa::mcpDaCasaNaConversa(const Conversation& conversa) const {
    const QStringList hosts = presets::hostsDoMcpDaCasa();
    const QSet<QString> oferecidos = mcpsOferecidosEm(conversa);
    for (const ServidorMcp& s : servicos::mcp().servidores()) {
        if (s.slug() == Mcp::kSlugDaCasa || !oferecidos.contains(s.slug()) || !s.ligado) continue;
        // Strict parsing makes a malformed URL invalid instead of repairing it. The host must then
        // equal an entry of the list; a subdomain of one does not match.
        const QUrl url(s.url.trimmed(), QUrl::StrictMode);
        if (url.isValid() && url.scheme() == u"https" && hosts.contains(url.host())) return true;
    }
    return false;
}

QString AjustesDaConversa::instrucaoMcpDe(const Conversation& conversa, bool servidorDoRuntime) const {
    const QSet<QString> oferecidos = mcpsOferecidosEm(conversa);
    const QSet<QString> cravados = mcpsCravadosDe(conversa);
    QList<mcp::EntradaMcpDaConversa> entradas;
    for (const ServidorMcp& s : servidoresMcpExternos()) {
        const QString slug = s.slug();
        if (!oferecidos.contains(slug)) continue;
        // Entries follow the server list, which keeps the paragraph's order steady. The slug
        // "docs" is passed as "lumora_docs" when servidorDoRuntime is true, and as "docs"
        // otherwise.
        entradas << mcp::EntradaMcpDaConversa{cravados.contains(slug), s.nome,
                                              servidorDoRuntime ? QStringLiteral("lumora_") + slug : slug};
    }
    return mcp::instrucaoDosMcpsDaConversa(entradas);
}
