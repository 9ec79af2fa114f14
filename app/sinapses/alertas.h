#pragma once

// A companion's alerts: at most one visible per account and companion; an offered alert shows
// only when it was never shown, its evidence is at most 48 hours old and the companion's
// balloon interval has passed since the last one. What was shown is kept per pair under
// "sinapses-alertas-v1:<sha256>" ("ultimo", the "antes" watermark, up to 512 "vistos"), so
// a restart offers the same evidence in vain. An opened alert is written once into the
// companion's conversation as its answer, the conversation opens and the alert goes away.

#include "core/base/json.h"
#include "sinapses/em_curso.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class Conversation;
class Message;
class Preferencias;
class SinapsesEstado;

// The order is fixed; the desktop mascot gets it by name.
enum class TipoDeAlertaDaSinapse { recomendacao, lembrete, atencao };

struct AlertaDaSinapse {
    QString conta;
    QString sinapseId;
    // "atividade:…" or "resposta:…".
    QString chave;
    QString texto;
    // When the evidence happened, microseconds since the epoch.
    qint64 quandoUs = 0;
    TipoDeAlertaDaSinapse tipo = TipoDeAlertaDaSinapse::atencao;

    // sha256(conta + "\0" + sinapseId + "\0" + chave) in lower-case hex: the same evidence
    // is always the same alert.
    QString id() const;
    // "sinapse-alerta-" + id: the message that delivers it.
    QString mensagemId() const;
    static QString nomeDoTipo(TipoDeAlertaDaSinapse tipo);
};

struct OpcoesDosAlertas {
    bool ativo = true;
    int minutos = 30;
    // `minutos` within 5..1440, in milliseconds.
    qint64 intervaloMs() const;
};

class AlertasDaSinapse : public QObject {
    Q_OBJECT
public:
    // The root makes one and hands it down; without a store no alert shows.
    explicit AlertasDaSinapse(Preferencias* loja = nullptr) : loja(loja) {}

    Preferencias* loja = nullptr;

    static QString _chave(const QString& conta, const QString& sinapseId);
    // Evidence older than this is never offered, and a visible alert this old goes away.
    static constexpr qint64 kIdadeMaximaUs = 172'800'000'000;
    static constexpr int kMaisVistos = 512;

    std::optional<AlertaDaSinapse> atual(const QString& conta, const QString& sinapseId) const;
    // Removes the pair's visible alert when it is this one.
    void dispensar(const AlertaDaSinapse& alerta);
    void limparVisiveis();
    // Dismisses the pair's visible alert when the current evidence no longer holds it or it
    // is older than 48 hours.
    void conferirVisivel(const QString& conta, const QString& sinapseId,
                         const QList<AlertaDaSinapse>& atuais);
    // True when the alert became visible. Offers run one after the other; the suppliers are
    // asked again at every step, so answering "" or `ativo` false withdraws the offer. A
    // store that cannot be read or written fails the offer.
    QCoro::Task<bool> oferecer(AlertaDaSinapse alerta, std::function<QString()> contaAtual,
                               std::function<OpcoesDosAlertas()> opcoes);

Q_SIGNALS:
    void mudou();

private:
    QCoro::Task<bool> _oferecer(AlertaDaSinapse alerta, std::function<QString()> contaAtual,
                                std::function<OpcoesDosAlertas()> opcoes);
    QHash<QString, AlertaDaSinapse> _visiveis;
    em_curso::Cadeia _cadeia;
};

// One delivery of an opened alert, from its five steps. Every step after a wait checks
// `valido` again.
struct EntregaDoAlerta {
    std::function<bool()> valido;
    // The target conversation's id, "" when none.
    std::function<QCoro::Task<QString>()> conversa;
    std::function<QCoro::Task<bool>(QString conversaId, QString mensagemId)> jaTem;
    std::function<QCoro::Task<>(QString conversaId, AlertaDaSinapse alerta)> gravar;
    std::function<void(QString conversaId)> mostrar;

    // A second call for an alert whose delivery runs gets that delivery's answer.
    QCoro::Task<bool> entregar(AlertaDaSinapse alerta) const;
    static int emCursoParaTeste() { return int(_emCurso().size()); }

private:
    static QHash<QString, em_curso::Envio>& _emCurso();
};

// What a delivery reads and writes of the conversations; the root installs it at boot.
struct PortasDaEntrega {
    std::function<QCoro::Task<std::optional<Conversation>>(QString id)> lerConversa;
    std::function<QCoro::Task<QList<Message>>(QString conversaId)> listarMensagens;
    std::function<QCoro::Task<>(Message mensagem)> gravarMensagem;
};

namespace alertas_chat {
PortasDaEntrega& portas();
// Writes the alert into its companion's conversation (once), opens the companion with
// `abrir` and dismisses it from `alertas`. Stops with false when the account, the conversations'
// owner or the companion changed, the companion is paused or `destinoValido` says no.
QCoro::Task<bool> entregarAlertaDaSinapseSemContexto(SinapsesEstado& estado, AlertasDaSinapse& alertas,
                                                     AlertaDaSinapse alerta,
                                                     std::function<void(QString)> abrir,
                                                     std::function<bool()> destinoValido = {});
} // namespace alertas_chat

namespace alertas {
// The balloon's words for an alert type in a language ("pt", "en", "es", "ja"), a fixed table
// of its own (not the translation tables); a language without a row reads the English one.
QString textoDoBalaoDaSinapse(TipoDeAlertaDaSinapse tipo, const QString& codigo);
} // namespace alertas
