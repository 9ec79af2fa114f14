#pragma once

// The state rules of a problem report record as the account server keeps it (open,
// partial, idea, awaiting the owner's approval, approved, concluded, closed by
// review), for the administration screens. Pure tests on one JSON object.

#include "core/base/json.h"

#include <QList>
#include <QString>

namespace relatos_politica {

bool ideiaDoRelato(const Json& relato);
bool aprovadoPeloDono(const Json& relato);
bool relatoConcluido(const Json& relato);
bool relatoPermiteDecisaoManual(const Json& relato);
bool esperaAval(const Json& relato);
bool fechadoPelaConferencia(const Json& relato);

// The records that pass the state filter ("abertos", "parciais", "ideias",
// "aguardando", "aprovados", "encerrados", "conferência"; anything else keeps all),
// the priority ("todas" or one priority) and the search text, in their order.
QList<Json> filtrarRelatos(const QList<Json>& relatos, const QString& filtro, const QString& prioridade,
                           const QString& busca);

} // namespace relatos_politica
