// The tool list of a turn and the read-only views of the tool calls in progress of a
// live answer.

#include "core/app_state/turno/ferramentas_do_turno.h"

#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/oferta_de_ferramentas.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/ferramentas/ferramentas.h"
#include "core/ferramentas/pesquisa_web.h"
#include "core/lsp/lsp.h"
#include "core/obsidian/cofre_obsidian.h"
#include "core/projetos/projeto.h"
#include "core/tarefas/tarefas.h"
#include "llm/registry.h"
#include "runtime_oficial/runtime_oficial.h"

using namespace Qt::StringLiterals;

namespace app_state {

// Used in two opposite ways by escolherFerramentasDoTurno: these tools are dropped from a
// conversation that itself runs in the background, yet they are the only catalogue tools kept
// beside an exclusive server. A new background tool must be added here, or it misses both rules.
bool ehFerramentaDeSegundoPlano(const QString& nome) {
    return nome == u"delegar_em_segundo_plano" || nome == u"ver_trabalhos_em_segundo_plano" ||
           nome == u"orientar_trabalho_em_segundo_plano" || nome == u"cancelar_trabalho_em_segundo_plano";
}

// Names are matched exactly, so a language tool missing from this set would be offered even when
// no language server can answer it. The set is built once, on the first call.
bool ehFerramentaDeLinguagem(const QString& nome) {
    static const QSet<QString> nomes = {
        u"linguagem_diagnosticar"_qs, u"linguagem_simbolos"_qs,  u"linguagem_referencias"_qs,
        u"linguagem_renomear"_qs,     u"linguagem_definicao"_qs, u"linguagem_descricao"_qs,
        u"linguagem_chamadas"_qs,
    };
    return nomes.contains(nome);
}

// Works in three passes: the catalogue loses what this conversation or platform cannot use, then
// the MCP state decides what is joined to it, and last the worker's limit cuts the joined list.
// Catalogue order is kept throughout, and MCP tools come after the catalogue ones.
QList<FerramentaSpec> escolherFerramentasDoTurno(const EntradaDasFerramentas& e) {
    QList<FerramentaSpec> catalogo;
    for (const FerramentaSpec& f : e.catalogo) {
        if (e.segundoPlano && ehFerramentaDeSegundoPlano(f.nome)) continue;
        if (!e.servidoresDeLinguagem && ehFerramentaDeLinguagem(f.nome)) continue;
        if (!ferramentas::ferramentaDisponivelNestaPlataforma(f.nome)) continue;
        catalogo << f;
    }
    QList<FerramentaSpec> lista;
    // In this branch the notes, message and image tools are left out too, whatever their inputs
    // say. When segundoPlano is also set, the first pass has already removed the background tools,
    // so the list is just e.mcp.
    if (e.mcpExclusivoAtivo) {
        // An exclusive server speaks alone: only the background-work tools stay beside it.
        for (const FerramentaSpec& f : catalogo)
            if (ehFerramentaDeSegundoPlano(f.nome)) lista << f;
        lista << e.mcp;
    } else {
        for (const FerramentaSpec& f : catalogo) {
            const bool pagina = f.nome == u"ler_pagina";
            const bool busca = f.nome == u"pesquisar_internet";
            // One active MCP server, exclusive or not, withdraws both built-in web tools. With
            // none active, webPermitida true and buscaDisponivel false, ler_pagina stays and
            // pesquisar_internet goes.
            if ((pagina || busca) && e.algumMcpAtivo) continue;
            if (pagina && !e.webPermitida) continue;
            if (busca && !(e.webPermitida && e.buscaDisponivel)) continue;
            lista << f;
        }
        lista << e.mcp << e.cofreDeNotas << e.mensagens;
        if (e.gerarImagem) lista << especGerarImagem();
    }
    // Runs last so that the limit also covers MCP, notes, message and image tools, not just the
    // catalogue. The test for an empty function is needed because calling an empty std::function
    // throws.
    if (e.permiteAoTrabalhador)
        lista.removeIf([&](const FerramentaSpec& f) { return !e.permiteAoTrabalhador(f.nome); });
    return lista;
}

bool deveUsarFerramentasLocais(bool zuPermitido, bool conversaEmZu) {
    return !(zuPermitido && conversaEmZu);
}

bool modeloPodeGerarImagem(const ProviderProfile& perfil, const QString& modelo) {
    // The profile has the first word: metadata can only take image generation away, never grant it
    // to a profile that fails here.
    if (perfil.kind != ProviderKind::openai || !perfil.supportsImageGeneration) return false;
    const Json* meta = json::campo(perfil.modelInfo, json::utf8(modelo).c_str());
    // A model without metadata is taken as capable, so an unknown model still gets the tool.
    if (!meta || !meta->is_object()) return true;
    QList<const Json*> mapas;
    const Json* capacidades = json::campo(*meta, "capacidades");
    if (capacidades && capacidades->is_object()) mapas << capacidades;
    // Pushed second so that "capacidades" wins. With image_generation false inside it and
    // gera_imagem true at the top level, the answer is false.
    mapas << meta;
    for (const Json* mapa : mapas)
        for (const char* chave : {"geracao_imagem", "gera_imagem", "image_generation", "images_generation"}) {
            const auto it = mapa->find(chave);
            // The first key found settles the matter, even when its value is not a boolean: null
            // or the text "true" both count as no. Later keys and the second map are then not
            // read.
            if (it != mapa->end()) return it->is_boolean() && it->get<bool>();
        }
    return true;
}

FerramentaSpec especGerarImagem() {
    FerramentaSpec f;
    f.nome = QStringLiteral("gerar_imagem");
    f.descricao = QStringLiteral(
        "Gera uma imagem a partir de uma descrição e a anexa à resposta. Use quando a pessoa pedir para "
        "criar, desenhar ou gerar uma imagem. Não troque de modelo: esta ferramenta usa o motor atual.");
    // Only prompt is required, so a call that follows this schema may still arrive without size.
    f.parametros =
        Json{{"type", "object"},
             {"properties",
              Json{{"prompt", Json{{"type", "string"},
                                   {"description", "Descrição completa e autocontida da imagem desejada."}}},
                   {"size", Json{{"type", "string"},
                                 {"enum", Json::array({"auto", "1024x1024", "1536x1024", "1024x1536"})},
                                 {"description", "Formato da imagem. Use auto quando não houver pedido."}}}}},
             {"required", Json::array({"prompt"})}};
    return f;
}

} // namespace app_state

