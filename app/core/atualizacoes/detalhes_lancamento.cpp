/*
 * Reads release-note sections leniently: wrongly typed or incomplete pieces are dropped rather
 * than reported. The text and key helpers also serve the readers of the manifest and the history.
 */
#include "core/atualizacoes/detalhes_lancamento.h"

QString detalhes_lancamento::comoTexto(const Json& valor) {
    if (valor.is_null()) return QString();
    if (valor.is_string()) return json::qs(valor);
    return json::texto(valor);
}

const Json* detalhes_lancamento::primeiro(const Json& objeto, std::initializer_list<const char*> chaves) {
    // A null value falls through to the next key, but an empty string counts as found: "titulo"
    // set to "" hides a filled "title".
    for (const char* c : chaves)
        if (const Json* v = json::campo(objeto, c); v && !v->is_null()) return v;
    return nullptr;
}

SecaoDetalhesLancamento SecaoDetalhesLancamento::fromJson(const Json& objeto) {
    SecaoDetalhesLancamento s;
    if (const Json* t = detalhes_lancamento::primeiro(objeto, {"titulo", "title"}))
        s.titulo = detalhes_lancamento::comoTexto(*t).trimmed();
    // Null turns into empty text and is dropped with the blanks: [" a ", null, 3] gives "a" and
    // "3".
    if (const Json* itens = json::campo(objeto, "itens"); itens && itens->is_array())
        for (const Json& item : *itens)
            if (const QString texto = detalhes_lancamento::comoTexto(item).trimmed(); !texto.isEmpty())
                s.itens.append(texto);
    return s;
}

QList<SecaoDetalhesLancamento> SecaoDetalhesLancamento::listaDoJson(const Json& valor) {
    QList<SecaoDetalhesLancamento> secoes;
    if (!valor.is_array()) return secoes;
    for (const Json& elemento : valor) {
        if (!elemento.is_object()) continue;
        SecaoDetalhesLancamento s = fromJson(elemento);
        if (!s.titulo.isEmpty() && !s.itens.isEmpty()) secoes.append(std::move(s));
    }
    return secoes;
}
