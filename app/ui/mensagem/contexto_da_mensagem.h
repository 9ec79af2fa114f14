#pragma once

// The page side of the message view: what a screen that places `MessageView` reads
// from the central state and the settings store for it, and the view's requests that
// the state performs (rating, saving an edited block). Screens call these; the view
// itself never reads the state or the store.

#include "ui/mensagem/message_view.h"
#include "ui/mensagem/servicos_da_mensagem.h"

class MessageView;

namespace contexto_da_mensagem {

// Model label, error text, administrator and sign-in state, the person's picture and
// name, the reasoning preference, the pinned mark, the theme, and the save action of
// edited blocks.
ContextoDaMensagem para(const Message& mensagem, const ServicosDaMensagem& servicos);
// The four display preferences of the conversation, read from `loja`, put into the inputs.
void preencherPreferencias(EntradasDaMensagem& entradas, const Store& loja);
// The root of the project whose files a conversation's links may open: only for a
// conversation in code mode whose project lives on this computer.
std::optional<QString> raizDosLinks(const QString& conversaId, const ServicosDaMensagem& servicos);
// Rates the answer and opens its links through the central state when the view asks.
void ligar(MessageView* vista, ServicosDaMensagem servicos);

} // namespace contexto_da_mensagem
