// What a send asks of the long-task side: the mission slot and the local Markdown copy of a
// conversation.

#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/servicos.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/projetos/casa_lumora.h"
#include "core/tarefas/missao_longa.h"
#include "core/texto/idioma.h"
#include "data/db.h"

#include <QPointer>

bool FilaDeEnvio::_deveAguardarVagaDaMissao(const Conversation& conversa) const {
    if (!_anfitriao.modoCodigoDe(conversa) || conversa.segundoPlano) return false;
    const PoliticaTarefasLongas politica = _anfitriao.politicaTarefasLongas();
    return politica.ativas && !servicos::missoesLongas().podeIniciarCiclo(conversa.id, politica);
}

QCoro::Task<> FilaDeEnvio::arquivarLocalmente(Conversation conversa) {
    if (conversa.segundoPlano) co_return;
    // The history is read below, after whatever prompt left the copy owed.
    _copiasDevidas.remove(conversa.id);
    // A copy that cannot be written must not undo the send that asked for it.
    try {
        const QList<Message> guardadas = co_await servicos::db().listMessages(conversa.id);
        co_await CasaLumora::arquivarConversa(std::move(conversa), guardadas);
    } catch (...) {
        depuracao::escrever(u"[casa-lumora] não arquivei conversa: "_qs +
                            depuracao::textoDoErro(std::current_exception()));
    }
}

void FilaDeEnvio::arquivarDepoisDoTurno(const Conversation& conversa) {
    if (!conversa.segundoPlano) _copiasDevidas.insert(conversa.id);
}

void FilaDeEnvio::turnoEncerrado(const QString& conversaId) {
    _estado.redirecionadas.remove(conversaId);
    if (_copiasDevidas.contains(conversaId))
        assincrono::soltar(_arquivarSeDevida(conversaId), QStringLiteral("[casa-lumora] não arquivei conversa: "));
}

QCoro::Task<> FilaDeEnvio::_arquivarSeDevida(QString conversaId) {
    const auto devida = [this, &conversaId] {
        return _copiasDevidas.contains(conversaId) && !_anfitriao.conversaOcupada(conversaId) &&
               !_estado.andando(conversaId);
    };
    if (!devida()) co_return;
    const QPointer<FilaDeEnvio> viva = this;
    try {
        // As stored now: a conversation deleted meanwhile gets no copy again.
        const std::optional<Conversation> guardada = co_await servicos::db().getConversation(conversaId);
        if (!viva || !devida()) co_return;
        if (!guardada) {
            _copiasDevidas.remove(conversaId);
            co_return;
        }
        co_await arquivarLocalmente(*guardada);
    } catch (...) {
        depuracao::escrever(u"[casa-lumora] não arquivei conversa: "_qs +
                            depuracao::textoDoErro(std::current_exception()));
    }
}

QCoro::Task<> FilaDeEnvio::_gerarEArquivar(Conversation conversa, Message pedido) {
    const QPointer<FilaDeEnvio> viva = this;
    std::exception_ptr falha;
    try {
        co_await _anfitriao.gerar(conversa, std::move(pedido));
    } catch (...) {
        falha = std::current_exception();
    }
    if (viva) co_await _arquivarSeDevida(conversa.id);
    if (falha) std::rethrow_exception(falha);
}
