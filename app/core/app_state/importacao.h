#pragma once

// Beside `AppState`, as free functions over its services: writing conversations read from other
// assistants' histories as local conversations of the current account, filed in a folder
// named after their source. Importing is idempotent: the same history keeps one identity,
// its changed lines are rewritten in place, its new lines come after everything stored, and
// it is left alone when it did not change. Nothing the conversation holds is deleted, and a
// line the person removed here never comes back. Work started for one account stops quietly
// when the local account changes.

#include "core/conversas/importador.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class AppState;
class ListaDeConversas;
class Provedores;
class SessaoDaConta;

namespace app_state {

// What an import reads (the local account, the provider in use) and refreshes (the list).
// Screens pass their own; the central state's overloads below pass its services.
struct ServicosDaImportacao {
    const SessaoDaConta& sessao;
    const Provedores& provedores;
    ListaDeConversas& lista;
};

// The conversation of the current account that holds an earlier import of `conversa`.
QCoro::Task<std::optional<QString>> idDaImportacaoExistente(ServicosDaImportacao servicos,
                                                            ConversaDeFora conversa);
QCoro::Task<std::optional<QString>> idDaImportacaoExistente(AppState& estado, ConversaDeFora conversa);
// Writes one conversation: true when it wrote (new or changed), false when nothing
// changed or the account changed meanwhile.
QCoro::Task<bool> importarConversa(ServicosDaImportacao servicos, ConversaDeFora conversa);
QCoro::Task<bool> importarConversa(AppState& estado, ConversaDeFora conversa);

struct OpcoesDaImportacao {
    bool atualizarTela = true;
    // Called after each conversation with (done so far, list length).
    std::function<void(int, int)> progresso;
    bool registrarFontes = true;
};
// Imports in order and answers how many were written; then adds the sources' names to the
// chat folders, remembers the sources for the automatic sync (when it is on) and refreshes
// the list (which announces itself). The central state's overload also notifies every screen.
QCoro::Task<int> importarVarias(ServicosDaImportacao servicos, QList<ConversaDeFora> lista,
                                OpcoesDaImportacao opcoes);
QCoro::Task<int> importarVarias(AppState& estado, QList<ConversaDeFora> lista, OpcoesDaImportacao opcoes);
// At start: reads the synced sources again and imports their changes; never throws.
QCoro::Task<int> sincronizarImportacoesExternas(AppState& estado);

} // namespace app_state
