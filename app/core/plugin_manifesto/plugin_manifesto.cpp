/*
 * Reads a plugin manifest from JSON, writes it back and judges whether it fits this device.
 * Reading throws on a wrong schema, origin, component reference or list type, while missing or odd
 * texts pass through as they are. Those are left to validar, which changes nothing and gathers its
 * complaints as sentences for the person. Enum values travel as the names from nomeDe, which
 * serves both directions: toJson writes the name and fromJson searches for the value that has it.
 */
#include "core/plugin_manifesto/plugin_manifesto.h"

#include <QRegularExpression>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Being noreturn lets callers use a pointer or optional right after the check that ends here, as
// ReferenciaComponentePlugin::fromJson does with its kind. The text goes out as UTF-8, so accents
// survive.
[[noreturn]] void recusarManifesto(const QString& texto) {
    throw json::ErroDeFormato(texto.toStdString());
}

// An absent key and a blank value both come back empty; whether an empty text is allowed is
// decided by the caller or by validar.
QString textoDoManifesto(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return v ? json::formaDeTexto(*v).trimmed() : QString();
}

// A present value of these keys must be a list.
const Json* listaDoManifesto(const Json& o, const char* chave) {
    // Null means the key is absent, which the callers treat as an empty list.
    const Json* v = json::campo(o, chave);
    if (v && !v->is_array()) recusarManifesto(u"\""_s + QString::fromLatin1(chave) + u"\" não é uma lista."_s);
    return v;
}

// Compares exact names, so "MCP" finds nothing. The loop ends at hook, the last kind: one added
// after it is found only once this bound moves, and nomeDe's table needs its name too.
std::optional<TipoComponentePlugin> tipoDoComponente(const QString& nome) {
    for (int i = 0; i <= int(TipoComponentePlugin::hook); ++i)
        if (plugin_manifesto::nomeDe(TipoComponentePlugin(i)) == nome) return TipoComponentePlugin(i);
    return std::nullopt;
}

} // namespace

namespace plugin_manifesto {

// Indexed by the enum's position, so the table must follow the header's order: local is 2 and
// gives "local". Saved catalogues carry these names; changing one makes fromJson refuse the
// manifests written with the old one.
QString nomeDe(OrigemPlugin origem) {
    static const char* const nomes[] = {"lumora", "conta", "local", "externo"};
    return QString::fromLatin1(nomes[int(origem)]);
}

QString nomeDe(TipoComponentePlugin tipo) {
    static const char* const nomes[] = {"habilidade", "mcp", "agente", "hook"};
    return QString::fromLatin1(nomes[int(tipo)]);
}

QString plataformaDesteAparelho() {
    // This desktop runs on Linux: a plugin that lists platforms must name it.
    return u"linux"_s;
}

// Built on first use and kept until the program ends, so the returned reference stays valid.
const QSet<QString>& permissoesConhecidas() {
    static const QSet<QString> nomes{u"terminal_local"_s, u"terminal_ssh"_s, u"rede_externa"_s, u"navegador"_s,
                                     u"aplicativos"_s,    u"controle_aparelho"_s, u"arquivos"_s, u"controle_remoto"_s,
                                     u"mcp"_s,            u"agentes"_s,      u"obsidian"_s,     u"mensagens"_s};
    return nomes;
}

} // namespace plugin_manifesto

// The id is trimmed, but tipo is compared as it stands. A missing tipo becomes an empty text,
// which matches no kind and is refused like an unknown one.
ReferenciaComponentePlugin ReferenciaComponentePlugin::fromJson(const Json& o) {
    const Json* tipo = json::campo(o, "tipo");
    const auto t = tipoDoComponente(tipo ? json::formaDeTexto(*tipo) : QString());
    const QString id = textoDoManifesto(o, "id");
    if (!t || id.isEmpty()) recusarManifesto(u"Referência de componente inválida."_s);
    return {*t, id};
}

Json ReferenciaComponentePlugin::toJson() const {
    return Json{{"tipo", json::js(plugin_manifesto::nomeDe(tipo))}, {"id", json::js(id)}};
}

// No kind's name contains a colon, so the first one ends the kind and two different references
// can't share a key, even when an id has colons itself: an agente with id "a:b" gives
// "agente:a:b".
QString ReferenciaComponentePlugin::chave() const {
    return plugin_manifesto::nomeDe(tipo) + u':' + id;
}

// The slug is lowercased before validar holds it against a lower-case pattern, so "Notas" is
// accepted as "notas". The address only has to be there; validar judges its form.
std::optional<DefinicaoServidorMcp> DefinicaoServidorMcp::fromJson(const Json& o) {
    DefinicaoServidorMcp d;
    d.slug = textoDoManifesto(o, "slug").toLower();
    d.url = textoDoManifesto(o, "url");
    if (d.slug.isEmpty() || d.url.isEmpty()) return std::nullopt;
    d.nome = json::campo(o, "nome") ? textoDoManifesto(o, "nome") : d.slug;
    d.descricao = textoDoManifesto(o, "descricao");
    return d;
}

