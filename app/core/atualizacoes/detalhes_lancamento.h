#pragma once

// The detailed release notes of a version: titled sections of items, as the update
// manifest and the release history carry them.

#include "core/base/json.h"

#include <QList>
#include <QString>
#include <QStringList>

struct SecaoDetalhesLancamento {
    QString titulo;
    QStringList itens;

    bool operator==(const SecaoDetalhesLancamento&) const = default;

    // "titulo", else "title", trimmed; "itens" trimmed, empty ones dropped.
    static SecaoDetalhesLancamento fromJson(const Json& objeto);
    // The object elements of a list, without sections lacking a title or items.
    static QList<SecaoDetalhesLancamento> listaDoJson(const Json& valor);
};

namespace detalhes_lancamento {

// Any JSON value as text: a string as it stands, null as "", anything else serialised.
QString comoTexto(const Json& valor);
// The first of the keys present (not null), else nullptr.
const Json* primeiro(const Json& objeto, std::initializer_list<const char*> chaves);

} // namespace detalhes_lancamento
