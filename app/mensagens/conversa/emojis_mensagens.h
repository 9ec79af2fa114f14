#pragma once

// The inbox's one small emoji set: the composer's emoji panel shows it by section, and a
// reaction is one of its emoji or the empty text that removes the reaction.

#include <QList>
#include <QPair>
#include <QString>

namespace emojis_mensagens {

struct EntradaEmoji {
    QString emoji;
    QString palavras; // search words, space-separated, in the four languages
};

// "Expressões" (12), "Gestos" (10), "Objetos" (10), in this order.
const QList<QPair<QString, QList<EntradaEmoji>>>& secoes();

// True for the empty text or exactly one emoji of the set (compared as written: the two with
// a variation selector need it).
bool emojiDeReacaoMensagensValido(const QString& emoji);

} // namespace emojis_mensagens
