#pragma once

// The customer-service port of one conversation in the main process, over the channel
// account's customer-service client. Every call is guarded before and after: once the
// signed-in account changed, the conversation's controller stopped being current, the client
// is gone or (for writes) the role no longer lets the person reply, it fails with
// "atendimento_encerrado". Replies, macros, teams and labels are accepted only among what the
// snapshot offered.

#include "mensagens/atendente/atendimento_cliente.h"
#include "mensagens/conversa/controle_conversa_mensagens.h"
#include "mensagens/mensagens_api.h"

#include <functional>
#include <memory>

class AtendimentoConversaLocal : public PortaAtendimentoConversa {
    Q_OBJECT
public:
    AtendimentoConversaLocal(QString caixaId, QString contato, SessaoDeMensagens sessao,
                             std::function<bool()> controleAtual, std::function<bool()> podeEscrever,
                             QObject* pai = nullptr);
    ~AtendimentoConversaLocal() override;

    QString conta() const override { return _caixaId; }
    QString contato() const override { return _contato; }
    bool atual() const override;
    // The snapshot narrowed to this conversation, while current.
    std::optional<Json> retrato() const override;
    const QList<PessoaAtendimentoConversa>& pessoas() const override { return _pessoas; }

    QCoro::Task<> abrir() override;
    QCoro::Task<> carregar() override;
    QCoro::Task<> prioridade(QString prioridade) override;
    QCoro::Task<> estado(QString estado, qint64 adiarAte) override;
    QCoro::Task<> etiquetas(QStringList idsOferecidos) override;
    QCoro::Task<> equipe(QString idOferecido) override;
    QCoro::Task<> pedirAvaliacao() override;
    QCoro::Task<> enviarResposta(QString idOferecido, QString chave) override;
    QCoro::Task<> aplicarMacro(QString idOferecido, QString chave) override;
    QCoro::Task<> registrarConsentimento(bool ativo, QString evidencia, QString fonte) override;
    void dispose() override;

    // "/conversa/" + the encoded conversation id.
    QString _base() const;

private:
    QString _caixaId;
    QString _contato;
    SessaoDeMensagens _sessao;
    std::function<bool()> _controleAtual;
    std::function<bool()> _podeEscrever;
    std::unique_ptr<AtendimentoCliente> _cliente;
    QList<PessoaAtendimentoConversa> _pessoas;
    bool _descartado = false;
    std::shared_ptr<bool> _vivo = std::make_shared<bool>(true);

    void _conferir(bool escrita = false) const;
    QCoro::Task<Json> _pedir(QString caminho, std::optional<Json> corpo = std::nullopt);
    QCoro::Task<> _alterar(Json mudancas);
    QCoro::Task<> _recurso(QString idOferecido, QString chave, bool macro);
};
