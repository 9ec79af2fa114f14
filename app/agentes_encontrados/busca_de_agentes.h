#pragma once

// One search for agents over what the person ticked: up to eight projects (here or on SSH
// hosts), the personal folders here and on each host, the names of a host's services,
// containers, scheduled jobs and agent folders, and the MCP servers already configured. One
// folder-tree walk per root; the results merged and de-duplicated by id. A cancelled search,
// or one whose account changed meanwhile, returns nothing found, flagged partial. Projects are
// searched one after another, every step awaited on the interface thread.

#include "agentes_encontrados/descoberta_de_agentes.h"
#include "core/mcp/mcp.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <functional>
#include <memory>

class ClienteSsh;

// What the search reads of the rest of the program (installed by its screen).
struct AnfitriaoDaBusca {
    // The conversations' owner key and the signed-in account's id ("" signed out).
    std::function<QString()> contaDasConversas;
    std::function<QString()> idDaConta;
    std::function<bool()> naCercaDaSinapse;
    // The projects registry: a legacy ownerless local record stamped as this device's, and
    // whether a local project lives on this device.
    std::function<Projeto(const Projeto&)> normalizarDonoLocalLegado;
    std::function<bool(const Projeto&)> daquiMesmo;
    // The live SSH connection of a terminal to that host, user and port; none without one.
    std::function<std::shared_ptr<ClienteSsh>(const QString&, const QString&, int)> conexaoSsh;
    // The AI permissions' SSH terminal door is set to deny.
    std::function<bool()> sshNegado;
    PortaoDosLeitores portao;
    // The configured MCP servers but the house one, in catalogue order, and each one's tools.
    std::function<QList<ServidorMcp>()> servidoresMcp;
    std::function<QStringList(const ServidorMcp&)> ferramentasDe;
    // HOME, else USERPROFILE; empty when neither is set.
    std::function<QString()> pastaPessoal;
    std::function<QString()> esteAparelho;
};

class BuscaDeAgentes {
public:
    static constexpr int kProjetos = 8;
    static constexpr qint64 kAberturaDoCanalMs = 6'000;
    static constexpr qint64 kCasaRemotaMs = 4'000;
    static constexpr qint64 kSondaMs = 6'000;
    static constexpr qint64 kSaidaDaSonda = 32'768;
    static constexpr int kEntradasDoHost = 100;

    explicit BuscaDeAgentes(AnfitriaoDaBusca anfitriao);

    // Throws ErroDeEstado inside a companion's fence; every other failure is one of the result's.
    QCoro::Task<ResultadoDescoberta> buscar(QList<Projeto> projetos, bool mcp = true, bool pessoais = false,
                                            bool servicos = false);
    // Final: this search and every later call return nothing, partial.
    void cancelar();
    bool cancelada() const { return _cancelada; }

    // The probe script sent to a host (services and containers, names only).
    static QString scriptDaSonda();

private:
    QCoro::Task<> _rodar(DescobertaDeAgentes& d, ResultadoDescoberta& total);
    QCoro::Task<> _projetoSsh(const Projeto& p, std::shared_ptr<ClienteSsh> cliente, bool mcp, bool pessoais,
                              bool servicos, ResultadoDescoberta& total);

    AnfitriaoDaBusca _h;
    bool _cancelada = false;
    DescobertaDeAgentes* _atual = nullptr;
    std::function<bool()> _parar;
};
