#pragma once

// The services the page side of a message reads and drives (its context, its links, its
// rating, its pin), each the process's own unless a test gives another. The screens that
// place message views hand theirs; the view itself never reads them.

#include "core/app_state/servicos.h"
#include "core/projetos/projeto.h"
#include "equipe/chat_compartilhado.h"

#include <functional>

struct ServicosDaMensagem {
    // The open conversation: its rows' provider, the rating and the saved blocks.
    ConversaAberta& conversaAberta = servicos::conversaAberta();
    // The conversations whose links open a project's files.
    const ListaDeConversas& lista = servicos::lista();
    // The person: administrator, sign-in, picture, the account whose conversations show.
    const SessaoDaConta& sessaoDaConta = servicos::sessaoDaConta();
    // The model labels and the house provider.
    const Provedores& provedores = servicos::provedores();
    // The projects a code conversation's links are read from.
    const Projetos& projetos = servicos::projetos();
    // The shared chats: the room's live state behind one's own messages' ticks.
    const ChatCompartilhado& compartilhado = servicos::chatCompartilhado();
    // The person's pins: the settings store keeps them (and the local account's generation),
    // the database holds the messages they point to (asked for at each read: it is made again
    // when its folder changes), the revision tells their views to read them again.
    Store& loja = servicos::store();
    std::function<Db&()> banco = &servicos::db;
    RevisaoDasMensagensFixadas& revisaoDasFixadas = servicos::revisaoDasFixadas();
};
