/*
 * Joins the two states: what the attendant asks of this object is passed on to the messaging
 * state, which is built second and destroyed first.
 */
#include "mensagens/estados_da_caixa.h"

#include "mensagens/banco/banco_mensagens.h"

EstadosDaCaixa::EstadosDaCaixa(ServicosDaCaixa servicos)
    : _atendente(*this), _mensagens(_atendente, std::move(servicos)) {}

std::optional<ContaMensageiro> EstadosDaCaixa::conta(const QString& id) const {
    return _mensagens.conta(id);
}

QCoro::Task<std::shared_ptr<BancoMensagens>> EstadosDaCaixa::banco(SessaoDeMensagens sessao) {
    return _mensagens.banco(std::move(sessao));
}

void EstadosDaCaixa::avisarMudanca() {
    _mensagens.avisarMudanca();
}
