#pragma once

// What the channel screens (Meta, bots, templates) use of the inbox, handed to them by the
// start instead of being reached from the screens: reloading the channel accounts after a
// change, the accounts now connected, and word of a change of the inbox or of the account.

#include "core/base/json.h"
#include "mensagens/conta_mensageiro.h"
#include "ui/mensagens/atendente_page.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <functional>

namespace canais_mensagens {

struct ServicosDosCanais {
    // MensagensEstado::carregar.
    std::function<QCoro::Task<>()> recarregarContas;
    std::function<QList<ContaMensageiro>()> contas;
    // Calls `f` on every change of the inbox or of the signed-in account while `contexto` lives.
    std::function<void(QObject* contexto, std::function<void()> f)> aoMudar;
    // The AI attendant's agents (website chats pick one), whether they were loaded, and
    // their load (failures are the attendant's own business).
    std::function<QList<Json>()> agentes;
    std::function<bool()> atendenteCarregado;
    std::function<QCoro::Task<>()> carregarAtendente;
    // What the attendant page works on (no attendant state: no entry to it).
    ServicosDoAtendente atendente;
};

// Installed by the start; tests install their own. Empty members do nothing.
void instalar(ServicosDosCanais servicos);
const ServicosDosCanais& servicos();

// Starts the reload without waiting for it (failures are the inbox's own business).
void recarregarSemEsperar();

} // namespace canais_mensagens
