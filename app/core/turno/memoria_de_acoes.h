#pragma once

// The action register of recent answers: what the app really ran for the model, sent back
// to it with the answer so that it does not trust its own prose over the facts.

#include "core/registros/models.h"

#include <QList>
#include <QSet>
#include <QString>

namespace memoria_de_acoes {

inline constexpr qsizetype kAcoesNoRegistro = 30;
inline constexpr qsizetype kRespostasComRegistro = 6;
inline constexpr int kSaidaNoRegistro = 160;

// An internal-context block of kind "acoes_do_turno" with one line per action (the last
// 30); empty for no actions.
QString registroDeAcoes(const QList<AcaoDaIa>& acoes);
// The ids of the six newest assistant answers that have actions.
QSet<QString> respostasQueLevamRegistro(const QList<Message>& mensagens);

} // namespace memoria_de_acoes
