#pragma once

// The AI permission scopes a piece of work runs in. So far only the zone values a turn
// sets and reads: the project's permission scope and a companion's folder fence; the
// permission rules themselves are still missing.

#include "core/zona.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>

namespace Permissoes {

inline bool naCercaDaSinapse(const Zona& zona) {
    return zona.cercaDaSinapse.has_value();
}

// Runs `acao` with the permission owner and the project's catalogue identity as its scope.
template <typename T>
QCoro::Task<T> rodarNoProjeto(Zona zona, QString dono, QString identidade,
                              std::function<QCoro::Task<T>(Zona)> acao) {
    zona.donoDasPermissoes = std::move(dono);
    zona.projetoDasPermissoes = std::move(identidade);
    co_return co_await acao(std::move(zona));
}

// Runs `acao` inside a zone that fences file access to the companion's folders.
template <typename T>
QCoro::Task<T> rodarNaCercaDaSinapse(Zona zona, QStringList pastas,
                                     std::function<QCoro::Task<T>(Zona)> acao) {
    zona.cercaDaSinapse = std::move(pastas);
    co_return co_await acao(std::move(zona));
}

} // namespace Permissoes
