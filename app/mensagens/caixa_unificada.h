#pragma once

// The single list the inbox page shows: the team inbox's rooms and the channel conversations
// of the local store, pinned rows first, then the most recent activity, then by key.

#include "equipe/conversa_da_caixa.h"
#include "mensagens/registros_mensagens.h"

#include <QList>
#include <QString>
#include <optional>
#include <vector>

class ConversaUnificada {
public:
    static ConversaUnificada equipe(ConversaDaCaixa sala);
    static ConversaUnificada canal(ConversaMsg conversa);

    const std::optional<ConversaDaCaixa>& sala() const { return _sala; }
    const std::optional<ConversaMsg>& conversa() const { return _conversa; }

    // "equipe:" + room id, or "canal:" + account id + "|" + conversation id.
    QString chave() const;
    QString nome() const;
    qint64 naoLidas() const;
    // Seconds since the epoch.
    qint64 atividade() const;
    bool fixada() const;

private:
    std::optional<ConversaDaCaixa> _sala;
    std::optional<ConversaMsg> _conversa;
};

namespace caixa_unificada {
// Rooms then conversations, sorted: pinned first, greater activity first, key ascending.
QList<ConversaUnificada> juntarCaixas(const std::vector<ConversaMsg>& conversas,
                                      const QList<ConversaDaCaixa>& salas);
} // namespace caixa_unificada
