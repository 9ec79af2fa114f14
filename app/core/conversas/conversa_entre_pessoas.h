#pragma once

// The timeline rule of a conversation between people: one item per message (who wrote
// it, when, whether it is mine or a system line) and whether a message opens a new visual
// block. Values only.

#include "core/base/json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

struct ItemDaConversa {
    QString mensagemId;
    QString autorId;
    QDateTime criadaEm; // UTC or local: days are compared in local time
    bool minha = false;
    bool sistema = false;
};

namespace conversa_entre_pessoas {

// Another author or side, another local day, more than 5 minutes away from the previous item
// (exactly 5 still continues), or a system line on either side: a system line stands alone.
bool iniciaBloco(const ItemDaConversa& item, const std::optional<ItemDaConversa>& anterior);
// Same local calendar day.
bool mesmoDia(const QDateTime& a, const QDateTime& b);

// A person's colour from an id or a name, the same on every device: a 31-multiplier hash of
// the UTF-16 units, kept to 31 bits, picks one of eight.
inline constexpr unsigned int kCoresDePessoas[8] = {0xFF2563EB, 0xFF7C3AED, 0xFF0D9488, 0xFFDB2777,
                                                    0xFFEA580C, 0xFF16A34A, 0xFF0891B2, 0xFF9333EA};
unsigned int corDaPessoa(const QString& chave);

} // namespace conversa_entre_pessoas

// How far one of this person's messages got with the others of its conversation.
enum class EstadoDoTique : quint8 { enviando, enviado, entregue, lida, falhou };

namespace tiques {

// The tick of a message the server holds, at `ordem`, from the room's read marks (person id →
// {"entregue", "vista"}; missing counts as 0, fractions are cut): lida when every one of
// `outros` has seen it, entregue when every one has received or seen it, else enviado; alone
// in the room, enviado.
EstadoDoTique tiqueDaMensagem(const Json& leituras, qint64 ordem, const QStringList& outros);

} // namespace tiques
