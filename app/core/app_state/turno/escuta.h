#pragma once

// The pure pieces of the stream listener: the answer's content from its text and
// media, the announced tool calls kept as actions, and the listener's limits.

#include "core/app_state/envio/sessao_de_conversa.h"
#include "core/registros/models.h"

#include <QList>
#include <QString>

namespace app_state {

inline constexpr qint64 kSilencioAposTextoMs = 45'000;
inline constexpr qint64 kInatividadeMs = 120'000;
inline constexpr qint64 kInatividadeZuMs = 240'000;
inline constexpr int kToleranciaDeExpiracoes = 3;
inline constexpr int kToleranciaDeExpiracoesZu = 2;

// A text part (only when the text is not empty) followed by the parts that are not text.
QList<ContentPart> combinarTextoEMidias(const QString& texto, const QList<ContentPart>& partes);

// Calls announced but never answered become actions: successful with an empty detail
// when the answer ended normally, failed otherwise. Calls already present are skipped.
void preservarFerramentasAnunciadas(Message& mensagem, const QList<FerramentaIntercalada>& anunciadas,
                                    bool concluida);

// The list the screens show while a turn is live: the live message in place of the
// stored one with its id; without one, in place of a trailing assistant message (or
// appended). The given list is left as it is.
QList<Message> retratoComMensagemViva(const QList<Message>& mensagens, const Message& viva);

} // namespace app_state
