#pragma once

// Lists that gain an item or two at a time over a long session (a conversation's messages
// and rows): grown by an eighth once full, rather than doubled, so the room they hold unused
// stays small beside what they hold.

#include <QList>
#include <algorithm>

namespace crescimento_lento {

// Room for `mais` more items in `lista`: when it has not that much, an eighth of its size more
// (or `mais`, when larger).
template <typename T> void abrirEspaco(QList<T>& lista, qsizetype mais = 1) {
    if (lista.size() + mais > lista.capacity())
        lista.reserve(lista.size() + std::max(mais, lista.size() / 8 + 1));
}

} // namespace crescimento_lento