QList<FerramentaSpec> OfertaDeFerramentas::ferramentasPara(const ProviderProfile& perfil,
                                                           const QString& modelo,
                                                           const Conversation& conversa) const {
    // A default Zona stands in for callers that have none; every rule lives in the overload below.
    return ferramentasPara(perfil, modelo, conversa, Zona{});
}

QList<FerramentaSpec> OfertaDeFerramentas::ferramentasPara(const ProviderProfile& perfil,
                                                           const QString& modelo,
                                                           const Conversation& conversa,
                                                           const Zona& zona) const {
    // Only the vendor transports take tools: an official account's runtime brings its own.
    // Every other profile is served by the OpenAI-compatible, Gemini or Anthropic one.
    if (perfil.usaContaOficial()) return {};
    // The account check above looks at the profile, this one at the transport actually chosen, so
    // a runtime transport gets no tools even if the profile does not report an official account.
    const auto transporte = registry::transportFor(perfil);
    if (std::dynamic_pointer_cast<RuntimeOficialTransport>(transporte)) return {};
    // The transport may refuse tools for a single model. One that does not implement
    // TransporteDeFerramentas is not asked, and its turn goes on with tools.
    if (const auto vendedor = std::dynamic_pointer_cast<TransporteDeFerramentas>(transporte);
        vendedor && !vendedor->suportaFerramentas(perfil, modelo))
        return {};
    if (conversa.zu) return {};

    app_state::EntradaDasFerramentas e;
    e.catalogo =
        ferramentas::especsDoCatalogo(servicos::permissoes(), zona, _anfitriao.modoCodigoDe(conversa, zona));
    // A tool is offered only once the executor can run it.
    const Ferramentas& executor = servicos::ferramentas();
    e.catalogo.removeIf([&](const FerramentaSpec& f) { return !executor.atende(zona, f.nome); });
    e.segundoPlano = conversa.segundoPlano;
    // Language tools for a project on this computer, when some language server is installed.
    const auto projeto = servicos::projetos().porNome(conversa.projeto);
    // All conditions must hold: a conversation without a known project, or with a remote or
    // network one, gets no language tools however many servers are installed.
    e.servidoresDeLinguagem = projeto && !projeto->remoto() && !projeto->naRede() &&
                              !servicos::lsp().capacidadesInstaladas().empty();

    // Must come before especsPara below, so that the specs are taken after stale tool lists have
    // been reread.
    servicos::mcp().relerFerramentasSeVelhas();
    // Two separate sets with separate jobs: the active servers drive the flags that hide built-in
    // tools, while the offered ones decide which MCP specs enter the list.
    const QStringList ativos = _anfitriao.mcpsAtivosDe(conversa);
    const QSet<QString> oferecidos = _anfitriao.mcpsOferecidosEm(conversa);
    e.algumMcpAtivo = !ativos.isEmpty();
    // Being marked exclusive is not enough; the server must also be active in this conversation,
    // matched by its slug.
    for (const ServidorMcp& s : servicos::mcp().externos())
        if (s.exclusivo && ativos.contains(s.slug())) e.mcpExclusivoAtivo = true;
    e.webPermitida = _anfitriao.pesquisaNaWebEm(conversa);
    e.buscaDisponivel =
        servicos::pesquisaWeb().usaServidorPersonalizado() || _anfitriao.buscaDaContaDisponivel();
    e.mcp = servicos::mcp().especsPara(oferecidos);
    e.cofreDeNotas = servicos::cofreObsidian().especs(zona);
    // The provider of message tools is optional: when it is not set, e.mensagens stays empty.
    if (const auto& especs = servicos::ferramentas().especsDeMensagens) e.mensagens = especs(zona);
    // Image generation only goes through the OpenAI-compatible transport, which serves
    // exactly the "openai" profiles (modeloPodeGerarImagem checks the kind).
    e.gerarImagem = app_state::modeloPodeGerarImagem(perfil, modelo);
    if (conversa.segundoPlano) {
        // The lambda holds its own copy of the task, so it does not depend on this local. If no
        // task is found for the conversation, the function stays empty and nothing is filtered.
        if (const auto tarefa = servicos::tarefas().porConversaFilha(conversa.id))
            e.permiteAoTrabalhador = [tarefa = *tarefa](const QString& nome) {
                return tarefa.permiteFerramenta(nome);
            };
    }
    return app_state::escolherFerramentasDoTurno(e);
}