Json DefinicaoServidorMcp::toJson() const {
    Json o{{"slug", json::js(slug)}, {"nome", json::js(nome)}, {"url", json::js(url)}};
    if (!descricao.isEmpty()) o["descricao"] = json::js(descricao);
    return o;
}

// Keeps the order of first appearance. Repeats are found by exact spelling, so "Linux" and "linux"
// both stay. A null list gives an empty result.
QStringList ManifestoPluginLumora::_listaStrings(const Json* lista) {
    QStringList r;
    if (!lista) return r;
    for (const Json& v : *lista) {
        const QString t = json::formaDeTexto(v).trimmed();
        if (!t.isEmpty() && !r.contains(t)) r << t;
    }
    return r;
}

// The schema is checked before the other keys are read, since their meaning depends on that exact
// version. Refusals throw, so the caller gets a whole manifest or none.
ManifestoPluginLumora ManifestoPluginLumora::fromJson(const Json& o, bool importado) {
    if (!o.is_object()) recusarManifesto(u"Esquema de plugin incompatível."_s);
    const Json* esquema = json::campo(o, "schema");
    if (!esquema || json::formaDeTexto(*esquema) != QLatin1String(plugin_manifesto::kEsquema))
        recusarManifesto(u"Esquema de plugin incompatível."_s);
    ManifestoPluginLumora m;
    const Json* origem = json::campo(o, "origem");
    const QString nomeDaOrigem = origem ? json::formaDeTexto(*origem) : QString();
    bool achou = false;
    // externo is the last origin and bounds the search. A missing origem is an empty text here,
    // matches nothing and ends in the refusal below.
    for (int i = 0; i <= int(OrigemPlugin::externo); ++i)
        if (plugin_manifesto::nomeDe(OrigemPlugin(i)) == nomeDaOrigem) {
            m.origem = OrigemPlugin(i);
            achou = true;
        }
    if (!achou) recusarManifesto(u"Origem inválida."_s);
    // Elements that aren't objects are skipped, but an object that is a bad reference throws and
    // refuses the whole manifest.
    if (const Json* componentes = listaDoManifesto(o, "componentes"))
        for (const Json& c : *componentes)
            if (c.is_object()) m.componentes << ReferenciaComponentePlugin::fromJson(c);
    m.id = textoDoManifesto(o, "id");
    m.nome = textoDoManifesto(o, "nome");
    m.versao = textoDoManifesto(o, "versao");
    m.descricao = textoDoManifesto(o, "descricao");
    m.versaoMinimaLumora = textoDoManifesto(o, "versao_minima_lumora");
    m.plataformas = _listaStrings(listaDoManifesto(o, "plataformas"));
    m.permissoes = _listaStrings(listaDoManifesto(o, "permissoes"));
    // Softer than the components: a server without slug or address is dropped and the rest of the
    // manifest still loads.
    if (const Json* servidores = listaDoManifesto(o, "mcp_servidores"))
        for (const Json& s : *servidores)
            if (s.is_object())
                if (auto d = DefinicaoServidorMcp::fromJson(s)) m.mcpServidores << std::move(*d);
    m.autor = textoDoManifesto(o, "autor");
    m.site = textoDoManifesto(o, "site");
    const Json* habilitado = json::campo(o, "habilitado");
    m.habilitado = !importado && habilitado && habilitado->is_boolean() && habilitado->get<bool>();
    return m;
}

// Empty optional texts and lists are left out, and fromJson reads a missing key as empty, so they
// survive a round trip. To get the switched-on state back, the reader must pass `importado` as
// false.
Json ManifestoPluginLumora::toJson() const {
    Json o = Json::object();
    o["schema"] = plugin_manifesto::kEsquema;
    o["id"] = json::js(id);
    o["nome"] = json::js(nome);
    o["versao"] = json::js(versao);
    o["origem"] = json::js(plugin_manifesto::nomeDe(origem));
    const auto seTiver = [&o](const char* chave, const QString& v) {
        if (!v.isEmpty()) o[chave] = json::js(v);
    };
    const auto listaSeTiver = [&o](const char* chave, const QStringList& l) {
        if (l.isEmpty()) return;
        Json a = Json::array();
        for (const QString& t : l)
            a.push_back(json::js(t));
        o[chave] = std::move(a);
    };
    seTiver("descricao", descricao);
    seTiver("versao_minima_lumora", versaoMinimaLumora);
    listaSeTiver("plataformas", plataformas);
    listaSeTiver("permissoes", permissoes);
    if (!mcpServidores.isEmpty()) {
        Json a = Json::array();
        for (const DefinicaoServidorMcp& d : mcpServidores)
            a.push_back(d.toJson());
        o["mcp_servidores"] = std::move(a);
    }
    seTiver("autor", autor);
    seTiver("site", site);
    Json componentesJson = Json::array();
    for (const ReferenciaComponentePlugin& c : componentes)
        componentesJson.push_back(c.toJson());
    o["componentes"] = std::move(componentesJson);
    o["habilitado"] = habilitado;
    return o;
}

