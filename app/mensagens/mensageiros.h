#pragma once

// One messenger per channel kind (WhatsApp, LINE, Telegram, Messenger, Instagram, the
// website chat, and a generic one for any other kind): the channel's identity (kind,
// display name, icon, colour), its rules (24-hour reply window, seven-day answer by a person,
// attachment types, reactions, id labels) and the inbox's actions as calls of the messaging
// API on paths under "/conta/{account}/conversa/{conversation}". Both ids are percent-encoded
// as one path segment each: an id from the server can never reach another API path.

#include "core/base/json.h"
#include "mensagens/mensagens_api.h"
#include "mensagens/registros_mensagens.h"

#include <QCoro/QCoroTask>
#include <QRgb>
#include <QString>
#include <memory>

struct ContaMensageiro;

class Mensageiro {
public:
    virtual ~Mensageiro() = default;

    virtual QString canal() const = 0;
    virtual QString nome() const = 0;
    // A Material icon name (rounded style).
    virtual QString icone() const = 0;
    virtual QRgb cor() const = 0;
    // No free-form message once 24 hours have passed since the customer's last message.
    virtual bool janelaDe24h() const { return false; }
    // A person may still answer as a human agent for seven days after that window closed.
    virtual bool respostaHumanaEm7Dias() const { return false; }
    virtual bool aceitaTipoAnexo(const QString& mime) const;
    // The label of a conversation id for display.
    virtual QString rotuloDoId(const QString& conversaId) const { return conversaId; }
    virtual QString dicaNovaConversa() const { return {}; }

    // "/conta/" + encoded account id + "/conversa/" + encoded conversation id.
    static QString _base(const ContaMensageiro& conta, const QString& conversaId);

    // POST _base + "/lida" {"ultima", "aparelho"}.
    QCoro::Task<Json> marcarLida(SessaoDeMensagens sessao, ContaMensageiro conta, QString conversaId,
                                 QString ultima, QString aparelho) const;
    // POST "/conta/{account}/conversas" {"numero"}; the new conversation's id ("" when absent).
    QCoro::Task<QString> novaConversa(SessaoDeMensagens sessao, ContaMensageiro conta, QString numero) const;
    struct OpcoesDoTexto {
        bool atendimentoHumano = false;
        bool pelaIa = false;
        QString respondeA;
        QString sugestao;
    };
    // POST _base + "/texto"; the stored-message record of the answer's "mensagem".
    virtual QCoro::Task<MensagemMsg> enviarTexto(SessaoDeMensagens sessao, ContaMensageiro conta,
                                                 QString conversaId, QString texto, QString aparelho,
                                                 OpcoesDoTexto opcoes) const;
    // WhatsApp only: a writer role, not an internal note nor hidden, an id beginning with
    // "wamid.", the message of this account and "reagir" among its "recursos_mensagens".
    bool podeReagir(const ContaMensageiro& conta, const MensagemMsg& mensagem) const;
};

class Mensageiros {
public:
    // The registered messenger of the kind, or a new generic one for any other kind.
    static std::shared_ptr<const Mensageiro> de(const QString& canal);
    // The registered kinds, in registry order.
    static const QStringList& canais();
};

namespace envio_chatwoot {
// A website chat whose conversations live in the helpdesk bridge: channel "site",
// "bridge_chatwoot" true and the id site:cw.2.3, site:cw.2.6 or site:cw.2.7.
bool caixaSiteChatwoot(const ContaMensageiro& conta);
} // namespace envio_chatwoot
