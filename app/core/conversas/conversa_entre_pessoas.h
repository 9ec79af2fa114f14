#pragma once

// The timeline rule of a conversation between people: one item per message (who wrote
// it, when, whether it is mine or a system line) and whether a message opens a new visual
// block. Values only.

#include <QDateTime>
#include <QString>
#include <optional>

struct ItemDaConversa {
    QString mensagemId;
    QString autorId;
    QDateTime criadaEm; // local date and time
    bool minha = false;
    bool sistema = false;
};

namespace conversa_entre_pessoas {

// Another author or kind, another day, or more than 5 minutes after the previous item.
bool iniciaBloco(const ItemDaConversa& item, const std::optional<ItemDaConversa>& anterior);

} // namespace conversa_entre_pessoas
