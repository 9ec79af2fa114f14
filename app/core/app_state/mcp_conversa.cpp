// Which MCP servers a conversation chose and which of them really serve it where it
// works (no project, a project here, a project or terminal on an SSH host).

#include "core/app_state/app_state.h"
#include "core/projeto.h"
#include "core/terminal.h"

namespace {
// Returns a reference to one of its arguments, not a copy, so both must outlive the result:
// callers pass named optionals, not temporaries.
const std::optional<Conversation>& ou(const std::optional<Conversation>& conversa,
                                      const std::optional<Conversation>& atual) {
    return conversa ? conversa : atual;
}
} // namespace

bool AppState::zu(const std::optional<Conversation>& conversa) const {
    const auto& c = ou(conversa, conversaAtual);
    return c ? c->zu : Store::instancia().defaultZu();
}

QList<ServidorMcp> AppState::servidoresMcpExternos() const {
    return Mcp::instance().externos();
}

// Keeps only the stored choices that match a current external server: {a, b, c} chosen with
// servers b, c and d gives {b, c}.
QSet<QString> AppState::mcpsSelecionadosDe(const std::optional<Conversation>& conversa) const {
    const auto& c = ou(conversa, conversaAtual);
    const QString chave = c ? c->id : QString();
    QSet<QString> conhecidos;
    for (const ServidorMcp& s : servidoresMcpExternos())
        conhecidos.insert(s.slug());
    // Slugs of removed servers stay in the preference; they simply match nothing.
    QSet<QString> escolhidos;
    for (const QString& slug : Store::instancia().mcpsPorConversa().value(chave))
        if (conhecidos.contains(slug)) escolhidos.insert(slug);
    return escolhidos;
}

// A registered terminal on SSH decides first, even when the conversation has a local project or
// none. A project name that Projetos does not know counts as local.
ContextoMcp AppState::contextoMcpDe(const std::optional<Conversation>& conversa) const {
    const auto& c = ou(conversa, conversaAtual);
    const QString projeto = c ? c->projeto.trimmed() : QString();
    if (c) {
        const auto terminal = Terminais::instance().registrado(c->id);
        if (terminal && terminal->emSsh()) return ContextoMcp::projetoRemoto;
    }
    if (!projeto.isEmpty()) {
        const auto p = Projetos::instance().porNome(projeto);
        if (p && p->remoto()) return ContextoMcp::projetoRemoto;
        return ContextoMcp::projetoLocal;
    }
    return ContextoMcp::chat;
}

QStringList AppState::mcpsAtivosDe(const std::optional<Conversation>& conversa) const {
    const auto& c = ou(conversa, conversaAtual);
    // Without any conversation, zu() supplies the default; when the value is true no server is
    // active, whatever was chosen.
    if (c ? c->zu : zu()) return {};
    const ContextoMcp contexto = contextoMcpDe(c);
    const QSet<QString> escolhidos = mcpsSelecionadosDe(c);
    QStringList ativos;
    for (const ServidorMcp& s : servidoresMcpExternos()) {
        const QString slug = s.slug();
        if (!escolhidos.contains(slug) || !s.ligado || s.referenciaLocal) continue;
        // The two project permissions matter only inside a project; in a plain chat a chosen
        // server that is switched on and not a `referenciaLocal` serves regardless of them.
        const bool serve =
            contexto == ContextoMcp::chat ||
            (contexto == ContextoMcp::projetoLocal ? s.permiteProjetoLocal : s.permiteProjetoRemoto);
        // The result follows the order of the external servers, and a slug shared by two of them
        // appears once.
        if (serve && !ativos.contains(slug)) ativos << slug;
    }
    return ativos;
}
