#pragma once

// Where a companion's alerts come from: its own activity, when the latest state of one is a
// failure or a question to the person, and its conversation, when the newest message is its
// answer advising against something, reminding of something forgotten, asking for attention,
// or one of its reports. The evaluator re-reads every companion after a relevant change, at
// most once per 500 ms burst, and offers the newest candidate first.

#include "sinapses/alertas.h"
#include "sinapses/zerudad.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>

class Message;
class SinapsesEstado;
class PresencaDasSinapses;

namespace alertas_chat {

// The candidate alerts of one companion from its activity and the messages of its
// conversation, newest evidence first. Reads only its arguments and the interface language.
QList<AlertaDaSinapse> alertasDeEvidenciasDaSinapse(const QString& conta, const QList<Message>& mensagens,
                                                    const Zerudad& sinapse);

} // namespace alertas_chat

// What one pass reads besides the companions' state.
struct FontesDaAvaliacao {
    // The owner key of conversations, the open conversation's change key (its id, its last
    // message's id, status and, once completed, update time) and a companion's balloon options.
    std::function<QString()> donoDasConversas;
    std::function<QString()> chaveDaConversaAberta;
    std::function<QCoro::Task<OpcoesDosAlertas>(QString conta, QString sinapseId)> opcoes;
    std::function<OpcoesDosAlertas(QString conta, QString sinapseId)> opcoesAgora;
};

class FonteDosAlertasDaSinapse : public QObject {
    Q_OBJECT
public:
    FonteDosAlertasDaSinapse(SinapsesEstado& estado, AlertasDaSinapse& alertas, FontesDaAvaliacao fontes,
                             QObject* pai = nullptr);

    static constexpr int kEsperaMs = 500;
    // Any watched object changed: a new change key asks for one pass after the burst.
    void mudou();
    // One pass over every companion (not paused): its candidates offered newest first.
    QCoro::Task<> avaliar();
    bool avaliando() const { return _avaliando; }
    bool esperando() const { return _temporizador.isActive(); }
    QString chaveDeMudanca() const;

private:
    SinapsesEstado& _estado;
    AlertasDaSinapse& _alertas;
    FontesDaAvaliacao _fontes;
    QString _ultimaChave;
    QString _ultimaConta;
    bool _jaViuConta = false;
    bool _avaliando = false;
    bool _sujo = false;
    QTimer _temporizador;
};
