#pragma once

// Which tools a turn offers its model, and what the model's metadata says it can take.
//
// The choice itself is the plain function in ferramentas_do_turno.h; this service gathers its inputs: the
// conversation's mode, MCP servers and web settings and the account's search come through
// AnfitriaoDaOfertaDeFerramentas, so a test can stand in for them; the executor's catalogue, the MCP and
// language servers and the notes vault are read from their registries.

#include "core/registros/models.h"
#include "core/registros/models_provedor.h"
#include "core/registros/zona.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

struct FerramentaSpec;

// What OfertaDeFerramentas needs of its neighbours; the central state implements it.
class AnfitriaoDaOfertaDeFerramentas {
public:
    virtual ~AnfitriaoDaOfertaDeFerramentas() = default;

    // ---- The conversation's settings
    virtual bool modoCodigoDe(const Conversation& conversa, const Zona& zona) const = 0;
    virtual QStringList mcpsAtivosDe(const Conversation& conversa) const = 0;
    virtual QSet<QString> mcpsOferecidosEm(const Conversation& conversa) const = 0;
    // The person switched web search on for the conversation and its project allows the web.
    virtual bool pesquisaNaWebEm(const Conversation& conversa) const = 0;

    // ---- Providers and the account
    virtual std::optional<ProviderProfile> provedorDaConversa(const Conversation& conversa) const = 0;
    // The account's search serves this computer (an account-sync provider and a signed-in account).
    virtual bool buscaDaContaDisponivel() const = 0;
    // Starts the house MCP server again, its catalogue read anew.
    virtual QCoro::Task<> ligarServidorDaCasa() = 0;
};

class OfertaDeFerramentas {
public:
    explicit OfertaDeFerramentas(AnfitriaoDaOfertaDeFerramentas& anfitriao) : _anfitriao(anfitriao) {}

    // -- turno/ferramentas_do_turno.cpp
    // The tools offered to a model in a conversation; empty when it gets none.
    QList<FerramentaSpec> ferramentasPara(const ProviderProfile& perfil, const QString& modelo,
                                          const Conversation& conversa) const;
    // The same inside a turn's zone: its plan mode and its project's permissions.
    QList<FerramentaSpec> ferramentasPara(const ProviderProfile& perfil, const QString& modelo,
                                          const Conversation& conversa, const Zona& zona) const;
    // What an official account's client reaches through its tool bridge (the clients that
    // take it, outside ZU mode): the MCP tools of the conversation's offered servers and the
    // catalogue's file tools its executor runs. Its model is offered no catalogue of ours
    // (ferramentasPara is empty for it): the client brings its own tools, and these reach it
    // only through the bridge. Empty for every other profile.
    QList<FerramentaSpec> ferramentasDoRuntime(const ProviderProfile& perfil, const Conversation& conversa,
                                               const Zona& zona) const;
    // Absent metadata or capability counts as present.
    bool capacidadeDoModeloEm(const Conversation& conversa, const QString& capacidade) const;
    QCoro::Task<> recarregarFerramentasDaCasa();

private:
    AnfitriaoDaOfertaDeFerramentas& _anfitriao;
};
