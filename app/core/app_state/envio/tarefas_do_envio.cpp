// What a send asks of the long-task side: the mission slot and the local Markdown copy of a
// conversation.

#include "core/app_state/envio/fila_de_envio.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/projetos/casa_lumora.h"
#include "core/tarefas/missao_longa.h"
#include "core/texto/idioma.h"
#include "data/db.h"

bool FilaDeEnvio::_deveAguardarVagaDaMissao(const Conversation& conversa) const {
    if (!_anfitriao.modoCodigoDe(conversa) || conversa.segundoPlano) return false;
    const PoliticaTarefasLongas politica = _anfitriao.politicaTarefasLongas();
    return politica.ativas && !MissoesLongas::instance().podeIniciarCiclo(conversa.id, politica);
}

QCoro::Task<> FilaDeEnvio::arquivarLocalmente(Conversation conversa) {
    if (conversa.segundoPlano) co_return;
    // A copy that cannot be written must not undo the send that asked for it.
    try {
        const QList<Message> guardadas = co_await Db::instance().listMessages(conversa.id);
        co_await CasaLumora::arquivarConversa(std::move(conversa), guardadas);
    } catch (...) {
        depuracao::escrever(u"[casa-lumora] não arquivei conversa: "_qs +
                            depuracao::textoDoErro(std::current_exception()));
    }
}
