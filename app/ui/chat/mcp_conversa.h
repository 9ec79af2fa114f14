#pragma once

// The per-conversation MCP chooser: a drop-down in which a person switches the configured
// external MCP servers on and off for one conversation, sees each server's state and why
// it cannot be used there, switches them all at once, or leaves for a new conversation
// when the conversation is pinned to a system server. Also the composer's MCP pill and
// the short MCP label of a conversation. The selection and its rules belong to the
// conversation's settings, the servers and their states to the MCP registry.

#include "core/app_state/servicos.h"
#include "core/mcp/mcp.h"
#include "core/registros/models.h"
#include "ui/chat/pastilhas_compositor.h"
#include "ui/chat/servicos_do_chat.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class AjustesDaConversa;
class ConversaAberta;
class SincroniaDaConta;

namespace mcp_conversa {

// Opens the chooser anchored at `abridor` (390 wide, at most 420 high); completes when it
// has closed. Without `conversa`, the open conversation (or the empty chat).
QCoro::Task<> abrirSeletorMcpDaConversa(QWidget* abridor, std::optional<Conversation> conversa,
                                        ServicosDoChat servicos);
// "" without active servers, "MCP · " and the name of the only one, else "MCP · N ativos".
QString rotuloMcpDaConversa(const AjustesDaConversa& ajustes, const std::optional<Conversation>& conversa);
// Why the server cannot be switched on in the conversation, or none.
std::optional<QString> motivoBloqueioParaTeste(const AjustesDaConversa& ajustes, const ServidorMcp& servidor,
                                               const std::optional<Conversation>& conversa);
// The server's state as a row's subtitle shows it.
QString estadoMcpParaTeste(const Mcp& registro, const ServidorMcp& servidor);

} // namespace mcp_conversa

// The chooser's body. It asks its drop-down to close with `fecharPedido`. It follows the
// settings, the open conversation (read without `conversa`) and the account sync (which
// brings the account's servers), and the servers' states; the servers' tools are read in
// `registro`.
class SeletorMcp : public QWidget {
    Q_OBJECT
public:
    SeletorMcp(QWidget* abridor, std::optional<Conversation> conversa, bool escolhaDeModo,
               AjustesDaConversa& ajustes = servicos::ajustes(),
               ConversaAberta& aberta = servicos::conversaAberta(),
               const SincroniaDaConta& sincronia = servicos::sincronia(), QWidget* pai = nullptr,
               const Mcp& registro = servicos::mcp(), EstadosMcp& estados = servicos::estadosMcp());

    bool ocupado() const { return _ocupado; }
    // The servers the all-button works on and whether it switches them on.
    struct ListaDeTodos {
        bool ligar = true;
        QList<ServidorMcp> servidores;
    };
    ListaDeTodos listaDeTodos() const;
    QCoro::Task<> alternar(ServidorMcp servidor, bool ligar);
    QCoro::Task<> alternarTodos();

Q_SIGNALS:
    void fecharPedido();

private:
    bool _zu() const;
    void _redesenhar();
    QWidget* _linha(const ServidorMcp& servidor, const std::optional<ServidorMcp>& fixo);
    // Shows a refusal over the opener, or over the chooser when the opener has gone.
    void _avisar(const QString& texto);
    QCoro::Task<std::optional<QString>> _trocar(ServidorMcp servidor, bool ligar);

    AjustesDaConversa& _ajustes;
    ConversaAberta& _aberta;
    const Mcp& _registro;
    QPointer<QWidget> _abridor;
    std::optional<Conversation> _conversa;
    bool _escolhaDeModo = false;
    bool _ocupado = false;
    QWidget* _corpo = nullptr;
};

// The composer's MCP pill for a conversation (none: the open one).
class PastilhaMcp : public PastilhaDoCompositor {
    Q_OBJECT
public:
    // It follows the settings, the open conversation and the account sync of `servicos`, and
    // opens the chooser on them.
    PastilhaMcp(std::optional<Conversation> conversa, bool compacto, ServicosDoChat servicos = {},
                QWidget* pai = nullptr);
    void definirConversa(std::optional<Conversation> conversa);
    void definirCompacto(bool compacto);

private:
    void _atualizar();
    ServicosDoChat _servicos;
    const AjustesDaConversa& _ajustes;
    std::optional<Conversation> _conversa;
    bool _compacto = false;
};
