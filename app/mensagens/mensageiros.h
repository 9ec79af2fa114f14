#pragma once

// One messenger per channel kind (WhatsApp, LINE, Telegram, Messenger, Instagram, the
// website chat, and a generic one for any other kind): the channel's identity (kind,
// display name, icon, colour), its rules (24-hour reply window, seven-day answer by a person,
// attachments, audio, forwarding, templates, reactions, id labels) and the inbox's actions as
// calls of the messaging API on paths under "/conta/{account}/conversa/{conversation}". Both
// ids are percent-encoded as one path segment each: an id from the server can never reach
// another API path. Messengers hold no state; callers run them inside their messaging session.

#include "core/base/json.h"
#include "mensagens/mensagens_api.h"
#include "mensagens/registros_mensagens.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QRgb>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

struct ContaMensageiro;
class MensagensEstado;

// A message template of a channel account, over the server's template map.
struct ModeloDeMensagem {
    Json mapa = Json::object();

    QString nome() const { return registros_mensagens::textoDe(mapa, "nome"); }
    QString idioma() const { return registros_mensagens::textoDe(mapa, "idioma"); }
    QString texto() const { return registros_mensagens::textoDe(mapa, "texto"); }
    // The number of "{{n}}" values it takes ("variaveis"; 0 when absent or not a number).
    qint64 variaveis() const { return registros_mensagens::truncado(mapa, "variaveis"); }
    bool suportado() const { return registros_mensagens::verdade(mapa, "suportado"); }
    // Meta's review: the category and the state upper-cased ("PENDING" when absent), the
    // optional header and footer, and the reason of a rejection.
    QString categoria() const { return registros_mensagens::textoDe(mapa, "categoria").toUpper(); }
    QString estado() const {
        const QString e = registros_mensagens::textoDe(mapa, "estado");
        const Json* v = json::campo(mapa, "estado");
        return v ? e.toUpper() : QStringLiteral("PENDING");
    }
    bool aprovado() const { return estado() == u"APPROVED"; }
    QString cabecalho() const { return registros_mensagens::textoDe(mapa, "cabecalho"); }
    QString rodape() const { return registros_mensagens::textoDe(mapa, "rodape"); }
    QString motivo() const { return registros_mensagens::textoDe(mapa, "motivo"); }
};

// The approved templates of an account and the server's notice about them.
struct ModelosDaConta {
    QString aviso;
    std::vector<ModeloDeMensagem> modelos;
};

class Mensageiro {
public:
    // The largest attachment or medium the inbox sends or takes in (16 MiB).
    static constexpr qint64 kMaiorAnexo = 16LL * 1024 * 1024;
    static constexpr qint64 kPrazoDoAnexoMs = 90'000;
    static constexpr qint64 kPrazoDoModeloMs = 60'000;
    static constexpr qint64 kPrazoDaMidiaMs = 60'000;

    virtual ~Mensageiro() = default;

    virtual QString canal() const = 0;
    virtual QString nome() const = 0;
    // A Material icon name (rounded style).
    virtual QString icone() const = 0;
    virtual QRgb cor() const = 0;

