#pragma once

// Table names and the statements more than one file of `Db` runs. Private to app/data.

#include <QString>

namespace db_sql {

inline const QString kConversas = QStringLiteral("conversations");
inline const QString kMensagens = QStringLiteral("messages");
inline const QString kMemorias = QStringLiteral("memories");

// Background children of a conversation (their messages go through the foreign key).
inline const QString kApagarFilhasEmSegundoPlano =
    QStringLiteral("DELETE FROM conversations WHERE conversa_pai_id = ? AND segundo_plano = 1");
// A merge keeps the background children (task workers) of the conversation that goes: they
// move to the kept one, so no task history is lost and no task points at nothing.
inline const QString kReparentarFilhasEmSegundoPlano = QStringLiteral(
    "UPDATE conversations SET conversa_pai_id = ? WHERE conversa_pai_id = ? AND segundo_plano = 1");
inline const QString kApagarConversa = QStringLiteral("DELETE FROM conversations WHERE id = ?");
inline const QString kApagarMensagensDaConversa =
    QStringLiteral("DELETE FROM messages WHERE conversation_id = ?");

} // namespace db_sql
