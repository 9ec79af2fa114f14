/*
 * Converts search hits and search-server settings to JSON, and reads the settings back leniently:
 * missing or unknown values get a fallback instead of an error. One table of type names serves
 * both directions.
 */
#include "core/registros/servidor_pesquisa.h"

using namespace Qt::StringLiterals;

namespace {

struct NomeDoTipo {
    TipoServidorPesquisa tipo;
    const char16_t* nome;
};
// A type without a row here is written as "searxng" and so comes back as another type; add a row
// with each new type.
constexpr NomeDoTipo kTipos[] = {{TipoServidorPesquisa::searxng, u"searxng"},
                                 {TipoServidorPesquisa::openWebUi, u"openWebUi"},
                                 {TipoServidorPesquisa::brave, u"brave"},
                                 {TipoServidorPesquisa::tavily, u"tavily"}};

// Takes the text form of whatever value is there and trims it; a missing key gives an empty text.
QString textoDe(const Json& mapa, const char* chave) {
    const Json* v = json::campo(mapa, chave);
    return v ? json::formaDeTexto(*v).trimmed() : QString();
}

} // namespace

namespace resultado_pesquisa {

Json toJson(const ResultadoPesquisa& r) {
    Json j = Json::object();
    j["titulo"] = json::utf8(r.titulo);
    j["url"] = json::utf8(r.url);
    j["trecho"] = json::utf8(r.trecho);
    j["fonte"] = json::utf8(r.fonte);
    return j;
}

} // namespace resultado_pesquisa

namespace tipo_servidor_pesquisa {

QString nome(TipoServidorPesquisa tipo) {
    for (const NomeDoTipo& t : kTipos)
        if (t.tipo == tipo) return QString::fromUtf16(t.nome);
    return u"searxng"_s;
}

TipoServidorPesquisa dePalavra(const QString& texto) {
    // Exact and case-sensitive: "Brave" is not found and becomes searxng.
    for (const NomeDoTipo& t : kTipos)
        if (texto == QStringView(t.nome)) return t.tipo;
    return TipoServidorPesquisa::searxng;
}

} // namespace tipo_servidor_pesquisa

Json ServidorPesquisa::toJson() const {
    Json j = Json::object();
    j["id"] = json::utf8(id);
    j["nome"] = json::utf8(nome);
    j["tipo"] = json::utf8(tipo_servidor_pesquisa::nome(tipo));
    j["endpoint"] = json::utf8(endpoint);
    j["ativo"] = ativo;
    return j;
}

ServidorPesquisa ServidorPesquisa::fromJson(const Json& mapa) {
    ServidorPesquisa s;
    s.id = textoDe(mapa, "id");
    s.nome = textoDe(mapa, "nome");
    const Json* tipo = json::campo(mapa, "tipo");
    // Unlike the other texts this one is not trimmed, so " brave" falls back to searxng.
    s.tipo = tipo_servidor_pesquisa::dePalavra(tipo ? json::formaDeTexto(*tipo) : QString());
    s.endpoint = textoDe(mapa, "endpoint");
    const Json* ativo = json::campo(mapa, "ativo");
    // Only a real boolean false switches a server off; a missing key, 0 or the text "false" leaves
    // it active.
    s.ativo = !(ativo && ativo->is_boolean() && !ativo->get<bool>());
    return s;
}
