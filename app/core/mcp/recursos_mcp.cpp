// The four generic tools through which a model reads the resources and uses the prompts of
// the MCP servers of its conversation.

#include "core/mcp/canal_mcp.h"
#include "core/mcp/mcp.h"
#include "core/permissoes/permissoes.h"
#include "core/portas/transport_tipos.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kPaginasDeListagem = 10;
constexpr int kObjetosDeListagem = 200;

std::runtime_error falha(const QString& texto) {
    return std::runtime_error(texto.toStdString());
}

QString formaDe(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

Json objetoDe(std::initializer_list<std::pair<const char*, Json>> propriedades) {
    Json o = Json::object();
    for (const auto& [chave, valor] : propriedades)
        o[chave] = valor;
    return o;
}

} // namespace

Json Mcp::_campoServidor(const QStringList& slugs) {
    Json lista = Json::array();
    for (const QString& s : slugs)
        lista.push_back(json::js(s));
    return Json{{"type", "string"},
                {"enum", lista},
                {"description", json::utf8(u"Servidor MCP (slug): "_s + slugs.join(u", "_s) + u"."_s)}};
}

QList<FerramentaSpec> Mcp::_especsDeRecursos(const QStringList& slugs) {
    const Json servidor = _campoServidor(slugs);
    FerramentaSpec listar;
    listar.nome = u"mcp_listar_recursos"_s;
    listar.descricao = u"Lista os recursos (arquivos, documentos, registros) que servidores MCP desta conversa "
                       u"oferecem para leitura, com o URI de cada um. Sem \"servidor\", lista de todos."_s;
    listar.parametros = Json{{"type", "object"}, {"properties", objetoDe({{"servidor", servidor}})}};
    FerramentaSpec ler;
    ler.nome = u"mcp_ler_recurso"_s;
    ler.descricao = u"Lê um recurso de um servidor MCP pelo URI (veja mcp_listar_recursos). Texto volta como "
                    u"texto; imagem volta como imagem."_s;
    ler.parametros =
        Json{{"type", "object"},
             {"properties", objetoDe({{"servidor", servidor},
                                      {"uri", Json{{"type", "string"}, {"description", "URI exato do recurso."}}}})},
             {"required", Json::array({"servidor", "uri"})}};
    return {listar, ler};
}

QList<FerramentaSpec> Mcp::_especsDePrompts(const QStringList& slugs) {
    const Json servidor = _campoServidor(slugs);
    FerramentaSpec listar;
    listar.nome = u"mcp_listar_prompts"_s;
    listar.descricao = u"Lista os prompts prontos (roteiros) que servidores MCP desta conversa oferecem, com os "
                       u"argumentos de cada um. Sem \"servidor\", lista de todos."_s;
    listar.parametros = Json{{"type", "object"}, {"properties", objetoDe({{"servidor", servidor}})}};
    FerramentaSpec usar;
    usar.nome = u"mcp_usar_prompt"_s;
    usar.descricao = u"Obtém as mensagens de um prompt de servidor MCP (veja mcp_listar_prompts), já preenchido "
                     u"com os argumentos."_s;
    usar.parametros = Json{
        {"type", "object"},
        {"properties",
         objetoDe({{"servidor", servidor},
                   {"nome", Json{{"type", "string"}, {"description", "Nome do prompt."}}},
                   {"argumentos",
                    Json{{"type", "object"}, {"description", "Argumentos do prompt: nome → valor em texto."}}}})},
        {"required", Json::array({"servidor", "nome"})}};
    return {listar, usar};
}

