#pragma once

// The AI attendant's state as the inbox needs it: the attendant configuration the account
// server keeps for the signed-in account, and per conversation the pending "needs a person"
// record, the AI mode and the labels, kept from the inbox's events. Observable: the messaging
// state recounts its human box on every change.

#include "core/base/json.h"
#include "core/base/relogio.h"
#include "mensagens/mensagens_api.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

class AtendenteEstado : public QObject {
    Q_OBJECT
public:
    static AtendenteEstado& instance();
    static constexpr qint64 kRecargaAposMudancaMs = 400;

    // GET "/atendente" in the session; the answer becomes the configuration. Failures are
    // ignored.
    QCoro::Task<> carregar(SessaoDeMensagens sessao);
    // Forgets everything and notifies.
    void limpar();
    // The pending needs-a-person record ({"motivo", "em"}) of a conversation, or none.
    std::optional<Json> precisa(const QString& conta, const QString& conversa) const;
    // The conversation's AI mode as the events set it ("" when none).
    QString modo(const QString& conta, const QString& conversa) const;
    QStringList etiquetas(const QString& conta, const QString& conversa) const;
    bool carregado() const { return _carregado; }
    const Json& configuracao() const { return _configuracao; }
    // "estado", "precisa_humano", "precisa_resolvido" and "atendente_mudou"; any other kind
    // is ignored.
    void aplicarEvento(const Json& evento);

Q_SIGNALS:
    void mudou();

private:
    AtendenteEstado();
    struct DaConversa {
        std::optional<Json> precisa;
        QString modo;
        QStringList etiquetas;
    };
    QHash<QString, DaConversa> _conversas;
    Json _configuracao = Json::object();
    bool _carregado = false;
    qint64 _geracao = 0;
    relogio::Temporizador _recarga;
};
