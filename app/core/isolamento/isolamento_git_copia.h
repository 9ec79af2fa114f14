#pragma once

// The heavy work of a copy area (copying, hashing and walking a whole project) runs on the
// kernel's workers (core/nucleo/trabalho.h) while the turn's edit check keeps its say on
// this thread.

#include "core/nucleo/trabalho.h"
#include "core/registros/zona.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <optional>

namespace IsolamentoGit {

// Runs `trabalho` on a worker. The edit check of `zona` runs on this thread before the work,
// at each progress the work reports (nucleo::Andamento::informar) and after it; a check that
// refuses, or the end of the zone's edit session, cancels the work (its next
// Andamento::conferir throws) and the refusal of the check is what the caller gets
// (EdicaoEncerrada when the check itself lets it through). What the work captured by
// reference is no longer in use once this returns.
QCoro::Task<> trabalhoNaZona(Zona zona, std::function<void(nucleo::Andamento&)> trabalho);

// The first of `hashes` (paths relative to `raiz` with their SHA-256) whose file under
// `raiz` no longer has that hash, read without following a link, hashed on a worker under
// the zone's edit check; none when all still match. The copy's notes are left out: they
// merge.
QCoro::Task<std::optional<QString>> primeiroMudado(QString raiz, QList<QPair<QString, QString>> hashes,
                                                   Zona zona);

} // namespace IsolamentoGit
