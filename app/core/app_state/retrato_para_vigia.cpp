/*
 * Takes a snapshot of sizes from the state and the task and mission singletons, as one flat JSON
 * object of counters plus the streaming flag.
 */
#include "core/app_state/app_state.h"
#include "core/missao_longa.h"
#include "core/tarefas.h"

Json AppState::retratoParaVigia() const {
    qint64 cartoes = 0, maiorTexto = 0;
    for (const Message& m : mensagens) {
        cartoes += m.acoes.size();
        // `maior_tokens` reports this value: the longest message text in UTF-16 units, 0 without
        // messages.
        maiorTexto = std::max<qint64>(maiorTexto, m.text().size());
    }
    return Json{{"gerando", streaming()},
                {"mensagens", mensagens.size()},
                {"cartoes", cartoes},
                {"maior_tokens", maiorTexto},
                {"conversas", conversas.size()},
                {"tarefas", Tarefas::instance().tudo().size()},
                {"missoes", MissoesLongas::instance().tudo().size()},
                {"linhas", linhas.size()},
                {"sessoes", sessoes.size()}};
}
