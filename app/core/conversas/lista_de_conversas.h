#pragma once

// Values of the conversation list that are not the central state's own: the drawer tabs'
// filter, the collapsed keys the rows honour, the items of a media deletion and the
// cloud sessions a folder header shows.

#include "core/base/json.h"
#include "core/registros/biblioteca.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// What the drawer's tabs ask the list for.
struct FiltroDaLista {
    // Conversations outside projects.
    bool incluirChatSolto = false;
    // Loose code conversations: kept with the tab, the list query does not read it.
    bool incluirCodigoSolto = false;
    QSet<QString> projetos;

    // Both flags equal and the same names, in any order.
    bool operator==(const FiltroDaLista& outro) const;
};

namespace lista_de_conversas {

// The group of conversations outside projects ("p:") never collapses.
QSet<QString> gruposRecolhidosParaFiltro(const QSet<QString>& chaves);

// The items of one conversation's media deletion on the account server, in the given
// order: {"message_id", "index"}, the message id without its leading "<server id>:".
Json corpo(const QList<ItemDaBiblioteca>& itens, const QString& idRemoto);

// Host -> connected, from the account's cloud sessions answer ("data": [{"host", "estado"}]).
// "ligada" is connected; a later entry of the same host wins; a missing list is empty.
QHash<QString, bool> sessoesDaNuvem(const Json& resposta);

} // namespace lista_de_conversas
