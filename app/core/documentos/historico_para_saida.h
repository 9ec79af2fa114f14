#pragma once

// A conversation read for export: its title and messages, checked to belong to the local
// account, and its Markdown form.

#include "core/registros/models.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

struct HistoricoParaSaida {
    QString titulo;
    QList<Message> mensagens;

    // "# <title>", then per message "## <user heading>" or "## Lumora" and its text;
    // system messages and summaries are left out.
    QString markdown(const QString& tituloDoUsuario) const;
    // Plain text for the clipboard: per message its author ("Lumora" for answers) on one
    // line and its text on the next, messages apart by "\n\n---\n\n".
    QString textoParaCopia(const QString& nomeDoUsuario) const;

private:
    struct Bloco {
        QString autor;
        QString texto;
    };
    // The person's and the assistant's messages, in order, with their authors.
    QList<Bloco> _blocos(const QString& nomeDoUsuario) const;
};

namespace historico_para_saida {

using LeitorDeConversa = std::function<QCoro::Task<std::optional<Conversation>>(QString)>;
using LeitorDeMensagens = std::function<QCoro::Task<QList<Message>>(QString)>;

// None when `valido` stops holding after a read, the conversation is missing, or its owner
// key (trimmed) is neither empty nor `conta` (lower-cased).
QCoro::Task<std::optional<HistoricoParaSaida>> lerHistoricoParaSaida(QString conta, QString id,
                                                                     LeitorDeMensagens lerMensagens,
                                                                     LeitorDeConversa lerConversa,
                                                                     std::function<bool()> valido);

} // namespace historico_para_saida
