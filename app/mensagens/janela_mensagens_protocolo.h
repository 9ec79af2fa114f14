#pragma once

// The launch arguments of the detached messages window: exactly
// "--lumora-mensagens-window=1", "--lumora-mensagens-port=<port>" and
// "--lumora-mensagens-token=<token>", in any order.

#include <QString>
#include <QStringList>
#include <optional>

struct ConfiguracaoJanelaMensagens {
    int porta = 0;
    QString token;
    // The text form never shows the token.
    QString texto() const { return QStringLiteral("ConfiguracaoJanelaMensagens(porta: %1)").arg(porta); }
};

namespace janela_mensagens_protocolo {

// None when no argument asks for the messages window (any argument holding
// "--lumora-mensagens" in any letter case asks for it); a configuration when the three
// switches are well formed; json::ErroDeFormato("janela_mensagens_argumentos") otherwise.
std::optional<ConfiguracaoJanelaMensagens> analisarArgumentosJanelaMensagens(const QStringList& argumentos);

} // namespace janela_mensagens_protocolo
