#pragma once

// The AI attendant's state as the inbox needs it: the attendant configuration the account
// server keeps for the signed-in account (agents, the person's default, each inbox's own
// configuration, each conversation's record), and per conversation the pending "needs a
// person" record, the AI mode and the labels, kept from the inbox's events and from the
// person's own take-overs, hand-backs, modes and labels. Observable: the messaging state
// recounts its human box on every change.
//
// The writes go to "/atendente/conta/{account}/conversa/{conversation}" (both ids encoded as
// one path segment each, as every inbox path), change the local record only once the server
// accepted them, and reload the configuration afterwards. Taking over, handing back and the
// mode are refused ("Não foi possível salvar") for a website chat served through the helpdesk
// bridge, whose conversations the attendant does not serve.

#include "core/base/json.h"
#include "core/base/relogio.h"
#include "mensagens/conta_mensageiro.h"
#include "mensagens/mensagens_api.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class BancoMensagens;

// What the attendant asks of the inbox it serves: a channel account by id (to refuse the
// helpdesk bridge's chats), the account's open store (to drop a learning proposal) and the
// word that the inbox's data changed. Whoever makes both states implements it.
class CaixaDoAtendente {
public:
    virtual ~CaixaDoAtendente() = default;
    virtual std::optional<ContaMensageiro> conta(const QString& id) const = 0;
    virtual QCoro::Task<std::shared_ptr<BancoMensagens>> banco(SessaoDeMensagens sessao) = 0;
    virtual void avisarMudanca() = 0;
};

// The AI mode in force in a conversation.
struct ModoEfetivo {
    // The AI acts only where the inbox's scope rules allow.
    bool comRegras = false;
    QString modo = QStringLiteral("desligado");
    // A hand-over to a person is pending.
    bool precisaDeVoce = false;
    bool operator==(const ModoEfetivo&) const = default;
};

class AtendenteEstado : public QObject {
    Q_OBJECT
public:
    explicit AtendenteEstado(CaixaDoAtendente& caixa, QObject* pai = nullptr);
    static constexpr qint64 kRecargaAposMudancaMs = 400;

    // GET "/atendente" in the session; the answer becomes the configuration and the
    // conversations' records (nothing merged with what was there). Failures are ignored.
    QCoro::Task<> carregar(SessaoDeMensagens sessao);
    // Forgets everything and notifies.
    void limpar();
    // The pending needs-a-person record ({"motivo", "em"}) of a conversation, or none.
    std::optional<Json> precisa(const QString& conta, const QString& conversa) const;
    // The conversation's own AI mode ("" when it follows its inbox).
    QString modo(const QString& conta, const QString& conversa) const;
    // The same, "padrao" when it follows its inbox.
    QString modoDaConversa(const QString& conta, const QString& conversa) const;
    QStringList etiquetas(const QString& conta, const QString& conversa) const;
    // The configuration that governs an inbox: its own, else (not listed, or owned) the
    // person's default, else the owner's default of a shared inbox; none when there is none.
    std::optional<Json> configDaCaixa(const QString& conta) const;
    ModoEfetivo modoEfetivo(const QString& conta, const QString& conversa) const;
    bool carregado() const { return _carregado; }
    const Json& configuracao() const { return _configuracao; }
    // The person's agents (maps, in the server's order), their default configuration, each
    // inbox's attendant entry (account id -> map) and the connectors agents may use.
    const QList<Json>& agentes() const { return _agentes; }
    std::optional<Json> padrao() const;
    Json contas() const;
    const QList<Json>& conectores() const { return _conectores; }
    // The first agent with this id, or none.
    std::optional<Json> agente(const QString& id) const;
    // "estado", "precisa_humano", "precisa_resolvido" and "atendente_mudou"; any other kind
    // is ignored.
    void aplicarEvento(const Json& evento);

    // A person takes the conversation over from the AI: POST ".../assumir"; then the record
    // needs a person for the reason "manual".
    QCoro::Task<> assumir(SessaoDeMensagens sessao, QString conta, QString conversa);
    // Hands the conversation back to the AI: POST ".../devolver"; then no person is needed.
    QCoro::Task<> devolver(SessaoDeMensagens sessao, QString conta, QString conversa);
    // PUT ".../modo" {"modo"} with "padrao", "desligado", "sugerir" or "automatico" (any other
    // is refused before anything is sent); "padrao" removes the conversation's own mode. The
    // server's notice ("aviso"), translated, when it gave one.
    QCoro::Task<std::optional<QString>> definirModo(SessaoDeMensagens sessao, QString conta, QString conversa,
                                                    QString modo);
    // PUT ".../etiquetas" {"etiquetas"}; the labels the server answers become the record's.
    QCoro::Task<> etiquetar(SessaoDeMensagens sessao, QString conta, QString conversa, QStringList etiquetas);

    // PUT "/atendente/conta/{account}" and PUT "/atendente/padrao" with the configuration,
    // then a reload.
    QCoro::Task<> configurarCaixa(SessaoDeMensagens sessao, QString conta, Json config);
    QCoro::Task<> configurarPadrao(SessaoDeMensagens sessao, Json config);
    // A new agent (no id: POST "/atendente/agentes") or a stored one (PATCH
    // "/atendente/agentes/{id}") with the editor's body; then a reload. The server's answer (a
    // new agent's id is read from it).
    QCoro::Task<Json> salvarAgente(SessaoDeMensagens sessao, std::optional<QString> id, Json corpo);
    QCoro::Task<> apagarAgente(SessaoDeMensagens sessao, QString id);
    // A learning the attendant proposed, approved with the person's final text: POST
    // "/atendente/agentes/{agent}/aprendizados" {"texto", "conta"}; then the stored proposal
    // is deleted (when the local store is open), the inbox hears its data changed, and the
    // agents are reloaded. Discarding only deletes the stored proposal: the server never hears.
    QCoro::Task<> aprovarAprendizado(SessaoDeMensagens sessao, Json proposta, QString texto);
    QCoro::Task<> descartarAprendizado(SessaoDeMensagens sessao, Json proposta);

    // "/atendente/conta/{account}/conversa/{conversation}", both encoded.
    static QString _base(const QString& conta, const QString& conversa);

Q_SIGNALS:
    void mudou();

private:
    struct DaConversa {
        std::optional<Json> precisa;
        QString modo;
        QStringList etiquetas;
    };
    QCoro::Task<> _esquecerProposta(SessaoDeMensagens sessao, const Json& proposta);
    // A bridged website chat's conversations live in the helpdesk: the attendant never acts on them.
    void _recusarNaPonte(const QString& conta) const;

    CaixaDoAtendente& _caixa;

    QHash<QString, DaConversa> _conversas;
    Json _configuracao = Json::object();
    QList<Json> _agentes;
    QList<Json> _conectores;
    bool _carregado = false;
    // Raised by `limpar`: a load started before is dropped.
    qint64 _geracao = 0;
    // Raised by every load: only the answer of the latest load started is kept.
    qint64 _carga = 0;
    relogio::Temporizador _recarga;
};

namespace atendente_estado {
// The label of a mode ("Sugerir", "Automático", "Padrão da caixa", else "Desligado") and of a
// hand-over reason ("Precisa de você" for any code it does not know), translated.
QString rotuloDoModo(const QString& modo);
QString rotuloDoMotivo(const QString& motivo);
} // namespace atendente_estado