    // Messages of this channel may be forwarded at all.
    virtual bool permiteEncaminhar() const { return false; }
    virtual bool aceitaAnexos() const { return true; }
    // Audio and voice notes.
    virtual bool aceitaAudio() const { return true; }
    // No free-form message once 24 hours have passed since the customer's last message.
    virtual bool janelaDe24h() const { return false; }
    // A person may still answer as a human agent for seven days after that window closed.
    virtual bool respostaHumanaEm7Dias() const { return false; }
    // Approved message templates, the only way to write outside the window.
    virtual bool usaModelos() const { return false; }
    // A conversation with a new phone number may be started from an account of this channel.
    virtual bool iniciaConversa() const { return false; }
    virtual bool aceitaTipoAnexo(const QString& mime) const { return aceitaAnexos(); }
    // Whether this channel may carry the message as a forward.
    virtual bool podeEncaminhar(const MensagemMsg& mensagem) const;
    // The label of a conversation id for display ("" where the id means nothing to a person).
    virtual QString rotuloDoId(const QString& conversaId) const { return {}; }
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
    // POST _base + "/texto"; the stored-message record of the answer's "mensagem". `estado` is
    // the inbox that keeps a send stored before it goes (the website chat's bridge does).
    virtual QCoro::Task<MensagemMsg> enviarTexto(MensagensEstado& estado, SessaoDeMensagens sessao,
                                                 ContaMensageiro conta, QString conversaId, QString texto,
                                                 QString aparelho, OpcoesDoTexto opcoes) const;
    struct Anexo {
        QByteArray bytes;
        QString mime;
        QString nome;
        QString legenda;
        bool voz = false;
    };
    // POST _base + "/anexo" within 90 s: "tag" (a human agent's reply only), "dados" (standard
    // Base64), "tipo", "nome", "legenda", "voz" (a voice note only), "aparelho". The answer's
    // "mensagem" as a stored-message record.
    virtual QCoro::Task<MensagemMsg> enviarAnexo(SessaoDeMensagens sessao, ContaMensageiro conta,
                                                 QString conversaId, Anexo anexo, QString aparelho,
                                                 bool atendimentoHumano) const;
    // WhatsApp only: a writer role, not an internal note nor hidden, an id beginning with
    // "wamid.", the message of this account and "reagir" among its "recursos_mensagens".
    bool podeReagir(const ContaMensageiro& conta, const MensagemMsg& mensagem) const;
    // POST _base + "/reacao" {"alvo", "emoji", "aparelho"} when podeReagir allows it; the answer's
    // "ok" must be true. Fails with "Reação indisponível." otherwise.
    QCoro::Task<> reagir(SessaoDeMensagens sessao, ContaMensageiro conta, MensagemMsg mensagem, QString emoji,
                         QString aparelho) const;
    // Called on the target's messenger: the message of `origem` sent to the target conversation,
    // as a text or, with its medium downloaded by the source's messenger, as an attachment.
    // `valido` is asked before anything and again after the download: false fails with "A conta
    // mudou. Abra a conversa novamente." and nothing goes out.
    QCoro::Task<MensagemMsg> encaminhar(MensagensEstado& estado, SessaoDeMensagens sessao,
                                        ContaMensageiro origem, MensagemMsg mensagem, ContaMensageiro destino,
                                        ConversaMsg conversaDestino, std::function<bool()> valido,
                                        QString aparelho) const;
    // The medium's bytes (MensagensApi::baixarMidia).
    QCoro::Task<QByteArray> baixarMidia(SessaoDeMensagens sessao, ContaMensageiro conta,
                                        QString midiaId) const;
    // GET "/conta/{account}/modelos": "aviso" and the map entries of "modelos".
    QCoro::Task<ModelosDaConta> modelos(SessaoDeMensagens sessao, ContaMensageiro conta) const;
    // The same with {"todos": "1"}: every template, approved or not.
    QCoro::Task<std::vector<ModeloDeMensagem>> modelosTodos(SessaoDeMensagens sessao,
                                                            ContaMensageiro conta) const;
    // POST _base + "/modelo" {"nome", "idioma", "variaveis", "previa", "aparelho"}.
    QCoro::Task<MensagemMsg> enviarModelo(SessaoDeMensagens sessao, ContaMensageiro conta, QString conversaId,
                                          QString aparelho, QString idioma, QString nomeDoModelo,
                                          QString previa, QStringList valores) const;
    // POST "/conta/{account}/modelos" with the map, within 60 s; the map with the answer's keys
    // laid over it.
    QCoro::Task<ModeloDeMensagem> criarModelo(SessaoDeMensagens sessao, ContaMensageiro conta,
                                              Json modelo) const;
    // DELETE "/conta/{account}/modelos/{encoded name}".
    QCoro::Task<Json> apagarModelo(SessaoDeMensagens sessao, ContaMensageiro conta,
                                   QString nomeDoModelo) const;

private:
    // "/conta/" + encoded account id.
    static QString _daConta(const ContaMensageiro& conta);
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

namespace mensageiros_textos {
// The conversation actions' refusals, translated.
QString reacaoIndisponivel();
QString encaminhamentoIndisponivel();
QString janelaFechada();
QString tipoDeMidiaIndisponivel();
QString contaMudou();
} // namespace mensageiros_textos
