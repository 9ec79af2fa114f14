#pragma once

// The inbox's two states made together: the attendant's, then the messaging state that follows
// it and reaches the process's services it is given. The attendant reaches the inbox it serves (its accounts,
// its store, its change word) through this object, so neither asks the other for itself. The window process's
// root makes one and keeps it to the process's end; a test makes its own.

#include "mensagens/atendente/atendente_estado.h"
#include "mensagens/mensagens_estado.h"

class EstadosDaCaixa final : private CaixaDoAtendente {
public:
    explicit EstadosDaCaixa(ServicosDaCaixa servicos);
    EstadosDaCaixa(const EstadosDaCaixa&) = delete;
    EstadosDaCaixa& operator=(const EstadosDaCaixa&) = delete;

    AtendenteEstado& atendente() { return _atendente; }
    MensagensEstado& mensagens() { return _mensagens; }

private:
    std::optional<ContaMensageiro> conta(const QString& id) const override;
    QCoro::Task<std::shared_ptr<BancoMensagens>> banco(SessaoDeMensagens sessao) override;
    void avisarMudanca() override;

    // The attendant first: the messaging state listens to it from its construction.
    AtendenteEstado _atendente;
    MensagensEstado _mensagens;
};
