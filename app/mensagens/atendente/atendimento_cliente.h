#pragma once

// The customer-service client of one channel account: its route on the messaging API is
// "/atendimento/conta/" + the encoded account id. It keeps the account's customer-service
// snapshot (teams, satisfaction channels, canned replies, macros, labels and the contacts'
// records) for the signed-in account it was made under, and stops serving once that account
// is no longer the signed-in one: once it saw another account it never serves again, even
// when the person switches back (work with the account needs a new client).

#include "core/base/json.h"
#include "mensagens/atendente/atendimento_modelos.h"
#include "mensagens/mensagens_api.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <memory>
#include <optional>

class AtendimentoCliente : public QObject {
    Q_OBJECT
public:
    explicit AtendimentoCliente(QString caixaId, QObject* pai = nullptr);
    ~AtendimentoCliente() override;

    // Not disposed and the signed-in account is still the one it was made under.
    bool atual() const;
    // The last snapshot while current, else none.
    std::optional<RetratoAtendimento> retrato() const;
    // GET of the route; the answer becomes the snapshot (and listeners hear it) only while
    // current and when no later load started.
    QCoro::Task<> carregar();
    // `metodo` on the route + `caminho`: the account-changed error once the account changed
    // (before or after the answer), "atendimento_descartado" once disposed.
    QCoro::Task<Json> pedir(QString metodo, QString caminho, std::optional<Json> corpo = std::nullopt);
    // PATCH of the contact's record, then a reload.
    QCoro::Task<> alterar(QString contato, Json mudancas);
    void dispose();

    const QString& conta() const { return _caixaId; }
    const QString& rota() const { return _rota; }

    // A new attempt key: 24 lowercase hexadecimal digits from the secure generator, so the
    // server recognises a repeated send of the same canned reply, macro or campaign.
    static QString chave();
    // The sentence for a failed customer-service request in the language given (an API
    // failure by its status and kind; anything else as a failure without a status).
    static QString textoDoErro(std::exception_ptr erro, const QString& idioma);

Q_SIGNALS:
    void mudou();

private:
    void _conferir() const;

    QString _caixaId;
    QString _rota;
    SessaoDeMensagens _sessao;
    std::optional<RetratoAtendimento> _retrato;
    qint64 _geracao = 0;
    bool _descartado = false;
    // It saw the signed-in account change.
    bool _contaMudou = false;
    QMetaObject::Connection _ouvinte;
    std::shared_ptr<bool> _vivo = std::make_shared<bool>(true);
};