QList<FerramentaSpec> OfertaDeFerramentas::ferramentasDoRuntime(const ProviderProfile& perfil,
                                                                const Conversation& conversa,
                                                                const Zona& zona) const {
    // The counterpart of ferramentasPara: that one returns nothing for official accounts, this one
    // returns nothing for the rest, so a profile gets tools from one of them at most.
    if (!perfil.usaContaOficial() || !runtime_oficial::runtimeOficialRecebeMcp(perfil.runtimeId) ||
        conversa.zu)
        return {};
    // Only file tools are taken from the catalogue here; its other tools, such as web or
    // background ones, never reach the runtime by this path.
    static const QSet<QString> deArquivo{u"ler_arquivo"_s,        u"listar_pasta"_s,   u"escrever_arquivo"_s,
                                         u"editar_arquivo"_s,     u"aplicar_patch"_s,  u"remover_arquivo"_s,
                                         u"encontrar_arquivos"_s, u"buscar_arquivos"_s};
    QList<FerramentaSpec> r;
    const Ferramentas& executor = servicos::ferramentas();
    for (const FerramentaSpec& f :
         ferramentas::especsDoCatalogo(servicos::permissoes(), zona, _anfitriao.modoCodigoDe(conversa, zona)))
        if (deArquivo.contains(f.nome) && executor.atende(zona, f.nome)) r << f;
    servicos::mcp().relerFerramentasSeVelhas();
    r << servicos::mcp().especsPara(_anfitriao.mcpsOferecidosEm(conversa));
    return r;
}