QCoro::Task<QList<Json>> Mcp::_paginar(std::shared_ptr<CanalMcp> canal, QString metodo, QString lista) {
    QList<Json> objetos;
    const std::string chave = json::utf8(lista);
    QString cursor;
    for (int pagina = 0; pagina < kPaginasDeListagem && objetos.size() < kObjetosDeListagem; ++pagina) {
        Json params = Json::object();
        if (pagina > 0) params["cursor"] = json::js(cursor);
        const Json resposta = co_await canal->chamar(metodo, params);
        if (const Json* itens = json::campo(resposta, chave.c_str()); itens && itens->is_array())
            for (const Json& o : *itens)
                if (o.is_object()) objetos << o;
        const Json* proximo = json::campo(resposta, "nextCursor");
        if (!proximo || !proximo->is_string() || json::qs(*proximo).isEmpty()) break;
        cursor = json::qs(*proximo);
    }
    co_return objetos;
}

QCoro::Task<QString> Mcp::_listarRecursos(ServidorMcp servidor, std::shared_ptr<CanalMcp> canal) {
    const QList<Json> recursos = co_await _paginar(canal, u"resources/list"_s, u"resources"_s);
    QList<Json> modelos;
    try {
        modelos = co_await _paginar(canal, u"resources/templates/list"_s, u"resourceTemplates"_s);
    } catch (...) {
        // Servers without templates answer an error: the resources are still listed.
    }
    QStringList linhas{u"Servidor "_s + servidor.slug() + u" ("_s + servidor.nome + u"):"_s};
    if (recursos.isEmpty() && modelos.isEmpty()) linhas << u"(nenhum recurso)"_s;
    auto parteDaDescricao = [](const Json& o) {
        const QString d = formaDe(o, "description");
        return d.isEmpty() ? QString() : u": "_s + d;
    };
    for (qsizetype i = 0; i < recursos.size() && i < kObjetosDeListagem; ++i) {
        const Json& r = recursos[i];
        QString rotulo = formaDe(r, "name");
        if (rotulo.isEmpty()) rotulo = formaDe(r, "title");
        QStringList detalhes;
        if (const QString mime = formaDe(r, "mimeType"); !mime.isEmpty()) detalhes << mime;
        if (const Json* t = json::campo(r, "size"); t && t->is_number()) detalhes << json::formaDeTexto(*t) + u" bytes"_s;
        linhas << u"- "_s + formaDe(r, "uri") + u" — "_s + rotulo +
                      (detalhes.isEmpty() ? QString() : u" ("_s + detalhes.join(u", "_s) + u")"_s) +
                      parteDaDescricao(r);
    }
    if (recursos.size() > kObjetosDeListagem) linhas << u"[mais recursos omitidos; a lista passou de 200]"_s;
    if (!modelos.isEmpty()) {
        linhas << u"Modelos de URI (troque os {campos}):"_s;
        for (qsizetype i = 0; i < modelos.size() && i < kObjetosDeListagem; ++i)
            linhas << u"- "_s + formaDe(modelos[i], "uriTemplate") + u" — "_s + formaDe(modelos[i], "name") +
                          parteDaDescricao(modelos[i]);
    }
    co_return linhas.join(u'\n');
}

QCoro::Task<QString> Mcp::_listarPrompts(ServidorMcp servidor, std::shared_ptr<CanalMcp> canal) {
    const QList<Json> prompts = co_await _paginar(canal, u"prompts/list"_s, u"prompts"_s);
    QStringList linhas{u"Servidor "_s + servidor.slug() + u" ("_s + servidor.nome + u"):"_s};
    if (prompts.isEmpty()) linhas << u"(nenhum prompt)"_s;
    for (const Json& p : prompts) {
        const QString d = formaDe(p, "description");
        linhas << u"- "_s + formaDe(p, "name") + (d.isEmpty() ? QString() : u": "_s + d);
        QStringList argumentos;
        if (const Json* a = json::campo(p, "arguments"); a && a->is_array())
            for (const Json& arg : *a) {
                if (!arg.is_object()) continue;
                const Json* obrigatorio = json::campo(arg, "required");
                const QString desc = formaDe(arg, "description");
                argumentos << formaDe(arg, "name") +
                                  (obrigatorio && obrigatorio->is_boolean() && obrigatorio->get<bool>()
                                       ? u" (obrigatório)"_s
                                       : QString()) +
                                  (desc.isEmpty() ? QString() : u" — "_s + desc);
            }
        if (!argumentos.isEmpty()) linhas << u"  argumentos: "_s + argumentos.join(u"; "_s);
    }
    co_return linhas.join(u'\n');
}

