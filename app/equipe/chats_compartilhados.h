#pragma once

// The shared AI rooms of the team inbox among the person's own chats: the loose chats (not
// pinned, without a project) and the rooms are ordered together by their last activity, and
// the merged block takes the place of the first loose chat (after the start-of-chats marker,
// or at the end, when there is none). Every other row keeps its place.

#include "equipe/conversa_da_caixa.h"

#include <QList>
#include <algorithm>
#include <functional>

namespace chats_compartilhados {

// `Linha` is any row of the conversation list. `solta` recognises a loose chat, `atividade`
// gives its last activity in milliseconds, `marcador` the row that starts the chats section,
// and `daSala` makes the row of a shared room.
template <typename Linha>
QList<Linha> mesclarCompartilhadas(const QList<Linha>& linhas, const QList<ConversaDaCaixa>& salas,
                                   const std::function<qint64(const Linha&)>& atividade,
                                   const std::function<bool(const Linha&)>& marcador,
                                   const std::function<bool(const Linha&)>& solta,
                                   const std::function<Linha(const ConversaDaCaixa&)>& daSala) {
    QList<qsizetype> soltas;
    for (qsizetype i = 0; i < linhas.size(); ++i)
        if (solta(linhas[i])) soltas << i;
    if (salas.isEmpty() && soltas.size() < 2) return linhas;

    struct Entrada {
        Linha linha;
        qint64 atividade;
        qsizetype indice;
    };
    QList<Entrada> entradas;
    for (qsizetype i = 0; i < soltas.size(); ++i)
        entradas.append({linhas[soltas[i]], atividade(linhas[soltas[i]]), i});
    for (qsizetype j = 0; j < salas.size(); ++j)
        entradas.append({daSala(salas[j]), salas[j].atividade() * 1000, soltas.size() + j});
    std::stable_sort(entradas.begin(), entradas.end(), [](const Entrada& a, const Entrada& b) {
        if (a.atividade != b.atividade) return a.atividade > b.atividade;
        return a.indice < b.indice;
    });

    QList<Linha> resto;
    for (qsizetype i = 0; i < linhas.size(); ++i)
        if (!soltas.contains(i)) resto << linhas[i];
    qsizetype ponto = resto.size();
    if (!soltas.isEmpty()) {
        ponto = soltas.first();
    } else {
        for (qsizetype i = 0; i < resto.size(); ++i)
            if (marcador(resto[i])) {
                ponto = i + 1;
                break;
            }
    }
    QList<Linha> r = resto.mid(0, ponto);
    for (const Entrada& e : std::as_const(entradas))
        r << e.linha;
    r << resto.mid(ponto);
    return r;
}

} // namespace chats_compartilhados
