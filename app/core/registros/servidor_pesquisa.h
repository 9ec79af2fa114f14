#pragma once

// A search server configured by the person, its kind, and the JSON forms of the search
// records the search tool hands back.

#include "core/base/json.h"
#include "core/registros/pesquisa_web.h"

#include <QString>

// The kinds of search server; stored by name.
enum class TipoServidorPesquisa { searxng, openWebUi, brave, tavily };

namespace tipo_servidor_pesquisa {
QString nome(TipoServidorPesquisa tipo);
// The kind named by the text; searxng for any other text.
TipoServidorPesquisa dePalavra(const QString& texto);
} // namespace tipo_servidor_pesquisa

// One search server configured by the person.
struct ServidorPesquisa {
    QString id;
    QString nome;
    TipoServidorPesquisa tipo = TipoServidorPesquisa::searxng;
    // Empty means the kind's default address.
    QString endpoint;
    bool ativo = true;

    // Keys "id", "nome", "tipo", "endpoint", "ativo", in this order.
    Json toJson() const;
    static ServidorPesquisa fromJson(const Json& mapa);
};

namespace resultado_pesquisa {
// Keys "titulo", "url", "trecho", "fonte", in this order.
Json toJson(const ResultadoPesquisa& resultado);
} // namespace resultado_pesquisa