// Answers yes whenever nothing is known: no profile, no metadata, no "capacidades" object or no
// such key. Only an entry that is present and not boolean true gives no.
bool OfertaDeFerramentas::capacidadeDoModeloEm(const Conversation& conversa,
                                               const QString& capacidade) const {
    const auto perfil = _anfitriao.provedorDaConversa(conversa);
    if (!perfil) return true;
    // The conversation's own model goes before the profile's default, since metadata is looked up
    // by model name.
    const QString modelo = conversa.model.isEmpty() ? perfil->model : conversa.model;
    const Json* meta = json::campo(perfil->modelInfo, json::utf8(modelo).c_str());
    if (!meta || !meta->is_object()) return true;
    const Json* capacidades = json::campo(*meta, "capacidades");
    if (!capacidades || !capacidades->is_object()) return true;
    // Unlike modeloPodeGerarImagem, this does not fall back to the top level of the metadata.
    const auto it = capacidades->find(json::utf8(capacidade));
    if (it == capacidades->end()) return true;
    return it->is_boolean() && it->get<bool>();
}

QCoro::Task<> OfertaDeFerramentas::recarregarFerramentasDaCasa() {
    co_await _anfitriao.ligarServidorDaCasa();
}

namespace {

// A session that exists but is not busy counts as none, so the views below go empty once it stops
// being busy. The returned shared_ptr keeps the session alive while a caller loops over it.
std::shared_ptr<SessaoDeConversa> sessaoViva(const QHash<QString, std::shared_ptr<SessaoDeConversa>>& sessoes,
                                             const QString& conversaId) {
    const auto s = sessoes.value(conversaId);
    return s && s->ocupada() ? s : nullptr;
}

} // namespace

QList<SessoesDoTurno::FerramentaNaResposta>
SessoesDoTurno::ferramentasIntercaladasDe(const QString& conversaId) const {
    QList<FerramentaNaResposta> lista;
    if (const auto s = sessaoViva(_sessoes, conversaId))
        for (const FerramentaIntercalada& f : s->ferramentasIntercaladas)
            lista << FerramentaNaResposta{f.aposTexto, f.rotulo};
    return lista;
}

// With no conversation open the list is empty, the same result as an open one with no live
// session.
QList<SessoesDoTurno::FerramentaNaResposta> SessoesDoTurno::ferramentasIntercaladas() const {
    const auto aberta = _anfitriao.conversaAbertaId();
    return aberta ? ferramentasIntercaladasDe(*aberta) : QList<FerramentaNaResposta>{};
}

QStringList SessoesDoTurno::nomesDeFerramentasEmCursoDe(const QString& conversaId) const {
    QStringList nomes;
    if (const auto s = sessaoViva(_sessoes, conversaId))
        for (const FerramentaIntercalada& f : s->ferramentasIntercaladas)
            nomes << f.ferramenta;
    return nomes;
}

// Empty both when no session is live and when a live one is writing nothing; callers cannot tell
// the two apart.
std::optional<Json> SessoesDoTurno::escrevendoAgoraDe(const QString& conversaId) const {
    const auto s = sessaoViva(_sessoes, conversaId);
    return s ? s->escrevendoAgora : std::nullopt;
}

std::optional<Json> SessoesDoTurno::escrevendoAgora() const {
    const auto aberta = _anfitriao.conversaAbertaId();
    return aberta ? escrevendoAgoraDe(*aberta) : std::nullopt;
}
