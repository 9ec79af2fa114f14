/*
 * Takes a found agent into use in two separate calls: one registers its folder as a known project,
 * the other opens a conversation from its profile. Everything outside is reached through the
 * host's callbacks, several of which may be unset. Using a profile first settles the project and
 * the MCP server, then changes the screen, fills in the conversation, writes it and saves the
 * profile last. The account read at the start is compared again along the way, because it can
 * change during an await.
 */
#include "agentes_encontrados/uso_de_agente.h"

#include "core/base/erros.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void recusar(const char* codigo) {
    throw ErroDeEstado(QString::fromLatin1(codigo));
}

QString ler(const std::function<QString()>& f) {
    return f ? f() : QString();
}

} // namespace

namespace servico {

QCoro::Task<> registrarDestinoEncontrado(AnfitriaoDoUso& h, AgenteEncontrado agente) {
    if (!agente.projeto) co_return;
    const Projeto& p = *agente.projeto;
    // The same name with the same stable identity is the same place and passes; only a different
    // place under that name refuses.
    if (h.porNome)
        if (const std::optional<Projeto> conhecido = h.porNome(p.nome);
            conhecido && conhecido->identidadeEstavel() != p.identidadeEstavel())
            recusar("nome_ambiguo");
    if (h.registrarSemAbrir) co_await h.registrarSemAbrir(p);
}

QCoro::Task<Conversation> usarPerfilEncontrado(AnfitriaoDoUso& h, PerfilAgente perfil) {
    const QString chave = ler(h.chaveDaConta);
    const QString id = ler(h.idDaConta);
    // All three must agree with the start, and the conversations' account with the key, so the
    // first call can already refuse when the two are out of step.
    const auto conferirConta = [&] {
        if (ler(h.chaveDaConta) != chave || ler(h.contaDasConversas) != chave || ler(h.idDaConta) != id)
            recusar("conta");
    };
    conferirConta();
    if (perfil.conta != chave || (h.naCercaDaSinapse && h.naCercaDaSinapse())) recusar("conta");
    const QString pid = perfil.destinoDescoberto.value(u"projeto_id"_s);
    const QString slug = perfil.destinoDescoberto.value(u"mcp_slug"_s);
    QHash<QString, Projeto> porIdentidade;
    // `insert` replaces, so when an identity comes up more than once the last project in the list
    // wins.
    if (h.projetosConhecidos)
        for (const Projeto& p : h.projetosConhecidos())
            porIdentidade.insert(p.identidadeEstavel(), p);
    std::optional<Projeto> projeto;
    if (!pid.isEmpty())
        if (const auto it = porIdentidade.constFind(pid); it != porIdentidade.cend()) projeto = *it;
    std::optional<ServidorMcp> servidor;
    if (!slug.isEmpty() && h.mcpPorSlug) servidor = h.mcpPorSlug(slug);
    if (!pid.isEmpty()) {
        if (!projeto || projeto->naRede() || (h.daquiMesmo && !h.daquiMesmo(*projeto))) recusar("destino");
        if (projeto->remoto() &&
            !(h.sshConectado && h.sshConectado(projeto->host, projeto->usuario, projeto->porta)))
            recusar("ssh_desconectado");
        if (perfil.projetoId != perfis_agente::identidadeEstavelPerfilProjeto(*projeto)) recusar("destino");
        if (!projeto->remoto()) {
            // Only a local folder is looked for, and an unset callback counts as missing. The
            // account is checked before the answer is used.
            const bool existe = h.pastaExiste ? co_await h.pastaExiste(projeto->caminho) : false;
            conferirConta();
            if (!existe) recusar("destino");
        }
    }
    if (!slug.isEmpty() && (!servidor || !servidor->ligado || servidor->referenciaLocal)) recusar("mcp");
    if (!projeto && !servidor) recusar("destino");

    // The destination is settled by now; nothing has been opened before this point.
    conferirConta();
    if (h.novoChat) h.novoChat();
    conferirConta();
    if (projeto) {
        if (h.abrirProjeto) h.abrirProjeto(*projeto);
    } else if (h.fecharProjeto) {
        h.fecharProjeto();
    }
    conferirConta();
    Conversation conversa = co_await h.novaConversa(projeto ? projeto->nome : QString());
    if (ler(h.chaveDaConta) != chave) recusar("conta");
    // In other modes the conversation keeps the provider and model it was created with.
    if (perfil.modoModelo == ModeloPerfilAgente::fixo) {
        if (!h.provedorExiste || !h.provedorExiste(perfil.provedorId)) recusar("provedor");
        conversa.providerId = perfil.provedorId;
        conversa.model = perfil.modelo;
    }
    if (servidor) {
        const std::optional<QString> recusa = co_await h.ligarMcp(*servidor, conversa);
        if (recusa) recusar("mcp");
        if (ler(h.chaveDaConta) != chave) recusar("conta");
    }
    conversa.systemPrompt = perfil.systemPrompt;
    conversa.title = perfil.nome;
    conversa.origem = u"Agentes encontrados"_s;
    conversa.tituladaPorIa = true;
    conferirConta();
    co_await h.gravarConversa(conversa);
    conferirConta();
    co_await h.salvarPerfil(perfil);
    if (h.recarregarConversas) co_await h.recarregarConversas();
    co_return conversa;
}

} // namespace servico