ResultadoMcp Mcp::_mensagensDoPrompt(const Json& resposta) {
    QStringList blocos;
    QList<ImagemB64> imagens;
    if (const QString d = formaDe(resposta, "description"); !d.isEmpty()) blocos << d;
    if (const Json* mensagens = json::campo(resposta, "messages"); mensagens && mensagens->is_array())
        for (const Json& m : *mensagens) {
            if (!m.is_object()) continue;
            QString papel = formaDe(m, "role");
            if (papel.isEmpty()) papel = u"user"_s;
            const Json* c = json::campo(m, "content");
            const Json conteudo = c && c->is_array() ? *c : Json::array({c ? *c : Json()});
            const ResultadoMcp r = mcp::conteudoMcpParaOModelo(conteudo);
            blocos << u"["_s + papel + u"]\n"_s + r.texto;
            for (const ImagemB64& i : r.imagens)
                if (imagens.size() < mcp::kImagensPorResultado) imagens << i;
        }
    if (blocos.isEmpty()) blocos << u"O prompt não trouxe mensagens."_s;
    return ResultadoMcp{blocos.join(u"\n\n"_s), imagens};
}

QCoro::Task<ResultadoMcp> Mcp::_executarGenerica(Zona zona, QString nome, Json argumentos, QString conversaId) {
    const bool deRecursos = nome == u"mcp_listar_recursos" || nome == u"mcp_ler_recurso";
    const char* capacidade = deRecursos ? "resources" : "prompts";
    const QString palavra = deRecursos ? u"recursos"_s : u"prompts"_s;
    const Json args = argumentos.is_object() ? argumentos : Json::object();
    const QString pedido = formaDe(args, "servidor").trimmed();

    std::optional<QSet<QString>> escopo;
    if (!conversaId.isEmpty()) {
        auto consulta = _anfitriao.escopoDaConversa(conversaId);
        escopo = co_await std::move(consulta);
    }
    if (!escopo)
        throw falha(u"Não foi possível confirmar os servidores MCP desta conversa; nada foi consultado."_s);

    QList<ServidorMcp> alvos;
    if (!pedido.isEmpty()) {
        std::optional<ServidorMcp> s = porSlug(pedido);
        if (!s)
            for (const ServidorMcp& c : std::as_const(_servidores))
                if (c.nome == pedido) {
                    s = c;
                    break;
                }
        if (!s) throw falha(u"Servidor MCP \""_s + pedido + u"\" não está cadastrado."_s);
        if (!escopo->contains(s->slug())) {
            QStringList aqui;
            for (const ServidorMcp& c : std::as_const(_servidores))
                if (escopo->contains(c.slug())) aqui << c.slug();
            throw falha(u"O servidor MCP "_s + s->nome + u" não está ativo nesta conversa. Disponíveis aqui: "_s +
                        aqui.join(u", "_s) + u"."_s);
        }
        if (!s->ligado || s->referenciaLocal) throw falha(u"O servidor MCP "_s + s->nome + u" não está ligado aqui."_s);
        const ServidorMcp alvo = *s;
        const std::shared_ptr<CanalMcp> canal = co_await _canalDe(alvo);
        if (!canal->capacidades.is_object() || !canal->capacidades.contains(capacidade))
            throw falha(u"O servidor MCP "_s + alvo.nome + u" não oferece "_s + palavra + u"."_s);
        alvos << alvo;
    } else {
        if (nome == u"mcp_ler_recurso" || nome == u"mcp_usar_prompt")
            throw falha(u"Informe \"servidor\" (o slug do servidor MCP)."_s);
        for (const ServidorMcp& c : std::as_const(_servidores))
            if (escopo->contains(c.slug()) && c.ligado && !c.referenciaLocal && estadoDe(c) == EstadoMcp::pronto &&
                anuncia(c, capacidade))
                alvos << c;
        if (alvos.isEmpty()) throw falha(u"Nenhum servidor MCP conectado oferece "_s + palavra + u"."_s);
    }

    const QString uri = formaDe(args, "uri").trimmed();
    const QString nomeDoPrompt = formaDe(args, "nome").trimmed();
    if (nome == u"mcp_ler_recurso" && uri.isEmpty()) throw falha(u"Informe \"uri\" (veja mcp_listar_recursos)."_s);
    if (nome == u"mcp_usar_prompt" && nomeDoPrompt.isEmpty())
        throw falha(u"Informe \"nome\" do prompt (veja mcp_listar_prompts)."_s);
    Json valores = Json::object();
    if (const Json* a = json::campo(args, "argumentos"); a && a->is_object())
        for (auto it = a->begin(); it != a->end(); ++it)
            valores[it.key()] = it.value().is_string() ? it.value() : Json(json::compacto(it.value()));

    QStringList nomes;
    for (const ServidorMcp& a : std::as_const(alvos))
        nomes << a.nome;
    QString detalhe = nomes.join(u", "_s);
    if (nome == u"mcp_listar_recursos")
        detalhe += u": listar recursos"_s;
    else if (nome == u"mcp_ler_recurso")
        detalhe += u": ler recurso "_s + uri;
    else if (nome == u"mcp_listar_prompts")
        detalhe += u": listar prompts"_s;
    else
        detalhe += u": usar prompt "_s + nomeDoPrompt + u' ' + mcp::resumirArgumentosMcp(valores);
    Permissoes& permissoes = _anfitriao.permissoes();
    co_await permissoes.exigir(zona, Capacidade::mcp, detalhe);

    ResultadoMcp resultado;
    if (nome == u"mcp_listar_recursos" || nome == u"mcp_listar_prompts") {
        QStringList listagens;
        for (const ServidorMcp& a : std::as_const(alvos)) {
            const std::shared_ptr<CanalMcp> canal = co_await _canalDe(a);
            if (nome == u"mcp_listar_recursos") {
                const QString texto = co_await _listarRecursos(a, canal);
                listagens << texto;
            } else {
                const QString texto = co_await _listarPrompts(a, canal);
                listagens << texto;
            }
        }
        resultado.texto = listagens.join(u"\n\n"_s);
    } else if (nome == u"mcp_ler_recurso") {
        const std::shared_ptr<CanalMcp> canal = co_await _canalDe(alvos.first());
        const Json params{{"uri", json::utf8(uri)}};
        const Json resposta = co_await canal->chamar(u"resources/read"_s, params);
        Json itens = Json::array();
        if (const Json* c = json::campo(resposta, "contents"); c && c->is_array())
            for (const Json& item : *c)
                if (item.is_object()) itens.push_back(Json{{"type", "resource"}, {"resource", item}});
        resultado = mcp::conteudoMcpParaOModelo(itens);
        if (resultado.texto.isEmpty() && resultado.imagens.isEmpty())
            resultado.texto = u"O recurso "_s + uri + u" veio vazio."_s;
    } else {
        const std::shared_ptr<CanalMcp> canal = co_await _canalDe(alvos.first());
        Json params{{"name", json::utf8(nomeDoPrompt)}};
        if (!valores.empty()) params["arguments"] = valores;
        const Json resposta = co_await canal->chamar(u"prompts/get"_s, params);
        resultado = _mensagensDoPrompt(resposta);
    }
    co_await permissoes.anotar(zona, Capacidade::mcp, detalhe, u"executado pela IA"_s);
    co_return resultado;
}