ManifestoPluginLumora ManifestoPluginLumora::copiarCom(bool ligado) const {
    ManifestoPluginLumora m = *this;
    m.habilitado = ligado;
    return m;
}

// No rule stops the ones after it, so the person sees the problems together. The plugin's own
// servers are gone through first because the component rule further down needs their slugs.
ResultadoValidacaoPlugin ValidadorPluginLumora::validar(const ManifestoPluginLumora& m, const Disponiveis& disponiveis,
                                                        const QSet<QString>& permissoesConhecidas) {
    // The first character is outside the counted range: a slug has 2 to 64 characters and an id 3
    // to 128. For the version, "1.2.3" and "1.2.3-beta.1" pass and "1.2" does not.
    static const QRegularExpression slugValido(u"^[a-z0-9][a-z0-9._-]{1,63}$"_s);
    static const QRegularExpression idValido(u"^[a-z0-9][a-z0-9._-]{2,127}$"_s);
    static const QRegularExpression versaoValida(u"^\\d+\\.\\d+\\.\\d+(?:[-+][a-zA-Z0-9.-]+)?$"_s);
    QStringList p;
    if (m.mcpServidores.size() > 5) p << u"Um plugin não instala mais de 5 servidores MCP."_s;
    QSet<QString> proprios;
    for (const DefinicaoServidorMcp& d : m.mcpServidores) {
        proprios.insert(d.slug);
        if (!slugValido.match(d.slug).hasMatch()) p << u"Identificador de servidor MCP inválido: "_s + d.slug + u"."_s;
        // The built-in server's slug (Mcp::kSlugDaCasa): a plugin's server under it would be
        // hidden from every list of the person's servers.
        if (d.slug == u"lumora_casa") p << u"O identificador lumora_casa é reservado ao servidor embutido."_s;
        const QUrl url(d.url, QUrl::StrictMode);
        if (!url.isValid() || url.scheme() != u"https" || url.authority().isEmpty() || url.host().isEmpty())
            p << u"O servidor MCP "_s + d.slug + u" precisa de uma URL HTTPS."_s;
        // The line breaks keep a word from forming across two fields: slug "to" followed by name
        // "ken" doesn't read as "token". The search is plain text, so a description that merely
        // mentions a token is refused as well.
        const QString tudo = (d.slug + u'\n' + d.nome + u'\n' + d.url + u'\n' + d.descricao).toLower();
        if (tudo.contains(u"token") || tudo.contains(u"secret") || tudo.contains(u"api_key"))
            p << u"O servidor MCP "_s + d.slug + u" não pode trazer credencial."_s;
    }
    if (!idValido.match(m.id).hasMatch()) p << u"ID de plugin inválido."_s;
    if (m.nome.isEmpty()) p << u"Nome do plugin ausente."_s;
    if (!versaoValida.match(m.versao).hasMatch()) p << u"Versão semântica inválida."_s;
    if (m.componentes.isEmpty()) p << u"O plugin não referencia nenhum componente."_s;
    // A component listed three times is reported twice, once for each repeat.
    QSet<QString> vistas;
    for (const ReferenciaComponentePlugin& c : m.componentes) {
        const QString chave = c.chave();
        if (vistas.contains(chave)) p << u"Componente duplicado: "_s + chave + u"."_s;
        vistas.insert(chave);
        // An mcp reference may point at a server this same manifest brings, which the device
        // doesn't have before the installation. A kind absent from disponiveis yields an empty
        // set, so its references count as not found.
        const bool doProprioPlugin = c.tipo == TipoComponentePlugin::mcp && proprios.contains(c.id);
        if (!doProprioPlugin && !disponiveis.value(c.tipo).contains(c.id))
            p << u"Componente não encontrado: "_s + chave + u"."_s;
    }
    for (const QString& permissao : m.permissoes)
        if (!permissoesConhecidas.contains(permissao)) p << u"Permissão desconhecida: "_s + permissao + u"."_s;
    // An empty list means no restriction; otherwise one match is enough, in upper or lower case.
    if (!m.plataformas.isEmpty()) {
        const QString esta = plugin_manifesto::plataformaDesteAparelho();
        const bool serve = std::any_of(m.plataformas.begin(), m.plataformas.end(),
                                       [&](const QString& x) { return x.toLower() == esta; });
        if (!serve) p << u"Plugin incompatível com "_s + esta + u"."_s;
    }
    return {p};
}
