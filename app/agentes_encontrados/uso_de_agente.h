#pragma once

// "Usar este agente": a found agent becomes a saved agent profile that remembers where it was
// found, and a new synced conversation in the agent's folder carrying its rules as the system
// prompt, its name as the title and its MCP server switched on. Every step checks that the
// account is still the one that started; a refusal is an ErroDeEstado with a short code
// ("nome_ambiguo", "conta", "destino", "ssh_desconectado", "mcp", "provedor") never shown.

#include "agentes_encontrados/agente_encontrado.h"
#include "core/mcp/mcp.h"
#include "core/registros/models.h"

#include <QCoro/QCoroTask>
#include <functional>

// What the use reads and changes of the rest of the program (installed by its screen).
struct AnfitriaoDoUso {
    // The signed-in account's e-mail, else the preference "conta_local"; trimmed, lower-cased.
    std::function<QString()> chaveDaConta;
    std::function<QString()> idDaConta;
    std::function<QString()> contaDasConversas;
    std::function<bool()> naCercaDaSinapse;
    // The current project, then the recent ones, then the known catalogue.
    std::function<QList<Projeto>()> projetosConhecidos;
    std::function<std::optional<Projeto>(const QString&)> porNome;
    std::function<QCoro::Task<>(Projeto)> registrarSemAbrir;
    std::function<bool(const Projeto&)> daquiMesmo;
    std::function<bool(const QString&, const QString&, int)> sshConectado;
    std::function<QCoro::Task<bool>(QString)> pastaExiste;
    std::function<std::optional<ServidorMcp>(const QString&)> mcpPorSlug;
    std::function<bool(const QString&)> provedorExiste;
    std::function<void()> novoChat;
    std::function<void(Projeto)> abrirProjeto;
    std::function<void()> fecharProjeto;
    // A new conversation (never an empty one reused) made current, in that project ("" none).
    std::function<QCoro::Task<Conversation>(QString)> novaConversa;
    // None when done, else the refusal.
    std::function<QCoro::Task<std::optional<QString>>(ServidorMcp, Conversation)> ligarMcp;
    std::function<QCoro::Task<>(Conversation)> gravarConversa;
    std::function<QCoro::Task<>(PerfilAgente)> salvarPerfil;
    std::function<QCoro::Task<>()> recarregarConversas;
};

namespace servico {

// Makes the agent's folder a known project (first among the recent ones) without opening it;
// "nome_ambiguo" when another place is known under its name. Nothing for an agent without one.
QCoro::Task<> registrarDestinoEncontrado(AnfitriaoDoUso& h, AgenteEncontrado agente);
// Checks the profile's destination and opens its new conversation, then saves the profile.
QCoro::Task<Conversation> usarPerfilEncontrado(AnfitriaoDoUso& h, PerfilAgente perfil);

} // namespace servico
