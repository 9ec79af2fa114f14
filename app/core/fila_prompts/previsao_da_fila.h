#pragma once

// How long queued prompts will still take, learned on this computer: each prompt that ran
// from start to finish leaves a duration sample (model, mode, prompt size, tool actions of
// the answer, duration); the last 60 are kept per local owner, and a waiting or running
// prompt is estimated from the samples of comparable prompts. On a shared queue only the
// executor measures; it seals and publishes its estimates, which the other devices read.

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class Conversation;
class FilaRemota;
class Message;

// One duration sample.
struct AmostraDeDuracao {
    QString modelo;
    // "code", "zu" or "chat" ("parallel" for the parallel-task wait prediction).
    QString modo;
    // UTF-16 code units of the prompt's text.
    qint64 caracteres = 0;
    // Tool actions of the answer.
    qint64 ferramentas = 0;
    qint64 duracaoMs = 0;

    // {"proveniencia": "prompt/v1", "modelo", "modo", "caracteres", "ferramentas", "duracao_ms"}.
    Json toJson() const;
    // json::ErroDeFormato "Amostra sem proveniência de prompt inteiro" for another provenance,
    // json::ErroDeFormato for a member of the wrong type.
    static AmostraDeDuracao fromJson(const Json& objeto);
    bool operator==(const AmostraDeDuracao&) const = default;
};

struct PrevisaoDaFila {
    qint64 restanteMs = 0;
    // Samples the estimate rests on.
    int amostras = 0;
    // The instant plus the remaining duration.
    QDateTime terminaEm(const QDateTime& instante) const { return instante.addMSecs(restanteMs); }
    bool operator==(const PrevisaoDaFila&) const = default;
};

class EstimadorDaFila {
public:
    static constexpr int kMaximoDeAmostras = 60;
    static constexpr qint64 kDuracaoMaximaMs = 86'400'000;

    // Drops a sample outside 1 ms..24 h or with a negative count; keeps the last 60.
    void registrar(const AmostraDeDuracao& amostra);
    // From the samples of the same model, mode and size band (only those with actions when
    // `ferramentas` > 0); below 3 of them a zero `restanteMs`. Never below 5 s otherwise.
    PrevisaoDaFila estimar(qint64 caracteres, const QString& modelo, const QString& modo,
                           qint64 ferramentas = 0, qint64 decorridoMs = 0) const;
    // Oldest first.
    QList<AmostraDeDuracao> historico() const { return _amostras; }
    void limpar() { _amostras.clear(); }

    // 0 below 500 characters, 1 below 4,000, else 2.
    static int faixa(qint64 caracteres);

private:
    QList<AmostraDeDuracao> _amostras;
};

// A shared item run here as executor, measured from the start of its run.
class MedidaDoPromptDaFila {
public:
    MedidaDoPromptDaFila(QSet<QString> idsNoInicio, qint64 caracteres, QString dono, qint64 geracao,
                         QString itemId, QString modelo, QString modo);

    // An answer written during the run: its highest count of tool actions is kept.
    void observar(const Message& mensagem);
    // Sum of the actions of every answer observed.
    qint64 ferramentas() const;
    qint64 decorridoMs() const;

    const QString itemId;
    const QString dono;
    const qint64 geracao;
    const QString modelo;
    const QString modo;
    const qint64 caracteres;
    const QSet<QString> idsNoInicio;
    // Answer id -> highest action count, in the order the answers were first seen.
    QList<QPair<QString, qint64>> acoesPorResposta;

private:
    qint64 _inicioMs;
};

namespace previsao {

// A following device's estimate of `itemId` from what the executor published for the items
// ahead of it and for itself (by item id); every one must be fresh (under 45 s old, at most 5 s
// ahead of this clock) and none published later than the next one's.
std::optional<PrevisaoDaFila> previsaoPublicadaDaFila(qint64 agoraMs, const QString& itemId,
                                                      const QStringList& ids,
                                                      const QHash<QString, Json>& publicadas);

} // namespace previsao

namespace FilasDePrompts {

// Until the whole queue is done, or until `itemId` is done. None for a stopped queue, an
// unknown conversation, or fewer than three comparable samples for any prompt on the way.
std::optional<PrevisaoDaFila> previsaoDaFila(const QString& conversaId,
                                             const std::optional<QString>& itemId = std::nullopt);
// The local messages of the shared queue's running items, in queue order.
QList<Message> itensRodandoNaFila(const QString& conversaId);
// Loads the current owner's samples into the estimator once per owner.
void carregarHistoricoDaFila();
QCoro::Task<> salvarAmostraDaFila(AmostraDeDuracao amostra);
// Called at every end of a turn, with the queue generation read when the turn began.
QCoro::Task<> registrarDuracaoDaFila(Conversation conversa, std::optional<Message> resposta, qint64 geracao);
// On the executor, after a snapshot was applied: seals and publishes the estimate of every
// running and waiting item, at most once per 15 s per item; a withdrawal goes at once.
QCoro::Task<> publicarPrevisoesDaFila(QString conversaId, std::shared_ptr<FilaRemota> fila);

} // namespace FilasDePrompts
